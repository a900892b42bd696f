// The currency and rate dialogs from the running program: command 43501
// opens 863; currencies and rates are added, changed and refused through
// dialogs 865 and 864; currencies travel through the clipboard into the
// dialog of another year file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "forms/form_resources.h"
#include "foundation/qz_clipboard.h"
#include "foundation/tests/temp_home.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/wb_currency_dlg.h"
#include "ledger/xm_commands.h"
#include "ledger/xm_data_type.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/active_window.h"
#include "testsupport/scaled_child.h"
#include "ui/qz_edit.h"

namespace {

namespace fs = std::filesystem;
using qzprog::Click;
using qzprog::WhenShown;
using xm_test::Rows;

CQzEdit* Edit(CQzDlg* dlg, int id) { return qobject_cast<CQzEdit*>(dlg->GetDlgItem(id)); }

// Replaces an edit's text as the user would: select all, then type.
void TypeCurrencyField(CQzDlg* dlg, int id, const QString& text) {
  CQzEdit* edit = Edit(dlg, id);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  // Each character as a key press carrying its text (QTest's own clicks
  // know ASCII keys only).
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(edit, &release);
  }
}

void FocusList(CQzListCtrl* list) {
  list->window()->activateWindow();
  list->reportView()->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
}

// The program's application, with the operation log kept in memory.
class LogApp : public CQzlvApp {
 public:
  void WriteLog(int operation, const std::string& note) override {
    if (failure) failure();
    logs.emplace_back(operation, note);
  }
  bool Logged(int operation, const std::string& note) const {
    return std::find(logs.begin(), logs.end(), std::pair{operation, note}) != logs.end();
  }
  std::vector<std::pair<int, std::string>> logs;
  // When set, writing a log entry fails with it (the log busy, a full disk).
  std::function<void()> failure;
};

class CurrencyDialogs : public qzprog::ProgramTest<LogApp> {
 protected:
  void SetUp() override {
    MakeFolder("单位甲");
    otherFile = folder + "/2027.lvd";
    for (auto [path, year] : {std::pair{yearFile, 2026}, std::pair{otherFile, 2027}}) {
      platform::db::Database db;
      xm_test::MakeYearFile(db, path, year);
    }
    // Made after the files: making a year file runs an application of its own.
    MakeApp();
    clock.time = {2026, 3, 15, 9, 0, 0, 0};
    app->m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
    for (auto& [id, action] : XmCommandActions()) app->SetCommandAction(id, action);
    ASSERT_TRUE(StartProgram());
  }

  std::string otherFile;
  CXmDataType ledger;
};

TEST_F(CurrencyDialogs, CommandOpensTheDialogAndEveryChangeIsKept) {
  ASSERT_TRUE(app->queryCommand(kXmCurrencyCommand).enabled);
  bool shown = false;
  WhenShown<CQzCurrencyDlg>([&](CQzCurrencyDlg* dlg) {
    shown = true;
    EXPECT_EQ(dlg->windowTitle().toStdString(), "外币币种设置...");
    EXPECT_EQ(dlg->m_pCurrencies->GetItemCount(), 0);

    // ---- a currency through dialog 865, with its refusals ----
    std::string proposed;
    WhenShown<CCurrencyDlg>([&](CCurrencyDlg* add) {
      EXPECT_EQ(add->windowTitle().toStdString(), "增加外币币种...");
      proposed = Edit(add, CCurrencyDlg::IDC_NUMBER)->GetWindowText();
      TypeCurrencyField(add, CCurrencyDlg::IDC_NUMBER, "0");
      Click(add, CCurrencyDlg::IDC_CONFIRM);
      EXPECT_EQ(LastMessage(), "币种代码不能小于1或大于9999，请重输！");
      EXPECT_EQ(messages.shown.back().caption, "Ravonel软件");
      EXPECT_TRUE(add->isVisible());
      // Five digits cannot be typed.
      TypeCurrencyField(add, CCurrencyDlg::IDC_NUMBER, "10000");
      EXPECT_EQ(Edit(add, CCurrencyDlg::IDC_NUMBER)->GetWindowText(), "1000");
      TypeCurrencyField(add, CCurrencyDlg::IDC_NUMBER, "1");
      Click(add, CCurrencyDlg::IDC_CONFIRM);
      EXPECT_EQ(LastMessage(), "币名不能为空，请重输!");
      EXPECT_TRUE(add->isVisible());
      // Blanks only are no name either: stored, they read back empty.
      TypeCurrencyField(add, CCurrencyDlg::IDC_NAME, "   ");
      Click(add, CCurrencyDlg::IDC_CONFIRM);
      EXPECT_EQ(LastMessage(), "币名不能为空，请重输!");
      EXPECT_TRUE(add->isVisible());
      // Wider than 10 GBK bytes: typing stops there, a paste keeps what fits;
      // no quotes.
      TypeCurrencyField(add, CCurrencyDlg::IDC_NAME, "美元美元美元");
      EXPECT_EQ(Edit(add, CCurrencyDlg::IDC_NAME)->GetWindowText(), "美元美元美");
      QApplication::clipboard()->setText(QStringLiteral("一二三四五六"));
      Edit(add, CCurrencyDlg::IDC_NAME)->selectAll();
      Edit(add, CCurrencyDlg::IDC_NAME)->paste();
      EXPECT_EQ(Edit(add, CCurrencyDlg::IDC_NAME)->GetWindowText(), "一二三四五");
      TypeCurrencyField(add, CCurrencyDlg::IDC_NAME, "美'元");
      EXPECT_EQ(Edit(add, CCurrencyDlg::IDC_NAME)->GetWindowText(), "美元");
      // An account that does not exist is refused.
      TypeCurrencyField(add, CCurrencyDlg::IDC_ACCOUNT, "9");
      Click(add, CCurrencyDlg::IDC_CONFIRM);
      EXPECT_EQ(LastMessage(), "汇兑损益科目不存在或非最低明细科目，请重输！");
      TypeCurrencyField(add, CCurrencyDlg::IDC_ACCOUNT, "");
      add->grab().save("/tmp/qz_dlg865.png");
      // The add loop opens the dialog again; the second currency, then cancel.
      WhenShown<CCurrencyDlg>([&](CCurrencyDlg* again) {
        EXPECT_EQ(Edit(again, CCurrencyDlg::IDC_NUMBER)->GetWindowText(), "2");
        TypeCurrencyField(again, CCurrencyDlg::IDC_NUMBER, "1");
        TypeCurrencyField(again, CCurrencyDlg::IDC_NAME, "港币");
        Click(again, CCurrencyDlg::IDC_CONFIRM);
        EXPECT_EQ(LastMessage(), "代码为0001的外币已存在，重新指定代码！");
        EXPECT_TRUE(again->isVisible());
        TypeCurrencyField(again, CCurrencyDlg::IDC_NUMBER, "12");
        Click(again, CCurrencyDlg::IDC_CONFIRM);
        WhenShown<CCurrencyDlg>([&](CCurrencyDlg* third) { Click(third, IDCANCEL); });
      });
      Click(add, CCurrencyDlg::IDC_CONFIRM);
    });
    Click(dlg, CQzCurrencyDlg::IDC_ADD);
    EXPECT_EQ(proposed, "1");
    ASSERT_EQ(dlg->m_pCurrencies->GetItemCount(), 2);
    EXPECT_EQ(dlg->m_pCurrencies->GetItemText(0, 0), "0001");
    EXPECT_EQ(dlg->m_pCurrencies->GetItemText(1, 0), "0012");
    EXPECT_EQ(dlg->m_pCurrencies->GetItemText(1, 1), "港币");
    // The last added row is selected; the rate list follows it.
    EXPECT_EQ(dlg->m_pRates->m_strCurrencyNo, "0012");
    dlg->m_pCurrencies->SelectNumber("0001");
    EXPECT_EQ(dlg->m_pRates->m_strCurrencyNo, "0001");

    // ---- two rates through dialog 864 ----
    FocusList(dlg->m_pRates);
    EXPECT_EQ(dlg->m_nActive, 0);
    EXPECT_TRUE(dlg->GetDlgItem(CQzCurrencyDlg::IDC_ADD)->isEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(CQzCurrencyDlg::IDC_DELETE)->isEnabled());
    WhenShown<CRateDlg>([&](CRateDlg* add) {
      EXPECT_EQ(add->windowTitle().toStdString(), "增加汇率...");
      EXPECT_EQ(Edit(add, CRateDlg::IDC_YEAR)->GetWindowText(), "2026");
      EXPECT_EQ(Edit(add, CRateDlg::IDC_MONTH)->GetWindowText(), "03");
      EXPECT_EQ(Edit(add, CRateDlg::IDC_DAY)->GetWindowText(), "15");
      EXPECT_EQ(Edit(add, CRateDlg::IDC_FOREIGN)->GetWindowText(), "100");
      add->grab().save("/tmp/qz_dlg864.png");
      struct Bad {
        const char *year, *month, *day, *foreign, *base, *message;
      } bad[] = {
          {"1989", "1", "1", "100", "7", "设置的年份不合理，输入一数!"},
          {"2026", "13", "1", "100", "7", "设置的月份不合理，输入一数!"},
          {"2026", "2", "30", "100", "7", "设置的日期不合理，输入一数!"},
          {"2026", "2", "29", "100", "7", "设置的日期不合理，输入一数!"},
          {"2026", "1", "1", "0.00", "7", "外币数不合理，输入一数!"},
          {"2026", "1", "1", "100", "", "本位币数不合理，输入一数!"},
      };
      for (const Bad& b : bad) {
        TypeCurrencyField(add, CRateDlg::IDC_YEAR, b.year);
        TypeCurrencyField(add, CRateDlg::IDC_MONTH, b.month);
        TypeCurrencyField(add, CRateDlg::IDC_DAY, b.day);
        TypeCurrencyField(add, CRateDlg::IDC_FOREIGN, b.foreign);
        TypeCurrencyField(add, CRateDlg::IDC_BASE, b.base);
        Click(add, CRateDlg::IDC_CONFIRM);
        EXPECT_EQ(LastMessage(), b.message) << b.day;
        EXPECT_TRUE(add->isVisible());
      }
      TypeCurrencyField(add, CRateDlg::IDC_FOREIGN, "100");
      TypeCurrencyField(add, CRateDlg::IDC_BASE, "720");
      WhenShown<CRateDlg>([&](CRateDlg* again) {
        TypeCurrencyField(again, CRateDlg::IDC_MONTH, "6");
        TypeCurrencyField(again, CRateDlg::IDC_DAY, "1");
        TypeCurrencyField(again, CRateDlg::IDC_BASE, "710.5");
        WhenShown<CRateDlg>([&](CRateDlg* third) { Click(third, IDCANCEL); });
        Click(again, CRateDlg::IDC_CONFIRM);
      });
      Click(add, CRateDlg::IDC_CONFIRM);
    });
    Click(dlg, CQzCurrencyDlg::IDC_ADD);
    ASSERT_EQ(dlg->m_pRates->GetItemCount(), 2);
    EXPECT_EQ(dlg->m_pRates->GetItemText(0, 0), "20260101");
    EXPECT_EQ(dlg->m_pRates->GetItemText(1, 2), "710.5");
    EXPECT_EQ(dlg->m_pRates->GetItemText(1, 1), "100");

    // ---- moving a rate onto an existing date is refused ----
    FocusList(dlg->m_pRates);
    dlg->m_pRates->SelectDate("20260601");
    WhenShown<CRateDlg>([&](CRateDlg* modify) {
      EXPECT_EQ(modify->windowTitle().toStdString(), "修改汇率...");
      EXPECT_EQ(Edit(modify, CRateDlg::IDC_BASE)->GetWindowText(), "710.50");
      TypeCurrencyField(modify, CRateDlg::IDC_MONTH, "01");
      Click(modify, CRateDlg::IDC_CONFIRM);
      EXPECT_EQ(LastMessage(), "当前设置日期的汇率已存在，重新指定一个日期！");
      EXPECT_TRUE(modify->isVisible());
      Click(modify, IDCANCEL);
    });
    Click(dlg, CQzCurrencyDlg::IDC_MODIFY);
    EXPECT_EQ(Rows(*app->GetYearDatabase(), "Select T,MY2 From Wbr Order By T"),
              (std::vector<std::string>{"20260101|720.0", "20260601|710.5"}));

    dlg->resize(dlg->sizeHint().expandedTo(dlg->size()));
    dlg->grab().save("/tmp/qz_dlg863_rates.png");
    FocusList(dlg->m_pCurrencies);
    EXPECT_EQ(dlg->m_nActive, 1);
    dlg->grab().save("/tmp/qz_dlg863.png");

    // ---- copy; pasting into the same file is refused ----
    dlg->m_pCurrencies->OnCommand(qz_list_cmd::kSelectAll);
    EXPECT_TRUE(dlg->m_pCurrencies->OnCommand(qz_list_cmd::kCopy));
    EXPECT_TRUE(dlg->m_pCurrencies->OnCommand(qz_list_cmd::kPaste));
    EXPECT_EQ(LastMessage(), "不能就地粘贴！");
    EXPECT_EQ(dlg->m_pCurrencies->GetItemCount(), 2);
    Click(dlg, IDCANCEL);
  });
  EXPECT_TRUE(app->dispatchCommand(kXmCurrencyCommand));
  EXPECT_TRUE(shown);

  // The other year file's dialog takes the copied currencies.
  {
    platform::db::Database other;
    ASSERT_TRUE(OpenDaoDatabase(&other, otherFile));
    CQzCurrencyDlg dlg(&other);
    dlg.show();
    QApplication::processEvents();
    EXPECT_TRUE(dlg.m_pCurrencies->OnCommand(qz_list_cmd::kPaste));
    ASSERT_EQ(dlg.m_pCurrencies->GetItemCount(), 2);
    EXPECT_EQ(dlg.m_pCurrencies->GetItemText(1, 1), "港币");
    EXPECT_EQ(dlg.m_pRates->m_strCurrencyNo, "0012");
    dlg.close();
    EXPECT_EQ(Rows(other, "Select WNO,NA From Wbt Order By WNO"),
              (std::vector<std::string>{"0001|美元", "0012|港币"}));
  }

  // Reopened, the year file holds what was typed.
  app->GetYearDatabase()->close();
  platform::db::Database again;
  ASSERT_TRUE(OpenDaoDatabase(&again, yearFile));
  EXPECT_EQ(Rows(again, "Select WNO,NA,HO From Wbt Order By WNO"),
            (std::vector<std::string>{"0001|美元|", "0012|港币|"}));
  EXPECT_EQ(Rows(again, "Select WNO,T,MY1,MY2 From Wbr Order By T"),
            (std::vector<std::string>{"0001|20260101|100.0|720.0", "0001|20260601|100.0|710.5"}));
  // The operation log (operation 20) of each change.
  for (const char* note : {"设置外币(0001)：美元", "设置外币(0012)：港币", "设置外币(0001)的汇率，时间：20260101",
                           "设置外币(0001)的汇率，时间：20260601", "复制外币科目：0001 0012 "})
    EXPECT_TRUE(app->Logged(20, note)) << note;
  EXPECT_FALSE(app->Logged(20, "修改外币(0001)的汇率，时间：20260101"));
}

// At 200% display scaling the arrow between the lists, which points at the
// list that acts, is drawn with the screen's pixels at its place and size,
// not as a small picture stretched. This program runs the check again as a
// child started at that scale.
TEST_F(CurrencyDialogs, TheFocusArrowIsSharpOnAScaledScreen) {
  if (!testsupport::IsScaledChild("QZ_CURRENCY_SCALED")) {
    testsupport::RunScaledChild("QZ_CURRENCY_SCALED",
                                "CurrencyDialogs.TheFocusArrowIsSharpOnAScaledScreen");
    return;
  }
  CQzCurrencyDlg dlg(app->GetYearDatabase());
  dlg.show();
  QApplication::processEvents();
  ASSERT_EQ(dlg.m_pMark->devicePixelRatioF(), 2.0);
  for (CQzListCtrl* list :
       {static_cast<CQzListCtrl*>(dlg.m_pRates), static_cast<CQzListCtrl*>(dlg.m_pCurrencies)}) {
    FocusList(list);
    const QPixmap mark = dlg.m_pMark->pixmap();
    EXPECT_EQ(mark.size(), QSize(58, 32));
    EXPECT_EQ(mark.deviceIndependentSize(), QSizeF(29, 16));
  }
  EXPECT_EQ(dlg.m_nActive, 1);
}

TEST_F(CurrencyDialogs, DeleteRefusesUsedCurrencyWithItsName) {
  platform::db::Database* db = app->GetYearDatabase();
  xm_test::Exec(*db, {xm_test::Account("1", "美元户", "0", "2", "0001"),
                      "Insert Into Wbt(WNO,NA,HO) Values('0001','美元','')",
                      "Insert Into Wbt(WNO,NA,HO) Values('0002','日元','')",
                      "Insert Into Wbt(WNO,NA,HO) Values('0003','欧元','')",
                      "Insert Into Wbr(WNO,T,MY1,MY2) Values('0002','20260101',100,5)"});
  CQzCurrencyDlg dlg(db);
  dlg.show();
  QApplication::processEvents();
  ASSERT_EQ(dlg.m_pCurrencies->GetItemCount(), 3);
  dlg.m_pCurrencies->SelectAll();
  Click(&dlg, CQzCurrencyDlg::IDC_DELETE);
  EXPECT_EQ(LastMessage(), "外币“0001 美元”已被外币账户使用，不能删除！");
  ASSERT_EQ(dlg.m_pCurrencies->GetItemCount(), 1);
  EXPECT_EQ(dlg.m_pCurrencies->GetItemText(0, 0), "0001");
  EXPECT_EQ(Rows(*db, "Select Count(*) From Wbr"), std::vector<std::string>{"0"});
  EXPECT_TRUE(app->Logged(20, "删除外币科目：0002 0003 "));
  // A paste naming a file that is not a year file changes nothing.
  SetClipboardText("复制" + folder + "/none.lvd\n0005\n", 521);
  EXPECT_TRUE(dlg.m_pCurrencies->OnCommand(qz_list_cmd::kPaste));
  EXPECT_NE(LastMessage().find("不能打开数据文件"), std::string::npos);
  EXPECT_EQ(dlg.m_pCurrencies->GetItemCount(), 1);
  dlg.close();
}

// A paste copies only currencies the year file does not have yet: a number
// it already has is not overwritten, one the source no longer has cannot
// be copied, each is said, and only what was copied is logged.
TEST_F(CurrencyDialogs, PasteSaysWhatWasNotCopiedAndLogsOnlyTheCopies) {
  {
    platform::db::Database other;
    ASSERT_TRUE(OpenDaoDatabase(&other, otherFile));
    xm_test::Exec(other, {"Insert Into Wbt(WNO,NA,HO) Values('0001','美元','')",
                          "Insert Into Wbt(WNO,NA,HO) Values('0002','日元','')"});
  }
  platform::db::Database* db = app->GetYearDatabase();
  xm_test::Exec(*db, {"Insert Into Wbt(WNO,NA,HO) Values('0001','美金','')"});
  CQzCurrencyDlg dlg(db);
  dlg.show();
  QApplication::processEvents();
  messages.shown.clear();
  SetClipboardText("复制" + otherFile + "\n0001\n0002\n0009\n", 521);
  EXPECT_TRUE(dlg.m_pCurrencies->OnCommand(qz_list_cmd::kPaste));
  EXPECT_EQ(Rows(*db, "Select WNO,NA From Wbt Order By WNO"),
            (std::vector<std::string>{"0001|美金", "0002|日元"}));
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, "目标对象“0001”已存在，不能覆盖！");
  EXPECT_EQ(messages.shown[1].text, "源对象“0009”已不存在，不能粘贴！");
  EXPECT_TRUE(app->Logged(20, "复制外币科目：0002 "));
  // Nothing copied: nothing logged.
  app->logs.clear();
  messages.shown.clear();
  SetClipboardText("复制" + otherFile + "\n0002\n", 521);
  EXPECT_TRUE(dlg.m_pCurrencies->OnCommand(qz_list_cmd::kPaste));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "目标对象“0002”已存在，不能覆盖！");
  EXPECT_TRUE(app->logs.empty());
  dlg.close();
}

// The operation log cannot be written after a change is stored (busy in
// another program, a full disk): the change stands, the failure is said,
// the dialogs close as done and the lists show what the year file holds.
TEST_F(CurrencyDialogs, ALogThatCannotBeWrittenLeavesTheChangeShownAsStored) {
  platform::db::Database* db = app->GetYearDatabase();
  xm_test::Exec(*db, {xm_test::Account("1", "美元户", "0", "2", "0001"),
                      "Insert Into Wbt(WNO,NA,HO) Values('0001','美元','')",
                      "Insert Into Wbt(WNO,NA,HO) Values('0002','日元','')"});
  CQzCurrencyDlg dlg(db);
  dlg.show();
  QApplication::processEvents();
  app->failure = [] {
    throw platform::db::Error(platform::db::errc::kFileInUse, "日志文件正被其他用户使用");
  };
  messages.shown.clear();

  // A new currency: its dialog closes as confirmed and the list shows it.
  int runs = 0, result = 0;
  dlg.m_pCurrencies->m_fnRunEdit = [&](CCurrencyDlg& d) {
    if (runs++) return static_cast<int>(IDCANCEL);
    d.show();
    d.SetDlgItemText(CCurrencyDlg::IDC_NUMBER, "3");
    d.SetDlgItemText(CCurrencyDlg::IDC_NAME, "欧元");
    d.OnOK();
    return result = d.result();
  };
  EXPECT_NO_THROW(dlg.m_pCurrencies->OnNewItem());
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Rows(*db, "Select NA From Wbt Where WNO='0003'"), std::vector<std::string>{"欧元"});
  ASSERT_EQ(dlg.m_pCurrencies->GetItemCount(), 3);
  EXPECT_EQ(dlg.m_pCurrencies->GetItemText(dlg.m_pCurrencies->GetFirstSelected(), 0), "0003");

  // A rate of it, the same.
  ASSERT_EQ(dlg.m_pRates->m_strCurrencyNo, "0003");
  runs = 0;
  result = 0;
  dlg.m_pRates->m_fnRunEdit = [&](CRateDlg& d) {
    if (runs++) return static_cast<int>(IDCANCEL);
    d.show();
    d.SetDlgItemText(CRateDlg::IDC_YEAR, "2026");
    d.SetDlgItemText(CRateDlg::IDC_MONTH, "03");
    d.SetDlgItemText(CRateDlg::IDC_DAY, "15");
    d.SetDlgItemText(CRateDlg::IDC_FOREIGN, "100");
    d.SetDlgItemText(CRateDlg::IDC_BASE, "780");
    d.OnOK();
    return result = d.result();
  };
  EXPECT_NO_THROW(dlg.m_pRates->OnNewItem());
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Rows(*db, "Select T From Wbr Where WNO='0003'"), std::vector<std::string>{"20260315"});
  EXPECT_EQ(dlg.m_pRates->GetItemCount(), 1);

  // Deleting all: what could not go is still named.
  dlg.m_pCurrencies->SelectAll();
  Click(&dlg, CQzCurrencyDlg::IDC_DELETE);
  EXPECT_EQ(Rows(*db, "Select WNO From Wbt"), std::vector<std::string>{"0001"});
  EXPECT_EQ(dlg.m_pCurrencies->GetItemCount(), 1);
  EXPECT_EQ(LastMessage(), "外币“0001 美元”已被外币账户使用，不能删除！");

  int failures = 0;
  for (const auto& m : messages.shown)
    if (m.text.rfind("操作已完成，但未能写入操作日志：", 0) == 0) {
      ++failures;
      EXPECT_EQ(m.icon, platform::MsgIcon::Error);
    }
  EXPECT_EQ(failures, 3);
  EXPECT_TRUE(app->logs.empty());
  app->failure = nullptr;
  dlg.close();
}

// Deleting the currency whose rates are shown empties the rate list, so that
// none of its rates can be changed back into the file without a currency.
TEST_F(CurrencyDialogs, DeletingTheLastCurrencyEmptiesTheRateList) {
  platform::db::Database* db = app->GetYearDatabase();
  xm_test::Exec(*db, {"Insert Into Wbt(WNO,NA,HO) Values('0001','美元','')",
                      "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20260101',100,720)"});
  CQzCurrencyDlg dlg(db);
  dlg.show();
  QApplication::processEvents();
  ASSERT_EQ(dlg.m_pRates->GetItemCount(), 1);
  dlg.m_pCurrencies->SelectAll();
  Click(&dlg, CQzCurrencyDlg::IDC_DELETE);
  EXPECT_EQ(dlg.m_pCurrencies->GetItemCount(), 0);
  EXPECT_EQ(dlg.m_pRates->GetItemCount(), 0);
  EXPECT_EQ(dlg.m_pRates->m_strCurrencyNo, "");
  // A change through the rate list finds no rate to change.
  int edits = 0;
  dlg.m_pRates->m_fnRunEdit = [&](CRateDlg&) { return ++edits, IDOK; };
  FocusList(dlg.m_pRates);
  EXPECT_FALSE(dlg.GetDlgItem(CQzCurrencyDlg::IDC_MODIFY)->isEnabled());
  dlg.m_pRates->OnCommand(qz_list_cmd::kModify);
  EXPECT_EQ(edits, 0);
  EXPECT_EQ(Rows(*db, "Select Count(*) From Wbr"), std::vector<std::string>{"0"});
  dlg.close();
}

// Enter in the currency dialog is its modify button: it edits the one row
// selected in the active list, and does nothing while the button is
// disabled (several rows selected); Esc closes the dialog.
TEST_F(CurrencyDialogs, EnterModifiesOnlyWhileTheModifyButtonIsEnabled) {
  platform::db::Database* db = app->GetYearDatabase();
  xm_test::Exec(*db, {"Insert Into Wbt(WNO,NA,HO) Values('0001','美元','')",
                      "Insert Into Wbt(WNO,NA,HO) Values('0002','欧元','')"});
  bool shown = false;
  WhenShown<CQzCurrencyDlg>([&](CQzCurrencyDlg* dlg) {
    shown = true;
    std::vector<std::string> edited;
    dlg->m_pCurrencies->m_fnRunEdit = [&](CCurrencyDlg& d) {
      edited.push_back(d.m_rec.WNO);
      return IDCANCEL;
    };
    testsupport::MakeActiveWindow(dlg);
    FocusList(dlg->m_pCurrencies);
    dlg->m_pCurrencies->SelectAll();
    ASSERT_FALSE(dlg->GetDlgItem(CQzCurrencyDlg::IDC_MODIFY)->isEnabled());
    QTest::keyClick(dlg->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(edited.empty()) << "Enter modified " << edited.front();

    dlg->m_pCurrencies->ClearSelection();
    dlg->m_pCurrencies->SelectItemByText("0002");
    ASSERT_TRUE(dlg->GetDlgItem(CQzCurrencyDlg::IDC_MODIFY)->isEnabled());
    QTest::keyClick(dlg->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(edited, std::vector<std::string>{"0002"});
    ASSERT_TRUE(dlg->isVisible());
    QTest::keyClick(dlg->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
  });
  CQzCurrencyDlg dlg(db);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(shown);
  EXPECT_EQ(Rows(*db, "Select Count(*) From Wbt"), std::vector<std::string>{"2"});
}

// Rows another program wrote: a currency without a number is listed empty
// and can be given one; a rate without a date is listed empty and deleted;
// a blank-padded number shows its rates.
TEST_F(CurrencyDialogs, RowsWithoutNumberOrDateCanBeMended) {
  platform::db::Database* db = app->GetYearDatabase();
  xm_test::Exec(*db, {"Insert Into Wbt(WNO,NA,HO) Values(Null,'无号','')",
                      "Insert Into Wbt(WNO,NA,HO) Values(' 12','美元','')",
                      "Insert Into Wbr(WNO,T,MY1,MY2) Values(' 12',Null,100,720)",
                      "Insert Into Wbr(WNO,T,MY1,MY2) Values(' 12','20260101',100,710)"});
  CQzCurrencyDlg dlg(db);
  dlg.show();
  QApplication::processEvents();
  ASSERT_EQ(dlg.m_pCurrencies->GetItemCount(), 2);
  ASSERT_EQ(dlg.m_pCurrencies->GetItemText(0, 0), "");
  messages.shown.clear();
  int result = 0;
  dlg.m_pCurrencies->m_fnRunEdit = [&](CCurrencyDlg& d) {
    d.show();
    d.SetDlgItemText(CCurrencyDlg::IDC_NUMBER, "7");
    d.OnOK();
    return result = d.result();
  };
  dlg.m_pCurrencies->OnModifyItem();
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Rows(*db, "Select WNO,NA From Wbt Order By WNO"),
            (std::vector<std::string>{" 12|美元", "0007|无号"}));

  ASSERT_GE(dlg.m_pCurrencies->SelectNumber("12"), 0);
  QApplication::processEvents();
  ASSERT_EQ(dlg.m_pRates->GetItemCount(), 2);
  ASSERT_EQ(dlg.m_pRates->GetItemText(0, 0), "");
  dlg.m_pRates->ClearSelection();
  dlg.m_pRates->SetItemSelected(0, true);
  dlg.m_pRates->OnDeleteItem();
  EXPECT_EQ(Rows(*db, "Select T From Wbr"), std::vector<std::string>{"20260101"});
  EXPECT_EQ(dlg.m_pRates->GetItemCount(), 1);
  dlg.close();
}

// Another program wrote two rates of one currency on one date. Changing or
// deleting one of them through the dialogs touches only the row chosen;
// the other stays as it was.
TEST_F(CurrencyDialogs, OneOfTwoRatesOnADateIsChangedOrDeletedAlone) {
  platform::db::Database* db = app->GetYearDatabase();
  const std::vector<std::string> peerRows = {
      "Insert Into Wbt(WNO,NA,HO) Values('0001','美元','')",
      "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20260101',100,720)",
      "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20260101',100,730.125)"};
  xm_test::Exec(*db, peerRows);
  const std::string all = "Select T,MY1,MY2 From Wbr Order By T,MY2";
  struct Case {
    const char* what;
    // Date and amounts typed into dialog 864 for the second row; empty to
    // delete it.
    const char* date;
    const char* base;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      // The amount left as shown (730.13) keeps the stored figure.
      {"moved to a new date",
       "20260201",
       "730.13",
       {"20260101|100.0|720.0", "20260201|100.0|730.125"}},
      {"amount changed on its date",
       "20260101",
       "740",
       {"20260101|100.0|720.0", "20260101|100.0|740.0"}},
      {"deleted", "", "", {"20260101|100.0|720.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xm_test::Exec(*db, {"Delete From Wbr"});
    xm_test::Exec(*db, {peerRows[1], peerRows[2]});
    CQzCurrencyDlg dlg(db);
    dlg.show();
    QApplication::processEvents();
    ASSERT_EQ(dlg.m_pRates->GetItemCount(), 2);
    const int row = dlg.m_pRates->GetItemText(0, 2) == "720" ? 1 : 0;
    dlg.m_pRates->ClearSelection();
    dlg.m_pRates->SetItemSelected(row, true);
    messages.shown.clear();
    if (!*c.date) {
      dlg.m_pRates->OnDeleteItem();
    } else {
      int result = 0;
      dlg.m_pRates->m_fnRunEdit = [&](CRateDlg& d) {
        d.show();
        const std::string t = c.date;
        d.SetDlgItemText(CRateDlg::IDC_YEAR, t.substr(0, 4));
        d.SetDlgItemText(CRateDlg::IDC_MONTH, t.substr(4, 2));
        d.SetDlgItemText(CRateDlg::IDC_DAY, t.substr(6));
        d.SetDlgItemText(CRateDlg::IDC_BASE, c.base);
        d.OnOK();
        return result = d.result();
      };
      dlg.m_pRates->OnModifyItem();
      EXPECT_EQ(result, IDOK);
      EXPECT_TRUE(messages.shown.empty());
    }
    EXPECT_EQ(Rows(*db, all), c.after);
    EXPECT_EQ(dlg.m_pRates->GetItemCount(), static_cast<int>(c.after.size()));
    dlg.close();
  }

  // A rate another program changed while the list showed it is not
  // deleted: it is named, and no deletion is logged.
  xm_test::Exec(*db, {"Delete From Wbr", peerRows[1]});
  CQzCurrencyDlg dlg(db);
  dlg.show();
  QApplication::processEvents();
  ASSERT_EQ(dlg.m_pRates->GetItemCount(), 1);
  xm_test::Exec(*db, {"Update Wbr Set MY2=725"});
  const std::size_t logged = app->logs.size();
  messages.shown.clear();
  dlg.m_pRates->ClearSelection();
  dlg.m_pRates->SetItemSelected(0, true);
  dlg.m_pRates->OnDeleteItem();
  EXPECT_EQ(Rows(*db, all), std::vector<std::string>{"20260101|100.0|725.0"});
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "下列时间的汇率已被他人修改，没有删除：20260101");
  EXPECT_EQ(app->logs.size(), logged);
  EXPECT_EQ(dlg.m_pRates->GetItemText(0, 2), "725");
  dlg.close();
}

// A rate another program dated "2026-6-2" is listed but not proposed by the
// entry windows, which take eight-digit dates. Its change dialog shows the
// day the date names, so confirming it stores the rate on that day.
TEST_F(CurrencyDialogs, ARateDatedWithSeparatorsOpensOnTheDayItNames) {
  platform::db::Database* db = app->GetYearDatabase();
  xm_test::Exec(*db, {"Insert Into Wbt(WNO,NA,HO) Values('0001','美元','')",
                      "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20260101',100,720)",
                      "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','2026-6-2',100,700)"});
  CQzCurrencyDlg dlg(db);
  dlg.show();
  QApplication::processEvents();
  ASSERT_EQ(dlg.m_pRates->GetItemCount(), 2);
  ASSERT_EQ(dlg.m_pRates->GetItemText(0, 0), "2026-6-2");
  dlg.m_pRates->ClearSelection();
  dlg.m_pRates->SetItemSelected(0, true);
  messages.shown.clear();
  int result = 0;
  std::string shown;
  dlg.m_pRates->m_fnRunEdit = [&](CRateDlg& d) {
    d.show();
    shown = Edit(&d, CRateDlg::IDC_YEAR)->GetWindowText() + "|" +
            Edit(&d, CRateDlg::IDC_MONTH)->GetWindowText() + "|" +
            Edit(&d, CRateDlg::IDC_DAY)->GetWindowText();
    d.OnOK();
    return result = d.result();
  };
  dlg.m_pRates->OnModifyItem();
  EXPECT_EQ(shown, "2026|06|02");
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Rows(*db, "Select T,MY1,MY2 From Wbr Order By T"),
            (std::vector<std::string>{"20260101|100.0|720.0", "20260602|100.0|700.0"}));
  dlg.close();
}

}  // namespace
