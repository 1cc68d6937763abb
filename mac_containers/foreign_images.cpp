/*
 * Recognises QuickTime image files and MacPaint files and wraps their image in a newly built
 * version-2 picture. MightBeForeign judges by the first bytes, RecogniseForeign parses the whole
 * file, and PictureOfForeign parses it again before it builds, so it does not depend on an earlier
 * call. Both builders allocate more than they need, write between PutPictureStart and
 * PutPictureEnd, and then cut the buffer to what was written.
 */
#include "mac_containers/foreign_images.h"

#include <algorithm>

#include "format/big_endian.h"
#include "format/opcodes.h"
#include "format/packbits.h"
#include "format/picture_format.h"

namespace pict_cli {
namespace {

constexpr uint32_t kIdscAtom = 0x69647363;  // 'idsc'
constexpr uint32_t kIdatAtom = 0x69646174;  // 'idat'
constexpr size_t kAtomHeader = 8;
constexpr size_t kDescriptionFixedSize = 86;
constexpr size_t kDescriptionWidthAt = 32;
// 2 + 36 + 4 + 8 + 2 + 8 + 4 + 4 bytes, in the order QuickTimePicture writes them. The opcode's
// length is computed from this, so the two must change together.
constexpr size_t kQuickTimeHeadSize = 68;  // version .. maskSize of the opcode's data
constexpr size_t kVersion2HeaderData = 24;

// QuickTime's atom types are four printable characters.
bool PrintableType(uint32_t type) {
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t c = (type >> shift) & 0xFF;
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// Both spans point into the file's bytes, which must outlive them.
struct QuickTimeAtoms {
  std::span<const uint8_t> description;
  std::span<const uint8_t> data;
};

// The top-level atoms of the file: they must tile it exactly.
bool ReadQuickTimeAtoms(std::span<const uint8_t> file, QuickTimeAtoms* atoms) {
  pict::BigEndianReader reader(file.data(), file.size());
  *atoms = QuickTimeAtoms{};
  while (reader.remaining() > 0) {
    uint32_t size = 0, type = 0;
    if (!reader.ReadU32(size) || !reader.ReadU32(type)) return false;
    // An atom's size counts its own 8-byte header. Testing for less than 8 first keeps the
    // subtraction from wrapping. A size of 20 means a body of 12 bytes, which must still be there.
    if (size < kAtomHeader || size - kAtomHeader > reader.remaining() || !PrintableType(type)) return false;
    const std::span<const uint8_t> body = file.subspan(reader.position(), size - kAtomHeader);
    // If a type occurs twice, the later atom wins; atoms of other types are checked for size and
    // passed over.
    if (type == kIdscAtom) atoms->description = body;
    if (type == kIdatAtom) atoms->data = body;
    if (!reader.Skip(body.size())) return false;
  }
  // The widths and lengths below are loaded without bounds checks, so the fixed part of the
  // description must be present first.
  if (atoms->description.size() < kDescriptionFixedSize || atoms->data.empty()) return false;
  // The description's own size field must fit its atom.
  const uint32_t described = pict::LoadU32Unchecked(atoms->description.data());
  if (described < kDescriptionFixedSize || described > atoms->description.size()) return false;
  // Bytes of the atom beyond the described length are dropped, so the description copied into the
  // picture agrees with its own size field.
  atoms->description = atoms->description.first(described);
  // A picture's frame holds signed 16-bit sides.
  const uint16_t width = pict::LoadU16Unchecked(atoms->description.data() + kDescriptionWidthAt);
  const uint16_t height = pict::LoadU16Unchecked(atoms->description.data() + kDescriptionWidthAt + 2);
  return width > 0 && height > 0 && width <= 0x7FFF && height <= 0x7FFF;
}

// MacPaint's rows: 720 of 72 bytes, packed one after another (some writers
// let a run cross from one row into the next, so the stream is unpacked
// whole).
bool UnpackMacPaint(std::span<const uint8_t> file, std::vector<uint8_t>* rows) {
  if (file.size() <= kMacPaintHeaderSize) return false;
  // 72 * 720 = 51,840 bytes, which is also the loop's stopping point.
  rows->assign(static_cast<size_t>(kMacPaintRowBytes) * kMacPaintHeight, 0);
  const std::span<const uint8_t> packed = file.subspan(kMacPaintHeaderSize);
  size_t in = 0, out = 0;
  while (out < rows->size()) {
    if (in >= packed.size()) return false;
    const uint8_t flag = packed[in++];
    if (flag < 0x80) {
      // A flag below 0x80 announces flag + 1 literal bytes: 0x02 is followed by three. Input and
      // output must both have room for the whole count.
      const size_t count = size_t{flag} + 1;
      if (count > packed.size() - in || count > rows->size() - out) return false;
      std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(in), count,
                  rows->begin() + static_cast<std::ptrdiff_t>(out));
      in += count, out += count;
    } else if (flag > 0x80) {
      // A flag above 0x80 repeats the next byte 257 - flag times: 0xFE gives three copies, 0x81
      // gives 128.
      const size_t count = 257 - size_t{flag};
      if (in >= packed.size() || count > rows->size() - out) return false;
      std::fill_n(rows->begin() + static_cast<std::ptrdiff_t>(out), count, packed[in++]);
      out += count;
    }
    // 0x80 is a no-op in MacPaint's packing.
  }
  // Bytes left over after the last row are not looked at.
  return true;
}

bool MacPaintVersion(std::span<const uint8_t> file) {
  if (file.size() < 4) return false;
  const uint32_t version = pict::LoadU32Unchecked(file.data());
  // Zero is a common start for other files too, so a match is a hint that UnpackMacPaint has to
  // confirm.
  return version == 0 || version == 2 || version == 3;
}

// A version-2 picture's start: preamble, picSize, picFrame, VersionOp and
// the standard header (72 dpi).
bool PutPictureStart(pict::BigEndianWriter& out, int32_t width, int32_t height) {
  bool put = out.PutZeros(pict::kPreambleSize) && out.PutU16(0) && out.PutRect(0, 0, height, width) &&
             out.PutU16(pict::kOpVersion) && out.PutU16(pict::kVersion2) && out.PutU16(pict::kOpHeader);
  // The resolutions are 16.16 fixed-point numbers, so 72 dpi is 72 shifted left by 16.
  put = put && out.PutU16(pict::kExtendedHeaderVersion) && out.PutU16(0) && out.PutU32(72u << 16) &&
        out.PutU32(72u << 16) && out.PutRect(0, 0, height, width) && out.PutU32(0);
  return put;
}

bool PutPictureEnd(pict::BigEndianWriter& out) {
  // Opcodes of a version-2 picture start at even offsets, so data of odd length gets one zero byte
  // before the end opcode.
  if (out.size() % 2 != 0 && !out.PutU8(0)) return false;
  return out.PutU16(pict::kOpEndOfPicture);
}

bool QuickTimePicture(const QuickTimeAtoms& atoms, std::vector<uint8_t>* picture) {
  const uint16_t width = pict::LoadU16Unchecked(atoms.description.data() + kDescriptionWidthAt);
  const uint16_t height = pict::LoadU16Unchecked(atoms.description.data() + kDescriptionWidthAt + 2);
  const uint64_t opcodeData = kQuickTimeHeadSize + atoms.description.size() + atoms.data.size();
  // The opcode's length is a 32-bit field; the margin of 1024 also leaves room for what surrounds
  // the data.
  if (opcodeData > UINT32_MAX - 1024) return false;
  // After the preamble come 40 bytes of start, 6 of opcode and length, the data, and at most 3 of
  // padding and end: 49 of the 64 spare bytes.
  picture->assign(pict::kPreambleSize + 64 + opcodeData, 0);
  pict::BigEndianWriter out(picture->data(), picture->size());
  bool put = PutPictureStart(out, width, height) && out.PutU16(pict::kOpCompressedQuickTime) &&
             out.PutU32(static_cast<uint32_t>(opcodeData));
  // The opcode's head: version 0, the identity matrix, no matte, ditherCopy,
  // srcRect the whole image, accuracy, no mask.
  const uint32_t identity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  put = put && out.PutU16(0);
  for (uint32_t entry : identity) put = put && out.PutU32(entry);
  put = put && out.PutU32(0) && out.PutRect(0, 0, 0, 0) && out.PutU16(0x40) && out.PutRect(0, 0, height, width) &&
        out.PutU32(0) && out.PutU32(0);
  put = put && out.PutBytes(atoms.description.data(), atoms.description.size()) &&
        out.PutBytes(atoms.data.data(), atoms.data.size()) && PutPictureEnd(out);
  picture->resize(out.size());
  return put;
}

bool MacPaintPicture(const std::vector<uint8_t>& rows, std::vector<uint8_t>* picture) {
  // The start takes 40 bytes, the bit map's opcode and fields 30, and the end at most 3, which
  // fits in the 128 allowed.
  picture->assign(pict::kPreambleSize + 128 + rows.size(), 0);
  pict::BigEndianWriter out(picture->data(), picture->size());
  // One plain 1-bit bit map over the whole frame, copied.
  const bool put = PutPictureStart(out, kMacPaintWidth, kMacPaintHeight) && out.PutU16(pict::kOpBitsRect) &&
                   out.PutU16(kMacPaintRowBytes) && out.PutRect(0, 0, kMacPaintHeight, kMacPaintWidth) &&
                   out.PutRect(0, 0, kMacPaintHeight, kMacPaintWidth) &&
                   out.PutRect(0, 0, kMacPaintHeight, kMacPaintWidth) && out.PutU16(0) &&
                   out.PutBytes(rows.data(), rows.size()) && PutPictureEnd(out);
  picture->resize(out.size());
  return put;
}

}  // namespace

bool MightBeForeign(std::span<const uint8_t> start, uint64_t fileSize) {
  // MacPaint's rows packed at their worst, and its header.
  constexpr uint64_t kLargestMacPaint = kMacPaintHeaderSize + uint64_t{kMacPaintHeight} * (kMacPaintRowBytes + 2);
  // The limit is 512 + 720 * 74 = 53,792 bytes, so a larger file starting with 0, 2 or 3 is not
  // taken for MacPaint here.
  if (fileSize <= kLargestMacPaint && MacPaintVersion(start)) return true;
  // A QuickTime image file starts with an atom: its size inside the file,
  // a printable type.
  if (start.size() < kAtomHeader) return false;
  const uint32_t size = pict::LoadU32Unchecked(start.data());
  return size >= kAtomHeader && size <= fileSize && PrintableType(pict::LoadU32Unchecked(start.data() + 4));
}

ForeignKind RecogniseForeign(std::span<const uint8_t> file, bool macPaintType) {
  QuickTimeAtoms atoms;
  // The two formats cannot be confused by their first four bytes: MacPaint's 0, 2 and 3 are below
  // 8, the smallest atom size. A file typed as MacPaint by its container skips both the atom test
  // and the version test, but must still unpack.
  if (!macPaintType && ReadQuickTimeAtoms(file, &atoms)) return ForeignKind::kQuickTimeImage;
  std::vector<uint8_t> rows;
  if ((macPaintType || MacPaintVersion(file)) && UnpackMacPaint(file, &rows)) return ForeignKind::kMacPaint;
  return ForeignKind::kNone;
}

bool PictureOfForeign(std::span<const uint8_t> file, ForeignKind kind, std::vector<uint8_t>* picture) {
  bool made = false;
  if (kind == ForeignKind::kQuickTimeImage) {
    QuickTimeAtoms atoms;
    made = ReadQuickTimeAtoms(file, &atoms) && QuickTimePicture(atoms, picture);
  } else if (kind == ForeignKind::kMacPaint) {
    std::vector<uint8_t> rows;
    made = UnpackMacPaint(file, &rows) && MacPaintPicture(rows, picture);
  }
  // For kNone nothing is built, `picture` is left as it was and the result is false.
  return made;
}

const char* ForeignKindName(ForeignKind kind) {
  switch (kind) {
    case ForeignKind::kQuickTimeImage:
      return "QuickTime image";
    case ForeignKind::kMacPaint:
      return "MacPaint";
    // kNone lands here: a file that is not foreign is reported as a picture.
    default:
      return "picture";
  }
}

const char* ForeignKindKey(ForeignKind kind) {
  switch (kind) {
    case ForeignKind::kQuickTimeImage:
      return "quicktime-image";
    case ForeignKind::kMacPaint:
      return "macpaint";
    default:
      return "pict";
  }
}

}  // namespace pict_cli
