#include "foundation/qz_text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/services/temp_files.h"
#include "testsupport/file_size_limit.h"

namespace {

namespace fs = std::filesystem;

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qztext-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void writeBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string readBytes(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::vector<std::string> lines(CQzTextFile& f) {
    std::vector<std::string> out;
    std::string line;
    while (f.ReadString(line)) out.push_back(line);
    return out;
  }
  // UTF-16LE bytes of an ASCII text.
  static std::string utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
      out.push_back(c);
      out.push_back('\0');
    }
    return out;
  }

  std::string dir_;
};

const std::string kBom = "\xFF\xFE";

TEST_F(TextFileTest, ReadsUtf16WithByteOrderMark) {
  // 中 is U+4E2D; 文 is U+6587.
  writeBytes("u.txt", kBom + utf16("A\r\n") + std::string("\x2D\x4E\x87\x65", 4) + utf16("B\r\n"));
  CQzTextFile f;
  ASSERT_EQ(f.OpenText(path("u.txt"), CQzTextFile::modeRead | CQzTextFile::typeText, 0), 1);
  EXPECT_TRUE(f.IsReadUtf16());
  EXPECT_TRUE(f.GetOpenFlags() & CQzTextFile::typeBinary);
  EXPECT_EQ(lines(f), (std::vector<std::string>{"A", "中文B"}));

  CQzTextFile g;
  ASSERT_EQ(g.OpenText(path("u.txt"), CQzTextFile::modeRead | CQzTextFile::typeText, 0), 1);
  EXPECT_EQ(g.ReadAll(), "A\n中文B\n");

  // Mixed breaks: LF, CR LF, a blank line and a final CR.
  writeBytes("mixed.txt", kBom + utf16("x\ny\r\n\r\nz\r"));
  CQzTextFile h;
  ASSERT_EQ(h.OpenText(path("mixed.txt"), CQzTextFile::modeRead, 0), 1);
  EXPECT_EQ(lines(h), (std::vector<std::string>{"x", "y", "", "z"}));
}

TEST_F(TextFileTest, ReadsCodePageFilesWithMixedBreaksAndAnUnendedLastLine) {
  // GB18030 bytes of 科目 and 余额.
  writeBytes("a.txt", "\xBF\xC6\xC4\xBF\r\nx\n\ny\r\n\xD3\xE0\xB6\xEE");
  CQzTextFile f;
  ASSERT_EQ(f.OpenText(path("a.txt"), CQzTextFile::modeRead | CQzTextFile::typeText, 0), 1);
  EXPECT_FALSE(f.IsReadUtf16());
  EXPECT_EQ(lines(f), (std::vector<std::string>{"科目", "x", "", "y", "余额"}));
}

TEST_F(TextFileTest, Utf16WithoutByteOrderMarkOrOpenedBinaryIsNotSwitched) {
  // Without the mark, a UTF-16 file is read as code-page bytes.
  writeBytes("nobom.txt", utf16("A"));
  CQzTextFile f;
  ASSERT_EQ(f.OpenText(path("nobom.txt"), CQzTextFile::modeRead | CQzTextFile::typeText, 0), 1);
  EXPECT_FALSE(f.IsReadUtf16());

  // Opened for writing, a file that starts with the mark stays in text mode.
  writeBytes("bom.txt", kBom + utf16("A\r\n"));
  CQzTextFile w;
  ASSERT_EQ(w.OpenText(path("bom.txt"), CQzTextFile::modeWrite | CQzTextFile::typeText, 0), 1);
  EXPECT_FALSE(w.IsReadUtf16());
  EXPECT_TRUE(w.GetOpenFlags() & CQzTextFile::typeText);
  EXPECT_FALSE(w.GetOpenFlags() & CQzTextFile::typeBinary);

  // Opened in binary mode it is read as bytes too.
  CQzTextFile b;
  ASSERT_EQ(b.OpenText(path("bom.txt"), CQzTextFile::modeRead | CQzTextFile::typeBinary, 0), 1);
  EXPECT_FALSE(b.IsReadUtf16());
}

TEST_F(TextFileTest, LongLinesAreReadWhole) {
  std::string longLine;
  for (int i = 0; i < 10000; ++i) longLine += static_cast<char>('a' + i % 26);
  writeBytes("long16.txt", kBom + utf16(longLine + "\r\n" + "z"));
  writeBytes("long.txt", longLine + "\r\nz");
  for (const char* name : {"long16.txt", "long.txt"}) {
    CQzTextFile f;
    ASSERT_EQ(f.OpenText(path(name), CQzTextFile::modeRead | CQzTextFile::typeText, 0), 1) << name;
    EXPECT_EQ(lines(f), (std::vector<std::string>{longLine, "z"})) << name;
  }
}

// Lines come as the code page holds them: what it cannot hold (an unpaired
// surrogate, a character outside GBK) reads as "#"; the euro sign is kept.
TEST_F(TextFileTest, Utf16CharactersTheCodePageCannotHoldReadAsHash) {
  writeBytes("bad.txt", kBom + std::string("A\0\x00\xD8", 4) + utf16("B") + std::string("\xAC\x20", 2) +
                            std::string("\x3D\xD8\x00\xDE", 4));  // 😀 as a surrogate pair
  CQzTextFile f;
  ASSERT_EQ(f.OpenText(path("bad.txt"), CQzTextFile::modeRead, 0), 1);
  std::string line = "previous";
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, "A#B€#");
}

TEST_F(TextFileTest, CodePageFilesHoldGbk) {
  CQzTextFile f;
  ASSERT_EQ(f.OpenText(path("gbk.txt"), CQzTextFile::modeCreate | CQzTextFile::modeWrite | CQzTextFile::typeBinary, 0), 1);
  ASSERT_TRUE(f.WriteText("€5 笑😀", 0));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(readBytes("gbk.txt"), "\x80" "5 \xD0\xA6?");
  CQzTextFile r;
  ASSERT_EQ(r.OpenText(path("gbk.txt"), CQzTextFile::modeRead | CQzTextFile::typeText, 0), 1);
  std::string line;
  ASSERT_TRUE(r.ReadString(line));
  EXPECT_EQ(line, "€5 笑?");
}

TEST_F(TextFileTest, WritesNormalisedUtf16WithOneByteOrderMark) {
  CQzTextFile f;
  ASSERT_EQ(f.OpenText(path("w16.txt"), CQzTextFile::modeCreate | CQzTextFile::modeWrite, 1), 1);
  ASSERT_TRUE(f.WriteText("a\nb\rc\r\n", 1));
  ASSERT_TRUE(f.WriteText("中\n", 1));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(readBytes("w16.txt"),
            kBom + utf16("a\r\nb\r\nc\r\n") + std::string("\x2D\x4E", 2) + utf16("\r\n"));

  // Read back through the class: the same lines.
  CQzTextFile r;
  ASSERT_EQ(r.OpenText(path("w16.txt"), CQzTextFile::modeRead | CQzTextFile::typeText, 0), 1);
  EXPECT_EQ(lines(r), (std::vector<std::string>{"a", "b", "c", "中"}));
}

TEST_F(TextFileTest, Utf16IsWrittenUntranslatedEvenInTextMode) {
  // U+0A0D holds the bytes 0D 0A; ਊ is U+0A0A, whose bytes are both line feeds.
  CQzTextFile f;
  ASSERT_EQ(f.OpenText(path("t16.txt"), CQzTextFile::modeCreate | CQzTextFile::modeWrite | CQzTextFile::typeText, 1), 1);
  ASSERT_TRUE(f.WriteText("\xE0\xA8\x8A\n", 1));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(readBytes("t16.txt"), kBom + std::string("\x0A\x0A", 2) + utf16("\r\n"));
}

TEST_F(TextFileTest, WritesCodePageTextWithBreaksByMode) {
  struct Case {
    unsigned type;
    int normalise;
    std::string expected;
  } cases[] = {
      {CQzTextFile::typeText, 1, "\xBF\xC6\r\na\r\nb\r\nc"},
      {CQzTextFile::typeText, 0, "\xBF\xC6\r\na\rb\r\r\nc"},
      {CQzTextFile::typeBinary, 1, "\xBF\xC6\na\nb\nc"},
  };
  for (const Case& c : cases) {
    CQzTextFile f;
    ASSERT_EQ(f.OpenText(path("w.txt"), CQzTextFile::modeCreate | CQzTextFile::modeWrite | c.type, 0), 1);
    ASSERT_TRUE(f.WriteText("科\na\rb\r\nc", c.normalise));
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(readBytes("w.txt"), c.expected) << c.type << " " << c.normalise;
  }
}

TEST_F(TextFileTest, FailuresAreReported) {
  CQzTextFile f;
  CQzTextFile::OpenError err;
  EXPECT_EQ(f.OpenText(path("missing/none.txt"), CQzTextFile::modeRead, 0, &err), 0);
  EXPECT_EQ(err.osError, ENOENT);
  EXPECT_EQ(err.fileName, path("missing/none.txt"));
  EXPECT_FALSE(err.message.empty());
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(f.WriteText("x", 1));

  EXPECT_EQ(f.OpenText(dir_, CQzTextFile::modeRead, 0, &err), 0);
  EXPECT_EQ(err.osError, EISDIR);

  // A file opened for reading refuses writes.
  writeBytes("r.txt", "x");
  ASSERT_EQ(f.OpenText(path("r.txt"), CQzTextFile::modeRead, 0), 1);
  EXPECT_FALSE(f.WriteText("y", 1));

  // A full device: the write is reported as failed.
  if (fs::exists("/dev/full")) {
    CQzTextFile full;
    ASSERT_EQ(full.OpenText("/dev/full", CQzTextFile::modeWrite, 0), 1);
    EXPECT_FALSE(full.WriteText("data", 1));
  }
}

// A file created anew is written beside its name and takes it when closed:
// a write that fails half-way (the file size limit stands in for a full
// disk) or a program killed while writing leaves the earlier file whole.
TEST_F(TextFileTest, AnEarlierFileSurvivesAFailedOrKilledRewrite) {
  const std::string big(64 * 1024, 'x');
  for (int wide : {0, 1}) {
    SCOPED_TRACE(wide);
    writeBytes("keep.txt", "earlier export");
    const unsigned flags = CQzTextFile::modeCreate | CQzTextFile::modeWrite | CQzTextFile::typeText;
    {
      int opened = 0;
      bool wrote = false, closed = false;
      {
        testsupport::FileSizeLimit full(1000);
        CQzTextFile f;
        opened = f.OpenText(path("keep.txt"), flags, wide);
        wrote = opened && f.WriteText(big, 1);
        closed = f.Close();
      }
      ASSERT_EQ(opened, 1);
      EXPECT_FALSE(wrote);
      EXPECT_FALSE(closed);
    }
    EXPECT_EQ(readBytes("keep.txt"), "earlier export");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1);

    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
          CQzTextFile f;
          if (f.OpenText(path("keep.txt"), flags, wide) && f.WriteText("half of the new", 1))
            ::raise(SIGKILL);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(readBytes("keep.txt"), "earlier export");
    // The killed writer left only its temporary file, which a later run removes.
    EXPECT_EQ(platform::removeStaleTemps(dir_), 1);

    // Written whole and closed, the new text replaces the old.
    CQzTextFile f;
    ASSERT_EQ(f.OpenText(path("keep.txt"), flags, wide), 1);
    ASSERT_TRUE(f.WriteText("new", 1));
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(readBytes("keep.txt"), wide ? kBom + utf16("new") : std::string("new"));
  }
}

// A name that is a symbolic link to an earlier file (kept in another
// folder): a failed rewrite leaves that file whole, a whole one replaces it,
// and the link stays a link.
TEST_F(TextFileTest, ALinkedEarlierFileSurvivesAFailedRewrite) {
  fs::create_directory(path("shared"));
  writeBytes("shared/keep.txt", "earlier export");
  fs::create_symlink("shared/keep.txt", path("link.txt"));
  const unsigned flags = CQzTextFile::modeCreate | CQzTextFile::modeWrite | CQzTextFile::typeText;
  {
    testsupport::FileSizeLimit full(1000);
    CQzTextFile f;
    ASSERT_EQ(f.OpenText(path("link.txt"), flags, 0), 1);
    EXPECT_FALSE(f.WriteText(std::string(64 * 1024, 'x'), 1));
    EXPECT_FALSE(f.Close());
  }
  EXPECT_EQ(readBytes("shared/keep.txt"), "earlier export");
  EXPECT_TRUE(fs::is_symlink(path("link.txt")));
  EXPECT_EQ(std::distance(fs::directory_iterator(path("shared")), {}), 1);

  CQzTextFile f;
  ASSERT_EQ(f.OpenText(path("link.txt"), flags, 0), 1);
  ASSERT_TRUE(f.WriteText("new", 1));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(readBytes("shared/keep.txt"), "new");
  EXPECT_TRUE(fs::is_symlink(path("link.txt")));
}

TEST(TextConversion, AnsiAndWideRoundTrip) {
  std::u16string wide;
  // 中文 in GB18030.
  ASSERT_TRUE(AnsiToWide("\xD6\xD0\xCE\xC4x", wide, 16));
  EXPECT_EQ(wide, u"中文x");
  EXPECT_FALSE(AnsiToWide("\xD6\xD0\xCE\xC4x", wide, 2));
  EXPECT_TRUE(wide.empty());
  EXPECT_FALSE(AnsiToWide("\x81", wide, -1));  // a lead byte without its trail
  ASSERT_TRUE(AnsiToWide("中", wide, -1, kQzUtf8CodePage));
  EXPECT_EQ(wide, u"中");
  EXPECT_FALSE(AnsiToWide("x", wide, -1, 1252));

  std::string mb;
  EXPECT_EQ(WideToAnsi(u"中文x", mb, 16), 5);
  EXPECT_EQ(mb, "\xD6\xD0\xCE\xC4x");
  EXPECT_EQ(WideToAnsi(u"中文x", mb, 4), 0);
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(WideToAnsi(lone, mb, -1), 3);
  EXPECT_EQ(mb, "a#b");
  EXPECT_EQ(WideToAnsi(u"中", mb, -1, kQzUtf8CodePage), 3);
  EXPECT_EQ(mb, "中");
  EXPECT_EQ(WideToAnsi(u"€😀", mb, -1), 2);  // outside GBK: "#"
  EXPECT_EQ(mb, "\x80#");
  ASSERT_TRUE(AnsiToWide("\x80", wide, -1));
  EXPECT_EQ(wide, u"€");
}

}  // namespace
