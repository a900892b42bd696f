/*
 * Checks the clipboard text functions against an in-memory clipboard installed for the test's
 * scope: text comes back under the format it was stored in, and a later store drops the earlier
 * format.
 */
#include "foundation/qz_clipboard.h"

#include <gtest/gtest.h>

#include "platform/services/clipboard.h"

namespace {

TEST(QzClipboard, TextInPrivateAndStandardFormats) {
  platform::MemoryClipboard cb;
  platform::ScopedClipboard scope(&cb);
  int owner = 0;
  EXPECT_EQ(SetClipboardText("变量\n#c1\n4\n说明\n", 523, &owner), 1);
  EXPECT_TRUE(IsClipboardTextAvailable(523));
  EXPECT_FALSE(IsClipboardTextAvailable(CF_TEXT));

  std::string out = "stale";
  EXPECT_EQ(GetClipboardText(out, CF_TEXT), 0);  // a format the clipboard does not hold
  EXPECT_EQ(out, "");
  EXPECT_EQ(GetClipboardText(out, 523, &owner), 1);
  EXPECT_EQ(out, "变量\n#c1\n4\n说明\n");

  // The explicit length keeps the null inside the string; read back as CF_TEXT, it ends there.
  EXPECT_EQ(SetClipboardText(std::string("ab\0cd", 5), CF_TEXT), 1);
  EXPECT_FALSE(IsClipboardTextAvailable(523));
  EXPECT_EQ(GetClipboardText(out, CF_TEXT), 1);
  EXPECT_EQ(out, "ab");

  cb.failWrites = true;
  EXPECT_EQ(SetClipboardText("x", CF_TEXT), 0);
}

}  // namespace
