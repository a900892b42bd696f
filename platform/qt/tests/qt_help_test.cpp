// The help window: topics resolved through the anchors of the pages, the
// contents tree built from the pages' headings, back and find, and a modal
// window over a modal dialog so that the manual can be read while the
// dialog waits.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTimer>
#include <QScrollBar>
#include <QTreeWidget>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/qt/qt_help.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_scope.h"

namespace {

using platform::HelpWindow;
using platform::QtHelpService;

void writeHelpPage(const qztest::TempDir& dir, const std::string& name, const std::string& html) {
  std::ofstream(dir.file(name), std::ios::binary) << html;
}

// A small manual: contents, a page with a dialog and two functions.
struct SmallManual {
  qztest::TempDir dir;
  SmallManual() {
    writeHelpPage(dir, "index.html",
                  "<html><head><title>目录</title></head><body><h1>目录</h1>"
                  "<a href=\"report.html\">报表</a> <a href=\"functions.html\">函数</a></body></html>");
    writeHelpPage(dir, "report.html",
                  "<html><head><title>报表</title></head><body><h1>报表</h1>"
                  "<h2><a name=\"dlg-834\"></a>报表计算</h2><p>计算子表。</p>"
                  "<h2><a name=\"dlg-838\"></a><a name=\"audit\"></a>报表审核</h2><p>审核公式。</p></body></html>");
    std::string filler;
    for (int i = 0; i < 80; ++i) filler += "<p>第" + std::to_string(i) + "段</p>";
    writeHelpPage(dir, "functions.html",
                  "<html><head><title>函数</title></head><body><h1>函数</h1>" + filler +
                      "<p><a name=\"fn-sum\"></a>sum 求和</p><p><a name=\"fn-xm\"></a>xm 账簿函数</p>"
                      "<p><a name=\"variables\"></a>变量</p><p><a name=\"var-y\"></a>#y 当前月</p></body></html>");
  }
  QString root() const { return QString::fromStdString(dir.path().string()); }
};

std::string topicPage(const QtHelpService& s, const std::string& topic) {
  const QUrl url = s.resolve(topic);
  return (url.fileName() + (url.fragment().isEmpty() ? QString() : "#" + url.fragment())).toStdString();
}

TEST(HelpService, TopicsResolveThroughTheAnchorsOfThePages) {
  SmallManual m;
  QtHelpService help(m.root());
  const struct {
    const char* topic;
    const char* page;
  } cases[] = {
      {"", "index.html"},
      {"dialog:834", "report.html#dlg-834"},
      {"dialog:999", "index.html"},             // a dialog the manual does not describe
      {"keyword:SUM", "functions.html#fn-sum"},  // words are looked up in lower case
      {"keyword:xmydm", "functions.html#fn-xm"},
      {"keyword:nosuch", "index.html"},
      {"keyword:#y", "functions.html#var-y"},
      {"keyword:#", "functions.html#variables"},
      {"keyword:#q", "functions.html#variables"},
      {"anchor:dlg-838", "report.html#dlg-838"},
      {"report.html", "report.html"},
      {"report.html#dlg-838", "report.html#dlg-838"},
      {"missing.html", "index.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(topicPage(help, c.topic), c.page) << c.topic;
}

TEST(HelpService, WindowShowsTheTopicWithItsContentsAndFinds) {
  SmallManual m;
  QtHelpService help(m.root());
  help.showHelp("keyword:sum");
  HelpWindow* w = help.window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowModality(), Qt::NonModal);
  EXPECT_EQ(w->currentUrl().fileName().toStdString(), "functions.html");
  EXPECT_EQ(w->windowTitle().toStdString(), "帮助主题 - 函数");
  // The anchor far down the page is scrolled into view.
  EXPECT_GT(w->browser()->verticalScrollBar()->value(), 0);

  // Contents: the pages in the order of the contents page, each with its
  // headings; the page shown is selected.
  QTreeWidget* tree = w->contents();
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), "报表");
  ASSERT_EQ(tree->topLevelItem(1)->childCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1)->child(1)->text(0).toStdString(), "报表审核");
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(2));

  // Another page opens with the heading that holds its anchor selected;
  // back returns.
  w->openUrl(help.pageUrl("report.html", "audit"));
  EXPECT_EQ(w->currentUrl().fileName().toStdString(), "report.html");
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1)->child(1));
  w->browser()->backward();
  EXPECT_EQ(w->currentUrl().fileName().toStdString(), "functions.html");

  w->findBox()->setText(QStringLiteral("账簿函数"));
  EXPECT_TRUE(w->findNext());
  EXPECT_EQ(w->browser()->textCursor().selectedText().toStdString(), "账簿函数");
  w->findBox()->setText(QStringLiteral("没有的文字"));
  EXPECT_FALSE(w->findNext());
  w->close();
}

TEST(HelpService, OverAModalDialogTheWindowIsModalToo) {
  SmallManual m;
  QtHelpService help(m.root());
  QDialog dialog;
  bool modalWhileDialog = false;
  QTimer::singleShot(0, [&, scope = testsupport::TestScope()] {
    if (!scope.Current()) return;
    help.showHelp("dialog:834");
    modalWhileDialog = help.window()->isVisible() && help.window()->windowModality() == Qt::ApplicationModal &&
                       QApplication::activeModalWidget() == help.window();
    help.window()->close();
    dialog.reject();
  });
  dialog.exec();
  EXPECT_TRUE(modalWhileDialog);
  // Without a dialog it is an ordinary window again.
  help.showHelp("");
  EXPECT_EQ(help.window()->windowModality(), Qt::NonModal);
  EXPECT_TRUE(help.window()->isVisible());
  help.window()->close();
}

}  // namespace
