/*
 * The kernel's image-decoding service: the compressed images that pictures
 * embed (JPEG, PNG, TIFF, BMP and uncompressed pixels, and QuickTime's video
 * and image codecs through FFmpeg's libavcodec when it is installed, named by
 * their QuickTime codec types), decoded from a range of a kernel file and
 * handed out one row at a time, top row first.
 *
 * JPEG, non-interlaced PNG, BMP and uncompressed pixels are decoded row by
 * row as they are asked for; an interlaced PNG and a TIFF are decoded whole
 * on the first row. Rows come as blue, green, red (24 bits a pixel), or
 * blue, green, red, alpha (32 bits) for an image with an alpha channel (not
 * premultiplied), the order of the kernel's bitmaps.
 *
 * A client that must run on a kernel without this service finds these
 * functions by name at run time (KERNEL_IMAGE_*_NAME below) instead of
 * linking them. C linkage.
 */
#ifndef PICT_PLATFORM_KERNEL_IMAGE_H
#define PICT_PLATFORM_KERNEL_IMAGE_H

#include <stdint.h>

#include "platform/kernel/kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Codec types, as four characters read big-endian. */
#define KERNEL_CODEC_FOURCC(a, b, c, d) \
  (((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | ((uint32_t)(uint8_t)(c) << 8) | (uint8_t)(d))
#define KERNEL_CODEC_JPEG KERNEL_CODEC_FOURCC('j', 'p', 'e', 'g')
#define KERNEL_CODEC_PNG KERNEL_CODEC_FOURCC('p', 'n', 'g', ' ')
#define KERNEL_CODEC_TIFF KERNEL_CODEC_FOURCC('t', 'i', 'f', 'f')
#define KERNEL_CODEC_BMP KERNEL_CODEC_FOURCC('W', 'R', 'L', 'E')
#define KERNEL_CODEC_RAW KERNEL_CODEC_FOURCC('r', 'a', 'w', ' ')

/* Largest image served: each side at most 65535 (what an image description
 * holds) and at most this many pixels. */
#define KERNEL_IMAGE_MAX_PIXELS (1 << 28)
/* Images decoded whole (TIFF, interlaced PNG, RLE BMP) hold at most this many
 * bytes of decoded pixels; larger ones are refused with ERROR_NO_MEMORY
 * before anything is decoded. */
#define KERNEL_IMAGE_MAX_WHOLE_BYTES (1 << 28)

/* What the client knows of the image before decoding: where its bytes lie,
 * its codec, and the size and depth that its description claims. The
 * decoder holds the image to that size: a codec stream of another size is
 * refused. `depth` matters to uncompressed pixels ('raw ': 1, 16, 24, 32,
 * or 34, 36, 40 for grey of 2, 4, 8 bits; 33 is 1-bit grey); the codecs
 * read their own. */
typedef struct KernelImageSource {
  int32_t file;   /* a kernel file handle, read from but never closed */
  int32_t offset; /* where the image's bytes start */
  int32_t size;   /* how many bytes it has */
  uint32_t codec; /* KERNEL_CODEC_* */
  int32_t width;
  int32_t height;
  int32_t depth;
} KernelImageSource;

/* What the rows will hold. */
typedef struct KernelImageInfo {
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel; /* 24, or 32 with alpha */
  int32_t rowBytes;     /* width * bitsPerPixel / 8: what each row needs */
} KernelImageInfo;

typedef struct KernelImageDecoder KernelImageDecoder;

/* 1 when the kernel decodes `codec`, else 0. */
KERNEL_API int32_t KernelImageCodecSupported(uint32_t codec);

/* Reads the image's header and makes a decoder. SUCCESS with `*decoder` and
 * `*info` set; else `*decoder` is null and the result is
 * ERROR_UNSUPPORTED_COMPRESSION (a codec, or a variant of one, that the kernel
 * does not decode), ERROR_FILE_READ (bytes cut short or not of the codec),
 * ERROR_INVALID_REQUEST (a size of 0, beyond the limits, or other than the
 * source claims; a range outside the file) or ERROR_NO_MEMORY. The decoder
 * and its buffers are kernel blocks (KernelLiveBlockCount) until
 * KernelImageDecoderClose, and an armed allocation failure reaches them. */
KERNEL_API int32_t KernelImageDecoderOpen(const KernelImageSource* source, KernelImageDecoder** decoder,
                                          KernelImageInfo* info);
/* Decodes the next row into `row` (at least info.rowBytes bytes; `count`
 * says how many it has). SUCCESS; ERROR_FILE_READ when the data is cut short
 * or corrupt (every later call fails too); ERROR_INVALID_REQUEST for a
 * buffer too small or a row past the last. */
KERNEL_API int32_t KernelImageDecoderReadRow(KernelImageDecoder* decoder, void* row, int32_t count);
/* Releases the decoder and everything it holds; null does nothing. */
KERNEL_API void KernelImageDecoderClose(KernelImageDecoder* decoder);

/* As KernelImageDecoderOpen, with the image's description where the kernel
 * can read it: `descriptionSize` bytes at `descriptionOffset` of the source's
 * file, from the description's own size field (QuickTime's image
 * description: codec type, size, depth, clutID, a colour table, then the
 * extensions some codecs need). Codecs decoded through FFmpeg's libavcodec
 * (loaded on the first image that needs it) take their colour table and
 * extensions from it. A description of 0 bytes is none. */
KERNEL_API int32_t KernelImageDecoderOpenDescribed(const KernelImageSource* source, int32_t descriptionOffset,
                                                   int32_t descriptionSize, KernelImageDecoder** decoder,
                                                   KernelImageInfo* info);

/* What became of the images this thread asked the service to open: one
 * record per attempt, kept until taken (at most KERNEL_IMAGE_MAX_ATTEMPTS;
 * later ones are counted but not kept). A host learns from them which images
 * of a picture it loaded could not be decoded, and why. */
#define KERNEL_IMAGE_MAX_ATTEMPTS 64
typedef struct KernelImageAttempt {
  uint32_t codec;
  int32_t width;
  int32_t height;
  int32_t depth;
  int32_t offset;   /* where the image's bytes start in the file */
  int32_t result;   /* SUCCESS or the code KernelImageDecoderOpen gave */
  char reason[120]; /* why it failed, in words; empty on success */
} KernelImageAttempt;
/* Copies up to `capacity` records into `attempts` and forgets them all;
 * returns how many were copied. Null with capacity 0 just forgets. */
KERNEL_API int32_t KernelImageTakeAttempts(KernelImageAttempt* attempts, int32_t capacity);

typedef int32_t (*KernelImageCodecSupportedFn)(uint32_t codec);
typedef int32_t (*KernelImageDecoderOpenFn)(const KernelImageSource* source, KernelImageDecoder** decoder,
                                            KernelImageInfo* info);
typedef int32_t (*KernelImageDecoderReadRowFn)(KernelImageDecoder* decoder, void* row, int32_t count);
typedef void (*KernelImageDecoderCloseFn)(KernelImageDecoder* decoder);
typedef int32_t (*KernelImageDecoderOpenDescribedFn)(const KernelImageSource* source, int32_t descriptionOffset,
                                                     int32_t descriptionSize, KernelImageDecoder** decoder,
                                                     KernelImageInfo* info);

/* The kernel's module name for LoadLibraryA, and the service's names. */
#define KERNEL_MODULE_NAME "IMAGING_KERNEL.DLL"
#define KERNEL_IMAGE_CODEC_SUPPORTED_NAME "KernelImageCodecSupported"
#define KERNEL_IMAGE_DECODER_OPEN_NAME "KernelImageDecoderOpen"
#define KERNEL_IMAGE_DECODER_READ_ROW_NAME "KernelImageDecoderReadRow"
#define KERNEL_IMAGE_DECODER_CLOSE_NAME "KernelImageDecoderClose"
#define KERNEL_IMAGE_DECODER_OPEN_DESCRIBED_NAME "KernelImageDecoderOpenDescribed"

#ifdef __cplusplus
}
#endif

#endif
