#pragma once
// The running program with the report module, for the report tests: its
// start with the module registered, and the report window opened from the
// report tree and closed again through the real widgets.

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

#include "report/bb_data_type.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_tree.h"
#include "resources/qz_resources.h"
#include "shell/qz_main_frm.h"
#include "shell/tests/qz_program_fixture.h"

namespace rnprog {

// Installs on `app` what the program's start installs, with the report
// module `reports` registered.
inline void InstallReportProgram(CQzlvApp& app, CBbDataType& reports) {
  QzInitResources();
  qzprog::InstallProgram(app);
  app.m_moduleRegistrars.push_back([&reports] { reports.Initialize(); });
}

// Starts the installed program in a new unit folder under the home folder
// `home`, the first start's questions answered so that operator 102 logs
// in; its main frame, null (with a failure recorded) when the start fails.
inline CQzMainFrm* StartInNewUnit(CQzlvApp& app, platform::RecordingMessageService& messages,
                                  const std::string& home) {
  qzprog::AnswerFirstStart(messages, home + "/Ravonel数据/第一单位", 1);
  if (!app.InitInstance({"qzlv"})) {
    ADD_FAILURE() << "the program did not start";
    return nullptr;
  }
  return dynamic_cast<CQzMainFrm*>(app.GetMainFrame());
}

// The action of a command in a menu of the menu bar; null when none has it.
inline QAction* FindAction(QMenuBar* bar, int id) {
  for (QAction* top : bar->actions())
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->data().toInt() == id) return a;
  return nullptr;
}

// Opens the first report of the tree by a double click; its child frame.
inline CQzrnChildFrm* OpenFromTree(CQzrnTree* tree, CQzMainFrm* frame) {
  QTreeWidgetItem* item = tree->topLevelItem(0)->child(0);
  if (!item) return nullptr;
  tree->scrollToItem(item);
  const QPoint at = tree->visualItemRect(item).center();
  QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
  QApplication::processEvents();
  return dynamic_cast<CQzrnChildFrm*>(frame->activeChildFrame());
}

// Closes a report window as its close box does, and lets it go.
inline void CloseChild(CQzrnChildFrm* child) {
  child->subWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

}  // namespace rnprog
