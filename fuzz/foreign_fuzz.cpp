// The reader of QuickTime image files and MacPaint files on any bytes.
// Beyond the sanitizers: a file taken for one passes the look at its first
// bytes (pict reads a file whole only when that look says it may be one),
// what it is taken for makes a picture, and the picture begins with a
// version-2 header over the image's size.
//
// No control bytes: the input is the file.
#include <algorithm>
#include <vector>

#include "format/big_endian.h"
#include "format/picture_format.h"
#include "fuzz/fuzz_support.h"
#include "mac_containers/foreign_images.h"

using namespace pict_fuzz;
using pict_cli::ForeignKind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  const std::vector<uint8_t> file(data, data + size);
  const std::span<const uint8_t> bytes(file.data(), file.size());
  for (bool macPaintType : {false, true}) {
    const ForeignKind kind = pict_cli::RecogniseForeign(bytes, macPaintType);
    if (kind == ForeignKind::kNone) continue;
    if (!macPaintType)
      Require(pict_cli::MightBeForeign(bytes.first(std::min<size_t>(bytes.size(), 600)), bytes.size()),
              "a file taken for an image passes the look at its first bytes");
    std::vector<uint8_t> picture;
    Require(pict_cli::PictureOfForeign(bytes, kind, &picture), "what is recognised makes a picture");
    Require(picture.size() > pict::kFirstOpcodeVersion2, "the picture holds its header");
    Require(pict::LoadU16Unchecked(picture.data() + pict::kVersionMarkOffset) == pict::kOpVersion,
            "the picture is of version 2");
    if (kind == ForeignKind::kMacPaint) {
      Require(pict::LoadU16Unchecked(picture.data() + pict::kPicFrameOffset + 4) == pict_cli::kMacPaintHeight,
              "a MacPaint picture is 720 rows high");
    }
  }
  return 0;
}
