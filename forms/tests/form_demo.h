/*
 * Gives form tests a complete small program to run in and records how the framework drives its
 * documents. The fixture builds databases, shell, application, frame and module in that order, and
 * a test then opens a document through a module entry. The document's hooks append their names to
 * calls() and take many of their answers from script(), so a test sets the script first and
 * compares the list afterwards. Both are static state shared by the whole test program and are
 * reset in SetUp. Teardown closes the documents while the frame, application and modules they use
 * still exist.
 */
#pragma once
// A demo form module for the tests of the form framework: a module of two
// kinds (501 allows copies, 502 does not) whose documents show the table XM
// of a real year file, with a running application, a main frame, the form
// resources and a scripted shell.

#include <QCoreApplication>
#include <QEvent>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "forms/form_child_frm.h"
#include "forms/form_data_type.h"
#include "forms/form_resources.h"
#include "forms/qz_forth_view.h"
#include "forms/qz_doc.h"
#include "forms/qz_doc_template.h"
#include "forms/qz_public_sheet.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_number.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/framework/application.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/resources.h"
#include "platform/framework/scroll_view.h"
#include "platform/services/fakes.h"
#include "testsupport/temp_dir.h"
#include "ui/qz_page_setup.h"

namespace formtest {

// DemoDataType derives its kinds from the module number, times 100 plus 1 or 2: module 5 gives 501
// and 502, module 6 gives 601 and 602. The kind constants below must keep to that rule.
inline constexpr int kDemoSoft = 5;
inline constexpr int kPlainSoft = 6;  // a form module without context menu
inline constexpr int kKindA = 501;    // copies allowed
inline constexpr int kKindB = 502;

// What the demo documents' hooks were called with, in order.
inline std::vector<std::string>& calls() {
  // A static inside an inline function is one object for all source files that include this
  // header, so the documents and the tests see the same list.
  static std::vector<std::string> c;
  return c;
}

// Behaviour of the next demo document.
struct Script {
  bool query = true;      // QueryParameters answers
  bool readOnly = false;  // IsReadOnly answers
  bool dataModified = false;
  bool saveResult = true;
  int saves = 0;
  // Only an equal kind is refused, so with the default of -99 a change of any other kind is
  // accepted.
  int refuseChangeKind = -99;  // CanChangeTemplate refuses this kind
  int columnVisibility = 2;    // GetColumnVisibility answers
};
inline Script& script() {
  static Script s;
  return s;
}

// A logged hook records its name before it calls the base class, so hooks that the base calls in
// turn appear after it in calls(). Visibility, read-only, modified and save queries are answered
// from script() without being logged.
class DemoDoc : public CQzDoc {
 public:
  // Constructor and destructor keep the count, so a test can check that closing a document really
  // destroys it. SetUp does not reset it.
  DemoDoc() { ++live(); }
  ~DemoDoc() override { --live(); }
  // Demo documents in existence.
  static int& live() {
    static int n = 0;
    return n;
  }
  void InitDocument() override {
    calls().push_back("InitDocument");
    CQzDoc::InitDocument();
  }
  void MakeTitle() override { calls().push_back("MakeTitle"); }
  bool QueryParameters(int) override {
    calls().push_back("QueryParameters");
    return script().query;
  }
  bool SetParameters(std::vector<std::string> params) override {
    calls().push_back("SetParameters");
    // The parameters are kept even when the list is empty and the call is refused.
    m_params = params;
    return !params.empty();
  }
  void LoadTemplate() override {
    calls().push_back("LoadTemplate");
    CQzDoc::LoadTemplate();
  }
  void InitDefaultTemplate(CQzFormTemplate* t) override {
    calls().push_back("InitDefaultTemplate");
    t->sFna = "示例表";
    t->nOpen = 1;
    t->nTopNum = 1;
  }
  void InitDefaultColumns(CQzFormTemplate* t) override {
    calls().push_back("InitDefaultColumns");
    CQzFormFormula f;
    f.Set(101, 1010, 0, 0, "编码/STRING/LEFT/00");
    t->arFormula.push_back(f);
    f.Set(102, 2020, 0, 0, "名称/STRING/LEFT/00");
    t->arFormula.push_back(f);
    f.Set(103, 1212, 0, 2, "金额/NUMBER/RIGHT/10");
    t->arFormula.push_back(f);
    // The only default column with a formula: #c3 is the amount that LoadRows puts in cell 2, so
    // an amount of 300 gives 600 here.
    f.Set(100, 1212, 0, 2, "双倍/NUMBER/RIGHT/12/0/#c3*2");
    t->arFormula.push_back(f);
    CQzDoc::InitDefaultColumns(t);
  }
  void InitDefaultHeadNotes(CQzFormTemplate* t) override {
    calls().push_back("InitDefaultHeadNotes");
    CQzFormHeadNote n;
    n.Set(0, 0, 2010, 1, 1, "主体名", "");
    t->arHeadNote.push_back(n);
  }
  void OnTemplateLoaded(CQzFormTemplate*) override { calls().push_back("OnTemplateLoaded"); }
  void BuildDefaultTopWords(CQzFormTemplate* t) override {
    calls().push_back("BuildDefaultTopWords");
    CQzDoc::BuildDefaultTopWords(t);
  }
  void OnTemplateReady(CQzFormTemplate*) override { calls().push_back("OnTemplateReady"); }
  bool onNewDocument() override {
    // Logged with a capital O, unlike the method's own name; tests must compare with this
    // spelling.
    calls().push_back("OnNewDocument");
    return CQzDoc::onNewDocument();
  }
  void NewData() override {
    calls().push_back("NewData");
    CQzDoc::NewData();
  }
  void LoadRows() override {
    calls().push_back("LoadRows");
    platform::db::Recordset rs(*m_pDatabase);
    // The order by code makes row 0 the one with code 101 and row 1 the one with 102, whatever
    // order they were inserted in.
    rs.open("Select sCode, sName, nAmount From XM Order By sCode");
    for (; !rs.isEof(); rs.moveNext()) {
      std::vector<std::string> row;
      std::string marks;
      // The blank row brings a cell for every column. Only the first three are filled from the
      // query, so the template needs at least three columns, and computed cells stay blank until
      // CalcFormulaColumns.
      MakeBlankRow(&row, &marks);
      row[0] = rs.getText(0);
      row[1] = rs.getText(1);
      row[2] = DoubleToText(rs.getDouble(2));
      m_arRows.push_back(row);
      // Row marks run parallel to the rows; pushing one without the other would shift the marks of
      // all later rows.
      m_arRowMark.push_back(marks);
    }
  }
  void CalcFormulaColumns() override {
    calls().push_back("CalcFormulaColumns");
    CQzDoc::CalcFormulaColumns();
  }
  int ApplyScaleFactors() override {
    calls().push_back("ApplyScaleFactors");
    return CQzDoc::ApplyScaleFactors();
  }
  bool CanChangeTemplate(bool, int kind, int value, const CQzFormTemplate*,
                         const CQzFormTemplate*) override {
    // Kind and value go into the entry, so kind 3 with value 1 is logged as "CanChangeTemplate 3
    // 1".
    calls().push_back("CanChangeTemplate " + std::to_string(kind) + " " + std::to_string(value));
    return kind != script().refuseChangeKind;
  }
  int GetColumnVisibility(CQzFormTemplate*, int) override { return script().columnVisibility; }
  bool IsReadOnly() override { return script().readOnly; }
  bool IsDataModified(std::string* message) override {
    // Cleared on each call, so the caller gets no text even when the script says the data is
    // modified.
    message->clear();
    return script().dataModified;
  }
  bool SaveData(int) override {
    // Counts attempts, including those for which the script answers false.
    ++script().saves;
    return script().saveResult;
  }

  std::vector<std::string> m_params;
};

class DemoView : public platform::ScrollView {};

inline platform::DocTemplate::DocumentFactory DemoDocs() {
  return [] { return new DemoDoc; };
}
// The view the demo templates make; tests of real views set their factory.
inline platform::DocTemplate::ViewFactory& demoViewFactory() {
  // Starts as an empty function, which DemoViews takes to mean a plain DemoView. The fixture does
  // not reset it, so a test that sets it must clear it again.
  static platform::DocTemplate::ViewFactory f;
  return f;
}
inline platform::DocTemplate::ViewFactory DemoViews() {
  // The factory is looked up when a view is made, not when the template is registered, so a test
  // can still set it after SetUp has registered the module.
  return [] { return demoViewFactory() ? demoViewFactory()() : new DemoView; };
}

class DemoDataType : public CFormDataType {
 public:
  explicit DemoDataType(int soft = kDemoSoft, int menu = kQzLedgerResource)
      : soft_(soft), menu_(menu) {}
  // Needs a running application, since the second template is given to Application::instance().
  // The base Register comes last, when label, menu and both templates are in place.
  void Register() override {
    m_nSoft = soft_;
    m_nMenuID = menu_;
    m_strLabel = "示例模块";
    const int a = soft_ * 100 + 1, b = soft_ * 100 + 2;
    // The last argument separates the two kinds: true here lets kind 501 have copies, false below
    // denies them to 502. The second entry of this template stands for such a copy.
    auto* first = new CQzDocTemplate(kQzLedgerResource, DemoDocs(),
                                     [] { return new CFormChildFrm; }, DemoViews(), a, true);
    first->SetSoft(m_nSoft);
    first->AddEntry(0, "示例表", "", 0, GetPowerCode(m_nSoft, "01"), 130, 0);
    first->AddEntry(1, "示例副本", "副本说明", 0, GetPowerCode(m_nSoft, "01"), 130, 1);
    AddTemplate(first);
    auto second = std::make_unique<CQzDocTemplate>(
        kQzLedgerResource, DemoDocs(), [] { return new CFormChildFrm; }, DemoViews(), b, false);
    second->SetSoft(m_nSoft);
    second->AddEntry(0, "只读汇总", "", 1, GetPowerCode(m_nSoft, "02"), 131, 0);
    platform::Application::instance()->addDocTemplate(std::move(second));
    CFormDataType::Register();
  }

 private:
  int soft_, menu_;
};

class TestApp : public platform::Application {
 public:
  TestApp() { setTitle("测试程序"); }
};

inline void processDeletes() {
  // Outside a running event loop processEvents leaves deleteLater requests waiting, so they are
  // sent explicitly. The second round catches deletions requested while the events were being
  // processed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The main menu the shell registers (its view and help popups are what the
// form bar takes).
inline void registerMainMenu() {
  using platform::MenuItem;
  // Has to be in the resources before the main frame is built, as the frame is constructed from
  // this menu's number.
  platform::resources().setMenu(
      kQzMainMenu,
      {MenuItem::makePopup("文件(&F)", {MenuItem::command(43100, "操作环境注册..."),
                                        MenuItem::command(57665, "退出(&X)")}),
       MenuItem::makePopup("系统(&X)", {MenuItem::command(43108, "系统")}),
       MenuItem::makePopup("查看(&V)", {MenuItem::command(43120, "工具栏(&T)"),
                                        MenuItem::command(43121, "状态栏(&S)"),
                                        MenuItem::command(43101, "模板框(&G)\tAlt+2")}),
       MenuItem::makePopup("帮助(&H)", {MenuItem::command(57670, "帮助"),
                                        MenuItem::command(57664, "关于")})});
}

inline void createYearTables(platform::db::Database& db) {
  // The statements run in list order, so XM exists before its two rows are inserted. Tests rely on
  // exactly these rows, for example when they count XM after a calculation.
  for (const char* ddl : {
           "CREATE TABLE QzFormList(nFlag Long,nForm Long,sFna Char(200),nOpen Long,nTopNum Long)",
           "CREATE TABLE QzFormFormula(nFlag Long,nForm Long,nCol Long,nType Long,nFact Long,"
           "nLess Long,nMore Long,sFormula Char(200))",
           "CREATE TABLE QzFormTopWord(nFlag Long,nForm Long,nCol1 Long,nRow1 Long,nCol2 Long,"
           "nRow2 Long,sWords Char(100))",
           "CREATE TABLE QzFormHeadNote(nFlag Long,nForm Long,bIsTail Long,nRow Long,"
           "nColPecent Long,bIsUse Long,bIsSystem Long,sNote Char(20),sWords Char(200))",
           "CREATE TABLE FIELDWIDTH(NFLAG LONG,SFIELDMODE CHAR(20),NFIELD LONG,NWIDTH LONG)",
           "CREATE TABLE QZPAGESET(nFlag LONG,sFieldMode CHAR(20),AllPage LONG,PageRow LONG)",
           "CREATE TABLE QZFONT(nFlag LONG,sFieldMode CHAR(20),nOrd LONG,lfHeight LONG,"
           "lfFaceName CHAR(60))",
           qz_syscs::kCreateTable,
           "CREATE TABLE XM(sCode Char(20),sName Char(60),nAmount Double)",
           "INSERT INTO XM VALUES('101','现金',1200.5)",
           "INSERT INTO XM VALUES('102','银行存款',300)",
       })
    db.execute(ddl);
}

// Puts the program's own page-setup tables in place of the short demo ones.
inline void replacePageSetupTables(platform::db::Database& db) {
  // The short tables must go first, as they have the same names as the real ones. Their rows are
  // lost, so call this before a test stores any widths, fonts or page settings.
  for (const char* t : {"QZPAGESET", "QZFONT", "FIELDWIDTH"})
    db.execute(std::string("DROP TABLE ") + t);
  CQzPageSetup::CreatePageTables(&db);
  CQzPageSetup::CreateFontTable(&db);
}

// A running application with a main frame, a year file and a parameter
// file, the demo module registered and the shell scripted.
class FormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The call list and the script are static and outlive a test; without the reset a test would
    // start with the entries and answers of the one before.
    calls().clear();
    script() = {};
    platform::resources().clear();
    QzRegisterFormResources();
    registerMainMenu();
    year.create(dir.file("2024.lvd"));
    createYearTables(year);
    param.create(dir.file("qzlv.PST"));
    param.execute(qz_syscs::kCreateTable);
    shell.yearDb = &year;
    shell.paramDb = &param;
    shell.operatorNo = "101";
    shell.operatorName = "张三";
    // The shell passes a raw pointer and the application becomes its owner. The lambda captures
    // the fixture and reads app only when called, so it can be set before app exists.
    shell.addTemplate = [this](platform::DocTemplate* t) {
      app->addDocTemplate(std::unique_ptr<platform::DocTemplate>(t));
    };
    shell.findDataType = [this](int soft) -> CQzDataType* {
      for (CQzDataType* t : shell.dataTypes)
        if (t->GetSoft() == soft) return t;
      return nullptr;
    };
    // Must come before the module is initialized, because registering the templates uses the
    // application instance.
    app = std::make_unique<TestApp>();
    main = new platform::MainFrame(kQzMainMenu);
    app->setMainFrame(main);
    main->resize(900, 600);
    main->show();
    // Set before Initialize, so the factories are already there when the module registers.
    // TearDown empties them again, since they are static.
    CFormDataType::SetLogFactories(DemoDocs(), DemoViews());
    module = std::make_unique<DemoDataType>();
    module->Initialize();
    shell.currentDataType = module.get();
    // The properties sheet is not run modally; a test that drives it sets
    // its own hook.
    CQzPublicSheet::SetRunHook([](CQzPublicSheet&) { return 2; });
  }
  void TearDown() override {
    CQzPublicSheet::SetRunHook({});
    // Documents go first, while frame, application and modules are alive. Their pending deletions
    // are then carried out before the frame is deleted, and the modules are released only after
    // the application.
    app->closeAllDocuments();
    processDeletes();
    delete main;
    processDeletes();
    app.reset();
    module.reset();
    extra.clear();
    CFormDataType::SetLogFactories({}, {});
    platform::resources().clear();
  }

  DemoDoc* open(int nFlag, int nForm, bool bOpen = true) {
    CQzTemplateEntry entry;
    // Searches only the fixture's main module, not those from addModule, and gives null when it
    // has no such entry. The cast to DemoDoc holds because both demo templates create their
    // documents with DemoDocs.
    CQzDocTemplate* t = module->FindEntry(&entry, nFlag, nForm);
    if (!t) return nullptr;
    auto* doc = static_cast<DemoDoc*>(t->OpenEntry(entry, bOpen, true, false));
    // Lets work that was posted during opening finish, so the test sees the settled document.
    QCoreApplication::processEvents();
    return doc;
  }
  int count(const std::string& sql) { return DaoQueryInt(&year, sql); }
  // A further form module, alive until the documents are closed.
  DemoDataType& addModule(int soft, int menu) {
    // The vector holds pointers, so a returned reference stays valid when more modules are added.
    // Give each module its own number: findDataType returns the first match.
    extra.push_back(std::make_unique<DemoDataType>(soft, menu));
    extra.back()->Initialize();
    return *extra.back();
  }

  // Members are destroyed in reverse order, so the databases are gone before their directory. The
  // shell, which points to both databases, goes before them, and each scoped object goes before
  // the one it installs.
  qztest::TempDir dir{"forms"};
  platform::db::Database year, param;
  FakeQzApp shell;
  ScopedQzApp scopedShell{&shell};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages{&messages};
  std::unique_ptr<TestApp> app;
  // A plain pointer that the fixture itself deletes in TearDown, after the documents and before
  // the application.
  platform::MainFrame* main = nullptr;
  std::unique_ptr<DemoDataType> module;
  std::vector<std::unique_ptr<DemoDataType>> extra;
};

// A data-bound view whose number of total rows the test sets beforehand
// (every fixture that uses it sets the count in its SetUp).
class FootRowsView : public CForthView {
 public:
  // Static, so that the count can be set before the framework creates the view.
  static int& footRows() {
    static int n = 0;
    return n;
  }
  void SetupLayout() override {
    // Assigned before the base call, so the layout is built with this count already in place.
    m_nFootFormRows = footRows();
    CForthView::SetupLayout();
  }
};

}  // namespace formtest
