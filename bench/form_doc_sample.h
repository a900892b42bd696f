#pragma once
// A table document shaped like a cash book (columns alternately text and
// number, one head row of captions) and its printed view made ready to
// export, for the export benches.

#include <string>
#include <vector>

#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"

namespace bench_util {

inline void FillFormDoc(CQzDoc& doc, int rows, int cols) {
  doc.m_nColNum = cols;
  for (int c = 0; c < cols; ++c) {
    doc.m_arColIndex.push_back(c);
    doc.m_arType.push_back(c % 2 ? "NUMBER" : "STRING");
    doc.m_arAlign.push_back(c % 2 ? "RIGHT" : "LEFT");
    doc.m_arLess.push_back(2);
    doc.m_arMore.push_back(2);
    doc.m_arKind.push_back(0);
    doc.m_arTotal.push_back(c % 2 ? 1 : 0);
    doc.m_arWidth.push_back(10);
  }
  doc.m_arRows.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < cols; ++c)
      row.push_back(c % 2 ? std::to_string(r * 10 + c) + ".25" : "摘要" + std::to_string(r));
    doc.m_arRows.push_back(row);
  }
  doc.m_template.sFna = "现金日记账";
  doc.m_template.nTopNum = 1;
  for (int c = 1; c <= cols; ++c) {
    CQzFormTopWord b;
    b.Set(c, 1, c, 1, "栏目" + std::to_string(c));
    doc.m_template.arTopWord.push_back(b);
  }
}

// The view shows the document's one head row and no head or foot fields.
inline void ShowFormDoc(CForthView& view, CQzDoc& doc, int cols) {
  view.attachDocument(&doc);
  view.m_template = doc.m_template;
  view.m_nHeadRows = 0;
  view.m_nHeadFormRows = 1;
  view.m_nFootFormRows = 0;
  view.m_nFootRows = 0;
  view.TakeColumnWidths(std::vector<int>(static_cast<std::size_t>(cols), 10));
}

}  // namespace bench_util
