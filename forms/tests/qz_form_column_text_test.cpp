// The column text and the in-memory template records.

#include <gtest/gtest.h>

#include <string>

#include "forms/qz_form_template.h"

namespace {

// Checks how the one-line column text is taken apart and put together, and how template records
// behave in memory without a database. Spec is the common form of a column's seven parts: parse
// fills one from a text, the tables compare it with the expected parts, and the round trip feeds
// one to BuildSpec and parses the result back. The template tests cover equality, the tab marker
// in the stored title and the next free note row.
struct Spec {
  std::string caption, type, align;
  int kind, scale, total;
  std::string formula;
};

Spec parse(const std::string& text) {
  CQzFormFormula f;
  f.sFormula = text;
  // Values ParseSpec would not produce, so an output it left unset shows as ? or -9 instead of
  // passing for a default.
  Spec s{"?", "?", "?", -9, -9, -9, "?"};
  f.ParseSpec(s.caption, s.type, s.align, s.kind, s.formula, s.scale, s.total);
  return s;
}

struct ParseCase {
  const char* text;
  Spec want;
};

TEST(FormSpec, ParseTable) {
  // Two flag digits give the total mode and then the kind: 12 is total 1, kind 2. With one
  // character or three the total falls back to the default of the type, 1 for NUMBER and 0 for
  // text, so 102 gives kind 2, total 1. STRING and lower-case number force the total to 0 even
  // when 12 asks for 1.
  const ParseCase cases[] = {
      {"A/NUMBER/RIGHT/12/-2/#c1+#c2", {"A", "NUMBER", "RIGHT", 2, -2, 1, "#c1+#c2"}},
      // Only a caption: defaults, and no total for a text column.
      {"金额", {"金额", "MDBSTRING", "LEFT", 0, 0, 0, ""}},
      {"", {"", "MDBSTRING", "LEFT", 0, 0, 0, ""}},
      {"A/NUMBER", {"A", "NUMBER", "LEFT", 0, 0, 1, ""}},
      // One flag character: the kind; total mode keeps its default.
      {"A/NUMBER/LEFT/2", {"A", "NUMBER", "LEFT", 2, 0, 1, ""}},
      // Three characters: the kind from the last one.
      {"A/NUMBER/LEFT/102", {"A", "NUMBER", "LEFT", 2, 0, 1, ""}},
      {"A/NUMBER/LEFT/02", {"A", "NUMBER", "LEFT", 2, 0, 0, ""}},
      {"A/NUMBERX/LEFT/21", {"A", "NUMBERX", "LEFT", 1, 0, 2, ""}},
      // Empty fields keep their defaults.
      {"A//RIGHT", {"A", "MDBSTRING", "RIGHT", 0, 0, 0, ""}},
      {"//MID//3/x", {"", "MDBSTRING", "MID", 0, 3, 0, "x"}},
      {"A/NUMBER/LEFT//", {"A", "NUMBER", "LEFT", 0, 0, 1, ""}},
      // The formula is the rest of the text, slashes included.
      {"A/NUMBER/LEFT/11/0/#c1/#c2", {"A", "NUMBER", "LEFT", 1, 0, 1, "#c1/#c2"}},
      {"A/NUMBER/LEFT/11/0//", {"A", "NUMBER", "LEFT", 1, 0, 1, "/"}},
      // Non-digits read as 0; a bad scale reads as 0.
      {"A/NUMBER/LEFT/x2/zz/f", {"A", "NUMBER", "LEFT", 2, 0, 0, "f"}},
      {"A/NUMBER/LEFT/中/1", {"A", "NUMBER", "LEFT", 0, 1, 0, ""}},
      {"A/STRING/LEFT/12/0/", {"A", "STRING", "LEFT", 2, 0, 0, ""}},
      {"A/number/LEFT/12", {"A", "number", "LEFT", 2, 0, 0, ""}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Spec s = parse(c.text);
    EXPECT_EQ(s.caption, c.want.caption);
    EXPECT_EQ(s.type, c.want.type);
    EXPECT_EQ(s.align, c.want.align);
    EXPECT_EQ(s.kind, c.want.kind);
    EXPECT_EQ(s.scale, c.want.scale);
    EXPECT_EQ(s.total, c.want.total);
    EXPECT_EQ(s.formula, c.want.formula);
  }
}

struct BuildCase {
  Spec in;
  int typeBefore;
  const char* want;
  int typeAfter;
};

TEST(FormSpec, BuildTable) {
  // BuildSpec corrects its input: an empty type becomes STRING, an empty alignment LEFT, a kind of
  // 5 or -1 becomes 0, and a text type loses its total. A column of kind 1 or 2 also loses its
  // code from nType and keeps only whether it is shown: 105 becomes 100 and 7 becomes 0, while
  // kind 0 leaves both as they are.
  const BuildCase cases[] = {
      {{"A", "NUMBER", "RIGHT", 2, -2, 1, "#c1+#c2"}, 3, "A/NUMBER/RIGHT/12/-2/#c1+#c2", 0},
      {{"A", "", "", 0, 0, 1, ""}, 105, "A/STRING/LEFT/00/0/", 105},
      {{"A", "NUMBER", "MID", 5, 0, 1, ""}, 105, "A/NUMBER/MID/10/0/", 105},
      {{"A", "NUMBER", "MID", -1, 0, 2, ""}, 7, "A/NUMBER/MID/20/0/", 7},
      {{"A", "STRING", "LEFT", 0, 0, 2, ""}, 1, "A/STRING/LEFT/00/0/", 1},
      {{"A", "MDBSTRING", "LEFT", 1, 0, 2, "x/y"}, 105, "A/MDBSTRING/LEFT/01/0/x/y", 100},
      {{"A", "NUMBER", "LEFT", 1, 3, 0, ""}, 7, "A/NUMBER/LEFT/01/3/", 0},
      {{"收入", "NUMBER", "RIGHT", 2, 0, 1, "#c1:3"}, 199, "收入/NUMBER/RIGHT/12/0/#c1:3", 100},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.want);
    CQzFormFormula f;
    f.nType = c.typeBefore;
    f.BuildSpec(c.in.caption, c.in.type, c.in.align, c.in.kind, c.in.formula, c.in.scale,
                c.in.total);
    EXPECT_EQ(f.sFormula, c.want);
    EXPECT_EQ(f.nType, c.typeAfter);
  }
}

// Whatever BuildSpec writes parses back to what it was given (after its
// own corrections).
TEST(FormSpec, BuildThenParseRoundTrips) {
  // These specs need no correction, so the output can be compared with the input itself. The third
  // writes B/NUMBER/LEFT/01/6/#c1/#c2/100, where only the first five slashes separate fields.
  const Spec specs[] = {
      {"A", "NUMBER", "RIGHT", 2, -2, 1, "#c1+#c2"},
      {"日期", "STRING", "MID", 0, 0, 0, ""},
      {"B", "NUMBER", "LEFT", 1, 6, 0, "#c1/#c2/100"},
      {"", "MDBSTRING", "LEFT", 0, 0, 0, "sum('a/b')"},
  };
  for (const Spec& in : specs) {
    CQzFormFormula f;
    f.BuildSpec(in.caption, in.type, in.align, in.kind, in.formula, in.scale, in.total);
    SCOPED_TRACE(f.sFormula);
    const Spec out = parse(f.sFormula);
    EXPECT_EQ(out.caption, in.caption);
    EXPECT_EQ(out.type, in.type);
    EXPECT_EQ(out.align, in.align);
    EXPECT_EQ(out.kind, in.kind);
    EXPECT_EQ(out.scale, in.scale);
    EXPECT_EQ(out.total, in.total);
    EXPECT_EQ(out.formula, in.formula);
  }
}

TEST(FormTemplateModel, EqualityCoversEveryFieldButTheDatabase) {
  CQzFormTemplate a;
  a.Bind(nullptr, 120, 1);
  a.sFna = "现金日记账";
  a.nOpen = 1;
  a.nTopNum = 2;
  a.arFormula.resize(1);
  a.arFormula[0].Set(101, 1210, 2, 2, "金额/NUMBER/RIGHT/10/0/");
  a.arTopWord.resize(1);
  a.arTopWord[0].Set(1, 1, 1, 2, "金额");
  a.arHeadNote.resize(1);
  a.arHeadNote[0].Set(0, 0, 1050, 1, 1, "页码", "#pp");

  CQzFormTemplate b = a;
  int dummy = 0;
  // Not a real database: the comparison must leave the pointer out and not follow it.
  b.pDatabase = reinterpret_cast<platform::db::Database*>(&dummy);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);

  auto differs = [&](auto change) {
    // A fresh copy each time, so one changed field alone has to make the difference.
    CQzFormTemplate c = a;
    change(c);
    return c != a;
  };
  EXPECT_TRUE(differs([](CQzFormTemplate& t) { t.bTabMark = true; }));
  EXPECT_TRUE(differs([](CQzFormTemplate& t) { t.nForm = 2; }));
  EXPECT_TRUE(differs([](CQzFormTemplate& t) { t.sFna += " "; }));
  EXPECT_TRUE(differs([](CQzFormTemplate& t) { t.arFormula[0].nLess = 3; }));
  EXPECT_TRUE(differs([](CQzFormTemplate& t) { t.arTopWord[0].nRow2 = 1; }));
  EXPECT_TRUE(differs([](CQzFormTemplate& t) { t.arHeadNote[0].sWords = "#pt"; }));
  EXPECT_TRUE(differs([](CQzFormTemplate& t) { t.arHeadNote.push_back(t.arHeadNote[0]); }));
  EXPECT_TRUE(differs([](CQzFormTemplate& t) { t.arFormula.clear(); }));
}

TEST(FormTemplateModel, StoredTitleCarriesTheTabMarker) {
  CQzFormTemplate t;
  t.SetStoredTitle("\t总账");
  EXPECT_TRUE(t.bTabMark);
  EXPECT_EQ(t.sFna, "总账");
  EXPECT_EQ(t.GetStoredTitle(), "\t总账");

  t.SetStoredTitle("\t\tX");  // only one tab is the marker
  EXPECT_TRUE(t.bTabMark);
  EXPECT_EQ(t.sFna, "\tX");

  // The same object again: a title without the tab has to clear the mark left by the one before.
  t.SetStoredTitle("明细账");
  EXPECT_FALSE(t.bTabMark);
  EXPECT_EQ(t.GetStoredTitle(), "明细账");
  t.SetStoredTitle("");
  EXPECT_FALSE(t.bTabMark);
  EXPECT_EQ(t.sFna, "");
}

TEST(FormTemplateModel, NextNoteRow) {
  CQzFormTemplate t;
  EXPECT_EQ(t.NextNoteRow(0, true), 0);
  // The result is the highest row on the side plus one, counting only fields in use when the flag
  // is false, and 0 when none count. Side 0 has rows 0 and 2: 2 + 1 = 3 with both, 0 + 1 = 1
  // without the unused one.
  t.arHeadNote.resize(4);
  t.arHeadNote[0].Set(0, 0, 0, 1, 0, "a", "");
  t.arHeadNote[1].Set(0, 2, 0, 0, 0, "b", "");
  t.arHeadNote[2].Set(1, 0, 0, 1, 0, "c", "");
  t.arHeadNote[3].Set(1, 5, 0, 0, 0, "d", "");
  EXPECT_EQ(t.NextNoteRow(0, true), 3);
  EXPECT_EQ(t.NextNoteRow(0, false), 1);  // the row-2 field is not in use
  EXPECT_EQ(t.NextNoteRow(1, true), 6);
  EXPECT_EQ(t.NextNoteRow(1, false), 1);  // a single field on row 0 is one row
  t.arHeadNote[0].bIsUse = 0;
  EXPECT_EQ(t.NextNoteRow(0, false), 0);
}

}  // namespace
