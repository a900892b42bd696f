// Special print settings with one print kind answered by the application
// fake: field numbering and checks, the paper button, the list's commands,
// and the coordinate chart printed to PDF.

#include "ui/qz_print_field_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "forms/tests/other_writer.h"
#include "foundation/dao_query.h"
#include "foundation/qz_sys_cs.h"
#include "ui/qz_list_commands.h"
#include "ui/tests/print_test_support.h"

namespace {

using qztest::kPointsPerTenthMm;

TEST(SpecialPrintKinds, NumberBeforeThePadding) {
  EXPECT_EQ(QzPrintKindOfEntry("9300 工资条"), 9300);
  EXPECT_EQ(QzPrintKindOfEntry("12   发票"), 12);
  EXPECT_EQ(QzPrintKindOfEntry("123456转账支票"), 123456);
  EXPECT_EQ(QzPrintKindOfEntry("支票"), -1);
}

class SpecialPrintTest : public qztest::PdfPrintFixture {
 protected:
  SpecialPrintTest() {
    db.create(dir.file("year.lvd"));
    db.execute(qz_syscs::kCreateTable);
    app.yearDb = &db;
    app.printFields = [this](int, int kind, std::vector<int>& numbers,
                             std::vector<std::string>& names, platform::db::Database* target) {
      if (kind == -1) {
        numbers = {9300};
        names = {"转账支票"};
        return;
      }
      ++defaultsWritten;
      for (int n : {1, 2, 12}) {
        CQzSysCs().Delete(kind, n, target);
        CQzPrintItem item;
        item.m_nNumber = n;
        item.m_strName = "字域" + std::to_string(n);
        item.m_nX = 100 * n;
        item.m_nY = 50;
        item.Save(kind, target);
      }
    };
  }
  std::unique_ptr<CQzSpecialPrintDlg> open() {
    auto dlg = std::make_unique<CQzSpecialPrintDlg>(&db);
    dlg->show();
    QApplication::processEvents();
    return dlg;
  }
  // Opens the field dialog, fills it and presses OK: the dialog's result.
  int addField(int number, const std::string& name, int modifyNumber = 0) {
    CQzPrintFieldDlg dlg(&db, 9300, modifyNumber, modifyNumber == 0);
    dlg.show();
    QApplication::processEvents();
    lastProposed = dlg.GetDlgItemText(qz_special_print::kNumber);
    dlg.SetDlgItemText(qz_special_print::kNumber, std::to_string(number));
    if (!name.empty()) dlg.SetDlgItemText(qz_special_print::kName, name);
    dlg.OnOK();
    return dlg.result();
  }
  platform::db::Database db;
  int defaultsWritten = 0;
  std::string lastProposed;
};

TEST_F(SpecialPrintTest, OpensOnTheKindWithItsDefaultFields) {
  auto dlg = open();
  EXPECT_EQ(dlg->m_pKinds->itemText(0).toStdString(), "9300 转账支票");
  EXPECT_EQ(dlg->m_pList->m_nKind, 9300);
  EXPECT_EQ(defaultsWritten, 1);
  ASSERT_EQ(dlg->m_pList->GetItemCount(), 3);
  EXPECT_EQ(dlg->m_pList->GetItemText(2, 0), "12");
  EXPECT_EQ(dlg->m_pList->GetItemText(2, 2), "(1200,50)");
  EXPECT_EQ(dlg->m_pList->GetItemText(0, 5), "否");
  EXPECT_EQ(dlg->m_pList->GetItemText(0, 6), "无");
  EXPECT_EQ(dlg->m_pPaper->currentText().toStdString(), "2100 x 2970 A4纸");
  EXPECT_FALSE(dlg->m_pPaper->isEnabled());
  EXPECT_FALSE(dlg->GetDlgItem(qz_special_print::kPaperCancel)->isVisible());
  // Module fields cannot be deleted; the menu has the chart and restore.
  dlg->m_pList->SetItemSelected(0, true);
  EXPECT_FALSE(dlg->m_pList->IsCommandEnabled(qz_list_cmd::kDelete));
  std::unique_ptr<QMenu> menu(dlg->m_pList->BuildContextMenu());
  EXPECT_NE(QzMenuFindCommand(menu.get(), qz_special_print::kChart), nullptr);
  EXPECT_NE(QzMenuFindCommand(menu.get(), qz_special_print::kRestore), nullptr);
  EXPECT_EQ(QzMenuFindCommand(menu.get(), qz_list_cmd::kCopy), nullptr);
  EXPECT_TRUE(dlg->grab().save("/tmp/qz_print_field_dlg.png"));
}

TEST_F(SpecialPrintTest, UserFieldsFrom1000) {
  auto dlg = open();  // writes the defaults 1, 2, 12
  messages.shown.clear();
  EXPECT_EQ(addField(1000, "收款人"), IDOK);
  EXPECT_EQ(lastProposed, "1000");
  EXPECT_EQ(addField(1003, "金额"), IDOK);
  EXPECT_EQ(lastProposed, "1001");
  EXPECT_EQ(addField(1004, "日期"), IDOK);
  EXPECT_EQ(lastProposed, "1004");
  EXPECT_TRUE(messages.shown.empty());

  // Refusals keep the dialog open with a plain message.
  struct Case {
    int number, modify;
    const char* message;
  };
  for (const Case c : {Case{1003, 0, "字域序号重复！"}, Case{999, 0, "用户自定义字域的序号应不小于1000！"},
                       Case{999, 1003, "用户自定义字域的序号应不小于1000！"},
                       Case{1000, 1003, "字域序号重复！"}}) {
    messages.shown.clear();
    EXPECT_NE(addField(c.number, "", c.modify), IDOK) << c.message;
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.message);
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::None);
  }
  // Modifying without changing the number, and renumbering a user field.
  messages.shown.clear();
  EXPECT_EQ(addField(1003, "金额大写", 1003), IDOK);
  EXPECT_EQ(addField(1010, "", 1003), IDOK);
  EXPECT_TRUE(messages.shown.empty());
  CQzPrintItem item;
  EXPECT_EQ(item.Load(9300, 1010, &db), 1);
  EXPECT_EQ(item.m_strName, "金额大写");
  EXPECT_EQ(item.Load(9300, 1003, &db), 0);
  // A module field may change its position, not its number.
  EXPECT_EQ(addField(2, "", 2), IDOK);

  // Deleting the last row selects the new last row.
  dlg->m_pList->Fill();
  const int last = dlg->m_pList->GetItemCount() - 1;
  dlg->m_pList->ClearSelection();
  dlg->m_pList->SetItemSelected(last, true);
  ASSERT_TRUE(dlg->m_pList->IsCommandEnabled(qz_list_cmd::kDelete));
  dlg->m_pList->OnCommand(qz_list_cmd::kDelete);
  EXPECT_EQ(dlg->m_pList->GetItemCount(), last);
  EXPECT_EQ(dlg->m_pList->GetFirstSelected(), last - 1);
}

TEST_F(SpecialPrintTest, PaperButton) {
  auto dlg = open();
  dlg->OnCommand(qz_special_print::kPaperButton);
  EXPECT_EQ(dlg->m_nPaperMode, 1);
  EXPECT_TRUE(dlg->m_pPaper->isEnabled());
  EXPECT_EQ(dlg->GetDlgItemText(qz_special_print::kPaperButton), "确认");
  dlg->m_pPaper->setEditText("400 x 600");
  dlg->OnCommand(qz_special_print::kPaperButton);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "纸张太小！");
  EXPECT_EQ(dlg->m_nPaperMode, 1);
  dlg->OnCommand(qz_special_print::kPaperCancel);
  EXPECT_EQ(dlg->m_pPaper->currentText().toStdString(), "2100 x 2970 A4纸");
  EXPECT_EQ(dlg->m_nPaperMode, 0);

  dlg->OnCommand(qz_special_print::kPaperButton);
  dlg->m_pPaper->setEditText("2400 x 1400");
  dlg->OnCommand(qz_special_print::kPaperButton);
  EXPECT_EQ(dlg->m_nPaperMode, 0);
  EXPECT_EQ(dlg->m_pPaper->currentText().toStdString(), "2400 x 1400 自定义");
  CQzPrintJob job;
  job.LoadPaper(9300, &db);
  EXPECT_EQ(job.m_nPaperWidth, 2400);
  EXPECT_EQ(job.m_nPaperLength, 1400);
}

TEST_F(SpecialPrintTest, TheChartPrintsInTenthsOfAMillimetre) {
  auto dlg = open();
  ASSERT_TRUE(dlg->m_pList->OnCommand(qz_special_print::kChart));
  ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
  std::filesystem::copy_file(pdf, "/tmp/qz_print_chart.pdf",
                             std::filesystem::copy_options::overwrite_existing);
  const auto words = qztest::pdfWords(pdf, 1);
  // "1000" labels: one on the left edge at y 990, one on the top at x 980.
  int seen = 0;
  for (auto [it, end] = words.equal_range("1000"); it != end; ++it) {
    const qztest::WordBox& b = it->second;
    if (b.xMin < 20) {
      EXPECT_NEAR(b.yMin, (990 + app.printOffsetY) * kPointsPerTenthMm, 4);
    } else {
      EXPECT_NEAR(b.xMin, (980 + app.printOffsetX) * kPointsPerTenthMm, 2);
    }
    ++seen;
  }
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(words.count("2400"), 1u);
}

TEST_F(SpecialPrintTest, WithoutKindsEverythingIsOff) {
  app.printFields = nullptr;
  auto dlg = open();
  EXPECT_EQ(dlg->m_pList->m_nKind, -1);
  EXPECT_EQ(dlg->m_pList->GetItemCount(), 0);
  EXPECT_FALSE(dlg->m_pList->IsCommandEnabled(qz_list_cmd::kNew));
  EXPECT_FALSE(dlg->m_pList->IsCommandEnabled(qz_special_print::kChart));
  dlg->OnCommand(qz_special_print::kPaperButton);
  EXPECT_EQ(dlg->m_nPaperMode, 0);
}

// Modifying a field that another program deleted while the list showed it:
// the message, and the field dialog closes by itself without being used.
TEST_F(SpecialPrintTest, AFieldDeletedMeanwhileClosesItsDialog) {
  auto dlg = open();
  dlg->m_pList->SelectNumber(12);
  CQzSysCs().Delete(9300, 12, &db);
  messages.shown.clear();
  // Stands in for the user: once the events of the dialog's start have run,
  // a field dialog still open is noted and cancelled.
  bool stayedOpen = false;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* field = qobject_cast<CQzPrintFieldDlg*>(w); field && field->isVisible()) {
          stayedOpen = true;
          field->reject();
        }
    });
  });
  EXPECT_TRUE(dlg->m_pList->OnCommand(qz_list_cmd::kModify));
  EXPECT_FALSE(stayedOpen);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "该字域不存在！");
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From SysCsTab Where Cs=9300"), 2);
}

// Another program numbers a field 1000 just as this one adds its own 1000:
// the number is refused instead of being stored twice.
TEST_F(SpecialPrintTest, ANumberTakenMeanwhileIsRefused) {
  const std::string file = db.name();
  db.close();
  db.open(file);  // shared, as the program opens a year file
  auto dlg = open();
  platform::db::Database other;
  other.open(file);
  other.beginTrans();
  other.execute("INSERT INTO SysCsTab(Cs,CsN,CsNa,CsVal) VALUES(9300,1000,'付款人','')");
  messages.shown.clear();
  {
    formtest::OtherWriter writer(db, other);
    EXPECT_NE(addField(1000, "收款人"), IDOK);
  }
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "字域序号重复！");
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From SysCsTab Where Cs=9300 And CsN=1000"), 1);
}

// Another copy of the program renumbers a user field while this one has it
// open for a change: pressing OK here says the field is gone and writes
// nothing, so the field is not stored twice, and the list is read again.
TEST_F(SpecialPrintTest, AFieldRenumberedMeanwhileIsNotWrittenBack) {
  const std::string file = db.name();
  db.close();
  db.open(file);  // shared, as the program opens a year file
  auto dlg = open();
  ASSERT_EQ(addField(1000, "收款人"), IDOK);
  dlg->m_pList->Fill();
  dlg->m_pList->SelectNumber(1000);
  messages.shown.clear();
  bool pressed = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* field = qobject_cast<CQzPrintFieldDlg*>(w); field && field->isVisible()) {
        platform::db::Database other;
        other.open(file);
        other.execute("UPDATE SysCsTab SET CsN=1010 WHERE Cs=9300 AND CsN=1000");
        other.close();
        QWidget* x = field->GetDlgItem(qz_special_print::kX);
        x->setFocus();
        QTest::keyClick(x, Qt::Key_End);
        QTest::keyClicks(x, "5");
        pressed = true;
        QTest::mouseClick(field->GetDlgItem(IDOK), Qt::LeftButton);
        if (field->isVisible()) field->reject();
      }
  });
  EXPECT_TRUE(dlg->m_pList->OnCommand(qz_list_cmd::kModify));
  ASSERT_TRUE(pressed);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "该字域不存在！");
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From SysCsTab Where Cs=9300 And CsN>=1000"), 1);
  CQzPrintItem item;
  EXPECT_EQ(item.Load(9300, 1010, &db), 1);
  EXPECT_EQ(item.m_strName, "收款人");
  EXPECT_EQ(item.m_nX, 0);
  std::vector<std::string> numbers;
  for (int row = 0; row < dlg->m_pList->GetItemCount(); ++row)
    numbers.push_back(dlg->m_pList->GetItemText(row, 0));
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "12", "1010"}));
}

// A box the user empties keeps the default of a new field: a height or
// weight read as 0 would print the field in a hair-thin script or store a
// weight outside 100..900.
TEST_F(SpecialPrintTest, EmptiedBoxesKeepTheDefaultsAndTheFieldPrints) {
  open();
  CQzPrintFieldDlg dlg(&db, 9300, 0, true);
  dlg.show();
  QApplication::processEvents();
  dlg.SetDlgItemText(qz_special_print::kName, "收款人");
  for (int id : {qz_special_print::kX, qz_special_print::kY, qz_special_print::kHeight,
                 qz_special_print::kWeight, qz_special_print::kWidth}) {
    QWidget* box = dlg.GetDlgItem(id);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    for (int i = 0; i < 6; ++i) QTest::keyClick(box, Qt::Key_Backspace);
    ASSERT_EQ(dlg.GetDlgItemText(id), "") << id;
  }
  // The place is typed: 60 mm across, 40 mm down.
  QTest::keyClicks(dlg.GetDlgItem(qz_special_print::kX), "600");
  QTest::keyClicks(dlg.GetDlgItem(qz_special_print::kY), "400");
  QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton);
  ASSERT_EQ(dlg.result(), IDOK);
  ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;

  const CQzPrintItem defaults;
  CQzPrintItem item;
  ASSERT_EQ(item.Load(9300, 1000, &db), 1);
  EXPECT_EQ(item.m_nX, 600);
  EXPECT_EQ(item.m_nY, 400);
  EXPECT_EQ(item.m_nHeight, defaults.m_nHeight);
  EXPECT_EQ(item.m_nWeight, defaults.m_nWeight);
  EXPECT_EQ(item.m_nWidth, 0);

  // Printed from the stored layout, the name stands at its place in the
  // default size (the height is in hundredths of an inch).
  CQzPrintJob job;
  job.LoadPaper(9300, &db);
  CQzPrintItem::LoadAll(9300, job.m_items, &db);
  ASSERT_TRUE(job.Print(CQzPrintJob::kPrintDirect));
  const auto words = qztest::pdfWords(pdf, 1);
  const auto it = words.find("收款人");
  ASSERT_NE(it, words.end());
  EXPECT_NEAR(it->second.xMin, (600 + app.printOffsetX) * kPointsPerTenthMm,
              10 * kPointsPerTenthMm);
  EXPECT_NEAR(it->second.yMin, (400 + app.printOffsetY) * kPointsPerTenthMm,
              10 * kPointsPerTenthMm);
  EXPECT_NEAR(it->second.yMax - it->second.yMin, defaults.m_nHeight * 0.72,
              defaults.m_nHeight * 0.72 * 0.25);
}

TEST_F(SpecialPrintTest, FieldDialogScreenshot) {
  open();
  CQzPrintFieldDlg dlg(&db, 9300, 12, false);
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.windowTitle().toStdString(), "修改打印字域属性");
  EXPECT_TRUE(dlg.GetDlgItem(qz_special_print::kNumber)->property("readOnly").toBool());
  EXPECT_TRUE(dlg.grab().save("/tmp/qz_print_field_dlg.png"));
  CQzPrintFieldDlg missing(&db, 9300, 77, false);
  missing.show();
  EXPECT_EQ(messages.shown.back().text, "该字域不存在！");
}

}  // namespace
