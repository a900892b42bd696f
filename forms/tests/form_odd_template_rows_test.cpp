// Form templates whose rows another program wrote with empty or
// out-of-range numbers: the document opens, its window is laid out with
// what the numbers can soundly mean, and nothing of the template is lost.

#include <QImage>

#include <string>
#include <vector>

#include "form_demo.h"
#include "forms/qz_forth_view.h"
#include "testsupport/temp_dir.h"

namespace formtest {
namespace {

class OddTemplateRows : public FormFixture {
 protected:
  void SetUp() override {
    demoViewFactory() = QzFormViewFactory<FootRowsView>();
    FootRowsView::footRows() = 1;
    FormFixture::SetUp();
    replacePageSetupTables(year);
  }
  // The program stores its default template at the first opening.
  void StoreDefaultTemplate() {
    CQzFormTemplate::DeleteStored(kKindA, 0, &year);
    ASSERT_NE(open(kKindA, 0), nullptr);
    app->closeAllDocuments();
    processDeletes();
  }
  void TearDown() override {
    FormFixture::TearDown();
    demoViewFactory() = {};
  }
};

struct OddCase {
  const char* sql;      // what the other program wrote
  int topRows;          // column-head rows the document works with
  int headFieldRows;    // head field rows laid out
  int secondWidth;      // shown width of the second column
  int firstTopWordCol;  // nCol1 of the first head block
};

TEST_F(OddTemplateRows, OpensAndLaysOutWithWhatTheNumbersCanMean) {
  const std::vector<OddCase> cases = {
      {"Update QzFormList Set nTopNum=NULL", 1, 1, 20, 1},
      {"Update QzFormList Set nTopNum=2000000000", 10, 1, 20, 1},
      {"Update QzFormList Set nTopNum=-5", 1, 1, 20, 1},
      {"Update QzFormFormula Set nFact=NULL Where nCol=1", 1, 1, 0, 1},
      {"Update QzFormHeadNote Set nRow=NULL", 1, 1, 20, 1},
      {"Update QzFormHeadNote Set nRow=2000000000", 1, 0, 20, 1},
      {"Update QzFormHeadNote Set nRow=-2", 1, 0, 20, 1},
      {"Update QzFormTopWord Set nCol1=NULL,nRow1=NULL,nCol2=NULL,nRow2=NULL", 1, 1, 20, 0},
  };
  for (const OddCase& c : cases) {
    SCOPED_TRACE(c.sql);
    StoreDefaultTemplate();
    year.execute(c.sql);
    DemoDoc* doc = open(kKindA, 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_template.nTopNum, c.topRows);
    ASSERT_EQ(doc->m_arWidth.size(), 4u);
    EXPECT_EQ(doc->m_arWidth[1], c.secondWidth);
    ASSERT_FALSE(doc->m_template.arTopWord.empty());
    EXPECT_EQ(doc->m_template.arTopWord.front().nCol1, c.firstTopWordCol);
    // The head field is kept whatever its row.
    EXPECT_EQ(doc->m_template.arHeadNote.size(), 1u);
    auto* v = dynamic_cast<FootRowsView*>(doc->firstView());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_nHeadRows, c.headFieldRows);
    QImage image(800, 600, QImage::Format_RGB32);
    v->viewport()->render(&image);
    app->closeAllDocuments();
    processDeletes();
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(OddTemplateRows, AnEmptyStoredColumnWidthTakesTheDefault) {
  StoreDefaultTemplate();
  for (int i = 0; i < 4; ++i)
    year.execute("Insert Into FIELDWIDTH(NFLAG,SFIELDMODE,NFIELD,NWIDTH) Values(501,'0'," +
                 std::to_string(i) + "," + (i == 1 ? "NULL" : "9") + ")");
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<FootRowsView*>(doc->firstView());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->m_arColumnWidth, (std::vector<int>{9, 14, 9, 9}));
  // Nothing of the marker is left to be stored back with the page setup.
  EXPECT_EQ(v->m_pageSetup.nWidths, (std::vector<int>{9, 0, 9, 9}));
}

TEST_F(OddTemplateRows, ExportTakesAWorkbooksMostDecimalsForHugeStoredOnes) {
  StoreDefaultTemplate();
  year.execute("Update QzFormFormula Set nLess=2000000000, nMore=2000000000 Where nCol=2");
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<FootRowsView*>(doc->firstView());
  ASSERT_NE(v, nullptr);
  qztest::TempDir out{"oddexport"};
  const std::string path = out.file("表.xlsx");
  ASSERT_TRUE(v->ExportExcel(path)) << v->GetExportError();
  const std::string styles = qztest::unzipMember(path, "xl/styles.xml");
  EXPECT_NE(styles.find("#,##0." + std::string(30, '0') + ";"), std::string::npos);
  EXPECT_EQ(styles.find("#,##0." + std::string(31, '0')), std::string::npos);
}

}  // namespace
}  // namespace formtest
