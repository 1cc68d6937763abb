#include "pict_read/picture_kind.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "format/big_endian.h"
#include "kernel_io/file_identity.h"
#include "kernel_io/kernel_io.h"
#include "kernel_io/opcode_data.h"
#include "pict_read/page_table.h"
#include "pict_read/picture_header.h"

namespace pict {
namespace {

constexpr int32_t kDitherFlag = 0x40;
constexpr int32_t kRectangularRegionSize = 10;  // size and bounding box

int32_t Signed(int32_t coordinate) { return static_cast<int16_t>(static_cast<uint16_t>(coordinate)); }
PictRect Signed(const PictRect& r) { return {Signed(r.top), Signed(r.left), Signed(r.bottom), Signed(r.right)}; }

// Where a record's pixels go, in QuickDraw's signed coordinates, as the
// drawing reader places them.
struct Placement {
  PictRect source;
  PictRect destination;
  int32_t mode = 0;

  explicit Placement(const RecordRows& record)
      : source(Signed(record.source)), destination(Signed(record.destination)), mode(record.mode) {}
  bool Copies() const { return (mode & ~kDitherFlag) == 0; }
  bool SpansWidth(const PictRect& frame) const {
    return destination.left <= frame.left && destination.right >= frame.right;
  }
  // QuickDraw stretches srcRect onto dstRect: pixels of another size than
  // the frame's are a drawing's to scale.
  bool Scales() const {
    return RectWidth(source) != RectWidth(destination) || RectHeight(source) != RectHeight(destination);
  }
};

// The lines as the raster reading makes them: a plain bit map's srcRect
// wide, else the frame's width; 15-bit pixels in 16, 2-bit in 4. False for a
// depth or size that the raster reading refuses: that is its to report.
bool MakeLineFormat(const PictureHeader& header, const BitMapScan& scan, RowFormat& format) {
  const int64_t depth = int64_t{scan.depthFactor1} * scan.depthFactor2;
  if (depth > 32) return false;
  const bool plainBitMap = header.version == 1 || scan.bitMapInVersion2;
  const int32_t width = plainBitMap ? RectWidth(scan.imageRect) : RectWidth(header.frame);
  const int32_t bits = depth == 15 ? 16 : depth == 2 ? 4 : static_cast<int32_t>(depth);
  return MakeRowFormat(header.version, bits, width, format).ok();
}

// Whether a record's mask region (BitsRgn, PackBitsRgn, DirectBitsRgn) lets
// all of its dstRect show: none, or a rectangular region (size 10) that
// holds the rectangle. Reads the region's head from where the file stands
// and leaves the file there.
Status MaskShowsAll(int32_t file, const BitMapScan& scan, const PictRect& destination, bool& showsAll) {
  showsAll = true;
  if (!scan.hasRegion && scan.opcode != kOpDirectBitsRgn) return kSuccess;
  return RegionShowsAll(file, destination, showsAll);
}

}  // namespace

Status RegionShowsAll(int32_t file, const PictRect& rect, bool& showsAll) {
  uint8_t head[kRectangularRegionSize];
  RETURN_IF_FAILED(ReadExact(file, head, kRectangularRegionSize));
  RETURN_IF_FAILED(SeekBy(file, -kRectangularRegionSize));
  BigEndianReader reader(head, kRectangularRegionSize);
  uint16_t size = 0;
  PictRect box;
  if (!reader.ReadU16(size) || !reader.ReadRectSigned(box)) return ERROR_FILE_READ;
  showsAll = size == kRectangularRegionSize && box.top <= rect.top && box.left <= rect.left &&
             box.bottom >= rect.bottom && box.right >= rect.right;
  return kSuccess;
}

namespace {

// Passes the region and rows of the record whose header `record` holds.
Status PassRecordRest(ReadBuffer& buffer, const BitMapScan& scan, const RowFormat& format, RecordRows& record) {
  RETURN_IF_FAILED(SkipRecordRegion(buffer.handle, scan));
  return PassRecordRows(buffer, kPageCountBufferSize, scan, format, record);
}

// What the line-by-line path delivers: one bit map, or the bands of one,
// placed pixel for pixel from the frame's top-left corner across its width,
// with nothing drawn around them. A bit map short of the frame's bottom is
// delivered as it is, the rows that it holds (the raster reading's own size
// stays the picture's). The width may be picFrame's where an extended
// header's source rectangle is wider than the picture's pixels. Bands
// follow on down the frame without a gap; once the frame is covered, only
// the bands of the next page, from its top, may follow. Over drawing before
// it the image must copy and cover the whole frame. Anything else is
// drawing: a bit map scaled or placed inside the frame, narrower than it,
// captions or a second image over it, a mask that hides some of it. A file
// that breaks off after the first record's head is the raster reading's to
// report, with the rows that came.
Status CheckRecords(int32_t file, const PictureHeader& header, const PictRect& frame, const RowFormat& format,
                    const BitMapScan& first) {
  RecordRows record;
  RETURN_IF_FAILED(
      InOpcode(ReadRecordHeaderBeforeRegion(file, first, format, nullptr, record), first.opcode, first.opcodeAt));
  const Placement placement(record);
  const bool anchored =
      !placement.Scales() && placement.destination.left <= frame.left && placement.destination.top <= frame.top;
  const bool spans = placement.SpansWidth(frame) || (header.extended && placement.SpansWidth(Signed(header.picFrame)));
  if (!anchored || !spans || (first.passedDrawing && !placement.Copies())) return PICTURE_IS_DRAWING;
  bool showsAll = true;
  if (const Status mask = MaskShowsAll(file, first, placement.destination, showsAll); !mask.ok())
    return FailureOfAPass(file, mask);
  if (!showsAll) return PICTURE_IS_DRAWING;
  // Nor is a picture read through whose file cannot hold its rows.
  if (!CheckRowsFitInFile(file, format, std::min(record.rows, RectHeight(frame))).ok()) return kSuccess;
  KernelBlock block;
  RETURN_IF_FAILED(block.Allocate(kPageCountBufferSize));
  ReadBuffer buffer{file, block.bytes(), 0, 0};
  int32_t coveredTo = placement.destination.bottom;
  BitMapScan scan = first;
  for (;;) {
    if (const Status passed = PassRecordRest(buffer, scan, format, record); !passed.ok())
      return FailureOfAPass(file, passed);
    BitMapScan next;
    const Status found = ScanToBitMap(file, header.version, next, ScanFrom::kBetweenBands);
    if (next.passedDrawing || found.code == PICTURE_IS_DRAWING) return PICTURE_IS_DRAWING;
    // A bit map short of the frame's bottom ends where its rows end, unless
    // drawing before it shows below.
    if (found.code == END_OF_PICTURE)
      return first.passedDrawing && coveredTo < frame.bottom ? PICTURE_IS_DRAWING : kSuccess;
    if (!found.ok()) return FailureOfAPass(file, found);
    if (const Status head = ReadRecordHeaderBeforeRegion(file, next, format, nullptr, record); !head.ok())
      return FailureOfAPass(file, head);
    const Placement band(record);
    const PictRect& to = band.destination;
    if (const Status mask = MaskShowsAll(file, next, to, showsAll); !mask.ok()) return FailureOfAPass(file, mask);
    if (!band.Copies() || band.Scales() || !band.SpansWidth(frame) || !showsAll) return PICTURE_IS_DRAWING;
    if (coveredTo >= frame.bottom) {
      // Once the frame is covered, what follows can only be the next page,
      // starting at the frame's top.
      if (to.top > frame.top) return PICTURE_IS_DRAWING;
      coveredTo = to.bottom;
    } else {
      if (to.top > coveredTo) return PICTURE_IS_DRAWING;
      coveredTo = std::max(coveredTo, to.bottom);
    }
    scan = next;
  }
}

}  // namespace

Status FailureOfAPass(int32_t file, const Status& failed) {
  const int32_t position = FilePosition(file);
  const int32_t size = FileSize(file);
  if (position < 0 || size < 0 || position >= size) return kSuccess;
  return failed;
}

namespace {

// The verdicts of the last pictures checked: a host describes a picture and
// then loads it, and the check, a pass over every row, is made once for
// both. Only what the picture itself decides is kept, never a failure.
class KindVerdicts {
 public:
  bool Find(const PictureIdentity& identity, Status& verdict) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& entry : entries_) {
      if (entry.used && entry.identity == identity) {
        verdict = entry.verdict;
        return true;
      }
    }
    return false;
  }
  void Keep(const PictureIdentity& identity, const Status& verdict) {
    if (!verdict.ok() && verdict.code != PICTURE_IS_DRAWING) return;
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[next_] = Entry{true, identity, verdict};
    next_ = (next_ + 1) % entries_.size();
  }

 private:
  struct Entry {
    bool used = false;
    PictureIdentity identity;
    Status verdict;
  };
  std::mutex mutex_;
  std::array<Entry, 16> entries_{};
  size_t next_ = 0;
};

KindVerdicts& Verdicts() {
  static KindVerdicts verdicts;
  return verdicts;
}

Status CheckPictureOnce(int32_t file, const BitMapScan& scan);

}  // namespace

// The pass over a record of fewer bytes than this costs less than telling
// its file again would.
constexpr int64_t kVerdictWorthKeeping = 1 << 20;

Status CheckPictureIsBitMap(int32_t file, const BitMapScan& scan) {
  PictureIdentity identity;
  const int64_t recordBytes = int64_t{scan.rowBytes} * (int64_t{scan.bounds.bottom} - scan.bounds.top);
  const bool identified = recordBytes >= kVerdictWorthKeeping && IdentifyPicture(file, identity);
  Status verdict;
  if (identified && Verdicts().Find(identity, verdict)) return verdict;
  verdict = CheckPictureOnce(file, scan);
  if (identified) Verdicts().Keep(identity, verdict);
  return verdict;
}

namespace {

Status CheckPictureOnce(int32_t file, const BitMapScan& scan) {
  const int32_t position = FilePosition(file);
  if (position < 0) return ERROR_FILE_READ;
  PictureHeader header;
  bool marksMissing = false;
  const Status readHeader = ReadPictureHeader(file, header, &marksMissing);
  RETURN_IF_FAILED(SeekTo(file, position));
  // A header that only the lenient reading takes keeps the line-by-line path;
  // a read that failed is the picture's failure.
  if (!readHeader.ok()) return marksMissing ? kSuccess : readHeader;
  // Direct records in a version-1 picture keep it too.
  if (header.version == 1 && IsDirectRecord(scan.opcode)) return kSuccess;
  // The records are placed by QuickDraw's signed coordinates, the drawing
  // reader's: a frame of no size even so is the raster reading's to refuse.
  const PictRect frame = Signed(header.frame);
  if (frame.right <= frame.left || frame.bottom <= frame.top) return kSuccess;
  // A frame that has a size only in signed coordinates (one above v = 0, as
  // drawings were written) has none for the raster reading: the drawing
  // reader places its bit maps.
  const PictRect& unsignedFrame = header.frame;
  if (unsignedFrame.right <= unsignedFrame.left || unsignedFrame.bottom <= unsignedFrame.top) return PICTURE_IS_DRAWING;
  RowFormat format;
  if (!MakeLineFormat(header, scan, format)) return kSuccess;
  const Status kind = CheckRecords(file, header, frame, format, scan);
  RETURN_IF_FAILED(SeekTo(file, position));
  return kind;
}

}  // namespace

}  // namespace pict
