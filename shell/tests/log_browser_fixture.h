#pragma once
// The operation log browser's tests: the running program with a form
// module (it brings the framework's operation-log template), started on
// year 2006 with its own task 1 in the log, and the tasks a query dialog
// lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/form_data_type.h"
#include "platform/db/database.h"
#include "shell/qz_log_doc.h"
#include "shell/tests/year_tools_fixture.h"

namespace qzlog_test {

// A form module: it brings the framework's operation-log template.
class FormModule : public CFormDataType {
 public:
  FormModule() {
    m_nSoft = 9;
    SetLabel("表单模块");
  }
};

// The task numbers the dialog lists, top to bottom.
inline std::vector<int> Listed(CQzLogQueryDlg* dlg) {
  std::vector<int> out;
  for (int row = 0; row < dlg->Tasks()->GetItemCount(); ++row)
    out.push_back(std::stoi(dlg->Tasks()->GetItemText(row, 0)));
  return out;
}

class LogProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program.app.m_moduleRegistrars.push_back([this] {
      program.app.m_arDataType.push_back(&module);
      CFormDataType::RegisterLogTemplate();
    });
    program.MakeYear(2006);
    ASSERT_TRUE(program.Start(2006));
    log = program.app.GetLogDatabase();
    ASSERT_TRUE(log->isOpen());
    ASSERT_EQ(program.app.m_logTask.nTask, 1);
  }

  FormModule module;
  qzshell_test::RunningProgram program;
  platform::db::Database* log = nullptr;
};

}  // namespace qzlog_test
