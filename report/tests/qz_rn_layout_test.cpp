/*
 * Checks the report's sheet geometry, scroll steps, help-word lookup and text layout against
 * numbers small enough to work out by hand. The geometry tests call plain functions on offsets;
 * the layout tests hand QzrnLayoutText a FixedCanvas, which replaces real font metrics with fixed
 * ones and keeps what is drawn. Aligned text goes through a fixed order: mark the breaks, measure
 * without an origin, place the measured size, then lay out again at that origin with the gap
 * found. QzrnMarkTextBreaks and QzrnLayoutText both change the string they are given, so a text is
 * copied or set again before it is used for another check.
 */
#include "report/qz_rn_layout.h"

#include <gtest/gtest.h>

#include "report/qz_rn_sample.h"

namespace {

// Escape codes inside a text; they take up neither width nor a character position. This one is the
// mark QzrnMarkTextBreaks puts where a gap may open.
const std::string kI = "\x1bI";
const std::string kBoldOn = "\x1bG";
const std::string kBoldOff = "\x1bH";

// Fixed metrics: 7 pixels per visible byte (14 per Chinese character), the
// font height as the run height. Draws and fills are recorded.
class FixedCanvas : public QzrnTextCanvas {
 public:
  struct Run {
    int x;
    std::string text;
    platform::Rgb fg, bk;
    int weight;
  };
  // Counts UTF-8 by lead byte: 中 is three bytes, 14 for the first and 0 for the two that continue
  // it. The width ignores the font, so bold or zoom can change only the weight and the height.
  QSize MeasureRun(const LOGFONT& font, std::string_view text) override {
    int w = 0;
    for (unsigned char c : text) w += c < 0x80 ? 7 : (c >= 0xC0 ? 14 : 0);
    return QSize(w, font.lfHeight);
  }
  // The run is copied into a string, since the view need not outlive the call.
  void DrawRun(int x, int, int, const platform::Rect*, const LOGFONT& font, std::string_view text,
               platform::Rgb fg, platform::Rgb bk) override {
    runs.push_back({x, std::string(text), fg, bk, font.lfWeight});
  }
  void FillRect(const platform::Rect& r, platform::Rgb) override { fills.push_back(r); }
  std::vector<Run> runs;
  std::vector<platform::Rect> fills;
};

// Lays out a copy, leaving the caller's text and its codes intact. `hit` goes in as {x, anything}
// and comes back with the character position in its second element.
QSize Measure(const std::string& text, int start = 0, int max = -1, int* hit = nullptr) {
  FixedCanvas c;
  std::string t = text;
  return QzrnLayoutText(c, QzrnLayoutEnv{}, nullptr, nullptr, t, nullptr, 0, start, max, hit, nullptr);
}

TEST(QzrnGeometry, DeviceLengthsAndOffsets) {
  // 250 x 0.379147 is 94.79: the fraction is cut off, not rounded.
  EXPECT_EQ(QzrnDeviceLength(250, 100, kQzrnScreenScale), 94);
  EXPECT_EQ(QzrnDeviceLength(80, 100, kQzrnScreenScale), 30);
  EXPECT_EQ(QzrnDeviceLength(-250, 100, kQzrnScreenScale), -94);  // toward zero
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 2, 3);
  sheet.m_colWidths = {250, 250, 1};
  // Each width is converted by itself: 94 + 94 + 0, not trunc(501 x 0.379147).
  EXPECT_EQ(QzrnColumnOffsets(sheet, 100, kQzrnScreenScale), (std::vector<int>{0, 94, 188, 188}));
  // The rows keep the heights QzrnSizeSheet gave them; at 50% each comes to 15 pixels.
  EXPECT_EQ(QzrnRowOffsets(sheet, 50, kQzrnScreenScale), (std::vector<int>{0, 15, 30}));
}

TEST(QzrnGeometry, ScrollByWholeColumns) {
  const std::vector<int> pos = {0, 100, 150, 200, 250, 300};  // five columns
  EXPECT_EQ(QzrnScrollIndex(pos, 0, QzrnScroll::LineBack, 120), 0);
  EXPECT_EQ(QzrnScrollIndex(pos, 4, QzrnScroll::LineOn, 120), 4);
  EXPECT_EQ(QzrnScrollIndex(pos, 0, QzrnScroll::LineOn, 120), 1);
  // Page on: the column cut by the right edge becomes the first.
  EXPECT_EQ(QzrnScrollIndex(pos, 1, QzrnScroll::PageOn, 120), 3);
  // A first column wider than the pane still moves one column on.
  EXPECT_EQ(QzrnScrollIndex(pos, 0, QzrnScroll::PageOn, 60), 1);
  EXPECT_EQ(QzrnScrollIndex(pos, 4, QzrnScroll::PageOn, 60), 4);
  // Page back: earlier columns that fit, at least one.
  EXPECT_EQ(QzrnScrollIndex(pos, 4, QzrnScroll::PageBack, 120), 2);
  EXPECT_EQ(QzrnScrollIndex(pos, 1, QzrnScroll::PageBack, 30), 0);
  EXPECT_EQ(QzrnScrollIndex(pos, 3, QzrnScroll::PageBack, 10), 2);
  // Thumb: pos(i) < p <= pos(i + 1).
  EXPECT_EQ(QzrnScrollIndex(pos, 0, QzrnScroll::Thumb, 0, 100), 0);
  // One pixel past the end of column 0 already selects column 1; a position beyond the table gives
  // the last column.
  EXPECT_EQ(QzrnScrollIndex(pos, 0, QzrnScroll::Thumb, 0, 101), 1);
  EXPECT_EQ(QzrnScrollIndex(pos, 0, QzrnScroll::Thumb, 0, 9999), 4);
  EXPECT_EQ(QzrnScrollIndex(pos, 2, QzrnScroll::Last, 0), 4);
  EXPECT_EQ(QzrnScrollIndex({0}, 0, QzrnScroll::LineOn, 100), 0);  // no columns
}

TEST(QzrnGeometry, ZeroHeightRowsAreStepsOfTheirOwn) {
  const std::vector<int> pos = {0, 30, 30, 60};  // row 1 has no height
  // Steps go by index, not by pixels, so the hidden row is neither skipped nor a place where
  // scrolling sticks.
  EXPECT_EQ(QzrnScrollIndex(pos, 0, QzrnScroll::LineOn, 100), 1);
  EXPECT_EQ(QzrnScrollIndex(pos, 1, QzrnScroll::LineOn, 100), 2);
}

TEST(QzrnHelpKeyword, WordAtCaret) {
  for (int caret = 0; caret <= 5; ++caret) EXPECT_EQ(QzrnHelpKeywordAt("#X1+2", caret), "#") << caret;
  EXPECT_EQ(QzrnHelpKeywordAt("A1+SUM(B1)", 4), "SUM");
  EXPECT_EQ(QzrnHelpKeywordAt("SUM(A1)", 2), "SUM");
  EXPECT_EQ(QzrnHelpKeywordAt("A1+SUM(B1)", 1), "A1");
  EXPECT_EQ(QzrnHelpKeywordAt("12+34", 3), "");
  EXPECT_EQ(QzrnHelpKeywordAt("", 0), "");
  EXPECT_EQ(QzrnHelpKeywordAt("中文+ABS(1)", 7), "ABS");
}

// Blanks at either end vanish without a mark, and the returned count covers the new marks, not
// codes such as bold.
TEST(QzrnMarkBreaks, OneMarkPerRunOfBlanksAndAroundDoubleByte) {
  const struct {
    std::string in, out;
    int count;
  } cases[] = {
      {"  ab   cd  ", "ab" + kI + "cd", 1},
      {"中文", "中" + kI + "文", 1},
      {"a中b", "a" + kI + "中" + kI + "b", 2},
      {kBoldOn + "ab cd", kBoldOn + "ab" + kI + "cd", 1},
      {"abc", "abc", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    std::string t = c.in;
    EXPECT_EQ(QzrnMarkTextBreaks(t), c.count) << c.in;
    EXPECT_EQ(t, c.out) << c.in;
  }
}

TEST(QzrnLayout, DistributedTwoWordsGiveThreeEqualGaps) {
  std::string text = "ab cd";
  const int n = QzrnMarkTextBreaks(text);
  const QSize size = Measure(text);
  // Two words of 14 each; the mark adds nothing, where the blank it replaced would have added 7.
  EXPECT_EQ(size.width(), 28);
  // A text rectangle 100 wide from x = 10.
  const QzrnPlacement p = QzrnPlaceText(3, 1, 10, 50, 100, 20, size.width(), size.height(), n);
  // 100 - 28 leaves 72, shared by the one mark and the two ends: 72 / 3 = 24.
  EXPECT_EQ(p.gap, 24);
  FixedCanvas c;
  const QPoint origin(p.x, p.y);
  const platform::Rect clip{10, 30, 110, 50};
  QzrnLayoutText(c, QzrnLayoutEnv{}, &origin, &clip, text, nullptr, p.gap, 0, -1, nullptr, nullptr);
  ASSERT_EQ(c.runs.size(), 2u);
  const int before = c.runs[0].x - 10;
  const int between = c.runs[1].x - (c.runs[0].x + 14);
  const int after = 110 - (c.runs[1].x + 14);
  EXPECT_EQ(before, 24);
  EXPECT_EQ(between, 24);
  EXPECT_EQ(after, 24);
}

TEST(QzrnLayout, PlacementByCodes) {
  // Right, centred, left; vertical centred, top, bottom.
  EXPECT_EQ(QzrnPlaceText(1, 1, 0, 100, 50, 40, 20, 10, 0).x, 30);
  EXPECT_EQ(QzrnPlaceText(2, 1, 0, 100, 50, 40, 20, 10, 0).x, 15);
  EXPECT_EQ(QzrnPlaceText(0, 1, 0, 100, 50, 40, 20, 10, 0).x, 0);
  // y is the bottom of the text, measured up from the cell's bottom at 100: centred gives 100 -
  // (40 - 10) / 2 = 85, top gives 100 - 40 + 10 = 70.
  EXPECT_EQ(QzrnPlaceText(0, 0, 0, 100, 50, 40, 20, 10, 0).y, 85);
  EXPECT_EQ(QzrnPlaceText(0, 2, 0, 100, 50, 40, 20, 10, 0).y, 70);
  EXPECT_EQ(QzrnPlaceText(0, 1, 0, 100, 50, 40, 20, 10, 0).y, 100);
  // A text wider than the cell stays left for right alignment.
  EXPECT_EQ(QzrnPlaceText(1, 1, 0, 100, 10, 40, 20, 10, 0).x, 0);
  // Span codes use their plain form.
  EXPECT_EQ(QzrnPlaceText(6, 4, 0, 100, 50, 40, 20, 10, 0).x, 15);
  EXPECT_EQ(QzrnPlaceText(6, 4, 0, 100, 50, 40, 20, 10, 0).y, 85);
}

TEST(QzrnLayout, RunsFollowCodesAndSelection) {
  FixedCanvas c;
  QzrnLayoutEnv env;
  env.textSelection = true;
  // The ends may come in either order. Positions count characters without codes, so 2 to 4 covers
  // "cd", and the run splits there although the font stays bold.
  env.selStart = 4;
  env.selEnd = 2;
  env.textColor = 0x000000;
  env.bkColor = 0xFFFFFF;
  std::string text = "a" + kBoldOn + "bcd" + kBoldOff + "ef";
  const QPoint origin(0, 20);
  QzrnLayoutText(c, env, &origin, nullptr, text, nullptr, 0, 0, -1, nullptr, nullptr);
  ASSERT_EQ(c.runs.size(), 4u);
  EXPECT_EQ(c.runs[0].text, "a");
  EXPECT_EQ(c.runs[1].text, "b");
  EXPECT_EQ(c.runs[1].weight, 700);
  EXPECT_EQ(c.runs[2].text, "cd");
  EXPECT_EQ(c.runs[2].fg, 0xFFFFFFu);  // inverted inside the selection
  EXPECT_EQ(c.runs[2].bk, 0x000000u);
  EXPECT_EQ(c.runs[3].text, "ef");
  EXPECT_EQ(c.runs[3].weight, 400);
  // Four characters of 7 come before it.
  EXPECT_EQ(c.runs[3].x, 28);
}

TEST(QzrnLayout, CutsNeverSplitADoubleByteCharacter) {
  FixedCanvas c;
  QzrnLayoutEnv env;
  env.textSelection = true;
  // The cut moves past the character, so the selection holds only "b" at position 3.
  env.selStart = 2;  // inside 中 (positions 1 and 2)
  env.selEnd = 4;
  std::string text = "a中bc";
  const QPoint origin(0, 20);
  QzrnLayoutText(c, env, &origin, nullptr, text, nullptr, 0, 0, -1, nullptr, nullptr);
  ASSERT_EQ(c.runs.size(), 3u);
  EXPECT_EQ(c.runs[0].text, "a中");
  EXPECT_EQ(c.runs[1].text, "b");
  EXPECT_EQ(c.runs[2].text, "c");
}

TEST(QzrnLayout, StartMaxAndHitPositions) {
  // The limit is an end position, not a count: 1 to 3 is "bc". Zero means no text, while -1 means
  // no limit.
  EXPECT_EQ(Measure("abcd", 1, 3).width(), 14);
  EXPECT_EQ(Measure("abcd", 0, 0).width(), 0);
  EXPECT_EQ(Measure("").height(), 14);  // the font height of an empty text
  const struct {
    std::string text;
    int x, pos;
  } hits[] = {{"abc", 0, 0}, {"abc", 6, 0}, {"abc", 7, 1}, {"abc", 20, 2}, {"abc", 99, 3},
              {"中文", 13, 0}, {"中文", 14, 2}, {"a" + kBoldOn + "b", 8, 1}};
  for (const auto& h : hits) {
    int hit[2] = {h.x, -1};
    Measure(h.text, 0, -1, hit);
    EXPECT_EQ(hit[1], h.pos) << h.text << " at " << h.x;
  }
  // The font at a caret is that of the character before it.
  FixedCanvas c;
  std::string text = "ab" + kBoldOn + "cd";
  LOGFONT f;
  QzrnLayoutText(c, QzrnLayoutEnv{}, nullptr, nullptr, text, &f, 0, 0, 2, nullptr, nullptr);
  EXPECT_EQ(f.lfWeight, 400);
  // Set again because the call before cut the string to the limit and took its codes out, as the
  // last check here shows.
  text = "ab" + kBoldOn + "cd";
  QzrnLayoutText(c, QzrnLayoutEnv{}, nullptr, nullptr, text, &f, 0, 0, 3, nullptr, nullptr);
  EXPECT_EQ(f.lfWeight, 700);
  EXPECT_EQ(text, "abc");
}

TEST(QzrnLayout, HeightsScaleWithZoomAndPagePlaceholders) {
  FixedCanvas c;
  QzrnLayoutEnv env;
  env.scale = 0.5;
  // The literal is split because "\x1ca" would be read as one hex escape. The code sets height 30,
  // halved by the scale.
  std::string text = "\x1bP30\x1c" "a";
  EXPECT_EQ(QzrnLayoutText(c, env, nullptr, nullptr, text, nullptr, 0, 0, -1, nullptr, nullptr).height(), 15);
  text = "p\x14/\x15";
  // Outside printing the two placeholders have no width, leaving "p" and "/"; in print they become
  // "3" and "12", five characters of 7.
  EXPECT_EQ(QzrnLayoutText(c, env, nullptr, nullptr, text, nullptr, 0, 0, -1, nullptr, nullptr).width(), 14);
  env.printing = true;
  env.printPage = 3;
  env.printPages = 12;
  text = "p\x14/\x15";
  EXPECT_EQ(QzrnLayoutText(c, env, nullptr, nullptr, text, nullptr, 0, 0, -1, nullptr, nullptr).width(), 35);
  EXPECT_EQ(text, "p3/12");
}

}  // namespace
