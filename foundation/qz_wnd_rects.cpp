/*
 * Holds window rectangles in two vectors matched by index and carries them between database rows
 * and open windows. Load also keeps a second copy of what it read; Remember changes only the first
 * pair, and Save compares both with the rows now in the file to decide what to write. Restore
 * tries MoveTo first and works out a place from a reference window only when that fails.
 */
#include "foundation/qz_wnd_rects.h"

#include <climits>
#include <cstddef>
#include <string_view>

#include "foundation/qz_format.h"
#include "foundation/qz_sys_cs.h"
#include "platform/services/window_relations.h"
#include "platform/text/numbers.h"

namespace {

// Reads "%d%d%d%d": numbers after optional white space, up to the first one
// that does not parse; the sides not read stay 0.
platform::ScreenRect parseRect(std::string_view text) {
  int v[4] = {0, 0, 0, 0};
  std::size_t pos = 0;
  // `used` counts from the start of the remaining text, so it is added to `pos`. The text "10 20 x
  // 40" gives 10, 20, 0, 0: the loop ends at x and does not reach 40.
  for (int& side : v) {
    std::size_t used = 0;
    if (!platform::text::parseInt(text.substr(pos), side, &used)) break;
    pos += used;
  }
  return {v[0], v[1], v[2], v[3]};
}

}  // namespace

int CQzWndRects::Load(platform::db::Database* db) {
  if (!db || !db->isOpen()) return 0;
  std::vector<CQzSysCs> rows;
  CQzSysCs().ReadAll(qz_syscs::kGroupWindowRects, rows, db);
  m_arId.clear();
  m_arRect.clear();
  for (const CQzSysCs& row : rows) {
    m_arId.push_back(row.m_nCsN);
    m_arRect.push_back(parseRect(row.m_strCsVal));
  }
  m_readId = m_arId;
  m_readRect = m_arRect;
  return static_cast<int>(m_arId.size());
}

int CQzWndRects::Find(int id, platform::ScreenRect& rect) const {
  for (std::size_t i = 0; i < m_arId.size(); ++i) {
    if (m_arId[i] == id) {
      rect = m_arRect[i];
      return static_cast<int>(i);
    }
  }
  return -1;
}

void CQzWndRects::Remember(int id, platform::WindowHandle window) {
  platform::ScreenRect rect;
  if (!window || !platform::windowGeometry().windowRect(window, rect)) return;
  platform::ScreenRect stored;
  const int i = Find(id, stored);
  if (i >= 0) {
    m_arRect[static_cast<std::size_t>(i)] = rect;
  } else {
    m_arId.push_back(id);
    m_arRect.push_back(rect);
  }
}

int CQzWndRects::MoveTo(int id, platform::WindowHandle window) {
  platform::ScreenRect stored, now;
  if (!window || Find(id, stored) < 0) return 0;
  auto& geometry = platform::windowGeometry();
  if (!geometry.windowRect(window, now)) return 0;
  // A stored corner is data: when the window's size does not fit after it
  // within int, the row is not used (the sum would overflow).
  const long long right = static_cast<long long>(stored.left) + now.width();
  // The cast comes before the addition, so the sum is made in 64 bits: top 2147483000 and height
  // 1000 give 2147484000, above INT_MAX, and the result is 0.
  const long long bottom = static_cast<long long>(stored.top) + now.height();
  if (right > INT_MAX || bottom > INT_MAX || right < INT_MIN || bottom < INT_MIN) return 0;
  const platform::ScreenRect moved{stored.left, stored.top, static_cast<int>(right), static_cast<int>(bottom)};
  return geometry.setWindowRect(window, moved) ? 1 : 0;
}

int CQzWndRects::Restore(int id, platform::WindowHandle window, int mode, int useParent,
                         platform::WindowHandle reference) {
  if (!window) return 0;
  if (MoveTo(id, window) || mode == kPlaceNone) return 1;

  const auto& relations = platform::windowRelations();
  if (!reference && !useParent) reference = relations.mainWindow();
  if (!reference) reference = relations.parentWindow(window);
  if (!reference) return 0;

  auto& geometry = platform::windowGeometry();
  platform::ScreenRect w, r;
  if (!geometry.windowRect(window, w) || !geometry.windowRect(reference, r)) return 0;
  const platform::FrameMetrics m = geometry.frameMetrics();
  const int width = w.width(), height = w.height();
  if (mode == kPlaceBottomRight) {
    w.right = r.right - m.dialogFrameX;
    w.bottom = r.bottom - m.dialogFrameY;
    // Worked back from the new right side to keep the width: reference right 800, frame 4 and
    // width 200 give right 796 and left 596.
    w.left = w.right - width;
    w.top = w.bottom - height;
  } else if (mode == kPlaceCentredBelow) {
    // A window wider than the reference starts to the left of it: left 100, reference width 600
    // and window width 800 give 0.
    w.left = r.left + (r.width() - width) / 2;
    w.top = r.bottom + 2 * m.dialogFrameY + m.captionHeight;
    w.right = w.left + width;
    w.bottom = w.top + height;
    const int screenBottom = geometry.screenRect().bottom;
    if (w.bottom > screenBottom) {
      w.top -= w.bottom - screenBottom;
      w.bottom = screenBottom;
    }
  }
  geometry.setWindowRect(window, w);
  return 1;
}

void CQzWndRects::Save(platform::db::Database* db) {
  if (!db || !db->isOpen()) return;
  // Whether this store still holds the corner it read for the id.
  const auto unmovedHere = [this](int id, const platform::ScreenRect& now) {
    // An id that was not read at load gives false, so an entry remembered here can replace a row
    // another copy added meanwhile.
    for (std::size_t i = 0; i < m_readId.size(); ++i)
      if (m_readId[i] == id) return m_readRect[i].left == now.left && m_readRect[i].top == now.top;
    return false;
  };
  platform::db::Transaction tx(*db);
  CQzWndRects stored;
  // Reads the rows again inside the transaction, so the comparison is with what the file holds
  // now, not with what Load saw at start-up.
  stored.Load(db);
  CQzSysCs rec;
  for (std::size_t i = 0; i < m_arId.size(); ++i) {
    const platform::ScreenRect& now = m_arRect[i];
    const std::string text = StrFormat("%d %d %d %d", now.left, now.top, now.right, now.bottom);
    platform::ScreenRect was;
    const int k = stored.Find(m_arId[i], was);
    if (k >= 0) {
      if ((was.left != now.left || was.top != now.top) && !unmovedHere(m_arId[i], now))
        rec.UpdateValue(qz_syscs::kGroupWindowRects, m_arId[i], text, db);
      // The matched row leaves both vectors at the same index, so a second entry with this id is
      // paired with the next such row.
      stored.m_arId.erase(stored.m_arId.begin() + k);
      stored.m_arRect.erase(stored.m_arRect.begin() + k);
    } else {
      CQzSysCs row;
      row.Set(qz_syscs::kGroupWindowRects, m_arId[i], "", text);
      rec.Insert(row, db, CQzSysCs::kFailOnError);
    }
  }
  tx.commit();
  // Done after the commit only: if a write throws, the old copy stays and a later Save still sees
  // which windows moved.
  m_readId = m_arId;
  m_readRect = m_arRect;
}
