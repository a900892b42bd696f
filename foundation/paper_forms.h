#pragma once
// Printer papers: listing a printer's papers, finding the paper of a wanted
// size (adding a custom form when the printer has none), preparing the job
// settings for it and checking that the wanted margins can be printed.
// Sizes and margins are in tenths of a millimetre unless stated otherwise.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/printers.h"

// The name of the custom paper form added for sizes a printer lacks.
inline constexpr const char* kCustomPaperName = "Ravonel自定义纸";

// One axis of a printer page, in thousandths of a millimetre.
struct PaperMetrics {
  int paper = 0;      // the whole paper
  int printable = 0;  // the printable length
  int start = 0;      // unprintable offset at the left or top
  int end = 0;        // unprintable margin at the right or bottom, never below 0
};

// The page test record, in and out:
//   in:  [0] [1] wanted paper width and height (both -1: show the paper list),
//        [4] [5] [6] [7] wanted left, top, right, bottom margin (-1: not set),
//        [8] landscape flag.
//   out: [0] [1] paper width and height, [2] [3] printable width and height,
//        [4] [5] unprintable left and top offset, [6] [7] unprintable right and
//        bottom margin, [8] [9] pixels per inch across and down.
using PageTestRecord = std::array<int, 10>;

// Measures both axes of a printer page.
void GetPaperMetrics(const platform::PrinterDevice& dc, PaperMetrics& horizontal,
                     PaperMetrics& vertical);

// 1 when the printers could be listed; port is then the printer's port, or
// empty when no printer has that name. 0 otherwise.
int GetPrinterPort(const std::string& printer, std::string& port);

// The printer's papers in its order: names (at most 64 bytes), ids and sizes
// (width, height). Returns their number.
int GetPaperList(const std::string& printer, const std::string& port,
                 std::vector<std::string>& names, std::vector<int>& ids,
                 std::vector<std::pair<int, int>>& sizes);

// Shows the printer's papers in a message box; returns their number.
int ShowPaperList(const std::string& printer, const std::string& port);

// Chooses the first paper whose width and height each lie within 1 mm of the
// wanted ones, adding the custom form when none does. 1 with the id when a
// paper was chosen, 0 otherwise (the reason has been shown).
int FindPaperSize(const std::string& printer, const std::string& port, int width, int height,
                  int& paperId);

// Adds (or replaces) the custom form of the given size on the printer.
// 1 when it was added, 0 otherwise (the reason has been shown).
int AddCustomForm(const std::string& printer, int width, int height);

// Prepares `mode` for the paper and measures the page it gives: metrics
// receives paper, printable, start and end pairs (0.1 mm, across then down)
// and the resolution, laid out as the output of a PageTestRecord. Unless
// `flag` is set the orientations portrait and landscape are exchanged. The
// device is handed to `dc` when one is given. 1 on success, 0 otherwise.
int TestPrinterPage(const std::string& printer, int paperId, int width, int length,
                    int orientation, bool flag, platform::PrinterMode& mode,
                    PageTestRecord& metrics,
                    std::unique_ptr<platform::PrinterDevice>* dc = nullptr);

// Checks that the printer takes the record's paper and margins and returns
// the settings to print with; none (after a message) when it does not.
std::optional<platform::PrinterMode> CheckPaperAndMargins(
    const std::string& printer, PageTestRecord& record,
    std::unique_ptr<platform::PrinterDevice>* dc = nullptr);
