#pragma once
// The program as main() makes it on an empty home, with the messages and
// the clock of the test.

#include <string>
#include <vector>

#include "app/qz_program.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_main_frm.h"
#include "shell/tests/qz_program_fixture.h"

namespace qzprog {

struct EmptyHomeProgram {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages{&messages};
  platform::FixedClock clock{{2026, 3, 2, 9, 0, 0, 1}};
  platform::ScopedClock scopedClock{&clock};
  QzProgram program{QzProgram::kWithoutDesktop};
  CQzlvApp& app = program.app;
  std::string folder = home.home() + "/Ravonel数据/第一单位";
};

// The program as main() makes it on an empty home; the first start makes
// the year 2026 of one unit and logs in as the operator at `operatorRow`.
// Ending the program is recorded instead of ending the test.
struct RightsProgram : EmptyHomeProgram {
  std::string yearFile = folder + "/2026.lvd";
  std::vector<int> exitCodes;

  bool Start(int operatorRow) {
    app.m_hooks.exit = [this](int code) { exitCodes.push_back(code); };
    qzprog::AnswerFirstStart(messages, folder, operatorRow);
    return app.InitInstance({"qzlv"});
  }
  CQzMainFrm* Frame() { return dynamic_cast<CQzMainFrm*>(app.GetMainFrame()); }
  bool Shown(const std::string& text) const {
    for (const auto& m : messages.shown)
      if (m.text == text) return true;
    return false;
  }
};

}  // namespace qzprog
