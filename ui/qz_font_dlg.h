#pragma once
// The program's font dialog (830 "字体") for a selection whose parts may
// differ: face, size and colour, and four styles (bold, italic, underline,
// strike-out), each "需要" (on), "不需要" (off) or "保持原状" (leave as each
// part has it). The caller gives a font, a colour and the rich-text codes of
// the attributes that differ over its selection; GetResult gives back the
// font, the colour and the codes of exactly the attributes the user set, in
// the order face, size, colour, bold, italic, underline, strike-out. Faces
// and previews go through the drawing context's font mapping.

#include <array>
#include <string>

#include "foundation/qz_logfont.h"
#include "foundation/qz_rich_text.h"
#include "platform/framework/draw_context.h"
#include "ui/qz_dlg.h"

class QComboBox;
class QTabBar;

// The drawing descriptor of a logical font.
platform::FontSpec QzFontSpecOf(const LOGFONT& font);

class CQzFontDlg : public CQzDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 830;
  static constexpr int kFaceList = 1000;
  static constexpr int kSizeList = 1001;
  static constexpr int kOn = 1007;
  static constexpr int kOff = 1008;
  static constexpr int kKeep = 1009;
  static constexpr int kTab = 1010;
  static constexpr int kPreview = 1016;
  static constexpr int kColorButton = 1032;
  static constexpr int kSwatch = 1033;
  // The longest face a LOGFONT holds, counted as GBK bytes.
  static constexpr int kMaxFaceWidth = 31;

  CQzFontDlg(const LOGFONT& font, platform::Rgb color, const std::string& mixed,
             QWidget* parent = nullptr);
  ~CQzFontDlg() override;

  // After IDOK: the font and colour to apply and the codes of what was set.
  // The colour is written only when the user chose one.
  void GetResult(LOGFONT* font, platform::Rgb* color, std::string* codes) const;

  // The sizes the size list offers.
  static const std::array<const char*, 16>& Sizes();
  // The font and colour the preview shows now.
  LOGFONT PreviewFont() const;
  platform::Rgb PreviewColor() const;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  bool OnCommand(int id) override;

  // The colour button: opens the colour popup under the swatch.
  void OnColorButton();

  LOGFONT m_lf;
  std::string m_strSize;   // the size picked, empty when not picked
  std::string m_strFace;   // the face picked, empty when not picked
  std::string m_strMixed;  // the caller's codes of differing attributes
  int m_nTab = 0;          // 0 bold, 1 italic, 2 underline, 3 strike-out
  platform::Rgb m_crColor = 0;
  platform::Rgb m_crOriginal = 0;
  bool m_bColorChanged = false;
  bool m_bFaceChanged = false;
  bool m_bSizeChanged = false;
  bool m_bColorKnown = true;  // false: the colour is left as each part has it
  std::array<bool, 4> m_bOn{};
  std::array<bool, 4> m_bOff{};
  std::array<bool, 4> m_bKeep{};

 protected:
  // Runs the colour popup; tests replace it. Returns IDOK or IDCANCEL.
  virtual int RunColorPopup(class CQzColorPopup& popup);

 private:
  friend class CQzFontSwatch;
  friend class CQzFontPreview;
  void SetStyleChoice(int which);  // 0 on, 1 off, 2 keep
  void Redraw();

  QComboBox* m_face = nullptr;
  QComboBox* m_size = nullptr;
  QTabBar* m_tab = nullptr;
  QWidget* m_swatch = nullptr;
  QWidget* m_preview = nullptr;
};
