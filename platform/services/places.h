#pragma once
// The user's places as the desktop conventions name them, read from the
// environment. Paths come without a trailing slash (except "/").

#include <string>

namespace platform {

// The value of an environment variable; empty when it is unset or empty.
std::string environmentValue(const char* name);

// $HOME, or "/" when it is not set.
std::string homeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string xdgConfigHome();

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string xdgDataHome();

}  // namespace platform
