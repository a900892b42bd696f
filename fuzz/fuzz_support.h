#pragma once
// What the fuzz entry points that read files share: a private folder for
// the files they write, and a message service that answers every question
// with Yes (so that a reader goes as far into its input as it can) and
// shows nothing.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/services/services.h"

namespace qzfuzz {

// A folder of this process's own, made once and removed when the process
// ends; the files in it are reused from input to input.
inline const std::string& Folder() {
  // Never destroyed: the removal at exit still needs the name.
  static const std::string* folder = [] {
    std::string t = (std::filesystem::temp_directory_path() / "qzlv-fuzz-XXXXXX").string();
    if (!::mkdtemp(t.data())) std::abort();
    auto* made = new std::string(t);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*folder, ec);
    });
    return made;
  }();
  return *folder;
}

class YesMessages : public platform::MessageService {
 public:
  platform::MsgAnswer show(const platform::MessageRequest& request) override {
    switch (request.buttons) {
      case platform::MsgButtons::YesNo:
      case platform::MsgButtons::YesNoCancel:
        return platform::MsgAnswer::Yes;
      case platform::MsgButtons::RetryCancel:
        return platform::MsgAnswer::Cancel;
      case platform::MsgButtons::AbortRetryIgnore:
        return platform::MsgAnswer::Abort;
      default:
        return platform::MsgAnswer::Ok;
    }
  }
};

}  // namespace qzfuzz
