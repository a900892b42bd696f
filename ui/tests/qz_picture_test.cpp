// Background pictures: reading BMP files safely, the lookup of the picture
// files in the per-user folder, the chooser's copy and the look over a picture.
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "foundation/qz_module_path.h"
#include "platform/services/fakes.h"
#include "ui/qz_dlg.h"
#include "ui/qz_edit.h"
#include "ui/tests/ui_test_support.h"
#include "testsupport/file_size_limit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}

// A BMP of `width` x `height` with `bits` per pixel; palette pictures get a
// grey table, every pixel value is `fill`.
Bytes makeBmp(int width, int height, int bits, std::uint8_t fill = 0x80) {
  const int colours = bits <= 8 ? 1 << bits : 0;
  const int row = ((width * bits + 31) / 32) * 4;
  const std::uint32_t off = 14 + 40 + 4 * colours;
  Bytes b(off + std::size_t(row) * std::size_t(height < 0 ? -height : height), 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, std::uint32_t(b.size()));
  put32(b, 10, off);
  put32(b, 14, 40);
  put32(b, 18, std::uint32_t(width));
  put32(b, 22, std::uint32_t(height));
  put16(b, 26, 1);
  put16(b, 28, std::uint16_t(bits));
  for (int i = 0; i < colours; ++i) {
    const std::uint8_t g = std::uint8_t(i * 255 / (colours - 1));
    b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = g;
  }
  for (std::size_t i = off; i < b.size(); ++i) b[i] = fill;
  return b;
}

void writeFile(const std::string& name, const Bytes& b) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

class PictureTest : public ::testing::Test {
 protected:
  uitest::ScopedAppFolder folder;
  platform::RecordingMessageService messages;
  void SetUp() override { platform::setMessageService(&messages); }
  void TearDown() override { platform::setMessageService(nullptr); }
};

TEST_F(PictureTest, ReadsOnlyWellFormedWindowsBitmaps) {
  struct Case {
    const char* what;
    Bytes data;
    bool loads;
  };
  Bytes os2 = makeBmp(4, 4, 24);
  put32(os2, 14, 12);
  Bytes notBm = makeBmp(4, 4, 24);
  notBm[0] = 'X';
  Bytes truncated = makeBmp(16, 16, 24);
  truncated.resize(truncated.size() / 2);
  Bytes liar = makeBmp(8, 8, 8);
  put32(liar, 2, 0x7fffffff);  // claims far more data than present
  Bytes hugeOffset = makeBmp(8, 8, 24);
  put32(hugeOffset, 10, 0x7fff0000);
  Bytes headerOnly = makeBmp(4, 4, 24);
  headerOnly.resize(30);
  const Case cases[] = {
      {"1-bit", makeBmp(9, 5, 1, 0xAA), true},
      {"8-bit", makeBmp(7, 3, 8), true},
      {"24-bit", makeBmp(5, 4, 24), true},
      {"OS/2 header", os2, false},
      {"not BM", notBm, false},
      {"truncated rows", truncated, false},
      {"zero height", makeBmp(4, 0, 24), false},
      {"zero width", makeBmp(0, 4, 24), false},
      {"size field beyond the file", liar, true},
      {"pixel offset beyond the file", hugeOffset, false},
      {"header cut short", headerOnly, false},
      {"empty file", Bytes{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray data(reinterpret_cast<const char*>(c.data.data()), int(c.data.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    CQzDibPicture picture;
    EXPECT_EQ(picture.Read(buffer), c.loads ? 1 : 0);
    EXPECT_EQ(picture.HasBits(), c.loads);
    if (!c.loads) {
      EXPECT_EQ(picture.GetBits(), nullptr);
      QImage canvas(10, 10, QImage::Format_RGB32);
      QPainter painter(&canvas);
      picture.StretchDraw(painter, 0, 0, 10, 10);  // draws nothing, reads nothing
      EXPECT_EQ(picture.DrawRect(painter, QRect(0, 0, 5, 5), QRect(0, 0, 5, 5)), 0);
    }
  }
}

TEST_F(PictureTest, AccessorsAndWriteKeepTheLayout) {
  const Bytes bmp = makeBmp(7, 3, 8, 0x40);
  const std::string name = folder.folder() + "/in.bmp";
  QzGetAppFolder();
  writeFile(name, bmp);
  CQzDibPicture picture;
  ASSERT_EQ(picture.Load(name), 1);
  EXPECT_EQ(picture.GetWidth(), 7);
  EXPECT_EQ(picture.GetHeight(), 3);
  EXPECT_EQ(picture.GetColorCount(), 256);
  EXPECT_EQ(picture.GetPaletteSize(), 256);
  EXPECT_EQ(picture.Image().pixelColor(0, 0), QColor(0x40, 0x40, 0x40));
  const std::string out = folder.folder() + "/out.bmp";
  ASSERT_EQ(picture.Save(out), 1);
  QFile file(QString::fromStdString(out));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  // 14 + 40 + 1024 colour bytes + 3 rows of 8 bytes.
  ASSERT_EQ(written.size(), 14 + 40 + 1024 + 24);
  Bytes expected = bmp;
  put32(expected, 34, 0);  // biSizeImage is written as 0
  EXPECT_EQ(Bytes(written.begin(), written.end()), expected);
  CQzDibPicture again;
  EXPECT_EQ(again.Load(out), 1);
  EXPECT_EQ(again.Image(), picture.Image());
  CQzDibPicture empty;
  EXPECT_EQ(empty.Save(folder.folder() + "/none.bmp"), 0);
}

// A picture saved over an earlier file is written whole or not at all: a
// write that fails half-way (the file size limit stands in for a full disk)
// leaves the earlier file as it was, and an empty picture makes no file.
TEST_F(PictureTest, ASaveThatFailsKeepsTheEarlierFile) {
  const std::string in = folder.folder() + "/in.bmp";
  QzGetAppFolder();  // makes the folder
  writeFile(in, makeBmp(64, 64, 24));
  CQzDibPicture picture;
  ASSERT_EQ(picture.Load(in), 1);
  const std::string out = folder.folder() + "/out.bmp";
  const Bytes earlier = makeBmp(2, 2, 8, 0x10);
  writeFile(out, earlier);
  int saved = 0;
  {
    testsupport::FileSizeLimit full(4096);
    saved = picture.Save(out);
  }
  EXPECT_EQ(saved, 0);
  std::ifstream file(out, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(file), {}), earlier);

  CQzDibPicture empty;
  EXPECT_EQ(empty.Save(folder.folder() + "/none.bmp"), 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.folder() + "/none.bmp")));
}

TEST_F(PictureTest, PerDialogFileComesBeforeTheCommonOne) {
  const std::string base = QzGetModuleBase();
  CQzDlg dlg(810);
  CQzDlg other(811);
  EXPECT_EQ(dlg.PerDialogPictureName(), folder.folder() + "/qzlv_Dlg810.bmp");
  EXPECT_EQ(dlg.FindPictureFile(), "");
  writeFile(base + "_Dlg.bmp", makeBmp(4, 4, 24, 0x10));
  EXPECT_EQ(dlg.FindPictureFile(), base + "_Dlg.bmp");
  EXPECT_EQ(other.FindPictureFile(), base + "_Dlg.bmp");
  writeFile(base + "_Dlg810.bmp", makeBmp(4, 4, 24, 0x20));
  EXPECT_EQ(dlg.FindPictureFile(), base + "_Dlg810.bmp");
  EXPECT_EQ(other.FindPictureFile(), base + "_Dlg.bmp");
  // Opening loads it stretched.
  dlg.show();
  EXPECT_TRUE(dlg.m_picture.HasBits());
  EXPECT_EQ(dlg.m_nPictureMode, 1);
  EXPECT_EQ(dlg.grab().toImage().pixelColor(5, 5), QColor(0x20, 0x20, 0x20));
}

TEST_F(PictureTest, ChooserCopiesIntoThePerUserFolder) {
  qztest::TempDir elsewhere("qz-pic");
  const std::string chosen = elsewhere.file("mine.bmp");
  writeFile(chosen, makeBmp(4, 4, 24, 0x30));
  CQzDlg dlg(812);
  dlg.show();
  ASSERT_TRUE(dlg.ApplyChosenPicture(chosen));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dlg.PerDialogPictureName())));
  EXPECT_TRUE(dlg.m_picture.HasBits());
  // Choosing the dialog's own file changes nothing.
  EXPECT_TRUE(dlg.ApplyChosenPicture(dlg.PerDialogPictureName()));
  EXPECT_TRUE(messages.shown.empty());
  // A copy that fails keeps the old picture and says so, with the system's
  // reason: a chosen file that has gone, a folder whose name a file has taken.
  const std::string picture = dlg.PerDialogPictureName();
  const struct {
    const char* what;
    std::string chosen;
    int reason;
  } failures[] = {
      {"chosen file gone", elsewhere.file("missing.bmp"), ENOENT},
      {"folder taken by a file", chosen, ENOTDIR},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    if (f.reason == ENOTDIR) {
      std::filesystem::remove_all(folder.folder());
      std::ofstream(folder.folder()) << "x";
    }
    messages.shown.clear();
    EXPECT_FALSE(dlg.ApplyChosenPicture(f.chosen));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "拷贝文件失败！\n" + std::error_code(f.reason, std::system_category()).message());
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(dlg.m_picture.HasBits());
  }
}

// The chooser of the context menu: a chosen file that is no bitmap the
// dialog can show (a PNG under a .bmp name, an OS/2 bitmap, a damaged or
// empty file) is refused with a message; the dialog's picture file and the
// picture shown stay as they were.
TEST_F(PictureTest, ChooserRefusesAFileThatIsNoBitmapAndKeepsThePicture) {
  qztest::TempDir elsewhere("qz-pic-bad");
  Bytes os2 = makeBmp(4, 4, 24);
  put32(os2, 14, 12);
  Bytes damaged = makeBmp(16, 16, 24);
  damaged.resize(damaged.size() / 2);
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  const struct {
    const char* what;
    Bytes data;
  } cases[] = {{"png", png}, {"os2", os2}, {"damaged", damaged}, {"empty", {}}};

  CQzDlg dlg(814);
  const std::string own = dlg.PerDialogPictureName();
  const Bytes good = makeBmp(4, 4, 24, 0x40);
  writeFile(own, good);
  dlg.show();
  ASSERT_TRUE(dlg.m_picture.HasBits());
  // Chooses `file` in the chooser's file dialog, as the user does.
  auto choose = [&](const std::string& file) {
    uitest::onNextModal([file](QWidget* w) {
      auto* files = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(files, nullptr);
      files->selectFile(QString::fromStdString(file));
      QMetaObject::invokeMethod(files, "accept");
    });
    dlg.OnCommand(ID_QZ_BACKGROUND);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string chosen = elsewhere.file(std::string(c.what) + ".bmp");
    writeFile(chosen, c.data);
    messages.shown.clear();
    choose(chosen);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "不是有效的位图文件！");
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
    std::ifstream file(own, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(file), {}), good);
    EXPECT_TRUE(dlg.m_picture.HasBits());
    EXPECT_EQ(dlg.grab().toImage().pixelColor(5, 5), QColor(0x40, 0x40, 0x40));
  }
  // A bitmap is taken.
  const std::string fine = elsewhere.file("fine.bmp");
  writeFile(fine, makeBmp(4, 4, 24, 0x60));
  messages.shown.clear();
  choose(fine);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(dlg.grab().toImage().pixelColor(5, 5), QColor(0x60, 0x60, 0x60));
}

TEST_F(PictureTest, LabelsWithAnIdAndReadOnlyEditsTakeThePixelColour) {
  // A picture with a gradient, so that the transparent controls show it.
  Bytes bmp = makeBmp(16, 16, 24, 0x50);
  for (int i = 0; i < 16 * 16 * 3; i += 3) bmp[54 + std::size_t(i)] = std::uint8_t(0x50 + i / 6);
  writeFile(QzGetModuleBase() + "_Dlg.bmp", bmp);
  CQzDlg dlg(813);
  dlg.SetDialogSize(120, 60);
  dlg.AddCheck(1003, QStringLiteral("复选框"), 5, 35, 50, 10);
  dlg.AddGroup(-1, QStringLiteral("分组"), 60, 32, 55, 25);
  QLabel* plain = dlg.AddLabel(-1, QStringLiteral("标签"), 5, 5, 40, 10);
  QLabel* withId = dlg.AddLabel(1001, QStringLiteral("有编号"), 5, 20, 40, 10);
  CQzEdit* readOnly = dlg.AddEdit(1002, 50, 20, 40, 12);
  readOnly->setReadOnly(true);
  dlg.show();
  const QColor sampled = dlg.m_picture.Image().scaled(dlg.size()).pixelColor(1, 1);
  EXPECT_EQ(dlg.PixelColor(), sampled);
  EXPECT_FALSE(plain->autoFillBackground());
  EXPECT_TRUE(withId->autoFillBackground());
  EXPECT_EQ(withId->palette().color(QPalette::Window), sampled);
  EXPECT_EQ(readOnly->palette().color(QPalette::Base), sampled);
  uitest::saveShot(dlg.grab().toImage(), "dlg_picture.png");
}

TEST_F(PictureTest, TilingAndCentring) {
  CQzDlg dlg(814);
  dlg.SetDialogSize(100, 60);
  dlg.show();
  const std::string name = folder.folder() + "/tile.bmp";
  Bytes bmp = makeBmp(2, 2, 24, 0);
  // Bottom row stored first: the bottom-left pixel white, the rest black.
  bmp[54] = bmp[55] = bmp[56] = 0xFF;
  writeFile(name, bmp);
  dlg.SetBackground(name, 0);
  QImage tiled = dlg.grab().toImage();
  EXPECT_EQ(tiled.pixelColor(0, 1), QColor(Qt::white));
  EXPECT_EQ(tiled.pixelColor(2, 3), QColor(Qt::white));
  EXPECT_EQ(tiled.pixelColor(1, 1), QColor(Qt::black));
  dlg.SetBackground(name, 2);
  QImage centred = dlg.grab().toImage();
  const int x = (dlg.width() - 2) / 2, y = (dlg.height() - 2) / 2;
  EXPECT_EQ(centred.pixelColor(x, y + 1), QColor(Qt::white));
  EXPECT_NE(centred.pixelColor(0, 1), QColor(Qt::white));
}

}  // namespace
