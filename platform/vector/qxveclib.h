/*
 * The vector library: drawings made of layers and objects, their extents,
 * point lists, logical pens and brushes, and rendering into a drawing
 * context. The PICT filter loads it at run time by the name "QXVECLIB.DLL"
 * and exchanges the records below with it.
 *
 * Conventions: records begin with their own size in bytes; integers are
 * 32-bit little-endian; doubles are IEEE 64-bit; colours are 0x00BBGGRR.
 * Functions return SUCCESS (1) or a negative code unless said otherwise.
 * Coordinates of a drawing have y growing upward.
 */
#ifndef PICT_PLATFORM_QXVECLIB_H
#define PICT_PLATFORM_QXVECLIB_H

#include <stddef.h>
#include <stdint.h>

#include "platform/windowing/windowing.h"

#ifdef __cplusplus
extern "C" {
#define QX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define QX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if defined(QXVECLIB_BUILD)
#define QXVEC_API __attribute__((visibility("default")))
#else
#define QXVEC_API
#endif

/* Object types. */
enum VectorObjectType {
  VECTOR_POINT = 1,
  VECTOR_LINE = 2,
  VECTOR_RECTANGLE = 3,
  VECTOR_POLYLINE = 4,
  VECTOR_BEZIER = 5,
  VECTOR_POLYGON = 6,
  VECTOR_ELLIPSE = 7,
  VECTOR_CIRCLE = 8,
  VECTOR_ARC = 9,
  VECTOR_ELLIPTIC_ARC = 10, /* open: an arc of an ellipse, the closed-arc layout (its brush is not used) */
  VECTOR_PIE = 11,          /* closed: centre, radii, start, sweep, with both radii to the centre */
  VECTOR_CHORD = 12,        /* closed: the same, closed by the chord */
  VECTOR_PATH = 13,
  VECTOR_TEXT = 14,
  VECTOR_ROUND_RECT = 15,    /* a rectangle whose corners are quarters of an oval */
  VECTOR_SPLINE = 18,        /* open curve through its points */
  VECTOR_CLOSED_SPLINE = 19, /* closed curve through its points */
  VECTOR_IMAGE = 20,         /* pixels placed on a destination rectangle */
  VECTOR_CLIP = 21,          /* the clip of the objects after it in its layer */
  VECTOR_REGION = 22         /* a QuickDraw region: bands of spans */
};

/* Pen and brush styles. */
#define VECTOR_PEN_SOLID 0
#define VECTOR_PEN_NULL 5
/* Style bit: the stroke goes on past each end by half its width, as a square
 * pen drawn along the line covers (zero-length lines draw a square). */
#define VECTOR_PEN_ENDCAP_SQUARE 0x100
#define VECTOR_PEN_STYLE_MASK 0xFF
#define VECTOR_BRUSH_SOLID 0
#define VECTOR_BRUSH_HOLLOW 1
/* The library's own: the shape inverts what lies below it (white becomes
 * black, each colour its complement); the brush's colour is not used. */
#define VECTOR_BRUSH_INVERT 0x100

/* Segment types of a point list. Odd values close the figure. */
#define VECTOR_SEGMENT_LINE 2
#define VECTOR_SEGMENT_LINE_CLOSE 3
#define VECTOR_SEGMENT_BEZIER 4
#define VECTOR_SEGMENT_BEZIER_CLOSE 5
#define VECTOR_SEGMENT_MOVE 6
#define VECTOR_SEGMENT_MOVE_CLOSE 7

/* The 32-bit contract aligns doubles and pointers to 4 bytes, as the i386
 * ABI does; on x86-64 the records take their natural alignment, so that no
 * double or pointer is read from a misaligned address. */
#if defined(__i386__)
#pragma pack(push, 4)
#endif

typedef struct VectorPoint {
  double x;
  double y;
  double z;
  uint8_t reserved[4];
} VectorPoint;

/* The library's own: how a pen or brush puts its colour on what lies below,
 * by QuickDraw's transfer modes. 0 to 7 are the source modes of text and
 * images, 8 to 15 the same for patterns (patCopy, patOr, patXor, patBic,
 * notPatCopy ...), 32 to 39 the arithmetic modes, 50 highlighting. Records
 * that leave the field 0 draw as copy. */
#define VECTOR_MODE_COPY 0
#define VECTOR_MODE_OR 1
#define VECTOR_MODE_XOR 2
#define VECTOR_MODE_BIC 3
#define VECTOR_MODE_NOT_COPY 4
#define VECTOR_MODE_NOT_OR 5
#define VECTOR_MODE_NOT_XOR 6
#define VECTOR_MODE_NOT_BIC 7
#define VECTOR_MODE_PATTERN 8 /* added to the source modes: the pattern forms */
#define VECTOR_MODE_BLEND 32  /* weighted by opColour */
#define VECTOR_MODE_ADD_PIN 33
#define VECTOR_MODE_ADD_OVER 34
#define VECTOR_MODE_SUB_PIN 35
#define VECTOR_MODE_TRANSPARENT 36 /* the back colour leaves what lies below */
#define VECTOR_MODE_ADD_MAX 37
#define VECTOR_MODE_SUB_OVER 38
#define VECTOR_MODE_AD_MIN 39
#define VECTOR_MODE_HILITE 50 /* the back colour and hiliteColour swap places */

/* Pen style bit and brush style: an 8 x 8 bit pattern, set bits in
 * patternFore and clear bits in patternBack, aligned to the drawing's point
 * (0, 0) with one bit a drawing unit, its rows downward from y = 0. The
 * `colour` stays the pattern's mean colour, for those who draw it solid. */
#define VECTOR_PEN_PATTERN 0x200
#define VECTOR_BRUSH_PATTERN 0x200
/* Brush style and pen style bit: a pixel pattern, its pixels repeating from
 * the drawing's (0, 0), one pixel a drawing unit, rows downward from y = 0.
 * A pen with the bit strokes in the pattern's pixels (its other style bits
 * as they are); the `colour` of either stays the pattern's mean colour. The
 * library keeps its own copy of the pixels with the object. A pattern of
 * more than VECTOR_PIXEL_PATTERN_MAX_PIXELS pixels is refused
 * (QX_ERROR_TOO_LARGE), one without pixels or of a side of 0
 * (QX_ERROR_BAD_RECORD). Pens of callers that never set the bit (the 64-byte
 * pen before it) keep their meaning: its fields are read only with it. */
#define VECTOR_BRUSH_PIXEL_PATTERN 0x400
#define VECTOR_PEN_PIXEL_PATTERN 0x400
#define VECTOR_PIXEL_PATTERN_MAX_PIXELS (1 << 22)

typedef struct VectorPen {
  int32_t size; /* 64 */
  int32_t style;
  int32_t width;
  uint16_t pixelWidth;  /* 12: VECTOR_PEN_PIXEL_PATTERN: its pixels a side */
  uint16_t pixelHeight; /* 14 */
  COLORREF colour;
  uint8_t pattern[8];    /* 20: VECTOR_PEN_PATTERN: rows top first, bit 7 leftmost */
  COLORREF patternFore;  /* 28 */
  COLORREF patternBack;  /* 32: also the back colour of the modes */
  int32_t mode;          /* 36: VECTOR_MODE_* */
  COLORREF opColour;     /* 40: blend weight, pin limit */
  COLORREF hiliteColour; /* 44 */
  double fineWidth;      /* 48: a width in drawing units finer than `width` (0: none) */
  COLORREF* pixels;      /* 56: VECTOR_PEN_PIXEL_PATTERN: rows top first */
#if !defined(__x86_64__)
  int32_t reserved60; /* the pointer's 4 bytes leave 4 on i386 */
#endif
} VectorPen;

typedef struct VectorBrush {
  int32_t size; /* 172 */
  int32_t reserved4;
  int32_t style;
  COLORREF colour;
  uint8_t pattern[8];    /* 16: VECTOR_BRUSH_PATTERN */
  COLORREF patternFore;  /* 24 */
  COLORREF patternBack;  /* 28: also the back colour of the modes */
  int32_t mode;          /* 32: VECTOR_MODE_* */
  COLORREF opColour;     /* 36 */
  COLORREF hiliteColour; /* 40 */
  int32_t pixelWidth;    /* 44: VECTOR_BRUSH_PIXEL_PATTERN: its pixels a side */
  int32_t pixelHeight;   /* 48 */
  COLORREF* pixels;      /* 52: rows top first; the library keeps its own copy */
  uint8_t reserved56[172 - 52 - sizeof(COLORREF*)];
} VectorBrush;

/* The first 32 bytes of every object record. `size` and `type` are the
 * caller's; the rest is set by Qx_VecInitObject and is the library's. */
typedef struct VectorObjectHeader {
  int32_t size;
  int32_t type;
  int32_t flags;
  int32_t layer;
  uint32_t id;
  uint8_t reserved[12];
} VectorObjectHeader;

typedef struct VectorPointObject { /* type 1, 124 bytes */
  VectorObjectHeader header;
  VectorPoint point;
  VectorPen pen;
} VectorPointObject;

typedef struct VectorLineObject { /* type 2, 152 bytes */
  VectorObjectHeader header;
  VectorPoint start;
  VectorPoint end;
  VectorPen pen;
} VectorLineObject;

typedef struct VectorRectObject { /* type 3, 324 bytes */
  VectorObjectHeader header;
  VectorPoint corner1;
  VectorPoint corner2;
  VectorPen pen;
  VectorBrush brush;
} VectorRectObject;

typedef struct VectorPolylineObject { /* types 4 and 5, 104 bytes */
  VectorObjectHeader header;
  VectorPoint* points;
  int32_t count;
  VectorPen pen;
} VectorPolylineObject;

typedef struct VectorPolygonObject { /* type 6, 280 bytes */
  VectorObjectHeader header;
  VectorPoint* points;
  int32_t count;
  VectorPen pen;
  VectorBrush brush;
  int32_t closed; /* 1 */
} VectorPolygonObject;

typedef struct VectorEllipseObject { /* types 7 and 8, 312 bytes (a circle uses radiusX) */
  VectorObjectHeader header;
  VectorPoint centre;
  VectorPen pen;
  VectorBrush brush;
  double radiusX;
  double radiusY;
} VectorEllipseObject;

typedef struct VectorArcObject { /* type 9, 148 bytes */
  VectorObjectHeader header;
  VectorPoint centre;
  VectorPen pen;
  double radius;
  double startAngle; /* degrees, counter-clockwise from three o'clock */
  double sweep;      /* degrees, counter-clockwise when positive */
} VectorArcObject;

typedef struct VectorClosedArcObject { /* types 11 and 12, 328 bytes */
  VectorObjectHeader header;
  VectorPoint centre;
  VectorPen pen;
  VectorBrush brush;
  double radiusX;
  double radiusY;
  double startAngle;
  double sweep;
} VectorClosedArcObject;

typedef struct VectorRoundRectObject { /* type 15, 340 bytes */
  VectorObjectHeader header;
  VectorPoint corner1;
  VectorPoint corner2;
  VectorPen pen;
  VectorBrush brush;
  double ovalWidth; /* the corner oval's full width and height, in drawing units */
  double ovalHeight;
} VectorRoundRectObject;

typedef struct VectorPathObject { /* type 13, 280 bytes */
  VectorObjectHeader header;
  VectorPoint* points;
  int32_t count;
  uint8_t* segmentTypes; /* one per point */
  VectorPen pen;
  VectorBrush brush;
} VectorPathObject;

typedef struct VectorFontRecord {
  int32_t size; /* 64 when filled, 0 when empty */
  LOGFONTA font;
} VectorFontRecord;

/* Text flags of the library's own: QuickDraw's outline style (the glyphs'
 * outlines drawn, their insides left as they are) and shadow style (the
 * outline with a shadow below and to the right). */
#define VECTOR_TEXT_OUTLINE 0x100
#define VECTOR_TEXT_SHADOW 0x200

typedef struct VectorTextObject { /* type 14, 384 bytes */
  VectorObjectHeader header;
  VectorPoint position; /* left end of the baseline */
  char* text;           /* NUL-terminated single-byte characters */
  int32_t flags;        /* 4 from the PICT reader; bit 0x20: the brush colour is used */
  double height;
  uint8_t reserved76[8];
  VectorPen pen;
  VectorBrush brush;
  VectorFontRecord font;
} VectorTextObject;

typedef struct VectorSplineObject { /* types 18 and 19, 288 bytes */
  VectorObjectHeader header;
  VectorPoint* points;
  int32_t count;
  VectorPen pen;
  VectorBrush brush;
  double tension; /* 0 gives a Catmull-Rom curve */
  int32_t reserved284;
} VectorSplineObject;

/* Transfer modes of an image object, by QuickDraw's numbers: these three,
 * and the other VECTOR_MODE_ source and arithmetic modes (the boolean ones
 * for 1-bit images; blend takes its weight from the pen's colour). */
#define VECTOR_IMAGE_COPY 0         /* srcCopy: the image replaces what lies below */
#define VECTOR_IMAGE_OR 1           /* srcOr: set pixels of a 1-bit image in `foreground`, the rest left alone */
#define VECTOR_IMAGE_TRANSPARENT 36 /* transparent: pixels of `background` leave what lies below */

/* Largest image: pixels a side, and bytes of pixels; most rectangles of its clip. */
#define VECTOR_IMAGE_MAX_SIDE 32767
#define VECTOR_IMAGE_MAX_BYTES (1 << 28)
#define VECTOR_IMAGE_MAX_CLIP_RECTS 65536

/* A rectangle of an image's clip: two opposite corners, in drawing units. */
typedef struct VectorClipRect {
  double x1, y1;
  double x2, y2;
} VectorClipRect;

typedef struct VectorImageObject { /* type 20, 200 bytes */
  VectorObjectHeader header;
  VectorPoint corner1; /* the destination rectangle: two opposite corners, in drawing units; */
  VectorPoint corner2; /* the image's top row lies at the higher y */
  int32_t width;       /* pixels */
  int32_t height;
  int32_t bitsPerPixel; /* 1 or 8: indices into the palette; 32: blue, green, red, a byte not used */
  int32_t rowBytes;     /* bytes of each row, at least what `width` pixels take */
  uint8_t* pixels;      /* `height` rows, top row first; the library keeps its own copy */
  COLORREF* palette;    /* `paletteCount` colours (at most 256); without one, 1-bit pixels are white (0) and */
  int32_t paletteCount; /* black (1), and 8-bit pixels are grey levels; indices beyond it are black */
  int32_t mode;         /* VECTOR_IMAGE_* */
  COLORREF foreground;  /* srcOr: the colour of set pixels */
  COLORREF background;  /* transparent: the colour left out */
  VectorPen pen;        /* not drawn; every record has one */
  VectorClipRect* clip; /* `clipCount` rectangles whose union the image is drawn in (a mask region); */
  int32_t clipCount;    /* 0: the whole destination rectangle. The library keeps its own copy */
} VectorImageObject;

/* The clip: the objects that follow it in its layer are drawn only within
 * the union of its rectangles, until the next clip object. A count of 0 is a
 * clip of no area (nothing shows); VECTOR_CLIP_NONE lifts the clip. A clip
 * has no extent of its own and draws nothing. */
#define VECTOR_CLIP_NONE (-1)
#define VECTOR_CLIP_MAX_RECTS (1 << 20)

typedef struct VectorClipObject { /* type 21, 104 bytes on i386 (112 on x86-64) */
  VectorObjectHeader header;
  VectorClipRect* rects; /* `count` rectangles; the library keeps its own copy */
  int32_t count;
  VectorPen pen; /* not drawn; every record has one */
} VectorClipObject;

/* A region as QuickDraw stores it, kept so: its size (2 bytes), bounding box
 * (top, left, bottom, right) and scan lines (a v, the h values where the
 * rows begin to differ from the rows above, 0x7FFF; 0x7FFF at the end), all
 * big-endian 16-bit values. A region of 10 bytes is its bounding box.
 * Picture point (v, h) is the drawing point (origin.x + h, origin.y - v).
 * Its area is filled by the brush (the pen is not drawn). Its work when
 * rendered is its spans, whatever its bytes. */
#define VECTOR_REGION_MAX_BYTES (1 << 24)

typedef struct VectorRegionObject { /* type 22 */
  VectorObjectHeader header;
  uint8_t* data; /* `bytes` bytes; the library keeps its own copy */
  int32_t bytes;
  VectorPoint origin;
  VectorPen pen;
  VectorBrush brush;
  double spans; /* the library's: the spans of its bands, set when it is added */
} VectorRegionObject;

/* Storage that holds the record of any object type, for example for
 * Qx_VecGetObject when the type is known only at run time. */
typedef union VectorAnyObject {
  VectorObjectHeader header;
  VectorPointObject point;
  VectorLineObject line;
  VectorRectObject rectangle;
  VectorRoundRectObject roundRect;
  VectorPolylineObject polyline;
  VectorPolygonObject polygon;
  VectorEllipseObject ellipse;
  VectorArcObject arc;
  VectorClosedArcObject closedArc;
  VectorPathObject path;
  VectorTextObject text;
  VectorSplineObject spline;
  VectorImageObject image;
  VectorClipObject clip;
  VectorRegionObject region;
} VectorAnyObject;

typedef struct VectorPolyPoint {
  int32_t count;
  VectorPoint* points;
  uint8_t* segmentTypes;
} VectorPolyPoint;

#if defined(__i386__)
#pragma pack(pop)
#endif

#pragma pack(push, 1)

typedef struct VectorLayerDesc { /* 57 bytes */
  int32_t size;                  /* 57 */
  char name[41];                 /* NUL-terminated */
  int32_t visible;               /* 1 */
  uint8_t reserved49[8];
} VectorLayerDesc;

/* A drawing: 973 bytes whose storage the caller provides. */
typedef struct VectorHandle {
  int32_t size;   /* 973 once Qx_VecInit ran */
  uint32_t magic; /* the library's */
  void* store;    /* the library's object store */
  uint8_t reserved12[4];
  RECT viewport; /* 16: where Qx_VecRenderDC draws, in pixels */
  uint8_t reserved32[485];
  int32_t renderOption; /* 517 */
  uint8_t reserved521[44];
  VectorPoint extentLow;  /* 565: set by Qx_VecSetParallelogram */
  VectorPoint extentHigh; /* 593 */
  uint8_t reserved621[352];
} VectorHandle;

#pragma pack(pop)

/* The records of the 32-bit contract, as every 32-bit host lays them out. */
#if defined(__i386__)
QX_STATIC_ASSERT(sizeof(VectorPoint) == 28, "VectorPoint is 28 bytes");
QX_STATIC_ASSERT(offsetof(VectorPoint, y) == 8 && offsetof(VectorPoint, z) == 16, "VectorPoint layout");
QX_STATIC_ASSERT(sizeof(VectorPen) == 64, "VectorPen is 64 bytes");
QX_STATIC_ASSERT(offsetof(VectorPen, style) == 4 && offsetof(VectorPen, width) == 8 &&
                     offsetof(VectorPen, colour) == 16 && offsetof(VectorPen, reserved60) == 60,
                 "VectorPen layout");
QX_STATIC_ASSERT(offsetof(VectorPen, pixelWidth) == 12 && offsetof(VectorPen, pixelHeight) == 14 &&
                     offsetof(VectorPen, fineWidth) == 48 && offsetof(VectorPen, pixels) == 56,
                 "VectorPen pixel pattern");
QX_STATIC_ASSERT(sizeof(VectorBrush) == 172 && offsetof(VectorBrush, style) == 8 && offsetof(VectorBrush, colour) == 12,
                 "VectorBrush layout");
QX_STATIC_ASSERT(offsetof(VectorBrush, pixelWidth) == 44 && offsetof(VectorBrush, pixelHeight) == 48 &&
                     offsetof(VectorBrush, pixels) == 52,
                 "VectorBrush pixel pattern");
QX_STATIC_ASSERT(offsetof(VectorPen, pattern) == 20 && offsetof(VectorPen, mode) == 36 &&
                     offsetof(VectorPen, hiliteColour) == 44 && offsetof(VectorBrush, pattern) == 16 &&
                     offsetof(VectorBrush, mode) == 32 && offsetof(VectorBrush, hiliteColour) == 40,
                 "pattern and mode fields");
QX_STATIC_ASSERT(offsetof(VectorBrush, style) == 8 && offsetof(VectorBrush, colour) == 12, "VectorBrush layout");
QX_STATIC_ASSERT(sizeof(VectorObjectHeader) == 32, "object header is 32 bytes");
QX_STATIC_ASSERT(sizeof(VectorPointObject) == 124 && offsetof(VectorPointObject, pen) == 60, "point object");
QX_STATIC_ASSERT(sizeof(VectorLineObject) == 152 && offsetof(VectorLineObject, start) == 32 &&
                     offsetof(VectorLineObject, end) == 60 && offsetof(VectorLineObject, pen) == 88,
                 "line object");
QX_STATIC_ASSERT(sizeof(VectorRectObject) == 324 && offsetof(VectorRectObject, corner2) == 60 &&
                     offsetof(VectorRectObject, pen) == 88 && offsetof(VectorRectObject, brush) == 152,
                 "rectangle object");
QX_STATIC_ASSERT(sizeof(VectorPolylineObject) == 104 && offsetof(VectorPolylineObject, points) == 32 &&
                     offsetof(VectorPolylineObject, count) == 36 && offsetof(VectorPolylineObject, pen) == 40,
                 "polyline object");
QX_STATIC_ASSERT(sizeof(VectorPolygonObject) == 280 && offsetof(VectorPolygonObject, points) == 32 &&
                     offsetof(VectorPolygonObject, count) == 36 && offsetof(VectorPolygonObject, pen) == 40 &&
                     offsetof(VectorPolygonObject, brush) == 104 && offsetof(VectorPolygonObject, closed) == 276,
                 "polygon object");
QX_STATIC_ASSERT(sizeof(VectorEllipseObject) == 312 && offsetof(VectorEllipseObject, centre) == 32 &&
                     offsetof(VectorEllipseObject, pen) == 60 && offsetof(VectorEllipseObject, brush) == 124 &&
                     offsetof(VectorEllipseObject, radiusX) == 296 && offsetof(VectorEllipseObject, radiusY) == 304,
                 "ellipse object");
QX_STATIC_ASSERT(sizeof(VectorArcObject) == 148 && offsetof(VectorArcObject, pen) == 60 &&
                     offsetof(VectorArcObject, radius) == 124 && offsetof(VectorArcObject, startAngle) == 132 &&
                     offsetof(VectorArcObject, sweep) == 140,
                 "arc object");
QX_STATIC_ASSERT(sizeof(VectorClosedArcObject) == 328 && offsetof(VectorClosedArcObject, pen) == 60 &&
                     offsetof(VectorClosedArcObject, brush) == 124,
                 "closed arc object");
QX_STATIC_ASSERT(sizeof(VectorRoundRectObject) == 340 && offsetof(VectorRoundRectObject, corner2) == 60 &&
                     offsetof(VectorRoundRectObject, pen) == 88 && offsetof(VectorRoundRectObject, brush) == 152 &&
                     offsetof(VectorRoundRectObject, ovalWidth) == 324 &&
                     offsetof(VectorRoundRectObject, ovalHeight) == 332,
                 "rounded rectangle object");
QX_STATIC_ASSERT(sizeof(VectorPathObject) == 280 && offsetof(VectorPathObject, points) == 32 &&
                     offsetof(VectorPathObject, count) == 36 && offsetof(VectorPathObject, segmentTypes) == 40 &&
                     offsetof(VectorPathObject, pen) == 44 && offsetof(VectorPathObject, brush) == 108,
                 "path object");
QX_STATIC_ASSERT(sizeof(VectorTextObject) == 384 && offsetof(VectorTextObject, position) == 32 &&
                     offsetof(VectorTextObject, text) == 60 && offsetof(VectorTextObject, flags) == 64 &&
                     offsetof(VectorTextObject, height) == 68 && offsetof(VectorTextObject, pen) == 84 &&
                     offsetof(VectorTextObject, brush) == 148 && offsetof(VectorTextObject, font) == 320,
                 "text object");
QX_STATIC_ASSERT(sizeof(VectorFontRecord) == 64, "font record is 64 bytes");
QX_STATIC_ASSERT(sizeof(VectorSplineObject) == 288 && offsetof(VectorSplineObject, pen) == 40, "spline object");
QX_STATIC_ASSERT(sizeof(VectorClipRect) == 32 && offsetof(VectorClipRect, x2) == 16, "clip rectangle");
QX_STATIC_ASSERT(sizeof(VectorImageObject) == 200 && offsetof(VectorImageObject, pixels) == 104 &&
                     offsetof(VectorImageObject, pen) == 128 && offsetof(VectorImageObject, clip) == 192 &&
                     offsetof(VectorImageObject, clipCount) == 196,
                 "image object");
QX_STATIC_ASSERT(offsetof(VectorClipObject, rects) == 32 &&
                     offsetof(VectorClipObject, count) == 32 + sizeof(VectorClipRect*) &&
                     sizeof(VectorClipObject) == 100 + sizeof(VectorClipRect*),
                 "clip object");
QX_STATIC_ASSERT(offsetof(VectorRegionObject, data) == 32 && sizeof(VectorRegionObject) <= 384, "region object");
QX_STATIC_ASSERT(sizeof(VectorAnyObject) == 384, "the text object is the largest record");
QX_STATIC_ASSERT(sizeof(VectorPolyPoint) == 12 && offsetof(VectorPolyPoint, points) == 4 &&
                     offsetof(VectorPolyPoint, segmentTypes) == 8,
                 "point list");
QX_STATIC_ASSERT(sizeof(VectorLayerDesc) == 57 && offsetof(VectorLayerDesc, name) == 4 &&
                     offsetof(VectorLayerDesc, visible) == 45,
                 "layer description");
QX_STATIC_ASSERT(sizeof(VectorHandle) == 973 && offsetof(VectorHandle, viewport) == 16 &&
                     offsetof(VectorHandle, renderOption) == 517 && offsetof(VectorHandle, extentLow) == 565 &&
                     offsetof(VectorHandle, extentHigh) == 593,
                 "VectorHandle layout");
/* The same records on x86-64: native pointers, the layouts the compiler gives
 * them, checked so that a change to a record shows here. */
#elif defined(__x86_64__)
QX_STATIC_ASSERT(sizeof(VectorPoint) == 32, "VectorPoint is 32 bytes");
QX_STATIC_ASSERT(offsetof(VectorPoint, y) == 8 && offsetof(VectorPoint, z) == 16, "VectorPoint layout");
QX_STATIC_ASSERT(sizeof(VectorPen) == 64, "VectorPen is 64 bytes");
QX_STATIC_ASSERT(offsetof(VectorPen, style) == 4 && offsetof(VectorPen, width) == 8 &&
                     offsetof(VectorPen, colour) == 16,
                 "VectorPen layout");
QX_STATIC_ASSERT(offsetof(VectorPen, pixelWidth) == 12 && offsetof(VectorPen, pixelHeight) == 14 &&
                     offsetof(VectorPen, fineWidth) == 48 && offsetof(VectorPen, pixels) == 56,
                 "VectorPen pixel pattern");
QX_STATIC_ASSERT(sizeof(VectorBrush) == 176 && offsetof(VectorBrush, style) == 8 && offsetof(VectorBrush, colour) == 12,
                 "VectorBrush layout");
QX_STATIC_ASSERT(offsetof(VectorBrush, pixelWidth) == 44 && offsetof(VectorBrush, pixelHeight) == 48 &&
                     offsetof(VectorBrush, pixels) == 56,
                 "VectorBrush pixel pattern");
QX_STATIC_ASSERT(offsetof(VectorPen, pattern) == 20 && offsetof(VectorPen, mode) == 36 &&
                     offsetof(VectorPen, hiliteColour) == 44 && offsetof(VectorBrush, pattern) == 16 &&
                     offsetof(VectorBrush, mode) == 32 && offsetof(VectorBrush, hiliteColour) == 40,
                 "pattern and mode fields");
QX_STATIC_ASSERT(sizeof(VectorObjectHeader) == 32, "object header is 32 bytes");
QX_STATIC_ASSERT(sizeof(VectorPointObject) == 128 && offsetof(VectorPointObject, pen) == 64, "point object");
QX_STATIC_ASSERT(sizeof(VectorLineObject) == 160 && offsetof(VectorLineObject, start) == 32 &&
                     offsetof(VectorLineObject, end) == 64 && offsetof(VectorLineObject, pen) == 96,
                 "line object");
QX_STATIC_ASSERT(sizeof(VectorRectObject) == 336 && offsetof(VectorRectObject, corner2) == 64 &&
                     offsetof(VectorRectObject, pen) == 96 && offsetof(VectorRectObject, brush) == 160,
                 "rectangle object");
QX_STATIC_ASSERT(sizeof(VectorPolylineObject) == 112 && offsetof(VectorPolylineObject, points) == 32 &&
                     offsetof(VectorPolylineObject, count) == 40 && offsetof(VectorPolylineObject, pen) == 48,
                 "polyline object");
QX_STATIC_ASSERT(sizeof(VectorPolygonObject) == 296 && offsetof(VectorPolygonObject, points) == 32 &&
                     offsetof(VectorPolygonObject, count) == 40 && offsetof(VectorPolygonObject, pen) == 48 &&
                     offsetof(VectorPolygonObject, brush) == 112 && offsetof(VectorPolygonObject, closed) == 288,
                 "polygon object");
QX_STATIC_ASSERT(sizeof(VectorEllipseObject) == 320 && offsetof(VectorEllipseObject, centre) == 32 &&
                     offsetof(VectorEllipseObject, pen) == 64 && offsetof(VectorEllipseObject, brush) == 128 &&
                     offsetof(VectorEllipseObject, radiusX) == 304 && offsetof(VectorEllipseObject, radiusY) == 312,
                 "ellipse object");
QX_STATIC_ASSERT(sizeof(VectorArcObject) == 152 && offsetof(VectorArcObject, pen) == 64 &&
                     offsetof(VectorArcObject, radius) == 128 && offsetof(VectorArcObject, startAngle) == 136 &&
                     offsetof(VectorArcObject, sweep) == 144,
                 "arc object");
QX_STATIC_ASSERT(sizeof(VectorClosedArcObject) == 336 && offsetof(VectorClosedArcObject, pen) == 64 &&
                     offsetof(VectorClosedArcObject, brush) == 128,
                 "closed arc object");
QX_STATIC_ASSERT(sizeof(VectorRoundRectObject) == 352 && offsetof(VectorRoundRectObject, corner2) == 64 &&
                     offsetof(VectorRoundRectObject, pen) == 96 && offsetof(VectorRoundRectObject, brush) == 160 &&
                     offsetof(VectorRoundRectObject, ovalWidth) == 336 &&
                     offsetof(VectorRoundRectObject, ovalHeight) == 344,
                 "rounded rectangle object");
QX_STATIC_ASSERT(sizeof(VectorPathObject) == 296 && offsetof(VectorPathObject, points) == 32 &&
                     offsetof(VectorPathObject, count) == 40 && offsetof(VectorPathObject, segmentTypes) == 48 &&
                     offsetof(VectorPathObject, pen) == 56 && offsetof(VectorPathObject, brush) == 120,
                 "path object");
QX_STATIC_ASSERT(sizeof(VectorTextObject) == 400 && offsetof(VectorTextObject, position) == 32 &&
                     offsetof(VectorTextObject, text) == 64 && offsetof(VectorTextObject, flags) == 72 &&
                     offsetof(VectorTextObject, height) == 80 && offsetof(VectorTextObject, pen) == 96 &&
                     offsetof(VectorTextObject, brush) == 160 && offsetof(VectorTextObject, font) == 336,
                 "text object");
QX_STATIC_ASSERT(sizeof(VectorFontRecord) == 64, "font record is 64 bytes");
QX_STATIC_ASSERT(sizeof(VectorSplineObject) == 304 && offsetof(VectorSplineObject, pen) == 48, "spline object");
QX_STATIC_ASSERT(sizeof(VectorClipRect) == 32 && offsetof(VectorClipRect, x2) == 16, "clip rectangle");
QX_STATIC_ASSERT(sizeof(VectorImageObject) == 224 && offsetof(VectorImageObject, pixels) == 112 &&
                     offsetof(VectorImageObject, pen) == 144 && offsetof(VectorImageObject, clip) == 208 &&
                     offsetof(VectorImageObject, clipCount) == 216,
                 "image object");
QX_STATIC_ASSERT(offsetof(VectorClipObject, rects) == 32 && offsetof(VectorClipObject, count) == 40 &&
                     sizeof(VectorClipObject) == 112,
                 "clip object");
QX_STATIC_ASSERT(offsetof(VectorRegionObject, data) == 32 && sizeof(VectorRegionObject) <= 384, "region object");
QX_STATIC_ASSERT(sizeof(VectorAnyObject) == 400, "the text object is the largest record");
QX_STATIC_ASSERT(sizeof(VectorPolyPoint) == 24 && offsetof(VectorPolyPoint, points) == 8 &&
                     offsetof(VectorPolyPoint, segmentTypes) == 16,
                 "point list");
QX_STATIC_ASSERT(sizeof(VectorLayerDesc) == 57 && offsetof(VectorLayerDesc, name) == 4 &&
                     offsetof(VectorLayerDesc, visible) == 45,
                 "layer description");
QX_STATIC_ASSERT(sizeof(VectorHandle) == 985 && offsetof(VectorHandle, viewport) == 20 &&
                     offsetof(VectorHandle, renderOption) == 521 && offsetof(VectorHandle, extentLow) == 569 &&
                     offsetof(VectorHandle, extentHigh) == 601,
                 "VectorHandle layout");
#else
#error "the vector records are laid out for i386 and x86-64 only"
#endif

/* Opaque references handed out by the library. An object reference points
 * at the library's own record of the object: its int32 at byte 4 is the
 * object's type. */
typedef void* VectorLayerRef;
typedef void* VectorObjectRef;

typedef int32_t (*VectorLayerCallback)(VectorHandle* drawing, VectorLayerRef layer, void* userData);
typedef int32_t (*VectorObjectCallback)(VectorHandle* drawing, VectorObjectRef object, void* userData);

/* A camera: the part of the drawing's extent that rendering shows. Null in
 * Qx_VecSetCamera resets it to the whole extent. */
typedef struct VectorCamera {
  VectorPoint low;
  VectorPoint high;
} VectorCamera;

/* An affine transformation x' = a x + c y + e, y' = b x + d y + f. */
typedef struct VectorTransform {
  double a, b, c, d, e, f;
} VectorTransform;

/* Size modes of Qx_VecGetSize; 0 is taken as QX_SIZE_KEEP. */
#define QX_SIZE_KEEP 1    /* the requested box as it is */
#define QX_SIZE_FIT 2     /* the drawing's aspect ratio fitted into the requested box */
#define QX_SIZE_NATURAL 3 /* the drawing's extent, one unit a pixel, rounded up */

/* Render options (VectorHandle.renderOption). */
#define QX_RENDER_ANTIALIAS 0 /* smooth edges; what Qx_VecInit sets */
#define QX_RENDER_CRISP 1     /* no antialiasing: crisp pixel edges */

/* Flags of Qx_VecRenderDC. */
#define QX_RENDER_PAPER 1 /* paint the paper (white) before the objects */

/* Formats of Qx_VecExportFile. */
#define QX_EXPORT_SVG 1
#define QX_EXPORT_PDF 2
#define QX_EXPORT_PNG 3

/*
 * What the functions do.
 *
 * Drawings. The caller provides 973 bytes; Qx_VecInit lays them out (size
 * 973, the library's magic and store pointer in bytes 4 to 11, viewport and
 * extent zero, render option QX_RENDER_ANTIALIAS). Initialising a live
 * drawing again first releases what it holds. Qx_VecEmpty drops every layer
 * and object and resets camera, origin, pan and translation. Qx_VecFree
 * releases everything; freeing a drawing that was freed already, or never
 * initialised, does nothing and succeeds, and Qx_VecInit may follow. A copy
 * of a handle's bytes is not a drawing: only the handle that Qx_VecInit set
 * up reaches its store. One drawing is used by one thread at a time;
 * different drawings may be used at the same time.
 *
 * Layers and objects. Qx_VecAddLayer copies the 57-byte description
 * (visible 0 hides the layer when rendering). Qx_VecAddObject with a null
 * layer adds to the active layer (QX_ERROR_NO_LAYER when there is none). The
 * record's size must be at least its type's layout size and its type field
 * must name the same layout as `type`; everything it points to (points,
 * segment types, text) is copied, so the caller may change or free its
 * arrays afterwards. Counts above QX_MAX_POINTS and texts longer than
 * QX_MAX_TEXT are refused; a count's array must hold that many points (the
 * library cannot know its length). Qx_VecInitObject zeroes bytes 8 to 31 of
 * a record, the library's part of the header, and nothing else.
 * Qx_VecGetObject copies an object into the caller's record (the layout size
 * of the object's type; 384 bytes hold every type) with fresh arrays that
 * Qx_VecFreeObject releases; a type of the same layout may be asked for
 * (4/5, 7/8, 11/12, 18/19), the copy keeping the object's own type.
 * Qx_VecFreeObject is only for records that Qx_VecGetObject filled: it frees
 * their arrays and clears the pointers. Enumerations run in insertion order;
 * the first callback result other than QX_SUCCESS ends the walk and is
 * returned unchanged. A callback may add layers and objects (they are
 * visited too) but must not empty or free the drawing.
 *
 * Type 5 (Bézier curve) is a chain P0, P1, P2, P3, P4, ...: every segment
 * takes three new points; points after the last complete segment are not
 * drawn. Type 13 (path) gives one segment type per point: 6/7 move, 2/3
 * line, 4/5 a cubic segment over this point and the next two; a first
 * segment without a move starts a figure, a short cubic segment becomes
 * lines, other type bytes skip their point. Types 11 (pie: the arc with both
 * radii to the centre) and 12 (chord: the arc closed by a straight line) take
 * the arc's angles with radii of their own; type 10 is the same arc left
 * open (an arc of an ellipse; its brush is not used). Type 15 (rounded
 * rectangle) is the rectangle of corner1 and corner2 whose corners are the
 * quarters of an oval of ovalWidth by ovalHeight (each at most the
 * rectangle's side). Types 18 and 19 are cardinal
 * splines through their points (tension 0: Catmull-Rom; the closed form
 * joins the last point to the first).
 *
 * Extents. An object's extent is its shape's exact bounding box (curves by
 * their extremes, text by its advance, ascent and descent in its face);
 * pens are not included unless Qx_VecGetObjectParallelogram is given
 * QX_EXTENT_WITH_PEN. Qx_VecSetParallelogram(drawing, null, null) stores the
 * union of the objects' extents at extentLow (least x and y) and extentHigh;
 * a drawing without objects gets both points (0, 0). Given two points it
 * fixes the extent to their box instead, until the next call with nulls.
 * Qx_VecGetParallelogram reads back the two stored points.
 *
 * Sizes. Qx_VecGetSize: QX_SIZE_KEEP leaves width and height as they are;
 * QX_SIZE_FIT makes the largest box of the extent's aspect ratio that fits
 * into the given one (a flat extent is 1 pixel thin); QX_SIZE_NATURAL gives
 * the extent's size. FIT and NATURAL give QX_ERROR_EMPTY_EXTENT when the
 * extent has neither width nor height.
 *
 * View. The camera (two corners, in drawing units) is the part of the
 * drawing that rendering shows; without one, the whole extent is shown.
 * The origin is the drawing point that counts as (0, 0) for the camera, and
 * the translation moves every object by its offset when rendering; neither
 * changes what is shown without a camera. The pan moves the rendered
 * picture by its x and y in pixels (y downward). Null resets each of them.
 * Qx_VecApplyTransformation moves the points of every object through the
 * affine transformation for good; shapes given by a centre and radii stay
 * axis-aligned, their radii scaled by the lengths of the transformed axes
 * and arc angles following the turned start direction (a mirror reverses
 * the sweep); a text's height scales with the y axis.
 *
 * Stored extent. Without a fixed extent the two points at 565 and 593 follow
 * the objects: adding objects, emptying and transforming keep them current,
 * so Qx_VecGetParallelogram alone reads the drawing's extent; with a fixed
 * extent they hold that one.
 *
 * Rendering. Qx_VecRenderDC draws into the context's cairo surface within
 * the drawing's viewport (a zero viewport means the whole context): the
 * paper (white) first when QX_RENDER_PAPER is set, then every object of
 * every visible layer in order. The view is fitted into the viewport with
 * its aspect ratio kept and centred, y upward in the drawing and downward
 * on the surface. Pens: style 0 solid, 1 to 4 dashed, 5 nothing, with
 * VECTOR_PEN_ENDCAP_SQUARE square ends (butt ends without it); the width in
 * drawing units is scaled like the drawing and never thinner than one pixel.
 * Brushes: style 1 hollow, VECTOR_BRUSH_INVERT inverting, anything else
 * solid; closed shapes (3, 6, 7, 8, 11, 12, 13, 15, 19) are filled with the
 * even-odd rule. Text is drawn
 * from the left end of its baseline at its height (0 means 12 units), in the
 * face its font record names as fontconfig resolves it, or the default
 * sans-serif face for an empty record; bold from weight 600, italic, and
 * lfEscapement (tenths of degrees, counter-clockwise) are honoured. Its
 * bytes are Mac OS Roman, the character set of pictures, unless a filled
 * font record names ANSI_CHARSET (0): then Windows-1252. Control characters
 * draw nothing. The colour is the pen's (nothing for a null pen),
 * or the brush's with flag 0x20; lfUnderline draws a line under the text. renderOption QX_RENDER_CRISP (1) turns
 * antialiasing off for strokes and text; any other value draws them smoothly. Fills and clips are never
 * antialiased: a pixel whose centre lies in the shape is the shape's, so that shapes sharing an edge leave
 * no seam. Pens and brushes draw in their mode (VECTOR_MODE_*): computed per pixel on image surfaces, by
 * cairo's nearest operator on SVG and PDF surfaces (whose fallback images are at most 16 Mpixels).
 * A run of inverting fills is drawn as one even-odd fill; a fill whose outline the next object covers
 * with an opaque copy is not drawn.
 * A clip object (type 21) clips the objects after it in its layer to the
 * union of its rectangles until the next clip object (VECTOR_CLIP_NONE lifts
 * it); SVG files hold it as a clipPath, PDF files as a clip path.
 *
 * Point lists. Qx_VecObjectGetPolyPoint gives the outline of any object but
 * text (null then, or for a foreign object), as moves, lines and cubic
 * segments; ellipses and circles start at three o'clock and run
 * counter-clockwise in four segments, arcs start at their start angle. The
 * list belongs to the library and lives as long as the object. Qx_VecCreate
 * PolyPoint fills the caller's list for a record of any such type; the
 * caller releases its arrays with Qx_VecFreePolyPoint. The last segment of
 * a closed figure carries the odd (closing) type.
 *
 * Files. Qx_VecExportFile renders the drawing on paper into an SVG or PDF
 * file (vectors; width and height in points) or a PNG file (pixels); a width
 * or height of 0 or less takes the natural size. Every write and the close are
 * checked: a file that could not be created or written in full is
 * QX_ERROR_WRITE with errno as the system set it. The same drawing gives the
 * same bytes of SVG whatever was exported before it in the process. An SVG's
 * texts are <text> elements (font family, size, weight, slant, underline,
 * colour, transformation), in their place among its shapes.
 */

QXVEC_API int32_t Qx_VecGetSize(VectorHandle* drawing, int32_t sizeMode, int32_t* width, int32_t* height);
QXVEC_API int32_t Qx_VecFree(VectorHandle* drawing);
QXVEC_API int32_t Qx_VecInit(VectorHandle* drawing);
QXVEC_API int32_t Qx_VecEmpty(VectorHandle* drawing);
QXVEC_API int32_t Qx_VecSetParallelogram(VectorHandle* drawing, const VectorPoint* low, const VectorPoint* high);
QXVEC_API int32_t Qx_VecGetParallelogram(VectorHandle* drawing, VectorPoint* low, VectorPoint* high);
QXVEC_API int32_t Qx_VecGetObjectParallelogram(VectorHandle* drawing, VectorObjectRef object, VectorPoint* low,
                                               VectorPoint* high, int32_t flags);
QXVEC_API int32_t Qx_VecSetOrigin(VectorHandle* drawing, const VectorPoint* origin);
QXVEC_API int32_t Qx_VecSetCamera(VectorHandle* drawing, const VectorCamera* camera);
QXVEC_API int32_t Qx_VecInitObject(void* record);
QXVEC_API int32_t Qx_VecAddObject(VectorHandle* drawing, VectorLayerRef layer, int32_t type, const void* record,
                                  int32_t flags);
QXVEC_API int32_t Qx_VecPointCopy(VectorPoint* destination, const VectorPoint* source);
QXVEC_API int32_t Qx_VecAddLayer(VectorHandle* drawing, const VectorLayerDesc* description, VectorLayerRef* layer,
                                 int32_t flags);
QXVEC_API int32_t Qx_VecSetActiveLayer(VectorHandle* drawing, VectorLayerRef layer);
QXVEC_API int32_t Qx_VecEnumLayers(VectorHandle* drawing, VectorLayerCallback callback, void* userData);
QXVEC_API int32_t Qx_VecEnumObjectsInLayer(VectorHandle* drawing, VectorLayerRef layer, VectorObjectCallback callback,
                                           void* userData, int32_t flags);
QXVEC_API int32_t Qx_VecGetObject(VectorHandle* drawing, VectorObjectRef object, int32_t type, void* record);
QXVEC_API int32_t Qx_VecFreeObject(int32_t type, void* record);
QXVEC_API int32_t Qx_VecSetPan(VectorHandle* drawing, const VectorPoint* offset);
QXVEC_API int32_t Qx_VecRenderDC(HDC context, VectorHandle* drawing, int32_t flags);
QXVEC_API int32_t Qx_VecSetTranslation(VectorHandle* drawing, const VectorPoint* offset);
QXVEC_API int32_t Qx_VecApplyTransformation(VectorHandle* drawing, const VectorTransform* transform);
QXVEC_API VectorPolyPoint* Qx_VecObjectGetPolyPoint(VectorHandle* drawing, VectorObjectRef object);
QXVEC_API int32_t Qx_VecCreatePolyPoint(const void* record, VectorPolyPoint* list);
QXVEC_API int32_t Qx_VecFreePolyPoint(VectorPolyPoint* list);
QXVEC_API int32_t Qx_VecGetLogPen(const VectorPen* pen, LOGPEN* logicalPen);
QXVEC_API int32_t Qx_VecGetLogBrush(const VectorBrush* brush, LOGBRUSH* logicalBrush);

/* The library's own: renders the drawing at width x height into a file. */
QXVEC_API int32_t Qx_VecExportFile(VectorHandle* drawing, const char* path, int32_t format, int32_t width,
                                   int32_t height);
/* The same, for width x height pixels at xDpi x yDpi: an SVG or PDF page of
 * width * 72 / xDpi by height * 72 / yDpi points (a PNG is width x height
 * pixels whatever the resolution). A PDF is dated by SOURCE_DATE_EPOCH when
 * it is set and undated otherwise, so that a drawing gives the same bytes on
 * every run. */
QXVEC_API int32_t Qx_VecExportFileAt(VectorHandle* drawing, const char* path, int32_t format, int32_t width,
                                     int32_t height, double xDpi, double yDpi);

/* Status codes. Every function returns QX_SUCCESS or one of these; the
 * first three share their values with the filter's codes. */
#define QX_SUCCESS 1
#define QX_ERROR_NO_MEMORY (-1)
#define QX_ERROR_INVALID_ARGUMENT (-9) /* a null pointer or a value out of range */
#define QX_ERROR_NO_DRAWING (-13)      /* null drawing, or one that Qx_VecInit did not set up */
#define QX_ERROR_NO_LAYER (-420)       /* no active layer, or a layer of another drawing */
#define QX_ERROR_UNKNOWN_TYPE (-421)   /* an object type the library does not know */
#define QX_ERROR_BAD_RECORD (-422)     /* record too small, type mismatch, broken arrays */
#define QX_ERROR_TOO_LARGE (-423)      /* more than QX_MAX_POINTS points or QX_MAX_TEXT bytes */
#define QX_ERROR_UNKNOWN_OBJECT (-424) /* an object reference that is not the drawing's */
#define QX_ERROR_EMPTY_EXTENT (-425)   /* the drawing has no usable extent */
#define QX_ERROR_RENDER (-426)         /* cairo refused the surface or the file */
#define QX_ERROR_WRITE (-427)          /* the export file could not be written in full (errno says why) */
#define QX_ERROR_TOO_MUCH_WORK (-428)  /* a render of more than QX_MAX_RENDER_... objects, points or text */

/* Limits on what one object may hold. */
#define QX_MAX_POINTS (1 << 24)
#define QX_MAX_TEXT (1 << 20)

/* Limits on the work of one render (Qx_VecRenderDC, Qx_VecExportFile), over
 * the objects of the visible layers: objects, points of their outlines (a
 * curve counts as the 16 points it is flattened into, an ellipse or arc as
 * 67) and bytes of their texts. A drawing beyond any of them is refused with
 * QX_ERROR_TOO_MUCH_WORK before anything is drawn. */
#define QX_MAX_RENDER_OBJECTS (1 << 18)
#define QX_MAX_RENDER_POINTS (1 << 17)
#define QX_MAX_RENDER_TEXT (1 << 20)

/* The library's own: QX_SUCCESS, or QX_ERROR_TOO_MUCH_WORK when rendering
 * the drawing would pass one of the limits above (what Qx_VecRenderDC and
 * Qx_VecExportFile check first). */
QXVEC_API int32_t Qx_VecCheckRenderWork(VectorHandle* drawing);

/* Flags of Qx_VecGetObjectParallelogram. */
#define QX_EXTENT_GEOMETRY 1 /* the shape's own bounds, pens not included */
#define QX_EXTENT_WITH_PEN 2 /* grown by half the pen's width on every side */

/* The library's own: blocks and records it holds now (drawings' stores,
 * layers, objects, their arrays and point lists, and the copies handed out
 * by Qx_VecGetObject and Qx_VecCreatePolyPoint until they are released). */
QXVEC_API int32_t Qx_VecLiveAllocationCount(void);

/* Function types, for binding the library at run time. */
typedef int32_t (*Qx_VecGetSizeFn)(VectorHandle*, int32_t, int32_t*, int32_t*);
typedef int32_t (*Qx_VecFreeFn)(VectorHandle*);
typedef int32_t (*Qx_VecInitFn)(VectorHandle*);
typedef int32_t (*Qx_VecEmptyFn)(VectorHandle*);
typedef int32_t (*Qx_VecSetParallelogramFn)(VectorHandle*, const VectorPoint*, const VectorPoint*);
typedef int32_t (*Qx_VecGetParallelogramFn)(VectorHandle*, VectorPoint*, VectorPoint*);
typedef int32_t (*Qx_VecGetObjectParallelogramFn)(VectorHandle*, VectorObjectRef, VectorPoint*, VectorPoint*, int32_t);
typedef int32_t (*Qx_VecSetOriginFn)(VectorHandle*, const VectorPoint*);
typedef int32_t (*Qx_VecSetCameraFn)(VectorHandle*, const VectorCamera*);
typedef int32_t (*Qx_VecInitObjectFn)(void*);
typedef int32_t (*Qx_VecAddObjectFn)(VectorHandle*, VectorLayerRef, int32_t, const void*, int32_t);
typedef int32_t (*Qx_VecPointCopyFn)(VectorPoint*, const VectorPoint*);
typedef int32_t (*Qx_VecAddLayerFn)(VectorHandle*, const VectorLayerDesc*, VectorLayerRef*, int32_t);
typedef int32_t (*Qx_VecSetActiveLayerFn)(VectorHandle*, VectorLayerRef);
typedef int32_t (*Qx_VecEnumLayersFn)(VectorHandle*, VectorLayerCallback, void*);
typedef int32_t (*Qx_VecEnumObjectsInLayerFn)(VectorHandle*, VectorLayerRef, VectorObjectCallback, void*, int32_t);
typedef int32_t (*Qx_VecGetObjectFn)(VectorHandle*, VectorObjectRef, int32_t, void*);
typedef int32_t (*Qx_VecFreeObjectFn)(int32_t, void*);
typedef int32_t (*Qx_VecSetPanFn)(VectorHandle*, const VectorPoint*);
typedef int32_t (*Qx_VecRenderDCFn)(HDC, VectorHandle*, int32_t);
typedef int32_t (*Qx_VecSetTranslationFn)(VectorHandle*, const VectorPoint*);
typedef int32_t (*Qx_VecApplyTransformationFn)(VectorHandle*, const VectorTransform*);
typedef VectorPolyPoint* (*Qx_VecObjectGetPolyPointFn)(VectorHandle*, VectorObjectRef);
typedef int32_t (*Qx_VecCreatePolyPointFn)(const void*, VectorPolyPoint*);
typedef int32_t (*Qx_VecFreePolyPointFn)(VectorPolyPoint*);
typedef int32_t (*Qx_VecGetLogPenFn)(const VectorPen*, LOGPEN*);
typedef int32_t (*Qx_VecGetLogBrushFn)(const VectorBrush*, LOGBRUSH*);
typedef int32_t (*Qx_VecExportFileFn)(VectorHandle*, const char*, int32_t, int32_t, int32_t);

#ifdef __cplusplus
}
#endif

#endif
