// The accountant-versus-cashier check (template 131) in the running
// program: refused without a double-entry module; beside a stand-in one,
// dialog 966, the grouped table, only-differences, refresh and the drill to
// journal entry by account.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include <sqlite3.h>

#include "books/books_module.h"
#include "books/cash_check.h"
#include "books/cash_check_dlg.h"
#include "books/tests/books_fixture.h"
#include "books/zw_xm_desh_doc.h"
#include "forms/form_data_type.h"
#include "forms/qz_template_list.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/xm_data_type.h"
#include "platform/framework/command.h"
#include "shell/qz_main_frm.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/busy_wait_counter.h"

namespace {

namespace fs = std::filesystem;
using books_test::Account;
using books_test::Rec;
using qzprog::WhenShown;

// A module descriptor with the double-entry module's number and nothing
// else: what the check needs to open.
class StandInDoubleEntry : public CFormDataType {
 public:
  void Register() override {
    m_nSoft = 1;
    m_strLabel = "复式账";
    AddTemplate(nullptr);
  }
};

std::string SubtAccount(const std::string& code, const std::string& name) {
  std::string sql = Account(code, name);
  return "Insert Into Subt" + sql.substr(std::string("Insert Into XM").size());
}

// A row of P0: the date, voucher number (CER; empty for an opening row),
// account, direction, amount, summary and review mark.
std::string P0(const std::string& date, const std::string& voucher, const std::string& code, int f,
               double my, const std::string& summary, const std::string& mk = "4") {
  static int rn = 0;
  return "Insert Into P0(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(" + SqlQuote(date) +
         "," + SqlQuote(voucher) + "," + std::to_string(++rn) + ",''," + SqlQuote(summary) + "," +
         SqlQuote(code) + "," + std::to_string(f) + "," + std::to_string(my) + ",0," + SqlQuote(mk) +
         "," + SqlQuote(date.substr(4, 2)) + ",'101','0','0')";
}

class CashCheckView : public qzprog::ProgramTest<> {
 protected:
  void SetUp() override {
    MakeFolder("单位丙");
    {
      platform::db::Database db;
      xm_test::MakeYearFile(db, yearFile, 2026);
      books_test::CreateDoubleEntryTables(db);
      xm_test::Exec(db, {Account("1", "银行存款"), Account("1-1", "工商银行"), Account("2", "现金"),
                         SubtAccount("1", "货币资金"), SubtAccount("1-1", "现金")});
      for (const char* power : {"0213", "0215", "0114"})
        db.execute(std::string("Insert Into PWR(OPNO,PWR) Values('102','") + power + "')");
      // The accountant: an opening row, vouchers 99 and 100 on a
      // sub-account, one unreviewed voucher.
      xm_test::Exec(db, {P0("20260101", "", "1-1", 1, 1000, "期初"),
                         P0("20260105", "99", "1-1", 1, 100, "收货款"),
                         P0("20260106", "100", "1", -1, 50, "付运费"),
                         P0("20260107", "7", "1-1", 1, 30, "未复核", "0")});
      // The cashier: voucher 99 in two records, 100 in one, 012 in and out,
      // a record without voucher and an unreconciled counterpart item.
      int rn = 1;
      for (const Rec& r : std::vector<Rec>{
               {"20260101", "", "2", 1, 1000, 0, "期初"},
               {"20260105", "2", "2", 1, 60, 0, "收货款一", "99"},
               {"20260107", "2", "2", 1, 40, 0, "收货款二", "99"},
               {"20260106", "0", "2", -1, 50, 0, "付运费", "100"},
               {"20260108", "0", "2", 1, 20, 0, "利息", "012"},
               {"20260110", "0", "2", -1, 20, 0, "冲利息", "012"},
               {"20260109", "2", "2", -1, 10, 0, "手续费"},
               {"20260111", "1", "2", 1, 5, 0, "未达", "100", "0"},
               {"20260203", "2", "2", 1, 70, 0, "二月", "5"}})
        db.execute(books_test::Insert(r, rn++));
    }
    MakeApp();
    QzRegisterBooks();
    XmRegisterEntryFactories();
    app->m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
    ASSERT_TRUE(StartProgram());
    frame = dynamic_cast<CQzMainFrm*>(app->GetMainFrame());
    ASSERT_NE(frame, nullptr);
    frame->resize(1100, 650);
    QApplication::processEvents();
    for (CQzTemplateList* l : frame->findChildren<CQzTemplateList*>())
      if (l->GetSoft() == 2) list = l;
    ASSERT_NE(list, nullptr);
  }
  // Opens "会计与出纳对账单" from the module box.
  CZwXmDeshView* OpenFromBox() {
    list->SelectEntry(131, 0);
    list->OnOpenItem();
    QApplication::processEvents();
    auto views = frame->findChildren<CZwXmDeshView*>();
    return views.isEmpty() ? nullptr : views.back();
  }

  StandInDoubleEntry doubleEntry;
  CXmDataType ledger;
  CQzMainFrm* frame = nullptr;
  CQzTemplateList* list = nullptr;
};

// Rows as "cell|cell|..." of the eight columns and the extra cell.
std::vector<std::string> Texts(const CQzDoc& doc) {
  std::vector<std::string> out;
  for (const auto& row : doc.m_arRows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i];
    out.push_back(line);
  }
  return out;
}

TEST_F(CashCheckView, RefusedWithoutDoubleEntryModule) {
  const int before = static_cast<int>(frame->findChildren<CForthView*>().size());
  EXPECT_EQ(OpenFromBox(), nullptr);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "没有复式账模块！");
  EXPECT_EQ(messages.shown.back().icon, platform::MsgIcon::Error);
  EXPECT_EQ(static_cast<int>(frame->findChildren<CForthView*>().size()), before);
}

TEST_F(CashCheckView, DialogGroupsAndDrillsToEntry) {
  doubleEntry.Initialize();
  bool asked = false;
  WhenShown<CCashCheckDlg>([&](CCashCheckDlg* dlg) {
    asked = true;
    dlg->grab().save("/tmp/qz_dlg966.png");
    EXPECT_EQ(dlg->windowTitle().toStdString(), "会计与出纳对账单");
    auto* months = dlg->Item<QComboBox>(CCashCheckDlg::IDC_MONTH);
    ASSERT_EQ(months->count(), 12);
    EXPECT_EQ(months->itemText(11).toStdString(), "12月");
    EXPECT_EQ(months->currentIndex(), 0);
    // The defaults name account 101, which neither table has.
    EXPECT_EQ(dlg->GetDlgItemText(CCashCheckDlg::IDC_CODE0), "101");
    EXPECT_TRUE(dlg->Item<QCheckBox>(CCashCheckDlg::IDC_INCLUDE0)->isChecked());
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(LastMessage(), "科目不正确！");
    EXPECT_TRUE(dlg->isVisible());
    auto type = [&](int id, const char* text) {
      auto* edit = dlg->Item<QLineEdit>(id);
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      QTest::keyClicks(edit, text);
    };
    type(CCashCheckDlg::IDC_CODE0, "1");
    EXPECT_EQ(dlg->GetDlgItemText(CCashCheckDlg::IDC_NAME0), "货币资金");
    // The cashier's code is checked in XM: "1-1" exists only there too, "3" nowhere.
    type(CCashCheckDlg::IDC_CODE1, "3");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(LastMessage(), "科目不正确！");
    EXPECT_EQ(QApplication::focusWidget(), dlg->GetDlgItem(CCashCheckDlg::IDC_CODE1));
    type(CCashCheckDlg::IDC_CODE1, "2");
    EXPECT_EQ(dlg->GetDlgItemText(CCashCheckDlg::IDC_NAME1), "现金");
    dlg->Item<QCheckBox>(CCashCheckDlg::IDC_INCLUDE0)->setChecked(false);
    months->setCurrentIndex(-1);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(LastMessage(), "月份不正确！");
    months->setCurrentIndex(0);
    dlg->grab().save("/tmp/qz_dlg966_filled.png");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    if (dlg->isVisible()) {
      ADD_FAILURE() << "still open: " << LastMessage();
      dlg->EndDialog(IDCANCEL);
    }
  });
  CZwXmDeshView* view = OpenFromBox();
  ASSERT_TRUE(asked);
  ASSERT_NE(view, nullptr) << LastMessage();
  CZwXmDeshDoc* doc = view->GetDoc();
  EXPECT_EQ(doc->Parameters(), (std::vector<std::string>{"01", "1", "2", "0", "0", "0"}));
  EXPECT_EQ(doc->m_strFullName, "现金");
  // Vouchers in byte order ("" < "012" < "100" < "99"); single records stay
  // in the group row; a pair of records in and out nets to "平" and no amount.
  const std::vector<std::string> expected = {
      "|  期初余额|借|1000||  期初余额|借|1000|",
      "||||09|手续费|贷|10|20260109",
      "012|||||共2条记录|平||20260110",
      "||||08|利息|借|20|20260108",
      "||||10|冲利息|贷|20|20260110",
      "100|付运费|贷|50|06|付运费|贷|50|20260106",
      "99|收货款|借|100||共2条记录|借|100|20260107",
      "||||05|收货款一|借|60|20260105",
      "||||07|收货款二|借|40|20260107",
      "|  期末余额|借|1050||  期末余额|借|1040|",
  };
  EXPECT_EQ(Texts(*doc), expected);
  view->window()->resize(1100, 500);
  QApplication::processEvents();
  view->window()->grab().save("/tmp/qz_view131.png");

  // Context menu and command tests.
  platform::Menu menu = {platform::MenuItem::command(platform::cmd::EditCut, "剪切"),
                         platform::MenuItem::command(platform::cmd::EditSelectAll, "全选")};
  view->PrepareContextMenu(&menu);
  std::vector<int> ids;
  for (const auto& m : menu) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<int>{43111, 43512, 0, platform::cmd::EditCut, 43112,
                                   platform::cmd::EditSelectAll}));
  view->SetCaretCell(0, 1, 0, "TEXT");  // the opening line: no voucher, no date
  EXPECT_FALSE(view->IsCommandEnabled(CZwXmDeshView::kVoucherCmd));
  EXPECT_FALSE(view->IsCommandEnabled(CZwXmDeshView::kLedgerCmd));
  view->SetCaretCell(6, 1, 0, "TEXT");
  EXPECT_TRUE(view->IsCommandEnabled(CZwXmDeshView::kVoucherCmd));
  EXPECT_TRUE(view->IsCommandEnabled(CZwXmDeshView::kLedgerCmd));

  // 43512 opens journal entry by account with the record's month and the account.
  view->onCommand(CZwXmDeshView::kLedgerCmd);
  QApplication::processEvents();
  auto entries = frame->findChildren<CQzlvView1*>();
  ASSERT_FALSE(entries.isEmpty()) << LastMessage();
  auto* entry = qobject_cast<CQzlvDoc1*>(entries.back()->GetDocument());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->m_strMonth, "202601");
  EXPECT_EQ(entry->m_strAccount, "2");
  entry->onCloseDocument();

  // Only differences: agreeing groups go with their detail lines; the group
  // without voucher number and the balance lines stay. Unreviewed vouchers
  // and unreconciled items come in with their flags.
  doc->SetParameters("01", "1", "2", 1, 1, 1);
  view->onCommand(CZwXmDeshView::kRefresh);
  const std::vector<std::string> differences = {
      "|  期初余额|借|1000||  期初余额|借|1000|",
      "||||09|手续费|贷|10|20260109",
      "012|||||共2条记录|平||20260110",
      "||||08|利息|借|20|20260108",
      "||||10|冲利息|贷|20|20260110",
      "100|付运费|贷|50||共2条记录|贷|45|20260111",
      "||||06|付运费|贷|50|20260106",
      "||||11|未达|借|5|20260111",
      "7|未复核|借|30|||||",
      "|  期末余额|借|1080||  期末余额|借|1045|",
  };
  EXPECT_EQ(Texts(*doc), differences);
  EXPECT_EQ(doc->Parameters(), (std::vector<std::string>{"01", "1", "2", "1", "1", "1"}));

  // A month without records: just the two balance lines.
  doc->SetParameters("03", "1", "2", 0, 0, 0);
  view->onCommand(CZwXmDeshView::kRefresh);
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"|  期初余额|借|1050||  期初余额|借|1110|",
                                                   "|  期末余额|借|1050||  期末余额|借|1110|"}));
  doc->onCloseDocument();
}

// Confirmed while another copy of the program holds the year file: the file
// is said busy once, not the codes wrong, and the dialog stays open with
// what was typed; once the file is free the check opens.
TEST_F(CashCheckView, ConfirmedOnAHeldFileSaysBusy) {
  doubleEntry.Initialize();
  testsupport::HeldFile other;
  int waits = 0;
  WhenShown<CCashCheckDlg>([&](CCashCheckDlg* dlg) {
    dlg->SetDlgItemText(CCashCheckDlg::IDC_CODE0, "1");
    dlg->SetDlgItemText(CCashCheckDlg::IDC_CODE1, "2");
    ASSERT_TRUE(other.Hold(yearFile));
    testsupport::CountBusyWaits(dlg->m_pDatabase->handle(), &waits);
    messages.shown.clear();
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(waits, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u)
        << messages.shown[0].text;
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->GetDlgItemText(CCashCheckDlg::IDC_CODE0), "1");
    other.Release();
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    if (dlg->isVisible()) {
      ADD_FAILURE() << "still open: " << LastMessage();
      dlg->EndDialog(IDCANCEL);
    }
  });
  CZwXmDeshView* view = OpenFromBox();
  other.Release();
  EXPECT_NE(view, nullptr) << LastMessage();
}

TEST_F(CashCheckView, HiddenKeyColumnLeavesTableEmpty) {
  doubleEntry.Initialize();
  WhenShown<CCashCheckDlg>([&](CCashCheckDlg* dlg) {
    dlg->SetDlgItemText(CCashCheckDlg::IDC_CODE0, "1");
    dlg->SetDlgItemText(CCashCheckDlg::IDC_CODE1, "2");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  CZwXmDeshView* view = OpenFromBox();
  ASSERT_NE(view, nullptr) << LastMessage();
  CZwXmDeshDoc* doc = view->GetDoc();
  // Hide the cashier's amount column: no rows, no balance lines.
  for (CQzFormFormula& f : doc->m_template.arFormula)
    if (f.nType == 100 + CZwXmDeshDoc::kAmount1) f.nType = CZwXmDeshDoc::kAmount1;
  doc->LoadRows();
  EXPECT_TRUE(doc->m_arRows.empty());
  doc->onCloseDocument();
}

TEST_F(CashCheckView, VoucherOnOneSideOnlyKeepsTheOthersMatched) {
  doubleEntry.Initialize();
  WhenShown<CCashCheckDlg>([&](CCashCheckDlg* dlg) {
    dlg->SetDlgItemText(CCashCheckDlg::IDC_CODE0, "1");
    dlg->SetDlgItemText(CCashCheckDlg::IDC_CODE1, "2");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  CZwXmDeshView* view = OpenFromBox();
  ASSERT_NE(view, nullptr) << LastMessage();
  CZwXmDeshDoc* doc = view->GetDoc();
  // March: voucher 转1 in both books, 银1 and b2 only in the accountant's,
  // B1 in both. Byte order puts "B1" before "b2" and "转" before "银",
  // the table's text order does not.
  platform::db::Database& db = *doc->m_pDatabase;
  xm_test::Exec(db, {P0("20260305", "银1", "1-1", -1, 30, "付款"),
                     P0("20260306", "转1", "1-1", 1, 20, "转入"),
                     P0("20260307", "b2", "1-1", 1, 5, "小写"),
                     P0("20260308", "B1", "1-1", 1, 7, "大写")});
  db.execute(books_test::Insert({"20260306", "2", "2", 1, 20, 0, "转入", "转1"}, 20));
  db.execute(books_test::Insert({"20260308", "2", "2", 1, 7, 0, "大写", "B1"}, 21));
  doc->SetParameters("03", "1", "2", 0, 0, 0);
  view->onCommand(CZwXmDeshView::kRefresh);
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{
                             "|  期初余额|借|1050||  期初余额|借|1110|",
                             "B1|大写|借|7|08|大写|借|7|20260308",
                             "b2|小写|借|5|||||",
                             "转1|转入|借|20|06|转入|借|20|20260306",
                             "银1|付款|贷|30|||||",
                             "|  期末余额|借|1052||  期末余额|借|1137|",
                         }));
  // Only the vouchers missing from the cashier's book differ.
  doc->SetParameters("03", "1", "2", 0, 0, 1);
  view->onCommand(CZwXmDeshView::kRefresh);
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{
                             "|  期初余额|借|1050||  期初余额|借|1110|",
                             "b2|小写|借|5|||||",
                             "银1|付款|贷|30|||||",
                             "|  期末余额|借|1052||  期末余额|借|1137|",
                         }));
  doc->onCloseDocument();
}

}  // namespace
