#pragma once
// Shared set-up of the list and tree tests: an in-process clipboard, a
// recording message service, and helpers for clicking rows.

#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/clipboard.h"
#include "platform/services/fakes.h"
#include "platform/services/services.h"

namespace qztest {

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() : clipGuard_(&clip) { platform::setMessageService(&messages); }
  ~UiFixture() override { platform::setMessageService(nullptr); }

  std::vector<std::string> messageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : messages.shown) out.push_back(m.text);
    return out;
  }

  platform::MemoryClipboard clip;
  platform::RecordingMessageService messages;

 private:
  platform::ScopedClipboard clipGuard_;
};

// The centre of a cell in view coordinates of the viewport.
inline QPoint cellCentre(QAbstractItemView* view, const QModelIndex& index) {
  return view->visualRect(index).center();
}

// Where the check box of a checkable cell is drawn.
inline QPoint checkBoxCentre(QAbstractItemView* view, const QModelIndex& index) {
  QStyleOptionViewItem opt;
  opt.initFrom(view->viewport());
  opt.rect = view->visualRect(index);
  opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  opt.text = index.data().toString();
  opt.state |= QStyle::State_Enabled;
  const QRect r = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
  return r.center();
}

inline void click(QAbstractItemView* view, const QModelIndex& index,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, cellCentre(view, index));
}

// A double click as the window system delivers it: press, release, the
// double-click press and the release.
inline void doubleClick(QWidget* viewport, const QPoint& pos) {
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pos);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
  QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
}

}  // namespace qztest
