// The C API of libpict over the plug-in host adapter that `pict` uses: the
// same input handling, the same fltInfo query and the same rows, converted
// as `pict convert` converts them.
#include "libpict/pict.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/filter_host.h"
#include "host/messages.h"
#include "host/picture_input.h"
#include "host/picture_query.h"
#include "libpict/picture_rows.h"
#include "platform/kernel/kernel.h"

using pict_cli::DrawingSize;
using pict_cli::PictureFacts;

struct pict_picture {
  pict_cli::OpenedFilter filter;
  pict_cli::PictureInput input;
};

namespace {

constexpr char kVersion[] = "1.0";

pict_status SetError(pict_error* error, pict_status code, int32_t filterCode, const std::string& message) {
  if (error) {
    error->code = code;
    error->filter_code = filterCode;
    std::snprintf(error->message, sizeof error->message, "%s", message.c_str());
  }
  return code;
}

void ClearError(pict_error* error) {
  if (error) {
    error->code = PICT_OK;
    error->filter_code = 0;
    error->message[0] = '\0';
  }
}

// The filter's code as the kind of failure a program tells its users about.
pict_status StatusOfFilterCode(int32_t code, bool headerRecognised) {
  switch (code) {
    case ERROR_NO_MEMORY:
      return PICT_ERROR_NO_MEMORY;
    case ERROR_FILE_OPEN:
    case ERROR_FILE_ACCESS:
      return PICT_ERROR_READ;
    case ERROR_UNSUPPORTED_COMPRESSION:
    case ERROR_BITS_PER_PIXEL:
      return PICT_ERROR_UNSUPPORTED;
    default:
      return headerRecognised ? PICT_ERROR_CORRUPT : PICT_ERROR_NOT_A_PICTURE;
  }
}

pict_status FilterFailure(pict_error* error, const pict_picture* picture, int32_t code, const std::string& reason) {
  const bool recognised = picture->input.header().recognised;
  return SetError(error, StatusOfFilterCode(code, recognised), code, pict_cli::FailureText(code, reason));
}

pict_picture* OpenWith(pict_error* error, bool (*open)(pict_picture*, const void*, std::string*), const void* what) {
  ClearError(error);
  std::unique_ptr<pict_picture> picture(new (std::nothrow) pict_picture);
  if (!picture) {
    SetError(error, PICT_ERROR_NO_MEMORY, ERROR_NO_MEMORY, "no memory for the picture");
    return nullptr;
  }
  std::string reason;
  if (!picture->filter.Open(pict_cli::FilterPath(""), &reason)) {
    SetError(error, PICT_ERROR_LIBRARY, 0, reason);
    return nullptr;
  }
  try {
    if (!open(picture.get(), what, &reason)) {
      SetError(error, PICT_ERROR_READ, 0, reason);
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    SetError(error, PICT_ERROR_NO_MEMORY, ERROR_NO_MEMORY, "no memory for the picture");
    return nullptr;
  }
  if (!picture->input.header().recognised) {
    SetError(error, PICT_ERROR_NOT_A_PICTURE, 0,
             "not a picture: no version-1 or version-2 header, with or without the 512-byte preamble");
    return nullptr;
  }
  return picture.release();
}

struct MemoryPicture {
  const void* data;
  size_t size;
};

bool OpenMemoryPicture(pict_picture* picture, const void* what, std::string* reason) {
  const auto* memory = static_cast<const MemoryPicture*>(what);
  const auto* bytes = static_cast<const uint8_t*>(memory->data);
  // The kernel's in-memory files hold at most 2 GiB, preamble included.
  if (memory->size > static_cast<size_t>(INT32_MAX) - 512) {
    *reason = "the picture is larger than 2 GiB";
    return false;
  }
  std::vector<uint8_t> copy(bytes, bytes + memory->size);
  const bool hasPreamble = pict_cli::ExamineHeader(copy).hasPreamble;
  return picture->input.OpenMemory("memory.pict", std::move(copy), hasPreamble, reason);
}

bool OpenFilePicture(pict_picture* picture, const void* what, std::string* reason) {
  const std::string path = static_cast<const char*>(what);
  // "-" is a file of that name here, not standard input.
  return picture->input.Open(path == pict_cli::kStandardStream ? "./-" : path, reason);
}

}  // namespace

extern "C" {

const char* pict_version(void) { return kVersion; }

pict_picture* pict_open_file(const char* path, pict_error* error) {
  if (!path) {
    SetError(error, PICT_ERROR_ARGUMENT, 0, "no path");
    return nullptr;
  }
  return OpenWith(error, OpenFilePicture, path);
}

pict_picture* pict_open_memory(const void* data, size_t size, pict_error* error) {
  if (!data && size > 0) {
    SetError(error, PICT_ERROR_ARGUMENT, 0, "no data");
    return nullptr;
  }
  const MemoryPicture memory{data ? data : "", size};
  return OpenWith(error, OpenMemoryPicture, &memory);
}

void pict_close(pict_picture* picture) { delete picture; }

pict_status pict_get_info(pict_picture* picture, int32_t page, pict_info* info, pict_error* error) {
  ClearError(error);
  if (!picture || !info || page < 0)
    return SetError(error, PICT_ERROR_ARGUMENT, 0, "no picture, no info or a page below 0");
  PictureFacts facts;
  const int32_t queried =
      pict_cli::QueryPicture(picture->filter.module(), picture->input, page > 0 ? page : 1, DrawingSize{}, &facts);
  if (queried != SUCCESS)
    return FilterFailure(error, picture, queried,
                         pict_cli::FilterFailureReason(picture->filter.module(), queried, picture->input.header()));
  const pict_cli::PictureHeader& header = picture->input.header();
  const DrawingSize frame = pict_cli::FrameSize(header);
  *info = pict_info{};
  info->version = header.version;
  info->kind = facts.drawing ? PICT_KIND_DRAWING : PICT_KIND_BIT_MAP;
  info->width = facts.info.width;
  info->height = facts.info.height;
  info->bits_per_pixel = facts.drawing ? 24 : facts.info.bitsPerPixel;
  info->x_resolution = facts.info.xResolution > 0 ? facts.info.xResolution : pict_cli::kDefaultResolution;
  info->y_resolution = facts.info.yResolution > 0 ? facts.info.yResolution : pict_cli::kDefaultResolution;
  info->pages = facts.pages;
  info->frame_width = frame.width;
  info->frame_height = frame.height;
  info->has_preamble = header.hasPreamble ? 1 : 0;
  return PICT_OK;
}

}  // extern "C"

namespace {

// Both decoding calls: the rows to the callbacks, and how many came from the
// picture and at which resolution.
pict_status DecodeRows(pict_picture* picture, const pict_decode_options* options, pict_format_callback onFormat,
                       pict_row_callback onRow, void* userData, pict_error* error, int32_t* rowsCame,
                       FileInfo* described) {
  ClearError(error);
  if (!picture || !onRow) return SetError(error, PICT_ERROR_ARGUMENT, 0, "no picture or no row callback");
  const pict_decode_options chosen = options ? *options : pict_decode_options{};
  if (chosen.page < 0 || chosen.width < 0 || chosen.height < 0 || (chosen.width > 0) != (chosen.height > 0))
    return SetError(error, PICT_ERROR_ARGUMENT, 0, "a page below 0, or a size that is not two positive numbers");
  switch (chosen.pixels) {
    case PICT_PIXELS_AUTO:
    case PICT_PIXELS_DIRECT:
    case PICT_PIXELS_RGB:
    case PICT_PIXELS_RGBA:
    case PICT_PIXELS_INDEXED:
      break;
    default:
      return SetError(error, PICT_ERROR_ARGUMENT, 0, "unknown pixel layout");
  }
  try {
    PictureFacts facts;
    const DrawingSize asked{chosen.width, chosen.height};
    const int32_t queried = pict_cli::QueryPicture(picture->filter.module(), picture->input,
                                                   chosen.page > 0 ? chosen.page : 1, asked, &facts);
    if (queried != SUCCESS)
      return FilterFailure(error, picture, queried,
                           pict_cli::FilterFailureReason(picture->filter.module(), queried, picture->input.header()));
    *described = facts.info;
    libpict::RowRequest request;
    request.pixels = chosen.pixels;
    request.keepAlpha = chosen.keep_alpha != 0;
    // A drawing is rendered at the size asked for; a bit map is scaled to it.
    if (asked.Given() && !facts.drawing) request.scaleTo = asked;
    request.onFormat = onFormat;
    request.onRow = onRow;
    request.userData = userData;
    const libpict::RowResult result = libpict::DeliverRows(picture->filter.module(), picture->input, facts, request);
    *rowsCame = result.rowsCame;
    if (result.status != PICT_OK) {
      if (result.filterCode != SUCCESS && result.status != PICT_ERROR_STOPPED)
        return FilterFailure(error, picture, result.filterCode, result.reason);
      return SetError(error, result.status, result.filterCode, result.reason);
    }
    if (result.partial) SetError(error, PICT_OK, result.filterCode, result.reason);
    return PICT_OK;
  } catch (const std::bad_alloc&) {
    return SetError(error, PICT_ERROR_NO_MEMORY, ERROR_NO_MEMORY, "no memory for the image");
  }
}

struct ImageSink {
  pict_image* image;
};

int OnImageFormat(void* userData, const pict_row_format* format) {
  auto* sink = static_cast<ImageSink*>(userData);
  pict_image* image = sink->image;
  image->width = format->width;
  image->height = format->height;
  image->channels = format->channels;
  image->stride = static_cast<size_t>(format->width) * format->channels;
  image->palette_count = format->palette_count;
  std::memcpy(image->palette, format->palette, sizeof image->palette);
  image->pixels = static_cast<uint8_t*>(std::calloc(image->stride, static_cast<size_t>(format->height)));
  return image->pixels ? 0 : 1;
}

int OnImageRow(void* userData, int32_t row, const uint8_t* pixels) {
  auto* sink = static_cast<ImageSink*>(userData);
  std::memcpy(sink->image->pixels + sink->image->stride * static_cast<size_t>(row), pixels, sink->image->stride);
  return 0;
}

}  // namespace

extern "C" {

pict_status pict_decode_rows(pict_picture* picture, const pict_decode_options* options, pict_format_callback on_format,
                             pict_row_callback on_row, void* user_data, pict_error* error) {
  int32_t rowsCame = 0;
  FileInfo described{};
  return DecodeRows(picture, options, on_format, on_row, user_data, error, &rowsCame, &described);
}

pict_status pict_decode(pict_picture* picture, const pict_decode_options* options, pict_image* image,
                        pict_error* error) {
  ClearError(error);
  if (!image) return SetError(error, PICT_ERROR_ARGUMENT, 0, "no image");
  *image = pict_image{};
  ImageSink sink{image};
  int32_t rowsCame = 0;
  FileInfo described{};
  pict_status status = DecodeRows(picture, options, OnImageFormat, OnImageRow, &sink, error, &rowsCame, &described);
  if (status == PICT_ERROR_STOPPED && !image->pixels)
    status = SetError(error, PICT_ERROR_NO_MEMORY, ERROR_NO_MEMORY, "no memory for the image");
  if (status != PICT_OK) {
    pict_image_free(image);
    return status;
  }
  image->x_resolution = described.xResolution > 0 ? described.xResolution : pict_cli::kDefaultResolution;
  image->y_resolution = described.yResolution > 0 ? described.yResolution : pict_cli::kDefaultResolution;
  image->rows_decoded = rowsCame;
  return PICT_OK;
}

void pict_image_free(pict_image* image) {
  if (!image) return;
  std::free(image->pixels);
  image->pixels = nullptr;
}

int pict_is_picture(const void* start, size_t size) {
  if (!start) return 0;
  const auto* bytes = static_cast<const uint8_t*>(start);
  const std::vector<uint8_t> head(bytes, bytes + std::min<size_t>(size, 512 + 64));
  return pict_cli::ExamineHeader(head).recognised ? 1 : 0;
}

}  // extern "C"
