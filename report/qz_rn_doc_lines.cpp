// Frame, inner lines and background of the current range. Each grid point
// (x, y) holds the line going down from it (first) and the line going right
// (second), with their colours.

#include <algorithm>

#include "report/qz_rn_doc.h"

namespace {

// An index outside the vector, negative ones included, gives the fallback, so a vector shorter
// than the sheet is read without growing it.
template <class T>
T At(const std::vector<T>& v, int i, T fallback = T{}) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : fallback;
}

// Elements added on the way to i get the value fill. i must not be negative, as the cast would
// turn it into a huge size. The reference holds only until the same vector grows again.
template <class T>
T& Grow(std::vector<T>& v, int i, T fill) {
  if (v.size() <= static_cast<std::size_t>(i)) v.resize(static_cast<std::size_t>(i) + 1, fill);
  return v[static_cast<std::size_t>(i)];
}

}  // namespace

bool CQzrnDoc::GetLineRange(QzRect& r) const {
  const CQzrnData& d = m_data;
  if (d.m_nRows <= 0 || d.m_nCols <= 0) return false;
  if (d.m_nSelMode == 2 && !d.m_selAreas.empty()) return false;
  r = d.m_nSelMode >= 2 ? NormalizedSel() : QzRect{d.m_nCurCol, d.m_nCurRow, d.m_nCurCol, d.m_nCurRow};
  // Each far edge is clamped against the near one already clamped, so right >= left and bottom >=
  // top hold afterwards: with 5 columns, columns 3 to 9 become 3 to 4.
  r.left = std::clamp(r.left, 0, d.m_nCols - 1);
  r.right = std::clamp(r.right, r.left, d.m_nCols - 1);
  r.top = std::clamp(r.top, 0, d.m_nRows - 1);
  r.bottom = std::clamp(r.bottom, r.top, d.m_nRows - 1);
  return true;
}

bool CQzrnDoc::GetRangeLines(RangeLines& v, RangeLineFlags& same) const {
  QzRect r;
  if (!GetLineRange(r)) return false;
  const CQzrnData& d = m_data;
  // A row has one more grid point than cells, for the right edge of its last cell: with 4 columns
  // the stride is 5, and the right line of cell (3, 2) starts at point (4, 2), index 14.
  const int stride = d.m_nCols + 1;
  auto point = [&](int x, int y) { return y * stride + x; };
  auto line = [&](int x, int y) { return At(d.m_gridLines, point(x, y)); };
  auto color = [&](int x, int y) { return At(d.m_gridColors, point(x, y)); };
  same = RangeLineFlags{};
  for (int i = 0; i < 4; ++i) same.styles[i] = same.colors[i] = true;
  same.inner = same.innerColor = same.bk = true;
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  // One line of each side is the sample that the loop compares the others with. Sides count 0
  // left, 1 top, 2 right, 3 bottom.
  v.styles[0] = line(L, T).first, v.colors[0] = color(L, T).first;
  v.styles[1] = line(L, T).second, v.colors[1] = color(L, T).second;
  v.styles[2] = line(R + 1, B).first, v.colors[2] = color(R + 1, B).first;
  v.styles[3] = line(R, B + 1).second, v.colors[3] = color(R, B + 1).second;
  if (B - T >= 2) {
    v.inner = line(L, T + 1).second, v.innerColor = color(L, T + 1).second;
  } else if (R - L >= 2) {
    v.inner = line(L + 1, T).first, v.innerColor = color(L + 1, T).first;
  } else {
    v.inner = 1, v.innerColor = kQzrnGridColor;
    same.inner = same.innerColor = false;
  }
  v.bk = At(d.m_cellBkColors, d.CellIndex(L, T), kQzrnBkColor);
  // Flags are only cleared here, so one differing line settles the answer for its side.
  auto check = [](bool& style, bool& col, int s, std::int32_t c, int ws, std::int32_t wc) {
    if (s != ws) style = false;
    if (c != wc) col = false;
  };
  // The walk goes one point past the range both ways, because the right and bottom lines belong to
  // those points. For the single cell (2, 1), point (2, 1) gives left and top, (3, 1) right and
  // (2, 2) bottom; both lines of (3, 2) lie outside.
  for (int y = T; y <= B + 1; ++y) {
    for (int x = L; x <= R + 1; ++x) {
      if (x == R + 1 && y == B + 1) continue;
      const QzCellPair ln = line(x, y);
      const QzColorPair co = color(x, y);
      if (x == L && y <= B) check(same.styles[0], same.colors[0], ln.first, co.first, v.styles[0], v.colors[0]);
      if (y == T && x <= R) check(same.styles[1], same.colors[1], ln.second, co.second, v.styles[1], v.colors[1]);
      if (x == R + 1 && y <= B) check(same.styles[2], same.colors[2], ln.first, co.first, v.styles[2], v.colors[2]);
      if (y == B + 1 && x <= R) check(same.styles[3], same.colors[3], ln.second, co.second, v.styles[3], v.colors[3]);
      if (x > L && x <= R && y <= B) check(same.inner, same.innerColor, ln.first, co.first, v.inner, v.innerColor);
      if (y > T && y <= B && x <= R) check(same.inner, same.innerColor, ln.second, co.second, v.inner, v.innerColor);
      if (x <= R && y <= B && At(d.m_cellBkColors, d.CellIndex(x, y), kQzrnBkColor) != v.bk) same.bk = false;
    }
  }
  return true;
}

// A flag means "write this" here, but "uniform" in GetRangeLines. Outer lines are shared with the
// neighbouring cells, whose look changes too.
bool CQzrnDoc::SetRangeLines(const RangeLines& v, const RangeLineFlags& set) {
  QzRect r;
  if (!GetLineRange(r)) return false;
  CQzrnData& d = m_data;
  const int stride = d.m_nCols + 1;
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  const QzCellPair thin{1, 1};
  const QzColorPair grid{kQzrnGridColor, kQzrnGridColor};
  for (int y = T; y <= B + 1; ++y) {
    for (int x = L; x <= R + 1; ++x) {
      if (x == R + 1 && y == B + 1) continue;
      const int p = y * stride + x;
      // Both references stay valid through the step: they point into different vectors, and the
      // background call below grows a third.
      QzCellPair& ln = Grow(d.m_gridLines, p, thin);
      QzColorPair& co = Grow(d.m_gridColors, p, grid);
      // The vertical line going down from the point.
      if (y <= B) {
        // -1 stands for a line between two cells of the range, which takes the inner style and
        // colour.
        int side = x == L ? 0 : x == R + 1 ? 2 : -1;
        if (side >= 0) {
          if (set.styles[side]) ln.first = v.styles[side];
          if (set.colors[side]) co.first = v.colors[side];
        } else {
          if (set.inner) ln.first = v.inner;
          if (set.innerColor) co.first = v.innerColor;
        }
      }
      // The horizontal line going right from the point.
      if (x <= R) {
        int side = y == T ? 1 : y == B + 1 ? 3 : -1;
        if (side >= 0) {
          if (set.styles[side]) ln.second = v.styles[side];
          if (set.colors[side]) co.second = v.colors[side];
        } else {
          if (set.inner) ln.second = v.inner;
          if (set.innerColor) co.second = v.innerColor;
        }
        if (y <= B && set.bk) Grow(d.m_cellBkColors, d.CellIndex(x, y), kQzrnBkColor) = v.bk;
      }
    }
  }
  return true;
}
