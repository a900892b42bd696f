#pragma once

// Arrow keys within a group of option buttons whose exclusion the dialog
// keeps itself (auto-exclusive off, no button group).

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QRadioButton>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// The arrow keys on one button of the group move to the next one that can be
// chosen, round the group, and click it: the option with the focus is the
// option kept. Space and the mouse work as before. Owned by `parent`.
class CQzRadioArrowKeys : public QObject {
 public:
  CQzRadioArrowKeys(QObject* parent, std::vector<QRadioButton*> group)
      : QObject(parent), m_group(std::move(group)) {
    for (QRadioButton* radio : m_group) radio->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool back = key->key() == Qt::Key_Left || key->key() == Qt::Key_Up;
    const bool forth = key->key() == Qt::Key_Right || key->key() == Qt::Key_Down;
    if (!(back || forth) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    const auto at = std::find(m_group.begin(), m_group.end(), watched);
    if (at == m_group.end()) return false;
    const auto n = static_cast<std::ptrdiff_t>(m_group.size());
    std::ptrdiff_t i = at - m_group.begin();
    for (std::ptrdiff_t step = 1; step < n; ++step) {
      i = (i + (forth ? 1 : n - 1)) % n;
      QRadioButton* next = m_group[static_cast<std::size_t>(i)];
      if (!next->isEnabled() || !next->isVisible()) continue;
      next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
      next->click();
      break;
    }
    return true;
  }

 private:
  std::vector<QRadioButton*> m_group;
};
