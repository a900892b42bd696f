// The keyboard contract of the dialogs a user opens from the main menu, the
// module box and the report window's menus, walked through the real program: each dialog shows with
// the focus on one of its controls, Tab goes round every control that takes
// the focus and comes back, no two controls share an Alt+letter, a label
// with a letter leads to a control and no caption shows its "&", and Esc
// closes the dialog without writing to the year file.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "acceptance/tests/acceptance_books.h"
#include "acceptance/tests/acceptance_report.h"
#include "forms/qz_template_list.h"
#include "platform/qt/qt_file_dialogs.h"
#include "shell/qz_main_frm.h"

namespace dialog_keys {

using namespace acceptance;

// The letter after a single "&" of a caption; null when it has none.
QChar Mnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text.at(i) != QLatin1Char('&')) continue;
    if (text.at(i + 1) == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text.at(i + 1).toUpper();
  }
  return {};
}

std::string Name(QWidget* w) {
  std::string s = w->metaObject()->className();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) s += " \"" + b->text().toStdString() + "\"";
  if (auto* l = qobject_cast<QLabel*>(w)) s += " \"" + l->text().toStdString() + "\"";
  return s;
}

// The faults of the keyboard contract the shown dialog breaks; empty when none.
std::vector<std::string> Faults(QWidget* dlg) {
  std::vector<std::string> out;
  const std::string title = dlg->windowTitle().toStdString();
  if (title.find('&') != std::string::npos) out.push_back("the title shows \"&\"");
  std::map<QChar, std::vector<std::string>> letters;
  for (QWidget* w : dlg->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(dlg)) continue;
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      text = b->text();
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      text = g->title();
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->textFormat() == Qt::RichText || l->buddy() == nullptr) {
        if (!Mnemonic(l->text()).isNull() && l->textFormat() != Qt::RichText)
          out.push_back("a label shows its \"&\": " + Name(l));
        continue;
      }
      text = l->text();
    }
    const QChar m = Mnemonic(text);
    if (!m.isNull() && w->isEnabled()) letters[m].push_back(Name(w));
  }
  for (const auto& [m, names] : letters)
    if (names.size() > 1) {
      std::string s = "Alt+" + QString(m).toStdString() + " on";
      for (const std::string& n : names) s += " " + n;
      out.push_back(s);
    }
  // The focus may come with an event still queued when the machine is
  // busy: it is waited for, two seconds at most.
  QDeadlineTimer focusWait(2000);
  while (!(QApplication::focusWidget() && dlg->isAncestorOf(QApplication::focusWidget())) &&
         !focusWait.hasExpired()) {
    testsupport::MakeActiveWindow(dlg);
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  QWidget* first = QApplication::focusWidget();
  if (!first || !dlg->isAncestorOf(first)) {
    out.push_back("no control has the focus");
    return out;
  }
  // A control that the focus disables on its way (a button for the list
  // that had the focus) need not be reached.
  std::set<QWidget*> disabledOnTheWay;
  const auto noteDisabled = [&] {
    for (QWidget* w : dlg->findChildren<QWidget*>())
      if (!w->isEnabled()) disabledOnTheWay.insert(w);
  };
  noteDisabled();
  std::vector<QWidget*> chain{first};
  for (int i = 0; i < 60; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    noteDisabled();
    QWidget* f = QApplication::focusWidget();
    if (!f || f == first || !dlg->isAncestorOf(f)) break;
    chain.push_back(f);
  }
  if (QApplication::focusWidget() != first)
    out.push_back("Tab does not come back to " + Name(first));
  for (QWidget* w : dlg->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(dlg) || disabledOnTheWay.count(w) || !(w->focusPolicy() & Qt::TabFocus) ||
        w->focusProxy() || qobject_cast<QRadioButton*>(w))  // a group of radio buttons is one stop
      continue;
    bool reached = false;
    for (QWidget* c : chain) reached = reached || c == w || c->isAncestorOf(w);
    if (!reached) out.push_back("Tab never reaches " + Name(w));
  }
  return out;
}

std::string FileBytes(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Checks every dialog that shows, one after another, then closes it with
// Esc; the year file must be as it was before Esc.
struct Probe : std::enable_shared_from_this<Probe> {
  std::string what;
  std::string yearFile;
  std::vector<std::string> seen;
  std::set<QWidget*> done;
  bool stopped = false;
  testsupport::TestScope scope;

  void Look(int tries) {
    QTimer::singleShot(20, [self = shared_from_this(), tries] {
      if (self->stopped || !self->scope.Current()) return;
      QWidget* dlg = QApplication::activeModalWidget();
      if (dlg && dlg->isVisible() && !self->done.count(dlg)) {
        self->done.insert(dlg);
        testsupport::MakeActiveWindow(dlg);
        QApplication::processEvents();
        const std::string title = dlg->windowTitle().toStdString();
        self->seen.push_back(title);
        for (const std::string& f : Faults(dlg))
          ADD_FAILURE() << self->what << " / " << title << ": " << f;
        const std::string before = FileBytes(self->yearFile);
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f && dlg->isAncestorOf(f) ? f : dlg, Qt::Key_Escape);
        if (dlg->isVisible()) {
          ADD_FAILURE() << self->what << " / " << title << ": Esc leaves it open";
          if (auto* d = qobject_cast<QDialog*>(dlg)) d->reject();
        }
        if (FileBytes(self->yearFile) != before)
          ADD_FAILURE() << self->what << " / " << title << ": Esc wrote to the year file";
        self->Look(25);
        return;
      }
      if (tries > 0) self->Look(tries - 1);
    });
  }
};

// Runs `act` under a probe; the titles of the dialogs it showed.
std::vector<std::string> CheckDialogsOf(const std::string& what, const std::string& yearFile,
                                        const std::function<void()>& act) {
  auto probe = std::make_shared<Probe>();
  probe->what = what;
  probe->yearFile = yearFile;
  probe->Look(25);
  act();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  probe->stopped = true;
  return probe->seen;
}

struct DialogKeys : ::testing::Test {
  Session s;
  QzProgram p{QzProgram::kWithoutDesktop};
  std::string folder = s.home.home() + "/Ravonel数据/键盘单位";
  std::string yearFile = folder + "/2026.lvd";
  CQzMainFrm* frame = nullptr;

  void SetUp() override {
    // As main() does: the file dialogs get Chinese lists and their labels buddies.
    platform::qt::installFileDialogFitter(*qApp);
    ASSERT_TRUE(StartNewAccountSet(p, s.messages, folder, 1));
    frame = Frame(p);
    frame->show();
    testsupport::MakeActiveWindow(frame);
    ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "1000"}, {"2", "银行存款", true, "5000"}}));
  }
};

TEST_F(DialogKeys, DialogsOfTheMainMenu) {
  // Commands that show no dialog of their own: exit, log in again, the bars
  // and the template box, the year-end carry and the compactions.
  const std::set<int> skip = {57665, 43100, 43120, 43121, 43101, 43109, 43113, 43114, 57670};
  int shown = 0;
  for (QAction* top : frame->menuBar()->actions()) {
    QMenu* menu = top->menu();
    if (!menu) continue;
    platform::updateActions(menu->actions());
    for (QAction* a : menu->actions()) {
      if (a->menu() || a->isSeparator() || !a->isEnabled() || skip.count(a->data().toInt()))
        continue;
      const std::string what = a->text().toStdString();
      shown += static_cast<int>(CheckDialogsOf(what, yearFile, [a] { a->trigger(); }).size());
    }
  }
  // Password, calculator, print setup, accounts, opening balances, year
  // file information, new year, business months, operators, log, backup,
  // restore, export, SQL and about: every one was looked at.
  EXPECT_GE(shown, 10);
}

TEST_F(DialogKeys, QueryDialogsOfTheModuleBox) {
  frame->SelectTemplateTab(0);
  auto* list = qobject_cast<CQzTemplateList*>(frame->Tabs()->widget(0));
  ASSERT_NE(list, nullptr);
  int shown = 0;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    const std::string what = list->GetItemText(row, 0);
    list->ClearSelection();
    list->SetItemSelected(row, true);
    QWidget* keys = list->focusProxy() ? list->focusProxy() : list;
    keys->setFocus();
    shown += static_cast<int>(
        CheckDialogsOf(what, yearFile, [keys] { QTest::keyClick(keys, Qt::Key_Return); }).size());
    frame->SelectTemplateTab(0);
  }
  // The entries by account and by date, the books, the record search, the
  // balance table, interest and the balance adjustment ask first.
  EXPECT_GE(shown, 7);
}

TEST_F(DialogKeys, DialogsOfTheReportWindow) {
  CQzrnTree* tree = OpenReportTab(p);
  ASSERT_NE(tree, nullptr);
  CQzrnView* view = DesignFundReport(p, tree);
  ASSERT_NE(view, nullptr);
  // Commands that open, close or split windows, or end the program.
  const std::set<int> skip = {57665, 57600, 57601, 57602, 57648, 57650, 57651, 57649,
                              57653, 57654, 59392, 59393, 43306, 43101, 57670, 57669};
  int shown = 0;
  for (QAction* top : frame->menuBar()->actions()) {
    QMenu* menu = top->menu();
    if (!menu) continue;
    platform::updateActions(menu->actions());
    for (QAction* a : menu->actions()) {
      if (a->menu() || a->isSeparator() || !a->isEnabled() || skip.count(a->data().toInt()))
        continue;
      const std::string what = a->text().toStdString();
      shown += static_cast<int>(CheckDialogsOf(what, yearFile, [a] { a->trigger(); }).size());
      view->setFocus();
    }
  }
  // Save, save as, password, page setup, print, font, lines, alignment,
  // number format, sizes, rows and columns, variables, the formula of a
  // cell and the calculator.
  EXPECT_GE(shown, 12);
  s.messages.queueAnswer(platform::MsgAnswer::No);
  CloseActiveWindow(p);
}

}  // namespace dialog_keys
