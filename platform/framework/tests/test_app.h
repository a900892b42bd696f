#pragma once
// A small document type for the framework's tests: a document of text lines,
// a view that draws them (one line per page when printing), a child frame
// with its own tool bar and status bar, and an application and main frame
// that record which level handled a command.

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/application.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/document.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/resources.h"
#include "platform/framework/scroll_view.h"
#include "platform/services/fakes.h"

namespace fwtest {

using namespace platform;

inline constexpr int kKind = 900;       // the test kind's menu, tool bar, accelerators
inline constexpr int kMainMenu = 128;   // the main frame's
inline constexpr int kOnlyView = 1000;  // commands handled at one level each
inline constexpr int kOnlyDoc = 1001;
inline constexpr int kOnlyTemplate = 1002;
inline constexpr int kOnlyFrame = 1003;
inline constexpr int kOnlyMain = 1004;
inline constexpr int kOnlyApp = 1005;
inline constexpr int kViewAndDoc = 2000;
inline constexpr int kDisabledByMain = 2001;
inline constexpr int kCheckedByDoc = 2002;
inline constexpr int kUnhandled = 2999;
inline constexpr int kCloseInHandler = 3000;
inline constexpr int kThrowDbError = 3001;
inline constexpr int kThrowOther = 3002;

inline std::vector<std::string>& hits() {
  static std::vector<std::string> h;
  return h;
}

// Settings for the next document or frame the factories make.
struct Next {
  bool newFails = false;
  bool frameFails = false;
};
inline Next& next() {
  static Next n;
  return n;
}

class TestDoc : public Document {
 public:
  TestDoc() {
    mapCommand(kOnlyDoc, [] { hits().push_back("doc"); });
    mapCommand(kViewAndDoc, [] { hits().push_back("doc"); });
    mapCommand(kDisabledByMain, [] { hits().push_back("doc"); });
    mapCommand(kCheckedByDoc, [] { hits().push_back("doc"); });
    mapUpdate(kCheckedByDoc, [](CommandUi& ui) { ui.check(true); });
    mapCommand(kCloseInHandler, [this] {
      onCloseDocument();
      // Still safe: the document outlives the command that closed it.
      lines.push_back("after close");
      hits().push_back("closed");
    });
  }
  bool onNewDocument() override {
    if (next().newFails) return false;
    lines = {"第一页 Alpha", "第二页 Beta"};
    return Document::onNewDocument();
  }
  bool onSaveDocument(const std::string&) override {
    ++saves;
    return saveResult;
  }
  std::vector<std::string> lines;
  int saves = 0;
  bool saveResult = true;
};

class TestView : public ScrollView {
 public:
  TestView() {
    mapCommand(kOnlyView, [] { hits().push_back("view"); });
    mapCommand(kViewAndDoc, [] { hits().push_back("view"); });
  }
  TestDoc* doc() const { return static_cast<TestDoc*>(document()); }

  // On the screen: a black block at (10, 10)-(30, 20) and the first line in
  // large type at (20, 40). On paper: one line per page, 20 mm from the
  // top-left corner, 5 mm high.
  void onDraw(DrawContext& dc) override {
    if (dc.isPrinting()) return;
    dc.fillRect({10, 10, 30, 20}, rgb(0, 0, 0));
    FontSpec f;
    f.face = "宋体";
    f.height = -40;
    dc.setFont(f);
    dc.setTextColor(rgb(0, 0, 0));
    if (doc() && !doc()->lines.empty()) dc.textOut(20, 40, doc()->lines.front());
  }
  bool onPreparePrinting(PrintInfo& info) override {
    info.minPage = 1;
    info.maxPage = doc() ? static_cast<int>(doc()->lines.size()) : 1;
    return doPreparePrinting(info, this);
  }
  void onPrint(DrawContext& dc, PrintInfo& info) override {
    printed.push_back(info.currentPage);
    dc.setUnits(Units::TenthMm);
    FontSpec f;
    f.height = -50;
    dc.setFont(f);
    const auto& lines = doc()->lines;
    if (info.currentPage >= 1 && info.currentPage <= static_cast<int>(lines.size()))
      dc.textOut(200, 200, lines[info.currentPage - 1]);
  }
  std::vector<int> printed;
};

class TestFrame : public ChildFrame {
 public:
  TestFrame() { mapCommand(kOnlyFrame, [] { hits().push_back("frame"); }); }
  QToolBar* toolBar = nullptr;

 protected:
  bool onCreate(CreateContext&) override {
    if (next().frameFails) return false;
    toolBar = addResourceToolBar(kKind);
    if (!toolBar) return false;
    statusBar()->showMessage("就绪");
    bindBarToggle(cmd::ViewToolBar, toolBar);
    bindBarToggle(cmd::ViewStatusBar, statusBar());
    return true;
  }
};

class TestTemplate : public DocTemplate {
 public:
  TestTemplate()
      : DocTemplate(kKind, [] { return new TestDoc; }, [] { return new TestFrame; },
                    [] { return new TestView; }) {
    mapCommand(kOnlyTemplate, [] { hits().push_back("template"); });
  }
};

class TestMainFrame : public MainFrame {
 public:
  TestMainFrame() : MainFrame(kMainMenu) {
    mapCommand(kOnlyMain, [] { hits().push_back("main"); });
    mapUpdate(kDisabledByMain, [](CommandUi& ui) { ui.enable(false); });
  }
};

class TestApp : public Application {
 public:
  TestApp();
};

inline void registerResources() {
  ResourceTable& r = resources();
  r.clear();
  r.setMenu(kMainMenu, {MenuItem::makePopup("文件(&F)", {MenuItem::command(cmd::FileNew, "新建(&N)\tCtrl+N"),
                                                         MenuItem::makeSeparator(),
                                                         MenuItem::command(cmd::AppExit, "退出(&X)")})});
  r.setMenu(kKind, {MenuItem::makePopup("文件(&F)", {MenuItem::command(cmd::FileSave, "保存(&S)\tCtrl+S"),
                                                     MenuItem::command(cmd::FileClose, "关闭(&C)"),
                                                     MenuItem::command(kUnhandled, "无人处理")}),
                    MenuItem::makePopup("查看(&V)", {MenuItem::command(cmd::ViewToolBar, "工具栏(&T)"),
                                                     MenuItem::command(kCheckedByDoc, "标记")})});
  r.setToolBar(kKind, {{{cmd::FileSave, "保存"}, {0, ""}, {kUnhandled, "无人处理"}, {kOnlyFrame, "框架"}}, {}});
  r.setAccelerators(kMainMenu, {{"Ctrl+K", kOnlyMain}, {"F5", kOnlyMain}});
  r.setAccelerators(kKind, {{"F5", kOnlyFrame}});
}

inline TestApp::TestApp() {
  setTitle("测试程序");
  mapCommand(kOnlyApp, [] { hits().push_back("app"); });
}

inline void processDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An application with the test kind's template and a shown main frame, with
// messages recorded; whatever a test leaves open is closed and deleted after it.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    registerResources();
    hits().clear();
    next() = {};
    app = std::make_unique<TestApp>();
    tmpl = static_cast<TestTemplate*>(app->addDocTemplate(std::make_unique<TestTemplate>()));
    main = new TestMainFrame;
    app->setMainFrame(main);
    main->resize(800, 600);
    main->show();
  }
  void TearDown() override {
    if (!app) return;
    app->closeAllDocuments();
    processDeletes();
    delete main;
    processDeletes();
    app.reset();
  }

  RecordingMessageService messages;
  ScopedMessageService scopedMessages{&messages};
  std::unique_ptr<TestApp> app;
  TestTemplate* tmpl = nullptr;
  TestMainFrame* main = nullptr;
};

}  // namespace fwtest
