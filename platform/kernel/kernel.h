/*
 * The imaging kernel's services: files, memory blocks and bitmaps, as the
 * filter calls them, plus the accounting and armed faults that tests use to
 * prove that every path releases what it obtained.
 *
 * C linkage, default calling convention. Sizes and offsets are 32-bit.
 */
#ifndef PICT_PLATFORM_KERNEL_H
#define PICT_PLATFORM_KERNEL_H

#include <stdint.h>

#include "filter/pict_filter.h"
#include "platform/windowing/windowing.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KERNEL_BUILD)
#define KERNEL_API __attribute__((visibility("default")))
#else
#define KERNEL_API
#endif

/* Flag words of KernelFileOpen. */
#define KERNEL_OPEN_READ_BINARY 0x8000   /* read only, binary */
#define KERNEL_OPEN_CREATE_RW 0x8302     /* create, truncate, read and write, binary */
#define KERNEL_PERMISSION_READ 0x100     /* owner may read */
#define KERNEL_PERMISSION_WRITE 0x80     /* owner may write */

/* Origins of KernelFileSeek. */
#define KERNEL_SEEK_START 0
#define KERNEL_SEEK_CURRENT 1
#define KERNEL_SEEK_END 2

/* Files. A handle is a small non-negative number; negative is failure. */
KERNEL_API int32_t KernelFileOpen(const char* name, int32_t flags, int32_t permission);
KERNEL_API void KernelFileClose(int32_t handle);
/* Bytes read, 0 at the end of the file, negative on an error. */
KERNEL_API int32_t KernelFileRead(int32_t handle, void* buffer, int32_t count);
/* Bytes written; fewer than asked means the write failed. */
KERNEL_API int32_t KernelFileWrite(int32_t handle, const void* buffer, int32_t count);
/* New absolute position, or negative on an error. Offset 0 with origin 1
 * asks for the position. */
KERNEL_API int32_t KernelFileSeek(int32_t handle, int32_t offset, int32_t origin);

/* Memory blocks. Null when refused (a size below 0, no memory, an armed
 * fault). KernelAlloc(0) gives a valid block. KernelFree(null) does nothing. */
KERNEL_API void* KernelAlloc(int32_t size);
KERNEL_API void KernelFree(void* block);

/* Bitmaps. KernelInitBitmap sets up a zeroed record of `recordSize` bytes
 * (164) with its width, height, depth and bytesPerLine (rows padded to 4
 * bytes) and rowOrder 4: stored row 0 is the bottom line. 24-bit pixels are
 * blue, green, red. */
KERNEL_API void KernelInitBitmap(BitmapHandle* bitmap, int32_t recordSize, int32_t width, int32_t height,
                                 int32_t bitsPerPixel);
/* Obtains the pixel storage (zeroed). `count` is 1. SUCCESS, ERROR_NO_MEMORY,
 * or ERROR_INVALID_REQUEST for a record that KernelInitBitmap did not set up
 * or sizes that cannot be served. */
KERNEL_API int32_t KernelAllocateBitmap(BitmapHandle* bitmap, int32_t count);
/* `entries` are 4 bytes each: blue, green, red, 0. At most 256 are kept. */
KERNEL_API void KernelSetBitmapPalette(BitmapHandle* bitmap, const uint8_t* entries, int32_t count);
/* Fills every pixel with a colour value (0x00BBGGRR for 24 bits, an index
 * below 24 bits). */
KERNEL_API void KernelFillBitmap(BitmapHandle* bitmap, uint32_t colour);
/* A cairo drawing context over a 24- or 32-bit bitmap; null when it cannot
 * be made. What is drawn lands in the bitmap's rows when the context is
 * deleted. */
KERNEL_API HDC KernelCreateBitmapDC(BitmapHandle* bitmap);
KERNEL_API void KernelDeleteBitmapDC(HDC context);
/* Row access: KernelAccessBitmap opens it, KernelGetBitmapRow copies stored
 * row `row` (0 is the bottom line) into `buffer`, at most `count` bytes, and
 * KernelReleaseBitmap ends it and releases the pixel storage, palette and any
 * context left over: the record is then as KernelInitBitmap left it. */
KERNEL_API void KernelAccessBitmap(BitmapHandle* bitmap);
KERNEL_API void KernelGetBitmapRow(BitmapHandle* bitmap, void* buffer, int32_t row, int32_t count);
KERNEL_API void KernelReleaseBitmap(BitmapHandle* bitmap);

/* Accounting, for tests and hosts. */
KERNEL_API int32_t KernelLiveBlockCount(void);
KERNEL_API int32_t KernelOpenHandleCount(void);
KERNEL_API int32_t KernelAllocationCount(void); /* KernelAlloc calls so far */
KERNEL_API int32_t KernelReadCount(void);       /* KernelFileRead calls so far */
KERNEL_API int32_t KernelWriteCount(void);      /* KernelFileWrite calls so far */

/* Armed faults: counting from the call after arming, the nth call (1 is the
 * next one) fails: KernelAlloc returns null, KernelFileRead and
 * KernelFileWrite transfer fewer bytes than asked (half, rounded down).
 * n of 0 or less disarms. A fault fires once. */
KERNEL_API void KernelArmAllocFailure(int32_t n);
KERNEL_API void KernelArmShortRead(int32_t n);
KERNEL_API void KernelArmShortWrite(int32_t n);
KERNEL_API void KernelDisarmFaults(void);

/* In-memory files: a name registered here opens (for reading) the given
 * bytes instead of a file on disk. The bytes are copied. A null data pointer
 * removes the name. Used by fuzz targets and tests. */
KERNEL_API int32_t KernelRegisterMemoryFile(const char* name, const void* data, int32_t size);

/* Simulated disk space: after `bytes` more bytes written (to any file) every
 * write comes back short, as on a full disk. Negative lifts the limit. */
KERNEL_API void KernelSetDiskSpace(int32_t bytes);

#ifdef __cplusplus
}
#endif

#endif
