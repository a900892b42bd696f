// Selecting the rows of a list by their codes, as the lists do after a
// refresh, a paste or a refused delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/qz_list_ctrl.h"
#include "ui/tests/list_fixture.h"

namespace {

class SelectTextsTest : public qztest::UiFixture {};

TEST_F(SelectTextsTest, EachTextSelectsTheFirstFreeRowShowingIt) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<int> before;  // rows selected beforehand
    std::vector<std::string> texts;
    int matched;
    std::vector<int> selected;
    int current;  // the focused row afterwards
  };
  const Case cases[] = {
      {"some texts twice, one absent",
       {"1001", "1002", "1009", "1101"},
       {},
       {"1101", "1001", "1001", "x"},
       2,
       {0, 3},
       3},
      {"equal rows take the texts in row order",
       {"A", "A", "B", "A"},
       {},
       {"A", "A"},
       2,
       {0, 1},
       1},
      {"every row, one run",
       {"1", "2", "3", "4", "5"},
       {},
       {"5", "4", "3", "2", "1"},
       5,
       {0, 1, 2, 3, 4},
       4},
      {"runs with gaps",
       {"1", "2", "3", "4", "5", "6"},
       {},
       {"1", "2", "4", "6"},
       4,
       {0, 1, 3, 5},
       5},
      {"an earlier selection stays", {"1", "2", "3", "4"}, {1}, {"4"}, 1, {1, 3}, 3},
      {"nothing matched keeps the selection", {"1", "2", "3"}, {2}, {"9", ""}, 0, {2}, 2},
      {"no texts", {"1", "2"}, {}, {}, 0, {}, -1},
      {"an empty list", {}, {}, {"1"}, 0, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQzListCtrl list;
    list.Init();
    list.InsertColumns({80, 80}, {"代码", "名称"});
    for (const std::string& r : c.rows) list.AddRow({r, "名" + r});
    for (int row : c.before) list.SetItemSelected(row, true);
    int heard = 0;
    QObject::connect(&list, &CQzListCtrl::selectionChanged, [&heard] { ++heard; });
    EXPECT_EQ(list.SelectTexts(c.texts), c.matched);
    EXPECT_EQ(list.GetSelectedRows(), c.selected);
    EXPECT_EQ(list.selectionModel()->currentIndex().row(), c.current);
    // The owner hears of the new selection once, not once per row.
    EXPECT_EQ(heard, c.matched > 0 ? 1 : 0);
  }
}

// A list of thousands of codes: every code given back is selected again,
// and only those.
TEST_F(SelectTextsTest, ThousandsOfRows) {
  CQzListCtrl list;
  list.Init();
  list.InsertColumns({80}, {"代码"});
  std::vector<std::string> texts;
  for (int i = 0; i < 6000; ++i) {
    const std::string code = std::to_string(100000 + i);
    list.AddRow({code});
    if (i % 3 != 1) texts.push_back(code);
  }
  int heard = 0;
  QObject::connect(&list, &CQzListCtrl::selectionChanged, [&heard] { ++heard; });
  EXPECT_EQ(list.SelectTexts(texts), 4000);
  std::vector<std::string> selected;
  EXPECT_EQ(list.GetSelectedItems(selected), 4000);
  EXPECT_EQ(selected, texts);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(list.selectionModel()->currentIndex().row(), 5999);
}

}  // namespace
