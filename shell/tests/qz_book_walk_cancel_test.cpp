// Walks over large folder trees (the account-set tree of dialog 815 with a
// root of "/", the account-set search 808 over all disks): the progress
// window shows, and its 取消 stops the walk with what was found so far.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_book_search_dlg.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/tests/qz_program_fixture.h"
#include "shell/tests/year_file.h"
#include "testsupport/press_cancel.h"
#include "ui/qz_edit.h"

namespace {

namespace fs = std::filesystem;

// A set in the first folder the walk meets, one in the last, and more
// empty folders between them than a walk passes without its progress
// window.
struct WideTree {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages{&messages};
  testsupport::PressCancel progress;
  platform::ScopedProgressSink scopedProgress{&progress};
  CQzlvApp app;
  std::string root;
  WideTree() {
    QzSetApp(&app);
    root = home.home() + "/sets";
    for (int i = 0; i < CBookWalkProgress::kShowAfter + 50; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "/%04d", i);
      fs::create_directories(root + name);
    }
    fs::create_directories(root + "/9999");
    qzshell_test::MakeYearFile(root + "/0000/2025.lvd", 2025);
    qzshell_test::MakeYearFile(root + "/9999/2026.lvd", 2026);
  }
  ~WideTree() { QzSetApp(nullptr); }
  bool ProgressShown() const { return progress.dialog() != nullptr; }
};

// The user's click on the progress window's 取消 at its first check, sent
// through the window system: a window that a modal dialog blocks does not
// get it.
class ClickCancel : public platform::QtProgressSink {
 public:
  bool poll() override {
    if (++polls == 1 && dialog()) {
      QPushButton* cancel = dialog()->findChild<QPushButton*>();
      QApplication::processEvents();
      if (cancel && dialog()->windowHandle())
        QTest::mouseClick(dialog()->windowHandle(), Qt::LeftButton, {},
                          cancel->mapTo(dialog(), cancel->rect().center()));
    }
    return QtProgressSink::poll();
  }
  int polls = 0;
};

std::set<std::string> Folders(const CQzBookSearchDlg& dlg) {
  std::set<std::string> out;
  for (int i = 0; i < dlg.Folders()->count(); ++i)
    out.insert(dlg.Folders()->item(i)->text().toStdString());
  return out;
}

}  // namespace

TEST(BookWalk, CancelStopsTheTreeAndKeepsWhatWasFound) {
  WideTree t;
  // Walked whole, the tree lists both sets and no window stays.
  {
    CQzOpenDataDlg dlg("", "", t.root + "/");
    dlg.show();
    ASSERT_EQ(dlg.Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = dlg.Tree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(1)->text(0).toStdString(), "9999");
    EXPECT_FALSE(t.ProgressShown());
    EXPECT_TRUE(t.messages.shown.empty());
  }
  // 取消 at the first check of the window: the walk stops where it is.
  t.progress.polls = 0;
  t.progress.atPoll = 1;
  CQzOpenDataDlg dlg("", "", t.root + "/");
  dlg.show();
  EXPECT_EQ(t.progress.polls, 1);
  ASSERT_EQ(dlg.Tree()->topLevelItemCount(), 1);
  QTreeWidgetItem* root = dlg.Tree()->topLevelItem(0);
  ASSERT_EQ(root->childCount(), 1);
  EXPECT_EQ(root->child(0)->text(0).toStdString(), "0000");
  EXPECT_FALSE(t.ProgressShown());
  ASSERT_EQ(t.messages.texts().size(), 1u);
  EXPECT_NE(t.messages.texts()[0].find("已停止"), std::string::npos);

  // Refreshed, the tree is walked whole again.
  t.progress.atPoll = 0;
  t.messages.shown.clear();
  ASSERT_TRUE(dlg.Tree()->OnCommand(CBookDirTree::kRefreshCommand));
  EXPECT_EQ(dlg.Tree()->topLevelItem(0)->childCount(), 2);
  EXPECT_TRUE(t.messages.shown.empty());
}

TEST(BookWalk, CancelStopsTheSearchAndKeepsWhatWasFound) {
  WideTree t;
  t.progress.atPoll = 1;
  CQzBookSearchDlg dlg(true);
  dlg.show();
  dlg.Location()->setText(QString::fromStdString(t.root));
  QTest::mouseClick(qzprog::Button(&dlg, CQzBookSearchDlg::IDC_SEARCH), Qt::LeftButton);
  EXPECT_EQ(t.progress.polls, 1);
  EXPECT_EQ(Folders(dlg), (std::set<std::string>{t.root + "/0000"}));
  EXPECT_FALSE(t.ProgressShown());
  ASSERT_EQ(t.messages.texts().size(), 1u);
  EXPECT_NE(t.messages.texts()[0].find("已停止"), std::string::npos);
  // The dialog is usable again: the location is back, its buttons work.
  EXPECT_EQ(dlg.Location()->text().toStdString(), t.root);
  EXPECT_TRUE(qzprog::Button(&dlg, CQzBookSearchDlg::IDC_SEARCH)->isEnabled());
  EXPECT_TRUE(qzprog::Button(&dlg, IDCANCEL)->isEnabled());

  // Searched again without 取消, both sets are found.
  t.progress.atPoll = 0;
  t.messages.shown.clear();
  QTest::mouseClick(qzprog::Button(&dlg, CQzBookSearchDlg::IDC_SEARCH), Qt::LeftButton);
  EXPECT_EQ(Folders(dlg), (std::set<std::string>{t.root + "/0000", t.root + "/9999"}));
  EXPECT_TRUE(t.messages.shown.empty());
}

// The search dialog runs modally above the open-data dialog: the progress
// window still takes the user's click on 取消.
TEST(BookWalk, CancelReachesTheWindowAboveAModalDialog) {
  WideTree t;
  ClickCancel click;
  platform::ScopedProgressSink scoped{&click};
  CQzBookSearchDlg dlg(true);
  dlg.setWindowModality(Qt::ApplicationModal);
  dlg.show();
  dlg.Location()->setText(QString::fromStdString(t.root));
  dlg.Search();
  EXPECT_EQ(click.polls, 1);
  EXPECT_EQ(Folders(dlg), (std::set<std::string>{t.root + "/0000"}));
  EXPECT_EQ(t.messages.texts().size(), 1u);
}
