/*
 * The windowing layer: the few services and records of the windowing system
 * that the filter, the imaging kernel and the vector library share.
 *
 * Records hold no pointers: they have the same layout on i386 and on x86-64,
 * checked field by field below. Every function has C linkage and the
 * platform's default calling convention, so that a host written in C can
 * call it.
 */
#ifndef PICT_PLATFORM_WINDOWING_H
#define PICT_PLATFORM_WINDOWING_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define WINDOWING_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define WINDOWING_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if defined(WINDOWING_BUILD)
#define WINDOWING_API __attribute__((visibility("default")))
#else
#define WINDOWING_API
#endif

typedef int32_t BOOL;
typedef uint32_t DWORD;
typedef int32_t LONG;

/* 0x00BBGGRR: red in the low byte. */
typedef uint32_t COLORREF;
#define RGB(r, g, b) \
  ((COLORREF)(((uint32_t)(uint8_t)(r)) | ((uint32_t)(uint8_t)(g) << 8) | ((uint32_t)(uint8_t)(b) << 16)))
#define GetRValue(c) ((uint8_t)((c)&0xFF))
#define GetGValue(c) ((uint8_t)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((uint8_t)(((c) >> 16) & 0xFF))

typedef struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT;

typedef struct POINT {
  LONG x;
  LONG y;
} POINT;

/* Pen styles of LOGPEN.lopnStyle. */
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

typedef struct LOGPEN {
  uint32_t lopnStyle;
  POINT lopnWidth; /* x is the width; y is not used */
  COLORREF lopnColor;
} LOGPEN;

/* Brush styles of LOGBRUSH.lbStyle. */
#define BS_SOLID 0
#define BS_HOLLOW 1
#define BS_NULL 1

typedef struct LOGBRUSH {
  uint32_t lbStyle;
  COLORREF lbColor;
  uint32_t lbHatch;
} LOGBRUSH;

#define LF_FACESIZE 32

typedef struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
} LOGFONTA;

WINDOWING_STATIC_ASSERT(sizeof(RECT) == 16, "RECT is 16 bytes");
WINDOWING_STATIC_ASSERT(offsetof(RECT, left) == 0 && offsetof(RECT, top) == 4 && offsetof(RECT, right) == 8 &&
                            offsetof(RECT, bottom) == 12,
                        "RECT layout");
WINDOWING_STATIC_ASSERT(sizeof(POINT) == 8 && offsetof(POINT, y) == 4, "POINT layout");
WINDOWING_STATIC_ASSERT(sizeof(LOGPEN) == 16 && offsetof(LOGPEN, lopnWidth) == 4 && offsetof(LOGPEN, lopnColor) == 12,
                        "LOGPEN layout");
WINDOWING_STATIC_ASSERT(sizeof(LOGBRUSH) == 12 && offsetof(LOGBRUSH, lbColor) == 4 && offsetof(LOGBRUSH, lbHatch) == 8,
                        "LOGBRUSH layout");
WINDOWING_STATIC_ASSERT(sizeof(LOGFONTA) == 60 && offsetof(LOGFONTA, lfCharSet) == 23 &&
                            offsetof(LOGFONTA, lfFaceName) == 28,
                        "LOGFONTA layout");
WINDOWING_STATIC_ASSERT(sizeof(COLORREF) == 4, "COLORREF is 32 bits");

/*
 * The drawing-context handle. The imaging kernel creates one over a bitmap
 * (KernelCreateBitmapDC) and the vector library draws through it. It carries
 * a cairo context; the windowing layer itself never touches cairo, it only
 * keeps the record both sides agree on.
 */
#define DRAWING_CONTEXT_MAGIC 0x44435458u /* "DCTX" */

typedef struct DrawingContext {
  uint32_t magic;     /* DRAWING_CONTEXT_MAGIC while the context is alive */
  void* cairoContext; /* cairo_t* that draws on the context's surface */
  int32_t width;      /* pixels */
  int32_t height;     /* pixels */
  void* owner;        /* the kernel's private state for this context */
} DrawingContext;

typedef DrawingContext* HDC;

/* A loaded module. */
typedef void* HMODULE;
typedef void (*FARPROC)(void);

/*
 * Loads a module by file name. A name of the platform's form "NAME.DLL" is
 * looked up as "libname.so": first in the folder of the module that calls
 * LoadLibraryA, then in the platform's folder (where the windowing layer
 * lives), then on the normal search path of the dynamic loader. Other names
 * are handed to the loader as they are. Null when nothing loads.
 */
WINDOWING_API HMODULE LoadLibraryA(const char* fileName);
WINDOWING_API FARPROC GetProcAddress(HMODULE module, const char* name);
WINDOWING_API BOOL FreeLibrary(HMODULE module);
WINDOWING_API BOOL SetRect(RECT* rect, LONG left, LONG top, LONG right, LONG bottom);

/*
 * Makes LoadLibraryA load `path` whenever it is asked for `fileName`
 * (compared without regard to case); a null path removes the redirection.
 * Hosts and tests use it to point a name at another build of a library.
 */
WINDOWING_API void WindowingRedirectLibrary(const char* fileName, const char* path);

/* Number of modules loaded through LoadLibraryA and not yet freed. */
WINDOWING_API int32_t WindowingLoadedModuleCount(void);

#ifdef __cplusplus
}
#endif

#endif
