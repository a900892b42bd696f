#pragma once
// Printing a list control as a ruled table: a title, page-head lines, a
// caption row with the list's column captions, the rows, and page-foot
// lines, on as many pages as needed. The settings of one list live in the
// list's data file, one SysCsTab row per value (Cs 9002, CsN the list's
// print key, CsNA the value's code, CsVal the value):
//
//   0-3 row heights (title, head, foot, body)   10-12 title, head, foot text
//   20-23 margins (left, top, right, bottom)    30-31 paper width, length
//   40-43 colours (title, head, foot, body)     50 orientation
//   100 * f + m: member m (0..13) of font f (1 title, 2 head, 3 foot, 4 body)
//
// Lengths are in 0.1 mm; font heights in hundredths of an inch. The paper is
// stored as chosen; a loaded landscape record holds it turned (width the
// long side). The head and foot texts may hold several lines ("\r\n") and
// "%0" (this page) and "%1" (the number of pages).
//
//   CQzListPrintJob job;
//   job.m_setup.m_nKey = key; job.m_setup.m_strTitle = title;
//   job.m_pList = list; job.m_pDb = db;
//   job.Print(CQzPrintJob::kPrint);

#include <array>
#include <string>
#include <vector>

#include "foundation/qz_logfont.h"
#include "platform/db/database.h"
#include "ui/qz_list_ctrl.h"
#include "ui/qz_print_job.h"

class CQzListPageSetup {
 public:
  static constexpr int kGroup = 9002;
  // The longest head, foot or title text a row holds, in GBK bytes.
  static constexpr int kMaxTextWidth = 200;
  static constexpr const char* kDefaultFoot = "   第 %0/%1 页";

  CQzListPageSetup();

  // Reads the rows of the print key; values without a row keep theirs.
  // A landscape record gets its width and length exchanged.
  void Load(platform::db::Database* db);
  // Replaces the rows of the print key in one transaction: the three texts
  // always, every other value only when it differs from its default. Errors
  // are platform::db::Error; the old rows then stay.
  void Save(platform::db::Database* db) const;

  // The default fonts: the program's default font (height 14, "宋体"), the
  // title's 22 high in "黑体", the head's and foot's in "楷体_GB2312".
  static LOGFONT DefaultFont(int which);  // 0 title, 1 head, 2 foot, 3 body

  std::string m_strTitle;
  std::string m_strHead;
  std::string m_strFoot = kDefaultFoot;
  std::array<LOGFONT, 4> m_fonts;          // title, head, foot, body
  std::array<int, 4> m_colors{};           // 0x00BBGGRR
  std::array<int, 4> m_heights{120, 80, 80, 80};
  int m_nLeft = 200, m_nTop = 200, m_nRight = 200, m_nBottom = 200;
  int m_nWidth = 2100, m_nLength = 2970;
  int m_nOrientation = 0;  // 0 portrait, 1 landscape
  int m_nKey = 0;          // CsN of the rows
};

// "%0" becomes the page, "%1" the number of pages; "%" with any other
// character leaves the character, a final "%" is dropped.
std::string QzExpandPageText(const std::string& text, int page, int pages);
// A text cut at every "\r\n" (an empty text gives one empty line).
std::vector<std::string> QzSplitCrLf(const std::string& text);

class CQzListPrintJob : public CQzPrintJob {
 public:
  static constexpr const char* kTooShort = "纸张长度太小！";

  // The rows a page holds for the settings (0.1 mm) and the numbers of head
  // and foot lines; 0 when a page cannot hold a body row and a foot row.
  static int RowsPerPage(const CQzListPageSetup& setup, int headLines, int footLines);
  // The pages `items` rows need at `perPage` a page (at least 1).
  static int PageCount(int items, int perPage);

  bool OnPreparePrinting(platform::PrintInfo* pInfo) override;
  void OnBeginPrinting(platform::DrawContext* pDC, platform::PrintInfo* pInfo) override;
  void OnPrint(platform::DrawContext* pDC, platform::PrintInfo* pInfo) override;

  CQzListPageSetup m_setup;
  std::vector<int> m_widths;
  std::vector<int> m_aligns;  // 0 left, 1 right, 2 centre
  std::vector<std::string> m_captions;
  std::vector<std::string> m_headLines;
  std::vector<std::string> m_footLines;
  CQzListCtrl* m_pList = nullptr;
  platform::db::Database* m_pDb = nullptr;
  // Rows per page and pages, fixed once by OnPreparePrinting for the page
  // count and the drawing alike.
  int m_nRowsPerPage = 0;
  int m_nPages = 1;

 private:
  // Device values set up by OnBeginPrinting.
  std::array<int, 4> m_px{};  // row heights
  std::array<int, 4> m_fontPx{};
  int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0, m_pageWidth = 0, m_pageLength = 0;
};

// What the list's print (57607, 57608) and page setup (57605) commands run.
void QzRunListPrint(const QzListPrintRequest& request);
