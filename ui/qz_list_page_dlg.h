#pragma once
// The list page setup dialog 947 "列表视图打印页面设置": the title, page-head
// and page-foot texts, the row height, font and colour of each region, the
// paper, the margins and the orientation of one list's printing. Button
// 1027 checks the paper and margins and saves into the list's data file;
// Enter never closes the dialog.
//
//   CQzListPageDlg dlg(db, key, defaultTitle);
//   dlg.DoModal();

#include <array>
#include <string>

#include "platform/db/database.h"
#include "ui/qz_dlg.h"
#include "ui/qz_list_print.h"

class QComboBox;
class CQzEdit;
class CQzMultiEdit;

namespace qz_list_page_dlg {
inline constexpr int kDialogId = 947;
inline constexpr int kTitle = 1015, kHead = 1016, kFoot = 1017, kPaper = 1019;
// Row heights of title, head, foot, body.
inline constexpr std::array<int, 4> kHeights{1021, 1022, 1033, 1032};
// Font buttons of title, head, foot, body.
inline constexpr std::array<int, 4> kFonts{1028, 1029, 1031, 1030};
inline constexpr int kLeft = 1023, kTop = 1024, kRight = 1026, kBottom = 1025;
inline constexpr int kSave = 1027, kPortrait = 1034, kLandscape = 1035;
}  // namespace qz_list_page_dlg

// The paper entries of the list page and special print dialogs.
const std::array<const char*, 8>& QzPaperEntries();
// Reads a paper text "width x length ...": false when it does not begin
// with a number (after leading blanks). The length is the next number after
// the width's digits; without one, *length is left as it is.
bool QzParsePaperText(const std::string& text, int* width, int* length);
// The text a combo shows for a paper: its entry, or "%d x %d 自定义".
std::string QzPaperText(int width, int length);

class CQzListPageDlg : public CQzDlg {
  Q_OBJECT

 public:
  // `db` is the list's data file (the caller keeps it open); `key` the
  // list's print key and `title` its default print title.
  CQzListPageDlg(platform::db::Database* db, int key, const std::string& title,
                 QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  // Enter never closes the dialog.
  bool CheckData() override { return false; }
  bool OnCommand(int id) override;

  // Checks the controls' values and saves them; true when the dialog closed.
  bool OnSave();
  // Opens the font dialog on region `which` (0 title .. 3 body).
  void OnFont(int which);

  platform::db::Database* m_pDb;
  CQzListPageSetup m_setup;
  std::string m_strPaper;

 protected:
  // Runs the font dialog; tests replace it. IDOK or IDCANCEL.
  virtual int RunFontDialog(class CQzFontDlg& dlg);

 private:
  QComboBox* m_pPaper = nullptr;
};
