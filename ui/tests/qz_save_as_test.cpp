// The export file dialog: proposals from the remembered folder and type,
// the checks of the chosen name, the real dialog's extension rewriting, and
// an existing target that outlives a failed export.

#include "ui/qz_save_as.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/qz_app_fake.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/qz_registry.h"
#include "platform/services/fakes.h"
#include "platform/settings/settings_store.h"
#include "testsupport/temp_dir.h"

namespace {

class SaveAsTest : public ::testing::Test {
 protected:
  SaveAsTest() {
    QzSetSaveAsChooser([this](const QzSaveAsRequest& r, std::string* chosen) {
      asked.push_back(r);
      if (answer.empty()) return false;
      *chosen = answer;
      return true;
    });
  }
  ~SaveAsTest() override { QzSetSaveAsChooser(nullptr); }

  std::string stored(const std::string& name) {
    std::string out;
    CQzRegKey().GetString(HKEY_CURRENT_USER, "Software\\RoDadi\\3\\Qzlv", name, out);
    return out;
  }
  void store(const std::string& name, const std::string& value) {
    CQzRegKey().SetString(HKEY_CURRENT_USER, "Software\\RoDadi\\3\\Qzlv", name, value);
  }

  platform::MemorySettingsStore settings;
  platform::ScopedUserSettings scopeSettings{&settings};
  FakeQzApp app;
  ScopedQzApp scopeApp{&app};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopeMessages{&messages};
  qztest::TempDir dir{"qzsaveas"};
  std::vector<QzSaveAsRequest> asked;
  std::string answer;
};

TEST_F(SaveAsTest, ProposalsFromTheRememberedFolderAndType) {
  std::string path = "现金日记账";
  int type = -1, exportType = -1;
  // Nothing stored: the home folder and the first offered type.
  EXPECT_EQ(QzSaveAs(path, type, exportType, 2, 0, 1), 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].proposed, QDir::homePath().toStdString() + "/现金日记账.txt");
  EXPECT_EQ(asked[0].defaultExt, "txt");
  EXPECT_EQ(asked[0].filters,
            (std::vector<std::string>{"文本文件(*.txt)", "Excel文件(*.xlsx)"}));

  // A stored folder ending in separators gives one separator.
  store("SaveAsDir", "/data/导出\\/");
  store("SaveAsType", "1");
  path = "现金日记账";
  QzSaveAs(path, type, exportType, 2, 0, 1);
  EXPECT_EQ(asked[1].proposed, "/data/导出/现金日记账.xlsx");
  EXPECT_EQ(asked[1].type, 1);

  // A remembered type that is not offered: the first offered one.
  store("SaveAsType", "2");
  path = "表";
  QzSaveAs(path, type, exportType, 2, 0, 1);
  EXPECT_EQ(asked[2].proposed, "/data/导出/表.txt");
  EXPECT_EQ(asked[2].type, 0);
  path = "表";
  QzSaveAs(path, type, exportType, 1, 1);
  EXPECT_EQ(asked[3].proposed, "/data/导出/表.xlsx");

  // A title with separators stays one file name in the folder, blanks kept.
  store("SaveAsDir", "/data/我的 导出");
  path = "资产负债表 2023/12\\月";
  QzSaveAs(path, type, exportType, 1, 0);
  EXPECT_EQ(asked[4].proposed, "/data/我的 导出/资产负债表 2023_12_月.txt");

  // A type outside 0..2 ends before any dialog.
  EXPECT_EQ(QzSaveAs(path, type, exportType, 2, 0, 3), 0);
  EXPECT_EQ(asked.size(), 5u);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SaveAsTest, TheChosenNameDecidesTheType) {
  struct Case {
    std::string chosen;
    int result;
    std::string path;  // after the call, when accepted
    int type;
    std::string message;
  };
  const std::string d = dir.path().string();
  const std::vector<Case> cases = {
      {d + "/账簿.XLSX", 1, d + "/账簿.XLSX", 1, ""},
      {d + "/账簿.txt", 1, d + "/账簿.txt", 0, ""},
      {d + "/旧格式.xls", 1, d + "/旧格式.xlsx", 1, ""},
      {d + "/账簿.doc", 0, "", 0, "“" + d + "/账簿.doc”，文件名不正确，没有带正确的扩展（类型）名！"},
      {d + "/账簿.mdb", 0, "", 0, "“" + d + "/账簿.mdb”，文件名不正确，没有带正确的扩展（类型）名！"},
      {d + "/ \t .txt", 0, "", 0, "空文件名！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    messages.shown.clear();
    settings.removeValue("Software\\RoDadi\\3\\Qzlv", "SaveAsDir");
    answer = c.chosen;
    std::string path = "x";
    int type = -1, exportType = -1;
    EXPECT_EQ(QzSaveAs(path, type, exportType, 2, 0, 1), c.result);
    if (c.result == 1) {
      EXPECT_EQ(path, c.path);
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(exportType, c.type);
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(stored("SaveAsDir"), d);
      EXPECT_EQ(stored("SaveAsType"), std::to_string(c.type));
    } else {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
      EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
      // A refused name moves nothing.
      EXPECT_EQ(stored("SaveAsDir"), "");
    }
  }
  // Cancel and a folder: 0 without a message.
  messages.shown.clear();
  std::string path = "x";
  int type = 0, exportType = 0;
  answer.clear();
  EXPECT_EQ(QzSaveAs(path, type, exportType, 2, 0, 1), 0);
  std::filesystem::create_directory(d + "/目录.txt");
  answer = d + "/目录.txt";
  EXPECT_EQ(QzSaveAs(path, type, exportType, 2, 0, 1), 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SaveAsTest, AnExistingTargetOutlivesAFailedExport) {
  const std::string target = dir.file("余额表.txt");
  { std::ofstream(target) << "旧内容"; }
  answer = target;
  std::string path = "余额表";
  int type = 0, exportType = 0;
  ASSERT_EQ(QzSaveAs(path, type, exportType, 2, 0, 1), 1);
  EXPECT_EQ(path, target);
  {
    // The export writes beside the target and fails before committing.
    QzAtomicFile file(path);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("半个新"));
  }
  std::ifstream in(target);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "旧内容");
}

// A file made read-only is not replaced by an export: the choice is
// refused with a message and the folder is not remembered; a writable file
// of the same kind is accepted (the dialog asked to replace it).
TEST_F(SaveAsTest, AReadOnlyTargetIsRefused) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    fs::perms perms;
    int result;
  } cases[] = {
      {"只读.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, 0},
      {"只读.xlsx", fs::perms::owner_read, 0},
      {"可写.xlsx", fs::perms::owner_read | fs::perms::owner_write, 1},
      // Typed as ".xls", the ".xlsx" is refused without asking to replace it.
      {"旧格式.xlsx", fs::perms::owner_read, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = dir.file(c.name);
    { std::ofstream(target) << "旧内容"; }
    fs::permissions(target, c.perms);
    messages.shown.clear();
    settings.removeValue("Software\\RoDadi\\3\\Qzlv", "SaveAsDir");
    answer = c.name == std::string("旧格式.xlsx") ? dir.file("旧格式.xls") : target;
    std::string path = "表";
    int type = 0, exportType = 0;
    EXPECT_EQ(QzSaveAs(path, type, exportType, 2, 0, 1), c.result);
    if (c.result == 0) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text,
                "“" + target + "”是只读文件，不能替换。\n请使用其他文件名。");
      EXPECT_EQ(stored("SaveAsDir"), "");
    } else {
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(path, target);
    }
    fs::permissions(target, fs::perms::owner_all);
  }
}

TEST(SaveAsDialog, ChoosingATypeRewritesTheExtension) {
  qztest::TempDir dir{"qzsaveasdlg"};
  CQzSaveAsDlg dlg("txt", dir.file("现金日记账.txt"),
                   {"文本文件(*.txt)", "Excel文件(*.xlsx)"});
  dlg.m_strExts = QzSaveAsExtensions();
  dlg.m_nType = 1;
  dlg.OnInitDone();
  dlg.show();
  QApplication::processEvents();
  QComboBox* combo = dlg.TypeCombo();
  QLineEdit* name = dlg.NameEdit();
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(dlg.selectedNameFilter().toStdString(), "Excel文件(*.xlsx)");
  EXPECT_TRUE(dlg.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_FALSE(dlg.testOption(QFileDialog::DontConfirmOverwrite));

  name->setText("现金日记账.txt");
  combo->setCurrentIndex(0);
  combo->setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_EQ(name->text().toStdString(), "现金日记账.xlsx");
  EXPECT_EQ(dlg.m_nType, 1);
  name->setText("报表.doc");
  combo->setCurrentIndex(0);
  QApplication::processEvents();
  EXPECT_EQ(name->text().toStdString(), "报表.doc.txt");
  EXPECT_EQ(dlg.defaultSuffix().toStdString(), "txt");
  EXPECT_TRUE(dlg.grab().save("/tmp/qz_save_as_dlg.png"));
}

// A name typed with ".xls" is exported as ".xlsx": when that file is there
// already the export asks before replacing it, and the question defaults to
// No, as the file dialog's own question does, so that Enter keeps the file.
TEST_F(SaveAsTest, EnterOnTheReplaceQuestionKeepsTheWorkbookThere) {
  answer = dir.file("旧格式.xls");
  const std::string target = dir.file("旧格式.xlsx");
  { std::ofstream(target) << "旧内容"; }

  // The question answered with its default button: nothing is chosen.
  std::string path = "表";
  int type = 0, exportType = 0;
  EXPECT_EQ(QzSaveAs(path, type, exportType, 2, 0, 1), 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "“" + target + "”已存在。\n要替换它吗？");
  EXPECT_EQ(platform::defaultAnswer(messages.shown[0].buttons, messages.shown[0].defaultButton),
            platform::MsgAnswer::No);

  // Yes chooses the workbook there as the target.
  messages.queueAnswer(platform::MsgAnswer::Yes);
  path = "表";
  EXPECT_EQ(QzSaveAs(path, type, exportType, 2, 0, 1), 1);
  EXPECT_EQ(path, target);
  EXPECT_EQ(type, 1);
  std::ostringstream kept;
  kept << std::ifstream(target).rdbuf();
  EXPECT_EQ(kept.str(), "旧内容");  // choosing it writes nothing yet
}

}  // namespace
