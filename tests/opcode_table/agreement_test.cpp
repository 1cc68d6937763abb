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

class MemoryPicture {
 public:
  explicit MemoryPicture(const Bytes& bytes) {
    EXPECT_EQ(KernelRegisterMemoryFile("agreement.pict", bytes.data(), static_cast<int32_t>(bytes.size())), SUCCESS);
    handle_ = KernelFileOpen("agreement.pict", KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  }
  ~MemoryPicture() {
    if (handle_ >= 0) KernelFileClose(handle_);
    (void)KernelRegisterMemoryFile("agreement.pict", nullptr, 0);
  }
  int32_t handle() const { return handle_; }

 private:
  int32_t handle_ = -1;
};

struct RasterResult {
  pict::Status status;
  pict::BitMapScan scan;
};

RasterResult ScanSample(const Picture& picture, int version) {
  MemoryPicture file(picture.bytes);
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
  MemoryPicture file(picture.bytes);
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
        ASSERT_EQ(raster.status.code, END_OF_PICTURE) << where;
      } else {
        ASSERT_EQ(raster.scan.opcode, static_cast<int32_t>(opcode)) << where;  // stopped right there
        // A reserved opcode that the scan does not pass leaves the picture
        // to the drawing reader.
        if (range.raster == RasterRule::kRefuse) {
          ASSERT_EQ(raster.status.code, PICTURE_IS_DRAWING) << where;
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

}  // namespace
}  // namespace pict_test
