#include "foundation/qz_wnd_rects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/dao_query.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/error.h"
#include "platform/services/window_relations.h"

namespace db = platform::db;
using platform::ScreenRect;

namespace {

class WndRectsTest : public ::testing::Test {
 protected:
  WndRectsTest() : geometryScope_(&geometry), relationsScope_(&relations) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qzrects-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl;
    database.create(dir_ + "/param.db");
    database.execute(qz_syscs::kCreateTable);
    database.execute(qz_syscs::kCreateIndex);
    // A 1280 x 1024 screen with 3-pixel dialog frames and a 22-pixel caption.
    geometry.screen = {0, 0, 1280, 1024};
  }
  ~WndRectsTest() override {
    database.close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void place(platform::WindowHandle w, ScreenRect r) { geometry.windows[w].normal = r; }
  ScreenRect rectOf(platform::WindowHandle w) { return geometry.windows[w].normal; }
  std::string storedValue(int id) { return CQzSysCs(&database).GetValue(9001, id); }
  int rowCount() { return DaoQueryInt(&database, "Select Count(*) From SysCsTab Where Cs=9001"); }

  platform::FakeWindowGeometry geometry;
  platform::FakeWindowRelations relations;
  db::Database database;
  int dialogA = 0, dialogB = 0, mainFrame = 0, parent = 0;

 private:
  platform::ScopedWindowGeometry geometryScope_;
  platform::ScopedWindowRelations relationsScope_;
  std::string dir_;
};

TEST_F(WndRectsTest, LoadsStoredRowsInIdOrderAndParsesLeniently) {
  CQzSysCs rec;
  for (auto [id, value] : std::vector<std::pair<int, std::string>>{
           {815, "10 20 310 220"}, {-3, "1 2"}, {200, "x 5 6 7"}, {300, " 4  5\t6 7 8"}}) {
    CQzSysCs row;
    row.Set(9001, id, "", value);
    rec.Insert(row, &database);
  }
  CQzWndRects rects;
  rects.m_arId = {1};
  rects.m_arRect = {{1, 1, 1, 1}};
  EXPECT_EQ(rects.Load(&database), 4);
  EXPECT_EQ(rects.m_arId, (std::vector<int>{-3, 200, 300, 815}));
  EXPECT_EQ(rects.m_arRect[0], (ScreenRect{1, 2, 0, 0}));
  EXPECT_EQ(rects.m_arRect[1], (ScreenRect{0, 0, 0, 0}));
  EXPECT_EQ(rects.m_arRect[2], (ScreenRect{4, 5, 6, 7}));
  ScreenRect r;
  EXPECT_EQ(rects.Find(815, r), 3);
  EXPECT_EQ(r, (ScreenRect{10, 20, 310, 220}));
  EXPECT_EQ(rects.Find(1, r), -1);

  db::Database closed;
  EXPECT_EQ(rects.Load(&closed), 0);
  EXPECT_EQ(rects.Load(nullptr), 0);
  EXPECT_EQ(rects.m_arId.size(), 4u);
}

TEST_F(WndRectsTest, RememberReplacesAndMoveToKeepsTheSize) {
  CQzWndRects rects;
  place(&dialogA, {100, 100, 400, 300});
  rects.Remember(815, &dialogA);
  place(&dialogA, {50, 60, 450, 360});
  rects.Remember(815, &dialogA);
  rects.Remember(816, nullptr);
  ASSERT_EQ(rects.m_arId, std::vector<int>{815});
  EXPECT_EQ(rects.m_arRect[0], (ScreenRect{50, 60, 450, 360}));

  place(&dialogB, {0, 0, 200, 100});
  EXPECT_EQ(rects.MoveTo(815, &dialogB), 1);
  EXPECT_EQ(rectOf(&dialogB), (ScreenRect{50, 60, 250, 160}));
  EXPECT_EQ(rects.MoveTo(999, &dialogB), 0);
  EXPECT_EQ(rects.MoveTo(815, nullptr), 0);
}

// A stored corner so near the int limit that the window's size would not fit
// after it (a hand-edited or damaged row) is not used: the window stays put
// and Restore places it by its mode instead.
TEST_F(WndRectsTest, StoredCornerBeyondTheIntRangeIsNotUsed) {
  CQzSysCs rec;
  for (auto [id, value] : std::vector<std::pair<int, std::string>>{
           {815, "2147483600 10 0 0"}, {816, "10 2147483600 0 0"}, {817, "-2147483600 10 0 0"}}) {
    CQzSysCs row;
    row.Set(9001, id, "", value);
    rec.Insert(row, &database);
  }
  CQzWndRects rects;
  ASSERT_EQ(rects.Load(&database), 3);
  const ScreenRect dialog{10, 10, 210, 110};
  for (int id : {815, 816}) {
    place(&dialogA, dialog);
    EXPECT_EQ(rects.MoveTo(id, &dialogA), 0) << id;
    EXPECT_EQ(rectOf(&dialogA), dialog) << id;
  }
  // A far negative corner still fits with the size added.
  place(&dialogA, dialog);
  EXPECT_EQ(rects.MoveTo(817, &dialogA), 1);
  EXPECT_EQ(rectOf(&dialogA), (ScreenRect{-2147483600, 10, -2147483400, 110}));

  relations.main = &mainFrame;
  place(&mainFrame, {0, 0, 1280, 984});
  place(&dialogA, dialog);
  EXPECT_EQ(rects.Restore(815, &dialogA, 10, 0, nullptr), 1);
  EXPECT_EQ(rectOf(&dialogA), (ScreenRect{1077, 881, 1277, 981}));
}

TEST_F(WndRectsTest, RestorePlacesByMode) {
  relations.main = &mainFrame;
  relations.parents[&dialogA] = &parent;
  place(&mainFrame, {0, 0, 1280, 984});
  place(&parent, {100, 200, 601, 500});  // 501 wide
  const ScreenRect dialog{10, 10, 210, 110};  // 200 x 100
  CQzWndRects rects;

  struct Case {
    int mode;
    int useParent;
    platform::WindowHandle reference;
    ScreenRect reference_rect;
    ScreenRect expected;
  } cases[] = {
      // Mode 0 leaves the window where it is.
      {0, 0, nullptr, {}, dialog},
      // Mode 10: the bottom-right corner inside the main window, less the frame.
      {10, 0, nullptr, {}, {1077, 881, 1277, 981}},
      // With the use-parent flag: against the parent.
      {10, 1, nullptr, {}, {398, 397, 598, 497}},
      // Mode 11: centred below the parent; (501 - 200) / 2 truncates to 150.
      {11, 1, nullptr, {}, {250, 528, 450, 628}},
      // Mode 11 near the bottom of the screen: moved up to end at the screen's bottom.
      {11, 0, &dialogB, {300, 700, 700, 950}, {400, 924, 600, 1024}},
      // Another mode: unchanged.
      {12, 1, nullptr, {}, dialog},
  };
  for (const Case& c : cases) {
    place(&dialogA, dialog);
    if (c.reference) place(c.reference, c.reference_rect);
    EXPECT_EQ(rects.Restore(815, &dialogA, c.mode, c.useParent, c.reference), 1) << c.mode;
    EXPECT_EQ(rectOf(&dialogA), c.expected) << c.mode << " " << c.useParent;
  }

  // A stored position wins over the mode.
  rects.m_arId = {815};
  rects.m_arRect = {{30, 40, 0, 0}};
  place(&dialogA, dialog);
  EXPECT_EQ(rects.Restore(815, &dialogA, 10, 0), 1);
  EXPECT_EQ(rectOf(&dialogA), (ScreenRect{30, 40, 230, 140}));

  // No reference to be found: 0, the window stays.
  relations.main = nullptr;
  place(&dialogB, dialog);
  EXPECT_EQ(rects.Restore(816, &dialogB, 10, 0), 0);
  EXPECT_EQ(rectOf(&dialogB), dialog);
  EXPECT_EQ(rects.Restore(816, nullptr, 0, 0), 0);
  // Mode 0 for an id not stored: 1 without any reference.
  EXPECT_EQ(rects.Restore(816, &dialogB, 0, 0), 1);
}

TEST_F(WndRectsTest, SaveWritesMovesAndNewIdsOnly) {
  CQzSysCs rec;
  for (auto [id, value] : std::vector<std::pair<int, std::string>>{
           {815, "10 20 310 220"}, {816, "0 0 100 100"}, {900, "5 5 6 6"}}) {
    CQzSysCs row;
    row.Set(9001, id, "", value);
    rec.Insert(row, &database);
  }
  CQzWndRects rects;
  ASSERT_EQ(rects.Load(&database), 3);
  place(&dialogA, {10, 20, 500, 500});  // 815 resized only
  rects.Remember(815, &dialogA);
  place(&dialogA, {7, 8, 107, 108});  // 816 moved
  rects.Remember(816, &dialogA);
  place(&dialogA, {1, 2, 3, 4});  // 817 new
  rects.Remember(817, &dialogA);
  rects.m_arId.erase(rects.m_arId.begin() + 2);  // 900 no longer current
  rects.m_arRect.erase(rects.m_arRect.begin() + 2);
  const auto ids = rects.m_arId;
  const auto stored = rects.m_arRect;

  rects.Save(&database);
  EXPECT_EQ(storedValue(815), "10 20 310 220");
  EXPECT_EQ(storedValue(816), "7 8 107 108");
  EXPECT_EQ(storedValue(817), "1 2 3 4");
  EXPECT_EQ(storedValue(900), "5 5 6 6");
  EXPECT_EQ(rowCount(), 4);
  EXPECT_EQ(rects.m_arId, ids);
  EXPECT_EQ(rects.m_arRect, stored);

  // Saving again changes nothing.
  rects.Save(&database);
  EXPECT_EQ(rowCount(), 4);

  // A closed file: nothing happens.
  db::Database closed;
  rects.Save(&closed);
}

TEST_F(WndRectsTest, FailedSaveIsReportedAndWritesNothing) {
  CQzWndRects rects;
  place(&dialogA, {7, 8, 107, 108});
  rects.Remember(816, &dialogA);
  place(&dialogA, {1, 2, 3, 4});
  rects.Remember(817, &dialogA);
  database.execute("CREATE TRIGGER refuse BEFORE INSERT ON SysCsTab WHEN NEW.CsN = 817 "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_THROW(rects.Save(&database), db::Error);
  EXPECT_EQ(rowCount(), 0);
  EXPECT_EQ(rects.m_arId, (std::vector<int>{816, 817}));
}

// Two copies of the program share the parameter file: one copy's exit must
// not put back a corner it only read when the other copy moved the dialog
// and saved in between; a dialog the closing copy moved itself is written.
TEST_F(WndRectsTest, SaveKeepsWhatAnotherCopyStoredForDialogsNotMovedHere) {
  struct Case {
    const char* what;
    bool openedHere;        // the dialog was opened and closed in the later copy
    ScreenRect placedHere;  // where it was when it closed there
    const char* expected;
  };
  const ScreenRect start{10, 20, 310, 220};
  for (const Case& c :
       std::vector<Case>{{"not opened", false, {}, "500 400 800 600"},
                         {"opened, not moved", true, start, "500 400 800 600"},
                         {"opened, resized only", true, {10, 20, 410, 320}, "500 400 800 600"},
                         {"moved here too", true, {30, 40, 330, 240}, "30 40 330 240"}}) {
    SCOPED_TRACE(c.what);
    database.execute("Delete From SysCsTab");
    CQzSysCs row;
    row.Set(9001, 815, "", "10 20 310 220");
    CQzSysCs().Insert(row, &database);

    CQzWndRects first, second;
    ASSERT_EQ(first.Load(&database), 1);
    ASSERT_EQ(second.Load(&database), 1);
    place(&dialogA, {500, 400, 800, 600});
    first.Remember(815, &dialogA);
    first.Save(&database);
    ASSERT_EQ(storedValue(815), "500 400 800 600");

    if (c.openedHere) {
      place(&dialogB, start);
      ASSERT_EQ(second.MoveTo(815, &dialogB), 1);
      place(&dialogB, c.placedHere);
      second.Remember(815, &dialogB);
    }
    second.Save(&database);
    EXPECT_EQ(storedValue(815), c.expected);
    EXPECT_EQ(rowCount(), 1);
  }
}

}  // namespace
