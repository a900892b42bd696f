/*
 * Kills the process when the given name matches the environment's; a null name matches nothing.
 */
#include "foundation/qz_kill_point.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>

void QzKillPoint(const char* name) {
  const char* wanted = std::getenv("QZLV_KILL_AT");
  if (wanted && name && std::strcmp(wanted, name) == 0) ::raise(SIGKILL);
}
