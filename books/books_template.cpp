/*
 * Fills a form template's column and field lists from brace-written tables and adds entries to a
 * context menu. The two Set functions clear their list first, so calling them again does not
 * double the entries.
 */
#include "books/books_template.h"

#include <algorithm>

#include "forms/qz_form_template.h"

void AddBooksColumn(CQzFormTemplate* t, int type, int fact, int less, int more,
                    const std::string& text) {
  CQzFormFormula f;
  f.Set(type, fact, less, more, text);
  t->arFormula.push_back(f);
}

void SetBooksColumns(CQzFormTemplate* t, std::initializer_list<CBooksColumn> columns) {
  t->arFormula.clear();
  for (const CBooksColumn& c : columns) AddBooksColumn(t, c.type, c.fact, c.less, c.more, c.text);
}

void SetBooksHeadNotes(CQzFormTemplate* t, std::initializer_list<CBooksHeadNote> notes) {
  t->arHeadNote.clear();
  for (const CBooksHeadNote& n : notes) {
    CQzFormHeadNote h;
    h.Set(n.tail, n.row, n.col, 1, 0, n.note, n.words);
    t->arHeadNote.push_back(h);
  }
}

void InsertBooksMenuItems(platform::Menu* popup, int beforeId,
                          const std::vector<platform::MenuItem>& items) {
  platform::Menu* list = popup;
  // Only the first entry decides whether to step down, and the search stays on that one level. The
  // empty test must come first because front() needs an element.
  if (!popup->empty() && popup->front().popup) list = &popup->front().items;
  auto at = std::find_if(list->begin(), list->end(),
                         [&](const platform::MenuItem& m) { return m.id == beforeId; });
  list->insert(at, items.begin(), items.end());
}
