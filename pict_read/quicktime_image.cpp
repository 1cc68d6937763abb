#include "pict_read/quicktime_image.h"

#include <algorithm>
#include <cstring>

#include "bit_map_rows/read_buffer.h"
#include "format/file_info.h"
#include "format/limits.h"
#include "format/opcode_table.h"
#include "format/opcodes.h"
#include "format/quicktime_codecs.h"
#include "kernel_io/kernel_io.h"
#include "pict_read/page_table.h"
#include "pict_read/picture_header.h"
#include "pict_read/picture_kind.h"

namespace pict {
Status ReadQuickTimeImage(int32_t file, const BitMapScan& scan, QuickTimeImage& image) {
  return ReadQuickTimeImage(file, scan.quickTimeOffset, scan.quickTimeLength, image);
}

const char* QuickTimeCompressionName(uint32_t codec) {
  const QuickTimeCodecName* name = FindQuickTimeCodecName(codec);
  return name ? name->compression : "QuickTime";
}

Status OpenQuickTimeImage(int32_t file, const BitMapScan& scan, QuickTimeImage& image, ImageDecoderHandle& decoder) {
  if (scan.quickTimeOpcode != kOpCompressedQuickTime) return ERROR_UNSUPPORTED_COMPRESSION;
  // Without the service the picture reads as it always did.
  RETURN_IF_FAILED(decoder.Bind());
  const int32_t here = FilePosition(file);
  if (here < 0) return ERROR_FILE_READ;
  Status result = ReadQuickTimeImage(file, scan, image);
  if (result.ok()) {
    result = decoder.Open(QuickTimeSource(file, image), image.descriptionOffset, image.descriptionSize);
  }
  const Status back = SeekTo(file, here);
  return result.ok() ? back : result;
}

void SetQuickTimeInfo(const QuickTimeImage& image, const ImageDecoderHandle& decoder, int32_t height,
                      RasterDescription& description) {
  const KernelImageInfo& decoded = decoder.info();
  description.width = decoded.width;
  description.height = height;
  description.bitsPerPixel = decoded.bitsPerPixel;
  description.colorOrder = PICT_COLORS_BGR;
  description.pageCount = 1;
  description.pageNumber = 1;
  description.compression = QuickTimeCompressionName(image.codec);
}

namespace {

// Passes over a bit-map record that the scan stopped at: its header, its
// region and its rows, read by their counts. The row width follows from
// rowBytes and the depth. `destination` receives its dstRect.
Status PassBitMapRecord(int32_t file, int32_t version, const BitMapScan& scan, PictRect* destination = nullptr) {
  int64_t depth = int64_t{scan.depthFactor1} * scan.depthFactor2;
  if (depth == 15) depth = 16;
  if (depth <= 0 || depth > 32 || scan.rowBytes <= 0) return ERROR_FILE_READ;
  const int32_t width = static_cast<int32_t>(depth == 24 ? scan.rowBytes / 4 : scan.rowBytes * 8 / depth);
  RowFormat format;
  RecordRows record;
  RETURN_IF_FAILED(MakeRowFormat(version, static_cast<int32_t>(depth), std::max(width, 1), format));
  RETURN_IF_FAILED(ReadRecordHeader(file, scan, format, nullptr, record));
  if (destination) *destination = record.destination;
  KernelBlock block;
  RETURN_IF_FAILED(block.Allocate(kPageCountBufferSize));
  ReadBuffer buffer{file, block.bytes(), 0, 0};
  return PassRecordRows(buffer, kPageCountBufferSize, scan, format, record);
}

int32_t Signed(int32_t coordinate) { return static_cast<int16_t>(static_cast<uint16_t>(coordinate)); }

// The next opcode, at an even offset in a version-2 picture.
Status ReadOpcode(int32_t file, int32_t version, uint16_t& opcode) {
  uint8_t bytes[2];
  if (version == 1) {
    RETURN_IF_FAILED(ReadExact(file, bytes, 1));
    opcode = bytes[0];
    return kSuccess;
  }
  const int32_t position = FilePosition(file);
  if (position < 0) return ERROR_FILE_READ;
  if (position % 2 != 0) RETURN_IF_FAILED(SeekBy(file, 1));
  RETURN_IF_FAILED(ReadExact(file, bytes, 2));
  opcode = LoadU16Unchecked(bytes);
  return kSuccess;
}

// Where the line path delivers a band: the whole image, pixel for pixel,
// across the frame from `top`.
bool IsBand(const QuickTimeImage& image, const QuickTimePlacement& place, const PictRect& frame, int64_t top) {
  const PictRect at = place.Rounded();
  return !place.turned && place.part.top == 0 && place.part.left == 0 && place.part.bottom == image.height &&
         place.part.right == image.width && place.right - place.left == image.width &&
         place.bottom - place.top == image.height && at.left == frame.left && at.right == frame.right && at.top == top;
}

// The opcode's mask region shows all of the image: there is none, or it is
// a rectangle that holds the image's place.
Status MaskShowsAll(int32_t file, const QuickTimeImage& image, const PictRect& place, bool& showsAll) {
  showsAll = image.maskSize == 0;
  if (showsAll) return kSuccess;
  RETURN_IF_FAILED(SeekTo(file, image.maskOffset));
  return RegionShowsAll(file, place, showsAll);
}

// The walk of CheckQuickTimePictureIsImage from the picture's first opcode.
Status WalkQuickTimePicture(int32_t file) {
  PictureHeader header;
  RETURN_IF_FAILED(ReadPictureHeader(file, header));
  const int32_t version = header.version;
  const PictRect frame{Signed(header.frame.top), Signed(header.frame.left), Signed(header.frame.bottom),
                       Signed(header.frame.right)};
  int64_t coveredTo = frame.top;
  bool imageSeen = false;
  QuickTimeStandIn standIn;
  for (;;) {
    uint16_t opcode = 0;
    RETURN_IF_FAILED(ReadOpcode(file, version, opcode));
    const OpcodeRange& range = FindOpcodeRange(opcode);
    if (opcode == kOpEndOfPicture) return imageSeen && coveredTo == frame.bottom ? kSuccess : PICTURE_IS_DRAWING;
    if (opcode == kOpCompressedQuickTime) {
      uint8_t length[4];
      RETURN_IF_FAILED(ReadExact(file, length, 4));
      const int32_t offset = FilePosition(file);
      if (offset < 0) return ERROR_FILE_READ;
      QuickTimeImage image;
      RETURN_IF_FAILED(ReadQuickTimeImage(file, offset, LoadU32Unchecked(length), image));
      const QuickTimePlacement place = PlaceQuickTimeImage(image);
      bool showsAll = false;
      RETURN_IF_FAILED(MaskShowsAll(file, image, place.Rounded(), showsAll));
      if (!showsAll || !IsBand(image, place, frame, coveredTo)) return PICTURE_IS_DRAWING;
      coveredTo += image.height;
      imageSeen = true;
      standIn = ExpectStandIn(place.Rounded());
      RETURN_IF_FAILED(SeekTo(file, image.dataOffset + image.dataSize));
    } else if (range.data == OpcodeData::kBitMap) {
      // Stopped at again by the scan, which reads its fields.
      RETURN_IF_FAILED(SeekBy(file, version == 1 ? -1 : -2));
      BitMapScan scan;
      RETURN_IF_FAILED(ScanToBitMap(file, version, scan, ScanFrom::kBetweenBands));
      PictRect destination;
      RETURN_IF_FAILED(PassBitMapRecord(file, version, scan, &destination));
      if (!TakeStandInBitMap(standIn, destination)) return PICTURE_IS_DRAWING;
    } else if (range.data == OpcodeData::kCountLast) {  // text
      uint8_t record[8 + 255];
      RETURN_IF_FAILED(ReadExact(file, record, range.size));
      const uint8_t count = record[range.size - 1];
      RETURN_IF_FAILED(ReadExact(file, record + range.size, count));
      if (!TakeStandInText(standIn, opcode, record, static_cast<size_t>(range.size) + count)) return PICTURE_IS_DRAWING;
    } else if (DrawsShapeOrText(opcode)) {
      return PICTURE_IS_DRAWING;
    } else {
      RETURN_IF_FAILED(PassOpcodeData(file, version, opcode));
    }
  }
}

}  // namespace

Status CheckQuickTimePictureIsImage(int32_t file) {
  const int32_t back = FilePosition(file);
  if (back < 0) return ERROR_FILE_READ;
  Status walked = WalkQuickTimePicture(file);
  // A walk that failed at the end of the file (a picture cut short) leaves
  // the picture to the line path, which delivers what came; a read that
  // failed inside the file is the picture's failure.
  if (!walked.ok() && walked.code != PICTURE_IS_DRAWING) walked = FailureOfAPass(file, walked);
  RETURN_IF_FAILED(SeekTo(file, back));
  return walked;
}

bool FindNextQuickTimeBand(int32_t file, int32_t version, const BitMapScan& scan, BitMapScan& band) {
  const int64_t end = int64_t{scan.quickTimeOffset} + scan.quickTimeLength;
  if (end > INT32_MAX || !SeekTo(file, static_cast<int32_t>(end)).ok()) return false;
  // Each pass stops at a bit map: the stand-in of the band just read, which
  // is passed over, or the one behind the next band.
  for (;;) {
    band = BitMapScan{};
    const Status found = ScanToBitMap(file, version, band, ScanFrom::kBetweenBands);
    if (band.quickTimeOpcode == kOpCompressedQuickTime) return true;
    if (!found.ok() || !PassBitMapRecord(file, version, band).ok()) return false;
  }
}

int32_t QuickTimeBandsHeight(int32_t file, int32_t version, const BitMapScan& scan, const QuickTimeImage& first) {
  int64_t height = first.height;
  BitMapScan current = scan;
  BitMapScan band;
  QuickTimeImage image;
  while (height < kMaxImageWidth && FindNextQuickTimeBand(file, version, current, band) &&
         ReadQuickTimeImage(file, band, image).ok() && image.width == first.width) {
    height += image.height;
    current = band;
  }
  return static_cast<int32_t>(std::min<int64_t>(height, kMaxImageWidth));
}

Status DeliverQuickTimeRows(const LoadPlan& plan, LineSink& sink, int32_t file, int32_t version, const BitMapScan& scan,
                            ImageDecoderHandle& decoder) {
  const int32_t bits = plan.bitsPerPixel;
  if (bits != 24 && bits != 32) return ERROR_INVALID_REQUEST;
  sink.SetPalette(nullptr, 0);
  sink.SetColourOrder(PICT_COLORS_BGR);

  const int64_t widest = std::max<int64_t>({plan.width, decoder.info().width, plan.hostWidth});
  if (widest > kMaxImageWidth) return ERROR_NO_MEMORY;
  KernelBlock decoded, line;
  RETURN_IF_FAILED(decoded.Allocate(static_cast<int32_t>(4 * widest)));
  RETURN_IF_FAILED(line.Allocate(static_cast<int32_t>(4 * widest + kRowBufferSlack)));
  std::memset(line.bytes(), 0, static_cast<size_t>(line.size()));

  const int32_t toSize = bits / 8;
  const int64_t height = plan.height;
  const int64_t firstRow = plan.firstRow;
  const int64_t limit = plan.rowLimit;
  BitMapScan band = scan;
  int64_t next = 0;
  for (;;) {
    const KernelImageInfo& image = decoder.info();
    const int32_t pixels = std::max(0, std::min(plan.width, image.width));
    const int32_t fromSize = image.bitsPerPixel / 8;
    for (int32_t y = 0; y < image.height && next < limit; ++y, ++next) {
      RETURN_IF_FAILED(decoder.ReadRow(decoded.bytes(), decoded.size()));
      if (next < firstRow) continue;
      const uint8_t* from = decoded.bytes();
      uint8_t* to = line.bytes();
      if (fromSize == toSize) {
        std::memcpy(to, from, static_cast<size_t>(pixels) * toSize);
      } else {
        for (int32_t i = 0; i < pixels; ++i, from += fromSize, to += toSize) {
          std::memcpy(to, from, 3);
          if (toSize == 4) to[3] = 0xFF;  // opaque where the image has no alpha
        }
      }
      RETURN_IF_FAILED(sink.Deliver(line.bytes(), next, height));
    }
    if (next >= limit) return kSuccess;
    // On to the band below; the image ends where no band follows.
    BitMapScan below;
    QuickTimeImage image2;
    if (!FindNextQuickTimeBand(file, version, band, below)) return kSuccess;
    if (!OpenQuickTimeImage(file, below, image2, decoder).ok()) return kSuccess;
    band = below;
  }
}

}  // namespace pict
