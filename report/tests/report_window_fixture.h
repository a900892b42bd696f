#pragma once
// A report window opened from the report tree by a double click, with the
// helpers the window tests share: the format bar's and the menu bar's
// actions, cell centres, and typing into dialog fields.

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"
#include "report_doc_fixture.h"
#include "ui/qz_dlg.h"

namespace rntest {

class ReportWindowFixture : public ReportFixture {
 protected:
  // Opens report 7 (rows x cols) from the tree.
  void OpenReport(int rows, int cols) {
    shell.findDataType = [this](int soft) -> CQzDataType* { return soft == 3 ? &module : nullptr; };
    AddReport(7, "资产负债表", rows, cols);
    host = std::make_unique<QWidget>();
    host->resize(300, 400);
    ASSERT_TRUE(module.CreatePane(host.get()));
    host->show();
    auto* tree = host->findChild<CQzrnTree*>();
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    const QList<QTreeWidgetItem*> items =
        tree->findItems(QString::fromUtf8("(7)资产负债表"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(items.isEmpty());
    tree->setCurrentItem(items.front());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                       tree->visualItemRect(items.front()).center());
    QCoreApplication::processEvents();
    frame = dynamic_cast<CQzrnChildFrm*>(main->activeChildFrame());
    ASSERT_NE(frame, nullptr);
    doc = dynamic_cast<CQzrnDoc*>(frame->activeDocument());
    ASSERT_NE(doc, nullptr);
    view = frame->Panes().front();
    main->activateWindow();
    view->setFocus();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    host.reset();
    ReportFixture::TearDown();
  }
  // The centre of a cell in the view's viewport.
  QPoint At(int c, int r) const {
    const platform::Rect rect = view->GetCellRect(c, r);
    const QPoint off = view->ScrollOffset();
    return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2) - off;
  }
  QAction* BarAction(int id) const {
    for (QAction* a : frame->m_pFormatBar->actions())
      if (a->data().toInt() == id) return a;
    return nullptr;
  }
  // A command of the main menu bar, its enabled state brought up to date.
  QAction* MenuAction(int id) const {
    frame->updateCommandUi();
    for (QAction* top : main->menuBar()->actions())
      if (top->menu())
        for (QAction* a : top->menu()->actions())
          if (a->data().toInt() == id) {
            platform::updateActions({a});
            return a;
          }
    return nullptr;
  }
  static void Type(CQzDlg* dlg, int id, const QString& text) {
    auto* edit = dlg->Item<QLineEdit>(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  static void Click(CQzDlg* dlg, int id) {
    QWidget* w = dlg->GetDlgItem(id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
  }
  // Selects the range from (c1, r1) to (c2, r2) with the mouse.
  void SelectRange(int c1, int r1, int c2, int r2) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(c1, r1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, At(c2, r2));
  }

  std::unique_ptr<QWidget> host;
  CQzrnChildFrm* frame = nullptr;
  CQzrnDoc* doc = nullptr;
  CQzrnView* view = nullptr;
};

}  // namespace rntest
