/*
 * libpict: QuickDraw pictures (PICT, versions 1 and 2) for programs.
 *
 * Open a picture from a path or from memory, read what it holds, and decode
 * its image as RGB, RGBA or palette-index rows: the picture's bit map as it
 * is stored, or its drawing rendered, as `pict convert` writes them.
 *
 *   pict_error error;
 *   pict_picture* picture = pict_open_file("chart.pict", &error);
 *   pict_image image;
 *   if (picture && pict_decode(picture, NULL, &image, &error) == PICT_OK) {
 *     ... image.width, image.height, image.pixels (image.stride a row) ...
 *     pict_image_free(&image);
 *   }
 *   pict_close(picture);
 *
 * Every function that can fail returns PICT_OK or a pict_status and, when
 * `error` is not NULL, fills it with the code and a message. A picture may
 * be used by one thread at a time; different pictures on different threads.
 */
#ifndef PICT_PICT_H
#define PICT_PICT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(PICT_LIBRARY_BUILD)
#define PICT_API __attribute__((visibility("default")))
#else
#define PICT_API
#endif

typedef struct pict_picture pict_picture;

typedef enum pict_status {
  PICT_OK = 0,
  PICT_ERROR_ARGUMENT = 1,      /* a null pointer or a value out of range */
  PICT_ERROR_READ = 2,          /* the file cannot be opened or read */
  PICT_ERROR_NOT_A_PICTURE = 3, /* no picture header */
  PICT_ERROR_CORRUPT = 4,       /* a picture whose records cannot be read */
  PICT_ERROR_UNSUPPORTED = 5,   /* a depth or compression that is not read */
  PICT_ERROR_NO_MEMORY = 6,     /* an allocation failed */
  PICT_ERROR_TOO_LARGE = 7,     /* the image would exceed the limits */
  PICT_ERROR_LIBRARY = 8,       /* the filter plug-in cannot be loaded */
  PICT_ERROR_STOPPED = 9        /* a callback asked to stop */
} pict_status;

typedef struct pict_error {
  pict_status code;
  int32_t filter_code; /* the filter plug-in's own code (negative), 0 if none */
  char message[512];   /* NUL-terminated, in English */
} pict_error;

typedef enum pict_kind {
  PICT_KIND_BIT_MAP = 1, /* decoded line by line from its bit map */
  PICT_KIND_DRAWING = 2  /* rendered: shapes, text, images placed on a frame */
} pict_kind;

typedef struct pict_info {
  int32_t version; /* 1 or 2 */
  pict_kind kind;
  int32_t width; /* the image pict_decode gives at its own size */
  int32_t height;
  int32_t bits_per_pixel; /* of the bit map (1, 2, 4, 8, 16, 24, 32); 24 for a drawing */
  int32_t x_resolution;   /* dots per inch */
  int32_t y_resolution;
  int32_t pages;       /* pictures in the file (1 for most) */
  int32_t frame_width; /* the picture frame, in picture units (1/72 inch) */
  int32_t frame_height;
  int32_t has_preamble; /* 1: the file starts with the 512-byte preamble */
} pict_info;

typedef enum pict_pixels {
  PICT_PIXELS_AUTO = 0,   /* INDEXED for bit maps of 8 bits and fewer, RGBA for 32-bit bit maps whose
                             fourth channel is kept (keep_alpha) and used, RGB otherwise (what
                             `pict convert` writes to PNG) */
  PICT_PIXELS_DIRECT = 2, /* RGBA for 32-bit bit maps whose fourth channel is kept and used, RGB otherwise */
  PICT_PIXELS_RGB = 3,    /* red, green, blue bytes */
  PICT_PIXELS_RGBA = 4,   /* red, green, blue, alpha (255 where the picture has none) */
  PICT_PIXELS_INDEXED = 1 /* one palette index a byte; only for bit maps of 8 bits and fewer */
} pict_pixels;

typedef struct pict_decode_options {
  int32_t page;   /* 1 for the first picture; 0 is 1 */
  int32_t width;  /* 0 by 0: the picture's own size; else drawings are rendered at this */
  int32_t height; /* size and bit maps scaled to it (INDEXED is then refused) */
  pict_pixels pixels;
  /* The fourth channel of 32-bit pixels: QuickDraw ignores it when it draws
   * and writers leave it zero, constant or noise, so the image is opaque as
   * its maker saw it (0); 1 keeps it as alpha where it is used (`pict convert
   * --alpha keep`). */
  int32_t keep_alpha;
} pict_decode_options;

typedef struct pict_image {
  int32_t width;
  int32_t height;
  int32_t channels;         /* 1 (INDEXED), 3 (RGB) or 4 (RGBA) */
  size_t stride;            /* bytes of a row: width * channels */
  uint8_t* pixels;          /* height rows, top row first */
  int32_t palette_count;    /* INDEXED: entries of `palette` (2^depth) */
  uint8_t palette[256 * 3]; /* INDEXED: red, green, blue of each index */
  int32_t x_resolution;     /* dots per inch */
  int32_t y_resolution;
  int32_t rows_decoded; /* rows that came from the picture; the rest are black when it stopped early */
} pict_image;

/* Called with each row, top first: `width * channels` bytes that are valid
 * during the call. A nonzero return stops the decoding: pict_decode_rows
 * then returns PICT_ERROR_STOPPED. */
typedef int (*pict_row_callback)(void* user_data, int32_t row, const uint8_t* pixels);

/* Description of the image that pict_decode_rows delivers, before its first row. */
typedef struct pict_row_format {
  int32_t width;
  int32_t height;
  int32_t channels;
  int32_t palette_count;
  uint8_t palette[256 * 3];
} pict_row_format;
typedef int (*pict_format_callback)(void* user_data, const pict_row_format* format);

/* The library's version, e.g. "1.0". */
PICT_API const char* pict_version(void);

/* Opens a picture file (with or without its 512-byte preamble), or a
 * picture held in memory (copied; `data` may go after the call). NULL on
 * failure. */
PICT_API pict_picture* pict_open_file(const char* path, pict_error* error);
PICT_API pict_picture* pict_open_memory(const void* data, size_t size, pict_error* error);
PICT_API void pict_close(pict_picture* picture);

/* What page `page` (1 for the first) holds. */
PICT_API pict_status pict_get_info(pict_picture* picture, int32_t page, pict_info* info, pict_error* error);

/* Decodes an image into memory that pict_image_free releases. A picture
 * whose rows stop early still decodes (rows_decoded says how far), as it
 * converts; `error` then holds why, with code PICT_OK. NULL options: page 1,
 * its own size, PICT_PIXELS_AUTO. */
PICT_API pict_status pict_decode(pict_picture* picture, const pict_decode_options* options, pict_image* image,
                                 pict_error* error);
PICT_API void pict_image_free(pict_image* image);

/* The same decoding, row by row without holding the image: `on_format` once
 * (may be NULL), then `on_row` for every row. */
PICT_API pict_status pict_decode_rows(pict_picture* picture, const pict_decode_options* options,
                                      pict_format_callback on_format, pict_row_callback on_row, void* user_data,
                                      pict_error* error);

/* Whether the first bytes of a file (at least 552 of them, or the whole file
 * when shorter) start a picture, with or without the preamble. */
PICT_API int pict_is_picture(const void* start, size_t size);

#ifdef __cplusplus
}
#endif

#endif
