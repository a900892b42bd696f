#pragma once
// A print job without a document or view, on the framework's print loop.
// The base prints fixed-position items (CQzPrintItem) on a sheet of a given
// paper size, for overprinting onto preprinted forms; subclasses replace the
// page hooks (list printing, the coordinate chart).
//
// The loop calls, in this order: OnPreparePrinting (which asks the
// application for the job's paper and calls DoPreparePrinting, the print
// dialog), OnBeginPrinting, then for each page of the range OnPrepareDC and
// OnPrint, and OnEndPrinting. A from-page above the to-page prints
// downward. Positions are device pixels from the origin of the printable
// area; DrawItem converts the items' 0.1 mm.
//
//   CQzPrintJob job;
//   job.LoadPaper(kind, db);
//   CQzPrintItem::LoadAll(kind, job.m_items, db);
//   job.Print(57607);

#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/framework/print.h"
#include "ui/qz_print_item.h"

class QWidget;

class CQzPrintJob : public platform::PrintJob {
 public:
  // Print commands: with the print dialog, and directly to the prepared
  // printer.
  static constexpr unsigned kPrint = 57607;
  static constexpr unsigned kPrintDirect = 57608;
  // The name of the paper row of a print kind (CsN 0).
  static constexpr const char* kPaperRowName = "纸张尺寸";

  CQzPrintJob() = default;
  ~CQzPrintJob() override = default;

  // Runs the print loop for 57607 or 57608. The document name is the main
  // window's caption cut to 31 bytes (a Chinese character counts 2). True
  // when pages were sent to the printer.
  virtual bool Print(unsigned commandId);
  // Prepares the application's printer for the job's paper (GetPrinterDC);
  // false when that fails. Then one page, and DoPreparePrinting.
  virtual bool OnPreparePrinting(platform::PrintInfo* pInfo);
  // The framework's preparation: the page range and the print dialog unless
  // printing directly. False when the dialog is cancelled.
  virtual bool DoPreparePrinting(platform::PrintInfo* pInfo);
  virtual void OnPrepareDC(platform::DrawContext* pDC, platform::PrintInfo* pInfo);
  virtual void OnBeginPrinting(platform::DrawContext* pDC, platform::PrintInfo* pInfo);
  // Draws every item in array order.
  virtual void OnPrint(platform::DrawContext* pDC, platform::PrintInfo* pInfo);
  virtual void OnEndPrinting(platform::DrawContext* pDC, platform::PrintInfo* pInfo);

  // The paper of print kind `kind` (its row CsN 0, "width length"); the
  // job keeps its paper when there is no row.
  void LoadPaper(int kind, platform::db::Database* db);
  // Replaces the paper row of the kind (failures are platform::db::Error,
  // and the old row stays).
  void SavePaper(int kind, platform::db::Database* db) const;

  // Draws one item: its lines (CQzPrintItem::SplitLines) from (x, y) in
  // 0.1 mm, the first line raised by half the height of the others.
  void DrawItem(platform::DrawContext* pDC, const CQzPrintItem& item);

  // The document name of a job: the main window's caption, at most 31
  // bytes wide.
  static std::string DocumentName();

  int m_nPaperWidth = 2100;   // 0.1 mm
  int m_nPaperLength = 2970;  // 0.1 mm
  std::vector<CQzPrintItem> m_items;
  QWidget* m_pParent = nullptr;  // parent of the print dialog

 private:
  bool print(int commandId, QWidget* parent) final;
  bool onPreparePrinting(platform::PrintInfo& info) final { return OnPreparePrinting(&info); }
  void onBeginPrinting(platform::DrawContext& dc, platform::PrintInfo& info) final;
  void onPrepareContext(platform::DrawContext& dc, platform::PrintInfo* info) final {
    OnPrepareDC(&dc, info);
  }
  void onPrint(platform::DrawContext& dc, platform::PrintInfo& info) final { OnPrint(&dc, &info); }
  void onEndPrinting(platform::DrawContext& dc, platform::PrintInfo& info) final;

  QWidget* disabled_ = nullptr;
};
