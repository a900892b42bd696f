#pragma once
// The default columns, head and foot fields and context-menu items of the
// account-book tables.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/framework/resources.h"

class CQzFormTemplate;

// One column: its text ("caption/TYPE/ALIGN"), nType, nFact, nLess, nMore.
struct CBooksColumn {
  const char* text;
  int type, fact, less = 0, more = 0;
};

// One head (tail 0) or foot (tail 1) field at a row and column percentage,
// with its note and words; every field is in use and none is a system field.
struct CBooksHeadNote {
  int tail, row, col;
  const char* note;
  const char* words;
};

// Inserts items into a table view's context menu (the first popup of it,
// when it has one) before the item with id beforeId, or at its end.
void InsertBooksMenuItems(platform::Menu* popup, int beforeId,
                          const std::vector<platform::MenuItem>& items);

// Appends one column to the template.
void AddBooksColumn(CQzFormTemplate* t, int type, int fact, int less, int more,
                    const std::string& text);
// Replaces the template's columns.
void SetBooksColumns(CQzFormTemplate* t, std::initializer_list<CBooksColumn> columns);
// Replaces the template's head and foot fields.
void SetBooksHeadNotes(CQzFormTemplate* t, std::initializer_list<CBooksHeadNote> notes);
