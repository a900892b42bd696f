#pragma once
// A grid view over cells held in memory, for the tests of the grid views:
// the body is a table of texts with a value type per column, head and foot
// cells are kept by (region, row, column), and every hook call is recorded.
// The page setup uses a fixed-width font so that geometry is predictable.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>

#include <cstdlib>
#include <QWidget>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "forms/qz_second_view.h"
#include "platform/framework/print.h"

namespace gridtest {

// Saves a picture into $QZ_SCREENSHOT_DIR when that is set.
inline void saveShot(const QImage& image, const char* name) {
  if (const char* dir = std::getenv("QZ_SCREENSHOT_DIR"))
    image.save(QString::fromUtf8(dir) + "/" + QString::fromUtf8(name));
}

inline constexpr const char* kFixedFace = "WenQuanYi Micro Hei Mono";

class MemGridView : public CSecondView {
 public:
  // Columns are given by width (characters) and value type.
  MemGridView(std::vector<int> widths = {20, 10, 6, 12, 18},
              std::vector<std::string> types = {"STRING", "STRING", "NUMBER", "NUMBER", "STRING"})
      : m_widths(std::move(widths)), m_types(std::move(types)) {}

  void SetupLayout() override {
    CQzFormView::SetupLayout();
    InitRegions(std::max<int>(1, static_cast<int>(rows.size())), 1, 1, 1, 1);
    SetColumnWidths(m_widths);
    SetRegionRow("HEAD", 0, {{335, 4}, {440, 2}, {520, 2}, {730, 4}, {900, 4}});
    SetRegionRow("FOOT", 0, {{200, 4}, {300, 20}});
    if (rows.empty()) rows.push_back(std::vector<std::string>(m_widths.size()));
  }
  void GetCellData(int row, int col, const std::string& region, std::string& text,
                   std::string& type, int& limit1, int& limit2, int) override {
    limit1 = limit2 = 0;
    text.clear();
    if (region == "TEXT") {
      type = col >= 0 && col < static_cast<int>(m_types.size()) ? m_types[static_cast<size_t>(col)] : "STRING";
      if (type.rfind("NUMBER", 0) == 0) {
        limit1 = 12;
        limit2 = 2;
      }
      if (row >= 0 && row < static_cast<int>(rows.size()) && col >= 0 &&
          col < static_cast<int>(rows[static_cast<size_t>(row)].size()))
        text = rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
      return;
    }
    type = "STRING";
    auto it = placed.find({region == "TAIL" ? "FOOT" : region, row, col});
    if (it != placed.end()) text = it->second;
  }
  void SetCellData(int row, int col, const std::string& region, const std::string& text) override {
    if (region == "TEXT") {
      if (row >= 0 && row < static_cast<int>(rows.size()) && col >= 0 &&
          col < static_cast<int>(rows[static_cast<size_t>(row)].size()))
        rows[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
      return;
    }
    placed[{region, row, col}] = text;
  }
  bool IsCellEditable(int row, int col, const std::string& region) override {
    return !locked.count({region, row, col});
  }
  void OnCellChanged(int row, int col, const std::string& region, const std::string& text) override {
    changes.push_back(region + ":" + std::to_string(row) + "," + std::to_string(col) + "=" + text);
  }
  void ChangeRowCount(int count) override {
    if (count > 0) rows.insert(rows.end(), static_cast<size_t>(count), std::vector<std::string>(m_widths.size()));
    else rows.resize(rows.size() - static_cast<size_t>(std::min<int>(-count, static_cast<int>(rows.size()))));
  }
  void MoveRows(int at, int last, int count) override {
    // The blank rows appended at the end move to `at`.
    std::vector<std::vector<std::string>> blank(rows.end() - count, rows.end());
    rows.erase(rows.end() - count, rows.end());
    rows.insert(rows.begin() + at, blank.begin(), blank.end());
    (void)last;
  }
  void DrawCell(platform::DrawContext* dc, int row, int col, const std::string& region) override {
    std::string align = "LEFT";
    if (region == "TEXT" && col < static_cast<int>(m_types.size()) &&
        m_types[static_cast<size_t>(col)].rfind("NUMBER", 0) == 0)
      align = "RIGHT";
    DrawCellPlain(dc, row, col, region, align);
  }

  // Fixed-width fonts in every region.
  void UseFixedFonts(int height = 14) {
    for (int i = 0; i < 4; ++i) {
      m_pageSetup.Font(i).lfFaceName = kFixedFace;
      m_pageSetup.Font(i).lfHeight = -(i == 0 ? height * 2 : height);
      m_pageSetup.Font(i).lfWeight = 400;
    }
  }

  void Fill(int n, int cols = -1) {
    rows.clear();
    if (cols < 0) cols = static_cast<int>(m_widths.size());
    for (int i = 0; i < n; ++i) {
      std::vector<std::string> r(m_widths.size());
      for (int c = 0; c < cols && c < static_cast<int>(r.size()); ++c) {
        if (m_types[static_cast<size_t>(c)].rfind("NUMBER", 0) == 0)
          r[static_cast<size_t>(c)] = std::to_string(i * 10 + c);
        else
          r[static_cast<size_t>(c)] = "行" + std::to_string(i) + "列" + std::to_string(c);
      }
      rows.push_back(r);
    }
  }

  std::vector<int> m_widths;
  std::vector<std::string> m_types;
  std::vector<std::vector<std::string>> rows;
  std::map<std::tuple<std::string, int, int>, std::string> placed;
  std::set<std::tuple<std::string, int, int>> locked;
  std::vector<std::string> changes;
};

// Print dialogs that answer OK at once and show no preview.
class AnsweringDialogs : public platform::PrintDialogs {
 public:
  bool print(QPrinter&, platform::PrintInfo&, QWidget*) override { return true; }
  bool printerSetup(QPrinter&, QWidget*) override { return true; }
  void preview(QPrinter&, const std::function<void(QPrinter*)>&, QWidget*) override {}
};

// Runs a command-line tool (pdfinfo, pdftotext, pdftoppm) and returns what
// it wrote to its standard output.
inline std::string RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

// The page count of a PDF file, -1 when it cannot be read.
inline int PdfPages(const std::string& pdf) {
  const std::string info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// The text of one page of a PDF file, laid out as on paper.
inline std::string PdfPageText(const std::string& pdf, int page) {
  const QString p = QString::number(page);
  return RunTool("pdftotext", {"-f", p, "-l", p, "-layout", QString::fromStdString(pdf), "-"});
}

}  // namespace gridtest
