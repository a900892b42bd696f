// The interest table opened twice from the module box: parameters accepted
// in an open window survive a second opening that is cancelled, and the
// context menu shows which of its switches are on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <map>
#include <string>
#include <vector>

#include "books/books_module.h"
#include "books/interest_dlg.h"
#include "books/qzlv_doc3.h"
#include "books/tests/books_fixture.h"
#include "books/zw_tables_install.h"
#include "forms/qz_doc.h"
#include "forms/qz_template_list.h"
#include "foundation/qz_sys_cs.h"
#include "ledger/xm_data_type.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/tests/qz_program_fixture.h"
#include "ui/qz_edit.h"

namespace {

using books_test::Account;
using books_test::Rec;
using qzprog::WhenShown;

class InterestTwice : public qzprog::ProgramTest<> {
 protected:
  void SetUp() override {
    MakeFolder("单位乙");
    {
      platform::db::Database db;
      xm_test::MakeYearFile(db, yearFile, 2026);
      xm_test::Exec(db, {Account("1", "存款"), Account("1-1", "活期"), Account("2", "借款")});
      for (const char* power : {"0201", "0206", "0208", "0213"})
        db.execute(std::string("Insert Into PWR(OPNO,PWR) Values('102','") + power + "')");
      db.execute(books_test::Insert(Rec{"20260101", "", "1-1", 1, 1000}, 1));
    }
    MakeApp();
    clock.time = {2026, 4, 20, 9, 0, 0, 1};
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

  // Opens the entry; the dialog step answers it. The newest table's view,
  // or null.
  CQzlvView3* Open(std::function<void(CInterestDlg*)> step) {
    bool asked = false;
    WhenShown<CInterestDlg>([&](CInterestDlg* dlg) {
      asked = true;
      step(dlg);
    });
    const int before = static_cast<int>(frame->findChildren<CQzlvView3*>().size());
    list->SelectEntry(128, 0);
    list->OnOpenItem();
    QApplication::processEvents();
    EXPECT_TRUE(asked);
    auto views = frame->findChildren<CQzlvView3*>();
    return views.size() > before ? views.back() : nullptr;
  }

  static void SetRate(CInterestDlg* dlg, const QString& rate) {
    auto* edit = dlg->Item<CQzEdit>(CInterestDlg::IDC_RATE);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QInputMethodEvent commit;
    commit.setCommitString(rate);
    QApplication::sendEvent(edit, &commit);
  }

  // Closes the table's document window (not the main window).
  static void CloseTable(CQzlvView3* view) {
    QWidget* w = view;
    while (w && !qobject_cast<QMdiSubWindow*>(w)) w = w->parentWidget();
    ASSERT_NE(w, nullptr);
    w->close();
    QApplication::processEvents();
  }

  static void Accept(CInterestDlg* dlg) {
    QTest::mouseClick(dlg->Item<QPushButton>(CInterestDlg::IDC_OK), Qt::LeftButton);
  }

  CXmDataType ledger;
  CQzMainFrm* frame = nullptr;
  CQzTemplateList* list = nullptr;
};

TEST_F(InterestTwice, RateAcceptedInAnOpenTableOutlivesACancelledSecondOpening) {
  CQzlvView3* first = Open([](CInterestDlg* dlg) {
    SetRate(dlg, "0.5");
    Accept(dlg);
  });
  ASSERT_NE(first, nullptr) << LastMessage();
  EXPECT_DOUBLE_EQ(first->GetDoc()->m_dRate, 0.5);

  // While the table is open the entry is opened again and cancelled: the
  // dialog proposes what the open table accepted.
  std::string shown;
  EXPECT_EQ(Open([&](CInterestDlg* dlg) {
              shown = dlg->GetDlgItemText(CInterestDlg::IDC_RATE);
              dlg->reject();
            }),
            nullptr);
  EXPECT_EQ(shown, "0.5");

  // Closing the table keeps its rate for the next opening.
  CloseTable(first);
  shown.clear();
  EXPECT_EQ(Open([&](CInterestDlg* dlg) {
              shown = dlg->GetDlgItemText(CInterestDlg::IDC_RATE);
              dlg->reject();
            }),
            nullptr);
  EXPECT_EQ(shown, "0.5");
}

// A business year from 26 December 2025 to 25 December 2026: the period
// first proposed is that year, and the posting proposes its last day, which
// it accepts, rather than 31 December 2026, after the year end.
TEST_F(InterestTwice, FirstPeriodIsTheBusinessYearAndItsEndPosts) {
  xm_test::Exec(*app->GetYearDatabase(),
                {"Update SysCsTab Set CsVal='20251226' Where Cs=4 And CsN=1",
                 "Update SysCsTab Set CsVal='20261225' Where Cs=4 And CsN=13"});
  std::string shown;
  CQzlvView3* view = Open([&](CInterestDlg* dlg) {
    for (int id :
         {CInterestDlg::IDC_START_YEAR, CInterestDlg::IDC_START_MONTH, CInterestDlg::IDC_START_DAY,
          CInterestDlg::IDC_END_YEAR, CInterestDlg::IDC_END_MONTH, CInterestDlg::IDC_END_DAY})
      shown += dlg->GetDlgItemText(id) + (id == CInterestDlg::IDC_END_DAY ? "" : "/");
    Accept(dlg);
  });
  EXPECT_EQ(shown, "2025/12/26/2026/12/25");
  ASSERT_NE(view, nullptr) << LastMessage();
  // The posting dialog as 记账 opens it, on the table's end date.
  CInterestPostDlg post(view->GetDoc()->m_pDatabase, view->GetDoc()->m_strEndDate);
  post.show();
  QApplication::processEvents();
  const std::string proposed = post.GetDlgItemText(CInterestPostDlg::IDC_YEAR) + "-" +
                               post.GetDlgItemText(CInterestPostDlg::IDC_MONTH) + "-" +
                               post.GetDlgItemText(CInterestPostDlg::IDC_DAY);
  const std::size_t before = messages.shown.size();
  QTest::mouseClick(post.Item<QPushButton>(CInterestPostDlg::IDC_OK), Qt::LeftButton);
  EXPECT_EQ(proposed, "2026-12-25");
  EXPECT_EQ(post.result(), QDialog::Accepted)
      << (messages.shown.size() > before ? messages.shown.back().text : "");
  CloseTable(view);
}

// A period ending after the business year: remembered from a year whose
// months follow calendar months (to 31 December) and opened in a business
// year ending on 25 December, or typed over the year end in a calendar
// year. 记账 proposes the year's last day, which it then accepts, not the
// period's end, which it refuses.
TEST_F(InterestTwice, PostingAPeriodEndingAfterTheYearProposesTheYearEnd) {
  const struct {
    std::string first, last;  // the business year; empty: calendar months
    std::string typedEnd;     // the end year typed, or none
    std::string shownPeriod, proposed;
  } cases[] = {
      {"20251226", "20261225", "", "2026/01/01/2026/12/31", "2026-12-25"},
      {"", "", "2027", "2026/01/01/2027/12/31", "2026-12-31"},
  };
  // The code column shown in the template (made at the first opening),
  // which posting needs.
  CQzlvView3* made = Open([](CInterestDlg* dlg) { Accept(dlg); });
  ASSERT_NE(made, nullptr) << LastMessage();
  CloseTable(made);
  xm_test::Exec(*app->GetYearDatabase(),
                {"Update QzFormFormula Set nType=102 Where nFlag=128 And nType=2",
                 "Update QzFormTopWord Set nCol1=nCol1+1,nCol2=nCol2+1 Where nFlag=128",
                 "Insert Into QzFormTopWord(nFlag,nForm,nCol1,nRow1,nCol2,nRow2,sWords) "
                 "Values(128,0,1,1,1,1,'账户代码')"});
  platform::db::Database* param = QzGetParamDatabase();
  ASSERT_NE(param, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    if (!c.first.empty())
      xm_test::Exec(*app->GetYearDatabase(),
                    {"Update SysCsTab Set CsVal='" + c.first + "' Where Cs=4 And CsN=1",
                     "Update SysCsTab Set CsVal='" + c.last + "' Where Cs=4 And CsN=13"});
    CQzSysCs(param).ReplaceList(
        kQzRememberedTextsGroup, 128, 0,
        {"2025", "01", "01", "2025", "12", "31", "", "0.3", "1", "1", "0", "0", "0", "1", "0"},
        param);
    std::string shown;
    CQzlvView3* view = Open([&](CInterestDlg* dlg) {
      if (!c.typedEnd.empty()) {
        auto* edit = dlg->Item<CQzEdit>(CInterestDlg::IDC_END_YEAR);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(c.typedEnd));
      }
      for (int id : {CInterestDlg::IDC_START_YEAR, CInterestDlg::IDC_START_MONTH,
                     CInterestDlg::IDC_START_DAY, CInterestDlg::IDC_END_YEAR,
                     CInterestDlg::IDC_END_MONTH, CInterestDlg::IDC_END_DAY})
        shown += dlg->GetDlgItemText(id) + (id == CInterestDlg::IDC_END_DAY ? "" : "/");
      Accept(dlg);
    });
    EXPECT_EQ(shown, c.shownPeriod);
    ASSERT_NE(view, nullptr) << LastMessage();
    std::string proposed;
    bool accepted = false;
    WhenShown<CInterestPostDlg>([&](CInterestPostDlg* dlg) {
      proposed = dlg->GetDlgItemText(CInterestPostDlg::IDC_YEAR) + "-" +
                 dlg->GetDlgItemText(CInterestPostDlg::IDC_MONTH) + "-" +
                 dlg->GetDlgItemText(CInterestPostDlg::IDC_DAY);
      QTest::mouseClick(dlg->Item<QPushButton>(CInterestPostDlg::IDC_OK), Qt::LeftButton);
      accepted = !dlg->isVisible();
      if (!accepted) dlg->reject();  // refused
    });
    ASSERT_TRUE(view->IsCommandEnabled(CQzlvView3::kPost));
    view->onCommand(CQzlvView3::kPost);
    EXPECT_EQ(proposed, c.proposed);
    EXPECT_TRUE(accepted) << LastMessage();
    CloseTable(view);
    // The next case starts from a period remembered from a calendar year.
    xm_test::Exec(*app->GetYearDatabase(),
                  {"Update SysCsTab Set CsVal='20260101' Where Cs=4 And CsN=1",
                   "Update SysCsTab Set CsVal='20261231' Where Cs=4 And CsN=13"});
  }
}

// A business year from 26 December 2025 to 25 December 2026: a period from
// its first day opens again from that day, not from 26 December 2026 (after
// its end, which the dialog refused); a period stored in another year still
// opens in the file's year.
TEST_F(InterestTwice, APeriodFromTheBusinessYearsFirstDayOpensAgainAsAccepted) {
  xm_test::Exec(*app->GetYearDatabase(),
                {"Update SysCsTab Set CsVal='20251226' Where Cs=4 And CsN=1",
                 "Update SysCsTab Set CsVal='20261225' Where Cs=4 And CsN=13"});
  auto period = [](CInterestDlg* dlg) {
    std::string text;
    for (int id :
         {CInterestDlg::IDC_START_YEAR, CInterestDlg::IDC_START_MONTH, CInterestDlg::IDC_START_DAY,
          CInterestDlg::IDC_END_YEAR, CInterestDlg::IDC_END_MONTH, CInterestDlg::IDC_END_DAY})
      text += dlg->GetDlgItemText(id) + (id == CInterestDlg::IDC_END_DAY ? "" : "/");
    return text;
  };
  auto type = [](CInterestDlg* dlg, int id, const char* text) {
    auto* edit = dlg->Item<CQzEdit>(id);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  };
  CQzlvView3* first = Open([&](CInterestDlg* dlg) {
    type(dlg, CInterestDlg::IDC_START_YEAR, "2025");
    type(dlg, CInterestDlg::IDC_START_MONTH, "12");
    type(dlg, CInterestDlg::IDC_START_DAY, "26");
    type(dlg, CInterestDlg::IDC_END_MONTH, "3");
    type(dlg, CInterestDlg::IDC_END_DAY, "25");
    Accept(dlg);
  });
  ASSERT_NE(first, nullptr) << LastMessage();
  EXPECT_EQ(first->GetDoc()->m_strStartDate, "20251226");
  CloseTable(first);

  std::string shown;
  CQzlvView3* again = Open([&](CInterestDlg* dlg) {
    shown = period(dlg);
    Accept(dlg);
    if (dlg->isVisible()) dlg->reject();  // the period refused
  });
  EXPECT_EQ(shown, "2025/12/26/2026/03/25");
  ASSERT_NE(again, nullptr) << LastMessage();
  EXPECT_EQ(again->GetDoc()->m_strStartDate, "20251226");
  CloseTable(again);

  // Periods remembered from other years' files (the texts are kept in
  // the parameter file): placed in this business year, a leap day as the
  // month's last day.
  platform::db::Database* param = QzGetParamDatabase();
  ASSERT_NE(param, nullptr);
  const struct {
    std::vector<std::string> stored;
    std::string shown;
  } cases[] = {
      {{"2024", "12", "26", "2025", "03", "25"}, "2025/12/26/2026/03/25"},
      {{"2024", "02", "01", "2024", "02", "29"}, "2026/02/01/2026/02/28"},
      {{"2005", "03", "15", "2005", "04", "30"}, "2026/03/15/2026/04/30"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts;
    CQzSysCs(param).ReadList(kQzRememberedTextsGroup, 128, 0, texts, param);
    ASSERT_EQ(texts.size(), 15u);
    std::copy(c.stored.begin(), c.stored.end(), texts.begin());
    CQzSysCs(param).ReplaceList(kQzRememberedTextsGroup, 128, 0, texts, param);
    shown.clear();
    EXPECT_EQ(Open([&](CInterestDlg* dlg) {
                shown = period(dlg);
                dlg->reject();
              }),
              nullptr);
    EXPECT_EQ(shown, c.shown) << c.stored[0] << c.stored[1] << c.stored[2];
  }
}

// A rate typed with five decimals opens again as typed, not rounded to
// four (which the table would also print in its head).
TEST_F(InterestTwice, ARateWithFiveDecimalsOpensAgainAsTyped) {
  CQzlvView3* first = Open([](CInterestDlg* dlg) {
    SetRate(dlg, "0.00015");
    Accept(dlg);
  });
  ASSERT_NE(first, nullptr) << LastMessage();
  EXPECT_DOUBLE_EQ(first->GetDoc()->m_dRate, 0.00015);
  CloseTable(first);
  std::string shown;
  CQzlvView3* second = Open([&](CInterestDlg* dlg) {
    shown = dlg->GetDlgItemText(CInterestDlg::IDC_RATE);
    Accept(dlg);
  });
  EXPECT_EQ(shown, "0.00015");
  ASSERT_NE(second, nullptr) << LastMessage();
  EXPECT_DOUBLE_EQ(second->GetDoc()->m_dRate, 0.00015);
  CloseTable(second);
}

TEST_F(InterestTwice, TwoOpenTablesKeepTheLaterAcceptedRate) {
  CQzlvView3* first = Open([](CInterestDlg* dlg) {
    SetRate(dlg, "0.5");
    Accept(dlg);
  });
  ASSERT_NE(first, nullptr) << LastMessage();
  CQzlvView3* second = Open([](CInterestDlg* dlg) {
    EXPECT_EQ(dlg->GetDlgItemText(CInterestDlg::IDC_RATE), "0.5");
    SetRate(dlg, "0.7");
    Accept(dlg);
  });
  ASSERT_NE(second, nullptr) << LastMessage();
  // Closed in either order, the rate last accepted is the one kept.
  CloseTable(first);
  CloseTable(second);
  std::string shown;
  Open([&](CInterestDlg* dlg) {
    shown = dlg->GetDlgItemText(CInterestDlg::IDC_RATE);
    dlg->reject();
  });
  EXPECT_EQ(shown, "0.7");
}

// The actions of the view's context menu by text: checkable and checked.
std::map<std::string, std::pair<bool, bool>> ContextMenuChecks(CQzlvView3* view) {
  std::map<std::string, std::pair<bool, bool>> out;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return;
    shown = true;
    for (QAction* a : popup->actions())
      if (!a->isSeparator()) out[a->text().toStdString()] = {a->isCheckable(), a->isChecked()};
    popup->close();
  });
  const QPoint p(20, 20);
  QContextMenuEvent ev(QContextMenuEvent::Mouse, p, view->viewport()->mapToGlobal(p));
  QApplication::sendEvent(view->viewport(), &ev);
  EXPECT_TRUE(shown) << "context menu not shown";
  return out;
}

TEST_F(InterestTwice, ContextMenuShowsWhichSwitchesAreOn) {
  CQzlvView3* view = Open([](CInterestDlg* dlg) { Accept(dlg); });
  ASSERT_NE(view, nullptr) << LastMessage();
  view->window()->resize(900, 500);
  QApplication::processEvents();
  using On = std::pair<bool, bool>;
  auto checks = ContextMenuChecks(view);
  EXPECT_EQ(checks["下级同级账户"], On(true, true));
  EXPECT_EQ(checks["所有下级账户"], On(true, false));
  EXPECT_EQ(checks["含本账户账簿记录"], On(true, true));
  EXPECT_EQ(checks["含对方账户账簿记录"], On(true, false));
  EXPECT_EQ(checks["去掉利息为零的账户"], On(true, false));
  EXPECT_EQ(checks["打印奇数页"], On(true, false));

  // Switched from the menu's commands, the marks follow.
  view->onCommand(CQzlvView3::kAllLevels);
  view->onCommand(CQzlvView3::kDropZero);
  view->onCommand(CQzlvView3::kStatusB);
  view->onCommand(kQzCmdPrintEven);
  checks = ContextMenuChecks(view);
  EXPECT_EQ(checks["下级同级账户"], On(true, false));
  EXPECT_EQ(checks["所有下级账户"], On(true, true));
  EXPECT_EQ(checks["含本账户账簿记录"], On(true, false));
  EXPECT_EQ(checks["去掉利息为零的账户"], On(true, true));
  EXPECT_EQ(checks["打印偶数页"], On(true, true));
  // Plain commands stay plain.
  EXPECT_EQ(checks["刷新"].first, false);
}

}  // namespace
