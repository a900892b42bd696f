// One repaint of a 1920 x 1080 report pane whose visible cells all hold rich
// text (two faces, bold runs, a span, borders): the 900 x 60 sample report
// against a 10 x 10 sheet that fills the same pane (the time must not grow
// with the sheet), and the same visible texts drawn with plain
// QPainter::drawText as the baseline. Run by hand:
//   QT_QPA_PLATFORM=offscreen ./build/bench/bench_report_paint

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_layout.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_view.h"

namespace {

const QSize kPane(1920, 1080);

// Rich texts in every cell the pane shows (at most 60 x 60 of them).
void FillRich(CQzrnData& d) {
  const int rows = std::min(d.m_nRows, 60);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < d.m_nCols; ++c)
      d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(c, r))] =
          "\x1bO黑体\x1c\x1bG项目" + std::to_string(r) + "\x1bH\x1bO宋体\x1c金额" + std::to_string(c * 100 + r);
}

struct Fixture {
  explicit Fixture(bool large) {
    if (large) {
      QzrnMakeSampleReport(doc.m_data);
    } else {
      QzrnMakeSampleReport(doc.m_data, 10, 10);
      doc.m_data.m_colWidths.assign(10, 501);  // 190 pixels
      doc.m_data.m_rowHeights.assign(10, 285);  // 108 pixels
    }
    FillRich(doc.m_data);
    doc.addView(&view);
    view.resize(kPane + QSize(30, 30));
    view.show();
    view.onInitialUpdate();
  }
  ~Fixture() { doc.removeView(&view); }
  CQzrnDoc doc;
  CQzrnView view;
};

void RichRepaint(benchmark::State& state) {
  Fixture f(state.range(0) != 0);
  for (auto _ : state) {
    QImage image = f.view.renderToImage(kPane);
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["pane_w"] = f.view.viewport()->width();
  state.counters["pane_h"] = f.view.viewport()->height();
  f.view.renderToImage(kPane).save(state.range(0) ? "/tmp/report_paint_large.png" : "/tmp/report_paint_small.png");
}

void PlainDrawText(benchmark::State& state) {
  Fixture f(state.range(0) != 0);
  // The same visible texts at the same places.
  struct Cell {
    QRect rect;
    QString text;
  };
  std::vector<Cell> cells;
  for (int r = 0; r < f.doc.m_data.m_nRows; ++r) {
    const platform::Rect top = f.view.GetCellRect(0, r);
    if (top.top > kPane.height()) break;
    for (int c = 0; c < f.doc.m_data.m_nCols; ++c) {
      const platform::Rect rc = f.view.GetCellRect(c, r);
      if (rc.left > kPane.width()) break;
      cells.push_back({rc.toQRect(), QString::fromStdString(CQzrnDocModel::StripTextCodes(
                                         f.doc.GetFormattedText(c, r, true, true)))});
    }
  }
  QFont font = QzrnMakeFont(LOGFONT{14, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 32, "宋体"});
  for (auto _ : state) {
    QImage image(kPane, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    for (const Cell& cell : cells) p.drawText(cell.rect, Qt::AlignLeft | Qt::AlignBottom, cell.text);
    p.end();
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["cells"] = static_cast<double>(cells.size());
}

BENCHMARK(RichRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainDrawText)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
