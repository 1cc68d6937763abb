// Bitmaps: pixel rows stored bottom line first, padded to 4 bytes, 24-bit
// pixels blue-green-red; and the cairo drawing context that draws on one.
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "format/picture_format.h"
#include "platform/kernel/image_libraries.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_host.h"
#include "platform/kernel/kernel_internal.h"

namespace kernel {
namespace {

constexpr uint32_t kBitmapMagic = 0x4B504D42u;  // "BMPK"
constexpr int32_t kPaletteEntries = 256;
constexpr int32_t kPaletteBytes = kPaletteEntries * 4;
constexpr int32_t kDefaultResolution = 72;
constexpr int32_t kRowOrderBottomFirst = 4;

// kernelFlags bits.
constexpr int32_t kFlagSizeInvalid = 0x1;  // width, height or depth that cannot be stored
constexpr int32_t kFlagHostRecord = 0x2;   // the record itself came from KernelCreateBitmap

// Contexts alive now: a handle is touched only when it is found here, so a
// stale or foreign handle given to KernelDeleteBitmapDC does nothing.
std::mutex contextsMutex;
std::set<DrawingContext*> liveContexts;

bool IsSetUp(const BitmapHandle* bitmap) { return bitmap && bitmap->kernelMagic == kBitmapMagic; }

bool HasPixels(const BitmapHandle* bitmap) { return IsSetUp(bitmap) && bitmap->kernelPixels != nullptr; }

bool ValidDepth(int32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

uint8_t* StoredRow(BitmapHandle* bitmap, int32_t row) {
  return bitmap->kernelPixels + static_cast<size_t>(row) * static_cast<size_t>(bitmap->bytesPerLine);
}

cairo_surface_t* ContextSurface(DrawingContext* context) {
  return cairo_get_target(static_cast<cairo_t*>(context->cairoContext));
}

// Surface row y is the bitmap's line y from the top: stored row height-1-y.
// RGB24 pixels are 32-bit words 0x00RRGGBB; the bitmap holds blue, green,
// red (and at 32 bits a fourth byte that the opaque surface does not carry,
// so it is left as it is).
void CopyBitmapToSurface(BitmapHandle* bitmap, cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  // A cairo context in an error state (a drawing that asked what cairo
  // cannot do) gives an error surface without pixels for its target.
  if (!data) return;
  const int stride = cairo_image_surface_get_stride(surface);
  const int32_t pixelBytes = bitmap->bitsPerPixel / 8;
  for (int32_t y = 0; y < bitmap->height; ++y) {
    const uint8_t* source = StoredRow(bitmap, bitmap->height - 1 - y);
    auto* target = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int32_t x = 0; x < bitmap->width; ++x, source += pixelBytes) {
      target[x] = (uint32_t{source[2]} << 16) | (uint32_t{source[1]} << 8) | source[0];
    }
  }
  cairo_surface_mark_dirty(surface);
}

void CopySurfaceToBitmap(cairo_surface_t* surface, BitmapHandle* bitmap) {
  cairo_surface_flush(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  // As above: the bitmap then keeps what it held.
  if (!data) return;
  const int stride = cairo_image_surface_get_stride(surface);
  const int32_t pixelBytes = bitmap->bitsPerPixel / 8;
  for (int32_t y = 0; y < bitmap->height; ++y) {
    uint8_t* target = StoredRow(bitmap, bitmap->height - 1 - y);
    const auto* source = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int32_t x = 0; x < bitmap->width; ++x, target += pixelBytes) {
      target[0] = static_cast<uint8_t>(source[x]);
      target[1] = static_cast<uint8_t>(source[x] >> 8);
      target[2] = static_cast<uint8_t>(source[x] >> 16);
    }
  }
}

bool Attached(const DrawingContext* context, const BitmapHandle* bitmap) {
  return HasPixels(bitmap) && bitmap->kernelContext == context && bitmap->width == context->width &&
         bitmap->height == context->height;
}

// Ends a context: optionally keeps what was drawn, then releases cairo and
// the record.
void DestroyContext(DrawingContext* context, bool keepDrawing) {
  {
    std::lock_guard<std::mutex> lock(contextsMutex);
    if (liveContexts.erase(context) == 0) return;
  }
  auto* bitmap = static_cast<BitmapHandle*>(context->owner);
  auto* cairo = static_cast<cairo_t*>(context->cairoContext);
  // Only a bitmap still attached, with the surface's size, takes the drawing:
  // a record set up afresh in the meantime has let go of the context.
  if (Attached(context, bitmap)) {
    if (keepDrawing) CopySurfaceToBitmap(cairo_get_target(cairo), bitmap);
    bitmap->kernelContext = nullptr;
  }
  cairo_destroy(cairo);
  context->magic = 0;
  context->cairoContext = nullptr;
  context->owner = nullptr;
  KernelFree(context);
}

void FillRows(BitmapHandle* bitmap, uint32_t colour) {
  const int32_t width = bitmap->width;
  for (int32_t row = 0; row < bitmap->height; ++row) {
    uint8_t* line = StoredRow(bitmap, row);
    switch (bitmap->bitsPerPixel) {
      case 32:
        for (int32_t x = 0; x < width; ++x, line += 4) {
          line[0] = static_cast<uint8_t>(colour >> 16);
          line[1] = static_cast<uint8_t>(colour >> 8);
          line[2] = static_cast<uint8_t>(colour);
          line[3] = static_cast<uint8_t>(colour >> 24);
        }
        break;
      case 24:
        for (int32_t x = 0; x < width; ++x, line += 3) {
          line[0] = static_cast<uint8_t>(colour >> 16);
          line[1] = static_cast<uint8_t>(colour >> 8);
          line[2] = static_cast<uint8_t>(colour);
        }
        break;
      case 16:
        // A 16-bit pixel value, low byte first.
        for (int32_t x = 0; x < width; ++x, line += 2) {
          line[0] = static_cast<uint8_t>(colour);
          line[1] = static_cast<uint8_t>(colour >> 8);
        }
        break;
      default: {
        // An index of 1, 2, 4 or 8 bits repeated across each byte.
        const int32_t bits = bitmap->bitsPerPixel;
        const uint32_t index = colour & ((1u << bits) - 1);
        uint32_t pattern = 0;
        for (int32_t shift = 0; shift < 8; shift += bits) pattern |= index << shift;
        const auto used = static_cast<size_t>(pict::PixelRowBytes(bits, width));
        std::memset(line, static_cast<int>(pattern & 0xFF), used);
        break;
      }
    }
  }
}

void ReleasePixels(BitmapHandle* bitmap) {
  KernelFree(bitmap->kernelPixels);
  bitmap->kernelPixels = nullptr;
  bitmap->kernelPixelBytes = 0;
}

}  // namespace
}  // namespace kernel

extern "C" {

void KernelInitBitmap(BitmapHandle* bitmap, int32_t recordSize, int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (!bitmap || recordSize < static_cast<int32_t>(sizeof(BitmapHandle))) return;
  // The kernel's own fields start afresh, whatever the record held; only the
  // mark of a record that the kernel made itself stays.
  const int32_t hostRecord = kernel::IsSetUp(bitmap) ? bitmap->kernelFlags & kernel::kFlagHostRecord : 0;
  bitmap->kernelRecordSize = recordSize;
  bitmap->kernelMagic = kernel::kBitmapMagic;
  bitmap->kernelPixelBytes = 0;
  bitmap->kernelPixels = nullptr;
  bitmap->kernelPalette = nullptr;
  bitmap->kernelAccessCount = 0;
  bitmap->kernelContext = nullptr;
  bitmap->kernelFlags = hostRecord;
  bitmap->colorCount = 0;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bitsPerPixel = bitsPerPixel;
  bitmap->rowOrder = kernel::kRowOrderBottomFirst;
  if (bitmap->xResolution == 0) bitmap->xResolution = kernel::kDefaultResolution;
  if (bitmap->yResolution == 0) bitmap->yResolution = kernel::kDefaultResolution;

  const int64_t bytesPerLine = (static_cast<int64_t>(width) * bitsPerPixel + 31) / 32 * 4;
  if (width < 0 || height < 0 || !kernel::ValidDepth(bitsPerPixel) || bytesPerLine > INT32_MAX) {
    bitmap->bytesPerLine = 0;
    bitmap->kernelFlags |= kernel::kFlagSizeInvalid;
    return;
  }
  bitmap->bytesPerLine = static_cast<int32_t>(bytesPerLine);
}

int32_t KernelAllocateBitmap(BitmapHandle* bitmap, int32_t count) {
  if (!kernel::IsSetUp(bitmap) || count != 1) return ERROR_INVALID_REQUEST;
  if (bitmap->kernelFlags & kernel::kFlagSizeInvalid) return ERROR_INVALID_REQUEST;
  const int64_t bytes = static_cast<int64_t>(bitmap->bytesPerLine) * bitmap->height;
  if (bytes > KERNEL_MAX_BITMAP_BYTES) return ERROR_INVALID_REQUEST;
  if (bitmap->kernelContext) kernel::DestroyContext(static_cast<DrawingContext*>(bitmap->kernelContext), false);
  bitmap->kernelContext = nullptr;
  kernel::ReleasePixels(bitmap);
  auto* pixels = static_cast<uint8_t*>(KernelAlloc(static_cast<int32_t>(bytes)));
  if (!pixels) return ERROR_NO_MEMORY;
  std::memset(pixels, 0, static_cast<size_t>(bytes));
  bitmap->kernelPixels = pixels;
  bitmap->kernelPixelBytes = static_cast<int32_t>(bytes);
  return SUCCESS;
}

void KernelSetBitmapPalette(BitmapHandle* bitmap, const uint8_t* entries, int32_t count) {
  if (!kernel::IsSetUp(bitmap)) return;
  if (count < 0 || !entries) count = 0;
  if (count > kernel::kPaletteEntries) count = kernel::kPaletteEntries;
  if (!bitmap->kernelPalette) {
    bitmap->kernelPalette = static_cast<uint8_t*>(kernel::AllocateAccounted(kernel::kPaletteBytes));
    if (!bitmap->kernelPalette) {
      bitmap->colorCount = 0;
      return;
    }
  }
  std::memset(bitmap->kernelPalette, 0, kernel::kPaletteBytes);
  if (count > 0) std::memcpy(bitmap->kernelPalette, entries, static_cast<size_t>(count) * 4);
  bitmap->colorCount = count;
}

void KernelFillBitmap(BitmapHandle* bitmap, uint32_t colour) {
  if (!kernel::HasPixels(bitmap)) return;
  kernel::FillRows(bitmap, colour);
  // A context open on the bitmap draws on its own surface: the fill must
  // reach it too, or the drawing would land on the old background.
  auto* context = static_cast<DrawingContext*>(bitmap->kernelContext);
  if (context && kernel::Attached(context, bitmap))
    kernel::CopyBitmapToSurface(bitmap, kernel::ContextSurface(context));
}

HDC KernelCreateBitmapDC(BitmapHandle* bitmap) {
  if (!kernel::HasPixels(bitmap)) return nullptr;
  if (bitmap->bitsPerPixel != 24 && bitmap->bitsPerPixel != 32) return nullptr;
  if (bitmap->kernelContext) return nullptr;  // one context per bitmap
  if (!kernel::CairoLibraryReady()) return nullptr;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap->width, bitmap->height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cairo = cairo_create(surface);
  cairo_surface_destroy(surface);  // the cairo context keeps its own reference
  if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cairo);
    return nullptr;
  }
  auto* context = static_cast<DrawingContext*>(KernelAlloc(sizeof(DrawingContext)));
  if (!context) {
    cairo_destroy(cairo);
    return nullptr;
  }
  try {
    std::lock_guard<std::mutex> lock(kernel::contextsMutex);
    kernel::liveContexts.insert(context);
  } catch (const std::bad_alloc&) {
    KernelFree(context);
    cairo_destroy(cairo);
    return nullptr;
  }
  kernel::CopyBitmapToSurface(bitmap, cairo_get_target(cairo));
  context->magic = DRAWING_CONTEXT_MAGIC;
  context->cairoContext = cairo;
  context->width = bitmap->width;
  context->height = bitmap->height;
  context->owner = bitmap;
  bitmap->kernelContext = context;
  return context;
}

void KernelDeleteBitmapDC(HDC context) {
  if (!context) return;
  kernel::DestroyContext(context, true);
}

void KernelAccessBitmap(BitmapHandle* bitmap) {
  if (kernel::IsSetUp(bitmap)) ++bitmap->kernelAccessCount;
}

void KernelGetBitmapRow(BitmapHandle* bitmap, void* buffer, int32_t row, int32_t count) {
  if (!kernel::HasPixels(bitmap) || !buffer || count <= 0) return;
  if (row < 0 || row >= bitmap->height) return;
  const int32_t take = count < bitmap->bytesPerLine ? count : bitmap->bytesPerLine;
  std::memcpy(buffer, kernel::StoredRow(bitmap, row), static_cast<size_t>(take));
}

void KernelReleaseBitmap(BitmapHandle* bitmap) {
  if (!kernel::IsSetUp(bitmap)) return;
  if (bitmap->kernelContext) kernel::DestroyContext(static_cast<DrawingContext*>(bitmap->kernelContext), false);
  bitmap->kernelContext = nullptr;
  kernel::ReleasePixels(bitmap);
  kernel::FreeAccounted(bitmap->kernelPalette);
  bitmap->kernelPalette = nullptr;
  bitmap->colorCount = 0;
  bitmap->kernelAccessCount = 0;
}

BitmapHandle* KernelCreateBitmap(int32_t width, int32_t height, int32_t bitsPerPixel) {
  auto* bitmap = static_cast<BitmapHandle*>(KernelAlloc(sizeof(BitmapHandle)));
  if (!bitmap) return nullptr;
  std::memset(bitmap, 0, sizeof(BitmapHandle));
  KernelInitBitmap(bitmap, sizeof(BitmapHandle), width, height, bitsPerPixel);
  bitmap->kernelFlags |= kernel::kFlagHostRecord;
  if (KernelAllocateBitmap(bitmap, 1) != SUCCESS) {
    KernelFree(bitmap);
    return nullptr;
  }
  return bitmap;
}

void KernelDestroyBitmap(BitmapHandle* bitmap) {
  if (!kernel::IsSetUp(bitmap)) return;
  KernelReleaseBitmap(bitmap);
  // Only a record that the kernel made goes back to the heap; a caller's
  // own record is left, released, where it is.
  if (!(bitmap->kernelFlags & kernel::kFlagHostRecord)) return;
  bitmap->kernelMagic = 0;
  KernelFree(bitmap);
}

uint8_t* KernelBitmapRow(BitmapHandle* bitmap, int32_t row) {
  if (!kernel::HasPixels(bitmap) || row < 0 || row >= bitmap->height) return nullptr;
  return kernel::StoredRow(bitmap, row);
}

}  // extern "C"
