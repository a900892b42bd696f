// The calculation dialog driven as the user drives it: a run paused at a
// failing formula, continued with or without a correction, and a run
// stopped with cancel whose results are kept and continued later.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include "report/bb_calc.h"
#include "report/bb_calc_dlg.h"
#include "report/qz_rn_loader.h"
#include "report/tests/report_doc_fixture.h"
#include "testsupport/busy_wait_counter.h"
#include "ui/qz_edit.h"

namespace bbcalcdlg {

using rntest::CalcFixture;

// A cell text with its layers: display, fetch formula, audit formula, child value.
std::string Layers(const std::string& fetch, const std::string& child = "") {
  return std::string() + '\x01' + fetch + '\x01' + '\x01' + child;
}

class BbCalcDlgTest : public CalcFixture {
 protected:
  // A child table of report 5 open in the document, one row of cells.
  void Sheet(const std::vector<std::string>& cells) {
    QzrnSizeSheet(doc.m_data, 1, static_cast<int>(cells.size()));
    doc.m_data.m_cellTexts = cells;
    doc.m_bSubTable = true;
    doc.m_bSaveToDb = true;
    doc.m_nNo = 5;
    doc.m_sSubNo = "1";
  }
  static void Start(CBbCalcDlg* dlg) {
    qobject_cast<QPushButton*>(dlg->GetDlgItem(CBbCalcDlg::IDC_START))->click();
  }
  CQzrnDoc doc;
};

TEST_F(BbCalcDlgTest, ContinuingAtAFailingFormulaKeepsItUnlessTheUserCorrectsIt) {
  // B1 holds a quote (as an sql() text does) and C1 is longer than can be
  // typed into the field: both are shown as stored and kept on continue.
  // D1 is corrected while the run waits on it.
  std::string longFormula = "nofunc(";
  for (int i = 0; i < 130; ++i) longFormula += "1+";
  longFormula += "1)";
  const std::vector<std::string> formulas = {"1", "nofunc('a')", longFormula, "nofunc(2)",
                                             "get(\"D1\")+1"};
  std::vector<std::string> cells;
  for (const std::string& f : formulas) cells.push_back(Layers(f));
  Sheet(cells);
  bool ran = false;
  rntest::WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    ran = true;
    dlg->m_bPauseOnError = true;
    Start(dlg);
    for (const char* cell : {"B1", "C1", "D1"}) {
      const std::size_t i = static_cast<std::size_t>(cell[0] - 'A');
      // Paused on the failing cell, then continued unchanged: it fails again.
      for (int pass = 0; pass < 2; ++pass) {
        ASSERT_FALSE(dlg->Engine().Finished());
        EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_CELL), cell);
        EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_FORMULA), formulas[i]) << cell;
        if (pass == 0 && i < 3) Start(dlg);
      }
      EXPECT_EQ(dlg->Engine().Formulas()[i], formulas[i]) << cell;
      if (i < 3) qobject_cast<QPushButton*>(dlg->GetDlgItem(CBbCalcDlg::IDC_NEXT))->click();
    }
    dlg->SetDlgItemText(CBbCalcDlg::IDC_FORMULA, "3");  // the user's correction of D1
    Start(dlg);
    ASSERT_TRUE(dlg->Engine().Finished());
    EXPECT_EQ(dlg->Engine().Formulas(),
              (std::vector<std::string>{"1", "nofunc('a')", longFormula, "3", "get(\"D1\")+1"}));
    EXPECT_EQ(dlg->Engine().Values(), (std::vector<std::string>{"1.00", "", "", "3.00", "4.00"}));
    dlg->EndDialog(IDCANCEL);
  });
  messages.queueAnswer(platform::MsgAnswer::Ok);   // the list of failures
  messages.queueAnswer(platform::MsgAnswer::Yes);  // discard
  CBbCalcDlg dlg(&doc);
  dlg.DoModal();
  EXPECT_TRUE(ran);
  // Nothing was refused on the way: the only message lists the failures.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("B1："), std::string::npos);
}

TEST_F(BbCalcDlgTest, ARunStoppedAndKeptContinuesAfterTheCellItStoppedAt) {
  // Enough cells for the run to look at its buttons; P1 adds 1 to its own
  // value (a running total) and is the cell the stop comes after.
  std::vector<std::string> cells(20, Layers("1"));
  cells[15] = Layers("get(\"P1\")+1", "5");
  cells[16] = Layers("2");
  Sheet(cells);
  bool ran = false;
  rntest::WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    ran = true;
    QTimer::singleShot(0, dlg, [dlg] { dlg->OnCancel(); });
    Start(dlg);  // stopped; "否" keeps what was calculated
    ASSERT_TRUE(dlg->isVisible());
    ASSERT_FALSE(dlg->Engine().Finished());
    EXPECT_EQ(dlg->Engine().Values()[15], "6.00");
    // The run waits on the next cell, shown with its own formula.
    EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_CELL), "Q1");
    EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_FORMULA), "2");
    Start(dlg);  // continue
    ASSERT_TRUE(dlg->Engine().Finished());
    EXPECT_EQ(dlg->Engine().Values()[15], "6.00");
    EXPECT_EQ(dlg->Engine().Values()[16], "2.00");
    EXPECT_EQ(dlg->Engine().CalculatedCount(), 20);
    dlg->EndDialog(IDCANCEL);
  });
  messages.queueAnswer(platform::MsgAnswer::No);
  CBbCalcDlg dlg(&doc);
  dlg.DoModal();
  EXPECT_TRUE(ran);
  ASSERT_EQ(messages.shown.size(), 1u);
  // Asked while the run waited, its button reading "继续".
  EXPECT_EQ(messages.shown[0].text, CBbCalcDlg::kDiscardQuestionPaused);
}

// Leaving a run paused at a failing formula, after the user typed a
// correction: the question names the button the dialog shows ("继续"), and
// "否" leaves the run waiting there with the correction still in the field.
TEST_F(BbCalcDlgTest, LeavingAPausedRunNamesTheButtonItShows) {
  Sheet({Layers("1"), Layers("nofunc(2)"), Layers("get(\"B1\")+1")});
  bool ran = false;
  rntest::WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    ran = true;
    dlg->m_bPauseOnError = true;
    Start(dlg);
    ASSERT_FALSE(dlg->Engine().Finished());
    EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_CELL), "B1");
    auto* start = qobject_cast<QPushButton*>(dlg->GetDlgItem(CBbCalcDlg::IDC_START));
    EXPECT_EQ(start->text().toStdString(), "&C.继续");
    dlg->SetDlgItemText(CBbCalcDlg::IDC_FORMULA, "2");
    dlg->OnCancel();
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string& question = messages.shown[0].text;
    EXPECT_EQ(question, CBbCalcDlg::kDiscardQuestionPaused);
    EXPECT_NE(question.find("“继续”"), std::string::npos) << question;
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_FORMULA), "2");
    Start(dlg);  // continue with the correction
    ASSERT_TRUE(dlg->Engine().Finished());
    EXPECT_EQ(start->text().toStdString(), "&S.确认");
    EXPECT_EQ(dlg->Engine().Values(), (std::vector<std::string>{"1.00", "2.00", "3.00"}));
    // Once every cell is done, the button to press is the one shown now.
    dlg->OnCancel();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, CBbCalcDlg::kDiscardQuestion);
    EXPECT_NE(messages.shown[1].text.find("“确认”"), std::string::npos);
    dlg->EndDialog(IDCANCEL);
  });
  messages.queueAnswer(platform::MsgAnswer::No);
  messages.queueAnswer(platform::MsgAnswer::No);
  CBbCalcDlg dlg(&doc);
  dlg.DoModal();
  EXPECT_TRUE(ran);
}

// A failing formula may have waited for a data file that another program is
// writing: the run looks at its window after it, so that cancel stops the
// run there and not only after many more such waits.
TEST_F(BbCalcDlgTest, CancelIsSeenAfterTheFirstFailingFormula) {
  std::vector<std::string> cells(20, Layers("nofunc(1)"));
  cells[0] = Layers("1");
  Sheet(cells);
  bool ran = false;
  rntest::WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    ran = true;
    QTimer::singleShot(0, dlg, [dlg] { dlg->OnCancel(); });
    Start(dlg);
  });
  messages.queueAnswer(platform::MsgAnswer::Yes);
  CBbCalcDlg dlg(&doc);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(ran);
  EXPECT_EQ(dlg.Engine().Failures().size(), 1u);
  EXPECT_EQ(dlg.Engine().CalculatedCount(), 1);
  // Asked whether to throw away A1's result; nothing reaches the sheet.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(doc.m_data.m_cellTexts[0], Layers("1"));
}

// A formula pasted (Ctrl+V) that is wider than the 250 bytes of the formula
// box, in the formula editor or in a run paused at a failing cell, is
// refused whole with a message giving the limit, as a cut formula could
// compute another value; the formula shown stays and is what is used.
TEST_F(BbCalcDlgTest, AFormulaPastedOverTheBoxWidthIsRefusedWhole) {
  std::string wide = "1";
  for (int i = 0; i < 130; ++i) wide += "+1";  // 261 bytes
  const std::string refusal =
      "文字太长，未能放入：最多250个字节（一个汉字占两个字节），放入后有261个字节！";
  Sheet({Layers("nofunc(2)")});
  auto paste = [&](CQzDlg* dlg, int id) {
    auto* edit = dlg->Item<CQzMultiEdit>(id);
    edit->setFocus();
    edit->selectAll();
    QApplication::clipboard()->setText(QString::fromStdString(wide));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    return edit->GetWindowText();
  };
  std::string inEditor;
  rntest::WhenShown<CBbFormulaDlg>([&](CBbFormulaDlg* dlg) {
    inEditor = paste(dlg, CBbFormulaDlg::IDC_FORMULA);
    dlg->EndDialog(IDCANCEL);
  });
  CBbFormulaDlg editor(&doc);
  editor.DoModal();
  EXPECT_EQ(inEditor, "nofunc(2)");
  EXPECT_EQ(messages.texts(), std::vector<std::string>{refusal});

  messages.shown.clear();
  std::string inRun;
  bool ran = false;
  rntest::WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    ran = true;
    dlg->m_bPauseOnError = true;
    Start(dlg);
    EXPECT_FALSE(dlg->Engine().Finished());
    inRun = paste(dlg, CBbCalcDlg::IDC_FORMULA);
    Start(dlg);  // continued with the formula shown: it fails again
    EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_CELL), "A1");
    EXPECT_EQ(dlg->Engine().Formulas(), std::vector<std::string>{"nofunc(2)"});
    dlg->EndDialog(IDCANCEL);
  });
  messages.queueAnswer(platform::MsgAnswer::Ok);  // the refusal
  CBbCalcDlg run(&doc);
  run.DoModal();
  EXPECT_TRUE(ran);
  EXPECT_EQ(inRun, "nofunc(2)");
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown[0].text, refusal);
}

// A run paused at a report whose year file another program is writing:
// once that program is done, continuing reads the file.
TEST_F(BbCalcDlgTest, ContinuingAtABusyYearFileReadsItOnceItIsFree) {
  const std::string other = dir.file("2023.lvd");
  rntest::MakeYearFileWithChild(other, 5, "上年表", "1", {Layers("", "40")});
  const std::string read = "get(\"A1\",\"" + other + "\\5\\1\")";
  Sheet({Layers(read), Layers(read + "+1")});
  // The formula editor's test names the busy file as calculation does.
  const auto test = [&] {
    std::string shown;
    rntest::WhenShown<CBbFormulaDlg>([&](CBbFormulaDlg* dlg) {
      qobject_cast<QPushButton*>(dlg->GetDlgItem(CBbFormulaDlg::IDC_TEST))->click();
      shown = dlg->GetDlgItemText(CBbFormulaDlg::IDC_RESULT);
      dlg->EndDialog(IDCANCEL);
    });
    CBbFormulaDlg dlg(&doc);
    dlg.DoModal();
    return shown;
  };
  EXPECT_EQ(test(), "40");
  testsupport::HeldFile writer;
  ASSERT_TRUE(writer.Hold(other));
  EXPECT_EQ(test(), BbBusyFileMessage(other));
  bool ran = false;
  rntest::WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    ran = true;
    dlg->m_bPauseOnError = true;
    Start(dlg);
    ASSERT_FALSE(dlg->Engine().Finished());
    EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_CELL), "A1");
    EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_HINT), BbBusyFileMessage(other));
    writer.Release();
    Start(dlg);  // continue
    ASSERT_TRUE(dlg->Engine().Finished());
    EXPECT_TRUE(dlg->Engine().Failures().empty());
    EXPECT_EQ(dlg->Engine().Values(), (std::vector<std::string>{"40.00", "41.00"}));
    dlg->EndDialog(IDCANCEL);
  });
  messages.queueAnswer(platform::MsgAnswer::Yes);
  CBbCalcDlg dlg(&doc);
  dlg.DoModal();
  EXPECT_TRUE(ran);
}

}  // namespace bbcalcdlg
