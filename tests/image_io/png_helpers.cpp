/*
 * Reads a PNG back from memory in two independent ways. SplitChunks walks the chunk framing by
 * itself and recomputes every CRC with zlib, while DecodeWithLibpng hands the same bytes to libpng
 * through a read callback over a ReadState cursor. Both skip the 8-byte signature without
 * comparing it, and both report failure through their return value.
 */
#include "png_helpers.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace pict_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The file is borrowed, so it must outlive the decoding.
struct ReadState {
  const Bytes* file;
  size_t at;
};

}  // namespace

// The chunks of a PNG file, CRCs checked.
bool SplitChunks(const Bytes& file, std::vector<PngChunk>* chunks) {
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint32_t length = uint32_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    // The loop condition keeps this subtraction from wrapping; adding a huge length to the
    // position could overflow instead.
    if (file.size() - at - 12 < length) return false;
    const uint8_t* type = &file[at + 4];
    // The CRC covers the type and the data but not the length field.
    const uLong crc = crc32(0, type, 4 + length);
    const uint8_t* stored = type + 4 + length;
    if (crc != (uint32_t{stored[0]} << 24 | stored[1] << 16 | stored[2] << 8 | stored[3])) return false;
    chunks->push_back({std::string(reinterpret_cast<const char*>(type), 4), Bytes(type + 4, type + 4 + length)});
    at += 12 + length;
  }
  // One to eleven stray bytes at the end stop the loop early and fail here.
  return at == file.size();
}

// libpng's decoding of a whole file into rows; false on any error.
bool DecodeWithLibpng(const Bytes& file, size_t rowBytes, int32_t height, Bytes* rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ReadState state{&file, 8};
  rows->assign(rowBytes * static_cast<size_t>(height), 0);
  bool ok = false;
  // An error in libpng jumps back to this point with a nonzero value, which skips the block and
  // leaves ok false.
  if (!setjmp(png_jmpbuf(png))) {
    png_set_sig_bytes(png, 8);
    png_set_read_fn(png, &state, [](png_structp p, png_bytep out, size_t count) {
      auto* s = static_cast<ReadState*>(png_get_io_ptr(p));
      if (s->file->size() - s->at < count) png_error(p, "short");
      std::memcpy(out, s->file->data() + s->at, count);
      s->at += count;
    });
    png_read_info(png, info);
    if (png_get_rowbytes(png, info) == rowBytes && png_get_image_height(png, info) == static_cast<uint32_t>(height)) {
      for (int32_t y = 0; y < height; ++y) png_read_row(png, rows->data() + y * rowBytes, nullptr);
      png_read_end(png, nullptr);
      ok = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

}  // namespace pict_test
