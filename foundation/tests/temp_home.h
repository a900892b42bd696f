/*
 * Sets up process-wide state in the constructor and undoes it in the destructor, so a test holds
 * one object for as long as it needs the folder. The environment, the current folder and the two
 * registered settings stores belong to the whole process, so overlapping objects must end in
 * reverse order of creation.
 */
#pragma once
// A temporary home folder for one test: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME
// and the current folder point into it, and the per-user settings are an INI
// file inside it. Everything is put back and removed afterwards.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/settings/settings_store.h"

class TempHome {
 public:
  TempHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qzhome-XXXXXX").string();
    root_ = ::mkdtemp(tmpl.data());
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "TMPDIR"}) {
      const char* old = std::getenv(v);
      // The value is copied because a later setenv may invalidate the pointer from getenv; nullopt
      // keeps an unset variable distinct from an empty one.
      saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
    home_ = root_ + "/home";
    std::filesystem::create_directories(home_);
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_CONFIG_DIRS", (root_ + "/etc").c_str(), 1);
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(home_);
    settings_ = std::make_unique<platform::IniSettingsStore>(home_ + "/.config/qzlv/qzlv.ini");
    machine_ = std::make_unique<platform::MemorySettingsStore>(true);
    platform::setUserSettings(settings_.get());
    platform::setMachineSettings(machine_.get());
  }
  ~TempHome() {
    // The stores are unregistered first, since the members that own them are destroyed right after
    // this body.
    platform::setUserSettings(nullptr);
    platform::setMachineSettings(nullptr);
    std::filesystem::current_path(oldCwd_);
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    std::error_code ec;
    // With an error code a failed removal is ignored; an exception leaving a destructor would end
    // the test program.
    std::filesystem::remove_all(root_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& home() const { return home_; }
  const std::string& root() const { return root_; }
  platform::IniSettingsStore& settings() { return *settings_; }
  platform::MemorySettingsStore& machine() { return *machine_; }

  // Creates a file (and its folders) below the home folder.
  std::string touch(const std::string& relative, const std::string& content = "x") {
    // An absolute argument would replace the home folder here instead of being appended to it.
    std::filesystem::path p = std::filesystem::path(home_) / relative;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the content is written before
    // the path is returned; an existing file is overwritten.
    std::ofstream(p) << content;
    return p.string();
  }
  std::string mkdir(const std::string& relative) {
    std::filesystem::path p = std::filesystem::path(home_) / relative;
    std::filesystem::create_directories(p);
    return p.string();
  }

 private:
  std::string root_, home_;
  std::filesystem::path oldCwd_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::unique_ptr<platform::IniSettingsStore> settings_;
  std::unique_ptr<platform::MemorySettingsStore> machine_;
};
