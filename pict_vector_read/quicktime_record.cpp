// QuickTime images in drawings: the image of a CompressedQuickTime opcode,
// decoded through the kernel's image-decoding service, becomes a 32-bit
// image object on the place that its matrix gives; the stand-in that writers
// store behind it for readers without QuickTime is then not drawn over it.
// Without the service, or a decoder for the codec, the opcode draws nothing
// and the stand-in is the picture's.
#include <algorithm>
#include <cstring>

#include "format/opcode_table.h"
#include "format/opcodes.h"
#include "kernel_io/image_decoding.h"
#include "kernel_io/kernel_io.h"
#include "kernel_io/quicktime_head.h"
#include "pict_vector_read/bit_map_record.h"
#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {

constexpr int32_t kImageBytesPerPixel = 4;  // blue, green, red, a byte not used
// What an image keeps: twice the 4096 pixels a side of a frame's render, and
// 64 MiB of pixels.
constexpr int64_t kKeptImageSide = 8192;
constexpr int64_t kKeptImageBytes = int64_t{64} << 20;

// The decoded pixels of the image's part inside srcRect, its place and its
// mask region.
struct DecodedImage {
  KernelBlock pixels;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;
  QuickTimePlacement place;
  ImageMask mask;
};

// The opcode's mask region (maskSize bytes), which QuickDraw applies in the
// picture's coordinates: ERROR_INVALID_REQUEST for a region longer than
// maskSize says.
Status ReadImageMask(int32_t file, const QuickTimeImage& image, DecodedImage& out) {
  if (image.maskSize == 0) return kSuccess;
  RETURN_IF_FAILED(SeekTo(file, image.maskOffset));
  RETURN_IF_FAILED(ReadMaskRegion(file, out.place.Rounded(), out.mask));
  const int32_t end = FilePosition(file);
  if (end < 0) return ERROR_FILE_READ;
  if (int64_t{end} - image.maskOffset <= image.maskSize) return kSuccess;
  return Failure(ERROR_INVALID_REQUEST, StatusReason::kQuickTimeMask).WithValue(image.maskSize);
}

// Decodes the rows of the part: 24-bit rows widened to 32 bits; the alpha
// of 32-bit rows is not kept (the image is copied, as QuickDraw's copy
// modes draw it). ERROR_UNSUPPORTED_COMPRESSION without a decoder for it.
Status DecodeImage(int32_t file, const OpcodeStream& stream, DecodedImage& out) {
  QuickTimeImage image;
  const Status read = ReadQuickTimeImage(file, stream.quickTimeOffset, stream.quickTimeLength, image);
  // Data too short for a description is a broken record here, not an image
  // that lacks a decoder.
  if (read.code == ERROR_UNSUPPORTED_COMPRESSION) {
    Status broken = read;
    broken.code = ERROR_INVALID_REQUEST;
    return broken;
  }
  RETURN_IF_FAILED(read);
  ImageDecoderHandle decoder;
  RETURN_IF_FAILED(decoder.Open(QuickTimeSource(file, image), image.descriptionOffset, image.descriptionSize));
  out.place = PlaceQuickTimeImage(image);
  RETURN_IF_FAILED(ReadImageMask(file, image, out));
  // srcRect misses the image, or the mask shows none of it: nothing drawn.
  if (out.place.Empty() || out.mask.ShowsNothing()) return kSuccess;
  const PictRect& part = out.place.part;
  const int64_t fullWidth = part.right - part.left;
  const int64_t fullHeight = part.bottom - part.top;
  // An image larger than any render shows it is kept reduced by a whole
  // factor, each pixel the mean of its square: it is drawn through its scale
  // onto its place, never held at full size.
  int64_t factor = 1;
  while ((fullWidth + factor - 1) / factor > kKeptImageSide || (fullHeight + factor - 1) / factor > kKeptImageSide ||
         ((fullWidth + factor - 1) / factor) * ((fullHeight + factor - 1) / factor) * kImageBytesPerPixel >
             kKeptImageBytes)
    ++factor;
  const int64_t width = (fullWidth + factor - 1) / factor;
  const int64_t height = (fullHeight + factor - 1) / factor;
  const int64_t rowBytes = width * kImageBytesPerPixel;
  if (width > VECTOR_IMAGE_MAX_SIDE || height > VECTOR_IMAGE_MAX_SIDE || rowBytes * height > VECTOR_IMAGE_MAX_BYTES)
    return ERROR_NO_MEMORY;
  const KernelImageInfo& info = decoder.info();
  const int32_t fromSize = info.bitsPerPixel / 8;
  KernelBlock row, sums;
  RETURN_IF_FAILED(row.Allocate(info.rowBytes));
  RETURN_IF_FAILED(out.pixels.Allocate(static_cast<int32_t>(rowBytes * height)));
  RETURN_IF_FAILED(sums.Allocate(static_cast<int32_t>(width * 3 * sizeof(uint32_t))));
  auto* sum = reinterpret_cast<uint32_t*>(sums.bytes());
  std::memset(sum, 0, static_cast<size_t>(width) * 3 * sizeof(uint32_t));
  int64_t rowsInSum = 0;
  auto flush = [&](int64_t outY) {
    uint8_t* to = out.pixels.bytes() + outY * rowBytes;
    for (int64_t x = 0; x < width; ++x, to += kImageBytesPerPixel) {
      const int64_t columns = std::min<int64_t>(factor, fullWidth - x * factor);
      const int64_t count = columns * rowsInSum;
      for (int c = 0; c < 3; ++c) to[c] = static_cast<uint8_t>((sum[3 * x + c] + count / 2) / count);
      to[3] = 0;
    }
    std::memset(sum, 0, static_cast<size_t>(width) * 3 * sizeof(uint32_t));
    rowsInSum = 0;
  };
  for (int32_t y = 0; y < part.bottom; ++y) {
    RETURN_IF_FAILED(decoder.ReadRow(row.bytes(), row.size()));
    if (y < part.top) continue;
    const uint8_t* from = row.bytes() + static_cast<ptrdiff_t>(part.left) * fromSize;
    for (int64_t x = 0; x < fullWidth; ++x, from += fromSize) {
      uint32_t* s = sum + 3 * (x / factor);
      s[0] += from[0];
      s[1] += from[1];
      s[2] += from[2];
    }
    ++rowsInSum;
    const int64_t inPart = y - part.top;
    if ((inPart + 1) % factor == 0 || y + 1 == part.bottom) flush(inPart / factor);
  }
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  out.rowBytes = static_cast<int32_t>(rowBytes);
  return kSuccess;
}

Status AddImage(VectorReader* reader, DecodedImage& decoded) {
  VectorImageObject image;
  std::memset(&image, 0, sizeof image);
  (void)reader->binding.initObject(&image);
  image.header.size = sizeof image;
  image.header.type = VECTOR_IMAGE;
  // Drawing units: x = h, y = -v; the top row lies at the higher y.
  const QuickTimePlacement& place = decoded.place;
  image.corner1 = {place.left, -place.top, 0.0, {}};
  image.corner2 = {place.right, -place.bottom, 0.0, {}};
  image.width = decoded.width;
  image.height = decoded.height;
  image.bitsPerPixel = 32;
  image.rowBytes = decoded.rowBytes;
  image.pixels = decoded.pixels.bytes();
  image.mode = VECTOR_IMAGE_COPY;
  return AddImageObject(reader, decoded.mask, image);
}

}  // namespace

Status HandleQuickTime(VectorReader* reader) {
  reader->standIn = QuickTimeStandIn{};
  const int32_t file = reader->stream.file;
  const int32_t back = FilePosition(file);
  if (back < 0) return ERROR_FILE_READ;
  DecodedImage decoded;
  const Status status = DecodeImage(file, reader->stream, decoded);
  // Without the service or a decoder for the codec the stand-in is drawn.
  if (status.code == ERROR_UNSUPPORTED_COMPRESSION) return SeekTo(file, back);
  RETURN_IF_FAILED(status);
  RETURN_IF_FAILED(SeekTo(file, back));
  reader->standIn = ExpectStandIn(decoded.place.Rounded());
  if (decoded.pixels.get() == nullptr) return kSuccess;  // nothing of it shows
  return AddImage(reader, decoded);
}

bool PassesAsStandIn(VectorReader* reader) {
  QuickTimeStandIn& standIn = reader->standIn;
  const int32_t opcode = reader->stream.opcode;
  if (!standIn.pending || opcode > 0xFF) return false;
  if (FindOpcodeRange(static_cast<uint16_t>(opcode)).data == OpcodeData::kBitMap)
    return TakeStandInBitMap(standIn, reader->stream.bitMap.destination);
  if (opcode >= kOpLongText && opcode <= kOpDHDVText)
    return TakeStandInText(standIn, opcode, reader->stream.data, DataLength(*reader));
  if (DrawsShapeOrText(static_cast<uint16_t>(opcode))) standIn = QuickTimeStandIn{};
  return false;
}

}  // namespace pict
