#pragma once
// The default columns and head and foot fields of the account-book tables,
// written from tables of constants.

#include <initializer_list>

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

// Replaces the template's columns.
void SetBooksColumns(CQzFormTemplate* t, std::initializer_list<CBooksColumn> columns);
// Replaces the template's head and foot fields.
void SetBooksHeadNotes(CQzFormTemplate* t, std::initializer_list<CBooksHeadNote> notes);
