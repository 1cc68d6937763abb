// Pages of a picture: several images of the same size one after another, each
// one or more PackBitsRect records whose rows add up to the picture's height.
#ifndef PICT_READ_PAGE_TABLE_H
#define PICT_READ_PAGE_TABLE_H

#include <cstdint>

#include "bit_map_rows/record_rows.h"
#include "format/limits.h"
#include "format/status.h"
#include "kernel_io/kernel_io.h"
#include "pict_read/opcode_scanner.h"

namespace pict {

// File offsets of the opcode of each page's first PackBitsRect. The table
// grows as pages are found, so that every page is counted and loadable.
class PageTable {
 public:
  int32_t count() const { return count_; }
  int32_t operator[](int32_t page) const { return Entries()[page]; }
  void SetLast(int32_t offset) { Entries()[count_ - 1] = offset; }
  Status Add(int32_t offset);

 private:
  int32_t* Entries() const { return reinterpret_cast<int32_t*>(block_.bytes()); }
  KernelBlock block_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

// Passes over the rows of a record whose header and region `record` was
// read from (the file stands on its first row), reading through `buffer`
// (whose block holds `bufferSize` bytes), and leaves the file just after its
// last row.
Status PassRecordRows(ReadBuffer& buffer, int32_t bufferSize, const BitMapScan& scan, const RowFormat& format,
                      RecordRows& record);

// Passes over `height` rows from the record at which the file stands (as the
// scan `scan` left it) and reports the file offset just after the last row;
// `pageEntry` when the picture ends before any row.
Status SkipPage(int32_t file, const BitMapScan& scan, const RowFormat& format, int32_t height, int32_t pageEntry,
                int32_t& endOffset);

// Adds the pages after the first: the file stands where `firstScan` left the
// first PackBitsRect, and `pages` holds its entry. Pages found stay in the
// table whatever the result.
Status CountPages(int32_t file, const BitMapScan& firstScan, const RowFormat& format, int32_t height, PageTable& pages);

}  // namespace pict

#endif
