// One report opened twice from the report tree: two documents, each in its
// own window. A save in one window must not put back, over what the other
// window saved meanwhile, the tables as this window loaded them.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <functional>

#include <sqlite3.h>

#include "report/bb_format_dlg.h"
#include "report_doc_fixture.h"

namespace rntest {
namespace {

// One window of the report: its frame, document and view.
struct ReportWindow {
  CQzrnChildFrm* frame = nullptr;
  CQzrnDoc* doc = nullptr;
  CQzrnView* view = nullptr;
};

class ReportOpenedTwice : public ReportWindowFixture {
 protected:
  void SetUp() override {
    ReportWindowFixture::SetUp();
    first = {frame, doc, view};
    // The same report opened again by a double click in the tree.
    auto* tree = host->findChild<CQzrnTree*>();
    ASSERT_NE(tree, nullptr);
    const QList<QTreeWidgetItem*> items =
        tree->findItems(QString::fromUtf8("(7)资产负债表"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(items.isEmpty());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                       tree->visualItemRect(items.front()).center());
    QCoreApplication::processEvents();
    second.frame = dynamic_cast<CQzrnChildFrm*>(main->activeChildFrame());
    ASSERT_NE(second.frame, nullptr);
    ASSERT_NE(second.frame, first.frame);
    second.doc = dynamic_cast<CQzrnDoc*>(second.frame->activeDocument());
    ASSERT_NE(second.doc, nullptr);
    ASSERT_NE(second.doc, first.doc);
    second.view = second.frame->Panes().front();
  }

  // Report 7 (child table sSubNo) opened in a window of its own.
  ReportWindow Open(const std::string& sSubNo) {
    ReportWindow w;
    w.doc = Template()->OpenReport(nullptr, true, 7, sSubNo, false, true);
    if (!w.doc) return w;
    QCoreApplication::processEvents();
    w.view = dynamic_cast<CQzrnView*>(w.doc->firstView());
    w.frame = w.view ? w.view->GetFrame() : nullptr;
    return w;
  }
  // The window in front, its view focused, as a click on it makes it.
  void Activate(const ReportWindow& w) {
    QMdiSubWindow* sub = w.frame->subWindow();
    sub->mdiArea()->setActiveSubWindow(sub);
    w.view->setFocus();
    QCoreApplication::processEvents();
  }
  void TypeInto(const ReportWindow& w, int c, int r, const char* text) {
    Activate(w);
    w.view->MoveCaretCell(c, r, false, 0);
    QTest::keyClicks(w.view, text);
    QTest::keyClick(w.view, Qt::Key_Return);
  }
  // Column `c` made 40 wide through "设置行高、栏宽 ...".
  void Widen(const ReportWindow& w, int c) {
    Activate(w);
    w.view->MoveCaretCell(c, 0, false, 0);
    WhenShown<CBbSizeDlg>([](CBbSizeDlg* dlg) {
      qzprog::TypeInto(dlg->GetDlgItem(CBbSizeDlg::IDC_WIDTH), "40");
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    w.frame->updateCommandUi();
    qzprog::MenuAction(main, 43305)->trigger();
    QCoreApplication::processEvents();
  }
  // The current cell centred through the format bar's "居中".
  void Centre(const ReportWindow& w, int c, int r) {
    Activate(w);
    w.view->MoveCaretCell(c, r, false, 0);
    w.frame->updateCommandUi();
    for (QAction* a : w.frame->m_pFormatBar->actions())
      if (a->data().toInt() == 43311) a->trigger();
    QCoreApplication::processEvents();
  }
  // A row inserted before row `r` through "增加行、栏 ...".
  void InsertRow(const ReportWindow& w, int r) {
    Activate(w);
    WhenShown<CBbRowColDlg>([r](CBbRowColDlg* dlg) {
      qzprog::TypeInto(dlg->GetDlgItem(CBbRowColDlg::IDC_START_ROW), std::to_string(r + 1));
      qzprog::TypeInto(dlg->GetDlgItem(CBbRowColDlg::IDC_ROWS), "1");
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    w.frame->updateCommandUi();
    qzprog::MenuAction(main, 43302)->trigger();
    QCoreApplication::processEvents();
  }
  void Save(const ReportWindow& w) {
    Activate(w);
    QTest::keyClick(w.view, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
  }
  std::string StoredText(int c, int r) {
    return Value("Select sValue From bbInfo5 Where nNo=7 And sFlg='0' And nx=" +
                 std::to_string(c + 1) + " And ny=" + std::to_string(r + 1));
  }
  int StoredWidth(int c) {
    return Count("Select nValue From bbInfo3 Where nNo=7 And sFlg='0' And nxy=" +
                 std::to_string(c + 1));
  }
  std::string StoredAlign(int c, int r) {
    return Value("Select sValue From bbInfo4 Where nNo=7 And sFlg='3' And nx=" +
                 std::to_string(c + 1) + " And ny=" + std::to_string(r + 1));
  }

  ReportWindow first, second;
};

// The first window saves one change; the second, loaded before that save,
// then saves one of its own. Where the second window's save would rewrite
// a table the first one saved (the texts, the widths, or every table for a
// row inserted), it writes nothing, says why and keeps its work; a save of
// other tables goes through and both changes stay. The first window goes on
// saving its own kind of change over its own saves (the `k`-th change of a
// kind is made in another cell or column).
TEST_F(ReportOpenedTwice, ASaveDoesNotOverwriteWhatTheOtherWindowSaved) {
  struct Case {
    const char* what;
    std::function<void(int k)> firstChange;
    std::function<void()> secondChange;
    bool refused;
    std::function<void()> expectFirstKept;
    std::function<void()> expectSecondKept = [] {};
  };
  const Case cases[] = {
      {"texts in both", [&](int k) { TypeInto(first, k, 0, "A"); },
       [&] { TypeInto(second, 1, 1, "B"); }, true, [&] { EXPECT_EQ(StoredText(0, 0), "A0,0"); }},
      {"widths in both", [&](int k) { Widen(first, 2 + k * 3); }, [&] { Widen(second, 3); }, true,
       [&] { EXPECT_EQ(StoredWidth(2), 400); }},
      {"a row inserted over saved texts", [&](int k) { TypeInto(first, k, 0, "A"); },
       [&] { InsertRow(second, 5); }, true, [&] { EXPECT_EQ(StoredText(0, 0), "A0,0"); }},
      {"texts, then widths", [&](int k) { TypeInto(first, k, 0, "A"); }, [&] { Widen(second, 3); },
       false, [&] { EXPECT_EQ(StoredText(0, 0), "A0,0"); },
       [&] { EXPECT_EQ(StoredWidth(3), 400); }},
      {"alignment, then texts", [&](int k) { Centre(first, 2 + k, 2); },
       [&] { TypeInto(second, 1, 1, "B"); }, false, [&] { EXPECT_NE(StoredAlign(2, 2), ""); },
       [&] { EXPECT_EQ(StoredText(1, 1), "B1,1"); }},
  };
  bool firstCase = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!firstCase) {
      // Both windows closed and the report opened twice again from its
      // stored state.
      app->closeAllDocuments();
      ProcessDeletes();
      AddReport(7, "资产负债表", 60, 12);
      first = Open("");
      second = Open("");
      ASSERT_NE(first.frame, nullptr);
      ASSERT_NE(second.frame, nullptr);
    }
    firstCase = false;

    c.firstChange(0);
    ASSERT_TRUE(first.doc->isModified());
    Save(first);
    ASSERT_FALSE(first.doc->isModified());
    c.expectFirstKept();

    c.secondChange();
    ASSERT_TRUE(second.doc->isModified());
    const std::vector<std::string> texts = second.doc->m_data.m_cellTexts;
    messages.shown.clear();
    Save(second);
    c.expectFirstKept();
    if (c.refused) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(
          messages.shown[0].text,
          "(7)资产负债表\n\n该表在您打开之后已在别处（另一个窗口或另一个程序）被修改并存了盘。"
          "为免覆盖那些修改，本次什么也没有写，窗口中的表保持不变。\n"
          "请记下您的改动，关闭本窗口，重新打开该表后再修改并存盘。");
      EXPECT_TRUE(second.doc->isModified());
      EXPECT_EQ(second.doc->m_data.m_cellTexts, texts);
      EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=7"), 60);
    } else {
      EXPECT_TRUE(messages.shown.empty()) << LastMessage();
      EXPECT_FALSE(second.doc->isModified());
      c.expectSecondKept();
    }

    // The first window saves again over its own save.
    messages.shown.clear();
    c.firstChange(1);
    Save(first);
    EXPECT_TRUE(messages.shown.empty()) << LastMessage();
    EXPECT_FALSE(first.doc->isModified());
    c.expectFirstKept();
    c.expectSecondKept();
    second.doc->m_nChanges.fill(0);
    second.doc->m_structChanges.clear();
  }
}

// A save of rows inserted that is refused because the other window saved
// meanwhile says so with the year file free: another program can write
// while the user reads the message, and the refused save wrote nothing.
TEST_F(ReportOpenedTwice, ARefusedSaveOfInsertedRowsSaysSoWithTheFileFree) {
  TypeInto(first, 0, 0, "A");
  Save(first);
  ASSERT_FALSE(first.doc->isModified());
  InsertRow(second, 5);
  ASSERT_TRUE(second.doc->isModified());
  int written = -1;
  messages.onShow = [&](const platform::MessageRequest&) {
    sqlite3* other = nullptr;
    if (sqlite3_open(year.name().c_str(), &other) != SQLITE_OK) return;
    written = sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  };
  messages.shown.clear();
  Save(second);
  messages.onShow = nullptr;
  ASSERT_EQ(messages.shown.size(), 1u) << LastMessage();
  EXPECT_NE(LastMessage().find("已在别处"), std::string::npos) << LastMessage();
  EXPECT_EQ(written, SQLITE_OK);
  EXPECT_TRUE(second.doc->isModified());
  EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=7"), 60);
  EXPECT_EQ(StoredText(0, 0), "A0,0");
}

// One child table opened twice: its values saved in one window are not
// overwritten by the other window's save, which writes nothing, says why
// and keeps its values; the first window goes on saving.
TEST_F(ReportOpenedTwice, AChildTableSaveDoesNotOverwriteTheOtherWindowsValues) {
  AddChild(7, "1", "一月", 60, 12);
  // Child values stand in cells without a mother text.
  year.execute("Update bbInfo6 Set sValue='10' Where nNo=7");
  year.execute("Delete From bbInfo5 Where nNo=7");
  const ReportWindow one = Open("1"), two = Open("1");
  ASSERT_NE(one.frame, nullptr);
  ASSERT_NE(two.frame, nullptr);
  const auto childValue = [this](int c, int r) {
    return Value("Select sValue From bbInfo6 Where nNo=7 And sSubNo='1' And nx=" +
                 std::to_string(c + 1) + " And ny=" + std::to_string(r + 1));
  };
  TypeInto(one, 0, 0, "5");
  Save(one);
  ASSERT_EQ(childValue(0, 0), "510");

  TypeInto(two, 1, 1, "6");
  messages.shown.clear();
  Save(two);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text.substr(0, messages.shown[0].text.find('\n')), "(7)资产负债表/1");
  EXPECT_NE(messages.shown[0].text.find("已在别处"), std::string::npos);
  EXPECT_EQ(childValue(0, 0), "510");
  EXPECT_EQ(childValue(1, 1), "10");
  EXPECT_TRUE(two.doc->isModified());

  // The first window saves again over its own save.
  messages.shown.clear();
  TypeInto(one, 2, 2, "7");
  Save(one);
  EXPECT_TRUE(messages.shown.empty()) << LastMessage();
  EXPECT_EQ(childValue(2, 2), "710");
  two.doc->m_nChanges.fill(0);
}

// A report file open in a window of its mother and one of a child table
// (or twice): the child's save, which writes the mother file too, leaves
// the mother's texts that the other window saved meanwhile; a save that
// would write a file back over what another window saved into it writes
// nothing and says why.
TEST_F(ReportOpenedTwice, ReportFilesSavedInOneWindowAreNotOverwrittenByTheOther) {
  const std::string mother = dir.file("季报.RVN"), childFile = dir.file("季报.QDX");
  {
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 3, 3);
    sheet.m_cellTexts[0] = "标题";
    ASSERT_TRUE(sheet.SaveFile(mother));
    CQzrnData child;
    child.m_nRows = child.m_nCols = 3;
    child.m_cellTexts.assign(9, "");
    ASSERT_TRUE(child.SaveFile(childFile));
  }
  const auto stored = [](const std::string& path, int layerOfCell) {
    CQzrnData sheet;
    EXPECT_TRUE(sheet.LoadFile(path));
    const std::string& text = sheet.m_cellTexts.at(static_cast<std::size_t>(layerOfCell));
    return text.substr(0, text.find(kQzrnLayerSep));
  };
  const auto open = [this](const std::string& path) {
    ReportWindow w;
    w.doc = Template()->OpenReport(path.c_str(), false, -1, "", false, true);
    if (!w.doc) return w;
    QCoreApplication::processEvents();
    w.view = dynamic_cast<CQzrnView*>(w.doc->firstView());
    w.frame = w.view ? w.view->GetFrame() : nullptr;
    return w;
  };
  const ReportWindow m = open(mother), c = open(childFile), again = open(mother);
  ASSERT_NE(m.frame, nullptr);
  ASSERT_NE(c.frame, nullptr);
  ASSERT_NE(again.frame, nullptr);

  TypeInto(m, 0, 0, "N");
  Save(m);
  ASSERT_EQ(stored(mother, 0), "N标题");
  // The child table's value saved: the mother keeps the other window's text.
  messages.shown.clear();
  TypeInto(c, 1, 1, "5");
  Save(c);
  EXPECT_TRUE(messages.shown.empty()) << LastMessage();
  EXPECT_FALSE(c.doc->isModified());
  EXPECT_EQ(stored(childFile, 4), "5");
  EXPECT_EQ(stored(mother, 0), "N标题");

  // The mother opened before that save: its own save is refused.
  TypeInto(again, 2, 2, "X");
  Save(again);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, mother + "\n\n" + kQzrnChangedElsewhereText);
  EXPECT_TRUE(again.doc->isModified());
  EXPECT_EQ(stored(mother, 0), "N标题");
  EXPECT_EQ(stored(mother, 8), "");
  again.doc->m_nChanges.fill(0);
}

}  // namespace
}  // namespace rntest
