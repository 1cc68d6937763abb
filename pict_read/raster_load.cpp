// The raster load: the first (or the requested page's) bit-map record, the
// host bitmap's palette and orders, then every row decoded and handed to the
// line callback, across as many bit-map records as the height needs.
#include <algorithm>

#include "bit_map_rows/read_buffer.h"
#include "bit_map_rows/record_rows.h"
#include "bit_map_rows/row_convert.h"
#include "kernel_io/kernel_io.h"
#include "kernel_io/opcode_data.h"
#include "pict_read/opcode_scanner.h"
#include "pict_read/page_table.h"
#include "pict_read/picture_header.h"
#include "pict_read/picture_kind.h"
#include "pict_read/quicktime_image.h"
#include "pict_read/raster_read.h"

namespace pict {
namespace {

// The palette that the host bitmap gets: the file's colour table, or the
// default of a picture without one.
void SetHostPalette(LineSink& sink, Palette& palette, bool tableRead, int32_t bitsPerPixel) {
  if (!tableRead) {
    palette.count = 0;
    if (bitsPerPixel == 1) {
      palette.count = 2;  // white, then black
      palette.red[0] = palette.green[0] = palette.blue[0] = 255;
      palette.red[1] = palette.green[1] = palette.blue[1] = 0;
    } else if (bitsPerPixel == 8) {
      palette.count = kMaxPaletteEntries;
      for (int32_t i = 0; i < kMaxPaletteEntries; ++i)
        palette.red[i] = palette.green[i] = palette.blue[i] = static_cast<uint8_t>(i);
    }
  }
  uint8_t entries[kMaxPaletteEntries * 4];
  for (int32_t i = 0; i < palette.count; ++i) {
    entries[4 * i] = palette.blue[i];
    entries[4 * i + 1] = palette.green[i];
    entries[4 * i + 2] = palette.red[i];
    entries[4 * i + 3] = 0;
  }
  sink.SetPalette(entries, palette.count);
  sink.SetColourOrder(bitsPerPixel > 8 ? PICT_COLORS_BGR : PICT_COLORS_RGB);
}

// Positions the file on the first record of the requested page and scans it.
Status FindRequestedPage(int32_t file, const RowFormat& format, LoadPlan& plan, BitMapScan& scan) {
  PageTable pages;
  RETURN_IF_FAILED(pages.Add(scan.recordOffset));
  (void)CountPages(file, scan, format, plan.height, pages);
  const int32_t page = std::clamp(plan.pageNumber, 1, pages.count());
  plan.pageNumber = page;
  RETURN_IF_FAILED(SeekTo(file, pages[page - 1]));
  scan = BitMapScan{};
  return ScanToBitMap(file, format.version, scan, ScanFrom::kBetweenBands);
}

// The row and decode buffers of a load: each holds 4 x the widest line + 16
// bytes, and at least a stored row + 16 (rows stored at bounds wider than
// the line); the decode buffer at least 4000. They grow when a later record
// stores wider rows.
struct RowBuffers {
  KernelBlock row, decode;
  int32_t rowSize = 0, decodeSize = 0;

  Status Fit(int64_t lineWidth, int32_t storedRowBytes) {
    const int64_t rowSizeWanted = std::max<int64_t>(4 * lineWidth, storedRowBytes) + kRowBufferSlack;
    if (rowSizeWanted <= rowSize) return kSuccess;
    if (rowSizeWanted > kMaxRowBufferBytes)
      return Failure(ERROR_NO_MEMORY, StatusReason::kNoMemoryForRow).WithValue(rowSizeWanted);
    const int32_t size = static_cast<int32_t>(rowSizeWanted);
    RETURN_IF_FAILED(row.Allocate(size));
    rowSize = size;
    RETURN_IF_FAILED(decode.Allocate(std::max(size, kMinimumDecodeBufferSize)));
    decodeSize = std::max(size, kMinimumDecodeBufferSize);
    return kSuccess;
  }
};

}  // namespace

namespace {

// `final` is set for a failure that no drawing reading may follow, whatever
// its code: the sink's own result, or a QuickTime image gone wrong.
Status LoadRasterPicture(LoadPlan& plan, LineSink& sink, bool* final) {
  KernelFile file;
  if (!file.Open(plan.fileName, KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ))
    return Failure(ERROR_FILE_OPEN, StatusReason::kCannotOpenForReading);
  const int32_t handle = file.handle();

  int32_t version = 2;
  RETURN_IF_FAILED(ReadPictureHeaderLenient(handle, version));
  BitMapScan scan;
  const Status found = ScanToBitMap(handle, version, scan);
  {
    QuickTimeImage image;
    ImageDecoderHandle decoder;
    const Status opened = OpenQuickTimeImage(handle, scan, image, decoder);
    if (opened.ok()) {
      // A picture that draws around its image is a drawing.
      RETURN_IF_FAILED(CheckQuickTimePictureIsImage(handle));
      // Rows may have gone to the host already: a failure is final.
      const Status delivered = DeliverQuickTimeRows(plan, sink, handle, version, scan, decoder);
      if (!delivered.ok()) *final = true;
      return delivered;
    }
    // A broken image with no bit map behind it is the picture's failure,
    // and its code says why; a bit map behind is the writer's stand-in.
    if (opened.code != ERROR_UNSUPPORTED_COMPRESSION && !found.ok()) {
      *final = true;
      return opened;
    }
  }
  RETURN_IF_FAILED(found);
  RETURN_IF_FAILED(CheckPictureIsBitMap(handle, scan));
  RowFormat format;
  RETURN_IF_FAILED(MakeRowFormat(version, plan.bitsPerPixel, plan.width, format));
  if (plan.pageCount > 1 && version == 2 && scan.isPackBitsRect)
    RETURN_IF_FAILED(FindRequestedPage(handle, format, plan, scan));
  // Failures from here on lie in a bit-map record: the current one's place
  // goes into their words.
  const BitMapScan* current = &scan;
  auto inRecord = [&current](const Status& status) { return InOpcode(status, current->opcode, current->opcodeAt); };

  Palette palette;
  RecordRows record;
  RETURN_IF_FAILED(inRecord(ReadRecordHeaderBeforeRegion(handle, scan, format, &palette, record)));
  SetHostPalette(sink, palette, palette.count > 0, format.bitsPerPixel);

  // Buffers: read-ahead, row, decode; their sizes checked before allocating.
  // A read-ahead larger than the limit only reads in larger blocks; a row
  // wider than any picture holds is not served (format/limits.h).
  const int32_t readBufferSize =
      plan.readBufferSize > 0 ? std::min(plan.readBufferSize, kMaxReadBufferSize) : kPageCountBufferSize;
  const int64_t widest = std::max<int64_t>(format.width, plan.hostWidth);
  if (widest > kMaxImageWidth) return Failure(ERROR_NO_MEMORY, StatusReason::kRowTooWide).WithValue(widest);
  KernelBlock readBlock;
  RETURN_IF_FAILED(readBlock.Allocate(readBufferSize));
  RowBuffers buffers;
  RETURN_IF_FAILED(buffers.Fit(widest, record.storedRowBytes));
  // The region comes after the palette and the buffers: a region cut short
  // leaves the host's palette and orders set, as any later failure does.
  RETURN_IF_FAILED(inRecord(SkipRecordRegion(handle, scan)));

  ReadBuffer buffer{handle, readBlock.bytes(), 0, 0};
  RETURN_IF_FAILED(inRecord(ChooseRowLayout(buffer, readBufferSize, scan, format, record)));

  const int64_t height = plan.height;
  const int64_t firstRow = plan.firstRow;
  const int64_t limit = plan.rowLimit;
  // Rows that the file cannot hold are never decoded, nor made up by a host.
  // Stored rows may be narrower than the lines (2-bit pixels): the bound
  // takes the smaller.
  RowFormat leastRows = format;
  leastRows.unpackedRowBytes = std::min(format.unpackedRowBytes, record.storedRowBytes);
  RETURN_IF_FAILED(inRecord(CheckRowsFitInFile(handle, leastRows, std::min<int64_t>(limit, record.rows))));
  ReadBufferFill(buffer, readBufferSize);
  int32_t rowsLeft = record.rows;
  BitMapScan band;
  for (int64_t next = 0; next < limit; ++next) {
    while (rowsLeft <= 0) {  // on to the next bit-map record
      RETURN_IF_FAILED(RewindToReadBuffer(buffer));
      band = BitMapScan{};
      const Status found = ScanToBitMap(handle, version, band, ScanFrom::kBetweenBands);
      if (found.code == END_OF_PICTURE) return kSuccess;
      RETURN_IF_FAILED(found);
      current = &band;
      RETURN_IF_FAILED(inRecord(ReadRecordHeader(handle, band, format, nullptr, record)));
      RETURN_IF_FAILED(buffers.Fit(widest, record.storedRowBytes));
      RETURN_IF_FAILED(inRecord(ChooseRowLayout(buffer, readBufferSize, band, format, record)));
      ReadBufferFill(buffer, readBufferSize);
      rowsLeft = record.rows;
    }
    const bool deliver = next >= firstRow;
    uint8_t* row = buffers.row.bytes();
    uint8_t* decode = buffers.decode.bytes();
    const Status rowRead = ReadRecordRow(buffer, record, deliver, decode, buffers.decodeSize, row);
    if (!rowRead.ok()) return inRecord(rowRead);
    --rowsLeft;
    if (!deliver) continue;
    const Status delivered = sink.Deliver(MakeLine(format, record, row, decode), next, height);
    if (!delivered.ok()) {
      *final = true;
      return delivered;
    }
  }
  return kSuccess;
}

}  // namespace

RasterLoad LoadRaster(LoadPlan& plan, LineSink& sink) {
  bool over = false;
  const Status loaded = LoadRasterPicture(plan, sink, &over);
  // Past the request's checks a failure is the picture's, unless it says
  // that the picture is a drawing or the file did not open (the drawing's
  // open tells why).
  const bool final = over || !(LeavesPictureToDrawing(loaded) || loaded.code == ERROR_FILE_OPEN);
  return {loaded, !loaded.ok() && !final};
}

}  // namespace pict
