#include "pict_read/page_table.h"

#include <cstring>

#include "format/opcodes.h"

namespace pict {
namespace {

constexpr int32_t kInitialPageCapacity = 10;

enum class NextBytes { kNewPage, kEnd, kOther };

// Looks at the two bytes at the file's position and leaves the position.
Status PeekOpcodeBytes(int32_t file, NextBytes& next) {
  uint8_t bytes[2];
  RETURN_IF_FAILED(ReadExact(file, bytes, 2));
  RETURN_IF_FAILED(SeekBy(file, -2));
  if (bytes[0] == 0x00 && bytes[1] == kOpPackBitsRect)
    next = NextBytes::kNewPage;
  else if (bytes[0] == 0x00 && bytes[1] == kOpEndOfPicture)
    next = NextBytes::kEnd;
  else
    next = NextBytes::kOther;
  return kSuccess;
}

// Passing a record's rows: packed rows of at least kLongRowBytes are passed
// by reading their counts and seeking over the rest. Fills are sized by the
// rows met: after a row longer than kRowsFillBytes the next count is read
// through a small fill (a long row follows a long row), after a shorter one
// through a fill that holds several rows.
constexpr int32_t kLongRowBytes = 2048;
constexpr int32_t kSmallFillBytes = 256;
constexpr int32_t kRowsFillBytes = 4096;

// Passes n bytes from the buffer's position: inside the buffer, or by a seek
// beyond it and a fresh fill. Bytes beyond the end of the file fill nothing,
// and the next read fails.
Status SkipBufferedBytes(ReadBuffer& buffer, int32_t n) {
  const uint32_t held = buffer.filledCount - buffer.position;
  if (static_cast<uint32_t>(n) < held) {
    buffer.position += static_cast<uint32_t>(n);
    return kSuccess;
  }
  const uint32_t beyond = static_cast<uint32_t>(n) - held;
  if (beyond > 0) RETURN_IF_FAILED(SeekBy(buffer.handle, static_cast<int32_t>(beyond)));
  ReadBufferFill(buffer, n > kRowsFillBytes ? kSmallFillBytes : kRowsFillBytes);
  return kSuccess;
}

}  // namespace

Status PageTable::Add(int32_t offset) {
  if (count_ == capacity_) {
    const int64_t capacity = capacity_ == 0 ? kInitialPageCapacity : 2 * static_cast<int64_t>(capacity_);
    if (capacity * 4 > INT32_MAX) return ERROR_NO_MEMORY;
    KernelBlock larger;
    RETURN_IF_FAILED(larger.Allocate(static_cast<int32_t>(capacity * 4)));
    if (count_ > 0) std::memcpy(larger.bytes(), block_.bytes(), static_cast<size_t>(count_) * 4);
    block_ = std::move(larger);
    capacity_ = static_cast<int32_t>(capacity);
  }
  Entries()[count_++] = offset;
  return kSuccess;
}

Status PassRecordRows(ReadBuffer& buffer, int32_t bufferSize, const BitMapScan& scan, const RowFormat& format,
                      RecordRows& record) {
  RETURN_IF_FAILED(ChooseRowLayout(buffer, bufferSize, scan, format, record));
  const RowLayout& layout = record.layout;
  // Unpacked rows are one seek from where ChooseRowLayout left the file.
  if (!layout.packed) {
    const int64_t rowsBytes = int64_t{record.rows} * layout.stride;
    if (rowsBytes > INT32_MAX) return ERROR_FILE_READ;
    return SeekBy(buffer.handle, static_cast<int32_t>(rowsBytes));
  }
  ReadBufferFill(buffer, record.storedRowBytes >= kLongRowBytes ? kRowsFillBytes : bufferSize);
  for (int32_t row = 0; row < record.rows; ++row) {
    int32_t count = 0;
    RETURN_IF_FAILED(ReadPackedCount(buffer, record.storedRowBytes, layout.countWidth, count));
    RETURN_IF_FAILED(SkipBufferedBytes(buffer, count));
  }
  return RewindToReadBuffer(buffer);
}

Status SkipPage(int32_t file, const BitMapScan& scan, const RowFormat& format, int32_t height, int32_t pageEntry,
                int32_t& endOffset) {
  RecordRows record;
  RETURN_IF_FAILED(ReadRecordHeader(file, scan, format, nullptr, record));
  KernelBlock block;
  RETURN_IF_FAILED(block.Allocate(kPageCountBufferSize));
  ReadBuffer buffer{file, block.bytes(), 0, 0};
  RETURN_IF_FAILED(ChooseRowLayout(buffer, kPageCountBufferSize, scan, format, record));
  ReadBufferFill(buffer, kPageCountBufferSize);

  int32_t rowsLeft = record.rows;
  for (int32_t row = 0; row < height; ++row) {
    while (rowsLeft <= 0) {
      const int32_t offset = ReadBufferFileOffset(buffer);
      RETURN_IF_FAILED(RewindToReadBuffer(buffer));
      BitMapScan next;
      const Status found = ScanToBitMap(file, format.version, next, ScanFrom::kBetweenBands);
      if (found.code == END_OF_PICTURE) {
        endOffset = row > 0 ? offset : pageEntry;
        return kSuccess;
      }
      RETURN_IF_FAILED(found);
      RETURN_IF_FAILED(ReadRecordHeader(file, next, format, nullptr, record));
      RETURN_IF_FAILED(ChooseRowLayout(buffer, kPageCountBufferSize, next, format, record));
      ReadBufferFill(buffer, kPageCountBufferSize);
      rowsLeft = record.rows;
    }
    RETURN_IF_FAILED(ReadRecordRow(buffer, record, false, nullptr, 0, nullptr));
    --rowsLeft;
  }
  endOffset = ReadBufferFileOffset(buffer);
  return endOffset < 0 ? Status(ERROR_FILE_READ) : kSuccess;
}

Status CountPages(int32_t file, const BitMapScan& firstScan, const RowFormat& format, int32_t height,
                  PageTable& pages) {
  BitMapScan scan = firstScan;
  for (bool first = true;; first = false) {
    if (!first) {
      scan = BitMapScan{};
      scan.recordOffset = pages[pages.count() - 1];
      RETURN_IF_FAILED(ScanToBitMap(file, format.version, scan, ScanFrom::kBetweenBands));
      pages.SetLast(scan.recordOffset);
    }
    const int32_t entry = pages[pages.count() - 1];
    int32_t end = 0;
    RETURN_IF_FAILED(SkipPage(file, scan, format, height, entry, end));
    if (end <= entry) return kSuccess;  // no progress
    RETURN_IF_FAILED(SeekTo(file, end));
    NextBytes next = NextBytes::kOther;
    RETURN_IF_FAILED(PeekOpcodeBytes(file, next));
    if (next == NextBytes::kEnd) return kSuccess;
    if (next == NextBytes::kOther) {  // maybe a pad byte first
      RETURN_IF_FAILED(SeekBy(file, 1));
      RETURN_IF_FAILED(PeekOpcodeBytes(file, next));
      if (next != NextBytes::kNewPage) return kSuccess;
    }
    RETURN_IF_FAILED(pages.Add(end));
  }
}

}  // namespace pict
