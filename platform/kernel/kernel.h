/*
 * The imaging kernel's services: files, memory blocks and bitmaps, as the
 * filter calls them, plus the accounting and armed faults that tests use to
 * prove that every path releases what it obtained.
 *
 * C linkage, default calling convention. Sizes and offsets are 32-bit; the
 * files behind them may be larger: reads and writes go on past 2 GiB, and only
 * a position beyond 2^31 - 1 cannot be asked for or given back.
 */
#ifndef PICT_PLATFORM_KERNEL_H
#define PICT_PLATFORM_KERNEL_H

#include <stdint.h>

#include "abi/pict_filter.h"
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
#define KERNEL_OPEN_READ_BINARY 0x8000 /* read only, binary */
#define KERNEL_OPEN_CREATE_RW 0x8302   /* create, truncate, read and write, binary */
#define KERNEL_PERMISSION_READ 0x100   /* owner may read */
#define KERNEL_PERMISSION_WRITE 0x80   /* owner may write */

/* Origins of KernelFileSeek. */
#define KERNEL_SEEK_START 0
#define KERNEL_SEEK_CURRENT 1
#define KERNEL_SEEK_END 2

/* Files. A handle is a small non-negative number of the kernel's own (not a
 * system descriptor); negative is failure. Flag bits: 0x0003 access (0 read
 * only, 1 write only, 2 read and write), 0x0008 append, 0x0100 create,
 * 0x0200 truncate, 0x0400 exclusive; 0x4000 (text) and 0x8000 (binary) mean
 * nothing here. Truncating or appending without write access is refused. A
 * created file gets rw-r--r-- when the permission has KERNEL_PERMISSION_WRITE
 * (or neither bit), r--r--r-- with KERNEL_PERMISSION_READ alone, less the
 * process umask. A folder does not open. Handles may be used from several
 * threads; one handle should not be shared by threads at once. */
KERNEL_API int32_t KernelFileOpen(const char* name, int32_t flags, int32_t permission);
KERNEL_API void KernelFileClose(int32_t handle);
/* Bytes read, 0 at the end of the file, negative on an error. Reads on
 * until `count` bytes or the end, so fewer than asked means the end. */
KERNEL_API int32_t KernelFileRead(int32_t handle, void* buffer, int32_t count);
/* Bytes written; fewer than asked means the write failed. Refused on a
 * handle opened for reading and on every memory file. */
KERNEL_API int32_t KernelFileWrite(int32_t handle, const void* buffer, int32_t count);
/* New absolute position, or negative on an error (an unknown handle or
 * origin, a position below 0 or beyond 2^31 - 1; the position then stays).
 * Offset 0 with origin 1 asks for the position. */
KERNEL_API int32_t KernelFileSeek(int32_t handle, int32_t offset, int32_t origin);
/* What tells one file from another and from its own earlier contents:
 * device, inode, size and the times of its last change, to the nanosecond
 * (a memory file: device 0, its registered bytes' address and size). Not one
 * of the services that a filter may count on: a filter looks it up by name
 * (KERNEL_FILE_IDENTIFY_NAME) and does without it. SUCCESS, or a negative
 * code for an unknown handle. */
typedef struct KernelFileIdentity {
  uint64_t device;
  uint64_t inode;
  uint64_t size;
  int64_t modifiedSeconds;
  int64_t modifiedNanoseconds;
  int64_t changedSeconds;
  int64_t changedNanoseconds;
} KernelFileIdentity;
#define KERNEL_FILE_IDENTIFY_NAME "KernelFileIdentify"
typedef int32_t (*KernelFileIdentifyFn)(int32_t handle, KernelFileIdentity* identity);
KERNEL_API int32_t KernelFileIdentify(int32_t handle, KernelFileIdentity* identity);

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
/* Obtains the pixel storage (zeroed) through KernelAlloc, so that it counts
 * as a live block and an armed allocation failure reaches it. `count` is 1.
 * SUCCESS, ERROR_NO_MEMORY, or ERROR_INVALID_REQUEST for a record that
 * KernelInitBitmap did not set up or sizes that cannot be served: a negative
 * width or height, a depth other than 1, 2, 4, 8, 16, 24 or 32, or more than
 * KERNEL_MAX_BITMAP_BYTES of pixels. A width or height of 0 is a bitmap
 * without pixels, and valid. Storage held before is released first. */
#define KERNEL_MAX_BITMAP_BYTES (1 << 30)
KERNEL_API int32_t KernelAllocateBitmap(BitmapHandle* bitmap, int32_t count);
/* `entries` are 4 bytes each: blue, green, red, 0. At most 256 are kept;
 * the kernel copies them and sets colorCount. The palette's storage counts as
 * a live block until KernelReleaseBitmap but is not a KernelAlloc call (this
 * service cannot report a failure, so the armed allocation failure does not
 * reach it). A record that KernelInitBitmap did not set up is left alone. */
KERNEL_API void KernelSetBitmapPalette(BitmapHandle* bitmap, const uint8_t* entries, int32_t count);
/* Fills every pixel with a colour value (0x00BBGGRR for 24 bits, 0xAABBGGRR
 * for 32 bits stored blue, green, red, alpha, the pixel value low byte first
 * for 16 bits, an index at 8 bits and below). A drawing context open on the
 * bitmap gets the fill too. */
KERNEL_API void KernelFillBitmap(BitmapHandle* bitmap, uint32_t colour);
/* A cairo drawing context over a 24- or 32-bit bitmap with storage; null
 * when it cannot be made (another depth, no storage, a context already open
 * on the bitmap, a size that cairo refuses, no memory). Its surface starts
 * from the bitmap's pixels; surface row 0 is the top line, stored row
 * height - 1. What is drawn lands in the bitmap's rows when the context is
 * deleted (at 32 bits the fourth byte of each pixel is kept). The context
 * counts as a live block. Deleting null, or a context that is already gone,
 * does nothing. */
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
 * KernelFileWrite transfer fewer bytes than asked (half, rounded down; the
 * position moves by what was transferred). n of 0 or less disarms. A fault
 * fires once. The faults are process-wide. KernelDisarmFaults disarms all
 * three and lifts the limit of KernelSetDiskSpace. */
KERNEL_API void KernelArmAllocFailure(int32_t n);
KERNEL_API void KernelArmShortRead(int32_t n);
KERNEL_API void KernelArmShortWrite(int32_t n);
KERNEL_API void KernelDisarmFaults(void);

/* In-memory files: a name registered here opens (for reading) the given
 * bytes instead of a file on disk. The bytes are copied. A null data pointer
 * removes the name (handles already open keep their bytes). Opening the name
 * for writing, creating or truncating is refused. SUCCESS,
 * ERROR_INVALID_REQUEST (no name, a size below 0) or ERROR_NO_MEMORY. Used
 * by fuzz targets, tests and hosts. */
KERNEL_API int32_t KernelRegisterMemoryFile(const char* name, const void* data, int32_t size);

/* Simulated disk space: after `bytes` more bytes written (to any file) every
 * write comes back short, as on a full disk. Negative lifts the limit. */
KERNEL_API void KernelSetDiskSpace(int32_t bytes);

#ifdef __cplusplus
}
#endif

#endif
