// libjpeg, libpng and libtiff, and cairo for the drawing contexts, opened at
// run time. The decoders and the contexts are written against the
// libraries' headers; the functions that they call are defined
// here under the same names (local to the kernel: its exports are Kernel*
// alone) and forward to the addresses found in the library. A decoder is
// only made once CodecLibraryReady said that its library is open, so no
// forwarder runs before its address is known.
#include "platform/kernel/image_libraries.h"

#include <cairo.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/kernel/kernel_image.h"
#include "platform/kernel/runtime_library.h"
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace kernel {
namespace {

// The addresses of one library's functions, a field for each by its name.
#define LIBRARY_FUNCTION(record, name) \
  LibraryFunction { #name, &record.name }

struct JpegFunctions {
  void *jpeg_std_error, *jpeg_CreateDecompress, *jpeg_destroy_decompress, *jpeg_read_header, *jpeg_read_scanlines,
      *jpeg_resync_to_restart, *jpeg_save_markers, *jpeg_start_decompress;
} jpeg;

const LibraryFunction kJpegFunctions[] = {
    LIBRARY_FUNCTION(jpeg, jpeg_std_error),          LIBRARY_FUNCTION(jpeg, jpeg_CreateDecompress),
    LIBRARY_FUNCTION(jpeg, jpeg_destroy_decompress), LIBRARY_FUNCTION(jpeg, jpeg_read_header),
    LIBRARY_FUNCTION(jpeg, jpeg_read_scanlines),     LIBRARY_FUNCTION(jpeg, jpeg_resync_to_restart),
    LIBRARY_FUNCTION(jpeg, jpeg_save_markers),       LIBRARY_FUNCTION(jpeg, jpeg_start_decompress),
};

struct PngFunctions {
  void *png_create_info_struct, *png_create_read_struct, *png_destroy_read_struct, *png_error, *png_get_color_type,
      *png_get_image_height, *png_get_image_width, *png_get_io_ptr, *png_get_rowbytes, *png_get_valid, *png_longjmp,
      *png_read_info, *png_read_row, *png_read_update_info, *png_set_bgr, *png_set_expand, *png_set_gray_to_rgb,
      *png_set_interlace_handling, *png_set_longjmp_fn, *png_set_read_fn, *png_set_scale_16, *png_set_user_limits;
} png;

const LibraryFunction kPngFunctions[] = {
    LIBRARY_FUNCTION(png, png_create_info_struct),
    LIBRARY_FUNCTION(png, png_create_read_struct),
    LIBRARY_FUNCTION(png, png_destroy_read_struct),
    LIBRARY_FUNCTION(png, png_error),
    LIBRARY_FUNCTION(png, png_get_color_type),
    LIBRARY_FUNCTION(png, png_get_image_height),
    LIBRARY_FUNCTION(png, png_get_image_width),
    LIBRARY_FUNCTION(png, png_get_io_ptr),
    LIBRARY_FUNCTION(png, png_get_rowbytes),
    LIBRARY_FUNCTION(png, png_get_valid),
    LIBRARY_FUNCTION(png, png_longjmp),
    LIBRARY_FUNCTION(png, png_read_info),
    LIBRARY_FUNCTION(png, png_read_row),
    LIBRARY_FUNCTION(png, png_read_update_info),
    LIBRARY_FUNCTION(png, png_set_bgr),
    LIBRARY_FUNCTION(png, png_set_expand),
    LIBRARY_FUNCTION(png, png_set_gray_to_rgb),
    LIBRARY_FUNCTION(png, png_set_interlace_handling),
    LIBRARY_FUNCTION(png, png_set_longjmp_fn),
    LIBRARY_FUNCTION(png, png_set_read_fn),
    LIBRARY_FUNCTION(png, png_set_scale_16),
    LIBRARY_FUNCTION(png, png_set_user_limits),
};

struct TiffFunctions {
  void *TIFFClientOpenExt, *TIFFClose, *TIFFVGetField, *TIFFOpenOptionsAlloc, *TIFFOpenOptionsFree,
      *TIFFOpenOptionsSetErrorHandlerExtR, *TIFFOpenOptionsSetMaxSingleMemAlloc, *TIFFOpenOptionsSetWarningHandlerExtR,
      *TIFFRGBAImageOK, *TIFFReadRGBAImageOriented;
} tiff;

const LibraryFunction kTiffFunctions[] = {
    LIBRARY_FUNCTION(tiff, TIFFClientOpenExt),
    LIBRARY_FUNCTION(tiff, TIFFClose),
    LIBRARY_FUNCTION(tiff, TIFFVGetField),
    LIBRARY_FUNCTION(tiff, TIFFOpenOptionsAlloc),
    LIBRARY_FUNCTION(tiff, TIFFOpenOptionsFree),
    LIBRARY_FUNCTION(tiff, TIFFOpenOptionsSetErrorHandlerExtR),
    LIBRARY_FUNCTION(tiff, TIFFOpenOptionsSetMaxSingleMemAlloc),
    LIBRARY_FUNCTION(tiff, TIFFOpenOptionsSetWarningHandlerExtR),
    LIBRARY_FUNCTION(tiff, TIFFRGBAImageOK),
    LIBRARY_FUNCTION(tiff, TIFFReadRGBAImageOriented),
};

// cairo: the image surfaces that drawings are rendered on. It brings a
// score of libraries with it (fontconfig, freetype, pixman, the X client
// libraries), which a process that only reads bit maps never needs.
struct CairoFunctions {
  void *cairo_create, *cairo_destroy, *cairo_get_target, *cairo_image_surface_create, *cairo_image_surface_get_data,
      *cairo_image_surface_get_stride, *cairo_status, *cairo_surface_destroy, *cairo_surface_flush,
      *cairo_surface_mark_dirty, *cairo_surface_status;
} cairo;

const LibraryFunction kCairoFunctions[] = {
    LIBRARY_FUNCTION(cairo, cairo_create),
    LIBRARY_FUNCTION(cairo, cairo_destroy),
    LIBRARY_FUNCTION(cairo, cairo_get_target),
    LIBRARY_FUNCTION(cairo, cairo_image_surface_create),
    LIBRARY_FUNCTION(cairo, cairo_image_surface_get_data),
    LIBRARY_FUNCTION(cairo, cairo_image_surface_get_stride),
    LIBRARY_FUNCTION(cairo, cairo_status),
    LIBRARY_FUNCTION(cairo, cairo_surface_destroy),
    LIBRARY_FUNCTION(cairo, cairo_surface_flush),
    LIBRARY_FUNCTION(cairo, cairo_surface_mark_dirty),
    LIBRARY_FUNCTION(cairo, cairo_surface_status),
};

#undef LIBRARY_FUNCTION

// The file names of the versions whose headers the decoders were built
// with (libjpeg-turbo's 6.2 interface, libpng 1.6, libtiff 4.x with its
// open options).
#define QUOTED(x) #x
#define STRINGIFY(x) QUOTED(x)
#define PNG_FILE_NAME(number) "libpng" STRINGIFY(number) ".so." STRINGIFY(number)
const char* const kJpegNames[] = {"libjpeg.so." STRINGIFY(JPEG_LIB_VERSION), nullptr};
const char* const kPngNames[] = {PNG_FILE_NAME(PNG_LIBPNG_VER_DLLNUM), nullptr};
const char* const kTiffNames[] = {"libtiff.so.6", nullptr};
const char* const kCairoNames[] = {"libcairo.so.2", nullptr};
#undef PNG_FILE_NAME
#undef STRINGIFY
#undef QUOTED

RuntimeLibrary jpegLibrary{kJpegNames, kJpegFunctions, std::size(kJpegFunctions)};
RuntimeLibrary pngLibrary{kPngNames, kPngFunctions, std::size(kPngFunctions)};
RuntimeLibrary tiffLibrary{kTiffNames, kTiffFunctions, std::size(kTiffFunctions)};
RuntimeLibrary cairoLibrary{kCairoNames, kCairoFunctions, std::size(kCairoFunctions)};

// The function at a forwarder's address, typed as the header declares it.
#define LIBRARY_CALL(record, name) reinterpret_cast<decltype(&::name)>(kernel::record.name)

}  // namespace

bool CairoLibraryReady() { return LoadRuntimeLibrary(&cairoLibrary); }

bool CodecLibraryReady(uint32_t codec) {
  switch (codec) {
    case KERNEL_CODEC_JPEG:
      return LoadRuntimeLibrary(&jpegLibrary);
    case KERNEL_CODEC_PNG:
      return LoadRuntimeLibrary(&pngLibrary);
    case KERNEL_CODEC_TIFF:
      return LoadRuntimeLibrary(&tiffLibrary);
    default:
      return true;
  }
}

}  // namespace kernel

extern "C" {

// ---- libjpeg

jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* err) { return LIBRARY_CALL(jpeg, jpeg_std_error)(err); }
void jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t structsize) {
  LIBRARY_CALL(jpeg, jpeg_CreateDecompress)(cinfo, version, structsize);
}
void jpeg_destroy_decompress(j_decompress_ptr cinfo) { LIBRARY_CALL(jpeg, jpeg_destroy_decompress)(cinfo); }
int jpeg_read_header(j_decompress_ptr cinfo, boolean require_image) {
  return LIBRARY_CALL(jpeg, jpeg_read_header)(cinfo, require_image);
}
JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines) {
  return LIBRARY_CALL(jpeg, jpeg_read_scanlines)(cinfo, scanlines, max_lines);
}
boolean jpeg_resync_to_restart(j_decompress_ptr cinfo, int desired) {
  return LIBRARY_CALL(jpeg, jpeg_resync_to_restart)(cinfo, desired);
}
void jpeg_save_markers(j_decompress_ptr cinfo, int marker_code, unsigned int length_limit) {
  LIBRARY_CALL(jpeg, jpeg_save_markers)(cinfo, marker_code, length_limit);
}
boolean jpeg_start_decompress(j_decompress_ptr cinfo) { return LIBRARY_CALL(jpeg, jpeg_start_decompress)(cinfo); }

// ---- libpng

png_infop png_create_info_struct(png_const_structrp png_ptr) {
  return LIBRARY_CALL(png, png_create_info_struct)(png_ptr);
}
png_structp png_create_read_struct(png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn,
                                   png_error_ptr warn_fn) {
  return LIBRARY_CALL(png, png_create_read_struct)(user_png_ver, error_ptr, error_fn, warn_fn);
}
void png_destroy_read_struct(png_structpp png_ptr_ptr, png_infopp info_ptr_ptr, png_infopp end_info_ptr_ptr) {
  LIBRARY_CALL(png, png_destroy_read_struct)(png_ptr_ptr, info_ptr_ptr, end_info_ptr_ptr);
}
void png_error(png_const_structrp png_ptr, png_const_charp error_message) {
  LIBRARY_CALL(png, png_error)(png_ptr, error_message);
  std::abort();  // png_error leaves by the error handler's longjmp
}
png_byte png_get_color_type(png_const_structrp png_ptr, png_const_inforp info_ptr) {
  return LIBRARY_CALL(png, png_get_color_type)(png_ptr, info_ptr);
}
png_uint_32 png_get_image_height(png_const_structrp png_ptr, png_const_inforp info_ptr) {
  return LIBRARY_CALL(png, png_get_image_height)(png_ptr, info_ptr);
}
png_uint_32 png_get_image_width(png_const_structrp png_ptr, png_const_inforp info_ptr) {
  return LIBRARY_CALL(png, png_get_image_width)(png_ptr, info_ptr);
}
png_voidp png_get_io_ptr(png_const_structrp png_ptr) { return LIBRARY_CALL(png, png_get_io_ptr)(png_ptr); }
size_t png_get_rowbytes(png_const_structrp png_ptr, png_const_inforp info_ptr) {
  return LIBRARY_CALL(png, png_get_rowbytes)(png_ptr, info_ptr);
}
png_uint_32 png_get_valid(png_const_structrp png_ptr, png_const_inforp info_ptr, png_uint_32 flag) {
  return LIBRARY_CALL(png, png_get_valid)(png_ptr, info_ptr, flag);
}
void png_longjmp(png_const_structrp png_ptr, int val) {
  LIBRARY_CALL(png, png_longjmp)(png_ptr, val);
  std::abort();  // png_longjmp does not return
}
void png_read_info(png_structrp png_ptr, png_inforp info_ptr) { LIBRARY_CALL(png, png_read_info)(png_ptr, info_ptr); }
void png_read_row(png_structrp png_ptr, png_bytep row, png_bytep display_row) {
  LIBRARY_CALL(png, png_read_row)(png_ptr, row, display_row);
}
void png_read_update_info(png_structrp png_ptr, png_inforp info_ptr) {
  LIBRARY_CALL(png, png_read_update_info)(png_ptr, info_ptr);
}
void png_set_bgr(png_structrp png_ptr) { LIBRARY_CALL(png, png_set_bgr)(png_ptr); }
void png_set_expand(png_structrp png_ptr) { LIBRARY_CALL(png, png_set_expand)(png_ptr); }
void png_set_gray_to_rgb(png_structrp png_ptr) { LIBRARY_CALL(png, png_set_gray_to_rgb)(png_ptr); }
int png_set_interlace_handling(png_structrp png_ptr) { return LIBRARY_CALL(png, png_set_interlace_handling)(png_ptr); }
jmp_buf* png_set_longjmp_fn(png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size) {
  return LIBRARY_CALL(png, png_set_longjmp_fn)(png_ptr, longjmp_fn, jmp_buf_size);
}
void png_set_read_fn(png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr read_data_fn) {
  LIBRARY_CALL(png, png_set_read_fn)(png_ptr, io_ptr, read_data_fn);
}
void png_set_scale_16(png_structrp png_ptr) { LIBRARY_CALL(png, png_set_scale_16)(png_ptr); }
void png_set_user_limits(png_structrp png_ptr, png_uint_32 user_width_max, png_uint_32 user_height_max) {
  LIBRARY_CALL(png, png_set_user_limits)(png_ptr, user_width_max, user_height_max);
}

// ---- libtiff

TIFF* TIFFClientOpenExt(const char* name, const char* mode, thandle_t clientdata, TIFFReadWriteProc readproc,
                        TIFFReadWriteProc writeproc, TIFFSeekProc seekproc, TIFFCloseProc closeproc,
                        TIFFSizeProc sizeproc, TIFFMapFileProc mapproc, TIFFUnmapFileProc unmapproc,
                        TIFFOpenOptions* opts) {
  return LIBRARY_CALL(tiff, TIFFClientOpenExt)(name, mode, clientdata, readproc, writeproc, seekproc, closeproc,
                                               sizeproc, mapproc, unmapproc, opts);
}
void TIFFClose(TIFF* tif) { LIBRARY_CALL(tiff, TIFFClose)(tif); }
int TIFFGetField(TIFF* tif, uint32_t tag, ...) {
  va_list arguments;
  va_start(arguments, tag);
  const int result = LIBRARY_CALL(tiff, TIFFVGetField)(tif, tag, arguments);
  va_end(arguments);
  return result;
}
TIFFOpenOptions* TIFFOpenOptionsAlloc(void) { return LIBRARY_CALL(tiff, TIFFOpenOptionsAlloc)(); }
void TIFFOpenOptionsFree(TIFFOpenOptions* opts) { LIBRARY_CALL(tiff, TIFFOpenOptionsFree)(opts); }
void TIFFOpenOptionsSetErrorHandlerExtR(TIFFOpenOptions* opts, TIFFErrorHandlerExtR handler,
                                        void* errorhandler_user_data) {
  LIBRARY_CALL(tiff, TIFFOpenOptionsSetErrorHandlerExtR)(opts, handler, errorhandler_user_data);
}
void TIFFOpenOptionsSetMaxSingleMemAlloc(TIFFOpenOptions* opts, tmsize_t max_single_mem_alloc) {
  LIBRARY_CALL(tiff, TIFFOpenOptionsSetMaxSingleMemAlloc)(opts, max_single_mem_alloc);
}
void TIFFOpenOptionsSetWarningHandlerExtR(TIFFOpenOptions* opts, TIFFErrorHandlerExtR handler,
                                          void* warnhandler_user_data) {
  LIBRARY_CALL(tiff, TIFFOpenOptionsSetWarningHandlerExtR)(opts, handler, warnhandler_user_data);
}
int TIFFRGBAImageOK(TIFF* tif, char emsg[1024]) { return LIBRARY_CALL(tiff, TIFFRGBAImageOK)(tif, emsg); }
int TIFFReadRGBAImageOriented(TIFF* tif, uint32_t width, uint32_t height, uint32_t* raster, int orientation, int stop) {
  return LIBRARY_CALL(tiff, TIFFReadRGBAImageOriented)(tif, width, height, raster, orientation, stop);
}

// ---- cairo (only after CairoLibraryReady: KernelCreateBitmapDC asks first)

cairo_t* cairo_create(cairo_surface_t* target) { return LIBRARY_CALL(cairo, cairo_create)(target); }
void cairo_destroy(cairo_t* cr) { LIBRARY_CALL(cairo, cairo_destroy)(cr); }
cairo_surface_t* cairo_get_target(cairo_t* cr) { return LIBRARY_CALL(cairo, cairo_get_target)(cr); }
cairo_surface_t* cairo_image_surface_create(cairo_format_t format, int width, int height) {
  return LIBRARY_CALL(cairo, cairo_image_surface_create)(format, width, height);
}
unsigned char* cairo_image_surface_get_data(cairo_surface_t* surface) {
  return LIBRARY_CALL(cairo, cairo_image_surface_get_data)(surface);
}
int cairo_image_surface_get_stride(cairo_surface_t* surface) {
  return LIBRARY_CALL(cairo, cairo_image_surface_get_stride)(surface);
}
cairo_status_t cairo_status(cairo_t* cr) { return LIBRARY_CALL(cairo, cairo_status)(cr); }
void cairo_surface_destroy(cairo_surface_t* surface) { LIBRARY_CALL(cairo, cairo_surface_destroy)(surface); }
void cairo_surface_flush(cairo_surface_t* surface) { LIBRARY_CALL(cairo, cairo_surface_flush)(surface); }
void cairo_surface_mark_dirty(cairo_surface_t* surface) { LIBRARY_CALL(cairo, cairo_surface_mark_dirty)(surface); }
cairo_status_t cairo_surface_status(cairo_surface_t* surface) {
  return LIBRARY_CALL(cairo, cairo_surface_status)(surface);
}

}  // extern "C"
