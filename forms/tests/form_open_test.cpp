// Opening table documents through their templates: the order of the hooks,
// the form child frame with its bars and the form menu bar, refusals that
// leave nothing behind, the operation-log template, entry lookups and the
// pane's state.

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include "forms/qz_public_sheet.h"
#include "forms/qz_template_list.h"
#include "form_demo.h"

namespace formtest {
namespace {

using Strings = std::vector<std::string>;

// Menu titles are compared without their mnemonic: the "&" goes first, then everything from the
// first "(" on, so "文件(&F)" would become "文件(F)" and then "文件". A title with no "(" is kept whole,
// since indexOf gives -1 there.
Strings MenuTitles(platform::MainFrame* main) {
  Strings out;
  for (QAction* a : main->menuBar()->actions()) {
    QString t = a->text();
    t.remove('&');
    out.push_back(t.left(t.indexOf('(') < 0 ? t.size() : t.indexOf('(')).toStdString());
  }
  return out;
}

class FormOpen : public FormFixture {};

TEST_F(FormOpen, OpeningRunsTheHooksInOrderAndShowsTheFormFrame) {
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  // The whole hook sequence is compared, so an added, dropped or moved hook fails here. The rows
  // are loaded only after the template is ready, and the computed columns come after the rows they
  // read.
  EXPECT_EQ(calls(), (Strings{"InitDocument", "MakeTitle", "QueryParameters", "LoadTemplate",
                              "InitDefaultTemplate", "InitDefaultColumns", "InitDefaultHeadNotes",
                              "OnTemplateLoaded", "BuildDefaultTopWords", "OnTemplateReady",
                              "OnNewDocument", "LoadRows", "CalcFormulaColumns",
                              "ApplyScaleFactors"}));
  EXPECT_EQ(doc->title(), "示例表");
  EXPECT_EQ(doc->m_nSoft, kDemoSoft);
  EXPECT_EQ(doc->m_nFlag, kKindA);
  EXPECT_EQ(doc->m_bOpen, 1);
  // The rows of XM, computed and scaled.
  ASSERT_EQ(doc->m_arRows.size(), 2u);
  // The last cell is the computed column, twice the amount: 1200.5 gives 2401, and 300 gives 600
  // in the next row.
  EXPECT_EQ(doc->m_arRows[0], (Strings{"101", "现金", "1200.5", "2401"}));
  EXPECT_EQ(doc->m_arRows[1], (Strings{"102", "银行存款", "300", "600"}));
  // A kind waits in this string as its number with a space on each side.
  EXPECT_EQ(shell.PendingKinds(), " 501 ");

  auto* frame = dynamic_cast<CFormChildFrm*>(main->activeChildFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->subWindow()->isMaximized());
  ASSERT_NE(frame->GetToolBar(), nullptr);
  EXPECT_FALSE(frame->GetToolBar()->actions().isEmpty());
  EXPECT_EQ(frame->GetPaneText(1).toStdString(), "操作：101,张三");
  EXPECT_EQ(frame->GetPaneText(2).toStdString(), "大写");
  EXPECT_EQ(frame->GetPaneText(3).toStdString(), "数字");
  EXPECT_EQ(MenuTitles(main), (Strings{"文件", "编辑", "设置", "查看", "窗口", "帮助"}));
  EXPECT_FALSE(shell.mainBarsShown);
  ASSERT_EQ(shell.logRows.size(), 1u);
  // A log row pairs the operation number with its text; opening an existing document is operation
  // 14.
  EXPECT_EQ(shell.logRows[0], (std::pair<int, std::string>{14, "打开文档：示例表"}));

  // A new document: NewData, no formulas, log operation 13.
  calls().clear();
  DemoDoc* made = open(kKindA, 1, false);
  ASSERT_NE(made, nullptr);
  // NewData being the last call also shows that neither CalcFormulaColumns nor ApplyScaleFactors
  // ran after it.
  EXPECT_EQ(calls().back(), "NewData");
  EXPECT_EQ(made->m_arRows.size(), 1u);
  EXPECT_EQ(shell.logRows.back(), (std::pair<int, std::string>{13, "新建文档：示例副本"}));
}

TEST_F(FormOpen, BarToggleCommandsSwitchTheFramesOwnBars) {
  ASSERT_NE(open(kKindA, 0), nullptr);
  auto* frame = dynamic_cast<CFormChildFrm*>(main->activeChildFrame());
  ASSERT_NE(frame, nullptr);
  const platform::Menu& bar = main->currentMenu();
  // The const_cast is there only because findMenuCommand takes a menu it could change; the test
  // just looks the commands up.
  EXPECT_NE(platform::findMenuCommand(const_cast<platform::Menu&>(bar), 59392), nullptr);
  EXPECT_EQ(platform::findMenuCommand(const_cast<platform::Menu&>(bar), 43120), nullptr);
  // isHidden tells whether the bar itself was hidden, whether or not the main window is on the
  // screen; isVisible would also depend on the parents.
  EXPECT_FALSE(frame->GetToolBar()->isHidden());
  EXPECT_TRUE(app->dispatchCommand(platform::cmd::ViewToolBar));
  EXPECT_TRUE(frame->GetToolBar()->isHidden());
  EXPECT_TRUE(app->dispatchCommand(platform::cmd::ViewStatusBar));
  EXPECT_TRUE(frame->GetStatusBar()->isHidden());
  EXPECT_TRUE(app->dispatchCommand(platform::cmd::ViewToolBar));
  EXPECT_FALSE(frame->GetToolBar()->isHidden());

  // The kind's accelerators: Ctrl+S saves the document.
  static_cast<CQzDoc*>(frame->activeDocument())->UpdateReadOnly();
  EXPECT_TRUE(main->translateAccelerator(Qt::Key_S, Qt::ControlModifier));
  // Exactly one save: the key has to be found in the accelerators and reach the document's save
  // once.
  EXPECT_EQ(script().saves, 1);
}

TEST_F(FormOpen, TheMenuIsBuiltOncePerTemplateAndWithoutSettingsForAModuleWithoutMenu) {
  DemoDataType& plain = addModule(kPlainSoft, 0);
  shell.currentDataType = &plain;
  CQzTemplateEntry entry;
  // The kind number is the module number times 100 plus 1, the same pattern as 501 for demo module
  // 5.
  CQzDocTemplate* t = plain.FindEntry(&entry, kPlainSoft * 100 + 1, 0);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->OpenEntry(entry, true, true, false), nullptr);
  EXPECT_EQ(MenuTitles(main), (Strings{"文件", "编辑", "查看", "窗口", "帮助"}));
  // A copy, not a reference: the menu is compared with what it held before the second opening.
  // Rebuilt for the demo module it would gain "设置" and so be one popup longer.
  const platform::Menu before = t->sharedMenu();
  shell.currentDataType = module.get();  // would add "设置" were it rebuilt
  ASSERT_NE(t->OpenEntry(entry, true, true, false), nullptr);
  EXPECT_EQ(t->sharedMenu().size(), before.size());
}

TEST_F(FormOpen, RefusalsAndFailuresLeaveNothingBehind) {
  CQzTemplateEntry entry;
  CQzDocTemplate* t = module->FindEntry(&entry, kKindA, 0);
  ASSERT_NE(t, nullptr);

  // A refused parameter query.
  script().query = false;
  // The query is the first place an opening can be refused here. The document exists by then, so
  // the template's list is checked as well as the frames.
  EXPECT_EQ(t->OpenEntry(entry, true, true, false), nullptr);
  EXPECT_TRUE(t->documents().empty());
  EXPECT_TRUE(main->childFrames().empty());

  // Parameters given but refused, then the query refused.
  calls().clear();
  // An empty parameter list is refused by SetParameters, and the opening falls back to
  // QueryParameters. That still refuses, because script().query stays false from the step above,
  // so LoadTemplate is never reached.
  EXPECT_EQ(module->OpenEntry(kKindA, 0, {}), nullptr);
  EXPECT_EQ(calls(), (Strings{"InitDocument", "MakeTitle", "SetParameters", "QueryParameters"}));
  EXPECT_TRUE(t->documents().empty());

  // The frame cannot be made (no tool bar for the kind).
  script().query = true;
  // The resource table is copied, emptied and given back only its two menus, so the missing tool
  // bar is what stops the frame and not a missing menu. The copy is put back below, before the
  // properties step opens the entry again.
  const platform::ResourceTable saved = platform::resources();
  platform::resources().clear();
  platform::resources().setMenu(kQzFormMenu, *saved.menu(kQzFormMenu));
  platform::resources().setMenu(kQzMainMenu, *saved.menu(kQzMainMenu));
  EXPECT_EQ(t->OpenEntry(entry, true, true, false), nullptr);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, platform::kCannotCreateDocument);
  // Deletion is deferred, so the pending deletes must run before the lists are checked.
  processDeletes();
  EXPECT_TRUE(t->documents().empty());
  EXPECT_TRUE(main->childFrames().empty());
  EXPECT_TRUE(shell.logRows.empty());
  platform::resources() = saved;

  // The properties sheet runs on a document that is then deleted.
  const int sheets = CQzPublicSheet::RunCount();
  // With the last argument true the entry is opened only for its properties sheet: the caller gets
  // null although nothing failed. The run counter is compared with its earlier value because it is
  // static and need not start at 0.
  EXPECT_EQ(t->OpenEntry(entry, true, true, true), nullptr);
  EXPECT_EQ(CQzPublicSheet::RunCount(), sheets + 1);
  EXPECT_TRUE(t->documents().empty());
  processDeletes();
  EXPECT_EQ(DemoDoc::live(), 0);  // every refused document is gone
}

TEST_F(FormOpen, ParametersOpenWithoutAsking) {
  calls().clear();
  DemoDoc* doc = static_cast<DemoDoc*>(module->OpenEntry(kKindA, 0, {"2024", "1"}));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_params, (Strings{"2024", "1"}));
  // Accepted parameters replace the question entirely, unlike the empty list in the refusal test,
  // which led on to QueryParameters.
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "QueryParameters"), 0);
  EXPECT_EQ(module->OpenEntry(kKindA, 9, {"x"}), nullptr);  // no such entry
}

TEST_F(FormOpen, TheLogTemplateExistsOnceWithTwoFormModules) {
  addModule(kPlainSoft, 0);
  int logs = 0;
  CQzDocTemplate* log = nullptr;
  // The log template is found by its module number 0 among the application's templates. Each form
  // module needs it, so a second module must find the one already there; the count would be 2 if
  // each added its own.
  for (const auto& t : app->docTemplates())
    if (auto* q = dynamic_cast<CQzDocTemplate*>(t.get()); q && q->GetSoft() == 0) {
      ++logs;
      log = q;
    }
  ASSERT_EQ(logs, 1);
  EXPECT_EQ(log->GetFlag(), kQzLogFlag);
  EXPECT_EQ(log->resourceId(), kQzLogResource);
  EXPECT_TRUE(log->CopiesAllowed());
  ASSERT_EQ(log->Entries().size(), 1u);
  const CQzTemplateEntry& e = log->Entries()[0];
  EXPECT_EQ(e.sTitle, "操作日志");
  EXPECT_EQ(e.sNote, "操作日志查询");
  EXPECT_EQ(e.bOpenOnly, 1);
  EXPECT_EQ(e.sPower, "0001");
  EXPECT_EQ(e.nIcon, 130);
  EXPECT_EQ(e.bDeletable, 0);

  // The log command opens it and hides the template box.
  EXPECT_TRUE(module->OpenLogDocument());
  EXPECT_FALSE(shell.templateBoxShown);
  ASSERT_EQ(log->documents().size(), 1u);
  auto* doc = static_cast<CQzDoc*>(log->documents()[0]);
  EXPECT_EQ(doc->m_nFlag, kQzLogFlag);
  EXPECT_EQ(doc->m_nSoft, 0);
  EXPECT_EQ(doc->title(), "操作日志");
  EXPECT_EQ(MenuTitles(main), (Strings{"文件", "编辑", "设置", "查看", "窗口", "帮助"}));
}

// The index runs on across templates: kind A has two entries, 0 and 1, so the first entry of kind
// B is 2. IndexOfEntry is checked as the inverse of GetEntryByIndex.
TEST_F(FormOpen, EntriesAreCountedInTemplateOrder) {
  struct Case {
    int index;
    int flag;
    int form;
    const char* title;
  } cases[] = {{0, kKindA, 0, "示例表"}, {1, kKindA, 1, "示例副本"}, {2, kKindB, 0, "只读汇总"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    int flag = -1;
    CQzTemplateEntry e;
    ASSERT_NE(module->GetEntryByIndex(c.index, &flag, &e), nullptr);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(e.nForm, c.form);
    EXPECT_EQ(e.sTitle, c.title);
    EXPECT_EQ(module->IndexOfEntry(c.flag, c.form), c.index);
  }
  // 3 is the first index past the end. Both output pointers may be null for an index that is out
  // of range.
  for (int index : {3, 100, -1}) EXPECT_EQ(module->GetEntryByIndex(index, nullptr, nullptr), nullptr);
  EXPECT_EQ(module->IndexOfEntry(kKindA, 7), -1);
  EXPECT_EQ(module->IndexOfEntry(999, 0), -1);
  EXPECT_EQ(module->IndexOfEntry(kQzLogFlag, 0), -1);  // the log is module 0's
  EXPECT_NE(module->FindTemplate(kKindB), nullptr);
  EXPECT_EQ(module->FindTemplate(kQzLogFlag), nullptr);
  CQzTemplateEntry e;
  EXPECT_EQ(module->FindEntry(&e, kKindB, 0)->GetFlag(), kKindB);
  EXPECT_EQ(e.sNote, "只读汇总");  // an empty description is the title
  EXPECT_EQ(e.sPower, "0502");
}

TEST_F(FormOpen, SelectedEntriesOpenFromThePane) {
  QWidget host;
  ASSERT_TRUE(module->CreatePane(&host));
  auto* list = dynamic_cast<CQzTemplateList*>(module->GetPane());
  ASSERT_NE(list, nullptr);
  // The deletable entry is a user template: listed while it is stored.
  year.execute("INSERT INTO QzFormList VALUES(501,1,'示例副本',1,1)");
  module->RefreshPane();
  ASSERT_EQ(list->GetItemCount(), 3);

  EXPECT_EQ(module->OpenSelected(), 0);  // nothing selected
  list->SetItemSelected(0, true);
  list->SetItemSelected(1, true);
  // The result is the number of selected entries, not of opened ones: with two selected it is 2
  // and no frame appears.
  EXPECT_EQ(module->OpenSelected(), 2);
  EXPECT_TRUE(main->childFrames().empty());

  // An open-only entry: New does nothing, Open works.
  list->ClearSelection();
  list->SetItemSelected(2, true);
  // Filled beforehand so that the empty string expected after the opening shows that the pending
  // kinds were cleared.
  shell.PendingKinds() = " 7 ";
  EXPECT_EQ(module->NewSelected(), 1);
  EXPECT_TRUE(main->childFrames().empty());
  EXPECT_EQ(module->OpenSelected(), 1);
  EXPECT_EQ(main->childFrames().size(), 1u);
  EXPECT_FALSE(shell.templateBoxShown);
  EXPECT_EQ(shell.PendingKinds(), "");

  // An entry whose right the operator lacks is disabled by the refresh.
  shell.allPowers = false;
  // The operator keeps only right 0501, while the entry of kind B needs 0502, so the refresh
  // disables that entry. It can still be selected and counted, but the number of frames stays at
  // 1.
  shell.powers = "0501";
  module->RefreshPane();
  list->SetItemSelected(2, true);
  EXPECT_EQ(module->OpenSelected(), 1);
  EXPECT_EQ(main->childFrames().size(), 1u);
  CQzTemplateEntry disabled;
  module->FindEntry(&disabled, kKindB, 0);
  EXPECT_EQ(disabled.bEnabled, 0);
  // Giving parameters does not get round the disabled state.
  EXPECT_EQ(module->OpenEntry(kKindB, 0, {"x"}), nullptr);
  shell.allPowers = true;
  module->RefreshPane();
  list->SetItemSelected(2, true);

  // Properties of the selected entry: the sheet, no frame.
  const int sheets = CQzPublicSheet::RunCount();
  EXPECT_EQ(module->ShowSelectedProperties(), 1);
  EXPECT_EQ(CQzPublicSheet::RunCount(), sheets + 1);
  EXPECT_EQ(main->childFrames().size(), 1u);
}

TEST_F(FormOpen, PaneStateIsKeptAsTheListStyleValue) {
  QWidget host;
  ASSERT_TRUE(module->CreatePane(&host));
  auto* list = dynamic_cast<CQzTemplateList*>(module->GetPane());
  list->SetViewStyle(1);
  module->SavePaneState();
  module->SavePaneState();  // replaced, not added
  EXPECT_EQ(DaoQueryInt(&param, "Select Count(*) From SysCsTab Where Cs=1201 And CsN=5"), 1);
  EXPECT_EQ(CQzSysCs(&param).GetValue(1201, kDemoSoft), "1");
  // The style is changed away from the saved one, so that reading 1 afterwards can only come from
  // the stored value.
  list->SetViewStyle(0);
  module->LoadPaneState();
  EXPECT_EQ(list->GetViewStyle(), 1);
  // Only the two low bits of a stored value count.
  CQzSysCs row;
  // 7 is binary 111; its two low bits are 11, so the list gets style 3.
  row.Set(1201, kDemoSoft, "", "7");
  CQzSysCs(&param).Replace(row, &param);
  module->LoadPaneState();
  EXPECT_EQ(list->GetViewStyle(), 3);
}

TEST_F(FormOpen, ContextMenuIsTheFirstPopupOfTheModulesMenu) {
  const platform::Menu* menu = module->GetContextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->size(), 4u);
  EXPECT_EQ((*menu)[0].id, 43507);
  // The same address is expected, so callers share one menu and a second call does not load
  // another.
  EXPECT_EQ(module->GetContextMenu(), menu);  // loaded once
  // A module made with menu number 0 has no menu to take a popup from, and the answer is null.
  DemoDataType plain(kPlainSoft, 0);
  EXPECT_EQ(plain.GetContextMenu(), nullptr);
}

}  // namespace
}  // namespace formtest

namespace formtest {
namespace {

// The frame with its bars, drawn; set QZ_SCREENSHOT_DIR to keep the picture.
TEST_F(FormOpen, TheFrameIsDrawnWithItsBars) {
  ASSERT_NE(open(kKindA, 0), nullptr);
  main->menuBar()->show();
  // Pending show and layout events are handled first, so that the picture has the bars in place.
  QCoreApplication::processEvents();
  const QPixmap shot = main->grab();
  EXPECT_FALSE(shot.isNull());
  // value(0) gives null for an empty action list, so a missing menu bar ends in the assertion
  // below and not in an invalid index.
  QMenu* file = main->menuBar()->actions().value(0) ? main->menuBar()->actions()[0]->menu() : nullptr;
  ASSERT_NE(file, nullptr);
  // popup returns at once, whereas exec would wait for a choice and stop the test.
  file->popup(QPoint(0, 0));
  QCoreApplication::processEvents();
  const QPixmap menuShot = file->grab();
  file->hide();
  EXPECT_FALSE(menuShot.isNull());
  // Without the variable nothing is written and only the null checks count. The results of save
  // are not tested, so a directory that cannot be written does not fail the test.
  if (const char* dir = std::getenv("QZ_SCREENSHOT_DIR")) {
    shot.save(QString::fromUtf8(dir) + "/form_child_frame.png");
    menuShot.save(QString::fromUtf8(dir) + "/form_file_menu.png");
  }
}

}  // namespace
}  // namespace formtest
