// The operator remembered from the last login, in dialog 815: a password typed
// is kept only while the remembered operator himself is chosen.

#include <gtest/gtest.h>

#include <QComboBox>

#include <filesystem>
#include <string>

#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/tests/year_file.h"
#include "ui/qz_edit.h"

namespace open_data_operator_test {

namespace fs = std::filesystem;

class OpenDataOperator : public ::testing::Test {
 protected:
  void SetUp() override {
    QzSetApp(&app);
    root = home.home() + "/账套";
    fs::create_directories(root + "/单位");
    file = root + "/单位/2026.lvd";
    qzshell_test::MakeYearFile(file, 2026);
  }
  void TearDown() override { QzSetApp(nullptr); }

  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  CQzlvApp app;
  std::string root, file;
};

// Operator 10 was remembered (from another account set); this file has 101
// and 102. Choosing 101 from the list is choosing another operator than the
// remembered one: the password typed for 102 goes, as for any other choice.
// Choosing the remembered operator keeps it.
TEST_F(OpenDataOperator, APasswordIsKeptOnlyForTheRememberedOperatorHimself) {
  const struct {
    const char* remembered;
    int chosen;
    bool kept;
  } cases[] = {
      {"10", 0, false},   // 101 begins with 10 but is not operator 10
      {"101", 0, true},   // the remembered operator
      {"101", 1, false},  // another one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remembered);
    CQzOpenDataDlg dlg(c.remembered, file, root);
    dlg.show();
    ASSERT_EQ(dlg.Operators()->count(), 2);
    dlg.Password()->setText(QStringLiteral("abc"));
    dlg.Operators()->setCurrentIndex(c.chosen);
    emit dlg.Operators()->activated(c.chosen);
    EXPECT_EQ(dlg.Password()->text().isEmpty(), !c.kept);
  }
}

}  // namespace open_data_operator_test
