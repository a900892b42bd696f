#pragma once
// Clipboard text in a given clipboard format, through the clipboard service
// of platform/services (the system clipboard once the application installs
// it). The window argument names the owner on other platforms and is not
// needed here; callers may pass their window or nothing.

#include <string>

// The standard text format. Private formats of lists, trees, variables and
// head blocks are numbers of 512 and above.
inline constexpr unsigned CF_TEXT = 1;

// Empties the clipboard and puts the text (up to an embedded zero, as a C
// string ends) on it in `format`: 1 on success, 0 when the clipboard could
// not be written. The clipboard is never left held.
int SetClipboardText(const std::string& text, unsigned format, const void* window = nullptr);

// Empties out, then reads the clipboard data of `format` into it: 1 when the
// clipboard holds that format, else 0.
int GetClipboardText(std::string& out, unsigned format, const void* window = nullptr);

// True when the clipboard holds data of `format` (paste commands are enabled
// by it).
bool IsClipboardTextAvailable(unsigned format);

// Empties the clipboard: 1 on success, 0 when it could not be emptied.
int EmptyClipboard();
