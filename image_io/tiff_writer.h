// TIFF output through libtiff, written one row at a time into strips of
// about 8 KiB, so that a conversion holds a strip, never the image: palette
// TIFFs for indexed rows (1, 4 or 8 bits, the colour map widened to 16
// bits), RGB for direct rows (16-bit pictures arrive widened to 8 bits a
// channel), RGBA with an unassociated alpha as extra sample when alpha is
// kept; Deflate or LZW with the horizontal predictor for RGB; the resolution
// tags in inches.
#ifndef PICT_IMAGE_IO_TIFF_WRITER_H
#define PICT_IMAGE_IO_TIFF_WRITER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pict_cli {

enum class TiffCompression { kDeflate, kLzw };

struct TiffLayout {
  int32_t width = 0;
  int32_t height = 0;
  bool indexed = false;
  int indexBits = 8;
  std::vector<uint8_t> paletteRgb;  // red, green, blue triples
  bool alpha = false;
  double xDpi = 0, yDpi = 0;  // 0: no resolution tags
  TiffCompression compression = TiffCompression::kDeflate;
};

// "deflate" or "lzw"; false for any other word.
bool TiffCompressionOfName(const std::string& name, TiffCompression* compression);

class TiffWriter {
 public:
  TiffWriter();
  ~TiffWriter();
  TiffWriter(const TiffWriter&) = delete;
  TiffWriter& operator=(const TiffWriter&) = delete;

  // False with libtiff's reason when the file cannot be created.
  bool Open(const std::string& path, const TiffLayout& layout, std::string* error);
  // One row: palette indices packed most significant bits first, or RGB(A).
  bool WriteRow(const uint8_t* row);
  // Writes what remains and closes; false with the reason.
  bool Finish(std::string* error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pict_cli

#endif
