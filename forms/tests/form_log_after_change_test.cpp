// The operation log written after the work is done (a template copied, a
// document opened or made, a page setup stored, a table exported) cannot
// be written: the work stands and is shown, and the failure is said once.
// A page setup the year file refuses is not kept in the window.

#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "form_demo.h"
#include "forms/qz_template_list.h"
#include "platform/framework/command.h"
#include "ui/qz_page_setup.h"
#include "ui/qz_save_as.h"

namespace formtest {
namespace {

namespace fs = std::filesystem;

const std::string kNotLogged = "操作已完成，但未能写入操作日志：";

// A form view whose page setup dialog answers with wider columns.
class LoggedView : public FootRowsView {
 protected:
  int RunPageSetupDialog(CQzPageSetup& copy) override {
    copy.PageRow = 44;
    copy.nWidths.assign(static_cast<std::size_t>(m_nColumns), 40);
    return IDOK;
  }
};

// The ways the log fails: busy in another program, a full disk.
struct LogFailure {
  const char* name;
  int code;
  const char* text;
};
const LogFailure kFailures[] = {
    {"busy", platform::db::errc::kFileInUse, "日志文件正被其他用户使用"},
    {"full", 13, "磁盘已满"},
};

class LogAfterChange : public FormFixture {
 protected:
  void SetUp() override {
    demoViewFactory() = QzFormViewFactory<LoggedView>();
    FootRowsView::footRows() = 1;
    FormFixture::SetUp();
    replacePageSetupTables(year);
  }
  void TearDown() override {
    shell.logFailure = nullptr;
    QzSetSaveAsChooser({});
    FormFixture::TearDown();
    demoViewFactory() = {};
  }
  void FailLog(const LogFailure& f) {
    shell.logFailure = [f] { throw platform::db::Error(f.code, f.text); };
    messages.shown.clear();
  }
  // The messages shown since FailLog.
  std::vector<std::string> Shown() const { return messages.texts(); }
  int Frames() const { return static_cast<int>(main->childFrames().size()); }
  // Opens a form of kind A; `view` is its view, set to that kind.
  void OpenLoggedView(LoggedView*& view) {
    DemoDoc* doc = open(kKindA, 0);
    ASSERT_NE(doc, nullptr);
    view = dynamic_cast<LoggedView*>(doc->firstView());
    ASSERT_NE(view, nullptr);
    view->m_nDocKind = kKindA;
  }
};

TEST_F(LogAfterChange, ACopiedTemplateIsStoredListedAndSelected) {
  {
    CQzFormTemplate t;
    t.Bind(&year, kKindA, 3);
    t.sFna = "用户表";
    t.nOpen = 1;
    t.nTopNum = 1;
    CQzFormFormula col;
    col.Set(101, 1010, 0, 0, "编码/STRING/LEFT/00");
    t.arFormula.push_back(col);
    t.StoreWhole();
  }
  QWidget host;
  auto* list = new CQzTemplateList(kDemoSoft, &host);
  for (const LogFailure& f : kFailures) {
    SCOPED_TRACE(f.name);
    list->Refresh();
    const int before = count("SELECT Count(*) FROM QzFormList WHERE nFlag=501");
    list->ClearSelection();
    list->SetItemSelected(0, true);
    FailLog(f);
    EXPECT_TRUE(list->OnCommand(43407));
    EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501"), before + 1);
    const int copy = DaoQueryInt(&year, "SELECT Max(nForm) FROM QzFormList WHERE nFlag=501");
    const int row = list->FindRow(kKindA, copy);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->GetItemText(row, 0), "复件_用户表");
    EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{row});
    EXPECT_EQ(Shown(), std::vector<std::string>{kNotLogged + f.text});
    shell.logFailure = nullptr;
  }
}

TEST_F(LogAfterChange, ADocumentOpensOnceAndIsGivenToTheCaller) {
  for (const LogFailure& f : kFailures) {
    for (const bool bOpen : {true, false}) {
      SCOPED_TRACE(std::string(f.name) + (bOpen ? " open" : " new"));
      FailLog(f);
      DemoDoc* doc = nullptr;
      EXPECT_NO_THROW(doc = open(kKindA, bOpen ? 0 : 1, bOpen));
      // The document shown is the one handed back, and the only one.
      EXPECT_EQ(DemoDoc::live(), 1);
      EXPECT_EQ(Frames(), 1);
      EXPECT_NE(doc, nullptr);
      if (doc) {
        EXPECT_NE(doc->firstView(), nullptr);
        EXPECT_EQ(doc->m_bOpen, bOpen ? 1 : 0);
      }
      EXPECT_EQ(Shown(), std::vector<std::string>{kNotLogged + f.text});
      shell.logFailure = nullptr;
      app->closeAllDocuments();
      processDeletes();
      ASSERT_EQ(DemoDoc::live(), 0);
    }
  }
  EXPECT_TRUE(shell.logRows.empty());
}

TEST_F(LogAfterChange, APageSetupStoredIsShownInTheWindow) {
  LoggedView* view = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenLoggedView(view));
  const int widthBefore = view->totalSize().width();
  for (const LogFailure& f : kFailures) {
    SCOPED_TRACE(f.name);
    year.execute("DELETE FROM QZPAGESET");
    FailLog(f);
    int result = 0;
    EXPECT_NO_THROW(result = view->OnPageSetup());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(DaoQueryInt(&year, "SELECT Max(PageRow) FROM QZPAGESET WHERE nFlag=501"), 44);
    EXPECT_EQ(view->m_pageSetup.PageRow, 44);
    EXPECT_EQ(view->m_arColumnWidth, std::vector<int>(view->m_arColumnWidth.size(), 40));
    // The window is laid out with the stored widths.
    EXPECT_GT(view->totalSize().width(), widthBefore);
    EXPECT_EQ(view->totalSize().width(), view->GetPageExtent(false).width());
    EXPECT_EQ(Shown(), std::vector<std::string>{kNotLogged + f.text});
    shell.logFailure = nullptr;
  }
}

TEST_F(LogAfterChange, AnExportWrittenIsNotReportedAsFailed) {
  qztest::TempDir out{"logexport"};
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->firstView(), nullptr);
  const auto logged = shell.logRows;
  for (const LogFailure& f : kFailures) {
    for (const char* ext : {".txt", ".xlsx"}) {
      SCOPED_TRACE(std::string(f.name) + ext);
      const std::string path = out.file(std::string(f.name) + ext);
      QzSetSaveAsChooser([path](const QzSaveAsRequest&, std::string* chosen) {
        *chosen = path;
        return true;
      });
      FailLog(f);
      // As the menu command runs it.
      EXPECT_TRUE(app->dispatchCommand(platform::cmd::FileSaveAs));
      EXPECT_TRUE(fs::exists(path));
      EXPECT_GT(fs::file_size(path), 0u);
      EXPECT_EQ(Shown(), std::vector<std::string>{kNotLogged + f.text});
      shell.logFailure = nullptr;
    }
  }
  EXPECT_EQ(shell.logRows, logged);
}

// The year file busy in another program when the page setup is stored: the
// error is shown and the window keeps the setup it had; once the other
// program is done the same command stores it.
TEST_F(LogAfterChange, APageSetupTheYearFileRefusedIsNotKeptInTheWindow) {
  LoggedView* view = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenLoggedView(view));
  const int rowBefore = view->m_pageSetup.PageRow;
  const std::vector<int> widthsBefore = view->m_arColumnWidth;
  const int widthBefore = view->totalSize().width();
  ASSERT_NE(rowBefore, 44);
  year.lockShared();
  platform::db::Database other;
  other.open(year.name());
  other.beginTrans();
  other.execute("INSERT INTO XM VALUES('103','应收账款',1)");
  sqlite3_busy_timeout(year.handle(), 1);
  messages.shown.clear();
  EXPECT_FALSE(app->dispatchCommand(platform::cmd::FilePageSetup));
  sqlite3_busy_timeout(year.handle(), platform::db::Database::kDefaultBusyTimeoutMs);
  other.rollback();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("数据库正被其他用户使用"), std::string::npos);
  EXPECT_EQ(DaoQueryInt(&year, "SELECT Count(*) FROM QZPAGESET WHERE nFlag=501"), 0);
  EXPECT_EQ(view->m_pageSetup.PageRow, rowBefore);
  EXPECT_EQ(view->m_arColumnWidth, widthsBefore);
  EXPECT_EQ(view->totalSize().width(), widthBefore);

  messages.shown.clear();
  EXPECT_TRUE(app->dispatchCommand(platform::cmd::FilePageSetup));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(DaoQueryInt(&year, "SELECT Max(PageRow) FROM QZPAGESET WHERE nFlag=501"), 44);
  EXPECT_EQ(view->m_pageSetup.PageRow, 44);
  EXPECT_GT(view->totalSize().width(), widthBefore);
}

}  // namespace
}  // namespace formtest
