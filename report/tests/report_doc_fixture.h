#pragma once
// A report module in a test application: a real year file (the
// application's own schema), a main frame, the report template registered
// by CBbDataType, a scripted password prompt and recorded messages.

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/form_resources.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "platform/framework/application.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/resources.h"
#include "platform/services/fakes.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_doc_template.h"
#include "report/qz_rn_loader.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"
#include "shell/qz_app.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/temp_dir.h"

namespace rntest {

inline void ProcessDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

using qzprog::WhenShown;

// A year data file made by the application's own schema (the report
// tables come from the report module).
inline void MakeYearFile(const std::string& path) {
  CQzApp app;
  CBbDataType module;
  app.m_arDataType = {&module};
  platform::db::Database db;
  if (!CreateDaoDatabase(&db, path)) throw std::runtime_error("cannot create " + path);
  app.CreateTables(&db);
  db.close();
}

// A year file made as above holding report nNo named `name`, one row of
// cells.size() cells, and its child table `child` whose cells hold `cells`
// (their stored texts, layers and all).
inline void MakeYearFileWithChild(const std::string& path, int nNo, const std::string& name,
                                  const std::string& child, const std::vector<std::string>& cells) {
  MakeYearFile(path);
  platform::db::Database db;
  if (!OpenDaoDatabase(&db, path)) throw std::runtime_error("cannot open " + path);
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 1, static_cast<int>(cells.size()));
  sheet.m_strName = name;
  if (!sheet.SaveToDatabase(nNo, "", false, &db))
    throw std::runtime_error("cannot store the report");
  sheet.m_cellTexts = cells;
  if (!sheet.SaveToDatabase(nNo, child, false, &db))
    throw std::runtime_error("cannot store the child table");
}

class TestApp : public platform::Application {
 public:
  TestApp() { setTitle("测试程序"); }
};

class ReportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeYearFile(dir.file("2024.lvd"));
    ASSERT_TRUE(OpenDaoDatabase(&year, dir.file("2024.lvd")));
    shell.yearDb = &year;
    shell.operatorNo = "102";
    shell.operatorName = "李四";
    shell.addTemplate = [this](platform::DocTemplate* t) {
      app->addDocTemplate(std::unique_ptr<platform::DocTemplate>(t));
    };
    shell.findDataType = [this](int soft) -> CQzDataType* {
      for (CQzDataType* t : shell.dataTypes)
        if (t->GetSoft() == soft) return t;
      return nullptr;
    };
    QzSetApp(&shell);
    platform::setMessageService(&messages);
    QzRegisterFormResources();
    app = std::make_unique<TestApp>();
    main = new platform::MainFrame;
    app->setMainFrame(main);
    main->resize(900, 600);
    main->show();
    module.Initialize();
    shell.currentDataType = &module;
    QzrnSetPasswordPrompt([this](const std::string& name, const std::string& password) {
      prompts.push_back(name + ":" + password);
      if (passwordAnswers.empty()) return false;
      const bool ok = passwordAnswers.front();
      passwordAnswers.pop_front();
      return ok;
    });
  }
  void TearDown() override {
    QzrnSetPasswordPrompt({});
    app->closeAllDocuments();
    ProcessDeletes();
    delete main;
    ProcessDeletes();
    app.reset();
    platform::setMessageService(nullptr);
    QzSetApp(nullptr);
    year.close();
  }

  // Stores report nNo (rows x cols, cell (c, r) holding "r,c") with its
  // catalogue row.
  void AddReport(int nNo, const std::string& name, int rows, int cols, const std::string& writePsd = "",
                 const std::string& readPsd = "") {
    CQzrnData sheet;
    QzrnSizeSheet(sheet, rows, cols);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        sheet.m_cellTexts[static_cast<std::size_t>(sheet.CellIndex(c, r))] =
            std::to_string(r) + "," + std::to_string(c);
    sheet.m_strName = name;
    sheet.m_strWritePsd = writePsd;
    sheet.m_strReadPsd = readPsd;
    ASSERT_TRUE(sheet.SaveToDatabase(nNo, "", false, &year));
  }
  // Stores child table sSubNo of report nNo (rows x cols of "sub:r,c").
  void AddChild(int nNo, const std::string& sSubNo, const std::string& name, int rows, int cols) {
    CQzrnData sheet;
    sheet.m_nRows = rows;
    sheet.m_nCols = cols;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        sheet.m_cellTexts.push_back(sSubNo + ":" + std::to_string(r) + "," + std::to_string(c));
    sheet.m_strTitle = name;
    sheet.SaveSubtableCells(nNo, sSubNo, true, &year);
  }
  CQzrnDocTemplate* Template() {
    for (const auto& t : app->docTemplates())
      if (auto* r = dynamic_cast<CQzrnDocTemplate*>(t.get())) return r;
    return nullptr;
  }
  std::string LastMessage() const { return messages.shown.empty() ? "" : messages.shown.back().text; }
  // The first column of the first row as text ("" without a row).
  std::string Value(const std::string& sql) {
    platform::db::PreparedStatement st(year, sql);
    if (!st.step() || st.isNull(0)) return {};
    std::string s = st.getText(0);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  int Count(const std::string& sql) { return std::atoi(Value(sql).c_str()); }

  qztest::TempDir dir{"rndoc"};
  platform::db::Database year;
  FakeQzApp shell;
  platform::RecordingMessageService messages;
  std::unique_ptr<TestApp> app;
  platform::MainFrame* main = nullptr;
  CBbDataType module;
  std::vector<std::string> prompts;
  std::deque<bool> passwordAnswers;
};

// A report fixture whose formulas reach the report module's functions and
// read other reports through the report loader, as a calculation does.
class CalcFixture : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    shell.moduleFunction = [this](CCaculateChild* calc, const std::string& name,
                                  const std::string& args, std::string* value, int* type) {
      return module.CallFunction(calc, name, args, value, type);
    };
    QzSetReportLoader(&QzrnGetReportLoader());
  }
  void TearDown() override {
    QzSetReportLoader(nullptr);
    ReportFixture::TearDown();
  }
};

// ReportFixture with report 7 (60 rows of 12 columns) opened in its window by
// a double click in the report tree of the module's pane, the view focused.
class ReportWindowFixture : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    shell.findDataType = [this](int soft) -> CQzDataType* { return soft == 3 ? &module : nullptr; };
    AddReport(7, "资产负债表", 60, 12);
    host = std::make_unique<QWidget>();
    host->resize(300, 400);
    ASSERT_TRUE(module.CreatePane(host.get()));
    host->show();
    auto* tree = host->findChild<CQzrnTree*>();
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    const QList<QTreeWidgetItem*> items =
        tree->findItems(QString::fromUtf8("(7)资产负债表"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(items.isEmpty());
    tree->setCurrentItem(items.front());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                       tree->visualItemRect(items.front()).center());
    QCoreApplication::processEvents();
    frame = dynamic_cast<CQzrnChildFrm*>(main->activeChildFrame());
    ASSERT_NE(frame, nullptr);
    doc = dynamic_cast<CQzrnDoc*>(frame->activeDocument());
    view = frame->Panes().front();
    main->activateWindow();
    view->setFocus();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    host.reset();
    ReportFixture::TearDown();
  }
  // The centre of a cell in the view's viewport.
  QPoint At(int c, int r) const {
    const platform::Rect rect = view->GetCellRect(c, r);
    const QPoint off = view->ScrollOffset();
    return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2) - off;
  }
  // A button of the window's format bar by command id.
  QAction* BarAction(int id) const {
    for (QAction* a : frame->m_pFormatBar->actions())
      if (a->data().toInt() == id) return a;
    return nullptr;
  }
  // A command of the menu bar, its state brought up to date.
  QAction* MenuAction(int id) const {
    frame->updateCommandUi();
    return qzprog::MenuAction(main, id);
  }
  // The open report's sheet.
  CQzrnData& d() { return doc->m_data; }
  void Undo() { QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier); }
  void Redo() { QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier); }

  std::unique_ptr<QWidget> host;
  CQzrnChildFrm* frame = nullptr;
  CQzrnDoc* doc = nullptr;
  CQzrnView* view = nullptr;
};

}  // namespace rntest
