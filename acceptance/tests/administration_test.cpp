// Scenario 7: the administration of an account set. The system operator
// adds an operator with fewer rights than the bookkeeper's; that operator
// finds the commands outside his rights disabled and refused. The
// operation log lists what was done. A backup is taken, a record changed
// and the backup restored: the record is back. A new year file is made and
// the year carried forward: each account opens the new year with the
// balance it closed the old one with.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "acceptance/tests/acceptance_util.h"
#include "forms/qz_template_list.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/xm_commands.h"
#include "ledger/xm_entry_dlg.h"
#include "platform/framework/child_frame.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_backup_dlg.h"
#include "shell/qz_carry_dlg.h"
#include "shell/qz_log_doc.h"
#include "shell/qz_new_year_dlg.h"
#include "shell/qz_operator_dlg.h"
#include "ui/qz_folder_dlg.h"

namespace {

namespace fs = std::filesystem;
using namespace acceptance;

int RowOfText(CQzListCtrl* list, const std::string& text, int column = 0) {
  for (int r = 0; r < list->GetItemCount(); ++r)
    if (list->GetItemText(r, column) == text) return r;
  return -1;
}

void ChooseOperator(CQzOpenDataDlg* open, const std::string& code) {
  QComboBox* ops = open->Operators();
  for (int i = 0; i < ops->count(); ++i)
    if (ops->itemText(i).startsWith(QString::fromStdString(code))) {
      ops->setCurrentIndex(i);
      return;
    }
  ADD_FAILURE() << "no operator " << code;
}

// Clicks the year item "<year> 年" of the account-set tree in dialog 815.
void ChooseYear(CQzOpenDataDlg* open, const std::string& year) {
  QTreeWidget* tree = open->Tree();
  const auto items =
      tree->findItems(QString::fromStdString(year + " 年"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(items.size(), 1) << year;
  tree->scrollToItem(items.front());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items.front()).center());
}

// A new login ("操作环境注册", Alt+1) as `code`, into the year file of
// `year` when given.
void Relogin(QzProgram& p, const std::string& code, const std::string& year = "") {
  bool shown = false;
  WhenShown<CQzOpenDataDlg>([&](CQzOpenDataDlg* open) {
    shown = true;
    if (!year.empty()) ChooseYear(open, year);
    ChooseOperator(open, code);
    Click(open, IDOK);
  });
  ASSERT_TRUE(TakeMenuCommand(p, qz_cmd::kRelogin));
  ASSERT_TRUE(shown);
  ASSERT_EQ(p.app.GetOperatorNo(), code);
}

// Dialog 804: the folder typed, created when missing.
void ChooseFolder(platform::RecordingMessageService& messages, const std::string& folder) {
  WhenShown<CQzFolderDlg>([&messages, folder](CQzFolderDlg* dlg) {
    TypeInto(dlg->GetDlgItem(CQzFolderDlg::kPathEdit), folder);
    if (!fs::exists(folder)) messages.queueAnswer(platform::MsgAnswer::Yes);
    Click(dlg, IDOK);
  });
}

// The rows of the opening balances (43508), level by level: code, name,
// quantity, price, side, amount.
using Rows_ = std::vector<std::vector<std::string>>;
Rows_ OpeningBalances(QzProgram& p) {
  Rows_ rows;
  bool shown = false;
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    shown = true;
    rows = Rows(dlg);
    Click(dlg, CQzAccountDlg::IDC_CLOSE);
  });
  EXPECT_TRUE(TakeMenuCommand(p, kXmCmdOpeningBalances));
  EXPECT_TRUE(shown);
  return rows;
}

CQzTemplateList* LedgerTemplates(QzProgram& p) {
  for (CQzTemplateList* l : Frame(p)->findChildren<CQzTemplateList*>())
    if (l->GetSoft() == 2) return l;
  return nullptr;
}

// What the test typed: the accounts and their opening balances (debit
// positive), and the amount of 现金 the bookkeeper later changes.
struct Account {
  std::string code, name;
  double opening;
};
const std::vector<Account> kAccounts = {
    {"1", "现金", 1200}, {"2", "银行存款", 8000}, {"3", "短期借款", -3500}};

// The records typed by date on 8 January: account, debit, credit.
struct Record {
  std::string account;
  double debit, credit;
};
const std::vector<Record> kRecords = {{"1", 600, 0}, {"2", 0, 600}, {"2", 2500, 0}, {"3", 0, 2500}};

// Each account's closing balance of the year: its opening balance plus
// the debits less the credits of its records.
std::vector<Account> Closing() {
  std::vector<Account> out = kAccounts;
  for (Account& a : out)
    for (const Record& r : kRecords)
      if (r.account == a.code) a.opening += r.debit - r.credit;
  return out;
}

std::string Money(double v) {
  // The list's amount: the absolute value with thousands separators.
  const long long cents = static_cast<long long>(std::llround((v < 0 ? -v : v) * 100));
  std::string whole = std::to_string(cents / 100);
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), ",");
  const long long frac = cents % 100;
  return whole + "." + (frac < 10 ? "0" : "") + std::to_string(frac);
}

std::vector<std::string> BalanceRow(const Account& a) {
  return {a.code, a.name, "", "", a.opening >= 0 ? "借" : "贷", Money(a.opening)};
}

TEST(Acceptance, AdministrationOfAnAccountSet) {
  Session s;
  const std::string folder = s.home.home() + "/Ravonel数据/管理单位";
  const std::string backups = s.home.home() + "/备份";
  QzProgram p(QzProgram::kWithoutDesktop);

  // ---- the bookkeeper (102) sets up three accounts with their balances ----
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, folder, 1));
  Frame(p)->resize(1000, 650);
  Frame(p)->show();
  std::vector<OpeningAccount> typed;
  for (const Account& a : kAccounts) typed.push_back({a.code, a.name, a.opening >= 0, Money(a.opening)});
  ASSERT_TRUE(SetUpAccounts(p, typed));
  bool ran = false;
  Rows_ expected;
  for (const Account& a : kAccounts) expected.push_back(BalanceRow(a));
  ASSERT_EQ(OpeningBalances(p), expected);

  // The records of 8 January, by date (module box, dialog 881, the grid).
  ran = false;
  WhenShown<CEntryByDateDlg>([&](CEntryByDateDlg* dlg) {
    ran = true;
    Type(dlg, CEntryByDateDlg::IDC_MONTH, "1");
    Type(dlg, CEntryByDateDlg::IDC_DAY, "8");
    Click(dlg, CEntryByDateDlg::IDC_OPEN);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  OpenFromModuleBox(p, 121);
  ASSERT_TRUE(ran);
  {
    auto* view = ActiveView<CQzlvView2>(p);
    ASSERT_NE(view, nullptr);
    CQzlvDoc2* doc = view->Doc();
    const auto money = [](double v) { return v == 0 ? std::string() : Money(v); };
    for (size_t r = 0; r < kRecords.size(); ++r) {
      const int row = static_cast<int>(r);
      TypeCell(view, row, doc->FindShownColumn(CQzlvDoc2::kSummary), r < 2 ? "提取现金" : "借款入账");
      TypeCell(view, row, doc->FindShownColumn(CQzlvDoc2::kAccount), kRecords[r].account);
      TypeCell(view, row, doc->FindShownColumn(CQzlvDoc2::kVoucher), r < 2 ? "0001" : "0002");
      if (kRecords[r].debit != 0)
        TypeCell(view, row, doc->FindShownColumn(CQzlvDoc2::kDebit), money(kRecords[r].debit));
      if (kRecords[r].credit != 0)
        TypeCell(view, row, doc->FindShownColumn(CQzlvDoc2::kCredit), money(kRecords[r].credit));
    }
    ClickCell(view, 0, doc->FindShownColumn(CQzlvDoc2::kSummary));
    s.messages.shown.clear();
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
    for (const auto& m : s.messages.shown) ADD_FAILURE() << m.text;
    EXPECT_FALSE(doc->isModified());
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
    ASSERT_EQ(ActiveView<CQzlvView2>(p), nullptr);
  }

  // ---- the system operator (101) adds 103, who may look at the accounts
  // and the books and nothing more ----
  ASSERT_NO_FATAL_FAILURE(Relogin(p, "101"));
  ran = false;
  WhenShown<CQzOperatorDlg>([&](CQzOperatorDlg* dlg) {
    ran = true;
    CQzOperatorList* ops = dlg->m_pOperators;
    ClickRow(ops, RowOfText(ops, "102"));
    auto added = Showings<CQzOperatorEditDlg>::Start({[](CQzOperatorEditDlg* edit) {
      // The code proposed is the next one free.
      EXPECT_EQ(edit->GetDlgItemText(CQzOperatorEditDlg::IDC_CODE), "103");
      Type(edit, CQzOperatorEditDlg::IDC_NAME, "查账员");
      Click(edit, IDOK);
    }});
    ops->reportView()->setFocus();
    QTest::keyClick(ops->reportView(), Qt::Key_N, Qt::ControlModifier);
    added->Stop();
    ASSERT_EQ(added->Shown(), 2);
    const int row = RowOfText(ops, "103");
    ASSERT_GE(row, 0);
    EXPECT_EQ(ops->GetItemText(row, 1), "查账员");
    ClickRow(ops, row);
    EXPECT_EQ(dlg->m_pPowers->m_strOpno, "103");
    // The ledger's tab: "账户查询、打印" and "会计账簿", ticked with the
    // space bar on the row.
    QTabBar* tabs = dlg->m_pTabs;
    ASSERT_EQ(tabs->tabText(1).toStdString(), "单式账");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    CQzPowerList* powers = dlg->m_pPowers;
    for (const char* right : {"账户查询、打印", "会计账簿"}) {
      const int r = RowOfText(powers, right);
      ASSERT_GE(r, 0) << right;
      ClickRow(powers, r);
      QTest::keyClick(powers->reportView(), Qt::Key_Space);
      EXPECT_TRUE(powers->IsItemChecked(r)) << right;
    }
    int ticked = 0;
    for (int r = 0; r < powers->GetItemCount(); ++r) ticked += powers->IsItemChecked(r) ? 1 : 0;
    EXPECT_EQ(ticked, 2);
    dlg->grab().save("/tmp/acceptance_810.png");
    Click(dlg, CQzOperatorDlg::IDC_CLOSE);
  });
  ASSERT_TRUE(TakeMenuCommand(p, qz_cmd::kOperators));
  ASSERT_TRUE(ran);

  // ---- 103 logs in: what is not his is disabled, and refused ----
  ASSERT_NO_FATAL_FAILURE(Relogin(p, "103"));
  for (int id : {qz_cmd::kOperators, qz_cmd::kBackup, qz_cmd::kRestore, qz_cmd::kNewYearFile,
                 qz_cmd::kYearEndCarry, qz_cmd::kViewLog, kXmCmdOpeningBalances, kXmCurrencyCommand}) {
    QAction* a = MenuAction(Frame(p), id);
    ASSERT_NE(a, nullptr) << id;
    EXPECT_FALSE(a->isEnabled()) << id;
    EXPECT_FALSE(TakeMenuCommand(p, id)) << id;
  }
  // The account list opens, to look at only: no account can be added.
  ran = false;
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    ran = true;
    EXPECT_EQ(dlg->m_list.GetItemCount(), 3);
    EXPECT_FALSE(dlg->GetDlgItem(CQzAccountDlg::IDC_NEW)->isEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(CQzAccountDlg::IDC_DELETE)->isEnabled());
    Click(dlg, CQzAccountDlg::IDC_CLOSE);
  });
  ASSERT_TRUE(TakeMenuCommand(p, kXmCmdAccounts));
  ASSERT_TRUE(ran);
  // In the module box the entry of records is not his: a double click on
  // it, and "打开" of the toolbar, open nothing.
  CQzTemplateList* box = LedgerTemplates(p);
  ASSERT_NE(box, nullptr);
  const int entryRow = box->FindRow(120, 0);
  ASSERT_GE(entryRow, 0);
  ClickRow(box, entryRow);
  EXPECT_FALSE(box->IsCommandAllowed(qz_list_cmd::kOpen));
  {
    QAbstractItemView* view = box->reportView();
    const QRect r = view->visualRect(view->model()->index(entryRow, 0));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
  }
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileOpen));
  QApplication::processEvents();
  EXPECT_EQ(Frame(p)->activeChildFrame(), nullptr);
  Frame(p)->grab().save("/tmp/acceptance_103.png");

  // ---- 101 backs the year file up ----
  ASSERT_NO_FATAL_FAILURE(Relogin(p, "101"));
  std::string archive;
  ran = false;
  WhenShown<CQzBackupDlg>([&](CQzBackupDlg* dlg) {
    ran = true;
    Click(dlg, IDOK);  // "卸出数据"
    ASSERT_EQ(dlg->GetState(), 1);
    ChooseFolder(s.messages, backups);
    Click(dlg, CQzBackupDlg::kBrowse);
    archive = dlg->GetDlgItemText(CQzBackupDlg::kTarget);
    Click(dlg, IDOK);  // "拷贝"
    EXPECT_EQ(dlg->GetState(), 2);
    dlg->grab().save("/tmp/acceptance_817_backup.png");
    Click(dlg, IDCANCEL);
  });
  ASSERT_TRUE(TakeMenuCommand(p, qz_cmd::kBackup));
  ASSERT_TRUE(ran);
  ASSERT_EQ(fs::path(archive).parent_path().string() + "/", backups + "/");
  ASSERT_TRUE(fs::exists(archive)) << archive;

  // ---- the bookkeeper changes 现金's opening balance ----
  ASSERT_NO_FATAL_FAILURE(Relogin(p, "102"));
  ran = false;
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    ran = true;
    Select(dlg, "1");
    EXPECT_EQ(WithEntries({[](CAcctEntryDlg* e) {
                            Type(e, CAcctEntryDlg::IDC_AMOUNT, "99.5");
                            Click(e, IDOK);
                          }},
                          [&] { Click(dlg, CQzAccountDlg::IDC_OPEN); }),
              1);
    Click(dlg, CQzAccountDlg::IDC_CLOSE);
  });
  ASSERT_TRUE(TakeMenuCommand(p, kXmCmdOpeningBalances));
  ASSERT_TRUE(ran);
  ASSERT_EQ(OpeningBalances(p)[0], (std::vector<std::string>{"1", "现金", "", "", "借", "99.50"}));

  // ---- 101 restores the backup: 现金 is back ----
  ASSERT_NO_FATAL_FAILURE(Relogin(p, "101"));
  ran = false;
  bool relogged = false;
  WhenShown<CQzBackupDlg>([&](CQzBackupDlg* dlg) {
    ran = true;
    ChooseFolder(s.messages, backups);
    Click(dlg, CQzBackupDlg::kBrowse);
    ASSERT_EQ(dlg->List()->count(), 1);
    EXPECT_EQ(dlg->List()->currentText().toStdString(), archive);
    dlg->grab().save("/tmp/acceptance_817_restore.png");
    Click(dlg, IDOK);  // "恢复数据"
    ASSERT_EQ(dlg->GetState(), 11) << (s.messages.shown.empty() ? "" : s.messages.shown.back().text);
    EXPECT_EQ(s.messages.shown.back().text, "数据恢复成功！\n  请退出重新注册。");
    // "重新注册": the login follows.
    WhenShown<CQzOpenDataDlg>([&](CQzOpenDataDlg* open) {
      relogged = true;
      ChooseOperator(open, "102");
      Click(open, IDOK);
    });
    Click(dlg, IDOK);
  });
  ASSERT_TRUE(TakeMenuCommand(p, qz_cmd::kRestore));
  ASSERT_TRUE(ran);
  ASSERT_TRUE(relogged);
  ASSERT_EQ(p.app.GetOperatorNo(), "102");
  EXPECT_EQ(OpeningBalances(p), expected);

  // ---- the operation log lists what was done ----
  ASSERT_NO_FATAL_FAILURE(Relogin(p, "101"));
  std::vector<std::string> notes;
  ran = false;
  WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
    ran = true;
    CQzLogTaskList* tasks = dlg->Tasks();
    // One task for the program's run, with all its logins.
    dlg->grab().save("/tmp/acceptance_859.png");
    ASSERT_EQ(tasks->GetItemCount(), 1);
    tasks->ClearSelection();
    ClickRow(tasks, 0);
    Click(dlg, IDOK);
  });
  ASSERT_TRUE(TakeMenuCommand(p, qz_cmd::kViewLog));
  ASSERT_TRUE(ran) << (s.messages.shown.empty() ? "" : s.messages.shown.back().text);
  {
    platform::ChildFrame* child = Frame(p)->activeChildFrame();
    ASSERT_NE(child, nullptr);
    auto* doc = dynamic_cast<CQzLogDoc*>(child->activeDocument());
    ASSERT_NE(doc, nullptr);
    for (const auto& row : doc->m_arRows) notes.push_back(row[3]);
    Frame(p)->grab().save("/tmp/acceptance_log.png");
    // The window closes by its close button.
    child->subWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(Frame(p)->activeChildFrame(), nullptr);
  }
  auto logged = [&](const std::string& note) {
    return std::find(notes.begin(), notes.end(), note) != notes.end();
  };
  EXPECT_TRUE(logged("增加操作员：查账员(103)")) << ::testing::PrintToString(notes);
  EXPECT_TRUE(logged("为操作员(103)授权：账户查询、打印"));
  EXPECT_TRUE(logged("为操作员(103)授权：会计账簿"));
  EXPECT_TRUE(logged("成功地进行了数据备份。"));
  EXPECT_TRUE(logged("成功地进行了数据恢复"));
  EXPECT_TRUE(logged("操作员：查账员(103) 结束工作"));

  // ---- the next year: a new year file, and the carry into it ----
  ran = false;
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    ran = true;
    EXPECT_EQ(dlg->Folder()->text().toStdString(), folder);
    TypeInto(dlg->Year(), "2027");
    s.messages.queueAnswer(platform::MsgAnswer::Yes);
    Click(dlg, CQzNewYearDlg::IDC_CREATE);
    Click(dlg, IDCANCEL);
  });
  ASSERT_TRUE(TakeMenuCommand(p, qz_cmd::kNewYearFile));
  ASSERT_TRUE(ran);
  ASSERT_TRUE(fs::exists(folder + "/2027.lvd"));
  ASSERT_NO_FATAL_FAILURE(Relogin(p, "101", "2027"));
  ASSERT_EQ(p.app.GetYear(), 2027);
  ran = false;
  WhenShown<CQzCarryDlg>([&](CQzCarryDlg* dlg) {
    ran = true;
    EXPECT_EQ(dlg->PreviousYear(), "2026");
    CQzCarryList* list = dlg->List();
    list->reportView()->setFocus();
    QTest::keyClick(list->reportView(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(static_cast<int>(list->GetSelectedRows().size()), list->GetItemCount());
    s.messages.shown.clear();
    Click(dlg, IDOK);  // "结转(&S)"
    // The new file took the accounts when it was made: that item is
    // refused, and the rest is said to be done.
    std::vector<std::string> texts;
    for (const auto& m : s.messages.shown) texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"目标账套已有单式账项目，不能复制！", "其余项目结转完毕！"}));
    dlg->grab().save("/tmp/acceptance_809.png");
    Click(dlg, IDCANCEL);
  });
  ASSERT_TRUE(TakeMenuCommand(p, qz_cmd::kYearEndCarry));
  ASSERT_TRUE(ran);

  // The bookkeeper's opening balances of 2027: last year's closing ones.
  ASSERT_NO_FATAL_FAILURE(Relogin(p, "102"));
  ASSERT_EQ(p.app.GetYear(), 2027);
  Rows_ carried;
  for (const Account& a : Closing()) carried.push_back(BalanceRow(a));
  EXPECT_EQ(OpeningBalances(p), carried);
}

}  // namespace
