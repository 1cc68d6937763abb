// Streaming image output: PNG (its image data deflated in bands of rows on
// several threads, image_io/png_bands.h), PPM and PAM, written one row at a time
// so that a conversion never holds the whole image.
#ifndef PICT_IMAGE_IO_IMAGE_WRITER_H
#define PICT_IMAGE_IO_IMAGE_WRITER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image_io/background_writer.h"
#include "image_io/png_bands.h"
#include "image_io/tiff_writer.h"

namespace pict_cli {

enum class ImageFormat { kPng, kPpm, kPam, kTiff };

struct ImageLayout {
  int32_t width = 0;
  int32_t height = 0;
  // Indexed (PNG and TIFF only): rows of `indexBits` (1, 4 or 8) palette indices,
  // most significant bits first, and a palette of red, green, blue triples.
  bool indexed = false;
  int indexBits = 8;
  std::vector<uint8_t> paletteRgb;
  // Direct: rows of red, green, blue (and alpha when `alpha`).
  bool alpha = false;
  // PNG only: text chunks (key, Latin-1 text) written before the image.
  std::vector<std::pair<std::string, std::string>> text;
  // PNG and TIFF: the resolution in dots per inch, written as pHYs or the
  // resolution tags; 0: none.
  double xDpi = 0;
  double yDpi = 0;
  TiffCompression tiffCompression = TiffCompression::kDeflate;
};

// How a PNG is compressed: on how many threads, and by what.
struct PngOutput {
  int threads = 1;
  PngCompression compression = PngCompressionOfLevel(kDefaultPngLevel);
};

class ImageWriter {
 public:
  ImageWriter();
  ImageWriter(const ImageWriter&) = delete;
  ImageWriter& operator=(const ImageWriter&) = delete;
  // A writer that was not finished removes its file.
  ~ImageWriter();

  bool Open(const std::string& path, ImageFormat format, const ImageLayout& layout, std::string* error,
            const PngOutput& png = {});
  // One row in the layout's form; false once writing failed.
  bool WriteRow(const uint8_t* row);
  // Where the next row (rowBytes) may be made in place, in the output's own
  // buffer, saving WriteRow's copy: only while rows are written beside the
  // decoding, else (or once writing failed) null. CommitRow writes it.
  uint8_t* RowInPlace();
  bool CommitRow();
  // Flushes and closes; false with a reason when anything was not written.
  bool Finish(std::string* error);

  int32_t rowsWritten() const { return rowsWritten_; }
  // Bytes of one row in the layout's form.
  size_t rowBytes() const { return rowBytes_; }
  // "cannot write PATH: reason", once writing failed.
  std::string WriteError() const;

 private:
  void Abort();
  bool WriteBytes(const uint8_t* data, size_t size);
  // WriteBytes as the sink of PNG chunks.
  ByteSink FileSink();
  void NotePngFailure();
  bool StartPng(const ImageLayout& layout, const PngOutput& png);

  std::string path_;
  ImageFormat format_ = ImageFormat::kPpm;
  // stdio's buffer, ours so that its size holds (glibc takes the size of a
  // buffer it allocates from the file system's block, 4 KiB): rows go out
  // in few large writes.
  std::unique_ptr<char[]> buffer_;
  FILE* file_ = nullptr;
  std::unique_ptr<PngBandWriter> png_;
  std::unique_ptr<TiffWriter> tiff_;  // TIFF: libtiff writes the file itself
  // Large PPM and PAM rows: written on a thread of their own past the head.
  std::unique_ptr<BackgroundWriter> background_;
  size_t rowBytes_ = 0;
  int32_t rowsWritten_ = 0;
  bool failed_ = false;
  int writeErrno_ = 0;
  std::string compressionError_;
};

}  // namespace pict_cli

#endif
