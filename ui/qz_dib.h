#pragma once
// A .bmp picture held whole in memory, as the file has it, and turned into a
// pixmap for drawing. Reading checks the file header, the info header, the
// pixel-data offset and the size of the pixel rows against the bytes read
// before any pixel is used; a file that fails shows its message and leaves
// the picture empty. A 1-bit picture is drawn in black and white whatever its
// colour table holds.

#include <cstdint>
#include <string>
#include <vector>

#include <QPixmap>
#include <QSize>

#include "platform/services/device_metrics.h"

class QIODevice;

inline constexpr const char* kDibNoMemory = "不能给位图分配内存！";
inline constexpr const char* kDibReadError = "读取位图文件时出现错误！";
inline constexpr const char* kDibNotBitmap = "不是有效的位图文件！";
inline constexpr const char* kDibWriteError = "写位图文件时出现错误！";
// The message of a file that cannot be opened; %s is the file name.
inline constexpr const char* kDibCannotOpen = "无法打开位图文件“%s”。";

class CDib {
 public:
  CDib() = default;
  ~CDib() = default;
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // Reads a .bmp file. A file that cannot be opened or read shows its message
  // and gives false, leaving the picture empty.
  bool LoadFile(const std::string& fileName);
  // Reads the whole file from its current position; false after a message.
  bool ReadImage(QIODevice& file);
  // Writes the picture's bytes; false after a message.
  bool WriteImage(QIODevice& file);
  // Makes room for m_nSize bytes (keeping the old bytes when reallocating);
  // false after the memory message, with the picture empty.
  bool AllocImage(bool reallocate);

  // The two colour-table entries of a 1-bit picture (0x00BBGGRR); false
  // when the picture is not a 1-bit one.
  bool GetMonoColors(platform::Rgb& color0, platform::Rgb& color1) const;
  bool SetMonoColors(platform::Rgb color0, platform::Rgb color1);

  // The picture as a pixmap, its size in `size`; a null pixmap and (0, 0)
  // when the picture is empty.
  QPixmap CreateDDB(QSize* size = nullptr);

  bool IsEmpty() const { return m_nSize == 0; }
  const std::vector<unsigned char>& Data() const { return m_data; }

  // Files larger than this are refused as too large to hold.
  static constexpr std::uint32_t kMaxFileSize = 256u * 1024u * 1024u;

  std::uint32_t m_nSize = 0;      // bytes held; 0 when empty
  int m_nBitCount = 0;            // bits per pixel; 0 when empty
  std::uint32_t m_nBitsOffset = 0;  // where the pixel data start
  std::uint32_t m_nInfoSize = 0;    // size of the info header

 private:
  void clear();
  bool validate();
  std::uint32_t colorTableOffset() const { return 14 + m_nInfoSize; }

  std::vector<unsigned char> m_data;
};
