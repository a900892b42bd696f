/*
 * Runs message, clock, progress and clipboard calls through the global accessors, first against
 * the built-in defaults and then against fakes. A scope object installs each fake and is declared
 * after it, so that it is destroyed first and the accessor does not keep a pointer to a dead fake.
 */
#include <gtest/gtest.h>

#include "platform/services/clipboard.h"
#include "platform/services/fakes.h"
#include "platform/services/services.h"

using namespace platform;

TEST(Services, DefaultsTakeTheDefaultButton) {
  EXPECT_EQ(messageBox("t", "c", MsgButtons::YesNo, MsgIcon::Question, 1), MsgAnswer::No);
  EXPECT_EQ(messageBox("t", "c", MsgButtons::YesNoCancel), MsgAnswer::Yes);
  EXPECT_EQ(defaultAnswer(MsgButtons::OkCancel, 7), MsgAnswer::Ok);  // out of range: first
  EXPECT_EQ(static_cast<int>(MsgAnswer::Yes), 6);
  EXPECT_FALSE(progressSink().cancelled());
}

TEST(Services, FakesRecordAndAnswer) {
  RecordingMessageService messages;
  {
    ScopedMessageService scope(&messages);
    messages.queueAnswer(MsgAnswer::Cancel);
    EXPECT_EQ(messageBox("保存修改吗？", "Ravonel软件", MsgButtons::YesNoCancel), MsgAnswer::Cancel);
    // The queued answer was used up by the first box, so this one takes its default, Ok.
    EXPECT_EQ(messageBox("完成", "Ravonel软件"), MsgAnswer::Ok);
  }
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, "保存修改吗？");
  EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNoCancel);
  // The scope ended: messages no longer reach the fake.
  messageBox("x", "y");
  EXPECT_EQ(messages.shown.size(), 2u);

  FixedClock fixed({2025, 12, 31, 23, 59, 58, 3});
  ScopedClock clockScope(&fixed);
  EXPECT_EQ(clockService().localNow().year, 2025);
  EXPECT_EQ(clockService().localNow().second, 58);

  RecordingProgress progress;
  progress.cancelAt = 3;
  ScopedProgressSink progressScope(&progress);
  progressSink().begin("备份", 10);
  progressSink().setPosition(2);
  EXPECT_FALSE(progressSink().cancelled());
  progressSink().setPosition(3);
  // The fake counts as cancelled from position 3, its cancelAt; position 2 was still below it.
  EXPECT_TRUE(progressSink().cancelled());
  progressSink().end();
  EXPECT_TRUE(progress.ended);
  EXPECT_EQ(progress.total, 10);
}

TEST(Services, MemoryClipboardKeepsOneEntryPerWrite) {
  MemoryClipboard local;
  ScopedClipboard scope(&local);
  EXPECT_EQ(&clipboard(), &local);
  EXPECT_EQ(clipboardMimeType(1), "text/plain");
  EXPECT_EQ(clipboardMimeType(523), "application/x-qzlv-clip-523");
  ASSERT_TRUE(clipboard().setData(512, "a"));
  ASSERT_TRUE(clipboard().setData(13, "文本"));
  std::string out = "x";
  // The write under 13 replaced the entry for 512, and the failed read leaves out as it was.
  EXPECT_FALSE(clipboard().data(512, out));
  EXPECT_EQ(out, "x");
  // Text stored under 13 is also found under 1.
  ASSERT_TRUE(clipboard().data(1, out));
  EXPECT_EQ(out, "文本");
  local.failWrites = true;
  EXPECT_FALSE(clipboard().setData(1, "b"));
}
