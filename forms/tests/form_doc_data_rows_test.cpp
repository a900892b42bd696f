// Table documents over rows another program wrote into the year file: what
// the window shows and writes out keeps the rows and columns the file has,
// and a column stored wider than any page is shown at the widest.

#include <QImage>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "form_demo.h"
#include "forms/qz_forth_view.h"
#include "platform/text/gbk.h"
#include "testsupport/temp_dir.h"

namespace formtest {
namespace {

class DocDataRows : public FormFixture {
 protected:
  void SetUp() override {
    demoViewFactory() = QzFormViewFactory<FootRowsView>();
    FootRowsView::footRows() = 1;
    FormFixture::SetUp();
    replacePageSetupTables(year);
  }
  void TearDown() override {
    FormFixture::TearDown();
    demoViewFactory() = {};
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  qztest::TempDir out{"docrows"};
};

TEST_F(DocDataRows, TabsAndLineBreaksInACellKeepTheTextFilesRowsAndColumns) {
  year.execute(
      "Update XM Set sName='现金'||char(9)||'备注'||char(13)||char(10)||'次行' Where sCode='101'");
  year.execute("Update XM Set sName='银行'||char(10)||'存款' Where sCode='102'");
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<FootRowsView*>(doc->firstView());
  ASSERT_NE(v, nullptr);
  const std::string path = out.file("表.txt");
  ASSERT_TRUE(v->SaveAsText(path)) << v->GetExportError();
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(platform::text::fromGbk(bytes),
            "101\t现金 备注  次行\t1200.5\t2401\r\n102\t银行 存款\t300\t600");

  // Loaded back, the file gives two rows, each cell in its own column.
  doc->m_arRows = {std::vector<std::string>(4)};
  v->SetupLayout();
  v->m_nCaretRow = 0;
  std::string text;
  ASSERT_TRUE(platform::text::gbkToUtf8(bytes, text));
  EXPECT_EQ(v->LoadTextRows(text), 2);
  ASSERT_GE(doc->m_arRows.size(), 2u);
  EXPECT_EQ(doc->m_arRows[0][1], "现金 备注  次行");
  EXPECT_EQ(doc->m_arRows[0][2], "1200.5");
  EXPECT_EQ(doc->m_arRows[1][1], "银行 存款");
  EXPECT_EQ(doc->m_arRows[1][2], "300");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DocDataRows, AStoredColumnWidthBeyondAnyPageIsShownAtTheWidest) {
  struct Case {
    const char* nFact;  // what the other program stored for the second column
    int shown;          // the display width the document works with
  };
  for (const Case& c :
       {Case{"2000000000", kQzMaxColumnWidth}, Case{"25510", kQzMaxColumnWidth},
        Case{"25610", kQzMaxColumnWidth}, Case{"-2000000000", 0}, Case{"3010", 30}}) {
    SCOPED_TRACE(c.nFact);
    CQzFormTemplate::DeleteStored(kKindA, 0, &year);
    ASSERT_NE(open(kKindA, 0), nullptr);
    app->closeAllDocuments();
    processDeletes();
    year.execute(std::string("Update QzFormFormula Set nFact=") + c.nFact + " Where nCol=1");
    DemoDoc* doc = open(kKindA, 0);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_arWidth.size(), 4u);
    EXPECT_EQ(doc->m_arWidth[1], c.shown);
    // The stored template keeps what was stored.
    EXPECT_EQ(std::to_string(doc->m_template.arFormula[1].nFact), c.nFact);
    auto* v = dynamic_cast<FootRowsView*>(doc->firstView());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_arColumnWidth[1], c.shown);
    // The total label over the widest column stays a label, not pages of blanks.
    EXPECT_LE(v->MakeTotalLabel("合").size(), static_cast<size_t>(kQzMaxColumnWidth));
    QImage image(800, 600, QImage::Format_RGB32);
    v->viewport()->render(&image);
    app->closeAllDocuments();
    processDeletes();
  }
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace formtest
