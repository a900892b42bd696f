// Fuzz entry point for the parameter file: any bytes are put in place of
// the program's parameter file, which is then opened and read as at
// start-up (window rectangles, log switch, updater options). A file that
// is no parameter file is refused with the start-up message; nothing may
// crash or run away.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/services/window_geometry.h"
#include "shell/qz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    static qzfuzz::YesMessages messages;
    platform::setMessageService(&messages);
    ::setenv("XDG_DATA_HOME", qzfuzz::Folder().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", qzfuzz::Folder().c_str(), 1);
    return CQzApp().GetParameterFilePath();
  }();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::remove(path + "-journal");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CQzApp app;
  if (app.OpenParameterFile()) {
    platform::ScreenRect rect;
    for (int id = 0; id < 16; ++id) app.m_wndRects.Find(id, rect);
  }
  return 0;
}
