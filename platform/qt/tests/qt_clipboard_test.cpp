/*
 * Exercises the clipboard service against Qt's real clipboard, by numeric format. Formats 1 and 13
 * are text and share one content; the higher numbers used here are private formats that carry raw
 * bytes. A write replaces whatever the clipboard held before, so each check depends on the write
 * just before it.
 */
#include "platform/qt/qt_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

using platform::QtClipboard;

TEST(QtClipboard, RoundTripsTextAndPrivateFormats) {
  QtClipboard cb;
  // The last payload is built with its length, 3, because a plain literal would stop at the zero
  // byte.
  const std::string payloads[] = {"复制/home/u/2024.lvd\n1001\n1001-01\n", "名称\n#c1+#c2\n4\n说明\n",
                                  "表头\n1,2,3,4\n", std::string("a\0b", 3)};
  for (unsigned format : {1u, 13u, 512u, 519u, 523u, 531u, 541u, 542u}) {
    for (const auto& p : payloads) {
      // Only formats 1 and 13 fall under this limit, so the private formats must still return all
      // three bytes.
      if (format <= 13 && p.find('\0') != std::string::npos) continue;  // text ends at a zero
      ASSERT_TRUE(cb.setData(format, p));
      std::string out;
      ASSERT_TRUE(cb.data(format, out)) << format;
      EXPECT_EQ(out, p) << format;
      EXPECT_TRUE(cb.hasFormat(format));
    }
  }
}

TEST(QtClipboard, WritingReplacesEveryFormat) {
  QtClipboard cb;
  ASSERT_TRUE(cb.setData(512, "rows"));
  ASSERT_TRUE(cb.setData(523, "vars"));
  std::string out = "untouched";
  EXPECT_FALSE(cb.hasFormat(512));
  EXPECT_FALSE(cb.data(512, out));
  // A failed read leaves the caller's string as it was.
  EXPECT_EQ(out, "untouched");
  EXPECT_FALSE(cb.hasFormat(1));

  ASSERT_TRUE(cb.setData(1, "中文文本"));
  EXPECT_FALSE(cb.hasFormat(523));
  EXPECT_TRUE(cb.hasFormat(13));  // both text formats read the same text
  ASSERT_TRUE(cb.data(13, out));
  EXPECT_EQ(out, "中文文本");
}

TEST(QtClipboard, SeesTextPutThereByOtherPrograms) {
  QGuiApplication::clipboard()->setText(QStringLiteral("外部文本"));
  QtClipboard cb;
  std::string out;
  ASSERT_TRUE(cb.data(1, out));
  EXPECT_EQ(out, "外部文本");
  EXPECT_FALSE(cb.hasFormat(512));
  // The private formats are visible to other programs under their own types.
  ASSERT_TRUE(cb.setData(541, "block"));
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  // The format number is the suffix of the MIME type, and the bytes are stored unchanged.
  EXPECT_EQ(mime->data(QStringLiteral("application/x-qzlv-clip-541")), QByteArray("block"));
}

}  // namespace
