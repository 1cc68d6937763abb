/*
 * The PICT filter's boundary with its host: the request records, the kernel's
 * bitmap record, the callbacks, the return codes and the three entry points.
 *
 * Every record has a fixed layout (ILP32, little-endian, 32-bit fields unless
 * said otherwise): the 32-bit contract, whose byte offsets the comments give.
 * The same records build for x86-64 with native pointers, where the compiler
 * lays them out. The filter reads and writes only the named fields; the bytes
 * called `host...` belong to the host and are never touched. Each offset and
 * size is checked at compile time at the end of this header, for each target.
 */
#ifndef PICT_ABI_PICT_FILTER_H
#define PICT_ABI_PICT_FILTER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define PICT_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define PICT_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Return codes. Every entry point returns one of these, or a host callback's
 * own result passed back unchanged. */
enum PictStatusCode {
  SUCCESS = 1,
  ERROR_NO_MEMORY = -1,
  ERROR_FILE_WRITE = -5,
  ERROR_FILE_READ = -7,
  ERROR_INVALID_REQUEST = -9,
  ERROR_FILE_OPEN = -10,
  ERROR_UNSUPPORTED_COMPRESSION = -12,
  ERROR_NO_VECTOR_HANDLE = -13,
  ERROR_FILE_ACCESS = -14,
  ERROR_BITS_PER_PIXEL = -27,
  ERROR_VECTOR_LIBRARY = -400
};

/* Request modes. */
enum PictRequestMode { PICT_MODE_RASTER = 0, PICT_MODE_VECTOR = 1 };

/* BitmapHandle.rowOrder and FileInfo.rowOrder: which line a bitmap stores
 * first. colorOrder: how pixels above 8 bits lie. */
enum PictRowOrder { PICT_ROWS_TOP_FIRST = 1, PICT_ROWS_BOTTOM_FIRST = 4 };
enum PictColorOrder { PICT_COLORS_RGB = 0, PICT_COLORS_BGR = 1 };

/* The format identifier that FileInfo.format carries for PICT. */
#define PICT_FORMAT_ID 56

/* Line callback flag bits. */
#define PICT_LINE_ALWAYS 3 /* bits 1 and 2, set on every line */
#define PICT_LINE_FIRST 4  /* line 0 */
#define PICT_LINE_LAST 8   /* line height - 1 */

typedef struct VectorHandle VectorHandle; /* the vector library's drawing */

/* The kernel's bitmap record, 164 bytes. The `kernel...` fields are the
 * imaging kernel's own; the filter touches only the named public ones. */
typedef struct BitmapHandle {
  int32_t kernelRecordSize;  /* 0: size given to KernelInitBitmap */
  uint32_t kernelMagic;      /* 4 */
  int32_t kernelPixelBytes;  /* 8: bytes of pixel storage */
  int32_t width;             /* 12 */
  int32_t height;            /* 16 */
  int32_t bitsPerPixel;      /* 20 */
  int32_t bytesPerLine;      /* 24 */
  uint8_t* kernelPixels;     /* 28: pixel storage */
  uint8_t* kernelPalette;    /* 32: 256 entries of blue, green, red, 0 */
  int32_t kernelAccessCount; /* 36 */
  int32_t colorCount;        /* 40 */
  int32_t kernelFlags;       /* 44 */
  int32_t rowOrder;          /* 48: 1 top line first, 4 bottom line first */
  int32_t colorOrder;        /* 52: 1 blue-green-red above 8 bits */
  void* kernelContext;       /* 56: the drawing context over this bitmap */
  uint8_t kernelReserved1[12];
  int32_t xResolution; /* 72 */
  int32_t yResolution; /* 76 */
  uint8_t kernelReserved2[84];
} BitmapHandle;

/* Filled by fltInfo, read by fltLoad. 88 bytes. */
typedef struct FileInfo {
  uint8_t host0[4];
  int32_t format; /* 4 */
  uint8_t host8[16];
  int32_t width;        /* 24 */
  int32_t height;       /* 28 */
  int32_t bitsPerPixel; /* 32 */
  uint8_t host36[4];
  int32_t imageSize;    /* 40 */
  char compression[20]; /* 44: NUL-terminated, ends before 64 */
  int32_t rowOrder;     /* 64 */
  int32_t colorOrder;   /* 68 */
  int32_t pageNumber;   /* 72 */
  int32_t pageCount;    /* 76 */
  int32_t xResolution;  /* 80 */
  int32_t yResolution;  /* 84 */
} FileInfo;

/* Argument of fltInfo. 540 bytes. */
typedef struct InfoRequest {
  uint8_t host0[4];
  int32_t fileHandle; /* 4: kernel file handle, owned by the host */
  FileInfo* fileInfo; /* 8 */
  uint8_t host12[20];
  int32_t requestedWidth;  /* 32: vector information, 0 or less is 400 */
  int32_t requestedHeight; /* 36 */
  int32_t sizeMode;        /* 40 */
  uint8_t host44[8];
  int32_t mode; /* 52 */
  uint8_t host56[460];
  int32_t xResolution; /* 516 */
  int32_t yResolution; /* 520 */
  uint8_t host524[8];
  int32_t pageNumber; /* 532: in and out */
  uint8_t host536[4];
} InfoRequest;

typedef int32_t (*LineCallback)(FileInfo* fileInfo, BitmapHandle* bitmap, const uint8_t* line, int32_t flags,
                                int32_t row, int32_t lineCount, void* userData);

/* Argument of fltLoad. 1792 bytes. */
typedef struct LoadRequest {
  const char* fileName; /* 0 */
  BitmapHandle* bitmap; /* 4 */
  uint8_t host8[4];
  LineCallback lineCallback; /* 12 */
  void* userData;            /* 16 */
  uint8_t host20[32];
  int32_t readBufferSize; /* 52 */
  uint8_t host56[4];
  int32_t partialLoad; /* 60 */
  uint8_t host64[4];
  int32_t firstLine; /* 68 */
  uint8_t host72[4];
  int32_t lineCount;    /* 76 */
  int32_t renderWidth;  /* 80 */
  int32_t renderHeight; /* 84 */
  FileInfo* fileInfo;   /* 88 */
  uint8_t host92[28];
  int32_t renderOption; /* 120 */
  VectorHandle* vector; /* 124 */
  uint8_t host128[1620];
  int32_t mode; /* 1748 */
  uint8_t host1752[20];
  int32_t xResolution; /* 1772 */
  int32_t yResolution; /* 1776 */
  uint8_t host1780[8];
  int32_t pageNumber; /* 1788: in and out */
} LoadRequest;

/* Save callbacks. The conversion words belong to the save operation; the
 * host stores addresses in them (a row buffer, a palette). */
typedef int32_t (*PrepareBitmapCallback)(BitmapHandle* source, BitmapHandle** prepared, int32_t bitsPerPixel,
                                         int32_t* saveFlags, uintptr_t* conversion1, int32_t one, uintptr_t saveParam1,
                                         uintptr_t saveParam2, uintptr_t* conversion2);
typedef int32_t (*ReleaseBitmapCallback)(BitmapHandle* source, BitmapHandle** prepared, int32_t* saveFlags,
                                         uintptr_t* conversion1, uintptr_t* conversion2);
typedef int32_t (*GetSaveRowCallback)(BitmapHandle* source, BitmapHandle* prepared, uint8_t* destination, int32_t row,
                                      int32_t one, int32_t saveFlags, uintptr_t saveParam1, uintptr_t saveParam2,
                                      uintptr_t conversion2);

/* Bit of saveFlags that the filter sets at 16 and 24 bits per pixel. */
#define PICT_SAVE_FLAG_DIRECT 0x1000

#pragma pack(push, 1)
/* Argument of fltSave: a packed record, 1890 bytes. */
typedef struct SaveRequest {
  const char* fileName; /* 0 */
  BitmapHandle* bitmap; /* 4 */
  int32_t bitsPerPixel; /* 8 */
  uint8_t host12[4];
  int32_t saveFlags;    /* 16 */
  uintptr_t saveParam1; /* 20 */
  uintptr_t saveParam2; /* 24 */
  uint8_t host28[1666];
  PrepareBitmapCallback prepareBitmap; /* 1694 */
  ReleaseBitmapCallback releaseBitmap; /* 1698 */
  GetSaveRowCallback getSaveRow;       /* 1702 */
  uint8_t host1706[28];
  int32_t mode; /* 1734 */
  uint8_t host1738[148];
  VectorHandle* vector; /* 1886 */
} SaveRequest;
#pragma pack(pop)

/* The entry points. */
int32_t fltInfo(InfoRequest* request);
int32_t fltLoad(LoadRequest* request);
int32_t fltSave(SaveRequest* request);

typedef int32_t (*FltInfoFunction)(InfoRequest* request);
typedef int32_t (*FltLoadFunction)(LoadRequest* request);
typedef int32_t (*FltSaveFunction)(SaveRequest* request);

/* Optional: what the last entry point called on this thread failed on, in
 * words ("the picture ends inside opcode 0x0098 (PackBitsRect) at byte
 * 1234"), for a host to show beside the code. Writes at most size - 1
 * characters and a NUL into `buffer` (nothing when size is 0 or buffer is
 * null) and returns the whole message's length, as snprintf does: 0 after a
 * success. Each thread has its own last call. Older filters lack the export;
 * a host looks it up when it loads the filter and does without it. */
int32_t fltLastMessage(char* buffer, int32_t size);
typedef int32_t (*FltLastMessageFunction)(char* buffer, int32_t size);

/* The layouts of the 32-bit contract: what every 32-bit host relies on. */
#if defined(__i386__)
PICT_STATIC_ASSERT(sizeof(void*) == 4, "the 32-bit contract is the ILP32 target");

PICT_STATIC_ASSERT(sizeof(BitmapHandle) == 164, "BitmapHandle is 164 bytes");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, width) == 12, "BitmapHandle.width");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, height) == 16, "BitmapHandle.height");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, bitsPerPixel) == 20, "BitmapHandle.bitsPerPixel");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, bytesPerLine) == 24, "BitmapHandle.bytesPerLine");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, colorCount) == 40, "BitmapHandle.colorCount");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, rowOrder) == 48, "BitmapHandle.rowOrder");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, colorOrder) == 52, "BitmapHandle.colorOrder");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, xResolution) == 72, "BitmapHandle.xResolution");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, yResolution) == 76, "BitmapHandle.yResolution");

PICT_STATIC_ASSERT(sizeof(FileInfo) == 88, "FileInfo is 88 bytes");
PICT_STATIC_ASSERT(offsetof(FileInfo, format) == 4, "FileInfo.format");
PICT_STATIC_ASSERT(offsetof(FileInfo, width) == 24, "FileInfo.width");
PICT_STATIC_ASSERT(offsetof(FileInfo, height) == 28, "FileInfo.height");
PICT_STATIC_ASSERT(offsetof(FileInfo, bitsPerPixel) == 32, "FileInfo.bitsPerPixel");
PICT_STATIC_ASSERT(offsetof(FileInfo, imageSize) == 40, "FileInfo.imageSize");
PICT_STATIC_ASSERT(offsetof(FileInfo, compression) == 44, "FileInfo.compression");
PICT_STATIC_ASSERT(offsetof(FileInfo, rowOrder) == 64, "FileInfo.rowOrder");
PICT_STATIC_ASSERT(offsetof(FileInfo, colorOrder) == 68, "FileInfo.colorOrder");
PICT_STATIC_ASSERT(offsetof(FileInfo, pageNumber) == 72, "FileInfo.pageNumber");
PICT_STATIC_ASSERT(offsetof(FileInfo, pageCount) == 76, "FileInfo.pageCount");
PICT_STATIC_ASSERT(offsetof(FileInfo, xResolution) == 80, "FileInfo.xResolution");
PICT_STATIC_ASSERT(offsetof(FileInfo, yResolution) == 84, "FileInfo.yResolution");

PICT_STATIC_ASSERT(sizeof(InfoRequest) == 540, "InfoRequest is 540 bytes");
PICT_STATIC_ASSERT(offsetof(InfoRequest, fileHandle) == 4, "InfoRequest.fileHandle");
PICT_STATIC_ASSERT(offsetof(InfoRequest, fileInfo) == 8, "InfoRequest.fileInfo");
PICT_STATIC_ASSERT(offsetof(InfoRequest, requestedWidth) == 32, "InfoRequest.requestedWidth");
PICT_STATIC_ASSERT(offsetof(InfoRequest, requestedHeight) == 36, "InfoRequest.requestedHeight");
PICT_STATIC_ASSERT(offsetof(InfoRequest, sizeMode) == 40, "InfoRequest.sizeMode");
PICT_STATIC_ASSERT(offsetof(InfoRequest, mode) == 52, "InfoRequest.mode");
PICT_STATIC_ASSERT(offsetof(InfoRequest, xResolution) == 516, "InfoRequest.xResolution");
PICT_STATIC_ASSERT(offsetof(InfoRequest, yResolution) == 520, "InfoRequest.yResolution");
PICT_STATIC_ASSERT(offsetof(InfoRequest, pageNumber) == 532, "InfoRequest.pageNumber");

PICT_STATIC_ASSERT(sizeof(LoadRequest) == 1792, "LoadRequest is 1792 bytes");
PICT_STATIC_ASSERT(offsetof(LoadRequest, fileName) == 0, "LoadRequest.fileName");
PICT_STATIC_ASSERT(offsetof(LoadRequest, bitmap) == 4, "LoadRequest.bitmap");
PICT_STATIC_ASSERT(offsetof(LoadRequest, lineCallback) == 12, "LoadRequest.lineCallback");
PICT_STATIC_ASSERT(offsetof(LoadRequest, userData) == 16, "LoadRequest.userData");
PICT_STATIC_ASSERT(offsetof(LoadRequest, readBufferSize) == 52, "LoadRequest.readBufferSize");
PICT_STATIC_ASSERT(offsetof(LoadRequest, partialLoad) == 60, "LoadRequest.partialLoad");
PICT_STATIC_ASSERT(offsetof(LoadRequest, firstLine) == 68, "LoadRequest.firstLine");
PICT_STATIC_ASSERT(offsetof(LoadRequest, lineCount) == 76, "LoadRequest.lineCount");
PICT_STATIC_ASSERT(offsetof(LoadRequest, renderWidth) == 80, "LoadRequest.renderWidth");
PICT_STATIC_ASSERT(offsetof(LoadRequest, renderHeight) == 84, "LoadRequest.renderHeight");
PICT_STATIC_ASSERT(offsetof(LoadRequest, fileInfo) == 88, "LoadRequest.fileInfo");
PICT_STATIC_ASSERT(offsetof(LoadRequest, renderOption) == 120, "LoadRequest.renderOption");
PICT_STATIC_ASSERT(offsetof(LoadRequest, vector) == 124, "LoadRequest.vector");
PICT_STATIC_ASSERT(offsetof(LoadRequest, mode) == 1748, "LoadRequest.mode");
PICT_STATIC_ASSERT(offsetof(LoadRequest, xResolution) == 1772, "LoadRequest.xResolution");
PICT_STATIC_ASSERT(offsetof(LoadRequest, yResolution) == 1776, "LoadRequest.yResolution");
PICT_STATIC_ASSERT(offsetof(LoadRequest, pageNumber) == 1788, "LoadRequest.pageNumber");

PICT_STATIC_ASSERT(sizeof(SaveRequest) == 1890, "SaveRequest is 1890 bytes");
PICT_STATIC_ASSERT(offsetof(SaveRequest, fileName) == 0, "SaveRequest.fileName");
PICT_STATIC_ASSERT(offsetof(SaveRequest, bitmap) == 4, "SaveRequest.bitmap");
PICT_STATIC_ASSERT(offsetof(SaveRequest, bitsPerPixel) == 8, "SaveRequest.bitsPerPixel");
PICT_STATIC_ASSERT(offsetof(SaveRequest, saveFlags) == 16, "SaveRequest.saveFlags");
PICT_STATIC_ASSERT(offsetof(SaveRequest, saveParam1) == 20, "SaveRequest.saveParam1");
PICT_STATIC_ASSERT(offsetof(SaveRequest, saveParam2) == 24, "SaveRequest.saveParam2");
PICT_STATIC_ASSERT(offsetof(SaveRequest, prepareBitmap) == 1694, "SaveRequest.prepareBitmap");
PICT_STATIC_ASSERT(offsetof(SaveRequest, releaseBitmap) == 1698, "SaveRequest.releaseBitmap");
PICT_STATIC_ASSERT(offsetof(SaveRequest, getSaveRow) == 1702, "SaveRequest.getSaveRow");
PICT_STATIC_ASSERT(offsetof(SaveRequest, mode) == 1734, "SaveRequest.mode");
PICT_STATIC_ASSERT(offsetof(SaveRequest, vector) == 1886, "SaveRequest.vector");

/* The same records on x86-64 (LP64): native pointers, the layouts the
 * compiler gives them, checked so that a change to a record shows here. */
#elif defined(__x86_64__)
PICT_STATIC_ASSERT(sizeof(void*) == 8, "the native 64-bit target is LP64");
PICT_STATIC_ASSERT(sizeof(BitmapHandle) == 184, "BitmapHandle is 184 bytes");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, width) == 12, "BitmapHandle.width");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, height) == 16, "BitmapHandle.height");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, bitsPerPixel) == 20, "BitmapHandle.bitsPerPixel");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, bytesPerLine) == 24, "BitmapHandle.bytesPerLine");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, colorCount) == 52, "BitmapHandle.colorCount");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, rowOrder) == 60, "BitmapHandle.rowOrder");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, colorOrder) == 64, "BitmapHandle.colorOrder");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, xResolution) == 92, "BitmapHandle.xResolution");
PICT_STATIC_ASSERT(offsetof(BitmapHandle, yResolution) == 96, "BitmapHandle.yResolution");
PICT_STATIC_ASSERT(sizeof(FileInfo) == 88, "FileInfo is 88 bytes");
PICT_STATIC_ASSERT(offsetof(FileInfo, format) == 4, "FileInfo.format");
PICT_STATIC_ASSERT(offsetof(FileInfo, width) == 24, "FileInfo.width");
PICT_STATIC_ASSERT(offsetof(FileInfo, height) == 28, "FileInfo.height");
PICT_STATIC_ASSERT(offsetof(FileInfo, bitsPerPixel) == 32, "FileInfo.bitsPerPixel");
PICT_STATIC_ASSERT(offsetof(FileInfo, imageSize) == 40, "FileInfo.imageSize");
PICT_STATIC_ASSERT(offsetof(FileInfo, compression) == 44, "FileInfo.compression");
PICT_STATIC_ASSERT(offsetof(FileInfo, rowOrder) == 64, "FileInfo.rowOrder");
PICT_STATIC_ASSERT(offsetof(FileInfo, colorOrder) == 68, "FileInfo.colorOrder");
PICT_STATIC_ASSERT(offsetof(FileInfo, pageNumber) == 72, "FileInfo.pageNumber");
PICT_STATIC_ASSERT(offsetof(FileInfo, pageCount) == 76, "FileInfo.pageCount");
PICT_STATIC_ASSERT(offsetof(FileInfo, xResolution) == 80, "FileInfo.xResolution");
PICT_STATIC_ASSERT(offsetof(FileInfo, yResolution) == 84, "FileInfo.yResolution");
PICT_STATIC_ASSERT(sizeof(InfoRequest) == 544, "InfoRequest is 544 bytes");
PICT_STATIC_ASSERT(offsetof(InfoRequest, fileHandle) == 4, "InfoRequest.fileHandle");
PICT_STATIC_ASSERT(offsetof(InfoRequest, fileInfo) == 8, "InfoRequest.fileInfo");
PICT_STATIC_ASSERT(offsetof(InfoRequest, requestedWidth) == 36, "InfoRequest.requestedWidth");
PICT_STATIC_ASSERT(offsetof(InfoRequest, requestedHeight) == 40, "InfoRequest.requestedHeight");
PICT_STATIC_ASSERT(offsetof(InfoRequest, sizeMode) == 44, "InfoRequest.sizeMode");
PICT_STATIC_ASSERT(offsetof(InfoRequest, mode) == 56, "InfoRequest.mode");
PICT_STATIC_ASSERT(offsetof(InfoRequest, xResolution) == 520, "InfoRequest.xResolution");
PICT_STATIC_ASSERT(offsetof(InfoRequest, yResolution) == 524, "InfoRequest.yResolution");
PICT_STATIC_ASSERT(offsetof(InfoRequest, pageNumber) == 536, "InfoRequest.pageNumber");
PICT_STATIC_ASSERT(sizeof(LoadRequest) == 1824, "LoadRequest is 1824 bytes");
PICT_STATIC_ASSERT(offsetof(LoadRequest, fileName) == 0, "LoadRequest.fileName");
PICT_STATIC_ASSERT(offsetof(LoadRequest, bitmap) == 8, "LoadRequest.bitmap");
PICT_STATIC_ASSERT(offsetof(LoadRequest, lineCallback) == 24, "LoadRequest.lineCallback");
PICT_STATIC_ASSERT(offsetof(LoadRequest, userData) == 32, "LoadRequest.userData");
PICT_STATIC_ASSERT(offsetof(LoadRequest, readBufferSize) == 72, "LoadRequest.readBufferSize");
PICT_STATIC_ASSERT(offsetof(LoadRequest, partialLoad) == 80, "LoadRequest.partialLoad");
PICT_STATIC_ASSERT(offsetof(LoadRequest, firstLine) == 88, "LoadRequest.firstLine");
PICT_STATIC_ASSERT(offsetof(LoadRequest, lineCount) == 96, "LoadRequest.lineCount");
PICT_STATIC_ASSERT(offsetof(LoadRequest, renderWidth) == 100, "LoadRequest.renderWidth");
PICT_STATIC_ASSERT(offsetof(LoadRequest, renderHeight) == 104, "LoadRequest.renderHeight");
PICT_STATIC_ASSERT(offsetof(LoadRequest, fileInfo) == 112, "LoadRequest.fileInfo");
PICT_STATIC_ASSERT(offsetof(LoadRequest, renderOption) == 148, "LoadRequest.renderOption");
PICT_STATIC_ASSERT(offsetof(LoadRequest, vector) == 152, "LoadRequest.vector");
PICT_STATIC_ASSERT(offsetof(LoadRequest, mode) == 1780, "LoadRequest.mode");
PICT_STATIC_ASSERT(offsetof(LoadRequest, xResolution) == 1804, "LoadRequest.xResolution");
PICT_STATIC_ASSERT(offsetof(LoadRequest, yResolution) == 1808, "LoadRequest.yResolution");
PICT_STATIC_ASSERT(offsetof(LoadRequest, pageNumber) == 1820, "LoadRequest.pageNumber");
PICT_STATIC_ASSERT(sizeof(SaveRequest) == 1922, "SaveRequest is 1922 bytes");
PICT_STATIC_ASSERT(offsetof(SaveRequest, fileName) == 0, "SaveRequest.fileName");
PICT_STATIC_ASSERT(offsetof(SaveRequest, bitmap) == 8, "SaveRequest.bitmap");
PICT_STATIC_ASSERT(offsetof(SaveRequest, bitsPerPixel) == 16, "SaveRequest.bitsPerPixel");
PICT_STATIC_ASSERT(offsetof(SaveRequest, saveFlags) == 24, "SaveRequest.saveFlags");
PICT_STATIC_ASSERT(offsetof(SaveRequest, saveParam1) == 28, "SaveRequest.saveParam1");
PICT_STATIC_ASSERT(offsetof(SaveRequest, saveParam2) == 36, "SaveRequest.saveParam2");
PICT_STATIC_ASSERT(offsetof(SaveRequest, prepareBitmap) == 1710, "SaveRequest.prepareBitmap");
PICT_STATIC_ASSERT(offsetof(SaveRequest, releaseBitmap) == 1718, "SaveRequest.releaseBitmap");
PICT_STATIC_ASSERT(offsetof(SaveRequest, getSaveRow) == 1726, "SaveRequest.getSaveRow");
PICT_STATIC_ASSERT(offsetof(SaveRequest, mode) == 1762, "SaveRequest.mode");
PICT_STATIC_ASSERT(offsetof(SaveRequest, vector) == 1914, "SaveRequest.vector");
#else
#error "the host records are laid out for i386 and x86-64 only"
#endif

#ifdef __cplusplus
}
#endif

#endif
