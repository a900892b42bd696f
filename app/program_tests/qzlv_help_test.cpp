// The manual installed with the program: the help menu and F1 open it, F1
// in a dialog opens the dialog's place in it, and it describes every
// function that formulas can call and every page it links to exists.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <filesystem>

#include <set>
#include <string>
#include <vector>

#include "app/program_tests/empty_home_program.h"
#include "app/qz_program.h"
#include "books/rec_search.h"
#include "forms/qz_template_list.h"
#include "formula/caculate_child.h"
#include "foundation/qz_app_services.h"
#include "foundation/tests/temp_home.h"
#include "ledger/xm_entry_dlg.h"
#include "ledger/xm_entry_rows.h"
#include "platform/framework/command.h"
#include "platform/qt/qt_help.h"
#include "platform/services/fakes.h"
#include "resources/qz_resources.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_new_year_dlg.h"
#include "shell/qz_operator_dlg.h"
#include "shell/qz_relation_dlg.h"
#include "shell/tests/qz_program_fixture.h"
#include "ui/qz_list_ctrl.h"
#include "ui/qz_save_as.h"

namespace {

using qzprog::MenuAction;
using qzprog::WhenShown;

struct ManualProgram : qzprog::EmptyHomeProgram {
  platform::QtHelpService help;
  platform::ScopedHelpService scopedHelp{&help};

  bool Start() {
    qzprog::AnswerFirstStart(messages, folder, 0);
    return program.app.InitInstance({"qzlv"});
  }
  CQzMainFrm* Frame() { return dynamic_cast<CQzMainFrm*>(program.app.GetMainFrame()); }
};

std::string ShownPage(const platform::QtHelpService& help) {
  const QUrl url = help.window()->currentUrl();
  return (url.fileName() + (url.fragment().isEmpty() ? QString() : "#" + url.fragment())).toStdString();
}

TEST(Manual, HelpMenuAndF1InADialogOpenIt) {
  ManualProgram p;
  ASSERT_TRUE(p.Start());
  CQzMainFrm* frame = p.Frame();
  ASSERT_NE(frame, nullptr);

  // "帮助" → "帮助主题": the contents.
  QAction* topics = MenuAction(frame, platform::cmd::Help);
  ASSERT_NE(topics, nullptr);
  topics->trigger();
  ASSERT_NE(p.help.window(), nullptr);
  EXPECT_TRUE(p.help.window()->isVisible());
  EXPECT_EQ(ShownPage(p.help), "index.html");
  EXPECT_GE(p.help.window()->contents()->topLevelItemCount(), 9);
  p.help.window()->grab().save("/tmp/qzlv_help_contents.png");
  p.help.window()->close();

  // F1 in "操作员及其操作权限表" (810): its place in the manual, in a window
  // that can be read while the dialog waits.
  bool opened = false;
  WhenShown<CQzOperatorDlg>([&](CQzOperatorDlg* dlg) {
    QTest::keyClick(dlg, Qt::Key_F1);
    platform::HelpWindow* w = p.help.window();
    opened = w->isVisible() && QApplication::activeModalWidget() == w;
    EXPECT_EQ(ShownPage(p.help), "admin.html#dlg-810");
    QTreeWidgetItem* entry = w->contents()->currentItem();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(0).toStdString(), "操作员及操作权限");
    w->grab().save("/tmp/qzlv_help_dialog_810.png");
    w->close();
    dlg->EndDialog(IDCANCEL);
  });
  QAction* operators = MenuAction(frame, qz_cmd::kOperators);
  ASSERT_NE(operators, nullptr);
  operators->trigger();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(p.messages.shown.empty() || p.messages.shown.back().text != platform::kNoHelpFile);
}

TEST(Manual, DescribesEveryFunctionThatFormulasCall) {
  QzInitResources();
  platform::QtHelpService help;
  // The built-in functions, the data-file and report-reference functions,
  // the report module's functions and the ledger's xm names.
  const std::vector<std::string> functions = {
      "abs", "absz", "absf", "sign", "sqrt", "exp", "ln", "log", "sin", "cos", "tg", "ctg", "arcsin",
      "arccos", "arctg", "int", "iif", "caseif", "caseone", "strrepl", "formatcode", "round", "len", "val",
      "str", "left", "right", "trim", "triml", "trimr", "date", "day", "changeday", "num", "money",
      "co", "sql", "zw", "bb", "rvn", "qdx", "rownum", "colnum",
      "bbxh", "dir", "bbna", "dirn", "dirt", "vert", "horz", "row", "col", "char", "sum", "count", "get",
      "page", "totalpage",
      "xmfj", "xmfd", "xmnj", "xmnd", "xmy", "xmyc", "xmyd", "xmydc", "xmt", "xmtc", "xmtd", "xmtdc"};
  for (const std::string& f : functions)
    EXPECT_EQ(help.resolve("keyword:" + f).fragment().toStdString(), "fn-" + f) << f;
  // Other spellings of the xm names, and quantities in capitals, reach the
  // ledger functions' section.
  for (const char* f : {"xmjf", "xmYJM", "xmFJ"})
    EXPECT_EQ(help.resolve(std::string("keyword:") + f).fragment().toStdString().substr(0, 5), "fn-xm") << f;
  for (const char* v : {"#y", "#z", "#d", "#y1"})
    EXPECT_EQ(help.resolve(std::string("keyword:") + v).fragment().toStdString(), "var-" + std::string(v + 1)) << v;
  // The dialogs of the report calculation and page setup have their places.
  for (int id : {834, 838, 831, 825, 840, 815, 810, 817})
    EXPECT_EQ(help.resolve(platform::dialogHelpTopic(id)).fragment().toStdString(), "dlg-" + std::to_string(id));
  // Each kind of ledger document (F1 in its window), and the properties
  // sheet with the contexts of its two buttons.
  for (int kind : {120, 121, 122, 126, 127, 128, 129, 130, 131})
    EXPECT_TRUE(help.hasAnchor(QStringLiteral("form-%1").arg(kind))) << kind;
  for (const char* a : {"form-props", "ctx-333900", "ctx-333901"}) EXPECT_TRUE(help.hasAnchor(a)) << a;

  // How the function and calculation sections look.
  help.showHelp("keyword:sum");
  ASSERT_NE(help.window(), nullptr);
  help.window()->grab().save("/tmp/qzlv_help_functions.png");
  help.showHelp(platform::dialogHelpTopic(834));
  help.window()->grab().save("/tmp/qzlv_help_report_834.png");
  help.window()->close();
}

TEST(Manual, EveryLinkAndAnchorIsSound) {
  QzInitResources();
  platform::QtHelpService help;
  const QDir dir(QString::fromLatin1(platform::kManualRoot));
  const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
  ASSERT_GE(pages.size(), 9);
  static const QRegularExpression link(QStringLiteral("href=\"([^\"#]*)(?:#([^\"]*))?\""));
  static const QRegularExpression anchor(QStringLiteral("<a name=\"([^\"]+)\""));
  std::set<std::string> anchors;
  for (const QString& page : pages) {
    QFile f(dir.filePath(page));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << page.toStdString();
    for (auto it = anchor.globalMatch(html); it.hasNext();)
      EXPECT_TRUE(anchors.insert(it.next().captured(1).toStdString()).second)
          << "anchor used twice: " << page.toStdString();
    for (auto it = link.globalMatch(html); it.hasNext();) {
      const auto m = it.next();
      const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
      EXPECT_TRUE(dir.exists(target)) << page.toStdString() << " -> " << target.toStdString();
      if (!m.captured(2).isEmpty()) {
        EXPECT_TRUE(help.hasAnchor(m.captured(2))) << page.toStdString() << " -> #" << m.captured(2).toStdString();
      }
    }
  }
}

// The text of a manual page's section: from its anchor to the next heading.
std::string ManualSection(const char* page, const char* anchor) {
  QFile f(QDir(QString::fromLatin1(platform::kManualRoot)).filePath(QString::fromLatin1(page)));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QString html = QString::fromUtf8(f.readAll());
  const qsizetype from = html.indexOf(QStringLiteral("<a name=\"%1\"").arg(QLatin1String(anchor)));
  if (from < 0) return {};
  const qsizetype to = html.indexOf(QStringLiteral("<h2"), from);
  return html.mid(from, to < 0 ? -1 : to - from).toStdString();
}

// The account-set folders the manual gives as examples for a new year file
// are folders the dialog takes, as a user copies them.
TEST(Manual, NewYearFileFolderExamplesAreTaken) {
  QzInitResources();
  const std::string section = ManualSection("start.html", "dlg-813");
  ASSERT_FALSE(section.empty());
  static const QRegularExpression code(QStringLiteral("<code>([^<]*Ravonel数据[^<]*)</code>"));
  int examples = 0;
  for (auto it = code.globalMatch(QString::fromStdString(section)); it.hasNext();) {
    const std::string folder = it.next().captured(1).toStdString();
    ++examples;
    EXPECT_TRUE(QzIsValidAccountFolder(folder)) << folder;
  }
  EXPECT_GT(examples, 0);
}

// The manual's section on the interface-data export names what the command
// writes, and says so when that is an empty file.
TEST(Manual, InterfaceExportSaysWhatItWrites) {
  ManualProgram p;
  ASSERT_TRUE(p.Start());
  const std::string folder = p.home.home() + "/接口";
  std::filesystem::create_directories(folder);
  p.program.app.m_hooks.chooseFolder = [&](std::string& chosen) {
    chosen = folder;
    return true;
  };
  QAction* command = MenuAction(p.Frame(), qz_cmd::kExportInterface);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(command->isEnabled());
  command->trigger();

  const std::string section = ManualSection("admin.html", "interface");
  ASSERT_FALSE(section.empty());
  int written = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    ++written;
    const std::string name = e.path().filename().string();
    EXPECT_NE(section.find(name), std::string::npos) << name;
    // A file of its byte-order mark alone holds nothing to read in.
    if (std::filesystem::file_size(e.path()) <= 2) {
      EXPECT_NE(section.find("空的"), std::string::npos) << name;
    }
  }
  EXPECT_GT(written, 0);
}

// The manual's word on a new login (Alt+1) says when it is not offered:
// with a document window open the command is disabled.
TEST(Manual, NewLoginSaysWhenItIsNotOffered) {
  qzprog::RightsProgram p;
  ASSERT_TRUE(p.Start(1));
  CQzMainFrm* frame = p.Frame();
  ASSERT_NE(frame, nullptr);
  frame->show();
  QApplication::processEvents();
  // A new report window (Ctrl+N on the report tree's top item).
  frame->SelectTemplateTab(1);
  auto* tree = frame->findChild<CQzrnTree*>();
  ASSERT_NE(tree, nullptr);
  tree->setCurrentItem(tree->topLevelItem(0));
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  ASSERT_NE(frame->activeChildFrame(), nullptr);
  EXPECT_FALSE(p.app.IsAppCommandEnabled(qz_cmd::kRelogin));

  QzInitResources();
  const std::string section = ManualSection("start.html", "dlg-815");
  const auto key = section.find("Alt+1");
  ASSERT_NE(key, std::string::npos);
  const auto end = section.find("</li>", key);
  const std::string item =
      section.substr(section.rfind("<li>", key), end - section.rfind("<li>", key));
  EXPECT_NE(item.find("文档窗口"), std::string::npos) << item;
}

// The examples of sql() in the manual read their figures from the open year
// file, among them one of a text column (kind 2), which the first column of
// the statement gives only as an expression: a plain column is not read.
TEST(Manual, SqlExamplesReadTheirValues) {
  ManualProgram p;
  ASSERT_TRUE(p.Start());
  QzInitResources();
  std::string row = ManualSection("functions.html", "fn-sql");
  row = row.substr(0, row.find("</tr>"));
  ASSERT_FALSE(row.empty());
  const auto eval = [&](const std::string& formula, std::string& value) {
    CCaculateChild calc;
    calc.m_vars.Add(CQzVarItem("#z", "\"" + QzGetDatabase()->name() + "\"", 5, ""));
    int type = 0;
    return calc.Calculate(value, type, formula);
  };
  std::string unit;
  ASSERT_TRUE(eval("co()", unit));
  static const QRegularExpression example(QStringLiteral("<code>(sql\\([^<]*\\))</code>"));
  int examples = 0;
  int texts = 0;
  for (auto it = example.globalMatch(QString::fromStdString(row)); it.hasNext();) {
    const std::string formula = it.next().captured(1).toStdString();
    ++examples;
    std::string value;
    EXPECT_TRUE(eval(formula, value)) << formula;
    if (formula.find(", 2)") != std::string::npos) {
      ++texts;
      EXPECT_EQ(value, unit) << formula;
    }
  }
  EXPECT_GE(examples, 2);
  EXPECT_GE(texts, 1);
  // A plain column is refused, as the manual says.
  std::string value;
  EXPECT_FALSE(eval("sql(\"Select NA From SYSTAB\", 2)", value));
  EXPECT_NE(row.find("Expr1000"), std::string::npos);
}

// An evaluator of the open year file in the month 3 table of a report of 9
// rows and 4 columns whose cells all hold 1.
struct ManualExampleCalc {
  CCaculateChild calc;
  ManualExampleCalc() {
    const std::string file = QzGetDatabase()->name();
    calc.m_vars.Add(CQzVarItem("#z", "\"" + file + "\"", 5, ""));
    calc.m_vars.Add(CQzVarItem("#y", "3", 4, ""));
    calc.m_vars.Add(CQzVarItem("#y1", "\"1:3\"", 5, ""));
    calc.m_bComments = true;
    calc.m_rptDefault.SetReport(file + "\\1\\3", 9, 4, std::vector<std::string>(36, "1"));
  }
  // True with the value, or false with the message the formula gives.
  bool Eval(const std::string& formula, std::string& out) {
    int type = 0;
    if (calc.Calculate(out, type, formula)) return true;
    int code = 0;
    int position = 0;
    calc.GetErrorText(code, out, position);
    return false;
  }
};

// Each <code> example of a manual text that matches `pattern`, with the
// message the text says it gives ("" for an example said to calculate):
// the message follows the example as 提示“…”.
std::vector<std::pair<std::string, std::string>> ManualExamples(const std::string& text,
                                                                const char* pattern) {
  std::vector<std::pair<std::string, std::string>> out;
  const QString html = QString::fromStdString(text);
  const QRegularExpression example(
      QStringLiteral("<code>(%1)</code>(\\s*提示“([^”]*)”)?").arg(QString::fromLatin1(pattern)));
  for (auto it = example.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    out.emplace_back(m.captured(1).toStdString(), m.captured(3).toStdString());
  }
  return out;
}

// The examples of sum() calculate as the manual shows them, and a list of
// areas is written with ";" outside the quotes: inside them it is refused
// with the message the manual names.
TEST(Manual, SumExamplesCalculate) {
  ManualProgram p;
  ASSERT_TRUE(p.Start());
  QzInitResources();
  std::string row = ManualSection("functions.html", "fn-sum");
  row = row.substr(0, row.find("</tr>"));
  ASSERT_FALSE(row.empty());
  int lists = 0;
  for (const auto& [formula, message] : ManualExamples(row, "sum\\([^<]*\\)")) {
    ManualExampleCalc c;
    std::string value;
    const bool ok = c.Eval(formula, value);
    if (message.empty()) {
      EXPECT_TRUE(ok) << formula << ": " << value;
      if (formula.find(';') != std::string::npos) {
        ++lists;
        EXPECT_EQ(value, "2.000000") << formula;
      }
    } else {
      EXPECT_FALSE(ok) << formula;
      EXPECT_NE(value.find(message), std::string::npos) << formula << ": " << value;
    }
  }
  EXPECT_GE(lists, 1);
}

// The months of the ledger functions: the manual's lists of several months
// calculate, and the whole list in one pair of quotes is refused with the
// message it names.
TEST(Manual, LedgerMonthListExamplesCalculate) {
  ManualProgram p;
  ASSERT_TRUE(p.Start());
  QzInitResources();
  const std::string section = ManualSection("functions.html", "ledger");
  const auto from = section.find("<b>月份</b>");
  ASSERT_NE(from, std::string::npos);
  const std::string item = section.substr(from, section.find("</li>", from) - from);
  int lists = 0;
  for (const auto& [months, message] : ManualExamples(item, "[^<]*")) {
    if (months.find(';') == std::string::npos) continue;
    ++lists;
    ManualExampleCalc c;
    std::string value;
    EXPECT_TRUE(c.Eval("xmfj(\"1\", " + months + ")", value)) << months << ": " << value;
  }
  EXPECT_GE(lists, 1);
  ManualExampleCalc c;
  std::string value;
  EXPECT_FALSE(c.Eval("xmfj(\"1\", \"1:3;5\")", value));
  EXPECT_NE(value.find("月参数出错！"), std::string::npos) << value;
  EXPECT_NE(item.find("月参数出错！"), std::string::npos) << item;
}

// The year-end carry runs in the new year's file and takes from the year
// before it: in the earliest year file of an account set it has nothing to
// take, and the manual says where to run it and what that file shows.
TEST(Manual, YearEndCarrySaysWhichFileItRunsIn) {
  ManualProgram p;
  ASSERT_TRUE(p.Start());
  bool shown = false;
  WhenShown<QDialog>([&](QDialog* dlg) {
    shown = true;
    dlg->reject();
  });
  QAction* carry = MenuAction(p.Frame(), qz_cmd::kYearEndCarry);
  ASSERT_NE(carry, nullptr);
  ASSERT_TRUE(carry->isEnabled());
  carry->trigger();
  EXPECT_FALSE(shown);
  ASSERT_FALSE(p.messages.shown.empty());
  const std::string refused = p.messages.shown.back().text;
  EXPECT_EQ(refused, "无最近十年内的年度数据文件，无法结转!");

  QzInitResources();
  const std::string section = ManualSection("admin.html", "dlg-809");
  ASSERT_FALSE(section.empty());
  EXPECT_NE(section.find("新年度文件</b>，在其中执行"), std::string::npos) << section;
  EXPECT_EQ(section.find("在上年文件中执行“系统”"), std::string::npos) << section;
  EXPECT_NE(section.find(refused), std::string::npos) << section;
}

// "另存为" of a book or table offers the kinds of file the manual lists,
// and the manual lists no kind it does not offer.
TEST(Manual, SaveAsListsTheKindsABookOffers) {
  qzprog::RightsProgram p;
  ASSERT_TRUE(p.Start(1));
  CQzMainFrm* frame = p.Frame();
  ASSERT_NE(frame, nullptr);
  frame->show();
  QApplication::processEvents();
  QzGetDatabase()->execute(
      "Insert Into XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,K2,K3,K4) "
      "Values('1001','现金',1,'1','0','','0',0,0,'','','','','')");
  frame->SelectTemplateTab(0);
  auto* list = qobject_cast<CQzTemplateList*>(frame->Tabs()->widget(0));
  ASSERT_NE(list, nullptr);
  // 账户表: a table that opens without a dialog.
  list->ClearSelection();
  list->SelectEntry(130, 0);
  QWidget* keys = list->focusProxy() ? list->focusProxy() : list;
  keys->setFocus();
  QTest::keyClick(keys, Qt::Key_Return);
  ASSERT_NE(frame->activeChildFrame(), nullptr);
  std::vector<std::string> offered;
  QzSetSaveAsChooser([&](const QzSaveAsRequest& request, std::string*) {
    for (const std::string& filter : request.filters) {
      const auto open = filter.find("(*.");
      offered.push_back(filter.substr(open + 2, filter.size() - open - 3));
    }
    return false;
  });
  QAction* saveAs = MenuAction(frame, platform::cmd::FileSaveAs);
  ASSERT_NE(saveAs, nullptr);
  ASSERT_TRUE(saveAs->isEnabled());
  saveAs->trigger();
  QzSetSaveAsChooser({});
  ASSERT_FALSE(offered.empty());

  QzInitResources();
  const std::string section = ManualSection("print.html", "saveas");
  ASSERT_FALSE(section.empty());
  // Each kind the manual lists names the extension of one that is offered.
  static const QRegularExpression item(QStringLiteral("<li>([^<]*)</li>"));
  int items = 0;
  for (auto it = item.globalMatch(QString::fromStdString(section)); it.hasNext();) {
    const std::string text = it.next().captured(1).toStdString();
    ++items;
    bool named = false;
    for (const std::string& ext : offered)
      named = named || text.find("（" + ext) != std::string::npos;
    EXPECT_TRUE(named) << text;
  }
  EXPECT_EQ(items, static_cast<int>(offered.size()));
  // The books' page says the same.
  QFile books(
      QDir(QString::fromLatin1(platform::kManualRoot)).filePath(QStringLiteral("books.html")));
  ASSERT_TRUE(books.open(QIODevice::ReadOnly));
  const std::string intro =
      QString::fromUtf8(books.readAll()).section(QStringLiteral("<h2"), 0, 0).toStdString();
  for (const std::string& ext : offered) EXPECT_NE(intro.find(ext), std::string::npos) << ext;
  EXPECT_EQ(intro.find("数据库"), std::string::npos) << intro;
}

// The record search finds the text of "摘要包含" as it is typed: "*" and
// "?" match themselves, as the manual says, and are no wildcards.
TEST(Manual, RecordSearchTakesTheSummaryAsTyped) {
  ManualProgram p;
  ASSERT_TRUE(p.Start());
  platform::db::Database* db = QzGetDatabase();
  db->execute(
      "Insert Into XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,K2,K3,K4) "
      "Values('1001','现金',1,'1','0','','0',0,0,'','','','','')");
  std::vector<CEntryRow> rows(2);
  const char* summaries[] = {"发放Bonus工资", "买*号电池"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].T = "20260315";
    rows[i].MRY = summaries[i];
    rows[i].F = 1;
    rows[i].MY = 10;
  }
  ASSERT_TRUE(SaveEntryRows("1001", "202603", rows, db, true));
  const auto finds = [&](const std::string& summary) {
    CRecSearchCriteria c;
    c.m_strSummary = summary;
    std::string message;
    return c.Check(db, &message) == 0;
  };
  EXPECT_TRUE(finds("Bonus工"));
  EXPECT_TRUE(finds("*号"));
  EXPECT_TRUE(finds("Bon us"));
  EXPECT_FALSE(finds("发放*工资"));
  EXPECT_FALSE(finds("发?Bonus"));
  EXPECT_FALSE(finds("bonus"));

  QzInitResources();
  const std::string section = ManualSection("books.html", "form-127");
  ASSERT_FALSE(section.empty());
  EXPECT_EQ(section.find("通配符 <code>*</code>（"), std::string::npos) << section;
  EXPECT_NE(section.find("不是通配符"), std::string::npos) << section;
  EXPECT_NE(section.find("区分英文字母大小写"), std::string::npos) << section;
}

// The entries of a list's context menu that the manual names for printing
// are there under those names, with the key the manual gives.
TEST(Manual, ListPrintingNamesTheContextMenuEntries) {
  QzInitResources();
  CQzListCtrl list;
  list.Init();
  std::unique_ptr<QMenu> menu(list.BuildContextMenu());
  ASSERT_NE(menu, nullptr);
  std::set<std::string> entries;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    QString text = a->text();
    const QString key = text.section(QLatin1Char('\t'), 1);
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    entries.insert(text.toStdString());
    if (!key.isEmpty()) entries.insert(text.toStdString() + "”（" + key.toStdString());
  }
  const std::string section = ManualSection("print.html", "dlg-947");
  ASSERT_FALSE(section.empty());
  const std::string menuPart = section.substr(0, section.find("："));
  static const QRegularExpression named(QStringLiteral("“([^”]*)”(（[^）]*)?"));
  int names = 0;
  for (auto it = named.globalMatch(QString::fromStdString(menuPart)); it.hasNext();) {
    const auto m = it.next();
    ++names;
    EXPECT_TRUE(entries.count(m.captured(1).toStdString())) << m.captured(1).toStdString();
    if (!m.captured(2).isEmpty()) {
      EXPECT_TRUE(entries.count(m.captured(1).toStdString() + "”" + m.captured(2).toStdString()))
          << m.captured(0).toStdString();
    }
  }
  EXPECT_EQ(names, 2);
}

// The logarithms fail where the manual says they do: at zero as well as
// below it, with the message it names.
TEST(Manual, LogarithmsFailWhereTheManualSays) {
  QzInitResources();
  for (const char* fn : {"ln", "log"}) {
    std::string row = ManualSection("functions.html", (std::string("fn-") + fn).c_str());
    row = row.substr(0, row.find("</tr>"));
    ASSERT_FALSE(row.empty()) << fn;
    const bool zeroFails = row.find("为零或负数时出错") != std::string::npos;
    for (const char* x : {"0", "-1", "0.5"}) {
      CCaculate calc;
      std::string value;
      int type = 0;
      const bool ok = calc.Calculate(value, type, std::string(fn) + "(" + x + ")");
      const bool said = std::string(x) == "-1" || (std::string(x) == "0" && zeroFails);
      EXPECT_EQ(ok, !said) << fn << "(" << x << ")";
      if (!ok) {
        int code = 0;
        int position = 0;
        calc.GetErrorText(code, value, position);
        EXPECT_NE(row.find(value.substr(value.find("：") + 3)), std::string::npos) << value;
      }
    }
  }
}

// A relation check holds when its formula's value is 0.1 or more in size:
// a value that is not zero but smaller does not, as the manual says, and its
// example of a comparison holds for an account without records.
TEST(Manual, RelationCheckSaysWhichValuesHold) {
  ManualProgram p;
  ASSERT_TRUE(p.Start());
  const auto result = [&](const std::string& formula) {
    CCaculateChild calc;
    calc.BindDatabase(QzGetDatabase()->name());
    calc.m_vars.Add(CQzVarItem("#z", "zw()", 5, ""));
    calc.m_vars.Add(CQzVarItem("#y", "12", 4, ""));
    return CQzRelationDlg::Evaluate(calc, formula);
  };
  EXPECT_EQ(result("0"), CQzRelationDlg::kNotMet);
  EXPECT_EQ(result("0.05"), CQzRelationDlg::kNotMet);
  EXPECT_EQ(result("-0.1"), CQzRelationDlg::kMet);
  EXPECT_EQ(result("1/0"), CQzRelationDlg::kFailed);

  QzInitResources();
  const std::string section = ManualSection("admin.html", "dlg-797");
  ASSERT_FALSE(section.empty());
  EXPECT_NE(section.find("绝对值不小于 0.1 表示关系成立"), std::string::npos) << section;
  EXPECT_NE(section.find("0.05）表示不成立"), std::string::npos) << section;
  int examples = 0;
  for (auto [formula, message] : ManualExamples(section, "xm[^<]*")) {
    formula = QString::fromStdString(formula)
                  .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                  .toStdString();
    ++examples;
    EXPECT_EQ(result(formula), formula.find("!= 0") != std::string::npos ? CQzRelationDlg::kNotMet
                                                                         : CQzRelationDlg::kMet)
        << formula;
  }
  EXPECT_EQ(examples, 2);
}

}  // namespace
