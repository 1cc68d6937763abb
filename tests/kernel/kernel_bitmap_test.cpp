// Bitmaps of the kernel: the record's fields, storage and its refusals, rows
// stored bottom line first, palette, fill, and the drawing context whose
// cairo drawing lands in the rows.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_host.h"
#include "support/test_host.h"

namespace {

// The record size a caller gives: 164 bytes on i386.
constexpr int32_t kRecordSize = sizeof(BitmapHandle);

using pict_test::FillPattern;
using pict_test::KernelLeakCheck;
using Row = std::vector<uint8_t>;

// A zeroed record of the caller's own, set up and released by the kernel.
struct LocalBitmap {
  BitmapHandle record{};
  LocalBitmap(int32_t width, int32_t height, int32_t bitsPerPixel) {
    KernelInitBitmap(&record, sizeof record, width, height, bitsPerPixel);
  }
  LocalBitmap(const LocalBitmap&) = delete;
  LocalBitmap& operator=(const LocalBitmap&) = delete;
  ~LocalBitmap() { KernelReleaseBitmap(&record); }
  BitmapHandle* get() { return &record; }
};

Row GetRow(BitmapHandle* bitmap, int32_t row, int32_t count, uint8_t fill = 0xCC) {
  Row bytes(static_cast<size_t>(count), fill);
  KernelGetBitmapRow(bitmap, bytes.data(), row, count);
  return bytes;
}

struct LineCase {
  int32_t width;
  int32_t bitsPerPixel;
  int32_t bytesPerLine;
};

class KernelBitmapLine : public testing::TestWithParam<LineCase> {};

TEST_P(KernelBitmapLine, RowsArePaddedToFourBytes) {
  const LineCase& c = GetParam();
  LocalBitmap bitmap(c.width, 2, c.bitsPerPixel);
  EXPECT_EQ(bitmap.record.bytesPerLine, c.bytesPerLine);
  ASSERT_EQ(KernelAllocateBitmap(bitmap.get(), 1), SUCCESS);
  EXPECT_EQ(bitmap.record.kernelPixelBytes, c.bytesPerLine * 2);
}

INSTANTIATE_TEST_SUITE_P(Depths, KernelBitmapLine,
                         testing::Values(LineCase{3, 24, 12}, LineCase{4, 24, 12}, LineCase{5, 24, 16},
                                         LineCase{1, 1, 4}, LineCase{32, 1, 4}, LineCase{33, 1, 8}, LineCase{9, 4, 8},
                                         LineCase{3, 8, 4}, LineCase{5, 8, 8}, LineCase{3, 16, 8}, LineCase{3, 32, 12},
                                         LineCase{0, 24, 0}),
                         [](const testing::TestParamInfo<LineCase>& info) {
                           return "Width" + std::to_string(info.param.width) + "At" +
                                  std::to_string(info.param.bitsPerPixel);
                         });

TEST(KernelBitmap, InitSetsTheRecordAndKeepsTheCallersFields) {
  BitmapHandle record;
  FillPattern(record);
  record.colorOrder = 1;
  record.xResolution = 0;
  record.yResolution = 300;
  KernelInitBitmap(&record, kRecordSize, 3, 2, 24);
  EXPECT_EQ(record.kernelRecordSize, kRecordSize);
  EXPECT_EQ(record.width, 3);
  EXPECT_EQ(record.height, 2);
  EXPECT_EQ(record.bitsPerPixel, 24);
  EXPECT_EQ(record.bytesPerLine, 12);
  EXPECT_EQ(record.rowOrder, 4);
  EXPECT_EQ(record.colorOrder, 1);
  EXPECT_EQ(record.xResolution, 72);
  EXPECT_EQ(record.yResolution, 300);
  EXPECT_EQ(record.colorCount, 0);
  // Whatever the kernel's fields held before, there is no storage yet.
  EXPECT_EQ(record.kernelPixels, nullptr);
  EXPECT_EQ(record.kernelPalette, nullptr);
  EXPECT_EQ(record.kernelContext, nullptr);
  KernelReleaseBitmap(&record);
}

TEST(KernelBitmap, InitRefusesARecordTooSmall) {
  BitmapHandle record{};
  KernelInitBitmap(&record, 100, 3, 2, 24);
  EXPECT_EQ(record.width, 0);
  EXPECT_EQ(KernelAllocateBitmap(&record, 1), ERROR_INVALID_REQUEST);
  KernelInitBitmap(nullptr, kRecordSize, 3, 2, 24);  // no crash
}

TEST(KernelBitmap, AllocateRefusesWhatItCannotServe) {
  KernelLeakCheck leaks;
  BitmapHandle zeroed{};
  EXPECT_EQ(KernelAllocateBitmap(&zeroed, 1), ERROR_INVALID_REQUEST) << "not set up by the kernel";
  EXPECT_EQ(KernelAllocateBitmap(nullptr, 1), ERROR_INVALID_REQUEST);

  struct Refusal {
    int32_t width, height, bitsPerPixel;
  };
  for (const Refusal& r : {Refusal{-1, 2, 24}, Refusal{2, -1, 24}, Refusal{2, 2, 7}, Refusal{2, 2, 0},
                           Refusal{100000, 100000, 32},   // 40 GB
                           Refusal{INT32_MAX, 1, 32},     // a row beyond 32 bits
                           Refusal{16384, 16385, 32}}) {  // just over 1 GiB
    SCOPED_TRACE(testing::Message() << r.width << "x" << r.height << "x" << r.bitsPerPixel);
    LocalBitmap bitmap(r.width, r.height, r.bitsPerPixel);
    EXPECT_EQ(KernelAllocateBitmap(bitmap.get(), 1), ERROR_INVALID_REQUEST);
    EXPECT_EQ(bitmap.record.kernelPixels, nullptr);
  }
  LocalBitmap bitmap(2, 2, 24);
  EXPECT_EQ(KernelAllocateBitmap(bitmap.get(), 2), ERROR_INVALID_REQUEST);
}

TEST(KernelBitmap, AllocateGivesZeroedAccountedStorage) {
  KernelLeakCheck leaks;
  const int32_t live = KernelLiveBlockCount();
  LocalBitmap bitmap(5, 3, 24);
  ASSERT_EQ(KernelAllocateBitmap(bitmap.get(), 1), SUCCESS);
  EXPECT_EQ(KernelLiveBlockCount(), live + 1);
  for (int32_t row = 0; row < 3; ++row) EXPECT_EQ(GetRow(bitmap.get(), row, 16), Row(16, 0));
  // A second allocation replaces the first.
  ASSERT_EQ(KernelAllocateBitmap(bitmap.get(), 1), SUCCESS);
  EXPECT_EQ(KernelLiveBlockCount(), live + 1);
}

TEST(KernelBitmap, ArmedFailureOfTheStorageIsNoMemory) {
  KernelLeakCheck leaks;
  LocalBitmap bitmap(5, 3, 24);
  KernelArmAllocFailure(1);
  EXPECT_EQ(KernelAllocateBitmap(bitmap.get(), 1), ERROR_NO_MEMORY);
  EXPECT_EQ(bitmap.record.kernelPixels, nullptr);
}

TEST(KernelBitmap, EmptyBitmapIsValid) {
  KernelLeakCheck leaks;
  LocalBitmap wide(0, 3, 24);
  LocalBitmap flat(3, 0, 24);
  ASSERT_EQ(KernelAllocateBitmap(wide.get(), 1), SUCCESS);
  ASSERT_EQ(KernelAllocateBitmap(flat.get(), 1), SUCCESS);
  EXPECT_EQ(GetRow(flat.get(), 0, 4), Row(4, 0xCC)) << "no rows to copy";
  KernelFillBitmap(flat.get(), 0x123456);
  // A drawing of height 0 still renders (and delivers nothing).
  HDC context = KernelCreateBitmapDC(flat.get());
  EXPECT_NE(context, nullptr);
  KernelDeleteBitmapDC(context);
}

TEST(KernelBitmap, StoredRowZeroIsTheBottomLineAndCopiesAreBounded) {
  KernelLeakCheck leaks;
  LocalBitmap bitmap(2, 3, 24);  // 8 bytes a row
  ASSERT_EQ(KernelAllocateBitmap(bitmap.get(), 1), SUCCESS);
  EXPECT_EQ(bitmap.record.rowOrder, 4);
  for (int32_t row = 0; row < 3; ++row) std::memset(KernelBitmapRow(bitmap.get(), row), 0x10 * (row + 1), 8);
  KernelAccessBitmap(bitmap.get());
  EXPECT_EQ(GetRow(bitmap.get(), 0, 8), Row(8, 0x10));
  EXPECT_EQ(GetRow(bitmap.get(), 2, 8), Row(8, 0x30));
  // At most bytesPerLine bytes, and no more than asked.
  EXPECT_EQ(GetRow(bitmap.get(), 1, 12), (Row{0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xCC, 0xCC, 0xCC, 0xCC}));
  EXPECT_EQ(GetRow(bitmap.get(), 1, 3), Row(3, 0x20));
  // Rows out of range copy nothing.
  EXPECT_EQ(GetRow(bitmap.get(), 3, 8), Row(8, 0xCC));
  EXPECT_EQ(GetRow(bitmap.get(), -1, 8), Row(8, 0xCC));
  KernelGetBitmapRow(bitmap.get(), nullptr, 0, 8);
  EXPECT_EQ(KernelBitmapRow(bitmap.get(), 3), nullptr);
  EXPECT_EQ(KernelBitmapRow(bitmap.get(), -1), nullptr);
  // Consecutive rows are bytesPerLine apart.
  EXPECT_EQ(KernelBitmapRow(bitmap.get(), 1) - KernelBitmapRow(bitmap.get(), 0), 8);
}

TEST(KernelBitmap, PaletteIsCopiedUpTo256Entries) {
  KernelLeakCheck leaks;
  LocalBitmap bitmap(4, 4, 8);
  const int32_t live = KernelLiveBlockCount();
  std::vector<uint8_t> entries(300 * 4);
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<uint8_t>(i * 3);
  KernelSetBitmapPalette(bitmap.get(), entries.data(), 3);
  EXPECT_EQ(bitmap.record.colorCount, 3);
  ASSERT_NE(bitmap.record.kernelPalette, nullptr);
  EXPECT_EQ(std::memcmp(bitmap.record.kernelPalette, entries.data(), 12), 0);
  EXPECT_EQ(KernelLiveBlockCount(), live + 1) << "the palette counts until the bitmap is released";
  entries[0] = 0xEE;
  EXPECT_NE(bitmap.record.kernelPalette[0], 0xEE) << "the kernel keeps a copy";

  KernelSetBitmapPalette(bitmap.get(), entries.data(), 300);
  EXPECT_EQ(bitmap.record.colorCount, 256);
  EXPECT_EQ(std::memcmp(bitmap.record.kernelPalette, entries.data(), 1024), 0);
  EXPECT_EQ(KernelLiveBlockCount(), live + 1);

  KernelSetBitmapPalette(bitmap.get(), entries.data(), -5);
  EXPECT_EQ(bitmap.record.colorCount, 0);

  // A record that the kernel did not set up is left alone.
  BitmapHandle foreign{};
  KernelSetBitmapPalette(&foreign, entries.data(), 3);
  EXPECT_EQ(foreign.colorCount, 0);
  EXPECT_EQ(foreign.kernelPalette, nullptr);
}

struct FillCase {
  int32_t bitsPerPixel;
  int32_t width;
  uint32_t colour;
  Row row;  // one stored row after the fill, padding included
};

class KernelBitmapFill : public testing::TestWithParam<FillCase> {};

TEST_P(KernelBitmapFill, EveryPixelTakesTheColour) {
  const FillCase& c = GetParam();
  LocalBitmap bitmap(c.width, 2, c.bitsPerPixel);
  ASSERT_EQ(KernelAllocateBitmap(bitmap.get(), 1), SUCCESS);
  ASSERT_EQ(static_cast<size_t>(bitmap.record.bytesPerLine), c.row.size());
  KernelFillBitmap(bitmap.get(), c.colour);
  EXPECT_EQ(GetRow(bitmap.get(), 0, bitmap.record.bytesPerLine), c.row);
  EXPECT_EQ(GetRow(bitmap.get(), 1, bitmap.record.bytesPerLine), c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, KernelBitmapFill,
    testing::Values(FillCase{24, 3, 0x00332211, {0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0, 0, 0}},
                    FillCase{32, 1, 0x44332211, {0x33, 0x22, 0x11, 0x44}}, FillCase{16, 1, 0x7C1F, {0x1F, 0x7C, 0, 0}},
                    FillCase{8, 3, 0x17, {0x17, 0x17, 0x17, 0}}, FillCase{4, 6, 0x5, {0x55, 0x55, 0x55, 0}},
                    FillCase{1, 16, 0x1, {0xFF, 0xFF, 0, 0}}),
    [](const testing::TestParamInfo<FillCase>& info) { return "Depth" + std::to_string(info.param.bitsPerPixel); });

// Colour of the pixel at (x, y from the top) of a 24-bit bitmap as 0xRRGGBB.
uint32_t PixelFromTop(BitmapHandle* bitmap, int32_t x, int32_t yFromTop) {
  const Row row = GetRow(bitmap, bitmap->height - 1 - yFromTop, bitmap->bytesPerLine);
  const uint8_t* p = row.data() + x * (bitmap->bitsPerPixel / 8);
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

TEST(KernelBitmapContext, CairoDrawingLandsInTheRowsTopLineLast) {
  KernelLeakCheck leaks;
  LocalBitmap bitmap(4, 3, 24);
  ASSERT_EQ(KernelAllocateBitmap(bitmap.get(), 1), SUCCESS);
  HDC context = KernelCreateBitmapDC(bitmap.get());
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->magic, DRAWING_CONTEXT_MAGIC);
  EXPECT_EQ(context->width, 4);
  EXPECT_EQ(context->height, 3);
  ASSERT_NE(context->cairoContext, nullptr);
  // The fill comes after the context is made, as the render path does it.
  KernelFillBitmap(bitmap.get(), RGB(0x10, 0x20, 0x30));
  auto* cairo = static_cast<cairo_t*>(context->cairoContext);
  cairo_set_source_rgb(cairo, 1.0, 0.0, 0.0);
  cairo_rectangle(cairo, 0, 0, 2, 1);  // the top-left corner
  cairo_fill(cairo);
  KernelDeleteBitmapDC(context);

  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      const bool red = y == 0 && x < 2;
      EXPECT_EQ(PixelFromTop(bitmap.get(), x, y), red ? 0xFF0000u : 0x102030u) << "x " << x << " y " << y;
    }
  }
  EXPECT_EQ(bitmap.record.kernelContext, nullptr);
}

// A drawing that puts cairo in an error state (here a matrix that cannot be
// inverted) leaves its context without a surface of pixels: fills and the
// context's end keep the bitmap's own pixels instead of reading nothing.
TEST(KernelBitmapContext, ContextInAnErrorStateKeepsTheBitmap) {
  KernelLeakCheck leaks;
  LocalBitmap bitmap(4, 3, 24);
  ASSERT_EQ(KernelAllocateBitmap(bitmap.get(), 1), SUCCESS);
  HDC context = KernelCreateBitmapDC(bitmap.get());
  ASSERT_NE(context, nullptr);
  auto* cairo = static_cast<cairo_t*>(context->cairoContext);
  cairo_scale(cairo, 0, 0);
  ASSERT_EQ(cairo_status(cairo), CAIRO_STATUS_INVALID_MATRIX);
  KernelFillBitmap(bitmap.get(), RGB(0x10, 0x20, 0x30));
  KernelDeleteBitmapDC(context);
  EXPECT_EQ(PixelFromTop(bitmap.get(), 0, 0), 0x102030u);
  EXPECT_EQ(PixelFromTop(bitmap.get(), 3, 2), 0x102030u);
  EXPECT_EQ(bitmap.record.kernelContext, nullptr);
}

TEST(KernelBitmapContext, SurfaceStartsFromTheBitmapsPixels) {
  KernelLeakCheck leaks;
  for (int32_t depth : {24, 32}) {
    SCOPED_TRACE(depth);
    LocalBitmap bitmap(2, 2, depth);
    ASSERT_EQ(KernelAllocateBitmap(bitmap.get(), 1), SUCCESS);
    KernelFillBitmap(bitmap.get(), 0x80000000u | RGB(1, 2, 3));
    uint8_t* top = KernelBitmapRow(bitmap.get(), 1);
    top[0] = 0xAA;  // blue of the top-left pixel
    HDC context = KernelCreateBitmapDC(bitmap.get());
    ASSERT_NE(context, nullptr);
    auto* cairo = static_cast<cairo_t*>(context->cairoContext);
    cairo_set_source_rgb(cairo, 0.0, 1.0, 0.0);
    cairo_rectangle(cairo, 1, 1, 1, 1);  // the bottom-right pixel
    cairo_fill(cairo);
    KernelDeleteBitmapDC(context);
    EXPECT_EQ(PixelFromTop(bitmap.get(), 0, 0), 0x0102AAu);
    EXPECT_EQ(PixelFromTop(bitmap.get(), 1, 0), 0x010203u);
    EXPECT_EQ(PixelFromTop(bitmap.get(), 0, 1), 0x010203u);
    EXPECT_EQ(PixelFromTop(bitmap.get(), 1, 1), 0x00FF00u);
    if (depth == 32) {
      EXPECT_EQ(KernelBitmapRow(bitmap.get(), 0)[3], 0x80) << "the fourth byte is kept";
    }
  }
}

TEST(KernelBitmapContext, RefusedWhereItCannotDraw) {
  KernelLeakCheck leaks;
  LocalBitmap indexed(4, 4, 8);
  ASSERT_EQ(KernelAllocateBitmap(indexed.get(), 1), SUCCESS);
  EXPECT_EQ(KernelCreateBitmapDC(indexed.get()), nullptr);
  LocalBitmap unallocated(4, 4, 24);
  EXPECT_EQ(KernelCreateBitmapDC(unallocated.get()), nullptr);
  EXPECT_EQ(KernelCreateBitmapDC(nullptr), nullptr);
  LocalBitmap tooWide(40000, 1, 24);  // beyond what a cairo surface holds
  ASSERT_EQ(KernelAllocateBitmap(tooWide.get(), 1), SUCCESS);
  EXPECT_EQ(KernelCreateBitmapDC(tooWide.get()), nullptr);

  LocalBitmap bitmap(4, 4, 24);
  ASSERT_EQ(KernelAllocateBitmap(bitmap.get(), 1), SUCCESS);
  KernelArmAllocFailure(1);
  EXPECT_EQ(KernelCreateBitmapDC(bitmap.get()), nullptr);
  KernelDisarmFaults();
  HDC context = KernelCreateBitmapDC(bitmap.get());
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(KernelCreateBitmapDC(bitmap.get()), nullptr) << "one context per bitmap";
  KernelDeleteBitmapDC(context);
}

TEST(KernelBitmapContext, DeletingTwiceOrNothingIsHarmless) {
  KernelLeakCheck leaks;
  LocalBitmap bitmap(4, 4, 24);
  ASSERT_EQ(KernelAllocateBitmap(bitmap.get(), 1), SUCCESS);
  const int32_t live = KernelLiveBlockCount();
  HDC context = KernelCreateBitmapDC(bitmap.get());
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(KernelLiveBlockCount(), live + 1) << "an undeleted context shows in a leak check";
  KernelDeleteBitmapDC(context);
  EXPECT_EQ(KernelLiveBlockCount(), live);
  KernelDeleteBitmapDC(context);
  KernelDeleteBitmapDC(nullptr);
  DrawingContext foreign{};
  foreign.magic = DRAWING_CONTEXT_MAGIC;
  KernelDeleteBitmapDC(&foreign);
  EXPECT_EQ(foreign.magic, DRAWING_CONTEXT_MAGIC) << "a context that the kernel did not make is not touched";
}

TEST(KernelBitmapContext, ContextOfARecordSetUpAfreshLeavesTheNewStorageAlone) {
  KernelLeakCheck leaks;
  BitmapHandle record{};
  KernelInitBitmap(&record, kRecordSize, 1, 1, 24);
  ASSERT_EQ(KernelAllocateBitmap(&record, 1), SUCCESS);
  HDC context = KernelCreateBitmapDC(&record);
  ASSERT_NE(context, nullptr);
  auto* cairo = static_cast<cairo_t*>(context->cairoContext);
  cairo_set_source_rgb(cairo, 1.0, 1.0, 1.0);
  cairo_paint(cairo);
  uint8_t* oldPixels = record.kernelPixels;
  // A caller that starts the record over without releasing it: the old
  // storage is the caller's leak, but the small context must not copy itself
  // into the new, larger storage when it is deleted.
  KernelInitBitmap(&record, kRecordSize, 64, 64, 24);
  ASSERT_EQ(KernelAllocateBitmap(&record, 1), SUCCESS);
  KernelDeleteBitmapDC(context);
  EXPECT_EQ(GetRow(&record, 63, 3), Row(3, 0));
  KernelReleaseBitmap(&record);
  KernelFree(oldPixels);
}

TEST(KernelBitmap, ReleaseEndsEverythingAndMayBeRepeated) {
  KernelLeakCheck leaks;
  const int32_t live = KernelLiveBlockCount();
  BitmapHandle record{};
  KernelInitBitmap(&record, kRecordSize, 3, 2, 24);
  ASSERT_EQ(KernelAllocateBitmap(&record, 1), SUCCESS);
  const uint8_t entries[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  KernelSetBitmapPalette(&record, entries, 2);
  HDC context = KernelCreateBitmapDC(&record);  // left open on purpose
  ASSERT_NE(context, nullptr);
  KernelAccessBitmap(&record);
  EXPECT_EQ(KernelLiveBlockCount(), live + 3);

  KernelReleaseBitmap(&record);
  EXPECT_EQ(KernelLiveBlockCount(), live);
  EXPECT_EQ(record.kernelPixels, nullptr);
  EXPECT_EQ(record.kernelPalette, nullptr);
  EXPECT_EQ(record.kernelContext, nullptr);
  EXPECT_EQ(record.colorCount, 0);
  EXPECT_EQ(record.width, 3);
  EXPECT_EQ(record.height, 2);
  EXPECT_EQ(record.bytesPerLine, 12);
  EXPECT_EQ(GetRow(&record, 0, 4), Row(4, 0xCC));
  KernelDeleteBitmapDC(context);  // already gone with the bitmap: nothing happens
  KernelReleaseBitmap(&record);
  EXPECT_EQ(KernelLiveBlockCount(), live);

  // The record stays set up and can be given storage again.
  ASSERT_EQ(KernelAllocateBitmap(&record, 1), SUCCESS);
  KernelReleaseBitmap(&record);
  KernelReleaseBitmap(nullptr);
}

TEST(KernelHostBitmap, CreateAndDestroyAHostRecord) {
  KernelLeakCheck leaks;
  BitmapHandle* bitmap = KernelCreateBitmap(3, 2, 24);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->kernelRecordSize, kRecordSize);
  EXPECT_EQ(bitmap->bytesPerLine, 12);
  EXPECT_EQ(bitmap->rowOrder, 4);
  EXPECT_EQ(bitmap->colorOrder, 0);
  ASSERT_NE(KernelBitmapRow(bitmap, 1), nullptr);
  EXPECT_EQ(Row(KernelBitmapRow(bitmap, 1), KernelBitmapRow(bitmap, 1) + 12), Row(12, 0));
  const uint8_t entries[4] = {1, 2, 3, 0};
  KernelSetBitmapPalette(bitmap, entries, 1);
  KernelDestroyBitmap(bitmap);

  EXPECT_EQ(KernelCreateBitmap(-1, 2, 24), nullptr);
  EXPECT_EQ(KernelCreateBitmap(2, 2, 5), nullptr);
  KernelDestroyBitmap(nullptr);
}

TEST(KernelHostBitmap, EveryAllocationFailureIsSurvived) {
  KernelLeakCheck leaks;
  const int32_t calls = KernelAllocationCount();
  KernelDestroyBitmap(KernelCreateBitmap(3, 2, 24));
  const int32_t needed = KernelAllocationCount() - calls;
  EXPECT_EQ(needed, 2);  // the record and its pixels
  for (int32_t n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    KernelArmAllocFailure(n);
    EXPECT_EQ(KernelCreateBitmap(3, 2, 24), nullptr);
    leaks.Check();
  }
}

TEST(KernelHostBitmap, DestroyOnACallersRecordOnlyReleasesIt) {
  KernelLeakCheck leaks;
  BitmapHandle record{};
  KernelInitBitmap(&record, kRecordSize, 2, 2, 8);
  ASSERT_EQ(KernelAllocateBitmap(&record, 1), SUCCESS);
  KernelDestroyBitmap(&record);  // the record is on the stack: not freed
  EXPECT_EQ(record.kernelPixels, nullptr);
  EXPECT_EQ(record.width, 2);
}

}  // namespace
