// The raster scan and the vector stream read opcodes from the one table:
// over every opcode of both versions, each reader does what its rule in the
// table says, and where both pass an opcode they pass the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "format/opcode_table.h"
#include "format/picture_format.h"
#include "kernel_io/kernel_io.h"
#include "pict_read/opcode_scanner.h"
#include "pict_vector_read/opcode_stream.h"
#include "platform/kernel/kernel.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

using pict::OpcodeData;
using pict::OpcodeRange;
using pict::RasterRule;
using pict::VectorRule;

// Data laid out as `range` says, with odd lengths where the layout allows,
// so that version-2 pad bytes are met.
Bytes SampleData(uint32_t opcode, const OpcodeRange& range, int version) {
  switch (range.data) {
    case OpcodeData::kNone:
      return {};
    case OpcodeData::kFixed:
      return Bytes(static_cast<size_t>(pict::FixedDataSize(range, version)), 0x11);
    case OpcodeData::kTwiceHighByte:
      return Bytes(static_cast<size_t>(pict::TwiceHighByteDataSize(static_cast<uint16_t>(opcode))), 0x11);
    case OpcodeData::kSelfSized:
      return {0x00, 0x07, 1, 2, 3, 4, 5};
    case OpcodeData::kLength16:
      return {0x00, 0x03, 1, 2, 3};
    case OpcodeData::kLongComment:
      return {0x00, 0x64, 0x00, 0x03, 1, 2, 3};
    case OpcodeData::kLength32:
      return {0x00, 0x00, 0x00, 0x05, 1, 2, 3, 4, 5};
    case OpcodeData::kCountLast: {
      Bytes data(range.size, 0x01);
      data.back() = 2;
      data.insert(data.end(), {'a', 'b'});
      return data;
    }
    case OpcodeData::kPixelPattern:
      return PictureBuilder().PixPatDither(Bytes(8, 0x33), 0x1111, 0x2222, 0x3333).bytes();
    default:  // bit maps and data no reader measures: no sample
      return {};
  }
}

struct Picture {
  Bytes bytes;
  int32_t next = 0;  // where the opcode after the sample lies
};

// Behind what `b` holds, a bit-map record whose place the raster scan
// reports: in version 2 a PackBitsRect (its recordOffset), in version 1 a
// bit map (its srcRect, 7 rows by 9); then the end.
Picture EndWithABitMap(PictureBuilder& b, int version) {
  if (version == 2) b.Align();
  Picture picture;
  picture.next = static_cast<int32_t>(b.size());
  if (version == 1) {
    b.BitMapRecord(0x90, 2, 0, 0, 7, 9).PlainRows(std::vector<Bytes>(7, Bytes(2, 0)));
  } else {
    PictureBuilder::PixMap pm;
    pm.rowBytes = 10;
    pm.bottom = 7;
    pm.right = 9;
    pm.palette = {0, 0xFFFFFF};
    b.PixMapRecord(0x98, pm).PackedRows(std::vector<Bytes>(7, Bytes(10, 1)), false);
  }
  picture.bytes = b.EndPic().bytes();
  return picture;
}

// The opcode and its sample, then a bit-map record whose place the raster
// scan reports: in version 2 a PackBitsRect (its recordOffset), in version 1
// a bit map (its srcRect, 7 rows by 9).
Picture SamplePicture(uint32_t opcode, int version) {
  PictureBuilder b;
  b.Preamble().Header(version, 0, 0, 7, 9);
  if (pict::FindOpcodeRange(static_cast<uint16_t>(opcode)).data == OpcodeData::kBitMap) {
    // A bit map of one row of the opcode's kind: a plain bit map 8 wide, or
    // a pixel map of one 32-bit pixel stored as in memory; a rectangular
    // region for the Rgn forms.
    const bool direct = opcode == 0x9A || opcode == 0x9B;
    if (direct) {
      PictureBuilder::PixMap pm;
      pm.rowBytes = 4;
      pm.bottom = 1;
      pm.right = 1;
      pm.packType = 1;
      pm.pixelType = 16;
      pm.pixelSize = 32;
      pm.cmpCount = 3;
      b.DirectRecord(opcode, pm);
    } else {
      b.BitMapRecord(opcode, 2, 0, 0, 1, 8);
    }
    if (opcode & 1) b.U16(10).Rect(0, 0, 1, 8);
    b.Raw(Bytes(direct ? 4 : 2, 0));
  } else {
    b.Op(opcode).Raw(SampleData(opcode, pict::FindOpcodeRange(static_cast<uint16_t>(opcode)), version));
  }
  return EndWithABitMap(b, version);
}

struct RasterResult {
  pict::Status status;
  pict::BitMapScan scan;
};

RasterResult ScanSample(const Picture& picture, int version) {
  OpenPicture file(picture.bytes, "agreement");
  RasterResult result;
  const int32_t first = version == 1 ? pict::kFirstOpcodeVersion1 : pict::kFirstOpcodeVersion2;
  result.status = pict::SeekTo(file.handle(), first);
  // Between bands, where polygons are passed as well.
  if (result.status.ok())
    result.status = pict::ScanToBitMap(file.handle(), version, result.scan, pict::ScanFrom::kBetweenBands);
  return result;
}

struct VectorResult {
  pict::Status status;
  int32_t position = 0;
};

VectorResult StreamSample(const Picture& picture) {
  OpenPicture file(picture.bytes, "agreement");
  VectorResult result;
  pict::OpcodeStream stream;
  result.status = pict::OpenOpcodeStream(&stream, file.handle());
  if (result.status.ok()) result.status = pict::ReadOpcodeStreamHeader(&stream);
  if (result.status.ok()) result.status = pict::NextOpcode(&stream);
  result.position = pict::FilePosition(file.handle());
  pict::ReleaseOpcodeStream(&stream);
  return result;
}

bool RasterPasses(RasterRule rule) {
  return rule == RasterRule::kSkip || rule == RasterRule::kPolygon || rule == RasterRule::kQuickTime;
}

TEST(OpcodeTableAgreement, BothReadersFollowTheTableAndPassTheSameBytes) {
  KernelLeakCheck leaks;
  for (int version : {1, 2}) {
    int passedByBoth = 0;
    const uint32_t lastOpcode = version == 1 ? 0xFF : 0xFFFF;
    for (uint32_t opcode = 0; opcode <= lastOpcode; ++opcode) {
      const OpcodeRange& range = pict::FindOpcodeRange(static_cast<uint16_t>(opcode));
      const Picture picture = SamplePicture(opcode, version);
      const RasterResult raster = ScanSample(picture, version);
      const VectorResult vector = StreamSample(picture);
      const std::string where = "version " + std::to_string(version) + ", opcode " + std::to_string(opcode);

      if (RasterPasses(range.raster)) {
        // The scan went on to the bit map behind the sample, at its place.
        ASSERT_EQ(raster.status.code, SUCCESS) << where;
        if (version == 2)
          ASSERT_EQ(raster.scan.recordOffset, picture.next) << where;
        else
          ASSERT_EQ(raster.scan.imageRect.bottom - raster.scan.imageRect.top, 7) << where;
      } else if (range.raster == RasterRule::kEnd) {
        ASSERT_EQ(raster.status.code, pict::END_OF_PICTURE) << where;
      } else {
        ASSERT_EQ(raster.scan.opcode, static_cast<int32_t>(opcode)) << where;  // stopped right there
        // A reserved opcode that the scan does not pass leaves the picture
        // to the drawing reader.
        if (range.raster == RasterRule::kRefuse) {
          ASSERT_EQ(raster.status.code, pict::PICTURE_IS_DRAWING) << where;
        }
      }

      // The stream stands on the next opcode: where the scan found it. A
      // QuickTime image's sample is no image: the stream passes it, and
      // the drawing reader refuses it (its own tests).
      if (range.vector == VectorRule::kRefuse) {
        ASSERT_EQ(vector.status.code, ERROR_INVALID_REQUEST) << where;  // a second HeaderOp
      } else {
        ASSERT_EQ(vector.status.code, SUCCESS) << where;
        ASSERT_EQ(vector.position, picture.next) << where;
      }
      if (RasterPasses(range.raster)) ++passedByBoth;
    }
    // Every one-byte opcode but the bit maps and the end; in version 2 the
    // two-byte opcodes but those the raster scan stops at (0x8202 to 0xFFFE).
    EXPECT_EQ(passedByBoth, version == 1 ? 256 - 6 - 1 : 0x10000 - 6 - 1 - (0xFFFE - 0x8202 + 1))
        << "version " << version;
  }
}

// The data of each opcode as QuickDraw's documentation of the picture
// format lists it, written here apart from the readers' table, with lengths
// that make odd data where the layout allows: fixed sizes, records that
// count their own size (regions, polygons), a 16-bit length (reserved
// opcodes, font names), a comment, text behind its point and count, a 32-bit
// length, and twice the high byte for the reserved two-byte opcodes. Empty
// for the opcodes measured by their structure (bit maps, pixel patterns) and
// for the end.
bool DocumentedData(uint32_t op, int version, Bytes& data) {
  const auto fixed = [&](size_t n) {
    data = Bytes(n, 0x22);
    return true;
  };
  const auto in = [op](uint32_t first, uint32_t last) { return op >= first && op <= last; };
  if (op == 0x11) return fixed(version == 1 ? 1 : 2);  // VersionOp
  if (op == 0x00 || in(0x17, 0x19) || op == 0x1C || op == 0x1E || in(0x38, 0x3F) || in(0x48, 0x4F) || in(0x58, 0x5F) ||
      in(0x78, 0x7F) || in(0x88, 0x8F) || in(0xB0, 0xCF) || in(0x8000, 0x80FF) || op == 0xFF00)
    return fixed(0);
  if (op == 0x04) return fixed(1);  // TxFace
  if (op == 0x03 || op == 0x05 || op == 0x08 || op == 0x0D || op == 0x15 || op == 0x16 || op == 0x23 || op == 0xA0)
    return fixed(2);
  if (in(0x06, 0x07) || in(0x0B, 0x0C) || in(0x0E, 0x0F) || op == 0x21 || in(0x68, 0x6F)) return fixed(4);
  if (in(0x1A, 0x1B) || op == 0x1D || op == 0x1F || op == 0x22) return fixed(6);
  if (op == 0x02 || in(0x09, 0x0A) || op == 0x10 || op == 0x20 || in(0x30, 0x37) || in(0x40, 0x47) || in(0x50, 0x57))
    return fixed(8);
  if (in(0x60, 0x67)) return fixed(12);
  if (op == 0x01 || in(0x70, 0x77) || in(0x80, 0x87)) {  // a region's or polygon's size counts itself
    data = {0x00, 0x0B, 0, 1, 0, 2, 0, 3, 0, 4, 9};
    return true;
  }
  if (op == 0x2D) {  // lineJustify: 8 bytes behind the length
    data = {0x00, 0x08, 1, 2, 3, 4, 5, 6, 7, 8};
    return true;
  }
  if (op == 0x2E) {  // glyphState: 4 bytes behind the length
    data = {0x00, 0x04, 1, 1, 1, 1};
    return true;
  }
  if (in(0x24, 0x27) || op == 0x2C || op == 0x2F || in(0x92, 0x97) || in(0x9C, 0x9F) || in(0xA2, 0xAF)) {
    data = {0x00, 0x03, 1, 2, 3};
    return true;
  }
  if (op == 0xA1) {  // LongComment: kind, length, data
    data = {0x00, 0x64, 0x00, 0x03, 1, 2, 3};
    return true;
  }
  if (op == 0x28) {  // LongText: the point, the count, the characters
    data = {0, 5, 0, 6, 3, 'a', 'b', 'c'};
    return true;
  }
  if (op == 0x29 || op == 0x2A) {  // DHText, DVText: the offset, the count
    data = {4, 2, 'a', 'b'};
    return true;
  }
  if (op == 0x2B) {  // DHDVText: both offsets, the count
    data = {4, 4, 1, 'a'};
    return true;
  }
  if (in(0xD0, 0xFE) || in(0x8100, 0xFEFF) || in(0xFF01, 0xFFFF)) {  // a 32-bit length
    data = {0x00, 0x00, 0x00, 0x05, 1, 2, 3, 4, 5};
    return true;
  }
  if (in(0x0100, 0x7FFF)) return fixed((op >> 8) * 2);  // reserved: twice the high byte
  return false;                                         // bit maps, pixel patterns, the end
}

TEST(OpcodeTableAgreement, BothReadersPassTheDataThatTheFormatDocuments) {
  KernelLeakCheck leaks;
  for (int version : {1, 2}) {
    const uint32_t lastOpcode = version == 1 ? 0xFF : 0xFFFF;
    int checked = 0;
    for (uint32_t opcode = 0; opcode <= lastOpcode; ++opcode) {
      Bytes data;
      if (!DocumentedData(opcode, version, data)) continue;
      ++checked;
      PictureBuilder b;
      b.Preamble().Header(version, 0, 0, 7, 9);
      b.Op(opcode).Raw(data);
      const Picture picture = EndWithABitMap(b, version);
      const std::string where = "version " + std::to_string(version) + ", opcode " + std::to_string(opcode);

      // The scan passes what it does not stop at to the bit map behind it.
      const RasterResult raster = ScanSample(picture, version);
      if (pict::FindOpcodeRange(static_cast<uint16_t>(opcode)).raster == RasterRule::kRefuse) {
        EXPECT_EQ(raster.status.code, pict::PICTURE_IS_DRAWING) << where;
      } else {
        ASSERT_EQ(raster.status.code, SUCCESS) << where;
        if (version == 2)
          EXPECT_EQ(raster.scan.recordOffset, picture.next) << where;
        else
          EXPECT_EQ(raster.scan.imageRect.bottom - raster.scan.imageRect.top, 7) << where;
      }
      const VectorResult vector = StreamSample(picture);
      if (version == 2 && opcode == 0x0C00) {
        EXPECT_EQ(vector.status.code, ERROR_INVALID_REQUEST) << where;  // a second HeaderOp
      } else {
        EXPECT_EQ(vector.status.code, SUCCESS) << where;
        EXPECT_EQ(vector.position, picture.next) << where;
      }
    }
    EXPECT_GT(checked, version == 1 ? 240 : 65000);
  }
}

}  // namespace
}  // namespace pict_test
