/*
 * Checks how the find dialog remembers search texts, using a temporary settings file in place of
 * the user's. SaveHistory and an accepted OK write there; LoadHistory and the combo box read it
 * back. The caption selects the history, so a second dialog with the same caption sees the first
 * one's texts.
 */
#include "ui/qz_list_find_dlg.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include "foundation/qz_registry.h"
#include "platform/settings/settings_store.h"
#include "testsupport/temp_dir.h"

namespace {

class FindDlgTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, and each needs the one before it: directory, store,
  // then the scoped override.
  FindDlgTest() : settings(dir.file("user.ini")), scoped(&settings) {}
  qztest::TempDir dir{"qzfinddlg"};
  platform::IniSettingsStore settings;
  platform::ScopedUserSettings scoped;
};

TEST_F(FindDlgTest, HistoryKeepsFiftyTextsInTheirOrder) {
  CQzListFindDlg dlg(1, "操作员/权限\\设置");
  // Both slash and backslash in the caption become underscores, so it stays a single key level.
  EXPECT_EQ(dlg.GetHistoryKeyName(), "Software\\VeZaruv\\QzListCtrl\\操作员_权限_设置");
  EXPECT_EQ(CQzListFindDlg(1, "").GetHistoryKeyName(), "Software\\VeZaruv\\QzListCtrl\\Ravonel列表框");
  // One text more than the history holds: the 51st is dropped and the oldest stay.
  for (int i = 1; i <= 51; ++i) dlg.SaveHistory("文本" + std::to_string(i));
  const std::vector<std::string> history = dlg.LoadHistory();
  ASSERT_EQ(history.size(), 50u);
  // Numeric names: "10" comes after "9", not after "1".
  for (int i = 0; i < 50; ++i) EXPECT_EQ(history[static_cast<size_t>(i)], "文本" + std::to_string(i + 1));
  std::string v;
  EXPECT_FALSE(CQzRegKey().GetString(HKEY_CURRENT_USER, dlg.GetHistoryKeyName(), "51", v));

  // The combo lists them in that order; each caption has its own history.
  dlg.show();
  ASSERT_EQ(dlg.combo()->count(), 50);
  EXPECT_EQ(dlg.combo()->itemText(9).toStdString(), "文本10");
  EXPECT_TRUE(CQzListFindDlg(1, "其他").LoadHistory().empty());
  dlg.grab().save("/tmp/qz_list_find_dlg.png");
}

TEST_F(FindDlgTest, OkStoresNewTextsOnceAndRefusesEmpty) {
  {
    CQzListFindDlg dlg(2, "列表");
    dlg.show();
    EXPECT_EQ(dlg.GetDlgItemText(CQzListFindDlg::kNote), "注：在第 3 栏中查找");
    dlg.combo()->setEditText("");
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());  // an empty text keeps the dialog open
    dlg.combo()->setEditText("Abc");
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_strFind, "Abc");
  }
  CQzListFindDlg again(0, "列表");
  again.show();
  again.combo()->setEditText("ABC");  // already held, case ignored
  again.accept();
  EXPECT_EQ(again.LoadHistory(), std::vector<std::string>{"Abc"});
}

}  // namespace
