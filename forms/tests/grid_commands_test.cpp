// The editing commands of CSecondView (find, find next, replace, paste into
// many cells, copy down, blank rows, select all), the find dialog with its
// histories in a year file, the page setup command, printing to PDF, and a
// form document opened from its module and edited through the view.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

#include "form_demo.h"
#include "foundation/dao_query.h"
#include "foundation/paper_forms.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_sys_cs.h"
#include "foundation/qz_wnd_rects.h"
#include "grid_fixture.h"
#include "platform/db/database.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/qt/qt_window_geometry.h"
#include "platform/services/clipboard.h"
#include "platform/services/fakes.h"
#include "testsupport/temp_dir.h"
#include "ui/qz_page_setup.h"
#include "ui/qz_page_setup_dlg.h"

namespace gridtest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A view whose find dialog answers with preset texts.
class FindView : public MemGridView {
 public:
  using MemGridView::MemGridView;
  bool RunFindDialog(int mode) override {
    ++dialogs;
    if (mode == 1) m_strFind = find;
    else {
      m_strReplaceFind = find;
      m_strReplacement = replacement;
    }
    m_bWholeMatch = whole;
    return true;
  }
  int RunPageSetupDialog(CQzPageSetup& copy) override {
    if (pageRow > 0) copy.PageRow = pageRow;
    return answer;
  }
  std::string find, replacement;
  bool whole = false;
  int dialogs = 0;
  int pageRow = 0;
  int answer = IDOK;
};

class GridCommands : public ::testing::Test {
 protected:
  std::unique_ptr<FindView> Make(int rows, std::vector<int> widths = {10, 10, 8},
                                 std::vector<std::string> types = {"STRING", "STRING", "NUMBER"}) {
    auto v = std::make_unique<FindView>(widths, types);
    v->Fill(rows);
    v->InitViewState();
    v->UseFixedFonts();
    v->m_bEditable = true;
    v->resize(700, 500);
    v->show();
    v->onInitialUpdate();
    return v;
  }
  static std::string Caret(const MemGridView& v) {
    return std::to_string(v.m_nCaretRow) + "," + std::to_string(v.m_nCaretCol);
  }
  FakeQzApp app;
  ScopedQzApp scoped{&app};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages{&messages};
  platform::MemoryClipboard clip;
  platform::ScopedClipboard scopedClip{&clip};
};

TEST_F(GridCommands, FindInASelectionStartsTopLeftAndStaysInside) {
  auto v = Make(4);
  for (auto& r : v->rows) r = {"", "", ""};
  v->rows[1][1] = "x";  // top left of the selection
  v->rows[2][2] = "x";  // bottom right
  v->rows[0][0] = "x";  // outside
  v->rows[3][0] = "x";  // outside
  v->SetCaretCell(2, 2, 0, "TEXT");
  v->m_nAnchorRow = 1;
  v->m_nAnchorCol = 1;
  v->find = "x";
  v->OnFind();
  EXPECT_EQ(Caret(*v), "1,1");
  v->OnFindNext();
  EXPECT_EQ(Caret(*v), "2,2");
  v->OnFindNext();
  EXPECT_EQ(Caret(*v), "1,1");
  // Without a selection the whole body: Find next from the only match stays.
  for (auto& r : v->rows) r = {"", "", ""};
  v->rows[3][1] = "现金";
  v->SetCaretCell(0, 0, 0, "TEXT");
  v->find = "金";
  v->OnFind();
  EXPECT_EQ(Caret(*v), "3,1");
  v->OnFindNext();
  EXPECT_EQ(Caret(*v), "3,1");
  EXPECT_TRUE(messages.shown.empty());
  // Whole match.
  v->rows[0][2] = "现金";
  v->find = "金";
  v->whole = true;
  v->SetCaretCell(0, 0, 0, "TEXT");
  v->OnFind();
  EXPECT_EQ(Caret(*v), "0,0");
}

// A Find in a selection searches every cell of it, the bottom right one
// too, and Find next stays inside it when the caret was moved out of it
// since.
TEST_F(GridCommands, FindInASelectionSearchesItWholeFromWhereverTheCaretIs) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> matches;
    std::string caretBeforeNext;      // "" for none: Find next from the match found
    std::vector<std::string> carets;  // after the Find, then after each Find next
  };
  const Case cases[] = {
      {"only the bottom right cell matches", {{20, 2}}, "", {"20,2", "20,2"}},
      {"the caret moved above the selection",
       {{5, 1}, {15, 2}, {18, 1}},
       "3,0",
       {"15,2", "15,2", "18,1"}},
      {"the caret moved under the selection",
       {{250, 1}, {15, 2}, {18, 1}},
       "250,0",
       {"15,2", "15,2", "18,1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = Make(300);
    for (auto [row, col] : c.matches)
      v->rows[static_cast<size_t>(row)][static_cast<size_t>(col)] = "目标";
    // The selection: rows 10 to 20 of the last two columns.
    v->SetCaretCell(10, 1, 0, "TEXT");
    v->m_nAnchorRow = 20;
    v->m_nAnchorCol = 2;
    v->find = "目标";
    v->onCommand(platform::cmd::EditFind);
    std::vector<std::string> carets{Caret(*v)};
    if (!c.caretBeforeNext.empty()) {
      const size_t comma = c.caretBeforeNext.find(',');
      v->SetCaretCell(std::stoi(c.caretBeforeNext.substr(0, comma)),
                      std::stoi(c.caretBeforeNext.substr(comma + 1)), 0, "TEXT");
    }
    while (carets.size() < c.carets.size()) {
      v->onCommand(platform::cmd::EditRepeat);
      carets.push_back(Caret(*v));
    }
    EXPECT_EQ(carets, c.carets);
  }
}

// With the caret in a head or foot field, Find and Find next search the body
// from its top left cell: the body cell with the caret field's row and
// column numbers is searched like any other.
TEST_F(GridCommands, FindFromAHeadOrFootFieldSearchesTheWholeBody) {
  struct Case {
    const char* region;
    int row, col;
    bool next;  // Find next instead of Find (after a Find from the body)
  };
  const Case cases[] = {
      {"HEAD", 0, 1, false}, {"FOOT", 0, 1, false}, {"HEAD", 0, 1, true}, {"HEAD", 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.region) + (c.next ? " next" : " find") + std::to_string(c.col));
    auto v = Make(3);
    for (auto& r : v->rows) r = {"", "", ""};
    v->rows[static_cast<size_t>(c.row)][static_cast<size_t>(c.col)] = "备注";
    v->find = "备注";
    if (c.next) {
      v->SetCaretCell(2, 2, 0, "TEXT");
      v->onCommand(platform::cmd::EditFind);
      ASSERT_EQ(Caret(*v), std::to_string(c.row) + "," + std::to_string(c.col));
    }
    v->SetCaretCell(c.row, c.col, 0, c.region);
    ASSERT_EQ(v->m_strCaretRegion, c.region);
    v->onCommand(c.next ? platform::cmd::EditRepeat : platform::cmd::EditFind);
    EXPECT_EQ(v->m_strCaretRegion, "TEXT");
    EXPECT_EQ(Caret(*v), std::to_string(c.row) + "," + std::to_string(c.col));
  }
}

// Find next over the whole body searches the rows the body has then: rows
// inserted above a match or added under the last row since the Find are
// searched too, and a match is never left out for the rows the body had
// when the Find ran.
TEST_F(GridCommands, FindNextOverTheBodySearchesRowsAddedSinceTheFind) {
  struct Case {
    const char* name;
    std::function<void(FindView*)> meanwhile;
    std::vector<std::string> carets;  // after each Find next from the top left
  };
  const Case cases[] = {
      {"blank rows inserted at the top",
       [](FindView* v) {
         v->SetCaretCell(0, 0, 0, "TEXT");
         v->onCommand(kQzCmdInsertRowAt);
         v->onCommand(kQzCmdInsertRowAt);
       },
       {"12,1", "301,1", "12,1"}},
      {"a row added under the last one and the text typed into it",
       [](FindView* v) {
         v->SetCaretCell(299, 0, 0, "TEXT");
         QTest::keyClick(v, Qt::Key_Down);
         QInputMethodEvent commit;
         commit.setCommitString(QStringLiteral("目标"));
         QApplication::sendEvent(v, &commit);
       },
       {"10,1", "299,1", "300,0", "10,1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = Make(300);
    v->rows[10][1] = "目标";
    v->rows[299][1] = "旧目标";
    v->activateWindow();
    v->setFocus();
    v->find = "目标";
    v->onCommand(platform::cmd::EditFind);
    ASSERT_EQ(Caret(*v), "10,1");
    c.meanwhile(v.get());
    v->SetCaretCell(0, 0, 0, "TEXT");
    std::vector<std::string> carets;
    for (size_t i = 0; i < c.carets.size(); ++i) {
      v->onCommand(platform::cmd::EditRepeat);
      carets.push_back(Caret(*v));
    }
    EXPECT_EQ(carets, c.carets);
  }
}

TEST_F(GridCommands, ReplaceEveryOccurrenceOnceInTheRange) {
  auto v = Make(3, {10, 10, 8}, {"STRING", "STRING", "STRING"});
  v->rows = {{"1,111", "1", "a1"}, {"11", "b", "1"}, {"c", "1", "d"}};
  v->find = "1";
  v->replacement = "2";
  v->OnReplace();
  EXPECT_EQ(v->rows, (Rows{{"2,222", "2", "a2"}, {"22", "b", "2"}, {"c", "2", "d"}}));
  EXPECT_TRUE(v->m_bModified);
  EXPECT_EQ(v->changes.size(), 6u);
  // Whole match: only cells that are the text.
  v->rows = {{"1,111", "1", "a1"}, {"11", "b", "1"}, {"c", "1", "d"}};
  v->whole = true;
  v->OnReplace();
  EXPECT_EQ(v->rows, (Rows{{"1,111", "2", "a1"}, {"11", "b", "2"}, {"c", "2", "d"}}));
  // A replacement the cell's type refuses leaves the cell.
  auto n = Make(1, {10, 10, 8}, {"STRING", "STRING", "NUMBER"});
  n->rows = {{"1", "1", "1"}};
  n->find = "1";
  n->replacement = "x";
  n->OnReplace();
  EXPECT_EQ(n->rows, (Rows{{"x", "x", "1"}}));
}

// Paste into many cells, copy down and replace write several cells without
// an undo step of their own; the undo steps of the cells they change end
// with them (undone, a step would write an earlier text over the new
// value), while a typed edit of a cell they leave as it was still undoes.
TEST_F(GridCommands, CommandsOverManyCellsEndTheUndoStepsOfTheCellsTheyChange) {
  struct Case {
    const char* name;
    std::function<void(FindView*)> run;
  };
  const Case cases[] = {
      {"paste into many cells",
       [](FindView* v) {
         SetClipboardText("新", CF_TEXT);
         v->SetCaretCell(0, 1, 0, "TEXT");
         v->m_nAnchorRow = 2;
         v->onCommand(kQzCmdPasteMany);
       }},
      {"copy down",
       [](FindView* v) {
         v->rows[0][1] = "新";
         v->SetCaretCell(0, 1, 0, "TEXT");
         v->onCommand(kQzCmdCopyDown);
       }},
      {"replace",
       [](FindView* v) {
         v->find = "J";
         v->replacement = "新";
         v->SetCaretCell(0, 0, 0, "TEXT");
         v->onCommand(platform::cmd::EditReplace);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = Make(4);
    v->SetCaretCell(1, 1, 0, "TEXT");
    QTest::keyClicks(v.get(), "J");  // typed into a cell the command changes
    v->SetCaretCell(3, 0, 0, "TEXT");
    QTest::keyClicks(v.get(), "Q");  // typed into a cell it leaves
    c.run(v.get());
    const Rows after = v->rows;
    ASSERT_EQ(after[1][1].substr(0, 3), "新") << after[1][1];
    v->onCommand(platform::cmd::EditUndo);
    Rows expected = after;
    expected[3][0] = "行3列0";
    EXPECT_EQ(v->rows, expected);
    v->onCommand(platform::cmd::EditUndo);
    EXPECT_EQ(v->rows, expected);
  }
}

TEST_F(GridCommands, PasteManyCopyDownAndBlankRows) {
  auto v = Make(20);
  for (int i = 3; i < 20; ++i) v->rows[static_cast<size_t>(i)] = {"", "", ""};
  // Copy down: only rows that hold text receive the value.
  v->rows[0][1] = "同";
  v->SetCaretCell(0, 1, 0, "TEXT");
  v->changes.clear();
  v->OnCopyDown();
  EXPECT_EQ(v->changes.size(), 3u);
  EXPECT_EQ(v->rows[2][1], "同");
  EXPECT_EQ(v->rows[3][1], "");
  // Paste one value into every selected cell.
  SetClipboardText("9", CF_TEXT);
  v->SetCaretCell(0, 1, 0, "TEXT");
  v->m_nAnchorRow = 1;
  v->m_nAnchorCol = 2;
  v->OnPasteMany();
  EXPECT_EQ(v->rows[0], (std::vector<std::string>{"行0列0", "9", "9"}));
  EXPECT_EQ(v->rows[1], (std::vector<std::string>{"行1列0", "9", "9"}));
  SetClipboardText("9\t8", CF_TEXT);  // more than one cell: nothing
  v->rows[0][1] = "a";
  v->OnPasteMany();
  EXPECT_EQ(v->rows[0][1], "a");
  // Blank rows at and after the caret.
  v->SetCaretCell(1, 0, 0, "TEXT");
  v->OnInsertRow(false);
  EXPECT_EQ(v->m_nBodyRows, 21);
  EXPECT_EQ(v->rows[1], (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(v->rows[2][0], "行1列0");
  EXPECT_EQ(Caret(*v), "1,0");
  v->SetCaretCell(20, 0, 0, "TEXT");
  v->OnInsertRow(true);
  EXPECT_EQ(v->m_nBodyRows, 22);
  EXPECT_EQ(Caret(*v), "21,0");
  EXPECT_EQ(v->rows.size(), 22u);
  // Select all: the whole body with the caret at the top left.
  v->OnSelectAll();
  EXPECT_EQ(Caret(*v), "0,0");
  EXPECT_EQ(v->m_nAnchorRow, 21);
  EXPECT_EQ(v->m_nAnchorCol, 2);
}

// A text typed into the caret cell and not yet reported (the caret has not
// left the cell) is reported for the row it was typed in when rows are
// inserted there, so that what hangs on the cell (amounts, checks) follows.
TEST_F(GridCommands, TypedTextIsReportedBeforeRowsAreInserted) {
  struct Case {
    const char* name;
    std::function<void(FindView*)> op;
    size_t typedRowAfter;  // where the typed row stands afterwards
  };
  const std::vector<Case> cases = {
      {"blank row at the caret", [](FindView* v) { v->OnInsertRow(false); }, 2},
      {"blank row after the caret", [](FindView* v) { v->OnInsertRow(true); }, 1},
      {"rows pasted at the caret",
       [](FindView* v) {
         SetClipboardText("p\tq\t7\n", CF_TEXT);
         v->Paste();
       },
       2},
  };
  for (const auto& [name, op, typedRowAfter] : cases) {
    SCOPED_TRACE(name);
    auto v = Make(3);
    v->SetCaretCell(1, 0, 0, "TEXT");
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("新"));
    QApplication::sendEvent(v.get(), &typed);
    ASSERT_EQ(v->rows[1][0], "新行1列0");
    v->changes.clear();
    op(v.get());
    ASSERT_EQ(v->m_nBodyRows, 4);
    EXPECT_EQ(v->rows[typedRowAfter][0], "新行1列0");
    // Leaving the cell now reports nothing more: the change went out once,
    // for the row that held it then.
    v->SetCaretCell(3, 1, 0, "TEXT");
    const auto typedReports =
        std::count_if(v->changes.begin(), v->changes.end(),
                      [](const std::string& c) { return c.find("新") != std::string::npos; });
    EXPECT_EQ(typedReports, 1);
    ASSERT_FALSE(v->changes.empty());
    EXPECT_EQ(v->changes.front(), "TEXT:1,0=新行1列0");
  }
}

class FindHistory : public GridCommands {
 protected:
  void SetUp() override {
    db.create(dir.file("2024.lvd"));
    db.execute(qz_syscs::kCreateTable);
    app.yearDb = &db;
  }
  int Rows(int group) {
    return DaoQueryInt(&db, "Select Count(*) From SysCsTab Where Cs=" + std::to_string(group));
  }
  bool Confirm(CQzFindDlg& dlg, const QString& find, const QString& replace = {}) {
    dlg.show();
    dlg.FindCombo()->setEditText(find);
    if (dlg.m_nMode == 0) dlg.ReplaceCombo()->setEditText(replace);
    dlg.accept();
    return dlg.result() == QDialog::Accepted;
  }
  qztest::TempDir dir{"gridfind"};
  platform::db::Database db;
};

TEST_F(FindHistory, HistoriesKeepFiftyOneTextsWithoutDuplicates) {
  auto v = Make(2);
  ASSERT_EQ(v->m_pDatabase, &db);
  for (int i = 0; i < 53; ++i) {
    CQzFindDlg dlg(v.get(), 1);
    ASSERT_TRUE(Confirm(dlg, QString("查找%1").arg(i)));
  }
  EXPECT_EQ(Rows(kQzFindHistoryGroup), 51);
  CQzSysCs rec(&db);
  EXPECT_EQ(rec.GetValue(kQzFindHistoryGroup, 0), "查找52");
  EXPECT_EQ(rec.GetValue(kQzFindHistoryGroup, 50), "查找2");
  EXPECT_EQ(v->m_strFind, "查找52");
  // A text already listed adds no row and does not move.
  {
    CQzFindDlg dlg(v.get(), 1);
    ASSERT_TRUE(Confirm(dlg, "查找30"));
  }
  EXPECT_EQ(Rows(kQzFindHistoryGroup), 51);
  EXPECT_EQ(rec.GetValue(kQzFindHistoryGroup, 0), "查找52");
  // An empty text keeps the dialog open and changes nothing.
  {
    CQzFindDlg dlg(v.get(), 1);
    dlg.show();
    dlg.FindCombo()->setCurrentIndex(-1);
    dlg.FindCombo()->setEditText("");
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    dlg.reject();
  }
  EXPECT_EQ(v->m_strFind, "查找30");
  // Replace mode: two histories and the whole-match option.
  {
    CQzFindDlg dlg(v.get(), 0);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "替换");
    EXPECT_TRUE(dlg.ReplaceCombo()->isVisible());
    dlg.WholeMatchCheck()->setChecked(true);
    saveShot(dlg.grab().toImage(), "find_replace.png");
    dlg.FindCombo()->setEditText("旧");
    dlg.ReplaceCombo()->setEditText("新");
    dlg.accept();
  }
  EXPECT_EQ(rec.GetValue(kQzReplaceFindHistoryGroup, 0), "旧");
  EXPECT_EQ(rec.GetValue(kQzReplacementHistoryGroup, 0), "新");
  EXPECT_EQ(rec.GetValue(kQzWholeMatchGroup, 0), "1");
  EXPECT_EQ(v->m_strReplaceFind, "旧");
  EXPECT_EQ(v->m_strReplacement, "新");
  EXPECT_TRUE(v->m_bWholeMatch);
  // The next dialog starts with the option ticked and the selected text.
  v->rows[0][0] = "现金";
  v->SetCaretCell(0, 0, 0, "TEXT");
  CQzFindDlg dlg(v.get(), 1);
  dlg.show();
  EXPECT_TRUE(dlg.WholeMatchCheck()->isChecked());
  EXPECT_FALSE(dlg.ReplaceCombo()->isVisible());
  EXPECT_EQ(dlg.FindCombo()->currentText(), "现金");
  saveShot(dlg.grab().toImage(), "find.png");
  dlg.reject();
}

// The find dialog reopens where it was left; a place kept for another screen
// (a second monitor gone, a larger screen or a smaller scale) that would leave
// part of it off this screen is given up for the nearest place wholly on it,
// and stays stored until the user moves the dialog.
TEST_F(FindHistory, APlaceKeptForAnotherScreenOpensWhollyOnThisOne) {
  platform::QtWindowGeometry geometry;
  platform::ScopedWindowGeometry geometryScope(&geometry);
  auto v = Make(2);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QSize size;
  {
    CQzFindDlg probe(v.get(), 1);
    probe.show();
    size = probe.frameGeometry().size();
    probe.reject();
  }
  struct Case {
    const char* what;
    QPoint stored;
    QPoint expected;
  } const cases[] = {
      {"on a second screen to the right", QPoint(area.right() + 400, area.top() + 50),
       QPoint(area.right() + 1 - size.width(), area.top() + 50)},
      {"bottom-right part beyond the screen",
       QPoint(area.right() + 1 - size.width() / 2, area.bottom() + 1 - size.height() / 2),
       QPoint(area.right() + 1 - size.width(), area.bottom() + 1 - size.height())},
      {"a place on the screen is kept", QPoint(area.left() + 20, area.top() + 30),
       QPoint(area.left() + 20, area.top() + 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::ScreenRect stored{c.stored.x(), c.stored.y(), c.stored.x() + size.width(),
                                      c.stored.y() + size.height()};
    app.wndRects = CQzWndRects();
    app.wndRects.m_arId = {CQzFindDlg::kTemplate};
    app.wndRects.m_arRect = {stored};
    {
      CQzFindDlg dlg(v.get(), 1);
      ASSERT_TRUE(Confirm(dlg, "现金"));
      EXPECT_TRUE(area.contains(dlg.frameGeometry()));
      EXPECT_EQ(dlg.frameGeometry().topLeft(), c.expected);
    }
    platform::ScreenRect kept;
    ASSERT_GE(app.wndRects.Find(CQzFindDlg::kTemplate, kept), 0);
    EXPECT_EQ(kept, stored);
  }
  // Moved by the user, the new place is stored.
  CQzFindDlg dlg(v.get(), 1);
  dlg.show();
  dlg.move(area.left() + 10, area.top() + 20);
  ASSERT_TRUE(Confirm(dlg, "现金"));
  platform::ScreenRect kept;
  ASSERT_GE(app.wndRects.Find(CQzFindDlg::kTemplate, kept), 0);
  EXPECT_EQ(QPoint(kept.left, kept.top), QPoint(area.left() + 10, area.top() + 20));
}

// The text box takes 200 characters, a history row 200 bytes: a longer
// text is searched in full and remembered by its beginning. A history that
// cannot be written does not stop the search.
TEST_F(FindHistory, LongTextsAndFailedHistoryWritesDoNotStopTheSearch) {
  auto v = Make(2);
  std::string full, kept;
  for (int i = 0; i < 150; ++i) (i < 100 ? kept : full) += "文";
  full = kept + full;
  for (int round = 0; round < 2; ++round) {
    CQzFindDlg dlg(v.get(), 1);
    ASSERT_TRUE(Confirm(dlg, QString::fromStdString(full)));
  }
  EXPECT_EQ(v->m_strFind, full);
  EXPECT_EQ(Rows(kQzFindHistoryGroup), 1);  // the second time it was listed
  EXPECT_EQ(CQzSysCs(&db).GetValue(kQzFindHistoryGroup, 0), kept);
  // A year file without the history table.
  db.execute("Drop Table SysCsTab");
  CQzFindDlg dlg(v.get(), 0);
  ASSERT_TRUE(Confirm(dlg, "旧", "新"));
  EXPECT_EQ(v->m_strReplaceFind, "旧");
  EXPECT_EQ(v->m_strReplacement, "新");
}

TEST_F(FindHistory, PageSetupCommandSavesTheChangedRecord) {
  CQzPageSetup::CreatePageTables(&db);
  CQzPageSetup::CreateFontTable(&db);
  auto v = Make(5);
  v->m_nDocKind = 201;
  v->pageRow = 60;
  EXPECT_EQ(v->OnPageSetup(), 1);
  EXPECT_EQ(v->m_pageSetup.PageRow, 60);
  EXPECT_EQ(DaoQueryInt(&db, "Select Max(PageRow) From QZPAGESET Where nFlag=201"), 60);
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From FIELDWIDTH Where nFlag=201"), 3);
  // A new view of the kind loads it.
  auto w = Make(5);
  w->m_nDocKind = 201;
  w->InitViewState();
  EXPECT_EQ(w->m_pageSetup.PageRow, 60);
  // Cancel changes nothing.
  v->pageRow = 90;
  v->answer = IDCANCEL;
  EXPECT_EQ(v->OnPageSetup(), IDCANCEL);
  EXPECT_EQ(v->m_pageSetup.PageRow, 60);
  EXPECT_EQ(DaoQueryInt(&db, "Select Max(PageRow) From QZPAGESET Where nFlag=201"), 60);
}

// Prints through the program's printer into a PDF file.
TEST_F(GridCommands, PrintsPagesOfRowsToPdf) {
  qztest::TempDir dir("gridpdf");
  const std::string pdf = dir.file("grid.pdf");
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters{&printers};
  AnsweringDialogs dialogs;
  platform::setPrintDialogs(&dialogs);
  app.printerDC = [&](std::array<int, 10>& record) {
    const auto mode = CheckPaperAndMargins(platform::kPdfPrinterName, record);
    if (!mode) return false;
    if (!platform::configurePrinter(platform::appPrinter(), *mode)) return false;
    platform::appPrinter().setOutputFileName(QString::fromStdString(pdf));
    app.printOffsetX = record[4];
    app.printOffsetY = record[5];
    return true;
  };
  auto v = Make(95, {20, 10, 6, 12, 18}, {"STRING", "STRING", "NUMBER", "NUMBER", "STRING"});
  v->placed[{"FOOT", 0, 1}] = "制表人：张三";
  EXPECT_TRUE(v->filePrint(57608));
  EXPECT_TRUE(v->WasPrintConfirmed());
  platform::setPrintDialogs(nullptr);
  const int u = v->GetVisibleRowCount(true);
  ASSERT_GT(u, 10);
  const int pages = (95 - 1) / u + 1;
  const std::string info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
  const std::size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(std::stoi(info.substr(at + 6)), pages) << info;
  const std::string page2 = RunTool("pdftotext", {"-f", "2", "-l", "2", "-layout", QString::fromStdString(pdf), "-"});
  EXPECT_NE(page2.find("行" + std::to_string(u) + "列0"), std::string::npos) << page2;
  EXPECT_NE(page2.find("行" + std::to_string(2 * u - 1) + "列4"), std::string::npos);
  EXPECT_EQ(page2.find("行0列0"), std::string::npos);
  EXPECT_NE(page2.find("制表人"), std::string::npos);
}

}  // namespace
}  // namespace gridtest

// ---------------------------------------------------------------------------
// A form document of the demo module edited through a grid view.

namespace formtest {
namespace {

class DocGridView : public CSecondView {
 public:
  CQzDoc* Doc() const { return qobject_cast<CQzDoc*>(document()); }
  void SetupLayout() override {
    CQzDoc* doc = Doc();
    m_bFullGrid = true;
    InitRegions(doc ? static_cast<int>(doc->m_arRows.size()) : 1, 1, 0, 0, 0);
    std::vector<int> widths;
    if (doc)
      for (int w : doc->m_arWidth) widths.push_back(w > 0 ? w : 10);
    if (widths.empty()) widths = {10};
    SetColumnWidths(widths);
  }
  void onInitialUpdate() override {
    SetupLayout();
    SyncColumnWidths();
    m_bEditable = Doc() && !Doc()->IsReadOnly();
    CSecondView::onInitialUpdate();
  }
  void GetCellData(int row, int col, const std::string& region, std::string& text,
                   std::string& type, int& l1, int& l2, int) override {
    text.clear();
    type = "STRING";
    l1 = l2 = 0;
    if (CQzDoc* doc = Doc()) doc->GetCellData(row, col, region, &text, &type, &l1, &l2);
  }
  void SetCellData(int row, int col, const std::string& region, const std::string& text) override {
    if (CQzDoc* doc = Doc()) {
      doc->SetCellData(row, col, region, text);
      doc->setModifiedFlag(true);
    }
  }
  void ChangeRowCount(int count) override {
    if (CQzDoc* doc = Doc(); doc && count > 0) doc->AddRowsAtEnd(count);
  }
  void DrawCell(platform::DrawContext* dc, int row, int col, const std::string& region) override {
    DrawCellPlain(dc, row, col, region, "LEFT");
  }
};

class FormGrid : public FormFixture {
 protected:
  void SetUp() override {
    demoViewFactory() = QzFormViewFactory<DocGridView>();
    FormFixture::SetUp();
  }
  void TearDown() override {
    FormFixture::TearDown();
    demoViewFactory() = {};
  }
};

TEST_F(FormGrid, ADocumentOpenedFromItsModuleIsEditedThroughTheView) {
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<DocGridView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->m_bEditable);
  ASSERT_GE(view->m_nBodyRows, 2);
  EXPECT_EQ(view->m_nColumns, doc->m_nColNum);
  // Typing into the name of the first row goes to the document.
  view->setFocus();
  view->SetCaretCell(0, 1, 99, "TEXT");
  EXPECT_EQ(view->m_nCaretPos, 4);  // after "现金"
  QInputMethodEvent ev;
  ev.setCommitString(QStringLiteral("账"));
  QApplication::sendEvent(view, &ev);
  EXPECT_EQ(doc->m_arRows[0][1], "现金账");
  EXPECT_TRUE(view->m_bModified);
  EXPECT_TRUE(doc->isModified());
  view->UndoRedo(true);
  EXPECT_EQ(doc->m_arRows[0][1], "现金");
  // Ctrl+C through the frame's accelerators reaches the view.
  view->SetCaretCell(0, 0, 0, "TEXT");
  view->m_nAnchorRow = 1;
  view->m_nAnchorCol = 1;
  platform::MemoryClipboard clip;
  platform::ScopedClipboard scopedClip{&clip};
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  std::string text;
  ASSERT_TRUE(GetClipboardText(text, CF_TEXT));
  EXPECT_EQ(text, "101\t现金\n102\t银行存款\n");
  gridtest::saveShot(view->grab().toImage(), "grid_document.png");
}

TEST_F(FormGrid, PageSetupCommandRunsTheDialogSavesAndLogs) {
  // The year file with the full page tables.
  for (const char* t : {"QZPAGESET", "FIELDWIDTH", "QZFONT"}) year.execute(std::string("DROP TABLE ") + t);
  CQzPageSetup::CreatePageTables(&year);
  CQzPageSetup::CreateFontTable(&year);
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<DocGridView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  view->m_nDocKind = kKindA;
  view->setFocus();
  QApplication::processEvents();
  // The dialog 850 opens on the view's record; OK keeps it.
  bool seen = false;
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, &seen] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    timer->stop();
    timer->deleteLater();
    seen = modal->windowTitle() == QString::fromUtf8(CQzPageSetupDlg::kCaption);
    gridtest::saveShot(modal->grab().toImage(), "page_setup.png");
    static_cast<QDialog*>(modal)->accept();
  });
  timer->start();
  EXPECT_TRUE(app->dispatchCommand(57605));
  EXPECT_TRUE(seen);
  EXPECT_EQ(count("Select Count(*) From QZPAGESET Where nFlag=" + std::to_string(kKindA)), 1);
  EXPECT_EQ(count("Select Count(*) From FIELDWIDTH Where nFlag=" + std::to_string(kKindA)),
            view->m_nColumns);
  ASSERT_FALSE(shell.logRows.empty());
  EXPECT_EQ(shell.logRows.back().first, 16);
  EXPECT_EQ(shell.logRows.back().second, "设置了“示例表”的页面属性");
}

}  // namespace
}  // namespace formtest
