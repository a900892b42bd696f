/*
 * Finds a paper of a wanted size on a printer, registers a custom form when none is listed, and
 * proves by a test device that the page and its margins work out. CheckPaperAndMargins drives the
 * sequence: port, paper id, current printer mode, then TestPrinterPage, which completes the mode
 * and overwrites the caller's record with measured values. Paper sizes and the record's lengths
 * are in tenths of a millimetre, while PaperMetrics and custom forms use thousandths, hence the
 * factors of 100. Failure is returned as 0, -1 or an empty optional.
 */
#include "foundation/paper_forms.h"

#include <climits>
#include <cstdlib>

#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace {

// Papers a wanted size matches: each side within this much (0.1 mm).
constexpr int kSizeTolerance = 10;

// Inches per millimetre, as the measurements have always counted it.
constexpr double kInchPerMm = 0.0393699996901581;

// Paper names are kept to the 64 bytes a printer driver reports.
constexpr int kPaperNameWidth = 64;

void plainBox(const std::string& text) {
  platform::messageBox(text, "", platform::MsgButtons::Ok, platform::MsgIcon::None);
}

// Wanted sizes come from stored settings: the differences are taken in
// long long so that no value overflows them.
bool sizeMatches(int w, int h, int wantW, int wantH) {
  // The comparison is strict: for a wanted 2100, a side of 2109 matches and 2110 does not.
  return std::llabs(static_cast<long long>(w) - wantW) < kSizeTolerance &&
         std::llabs(static_cast<long long>(h) - wantH) < kSizeTolerance;
}

// The first listed paper of the wanted size, or -1.
int matchPaper(const std::vector<int>& ids, const std::vector<std::pair<int, int>>& sizes,
               int width, int height) {
  // Stops at the shorter list, so the index is valid in both. The first match wins even if a later
  // paper is closer.
  for (std::size_t i = 0; i < ids.size() && i < sizes.size(); ++i)
    if (sizeMatches(sizes[i].first, sizes[i].second, width, height)) return static_cast<int>(i);
  return -1;
}

// Converts one axis to thousandths of a millimetre. At 600 dpi, 4960 physical pixels give 209973
// and an offset of 100 pixels gives 4233; with 200 mm printable the far margin is 209973 - 4233 -
// 200000 = 5740.
PaperMetrics axisMetrics(int physicalPixels, int offsetPixels, int printableMm, int dpi) {
  PaperMetrics m;
  if (dpi <= 0) return m;  // a device without a resolution measures nothing
  const double perUnit = dpi * kInchPerMm;
  m.paper = static_cast<int>(physicalPixels * 1000.0 / perUnit);
  m.printable = printableMm * 1000;
  m.start = static_cast<int>(offsetPixels * 1000.0 / perUnit);
  m.end = m.paper - m.start - m.printable;
  // The printable length comes in whole millimetres and the other two are truncated, so the
  // remainder can fall slightly below zero; that counts as no margin.
  if (m.end < 0) m.end = 0;
  return m;
}

}  // namespace

void GetPaperMetrics(const platform::PrinterDevice& dc, PaperMetrics& horizontal,
                     PaperMetrics& vertical) {
  const platform::DeviceCaps caps = dc.caps();
  horizontal =
      axisMetrics(caps.physicalWidth, caps.physicalOffsetX, caps.printableWidthMm, caps.dpiX);
  vertical =
      axisMetrics(caps.physicalHeight, caps.physicalOffsetY, caps.printableHeightMm, caps.dpiY);
}

// Returns 0 only when the printers cannot be listed. A printer that is not in the list still gives
// 1, with an empty port; the name must match exactly, case included.
int GetPrinterPort(const std::string& printer, std::string& port) {
  port.clear();
  std::vector<platform::PrinterEntry> entries;
  if (!platform::printerService().listPrinters(entries)) return 0;
  for (const auto& e : entries) {
    if (e.name == printer) {
      port = e.port;
      break;
    }
  }
  return 1;
}

// Fills three parallel lists in which one index means one paper. They are cleared first, so a
// caller may pass the same lists again, as FindPaperSize does after adding a form.
int GetPaperList(const std::string& printer, const std::string& port,
                 std::vector<std::string>& names, std::vector<int>& ids,
                 std::vector<std::pair<int, int>>& sizes) {
  names.clear();
  ids.clear();
  sizes.clear();
  for (const auto& paper : platform::printerService().papers(printer, port)) {
    names.push_back(platform::text::cutToWidth(paper.name, kPaperNameWidth));
    ids.push_back(paper.id);
    sizes.emplace_back(paper.width, paper.height);
  }
  return static_cast<int>(ids.size());
}

int ShowPaperList(const std::string& printer, const std::string& port) {
  std::vector<std::string> names;
  std::vector<int> ids;
  std::vector<std::pair<int, int>> sizes;
  const int n = GetPaperList(printer, port, names, ids, sizes);
  std::string text = "宽×长(mm)\t名称\n";
  // Sizes are tenths of a millimetre, so 2100 is shown as 210.0.
  for (int i = 0; i < n; ++i) {
    text += platform::text::formatFixed(sizes[i].first / 10.0, 1) + "×" +
            platform::text::formatFixed(sizes[i].second / 10.0, 1) + "\t" + names[i] + "\n";
  }
  plainBox(text);
  return n;
}

// paperId is written only on success. A failure has already been shown to the user when this
// returns 0.
int FindPaperSize(const std::string& printer, const std::string& port, int width, int height,
                  int& paperId) {
  std::vector<std::string> names;
  std::vector<int> ids;
  std::vector<std::pair<int, int>> sizes;
  // Only a paper of the wanted size is taken: a listed user-defined paper of
  // another size would print the page on the wrong paper.
  GetPaperList(printer, port, names, ids, sizes);
  int found = matchPaper(ids, sizes, width, height);
  if (found < 0) {
    if (!AddCustomForm(printer, width, height)) return 0;
    // AddCustomForm hands back no id, so the papers are read again to learn the one the new form
    // received. A form that was added but is not listed for this printer counts as unsupported.
    GetPaperList(printer, port, names, ids, sizes);
    found = matchPaper(ids, sizes, width, height);
    if (found < 0) {
      platform::errorBox("该打印机不支持这种规格的纸张！");
      return 0;
    }
  }
  paperId = ids[found];
  return 1;
}

int AddCustomForm(const std::string& printer, int width, int height) {
  // A form needs a printable area inside its 0.1 mm edges, and its size in
  // thousandths of a millimetre must fit an int.
  const bool sizeOk = width > 2 && height > 2 && width <= INT_MAX / 100 && height <= INT_MAX / 100;
  // Starting from Failed sends a refused size to the same message as a failed registration,
  // without calling the service.
  platform::FormResult r = platform::FormResult::Failed;
  if (sizeOk) {
    platform::CustomForm form;
    form.name = kCustomPaperName;
    // Tenths become thousandths: a width of 2100 gives 210000 with a printable span from 100 to
    // 209900. The smallest accepted width, 3, gives 300 and a span from 100 to 200; 2 would leave
    // none.
    form.width = width * 100;
    form.height = height * 100;
    form.printableLeft = 100;
    form.printableTop = 100;
    form.printableRight = width * 100 - 100;
    form.printableBottom = height * 100 - 100;
    r = platform::printerService().addCustomForm(printer, form);
  }
  if (r == platform::FormResult::CannotOpenPrinter) {
    plainBox("打开打印机“" + printer + "”失败！");
    return 0;
  }
  if (r != platform::FormResult::Added) {
    platform::errorBox("设置纸张格式失败！");
    return 0;
  }
  return 1;
}

// Overrides only the paper and orientation fields of the mode passed in, so the caller's other
// printer settings survive. The metrics are left alone until a device exists.
int TestPrinterPage(const std::string& printer, int paperId, int width, int length,
                    int orientation, bool flag, platform::PrinterMode& mode,
                    PageTestRecord& metrics, std::unique_ptr<platform::PrinterDevice>* dc) {
  mode.printer = printer;
  mode.paperId = paperId;
  mode.paperWidth = width;
  mode.paperLength = length;
  mode.paperIdSet = true;
  mode.orientationSet = true;
  // Only the user-defined paper id takes its size from the width and length fields; for other ids
  // this is false.
  mode.paperSizeFromWidthLength = paperId == platform::kUserPaperId;
  // With flag set the orientation is used as given. Otherwise portrait and landscape are
  // exchanged, and any other value passes through unchanged.
  if (flag) {
    mode.orientation = orientation;
  } else if (orientation == platform::kPortrait) {
    mode.orientation = platform::kLandscape;
  } else if (orientation == platform::kLandscape) {
    mode.orientation = platform::kPortrait;
  } else {
    mode.orientation = orientation;
  }

  auto& service = platform::printerService();
  if (!service.completeMode(mode)) return 0;
  std::unique_ptr<platform::PrinterDevice> device = service.createDevice(mode);
  if (!device) return 0;

  PaperMetrics h, v;
  GetPaperMetrics(*device, h, v);
  const platform::DeviceCaps caps = device->caps();
  // Integer division brings thousandths to tenths, dropping the rest: 209973 becomes 2099. Slots 4
  // to 7 hold the left, top, right and bottom margins, the order in which CheckPaperAndMargins
  // compares them.
  metrics = {h.paper / 100,     v.paper / 100, h.printable / 100, v.printable / 100,
             h.start / 100,     v.start / 100, h.end / 100,       v.end / 100,
             caps.dpiX,         caps.dpiY};
  // Ownership passes to the caller when asked for; otherwise the device is released on return.
  if (dc) *dc = std::move(device);
  return 1;
}

// The record is both request and result. On entry slots 0 and 1 hold the wanted size, 4 to 7 the
// wanted margins, and a nonzero slot 8 asks for landscape; after the test page the slots hold
// measurements, slot 8 then being the horizontal resolution.
std::optional<platform::PrinterMode> CheckPaperAndMargins(
    const std::string& printer, PageTestRecord& record,
    std::unique_ptr<platform::PrinterDevice>* dc) {
  std::string port;
  if (!GetPrinterPort(printer, port)) return std::nullopt;
  const int orientation = record[8] ? platform::kLandscape : platform::kPortrait;
  // A size of -1 by -1 asks only to see the printer's papers, so an empty result here is no error.
  if (record[0] == -1 && record[1] == -1) {
    ShowPaperList(printer, port);
    return std::nullopt;
  }

  // Size and margins are copied now because TestPrinterPage overwrites these slots, and both are
  // compared with the measurements afterwards.
  int wantW = record[0];
  int wantH = record[1];
  const int wanted[4] = {record[4], record[5], record[6], record[7]};
  int paperId = 0;
  if (!FindPaperSize(printer, port, wantW, wantH, paperId)) return std::nullopt;

  const std::string testFailed = "测试打印机“" + printer + "”失败！";
  platform::PrinterMode mode;
  if (!platform::printerService().currentMode(printer, mode)) {
    plainBox(testFailed);
    return std::nullopt;
  }
  // A page that cannot be made and measured is no page to print on.
  if (!TestPrinterPage(printer, paperId, wantW, wantH, orientation, true, mode, record, dc)) {
    plainBox(testFailed);
    return std::nullopt;
  }

  if (orientation == platform::kLandscape) std::swap(wantW, wantH);
  const bool straight = sizeMatches(record[0], record[1], wantW, wantH);
  // Either order of the sides passes: a wanted 2100 by 2970 is accepted whether the device reports
  // 2100 by 2970 or 2970 by 2100.
  const bool crosswise = sizeMatches(record[0], record[1], wantH, wantW);
  if (!straight && !crosswise) {
    platform::errorBox("打印机不支持这种规格的纸张！");
    return std::nullopt;
  }

  // Only four times -1 skips the margin check. If one margin is given, all four are compared, a
  // remaining -1 included.
  if (!(wanted[0] == -1 && wanted[1] == -1 && wanted[2] == -1 && wanted[3] == -1)) {
    static const char* const kSides[4] = {"左", "上", "右", "下"};
    for (int i = 0; i < 4; ++i) {
      // Equality is refused because the measured value was truncated: a true 4233 thousandths is
      // stored as 42, so a wanted 42 would lie inside the unprintable edge, while 43 clears it.
      if (wanted[i] <= record[4 + i]) {
        plainBox(std::string(kSides[i]) + "边距太小！");
        return std::nullopt;
      }
    }
  }
  // This is the mode that the service completed and the test device was made from.
  return mode;
}
