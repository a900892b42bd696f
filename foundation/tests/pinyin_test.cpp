#include "foundation/pinyin.h"

#include <gtest/gtest.h>

TEST(GetPinyinInitial, LevelOneCharacters) {
  struct Case { const char* ch; const char* initial; };
  const Case cases[] = {
      // The first and last characters of level 1 and of letter ranges.
      {"啊", "A"}, {"芭", "B"}, {"擦", "C"}, {"搭", "D"}, {"蛾", "E"}, {"发", "F"},
      {"噶", "G"}, {"哈", "H"}, {"击", "J"}, {"喀", "K"}, {"垃", "L"}, {"妈", "M"},
      {"拿", "N"}, {"哦", "O"}, {"啪", "P"}, {"期", "Q"}, {"然", "R"}, {"撒", "S"},
      {"塌", "T"}, {"挖", "W"}, {"昔", "X"}, {"压", "Y"}, {"匝", "Z"}, {"座", "Z"},
      {"凹", "A"}, {"簿", "B"}, {"错", "C"}, {"剁", "D"}, {"贰", "E"}, {"蝮", "F"},
      // Everyday words of the program.
      {"现", "X"}, {"金", "J"}, {"银", "Y"}, {"行", "X"}, {"存", "C"}, {"款", "K"},
      {"应", "Y"}, {"收", "S"}, {"账", "Z"}, {"科", "K"}, {"目", "M"}, {"费", "F"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPinyinInitial(c.ch), c.initial) << c.ch;
}

TEST(GetPinyinInitial, LevelTwoCharacters) {
  // Checked against a dictionary by hand.
  struct Case { const char* ch; const char* initial; };
  const Case cases[] = {
      {"亍", "C"},  // 5601 chù, first of level 2
      {"丌", "J"},  // jī
      {"兀", "W"},  // wù
      {"丐", "G"},  // gài
      {"廿", "N"},  // niàn
      {"卅", "S"},  // sà
      {"亟", "J"},  // jí
      {"鼢", "F"},  // fén
      {"鼹", "Y"},  // yǎn
      {"齄", "Z"},  // 8794 zhā, last of level 2
      {"冂", "J"},  // jiōng
      {"氵", "S"},  // shuǐ
      {"犭", "Q"},  // quǎn
      {"讠", "Y"},  // yán
      {"钅", "J"},  // jīn
      {"骛", "W"},  // wù
      {"怩", "N"},  // ní
      {"谲", "J"},  // jué
      {"蜉", "F"},  // fú
      {"璐", "L"},  // lù
      {"鑫", "X"},  // xīn
      {"琪", "Q"},  // qí
      {"昊", "H"},  // hào
      {"翊", "Y"},  // yì
      {"堃", ""},   // not in GB2312: returned as itself (below)
  };
  for (const auto& c : cases) {
    if (*c.initial == '\0')
      EXPECT_EQ(GetPinyinInitial(c.ch), c.ch);
    else
      EXPECT_EQ(GetPinyinInitial(c.ch), c.initial) << c.ch;
  }
}

TEST(GetPinyinInitial, OtherCharactersComeBackAsThemselves) {
  EXPECT_EQ(GetPinyinInitial("，"), "，");     // GB2312 symbol (zone 3)
  EXPECT_EQ(GetPinyinInitial("①"), "①");
  EXPECT_EQ(GetPinyinInitial("é"), "é");
  EXPECT_EQ(GetPinyinInitial("😀"), "😀");
  EXPECT_EQ(GetPinyinInitial("a"), "a");
  EXPECT_EQ(GetPinyinInitial(""), "");
  EXPECT_EQ(GetPinyinInitial("現"), "現");     // traditional form, GBK only
  EXPECT_EQ(GetPinyinInitial("现金"), "X");     // only the first character counts
}

TEST(GetPinyinInitials, KeepsAsciiAndAddsOneLetterPerChineseCharacter) {
  struct Case { const char* text; const char* initials; };
  const Case cases[] = {
      {"现金", "XJ"},
      {"应收账款", "YSZK"},
      {"ab现金1", "abXJ1"},
      {"1001-现金日记账", "1001-XJRJZ"},
      {"A类 费用", "AL FY"},
      {"鑫昊（北京）", "XHBJ"},      // full-width brackets give nothing
      {"現金", "J"},                  // a character outside GB2312 gives nothing
      {"a\xFF" "b", "ab"},            // a bad byte gives nothing
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPinyinInitials(c.text), c.initials) << c.text;
}
