// Streaming image output: PNG (through libpng), PPM and PAM, written one row
// at a time so that a conversion never holds the whole image.
#ifndef PICT_CLI_IMAGE_WRITER_H
#define PICT_CLI_IMAGE_WRITER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace pict_cli {

enum class ImageFormat { kPng, kPpm, kPam };

struct ImageLayout {
  int32_t width = 0;
  int32_t height = 0;
  // Indexed (PNG only): rows of `indexBits` (1, 4 or 8) palette indices,
  // most significant bits first, and a palette of red, green, blue triples.
  bool indexed = false;
  int indexBits = 8;
  std::vector<uint8_t> paletteRgb;
  // Direct: rows of red, green, blue (and alpha when `alpha`).
  bool alpha = false;
};

class ImageWriter {
 public:
  ImageWriter();
  ImageWriter(const ImageWriter&) = delete;
  ImageWriter& operator=(const ImageWriter&) = delete;
  // A writer that was not finished removes its file.
  ~ImageWriter();

  bool Open(const std::string& path, ImageFormat format, const ImageLayout& layout, std::string* error);
  // One row in the layout's form; false once writing failed.
  bool WriteRow(const uint8_t* row);
  // Flushes and closes; false with a reason when anything was not written.
  bool Finish(std::string* error);

  int32_t rowsWritten() const { return rowsWritten_; }
  // Bytes of one row in the layout's form.
  size_t rowBytes() const { return rowBytes_; }
  // "cannot write PATH: reason", once writing failed.
  std::string WriteError() const;

 private:
  struct Png;
  void Abort();

  std::string path_;
  ImageFormat format_ = ImageFormat::kPpm;
  FILE* file_ = nullptr;
  std::unique_ptr<Png> png_;
  size_t rowBytes_ = 0;
  int32_t rowsWritten_ = 0;
  bool failed_ = false;
  int writeErrno_ = 0;
};

}  // namespace pict_cli

#endif
