// A name typed with ".xls" is exported as ".xlsx": when that file is there
// already the export asks before replacing it, and the question defaults to
// No, so that Enter keeps the file.

#include "ui/qz_save_as.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/qz_app_fake.h"
#include "platform/services/fakes.h"
#include "platform/settings/settings_store.h"
#include "testsupport/temp_dir.h"

namespace {

TEST(SaveAsReplaceDefault, EnterOnTheQuestionKeepsTheWorkbookThere) {
  platform::MemorySettingsStore settings;
  platform::ScopedUserSettings scopeSettings{&settings};
  FakeQzApp app;
  ScopedQzApp scopeApp{&app};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopeMessages{&messages};
  qztest::TempDir dir{"qzsaveasreplace"};
  const std::string typed = dir.file("旧格式.xls");
  const std::string target = dir.file("旧格式.xlsx");
  { std::ofstream(target) << "旧内容"; }
  QzSetSaveAsChooser([&](const QzSaveAsRequest&, std::string* chosen) {
    *chosen = typed;
    return true;
  });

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
  QzSetSaveAsChooser(nullptr);
}

}  // namespace
