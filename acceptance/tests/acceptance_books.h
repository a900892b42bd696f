#pragma once
// The account books and the context menus of the table windows, as the
// scenarios use them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <memory>
#include <string>

#include "acceptance/tests/acceptance_util.h"
#include "books/zw_sanl_doc.h"
#include "books/zw_sanl_view.h"

namespace acceptance {

// Opens the account books (122) of `code` for months `firstMonth` to
// `lastMonth` through the account list in its query mode.
template <typename View>
View* OpenBook(QzProgram& p, const std::string& code, const std::string& firstMonth = "1",
               const std::string& lastMonth = "2") {
  bool asked = false;
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    asked = true;
    Type(dlg, CQzAccountDlg::IDC_FIRST_MONTH, firstMonth);
    Type(dlg, CQzAccountDlg::IDC_LAST_MONTH, lastMonth);
    // The list opens on the level of the last account: up to the top.
    while (dlg->m_list.GetItemCount() > 0 && Row(dlg, 0)[0].find('-') != std::string::npos)
      Click(dlg, CQzAccountDlg::IDC_CLOSE);
    if (const std::string parent = ParentCode(code); !parent.empty()) {
      Select(dlg, parent);
      Click(dlg, CQzAccountDlg::IDC_ENTER);
    }
    Select(dlg, code);
    dlg->grab().save("/tmp/acceptance_860_query.png");
    Click(dlg, CQzAccountDlg::IDC_OPEN);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  OpenFromModuleBox(p, 122);
  EXPECT_TRUE(asked);
  return ActiveView<View>(p);
}

inline void Shot(QWidget* view, const std::string& name) {
  view->window()->resize(1100, 600);
  QApplication::processEvents();
  view->window()->grab().save(QString::fromStdString("/tmp/acceptance_" + name + ".png"));
}

// Right-clicks a body cell of a table window and takes command `id` from
// its context menu; false when the menu had no such enabled item.
inline bool ContextCommand(CQzFormView* view, int row, int col, int id) {
  const platform::Rect rc = view->GetCellRect(row, col, "TEXT", nullptr);
  const QPoint at((rc.left + rc.right) / 2 - view->horizontalScrollBar()->value(), (rc.top + rc.bottom) / 2);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  auto taken = std::make_shared<bool>(false);
  QTimer::singleShot(50, [taken, id] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions()) {
      if (a->data().toInt() == id && a->isEnabled()) {
        menu->setActiveAction(a);
        *taken = true;
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    }
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &event);
  return *taken;
}

}  // namespace acceptance
