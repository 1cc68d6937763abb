// The pixels of pixel patterns as the library keeps them: one counted block
// per pattern, with a count of the records that hold it, so that the objects
// of a drawing that draw in the same pixels (every shape after one PnPixPat)
// share one copy, and the cairo tile that renders draw it from is made once.
#include <cstring>

#include "platform/vector/vector_internal.h"

namespace qxvec {
namespace {

constexpr uint32_t kPatternMagic = 0x51585050u;  // "QXPP"

// The head of a block; the pixels follow it.
struct PatternBlock {
  uint32_t magic;
  int32_t references;
  int32_t width, height;
  cairo_surface_t* tile;  // made by the first render that draws the pattern
};
static_assert(sizeof(PatternBlock) % alignof(COLORREF) == 0, "the pixels follow the head aligned");

size_t PixelBytes(int32_t width, int32_t height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(COLORREF);
}

COLORREF* PixelsOf(PatternBlock* block) { return reinterpret_cast<COLORREF*>(block + 1); }

// The block of pixels that this file handed out; null for any other pointer
// that records carry (a record that Qx_VecGetObject did not fill).
PatternBlock* BlockOf(const COLORREF* pixels) {
  if (pixels == nullptr) return nullptr;
  auto* block = reinterpret_cast<PatternBlock*>(const_cast<COLORREF*>(pixels)) - 1;
  return block->magic == kPatternMagic ? block : nullptr;
}

COLORREF* NewPatternPixels(const COLORREF* from, int32_t width, int32_t height) {
  auto* block = static_cast<PatternBlock*>(AllocateBlock(sizeof(PatternBlock) + PixelBytes(width, height)));
  if (block == nullptr) return nullptr;
  *block = PatternBlock{kPatternMagic, 1, width, height, nullptr};
  std::memcpy(PixelsOf(block), from, PixelBytes(width, height));
  return PixelsOf(block);
}

bool SamePixels(const PatternBlock* block, const COLORREF* from, int32_t width, int32_t height) {
  return block->width == width && block->height == height &&
         std::memcmp(PixelsOf(const_cast<PatternBlock*>(block)), from, PixelBytes(width, height)) == 0;
}

}  // namespace

COLORREF* KeepPatternPixels(PatternShelf* shelf, const COLORREF* from, int32_t width, int32_t height) {
  if (shelf == nullptr) return NewPatternPixels(from, width, height);
  for (COLORREF* held : shelf->recent) {
    PatternBlock* block = BlockOf(held);
    if (block != nullptr && SamePixels(block, from, width, height)) {
      ++block->references;
      return held;
    }
  }
  COLORREF* pixels = NewPatternPixels(from, width, height);
  if (pixels == nullptr) return nullptr;
  // The shelf holds a reference of its own, until a newer pattern takes its
  // place or the drawing is emptied.
  COLORREF*& slot = shelf->recent[shelf->next];
  ReleasePatternPixels(slot);
  slot = pixels;
  ++BlockOf(pixels)->references;
  shelf->next = (shelf->next + 1) % PatternShelf::kRecent;
  return pixels;
}

void ReleasePatternPixels(const COLORREF* pixels) {
  PatternBlock* block = BlockOf(pixels);
  if (block == nullptr || --block->references > 0) return;
  if (block->tile != nullptr) cairo_surface_destroy(block->tile);
  block->magic = 0;
  ReleaseBlock(block);
}

void EmptyShelf(PatternShelf* shelf) {
  for (COLORREF*& held : shelf->recent) {
    ReleasePatternPixels(held);
    held = nullptr;
  }
  shelf->next = 0;
}

PatternShelf::~PatternShelf() { EmptyShelf(this); }

cairo_surface_t* PatternTile(const COLORREF* pixels, int32_t width, int32_t height) {
  PatternBlock* block = BlockOf(pixels);
  if (block == nullptr || block->width != width || block->height != height) return nullptr;
  if (block->tile != nullptr) return block->tile;
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(tile);
    return nullptr;
  }
  cairo_surface_flush(tile);
  uint8_t* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  const COLORREF* from = PixelsOf(block);
  for (int32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    const COLORREF* in = from + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      const COLORREF c = in[x];
      row[x] = 0xFF000000u | (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
    }
  }
  cairo_surface_mark_dirty(tile);
  block->tile = tile;
  return tile;
}

}  // namespace qxvec
