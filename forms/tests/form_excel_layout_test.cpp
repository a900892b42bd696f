// The workbook a form view exports, part by part, against the parts kept in
// tests/data: the sheet (cells, styles indices, merges, widths) and the
// styles (fonts, alignments, number formats, borders) of a small table with
// head blocks, text and number columns, negative amounts and codes with
// leading zeros.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"
#include "testsupport/temp_dir.h"

namespace {

std::string ReadData(const std::string& name) {
  std::ifstream in(std::string(QZ_SOURCE_DIR) + "/forms/tests/data/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void FillDoc(CQzDoc& doc) {
  const int cols = 5;
  doc.m_nColNum = cols;
  for (int c = 0; c < cols; ++c) {
    doc.m_arColIndex.push_back(c);
    doc.m_arType.push_back(c % 2 ? "NUMBER" : "STRING");
    doc.m_arAlign.push_back(c % 2 ? "RIGHT" : (c == 2 ? "CENTER" : "LEFT"));
    doc.m_arLess.push_back(c);
    doc.m_arMore.push_back(2);
    doc.m_arKind.push_back(0);
    doc.m_arTotal.push_back(c % 2 ? 1 : 0);
    doc.m_arWidth.push_back(10);
  }
  for (int r = 0; r < 6; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < cols; ++c)
      row.push_back(c % 2 ? std::to_string(r * 10 - 30 + c) + ".25"
                          : (r % 3 ? "摘要" : "0012") + std::to_string(r));
    doc.m_arRows.push_back(row);
  }
  doc.m_arRows[2][1] = "";
  doc.m_template.sFna = "现金日记账";
  doc.m_template.nTopNum = 2;
  for (int c = 1; c <= cols; ++c) {
    CQzFormTopWord b;
    b.Set(c, 2, c, 2, "栏目" + std::to_string(c));
    doc.m_template.arTopWord.push_back(b);
  }
  CQzFormTopWord b;
  b.Set(1, 1, 3, 1, "合并头");
  doc.m_template.arTopWord.push_back(b);
}

TEST(FormExcelLayout, WorkbookPartsStayAsTheyWere) {
  CQzDoc doc;
  FillDoc(doc);
  CForthView view;
  view.attachDocument(&doc);
  view.m_template = doc.m_template;
  view.m_nHeadRows = 0;
  view.m_nHeadFormRows = 2;
  view.m_nFootFormRows = 0;
  view.m_nFootRows = 0;
  view.TakeColumnWidths(std::vector<int>(5, 10));
  qztest::TempDir dir;
  const std::string path = dir.file("导出.xlsx");
  ASSERT_TRUE(view.ExportExcel(path)) << view.GetExportError();
  view.attachDocument(nullptr);

  for (const char* part : {"xl/worksheets/sheet1.xml", "xl/styles.xml", "xl/sharedStrings.xml"}) {
    const std::string name =
        std::string("form_export_") + std::string(part).substr(std::string(part).rfind('/') + 1);
    const std::string kept = ReadData(name);
    ASSERT_FALSE(kept.empty()) << name;
    EXPECT_EQ(qztest::unzipMember(path, part), kept) << part;
  }
}

}  // namespace
