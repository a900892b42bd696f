// The interest calculation table from the running program: the module box
// entry "利息计算表" asks with dialog 866, shows the table, drills down and
// back, posts the interest through dialog 867 (the records then show in
// the account's book and the balance table) and prints its head fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "books/bal_query_dlg.h"
#include "books/books_module.h"
#include "books/interest_dlg.h"
#include "books/qzlv_doc3.h"
#include "books/tests/books_fixture.h"
#include "books/zw_fasheng_view.h"
#include "books/zw_sanl_view.h"
#include "books/zw_tables_install.h"
#include "forms/form_resources.h"
#include "forms/qz_template_list.h"
#include "foundation/paper_forms.h"
#include "foundation/qz_number.h"
#include "foundation/tests/temp_home.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/xm_data_type.h"
#include "platform/framework/command.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/qt/wait_window.h"
#include "platform/services/fakes.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/press_cancel.h"
#include "testsupport/second_window.h"
#include "testsupport/temp_dir.h"
#include "ui/qz_edit.h"

namespace {

namespace fs = std::filesystem;
using books_test::Account;
using books_test::Rec;
using qzprog::WhenShown;

// Types into an edit as the user does (the members follow at once).
void Type(CQzDlg* dlg, int id, const QString& text) {
  auto* edit = dlg->Item<CQzEdit>(id);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  if (text.isEmpty()) return;
  // Committed as an input method does, so that Chinese text arrives too.
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(edit, &commit);
}

void ChooseUnit(CInterestDlg* dlg, int unit) {
  auto* units = dlg->Item<QComboBox>(CInterestDlg::IDC_UNIT);
  units->setCurrentIndex(unit);
  emit units->activated(unit);
}

class InterestApp : public qzprog::ProgramTest<> {
 protected:
  void SetUp() override {
    MakeFolder("单位乙");
    {
      platform::db::Database db;
      xm_test::MakeYearFile(db, yearFile, 2026);
      xm_test::Exec(db, {Account("1", "存款"), Account("1-1", "活期"), Account("1-2", "定期"),
                         Account("2", "借款")});
      // The rights of the interest table, its posting, the books and the balance table.
      for (const char* power : {"0201", "0206", "0208", "0213"})
        db.execute(std::string("Insert Into PWR(OPNO,PWR) Values('102','") + power + "')");
      int rn = 1;
      for (const Rec& r : std::vector<Rec>{{"20260101", "", "1-1", 1, 1000},
                                           {"20260301", "0", "1-2", 1, 500}})
        db.execute(books_test::Insert(r, rn++));
    }
    MakeApp();
    clock.time = {2026, 4, 20, 9, 0, 0, 1};
    app->pdf = home.home() + "/interest.pdf";
    QzRegisterBooks();
    ZwTablesRegisterFactories();
    InterestRegisterFactories();
    app->m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
    ASSERT_TRUE(StartProgram());
    frame = dynamic_cast<CQzMainFrm*>(app->GetMainFrame());
    ASSERT_NE(frame, nullptr);
    frame->resize(1000, 650);
    QApplication::processEvents();
    for (CQzTemplateList* l : frame->findChildren<CQzTemplateList*>())
      if (l->GetSoft() == 2) list = l;
    ASSERT_NE(list, nullptr);
  }
  CQzlvView3* OpenTable() {
    list->SelectEntry(128, 0);
    list->OnOpenItem();
    QApplication::processEvents();
    auto views = frame->findChildren<CQzlvView3*>();
    return views.isEmpty() ? nullptr : views.back();
  }
  // The table opened with the dialog as it comes and closed; `columns` then
  // change its columns in the template, as the user sets them, and the
  // table opens again with `typed` filled into the dialog. Null when either
  // opening fails.
  CQzlvView3* ReopenWithColumns(const std::vector<std::string>& columns,
                                const std::function<void(CInterestDlg*)>& typed) {
    WhenShown<CInterestDlg>([&](CInterestDlg* dlg) {
      QTest::mouseClick(dlg->Item<QPushButton>(CInterestDlg::IDC_OK), Qt::LeftButton);
    });
    CQzlvView3* view = OpenTable();
    if (!view) return nullptr;
    view->window()->close();
    QApplication::processEvents();
    for (const std::string& sql : columns) QzGetApp().GetYearDatabase()->execute(sql);
    WhenShown<CInterestDlg>([&](CInterestDlg* dlg) {
      typed(dlg);
      QTest::mouseClick(dlg->Item<QPushButton>(CInterestDlg::IDC_OK), Qt::LeftButton);
    });
    return OpenTable();
  }
  // The table of account 1 up to the end of March, with its code column
  // shown.
  CQzlvView3* ReopenAccountOneToMarch() {
    return ReopenWithColumns({"Update QzFormFormula Set nType=102 Where nFlag=128 And nType=2"},
                             [&](CInterestDlg* dlg) {
                               Type(dlg, CInterestDlg::IDC_END_MONTH, "3");
                               Type(dlg, CInterestDlg::IDC_ACCOUNT, "1");
                             });
  }

  CXmDataType ledger;
  CQzMainFrm* frame = nullptr;
  CQzTemplateList* list = nullptr;
};

TEST_F(InterestApp, QueryDrillPostAndPrint) {
  // 866: the new file's defaults, the checks, then a yearly rate of 20.
  bool asked = false;
  WhenShown<CInterestDlg>([&](CInterestDlg* dlg) {
    asked = true;
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Ravonel软件(利息计算)");
    EXPECT_EQ(dlg->GetDlgItemText(CInterestDlg::IDC_START_YEAR), "2026");
    EXPECT_EQ(dlg->GetDlgItemText(CInterestDlg::IDC_END_DAY), "31");
    EXPECT_EQ(dlg->GetDlgItemText(CInterestDlg::IDC_RATE), "0.3");
    EXPECT_TRUE(dlg->Item<QRadioButton>(CInterestDlg::IDC_EQUAL_MONTHS)->isChecked());
    EXPECT_TRUE(dlg->Item<QRadioButton>(CInterestDlg::IDC_DEBIT)->isChecked());
    EXPECT_TRUE(dlg->Item<QRadioButton>(CInterestDlg::IDC_NEXT_LEVEL)->isChecked());
    EXPECT_FALSE(dlg->GetDlgItem(CInterestDlg::IDC_UNREVIEWED)->isVisible());
    dlg->grab().save("/tmp/qz_dlg866.png");
    auto ok = [&] { QTest::mouseClick(dlg->Item<QPushButton>(CInterestDlg::IDC_OK), Qt::LeftButton); };
    struct Refusal {
      int id;
      QString text;
      const char* message;
    } refusals[] = {
        {CInterestDlg::IDC_START_DAY, "30", nullptr},  // 30 February follows
        {CInterestDlg::IDC_START_MONTH, "2", "起息日的日不合理，请重输!"},
        {CInterestDlg::IDC_START_MONTH, "12", nullptr},
        {CInterestDlg::IDC_START_DAY, "31", nullptr},
        {CInterestDlg::IDC_END_MONTH, "12", "止息日不合理，请重输!"},
        {CInterestDlg::IDC_START_MONTH, "1", nullptr},
        {CInterestDlg::IDC_START_DAY, "1", nullptr},
        {CInterestDlg::IDC_END_MONTH, "3", nullptr},
        {CInterestDlg::IDC_ACCOUNT, "9", "指定账户不存在，请重输!"},
        {CInterestDlg::IDC_ACCOUNT, "1-", "指定账户不存在，请重输!"},
        {CInterestDlg::IDC_ACCOUNT, "", nullptr},
        {CInterestDlg::IDC_RATE, "0.0000001", "日利率是一个千分数，且不得小于或等“0”，请重输!"},
    };
    for (const Refusal& r : refusals) {
      Type(dlg, r.id, r.text);
      if (!r.message) continue;
      const std::size_t before = messages.shown.size();
      ok();
      ASSERT_EQ(messages.shown.size(), before + 1) << r.message;
      EXPECT_EQ(LastMessage(), r.message);
      EXPECT_TRUE(dlg->isVisible());
    }
    // Units: 0.3 per day is 9 per month and 108 per year, and back.
    Type(dlg, CInterestDlg::IDC_RATE, "0.3");
    ChooseUnit(dlg, 1);
    EXPECT_EQ(dlg->GetDlgItemText(CInterestDlg::IDC_RATE), "9");
    ChooseUnit(dlg, 2);
    EXPECT_EQ(dlg->GetDlgItemText(CInterestDlg::IDC_RATE), "108");
    ChooseUnit(dlg, 0);
    EXPECT_EQ(dlg->GetDlgItemText(CInterestDlg::IDC_RATE), "0.3");
    // A yearly 20 through every unit comes back as 20 exactly.
    ChooseUnit(dlg, 2);
    Type(dlg, CInterestDlg::IDC_RATE, "20");
    for (int unit : {0, 1, 2}) ChooseUnit(dlg, unit);
    EXPECT_EQ(dlg->GetDlgItemText(CInterestDlg::IDC_RATE), "20");
    dlg->Item<QRadioButton>(CInterestDlg::IDC_ACTUAL_MONTHS)->click();
    ok();
  });
  CQzlvView3* view = OpenTable();
  ASSERT_TRUE(asked) << LastMessage();
  ASSERT_NE(view, nullptr) << LastMessage();
  CQzlvDoc3* doc = view->GetDoc();
  EXPECT_EQ(doc->m_strStartDate, "20260101");
  EXPECT_EQ(doc->m_strEndDate, "20260331");
  EXPECT_EQ(doc->m_nUnit, 2);
  EXPECT_DOUBLE_EQ(doc->m_dRate * 360, 20);
  ASSERT_EQ(doc->m_arRows.size(), 2u);  // accounts 1 and 2
  // The code column is hidden: posting and drilling are not offered.
  EXPECT_FALSE(view->IsCommandEnabled(CQzlvView3::kPost));
  EXPECT_FALSE(view->IsCommandEnabled(CQzlvView3::kEnter));
  view->window()->resize(900, 500);
  QApplication::processEvents();
  view->window()->grab().save("/tmp/qz_view128_default.png");
  view->window()->close();
  QApplication::processEvents();

  // The user shows the code column in the template; the reopened table
  // keeps the rate of 20 per year.
  {
    platform::db::Database& db = *QzGetApp().GetYearDatabase();
    db.execute("Update QzFormFormula Set nType=102 Where nFlag=128 And nType=2");
    db.execute("Update QzFormTopWord Set nCol1=nCol1+1,nCol2=nCol2+1 Where nFlag=128");
    db.execute("Insert Into QzFormTopWord(nFlag,nForm,nCol1,nRow1,nCol2,nRow2,sWords) "
               "Values(128,0,1,1,1,1,'账户代码')");
  }
  bool reopened = false;
  WhenShown<CInterestDlg>([&](CInterestDlg* dlg) {
    reopened = true;
    EXPECT_EQ(dlg->GetDlgItemText(CInterestDlg::IDC_RATE), "20");
    EXPECT_EQ(dlg->Item<QComboBox>(CInterestDlg::IDC_UNIT)->currentIndex(), 2);
    EXPECT_TRUE(dlg->Item<QRadioButton>(CInterestDlg::IDC_ACTUAL_MONTHS)->isChecked());
    QTest::mouseClick(dlg->Item<QPushButton>(CInterestDlg::IDC_OK), Qt::LeftButton);
  });
  view = OpenTable();
  ASSERT_TRUE(reopened);
  ASSERT_NE(view, nullptr);
  doc = view->GetDoc();
  EXPECT_DOUBLE_EQ(doc->m_dRate * 360, 20);
  ASSERT_GE(doc->FindShownColumn(CQzlvDoc3::kCode), 0);
  ASSERT_EQ(doc->m_arRows.size(), 2u);
  EXPECT_EQ(view->RowCode(0), "1");

  // 子目 into 1 and 后退 back onto it.
  view->SetCaretCell(0, 0, 0, "TEXT");
  ASSERT_TRUE(view->IsCommandEnabled(CQzlvView3::kEnter));
  view->onCommand(CQzlvView3::kEnter);
  EXPECT_EQ(doc->m_strAccount, "1");
  ASSERT_EQ(doc->m_arRows.size(), 2u);
  EXPECT_EQ(view->RowCode(1), "1-2");
  view->onCommand(CQzlvView3::kBack);
  EXPECT_EQ(doc->m_strAccount, "");
  EXPECT_EQ(view->m_nCaretRow, 0);
  view->onCommand(CQzlvView3::kEnter);
  // 1-1: 1000 over 89 days; 1-2: 500 over 30 days; 20 per year.
  const int interestCol = doc->FindShownColumn(CQzlvDoc3::kInterest);
  EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(interestCol)], "4.94");
  EXPECT_EQ(doc->m_arRows[1][static_cast<std::size_t>(interestCol)], "0.83");
  view->window()->resize(900, 500);
  QApplication::processEvents();
  view->window()->grab().save("/tmp/qz_view128.png");

  // The head fields in print.
  EXPECT_TRUE(view->filePrint(57608));
  const std::string text = qzprog::PdfText(app->pdf);
  for (const char* s : {"年 利 率：", "20‰", "实月法", "2026年01月01日 至 2026年03月31日", "存款", "活期", "4.94"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;

  // 记账 through 867: its checks, then the posting.
  ASSERT_TRUE(view->IsCommandEnabled(CQzlvView3::kPost));
  bool posted = false;
  WhenShown<CInterestPostDlg>([&](CInterestPostDlg* dlg) {
    posted = true;
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Ravonel软件(利息记账)");
    EXPECT_EQ(dlg->GetDlgItemText(CInterestPostDlg::IDC_MONTH), "3");
    EXPECT_EQ(dlg->GetDlgItemText(CInterestPostDlg::IDC_SUMMARY), "利息");
    dlg->grab().save("/tmp/qz_dlg867.png");
    auto* ok = dlg->Item<QPushButton>(CInterestPostDlg::IDC_OK);
    Type(dlg, CInterestPostDlg::IDC_SUMMARY, "");
    EXPECT_FALSE(ok->isEnabled());
    // An empty summary reached by Enter is still refused.
    dlg->OnOK();
    EXPECT_EQ(LastMessage(), "摘要不能为空，请重输!");
    // Blanks only are no summary either: the records would show none.
    Type(dlg, CInterestPostDlg::IDC_SUMMARY, "   ");
    const std::size_t before = messages.shown.size();
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), before + 1);
    EXPECT_EQ(LastMessage(), "摘要不能为空，请重输!");
    EXPECT_TRUE(dlg->isVisible());
    Type(dlg, CInterestPostDlg::IDC_SUMMARY, "一季度利息");
    EXPECT_TRUE(ok->isEnabled());
    Type(dlg, CInterestPostDlg::IDC_YEAR, "2027");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(LastMessage(), "记账日期已不在当前注册年度内，请重输!");
    Type(dlg, CInterestPostDlg::IDC_YEAR, "2026");
    Type(dlg, CInterestPostDlg::IDC_DAY, "32");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(LastMessage(), "记账日期的日不合理，请重输!");
    Type(dlg, CInterestPostDlg::IDC_DAY, "31");
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  view->onCommand(CQzlvView3::kPost);
  ASSERT_TRUE(posted);
  EXPECT_EQ(LastMessage(), "记账完毕！");
  EXPECT_FALSE(view->IsCommandEnabled(CQzlvView3::kPost));
  const auto rows = xm_test::Rows(*QzGetApp().GetYearDatabase(),
                                  "Select KNO,MY,TT,OPNO From PX Where MRY='一季度利息' Order By KNO");
  EXPECT_EQ(rows, (std::vector<std::string>{"1-1|4.94|03|102", "1-2|0.83|03|102"}));

  // 查账 opens the account's book with the interest record.
  view->SetCaretCell(0, 0, 0, "TEXT");
  view->onCommand(CQzlvView3::kFind);
  QApplication::processEvents();
  auto* book = frame->findChild<CZwSanLView*>();
  ASSERT_NE(book, nullptr) << LastMessage();
  EXPECT_EQ(book->GetBooksDoc()->m_strAccount, "1-1");
  // The book opens on the account's own records, as its query defaults are.
  EXPECT_EQ(book->GetBooksDoc()->m_bCounterOrUnreviewed, 0);
  EXPECT_EQ(book->GetBooksDoc()->m_bOwnBook, 1);
  bool inBook = false;
  for (const auto& r : book->GetBooksDoc()->m_arRows)
    for (const auto& c : r) inBook = inBook || c.find("一季度利息") != std::string::npos;
  std::string cells;
  for (const auto& r : book->GetBooksDoc()->m_arRows)
    for (const auto& c : r) cells += c + "|";
  EXPECT_TRUE(inBook) << cells;

  // The balance table of account 1 holds the posted interest.
  WhenShown<CBalQueryDlg>([&](CBalQueryDlg* dlg) {
    dlg->SetDlgItemText(CBalQueryDlg::IDC_START_MONTH, "01");
    dlg->SetDlgItemText(CBalQueryDlg::IDC_START_DAY, "01");
    dlg->SetDlgItemText(CBalQueryDlg::IDC_END_MONTH, "03");
    dlg->SetDlgItemText(CBalQueryDlg::IDC_END_DAY, "31");
    dlg->SetDlgItemText(CBalQueryDlg::IDC_ACCOUNT, "1");
    dlg->Item<QRadioButton>(CBalQueryDlg::IDC_TURNOVER)->click();
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  auto* balance = qobject_cast<CZwFaShengEDoc*>(ledger.OpenEntry(126, 0, {}));
  ASSERT_NE(balance, nullptr) << LastMessage();
  const int closing = balance->FindShownColumn(CZwFaShengEDoc::kCloseAmount);
  ASSERT_GE(closing, 0);
  ASSERT_EQ(balance->m_arRows.size(), 2u);
  EXPECT_DOUBLE_EQ(StrToDouble(balance->m_arRows[0][static_cast<std::size_t>(closing)]), 1004.94);
  EXPECT_DOUBLE_EQ(StrToDouble(balance->m_arRows[1][static_cast<std::size_t>(closing)]), 500.83);

  // A new view of the table may post again.
  view->window()->close();
  QApplication::processEvents();
  WhenShown<CInterestDlg>([&](CInterestDlg* dlg) {
    QTest::mouseClick(dlg->Item<QPushButton>(CInterestDlg::IDC_OK), Qt::LeftButton);
  });
  view = OpenTable();
  ASSERT_NE(view, nullptr);
  view->SetCaretCell(0, 0, 0, "TEXT");
  EXPECT_TRUE(view->IsCommandEnabled(CQzlvView3::kPost));
  // All levels: the whole tree, indented names, no total line.
  view->onCommand(CQzlvView3::kAllLevels);
  doc = view->GetDoc();
  EXPECT_TRUE(view->IsCommandChecked(CQzlvView3::kAllLevels));
  EXPECT_EQ(view->m_nFootFormRows, 0);
  ASSERT_EQ(doc->m_arRows.size(), 4u);
  EXPECT_EQ(view->RowCode(1), "1-1");
  EXPECT_EQ(doc->m_arRows[1][static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc3::kName))], "  活期");
  view->window()->resize(900, 500);
  QApplication::processEvents();
  view->window()->grab().save("/tmp/qz_view128_all.png");
  // The context menu offers the table's items, 记账 among them.
  platform::Menu menu = {platform::MenuItem::command(platform::cmd::EditCut, "剪切"),
                         platform::MenuItem::command(platform::cmd::EditSelectAll, "全选")};
  view->PrepareContextMenu(&menu);
  std::vector<int> ids;
  for (const auto& item : menu) ids.push_back(item.id);
  const std::vector<int> expected = {CQzlvView3::kEnter, CQzlvView3::kBack, 0, CQzlvView3::kNextLevel,
                                     CQzlvView3::kAllLevels, 0, CQzlvView3::kStatusB, CQzlvView3::kStatusA,
                                     CQzlvView3::kDropZero, 0, CQzlvView3::kFind, 0, CQzlvView3::kPost, 0,
                                     platform::cmd::EditCut, CQzlvView3::kRefresh, platform::cmd::EditSelectAll};
  EXPECT_EQ(ids, expected);
}

TEST_F(InterestApp, APostingThatWritesNothingIsNotReportedAsDone) {
  // The code column shown, as the user sets it in the template.
  CQzlvView3* view = ReopenWithColumns(
      {"Update QzFormFormula Set nType=102 Where nFlag=128 And nType=2"}, [&](CInterestDlg* dlg) {
        Type(dlg, CInterestDlg::IDC_END_MONTH, "3");
        Type(dlg, CInterestDlg::IDC_END_DAY, "31");
      });
  ASSERT_NE(view, nullptr) << LastMessage();
  platform::db::Database& db = *QzGetApp().GetYearDatabase();
  CQzlvDoc3* doc = view->GetDoc();
  ASSERT_GE(doc->FindShownColumn(CQzlvDoc3::kCode), 0);
  auto post = [&] {
    WhenShown<CInterestPostDlg>([&](CInterestPostDlg* dlg) {
      QTest::mouseClick(dlg->Item<QPushButton>(CInterestPostDlg::IDC_OK), Qt::LeftButton);
    });
    messages.shown.clear();
    view->onCommand(CQzlvView3::kPost);
  };
  auto count = [&] {
    return xm_test::Rows(db, "Select Count(*) From PX Where MRY='利息'").front();
  };

  // The top level: 1 has sub-accounts, 2 has no interest; nothing is
  // written, and the user is told so rather than "记账完毕！".
  ASSERT_EQ(doc->m_arRows.size(), 2u);
  ASSERT_TRUE(view->IsCommandEnabled(CQzlvView3::kPost));
  post();
  EXPECT_EQ(count(), "0");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "没有写入任何记录。\n以下账户没有记账：\n1 有下级账户\n2 利息为零");
  EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Warning);
  // Nothing was posted: the view may still post, here the whole tree.
  EXPECT_TRUE(view->IsCommandEnabled(CQzlvView3::kPost));
  view->onCommand(CQzlvView3::kAllLevels);
  ASSERT_EQ(doc->m_arRows.size(), 4u);
  post();
  EXPECT_EQ(count(), "2");
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, "记账完毕！");
  EXPECT_EQ(messages.shown[1].text, "以下账户没有记账：\n1 有下级账户\n2 利息为零");
  EXPECT_FALSE(view->IsCommandEnabled(CQzlvView3::kPost));

  // A table without any account row (an account whose sub-accounts have
  // no interest, left out): the same, nothing reported as done.
  view->window()->close();
  QApplication::processEvents();
  xm_test::Exec(db, {Account("3", "保证金"), Account("3-1", "押金")});
  WhenShown<CInterestDlg>([&](CInterestDlg* dlg) {
    Type(dlg, CInterestDlg::IDC_ACCOUNT, "3");
    dlg->Item<QCheckBox>(CInterestDlg::IDC_DROP_ZERO)->setChecked(true);
    QTest::mouseClick(dlg->Item<QPushButton>(CInterestDlg::IDC_OK), Qt::LeftButton);
  });
  view = OpenTable();
  ASSERT_NE(view, nullptr) << LastMessage();
  post();
  EXPECT_EQ(count(), "2");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "没有写入任何记录。");
  EXPECT_TRUE(view->IsCommandEnabled(CQzlvView3::kPost));
}

// A second window of the interest table follows the levels the first one
// moves to: all the rows, and the total row only while one level is listed.
TEST_F(InterestApp, SecondWindowFollowsTheLevelsOfTheFirst) {
  WhenShown<CInterestDlg>([&](CInterestDlg* dlg) {
    QTest::mouseClick(dlg->Item<QPushButton>(CInterestDlg::IDC_OK), Qt::LeftButton);
  });
  CQzlvView3* view = OpenTable();
  ASSERT_NE(view, nullptr) << LastMessage();
  CQzlvDoc3* doc = view->GetDoc();
  platform::DocTemplate* t = doc->docTemplate();
  ASSERT_NE(t, nullptr);
  t->initialUpdateFrame(t->createNewFrame(doc, nullptr), doc, true);
  QApplication::processEvents();
  CQzlvView3* other = nullptr;
  for (platform::ScrollView* v : doc->views())
    if (v != view) other = dynamic_cast<CQzlvView3*>(v);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(doc->m_arRows.size(), 2u);  // 1 and 2
  for (int command : {CQzlvView3::kAllLevels, CQzlvView3::kRefresh, CQzlvView3::kNextLevel}) {
    SCOPED_TRACE(command);
    view->onCommand(command);
    EXPECT_EQ(other->m_nBodyRows, static_cast<int>(doc->m_arRows.size()));
    EXPECT_EQ(other->m_nFootFormRows, view->m_nFootFormRows);
  }
  view->onCommand(CQzlvView3::kAllLevels);
  EXPECT_EQ(doc->m_arRows.size(), 4u);
  EXPECT_EQ(other->m_nBodyRows, 4);
  EXPECT_EQ(other->m_nFootFormRows, 0);
}

// The table posted from one window is not posted again from a second
// window of it (窗口 → 新建窗口): both show the same interest, which would
// go into the books twice. A window opened after the posting may not post
// either; another opening of the table computes anew and may (above).
TEST_F(InterestApp, ASecondWindowDoesNotPostTheTableAgain) {
  CQzlvView3* view = ReopenAccountOneToMarch();
  ASSERT_NE(view, nullptr) << LastMessage();
  platform::db::Database& db = *QzGetApp().GetYearDatabase();
  CQzlvDoc3* doc = view->GetDoc();
  ASSERT_EQ(doc->m_arRows.size(), 2u);  // 1-1 and 1-2
  auto* before = testsupport::OpenSecondWindow<CQzlvView3>(doc);
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(before->IsCommandEnabled(CQzlvView3::kPost));
  WhenShown<CInterestPostDlg>([&](CInterestPostDlg* dlg) {
    QTest::mouseClick(dlg->Item<QPushButton>(CInterestPostDlg::IDC_OK), Qt::LeftButton);
  });
  view->onCommand(CQzlvView3::kPost);
  EXPECT_EQ(LastMessage(), "记账完毕！");
  EXPECT_EQ(xm_test::Rows(db, "Select Count(*) From PX Where MRY='利息'").front(), "2");
  testsupport::OpenSecondWindow<CQzlvView3>(doc);
  auto* after = dynamic_cast<CQzlvView3*>(doc->views().back());
  ASSERT_EQ(doc->views().size(), 3u);
  ASSERT_NE(after, nullptr);
  for (CQzlvView3* v : {view, before, after}) EXPECT_FALSE(v->IsCommandEnabled(CQzlvView3::kPost));
}

// The table left open while a record of one of its accounts is changed in
// the entry by account and saved: 记账 posts nothing, since the interest
// shown is no longer that of the records, and says so (it posted the old
// interest as done); after 刷新 it posts the interest of the records.
class InterestAfterEntry : public InterestApp {
 protected:
  void SetUp() override {
    XmRegisterEntryFactories();
    InterestApp::SetUp();
  }
  // The interest of each row, by code.
  static std::vector<std::string> Interests(CQzlvDoc3* doc) {
    std::vector<std::string> out;
    const int code = doc->FindShownColumn(CQzlvDoc3::kCode);
    for (const auto& row : doc->m_arRows)
      out.push_back(row[static_cast<std::size_t>(code)] + "|" +
                    row[static_cast<std::size_t>(doc->m_nColNum + CQzlvDoc3::kExtraInterest)]);
    return out;
  }
  void Post(CQzlvView3* view) {
    WhenShown<CInterestPostDlg>([&](CInterestPostDlg* dlg) {
      QTest::mouseClick(dlg->Item<QPushButton>(CInterestPostDlg::IDC_OK), Qt::LeftButton);
    });
    view->onCommand(CQzlvView3::kPost);
  }
};

TEST_F(InterestAfterEntry, ATableComputedBeforeAnEntryIsNotPosted) {
  QzGetApp().GetYearDatabase()->execute("Update PX Set OPNO='102'");
  CQzlvView3* view = ReopenAccountOneToMarch();
  ASSERT_NE(view, nullptr) << LastMessage();
  platform::db::Database& db = *QzGetApp().GetYearDatabase();
  CQzlvDoc3* doc = view->GetDoc();
  ASSERT_EQ(doc->m_arRows.size(), 2u);  // 1-1 and 1-2
  const std::vector<std::string> before = Interests(doc);

  // 1 March of 1-2 (the operator's own record): 500 becomes 800 in the
  // entry by account.
  auto* entry = dynamic_cast<CQzlvDoc1*>(ledger.OpenEntry(120, 0, {"202603", "1-2"}));
  ASSERT_NE(entry, nullptr) << LastMessage();
  auto* entryView = dynamic_cast<CQzlvView1*>(entry->firstView());
  ASSERT_NE(entryView, nullptr);
  const int debit = entry->FindShownColumn(CQzlvDoc1::kDebit);
  entryView->setFocus();
  entryView->SetCaretCell(0, debit, 3, "TEXT");
  for (int i = 0; i < 3; ++i) QTest::keyClick(entryView, Qt::Key_Backspace);
  QTest::keyClicks(entryView, "800");
  entryView->SetCaretCell(0, entry->FindShownColumn(CQzlvDoc1::kSummary), 0, "TEXT");
  ASSERT_TRUE(entry->doFileSave()) << LastMessage();
  ASSERT_EQ(xm_test::Rows(db, "Select T,MY From PX Where KNO='1-2' Order By T"),
            (std::vector<std::string>{"20260301|800.0"}));

  Post(view);
  EXPECT_EQ(LastMessage(),
            "本表计算利息之后，账簿记录已有变动，表中的利息已不是现在的数字，没有记账。\n"
            "请刷新本表，核对利息后再记账。");
  EXPECT_EQ(xm_test::Rows(db, "Select Count(*) From PX Where MRY='利息'").front(), "0");
  EXPECT_TRUE(view->IsCommandEnabled(CQzlvView3::kPost));

  view->onCommand(CQzlvView3::kRefresh);
  const std::vector<std::string> now = Interests(doc);
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0], before[0]);
  EXPECT_NE(now[1], before[1]);
  Post(view);
  EXPECT_EQ(LastMessage(), "记账完毕！");
  std::vector<std::string> posted;
  for (const std::string& row : now) {
    const std::string amount = row.substr(row.find('|') + 1);
    posted.push_back(row.substr(0, row.find('|')) + "|" +
                     FormatNumber(StrToDouble(amount), 0, 2, 2, 0));
  }
  std::vector<std::string> stored;
  for (const std::string& row :
       xm_test::Rows(db, "Select KNO,MY From PX Where MRY='利息' Order By KNO")) {
    const std::string amount = row.substr(row.find('|') + 1);
    stored.push_back(row.substr(0, row.find('|')) + "|" +
                     FormatNumber(StrToDouble(amount), 0, 2, 2, 0));
  }
  EXPECT_EQ(stored, posted);
}

// With the code column shown and the name column hidden, the code cells
// show the (indented) names; the workbook export writes what is shown.
TEST_F(InterestApp, ExportWritesTheNamesTheCodeColumnShows) {
  CQzlvView3* view =
      ReopenWithColumns({"Update QzFormFormula Set nType=102 Where nFlag=128 And nType=2",
                         "Update QzFormFormula Set nType=3 Where nFlag=128 And nType=103"},
                        [](CInterestDlg*) {});
  ASSERT_NE(view, nullptr) << LastMessage();
  CQzlvDoc3* doc = view->GetDoc();
  view->onCommand(CQzlvView3::kAllLevels);
  const int code = doc->FindShownColumn(CQzlvDoc3::kCode);
  ASSERT_EQ(code, 0);
  ASSERT_LT(doc->FindShownColumn(CQzlvDoc3::kName), 0);
  ASSERT_EQ(doc->m_arRows.size(), 4u);
  EXPECT_EQ(view->RowCode(1), "1-1");  // the cell keeps the code
  EXPECT_EQ(view->GetShownCellText(1, code), "  活期");
  const std::string path = home.home() + "/利息计算表.xlsx";
  ASSERT_TRUE(view->ExportExcel(path)) << view->GetExportError();
  const std::string strings = qztest::unzipMember(path, "xl/sharedStrings.xml");
  for (const char* name : {"存款", "活期", "定期", "借款"})
    EXPECT_NE(strings.find(name), std::string::npos) << name << "\n" << strings;
  EXPECT_EQ(strings.find(">1-1<"), std::string::npos) << strings;
}

// 取消 pressed in the progress window while the interest of the whole tree
// is computed stops it: the table shows no interest of part of the accounts
// (which 记账 would post as if it were all), the user is told it was
// cancelled, and the next 刷新 computes every account.
TEST_F(InterestApp, CancelInTheProgressWindowLeavesNoPartTable) {
  WhenShown<CInterestDlg>([&](CInterestDlg* dlg) {
    QTest::mouseClick(dlg->Item<QPushButton>(CInterestDlg::IDC_OK), Qt::LeftButton);
  });
  CQzlvView3* view = OpenTable();
  ASSERT_NE(view, nullptr) << LastMessage();
  CQzlvDoc3* doc = view->GetDoc();
  ASSERT_EQ(doc->m_arRows.size(), 2u);
  testsupport::PressCancel progress;
  platform::ScopedProgressSink scopedProgress(&progress);
  progress.atPosition = 2;
  const std::size_t before = messages.shown.size();
  view->onCommand(CQzlvView3::kAllLevels);  // four accounts: the progress window shows
  ASSERT_EQ(messages.shown.size(), before + 1);
  EXPECT_EQ(LastMessage(), "操作已被用户取消。");
  EXPECT_EQ(progress.dialog(), nullptr);
  ASSERT_EQ(doc->m_arRows.size(), 1u);  // the blank row of an empty table
  EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc3::kName))], "");
  progress.atPosition = -1;
  view->OnRefresh();
  EXPECT_EQ(messages.shown.size(), before + 1) << LastMessage();
  const int nameCol = doc->FindShownColumn(CQzlvDoc3::kName);
  ASSERT_GE(nameCol, 0);
  std::string names;
  for (const auto& row : doc->m_arRows) names += row[static_cast<std::size_t>(nameCol)] + "|";
  EXPECT_EQ(names, "存款|  活期|  定期|借款|");
}

}  // namespace
