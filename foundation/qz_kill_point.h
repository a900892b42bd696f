#pragma once
// Named moments inside writes that must survive the program being killed
// (a new year file being built, a restore). When the environment variable
// QZLV_KILL_AT names the moment, the process kills itself there with
// SIGKILL, as a crash or a power cut would stop it: the tests of those
// writes run the work in a child process and check what the kill left.
// Unset (always, outside such tests) a kill point does nothing.

void QzKillPoint(const char* name);
