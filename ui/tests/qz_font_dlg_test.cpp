/*
 * Drives the font dialog from code and checks the codes, font and colour it gives back. A code is
 * ESC and a letter: O face, P size, Q colour, then G/H, A/B, C/D and E/F for bold, italic,
 * underline and strike-out on and off. In the string passed in, a code marks a property that
 * differs in the selection; in the string returned, it marks one to apply. Tests that work the
 * controls do so through Opened, whose colour popup answers from a script that has to be set
 * before OnColorButton is called.
 */
#include "ui/qz_font_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <vector>

#include "ui/qz_color_popup.h"

namespace {

using platform::makeRgb;

const std::string ESC = "\x1b";

LOGFONT baseFont() {
  LOGFONT f;
  f.lfHeight = 14;
  f.lfWeight = 400;
  f.lfCharSet = 134;
  f.lfFaceName = "宋体";
  return f;
}

// A font dialog whose colour popup answers from a script.
class ScriptedFontDlg : public CQzFontDlg {
 public:
  using CQzFontDlg::CQzFontDlg;
  int popupAnswer = IDCANCEL;
  bool popupChooses = false;
  platform::Rgb popupColor = 0;
  platform::Rgb popupStart = 0;

 protected:
  // Runs in place of the modal popup. It first notes the colour the popup would open on, or
  // kQzNoColor when no cell is hot, then answers. IDOK with popupChooses false stands for "保持原状":
  // confirmed, but without a colour. On any other answer the popup's fields are left alone.
  int RunColorPopup(CQzColorPopup& popup) override {
    popupStart = popup.m_nHot >= 0 ? popup.m_colors[popup.m_nHot] : kQzNoColor;
    if (popupAnswer == IDOK) {
      popup.m_bChosen = popupChooses;
      if (popupChooses) popup.m_crResult = popupColor;
    }
    return popupAnswer;
  }
};

// Picks an entry as a user would. QComboBox emits activated only for user action, not for
// setCurrentIndex, so the signal is sent by hand; without it the dialog would not learn of the
// choice. A missing text fails the test but ends only this function.
void pick(QComboBox* combo, const QString& text) {
  const int i = combo->findText(text, Qt::MatchExactly);
  ASSERT_GE(i, 0) << text.toStdString();
  combo->setCurrentIndex(i);
  emit combo->activated(i);
}

// Holds a dialog that is already shown, with its pending events handled, so that controls have
// their layout and focus works. Style choices depend on the order of calls: tab() selects the
// style that choose() then sets, and ok() comes before GetResult.
struct Opened {
  ScriptedFontDlg dlg;
  Opened(const LOGFONT& f, platform::Rgb c, const std::string& mixed) : dlg(f, c, mixed) {
    dlg.show();
    QApplication::processEvents();
  }
  QComboBox* face() { return dlg.Item<QComboBox>(CQzFontDlg::kFaceList); }
  QComboBox* size() { return dlg.Item<QComboBox>(CQzFontDlg::kSizeList); }
  QRadioButton* radio(int id) { return dlg.Item<QRadioButton>(id); }
  void tab(int i) { dlg.Item<QTabBar>(CQzFontDlg::kTab)->setCurrentIndex(i); }
  void choose(int id) { radio(id)->click(); }
  void ok() {
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
  }
};

TEST(CQzFontDlg, StartStatesFromMixedCodes) {
  LOGFONT boldItalic = baseFont();
  boldItalic.lfWeight = 700;
  boldItalic.lfItalic = 1;
  LOGFONT semi = baseFont();
  semi.lfWeight = 600;  // bold means exactly 700
  semi.lfStrikeOut = 1;
  // In the codes passed in, both letters of a pair mean the same, "this style is mixed": G and H
  // each give bold a 'k'. A code may also carry a value, as in Q255 closed by \x1c, and the F
  // after it still has to be read.
  struct Case {
    LOGFONT font;
    std::string mixed;
    const char* states;  // per style (bold, italic, underline, strike): n on, f off, k keep
    bool colorKnown;
  } cases[] = {
      {baseFont(), "", "ffff", true},
      {boldItalic, "", "nnff", true},
      {semi, "", "fffn", true},
      {baseFont(), ESC + "G", "kfff", true},
      {baseFont(), ESC + "H", "kfff", true},
      {boldItalic, ESC + "B" + ESC + "C", "nkkf", true},
      {baseFont(), ESC + "Q", "ffff", false},
      {baseFont(), ESC + "Q" + ESC + "E" + ESC + "O" + ESC + "P", "fffk", false},
      {boldItalic, ESC + "Q255\x1c" + ESC + "F", "nnfk", false},
  };
  for (const auto& c : cases) {
    CQzFontDlg dlg(c.font, makeRgb(0, 0, 255), c.mixed);
    std::string got;
    for (int i = 0; i < 4; ++i) {
      // The three flags of a style exclude each other, so their sum is 1. The letter built below
      // depends on that, because it tests them in turn.
      EXPECT_EQ(int(dlg.m_bOn[i]) + int(dlg.m_bOff[i]) + int(dlg.m_bKeep[i]), 1);
      got += dlg.m_bOn[i] ? 'n' : dlg.m_bOff[i] ? 'f' : 'k';
    }
    EXPECT_EQ(got, c.states) << c.mixed.size();
    EXPECT_EQ(dlg.m_bColorKnown, c.colorKnown);
    if (c.colorKnown) {
      EXPECT_EQ(dlg.m_crColor, makeRgb(0, 0, 255));
    }
    EXPECT_EQ(dlg.m_nTab, 0);
    EXPECT_FALSE(dlg.m_bFaceChanged || dlg.m_bSizeChanged || dlg.m_bColorChanged);
  }
}

TEST(CQzFontDlg, ControlsShowTheStartState) {
  LOGFONT f = baseFont();
  f.lfUnderline = 1;
  {
    // The font has underline on and bold is marked as mixed, so the three tabs visited show three
    // different buttons: keep for bold (tab 0), on for underline (tab 2) and off for italic (tab
    // 1).
    Opened o(f, 0, ESC + "G");
    EXPECT_EQ(o.face()->currentText(), "宋体");
    EXPECT_EQ(o.size()->currentText(), "14");
    EXPECT_EQ(o.size()->count(), 16);
    EXPECT_EQ(o.size()->itemText(0), "8");
    EXPECT_EQ(o.size()->itemText(15), "72");
    // Bold differs in the selection: its tab opens on "保持原状".
    EXPECT_TRUE(o.radio(CQzFontDlg::kKeep)->isChecked());
    o.tab(2);
    EXPECT_EQ(o.dlg.m_nTab, 2);
    EXPECT_TRUE(o.radio(CQzFontDlg::kOn)->isChecked());
    o.tab(1);
    EXPECT_TRUE(o.radio(CQzFontDlg::kOff)->isChecked());
  }
  {
    // Mixed faces and sizes: nothing selected. A height not in the list: nothing either.
    Opened o(f, 0, ESC + "O" + ESC + "P");
    EXPECT_EQ(o.face()->currentIndex(), -1);
    EXPECT_EQ(o.size()->currentIndex(), -1);
    f.lfHeight = 13;
    Opened p(f, 0, "");
    EXPECT_EQ(p.size()->currentIndex(), -1);
    EXPECT_EQ(p.size()->currentText(), "");
  }
}

TEST(CQzFontDlg, ResultCodesInOrderAndFontFields) {
  // The tabs are visited backwards, from strike-out to bold, to show that the order of the codes
  // does not depend on the order of the choices.
  Opened o(baseFont(), makeRgb(0, 0, 0), "");
  pick(o.face(), "黑体");
  pick(o.size(), "20");
  o.dlg.popupAnswer = IDOK;
  o.dlg.popupChooses = true;
  o.dlg.popupColor = makeRgb(0, 128, 0);
  o.dlg.OnColorButton();
  // Strike-out on, underline off, italic on, bold left as it is.
  o.tab(3);
  o.choose(CQzFontDlg::kOn);
  o.tab(2);
  o.choose(CQzFontDlg::kOff);
  o.tab(1);
  o.choose(CQzFontDlg::kOn);
  o.tab(0);
  o.choose(CQzFontDlg::kKeep);
  o.ok();
  LOGFONT f;
  platform::Rgb color = 77;
  std::string codes;
  // Face, size and colour give O, P and Q. Bold was set to keep and adds nothing; italic on gives
  // A, underline off gives D and strike-out on gives E.
  o.dlg.GetResult(&f, &color, &codes);
  EXPECT_EQ(codes, ESC + "O" + ESC + "P" + ESC + "Q" + ESC + "A" + ESC + "D" + ESC + "E");
  EXPECT_EQ(f.lfFaceName, "黑体");
  EXPECT_EQ(f.lfHeight, 20);
  EXPECT_EQ(f.lfWeight, 400);  // left as it was
  EXPECT_EQ(f.lfItalic, 1);
  EXPECT_EQ(f.lfUnderline, 0);
  EXPECT_EQ(f.lfStrikeOut, 1);
  EXPECT_EQ(f.lfCharSet, 134);
  EXPECT_EQ(color, makeRgb(0, 128, 0));

  // Everything set: the code order is face, size, colour, bold, italic, underline, strike-out.
  Opened all(baseFont(), 0, "");
  pick(all.face(), "黑体");
  pick(all.size(), "12");
  all.dlg.popupAnswer = IDOK;
  all.dlg.popupChooses = true;
  // popupColor is still 0, the colour the dialog started with. The Q expected below shows that
  // choosing a colour counts as a change even when the value stays the same.
  all.dlg.OnColorButton();
  for (int t = 0; t < 4; ++t) {
    all.tab(t);
    all.choose(CQzFontDlg::kOn);
  }
  all.ok();
  all.dlg.GetResult(&f, &color, &codes);
  EXPECT_EQ(codes, ESC + "O" + ESC + "P" + ESC + "Q" + ESC + "G" + ESC + "A" + ESC + "C" + ESC + "E");
  EXPECT_EQ(f.lfWeight, 700);
  EXPECT_EQ(f.lfHeight, 12);

  // Nothing touched: only the styles that were not mixed come back (as they are).
  Opened none(baseFont(), 0, ESC + "G" + ESC + "A" + ESC + "C" + ESC + "E");
  // All four styles came in as mixed and stay on keep, so no code is left to return.
  none.ok();
  color = 5;
  // f still holds the 黑体, 12 and 700 of the previous dialog, and comes back equal to baseFont():
  // the whole font is written even when nothing changed. The colour is written only when one was
  // chosen, so the 5 survives.
  none.dlg.GetResult(&f, &color, &codes);
  EXPECT_EQ(codes, "");
  EXPECT_EQ(f, baseFont());
  EXPECT_EQ(color, 5u);
}

// The arrow keys on "需要", "不需要" and "保持原状" choose the button they
// move to, round the three, so that OK applies the choice the user left
// the focus on.
TEST(CQzFontDlg, ArrowKeysChooseTheButtonTheyMoveTo) {
  struct Case {
    std::vector<Qt::Key> keys;
    int chosen;
    int weight;
  };
  // The buttons stand in the order on, off, keep, and each case starts on off. Left goes to on;
  // Right goes to keep, and a second Right wraps round to on; Down and then Left goes to keep and
  // back to off.
  const Case cases[] = {
      {{Qt::Key_Left}, CQzFontDlg::kOn, 700},
      {{Qt::Key_Up}, CQzFontDlg::kOn, 700},
      {{Qt::Key_Right, Qt::Key_Right}, CQzFontDlg::kOn, 700},
      {{Qt::Key_Right}, CQzFontDlg::kKeep, 400},
      {{Qt::Key_Down, Qt::Key_Left}, CQzFontDlg::kOff, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    SCOPED_TRACE(c.keys.size());
    Opened o(baseFont(), makeRgb(0, 0, 0), "");
    // Keyboard focus exists only in the active window. Without activation focusWidget() could be
    // null and the keys would have no receiver.
    o.dlg.activateWindow();
    QApplication::setActiveWindow(&o.dlg);
    auto* off = o.radio(CQzFontDlg::kOff);
    ASSERT_TRUE(off->isChecked());  // the bold tab of a font that is not bold
    off->setFocus();
    // The receiver is looked up again for each key, because the key before it has moved the focus
    // to another button.
    for (Qt::Key key : c.keys) QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(QApplication::focusWidget(), o.radio(c.chosen));
    for (int id : {CQzFontDlg::kOn, CQzFontDlg::kOff, CQzFontDlg::kKeep})
      EXPECT_EQ(o.radio(id)->isChecked(), id == c.chosen) << id;
    o.ok();
    LOGFONT f;
    platform::Rgb color = 0;
    std::string codes;
    o.dlg.GetResult(&f, &color, &codes);
    EXPECT_EQ(f.lfWeight, c.weight);
    // Off and keep both leave the weight at 400 here, so only the flag tells them apart.
    EXPECT_EQ(o.dlg.m_bKeep[0], c.chosen == CQzFontDlg::kKeep);
  }
}

TEST(CQzFontDlg, MixedColourKeepsOrTakesRed) {
  {
    Opened o(baseFont(), makeRgb(0, 0, 255), ESC + "Q");
    EXPECT_FALSE(o.dlg.m_bColorKnown);
    o.dlg.grab().save("/tmp/qz_font_dlg_mixed.png");
    // The preview uses the caller's colour while the colour is unknown.
    EXPECT_EQ(o.dlg.PreviewColor(), makeRgb(0, 0, 255));
    o.dlg.popupAnswer = IDOK;
    o.dlg.popupChooses = true;
    o.dlg.popupColor = makeRgb(255, 0, 0);
    o.dlg.OnColorButton();
    // With the colour unknown the popup opens with no cell marked, although the preview paints in
    // the caller's blue.
    EXPECT_EQ(o.dlg.popupStart, kQzNoColor);
    o.ok();
    platform::Rgb color = 0;
    std::string codes;
    LOGFONT f;
    o.dlg.GetResult(&f, &color, &codes);
    // The colour, then the styles that were not mixed, as they are.
    EXPECT_EQ(codes, ESC + "Q" + ESC + "H" + ESC + "B" + ESC + "D" + ESC + "F");
    EXPECT_EQ(color, makeRgb(255, 0, 0));
    // The first two bytes of the result are ESC and Q. Filling in the value appends the colour as
    // a decimal number, 255 for pure red, and the closing \x1c, the same form the dialog accepts
    // in its mixed string.
    EXPECT_EQ(QzFillEscValues(codes.substr(0, 2), f, color), ESC + "Q255\x1c");
  }
  {
    // Red chosen, then "保持原状" in the popup: no colour in the result.
    Opened o(baseFont(), makeRgb(0, 0, 255), "");
    o.dlg.popupAnswer = IDOK;
    o.dlg.popupChooses = true;
    o.dlg.popupColor = makeRgb(255, 0, 0);
    o.dlg.OnColorButton();
    EXPECT_EQ(o.dlg.popupStart, makeRgb(0, 0, 255));
    // From here the popup is confirmed without a colour. That takes back the red chosen before, so
    // no Q is returned and the caller's 9 is not overwritten.
    o.dlg.popupChooses = false;
    o.dlg.OnColorButton();
    EXPECT_EQ(o.dlg.popupStart, makeRgb(255, 0, 0));
    EXPECT_FALSE(o.dlg.m_bColorKnown);
    // Cancelling the popup changes nothing.
    o.dlg.popupAnswer = IDCANCEL;
    o.dlg.OnColorButton();
    EXPECT_FALSE(o.dlg.m_bColorKnown);
    o.ok();
    platform::Rgb color = 9;
    std::string codes;
    // A caller may pass null for a part it does not want, here the font and in other tests the
    // colour.
    o.dlg.GetResult(nullptr, &color, &codes);
    EXPECT_EQ(codes, ESC + "H" + ESC + "B" + ESC + "D" + ESC + "F");
    EXPECT_EQ(color, 9u);
  }
}

TEST(CQzFontDlg, TypedSizeThatWasNotPickedIsIgnored) {
  Opened o(baseFont(), 0, "");
  o.size()->lineEdit()->clear();
  // Typing changes only the edit line and sends no activated signal, so m_strSize stays empty, the
  // height remains 14 and no P is returned.
  QTest::keyClicks(o.size()->lineEdit(), "13");
  o.ok();
  EXPECT_TRUE(o.dlg.m_strSize.empty());
  LOGFONT f;
  std::string codes;
  o.dlg.GetResult(&f, nullptr, &codes);
  EXPECT_EQ(f.lfHeight, 14);
  EXPECT_EQ(codes.find(ESC + "P"), std::string::npos);

  // Picked, then another number typed: the picked size counts.
  Opened p(baseFont(), 0, "");
  pick(p.size(), "12");
  p.size()->lineEdit()->clear();
  QTest::keyClicks(p.size()->lineEdit(), "99");
  p.ok();
  p.dlg.GetResult(&f, nullptr, &codes);
  EXPECT_EQ(f.lfHeight, 12);
  EXPECT_EQ(codes.substr(0, 2), ESC + "P");
}

TEST(CQzFontDlg, LongFaceIsCutOnACharacter) {
  // All styles are mixed, so the codes hold nothing but the face. GetResult is called without OK,
  // and a non-empty m_strFace is enough for it to report one.
  CQzFontDlg dlg(baseFont(), 0, ESC + "G" + ESC + "A" + ESC + "C" + ESC + "E");
  // A face name has room for 31 bytes and its terminator, counted in GBK. These sixteen characters
  // take 32 bytes; cutting at 31 would split the last one, so it is dropped whole.
  const std::string sixteen = "一二三四五六七八九十甲乙丙丁戊己";
  dlg.m_strFace = sixteen;
  LOGFONT f;
  std::string codes;
  dlg.GetResult(&f, nullptr, &codes);
  EXPECT_EQ(f.lfFaceName, "一二三四五六七八九十甲乙丙丁戊");  // 15 characters, 30 bytes as GBK
  EXPECT_EQ(codes, ESC + "O");
  dlg.m_strFace = std::string(40, 'A');
  dlg.GetResult(&f, nullptr, &codes);
  EXPECT_EQ(f.lfFaceName, std::string(31, 'A'));
  dlg.m_strFace = "A" + sixteen;  // 1 + 30 bytes fit
  dlg.GetResult(&f, nullptr, &codes);
  EXPECT_EQ(f.lfFaceName, "A一二三四五六七八九十甲乙丙丁戊");
}

TEST(CQzFontDlg, Screenshot) {
  LOGFONT f = baseFont();
  f.lfHeight = 20;
  f.lfWeight = 700;
  Opened o(f, makeRgb(192, 0, 0), ESC + "C");
  pick(o.size(), "20");
  QApplication::processEvents();
  // save() returns false when the picture cannot be written, so the test needs a writable /tmp.
  EXPECT_TRUE(o.dlg.grab().save("/tmp/qz_font_dlg.png"));
}

}  // namespace
