#include "kernel_io/quicktime_head.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "format/opcodes.h"
#include "kernel_io/kernel_io.h"

namespace pict {
namespace {

constexpr int32_t kHeadSize = 68;          // version .. maskSize
constexpr int32_t kDescriptionSize = 86;   // the image description without a colour table
constexpr size_t kDescriptionSkip = 24;    // resvd1, resvd2, dataRefIndex, version, revision, vendor, qualities
constexpr size_t kResolutionsSize = 8;     // hRes, vRes
constexpr size_t kFrameCountAndName = 34;  // frameCount, name (Str31)
constexpr double kFixedOne = 65536.0;      // 16.16

Status ReadHead(int32_t file, int32_t offset, QuickTimeImage& image) {
  uint8_t head[kHeadSize];
  RETURN_IF_FAILED(SeekTo(file, offset));
  RETURN_IF_FAILED(ReadExact(file, head, kHeadSize));
  BigEndianReader reader(head, kHeadSize);
  uint16_t version = 0, mode = 0;
  uint32_t accuracy = 0;
  bool read = reader.ReadU16(version);
  for (int32_t& entry : image.matrix) read = read && reader.ReadS32(entry);
  read = read && reader.ReadU32(image.matteSize) && reader.ReadRectSigned(image.matteRect) && reader.ReadU16(mode) &&
         reader.ReadRectSigned(image.srcRect) && reader.ReadU32(accuracy) && reader.ReadU32(image.maskSize);
  image.mode = mode;
  return read ? kSuccess : ERROR_FILE_READ;
}

// A CompressedQuickTime record of `reason` whose data starts at `offset`,
// behind the opcode and its 32-bit length.
Status BrokenImage(int32_t code, StatusReason reason, int32_t offset) {
  return Failure(code, reason).OfOpcode(kOpCompressedQuickTime).AtByte(int64_t{offset} - 6);
}

}  // namespace

Status ReadQuickTimeImage(int32_t file, int32_t offset, uint32_t length, QuickTimeImage& image) {
  image = QuickTimeImage{};
  const int64_t start = offset;
  const int64_t end = start + length;
  // Data too short for a head and a description holds no image to decode.
  if (length < static_cast<uint32_t>(kHeadSize + kDescriptionSize))
    return BrokenImage(ERROR_UNSUPPORTED_COMPRESSION, StatusReason::kQuickTimeTooShort, offset).WithValue(length);
  RETURN_IF_FAILED(ReadHead(file, offset, image));

  // The matte and the mask lie between the head and the description.
  const int64_t mask = start + kHeadSize + int64_t{image.matteSize};
  const int64_t description = mask + image.maskSize;
  const Status misfit = BrokenImage(ERROR_INVALID_REQUEST, StatusReason::kQuickTimeDescription, offset);
  if (description + kDescriptionSize > end || end > INT32_MAX) return misfit;
  image.maskOffset = static_cast<int32_t>(mask);
  uint8_t bytes[kDescriptionSize];
  RETURN_IF_FAILED(SeekTo(file, static_cast<int32_t>(description)));
  RETURN_IF_FAILED(ReadExact(file, bytes, kDescriptionSize));
  BigEndianReader reader(bytes, kDescriptionSize);
  uint32_t descriptionSize = 0, dataSize = 0;
  uint16_t width = 0, height = 0;
  int16_t depth = 0;
  const bool read = reader.ReadU32(descriptionSize) && reader.ReadU32(image.codec) && reader.Skip(kDescriptionSkip) &&
                    reader.ReadU16(width) && reader.ReadU16(height) && reader.Skip(kResolutionsSize) &&
                    reader.ReadU32(dataSize) && reader.Skip(kFrameCountAndName) && reader.ReadS16(depth);
  if (!read) return ERROR_FILE_READ;
  // The description may carry a colour table behind its fixed part; the
  // data starts behind the whole of it and must end inside the opcode.
  if (descriptionSize < kDescriptionSize || description + descriptionSize > end) return misfit;
  const int64_t data = description + descriptionSize;
  const int64_t available = end - data;
  // The data is the rest of the opcode: writers leave the description's
  // data size 0, or short of the data, but never beyond the opcode.
  if (dataSize > available || width == 0 || height == 0) return misfit;
  image.width = width;
  image.height = height;
  image.depth = depth;
  image.descriptionOffset = static_cast<int32_t>(description);
  image.descriptionSize = static_cast<int32_t>(descriptionSize);
  image.dataOffset = static_cast<int32_t>(data);
  image.dataSize = static_cast<int32_t>(available);
  return kSuccess;
}

KernelImageSource QuickTimeSource(int32_t file, const QuickTimeImage& image) {
  return KernelImageSource{file, image.dataOffset, image.dataSize, image.codec, image.width, image.height, image.depth};
}

PictRect QuickTimePlacement::Rounded() const {
  return {static_cast<int32_t>(std::lround(top)), static_cast<int32_t>(std::lround(left)),
          static_cast<int32_t>(std::lround(bottom)), static_cast<int32_t>(std::lround(right))};
}

QuickTimePlacement PlaceQuickTimeImage(const QuickTimeImage& image) {
  QuickTimePlacement place;
  const PictRect& src = image.srcRect;
  place.part = {std::max(src.top, 0), std::max(src.left, 0), std::min(src.bottom, image.height),
                std::min(src.right, image.width)};
  if (place.Empty()) return place;
  // QuickTime's matrices act on rows [x y 1]: x' = a x + c y + tx,
  // y' = b x + d y + ty; x runs along the picture's h, y along its v.
  const int32_t* m = image.matrix;
  const double a = m[0] / kFixedOne, b = m[1] / kFixedOne, c = m[3] / kFixedOne, d = m[4] / kFixedOne;
  const double tx = m[6] / kFixedOne, ty = m[7] / kFixedOne;
  place.turned = b != 0 || c != 0;
  const double xs[2] = {static_cast<double>(place.part.left), static_cast<double>(place.part.right)};
  const double ys[2] = {static_cast<double>(place.part.top), static_cast<double>(place.part.bottom)};
  bool first = true;
  for (double x : xs) {
    for (double y : ys) {
      const double h = a * x + c * y + tx;
      const double v = b * x + d * y + ty;
      place.left = first ? h : std::min(place.left, h);
      place.right = first ? h : std::max(place.right, h);
      place.top = first ? v : std::min(place.top, v);
      place.bottom = first ? v : std::max(place.bottom, v);
      first = false;
    }
  }
  return place;
}

namespace {
constexpr size_t kLongTextHeadBytes = 5;  // v, h, count

bool BeginsQuickTimeNotice(const uint8_t* text, size_t count) {
  constexpr char kNotice[] = "QuickTime";
  constexpr size_t kLength = sizeof kNotice - 1;
  return count >= kLength && std::memcmp(text, kNotice, kLength) == 0;
}

bool Inside(const PictRect& r, int32_t v, int32_t h) {
  return v >= r.top && v < r.bottom && h >= r.left && h < r.right;
}

}  // namespace

QuickTimeStandIn ExpectStandIn(const PictRect& place) {
  QuickTimeStandIn standIn;
  standIn.pending = true;
  standIn.place = place;
  return standIn;
}

bool TakeStandInBitMap(QuickTimeStandIn& standIn, const PictRect& destination) {
  const PictRect& place = standIn.place;
  const bool taken = standIn.pending && destination.top == place.top && destination.left == place.left &&
                     destination.bottom == place.bottom && destination.right == place.right;
  standIn = QuickTimeStandIn{};
  return taken;
}

bool TakeStandInText(QuickTimeStandIn& standIn, int32_t opcode, const uint8_t* record, size_t size) {
  bool taken = false;
  if (standIn.pending && opcode == kOpLongText) {
    // The first line begins with "QuickTime" and lies on the image's place.
    BigEndianReader reader(record, size);
    int16_t v = 0, h = 0;
    uint8_t count = 0;
    taken = reader.ReadS16(v) && reader.ReadS16(h) && reader.ReadU8(count) && count <= reader.remaining() &&
            Inside(standIn.place, v, h) &&
            (standIn.inNotice || BeginsQuickTimeNotice(record + kLongTextHeadBytes, count));
  } else {
    taken = standIn.inNotice;  // the notice goes on in the lines placed from the last
  }
  if (!taken) {
    standIn = QuickTimeStandIn{};
    return false;
  }
  standIn.inNotice = true;
  return true;
}

}  // namespace pict
