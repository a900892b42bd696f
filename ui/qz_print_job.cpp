/*
 * Prints fixed-position items on a single sheet by passing the framework's callbacks on to virtual
 * hooks that subclasses can replace. Print names the job and starts the loop, OnPreparePrinting
 * sets the paper and the page range, and OnPrint draws the items through DrawItem. A stored paper
 * size counts only if LoadPaper runs before Print. The main window stays disabled from
 * onBeginPrinting to onEndPrinting.
 */
#include "ui/qz_print_job.h"

#include <QWidget>

#include <array>

#include "foundation/qz_app_services.h"
#include "foundation/qz_sys_cs.h"
#include "platform/framework/application.h"
#include "platform/framework/main_frame.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace {

// Hundredths of an inch per 0.1 mm unit of an item's height, with 1 mm
// counted as 0.03937824 inch.
constexpr double kItemHeightUnit = 2.5394735772853;

QWidget* mainWindow() {
  platform::Application* app = platform::Application::instance();
  return app ? app->mainFrame() : nullptr;
}

}  // namespace

std::string CQzPrintJob::DocumentName() {
  QWidget* main = mainWindow();
  if (!main) return {};
  return platform::text::cutToWidth(main->windowTitle().toStdString(), 31);
}

bool CQzPrintJob::print(int commandId, QWidget* parent) {
  // A null parent keeps the dialog parent set earlier.
  if (parent) m_pParent = parent;
  return Print(static_cast<unsigned>(commandId));
}

bool CQzPrintJob::Print(unsigned commandId) {
  setJobName(DocumentName());
  // The qualified name calls the base's loop directly; a plain print would come back through the
  // override above and recurse without end.
  return platform::PrintJob::print(static_cast<int>(commandId), m_pParent);
}

bool CQzPrintJob::OnPreparePrinting(platform::PrintInfo* pInfo) {
  // The paper, no wanted margins, portrait.
  std::array<int, 10> record = {m_nPaperWidth, m_nPaperLength, 0, 0, -1, -1, -1, -1, 0, 0};
  if (!QzGetApp().GetPrinterDC(record)) return false;
  pInfo->minPage = 1;
  pInfo->maxPage = 1;
  return DoPreparePrinting(pInfo);
}

bool CQzPrintJob::DoPreparePrinting(platform::PrintInfo* pInfo) {
  return platform::doPreparePrinting(*pInfo, m_pParent);
}

void CQzPrintJob::OnPrepareDC(platform::DrawContext*, platform::PrintInfo*) {}
void CQzPrintJob::OnBeginPrinting(platform::DrawContext*, platform::PrintInfo*) {}
void CQzPrintJob::OnEndPrinting(platform::DrawContext*, platform::PrintInfo*) {}

void CQzPrintJob::onBeginPrinting(platform::DrawContext& dc, platform::PrintInfo& info) {
  OnBeginPrinting(&dc, &info);
  // The main window takes no input while the job runs.
  QWidget* main = mainWindow();
  // Only a window disabled here is remembered, so one that was already disabled stays so after the
  // job.
  if (main && main->isEnabled()) {
    main->setEnabled(false);
    disabled_ = main;
  }
}

void CQzPrintJob::onEndPrinting(platform::DrawContext& dc, platform::PrintInfo& info) {
  // Undone in reverse order of onBeginPrinting: the window is enabled again before the hook runs.
  if (disabled_) {
    disabled_->setEnabled(true);
    disabled_ = nullptr;
  }
  OnEndPrinting(&dc, &info);
}

void CQzPrintJob::OnPrint(platform::DrawContext* pDC, platform::PrintInfo*) {
  for (const CQzPrintItem& item : m_items) DrawItem(pDC, CQzPrintItem(item));
}

void CQzPrintJob::DrawItem(platform::DrawContext* pDC, const CQzPrintItem& item) {
  // Device pixels per 0.1 mm. The device's resolution gives them exactly;
  // its size in whole millimetres would be off by up to half a percent.
  const double horizontal = pDC->pixelsPerTenthMmX();
  const double vertical = pDC->pixelsPerTenthMmY();

  platform::FontSpec font;
  font.face = item.m_strFace;
  // The factor turns hundredths of an inch into 0.1 mm. Height 10 at 4 pixels per 0.1 mm gives
  // 101.58, cut to 101.
  font.height = static_cast<int>(item.m_nHeight * vertical * kItemHeightUnit);
  font.weight = item.m_nWeight;
  font.italic = item.m_nItalic != 0;
  font.underline = item.m_nUnderline != 0;
  pDC->save();
  pDC->setUnits(platform::Units::Pixels);
  pDC->setFont(font);
  pDC->setTextAlign(platform::align::Top | platform::align::Left);

  const int x = static_cast<int>(item.m_nX * horizontal);
  const int y = static_cast<int>(item.m_nY * vertical);
  // Measured after setUnits and setFont, since the line step must be in pixels of this item's
  // font.
  const int cy = pDC->textExtent("A").height();
  std::vector<std::string> lines;
  const int n = item.SplitLines(lines);
  // Centres the block on the one-line position: with y 300, cy 40 and three lines, the tops are
  // 260, 300 and 340.
  int top = y - ((n - 1) * cy) / 2;
  for (const std::string& line : lines) {
    pDC->textOut(x, top, line);
    top += cy;
  }
  pDC->restore();
}

void CQzPrintJob::LoadPaper(int kind, platform::db::Database* db) {
  CQzSysCs row;
  if (CQzSysCs().Read(kind, 0, row, db) != 1) return;
  // Read as "%d%d": what is read is taken, the rest kept.
  std::size_t used = 0;
  int width = 0;
  // used marks where the width ended, and the length is parsed from there. A value of "2100" alone
  // changes the width and keeps the length.
  if (!platform::text::parseInt(row.m_strCsVal, width, &used)) return;
  m_nPaperWidth = width;
  int length = 0;
  if (platform::text::parseInt(std::string_view(row.m_strCsVal).substr(used), length))
    m_nPaperLength = length;
}

void CQzPrintJob::SavePaper(int kind, platform::db::Database* db) const {
  CQzSysCs row;
  // Number 0 keeps this row out of LoadAll, which skips numbers below 1.
  row.Set(kind, 0, kPaperRowName,
          platform::text::formatInt(m_nPaperWidth) + " " +
              platform::text::formatInt(m_nPaperLength));
  CQzSysCs().Replace(row, db);
}
