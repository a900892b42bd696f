#pragma once
// The template properties sheet of a table document. This is the entry
// point the document and the template box call; the sheet itself (its
// pages and what it changes) is not built yet, so DoModal shows nothing
// and answers as a cancelled sheet.

#include <string>

class CQzDoc;
class QWidget;

class CQzPublicSheet {
 public:
  CQzPublicSheet(CQzDoc* doc, std::string caption, QWidget* parent = nullptr)
      : m_pDoc(doc), m_strCaption(std::move(caption)), m_pParent(parent) {}
  virtual ~CQzPublicSheet() = default;

  // 1 (OK) or 2 (cancelled).
  virtual int DoModal();

  // Number of sheets run, for tests of the callers.
  static int RunCount();

 protected:
  CQzDoc* m_pDoc;
  std::string m_strCaption;
  QWidget* m_pParent;
};
