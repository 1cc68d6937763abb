#include "libpict/picture_rows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "format/picture_format.h"
#include "host/filter_host.h"
#include "host/messages.h"
#include "host/pixel_rows.h"
#include "host/row_scaler.h"
#include "platform/kernel/kernel.h"

namespace libpict {

using pict_cli::PaletteOf;
namespace {

using pict_cli::Message;
using pict_cli::MessageCode;

constexpr uint8_t kOpaque = 255;

struct Sink {
  const RowRequest* request = nullptr;
  const pict_cli::PictureFacts* facts = nullptr;
  bool scanning = false;  // the first pass over a 32-bit bit map: is its fourth channel used?
  bool alphaSeen = false;

  pict_cli::LineSequence lines;
  int32_t width = 0, bitsPerPixel = 0;
  bool blueFirst = true;
  int channels = 3;
  bool alphaFromPicture = false;         // the fourth channel is the picture's, not opaque
  std::vector<uint8_t> paletteRgb;       // 2^depth entries for palette bit maps
  pict_cli::PaletteExpansion expansion;  // the palette by byte, for RGB rows of palette bit maps
  std::unique_ptr<pict_cli::RowScaler> scaler;
  std::vector<uint8_t> row;
  int32_t scaledRows = 0;

  bool failed = false;
  RowResult failure;
};

// What the line callback returns to end the load; the filter passes it back.
constexpr int32_t kStopLoad = ERROR_INVALID_REQUEST;

int32_t Fail(Sink* sink, pict_status status, int32_t code, const std::string& reason) {
  if (!sink->failed) {
    sink->failed = true;
    sink->failure.status = status;
    sink->failure.filterCode = code;
    sink->failure.reason = reason;
  }
  return code != SUCCESS ? code : kStopLoad;
}

uint32_t IndexAt(const uint8_t* line, int32_t x, int32_t bitsPerPixel) {
  if (bitsPerPixel == 8) return line[x];
  const int32_t bit = x * bitsPerPixel;
  const int shift = 8 - bitsPerPixel - bit % 8;
  return (line[bit / 8] >> shift) & ((1u << bitsPerPixel) - 1);
}

// One delivered line as a row of `channels` bytes a pixel.
void ConvertLine(const Sink& sink, const uint8_t* line, uint8_t* out) {
  const int32_t width = sink.width;
  const int channels = sink.channels;
  if (pict::IsIndexedDepth(sink.bitsPerPixel)) {
    if (channels == 3) {
      pict_cli::ExpandPaletteRow(sink.expansion, line, width, out);
      return;
    }
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t index = IndexAt(line, x, sink.bitsPerPixel);
      if (channels == 1) {
        out[x] = static_cast<uint8_t>(index);
        continue;
      }
      uint8_t* o = out + channels * x;
      std::memcpy(o, &sink.paletteRgb[3 * index], 3);
      if (channels == 4) o[3] = kOpaque;
    }
    return;
  }
  pict_cli::DirectLineToRgb(line, width, sink.bitsPerPixel, sink.blueFirst, channels, sink.alphaFromPicture, out);
}

// Decides the layout at the first line, once it is known whether the lines
// are the picture's own or its rendered drawing, and tells the caller.
int32_t Open(Sink* sink, const BitmapHandle& bitmap, bool rendered) {
  const pict_cli::PictureFacts& facts = *sink->facts;
  const RowRequest& request = *sink->request;
  if (rendered && !facts.drawing) return Fail(sink, PICT_ERROR_CORRUPT, SUCCESS, Message(MessageCode::kBitMapRefused));
  sink->lines.rendered = rendered;
  sink->width = facts.info.width;
  sink->lines.height = facts.info.height;
  sink->bitsPerPixel = rendered ? 24 : facts.info.bitsPerPixel;
  sink->blueFirst = bitmap.colorOrder == 1;
  const bool indexed = pict::IsIndexedDepth(sink->bitsPerPixel);
  if (!indexed && sink->bitsPerPixel != 16 && sink->bitsPerPixel != 24 && sink->bitsPerPixel != 32)
    return Fail(sink, PICT_ERROR_UNSUPPORTED, SUCCESS,
                Message(MessageCode::kDepthNotWritable, {std::to_string(sink->bitsPerPixel)}));
  if (indexed) sink->paletteRgb = PaletteOf(bitmap, sink->bitsPerPixel);
  const bool scaled =
      request.scaleTo.Given() && (request.scaleTo.width != sink->width || request.scaleTo.height != sink->lines.height);
  const bool alpha = request.keepAlpha && sink->alphaSeen && sink->bitsPerPixel == 32;
  switch (request.pixels) {
    case PICT_PIXELS_INDEXED:
      if (!indexed || scaled)
        return Fail(sink, PICT_ERROR_ARGUMENT, SUCCESS,
                    indexed ? "palette indices are given at the picture's own size only"
                            : "palette indices are given for bit maps of 8 bits and fewer only");
      sink->channels = 1;
      break;
    case PICT_PIXELS_AUTO:
      sink->channels = indexed && !scaled ? 1 : alpha ? 4 : 3;
      break;
    case PICT_PIXELS_DIRECT:
      sink->channels = alpha ? 4 : 3;
      break;
    case PICT_PIXELS_RGBA:
      sink->channels = 4;
      break;
    default:
      sink->channels = 3;
      break;
  }
  sink->alphaFromPicture = alpha && sink->channels == 4;
  if (indexed && sink->channels == 3)
    sink->expansion = pict_cli::MakePaletteExpansion(sink->paletteRgb, sink->bitsPerPixel);
  pict_row_format format{};
  format.width = sink->width;
  format.height = sink->lines.height;
  format.channels = sink->channels;
  if (sink->channels == 1) {
    format.palette_count = 1 << sink->bitsPerPixel;
    std::memcpy(format.palette, sink->paletteRgb.data(), sink->paletteRgb.size());
  }
  if (scaled) {
    if (request.scaleTo.width > sink->width || request.scaleTo.height > sink->lines.height)
      return Fail(sink, PICT_ERROR_ARGUMENT, SUCCESS,
                  "bit maps are scaled down only: " + std::to_string(request.scaleTo.width) + " x " +
                      std::to_string(request.scaleTo.height) + " is larger than the picture's " +
                      std::to_string(sink->width) + " x " + std::to_string(sink->lines.height));
    sink->scaler = std::make_unique<pict_cli::RowScaler>(sink->width, sink->lines.height, request.scaleTo.width,
                                                         request.scaleTo.height, sink->channels);
    format.width = request.scaleTo.width;
    format.height = request.scaleTo.height;
  }
  if (request.onFormat && request.onFormat(request.userData, &format) != 0)
    return Fail(sink, PICT_ERROR_STOPPED, SUCCESS, "stopped by the caller");
  sink->row.assign(static_cast<size_t>(sink->width) * sink->channels, 0);
  sink->lines.opened = true;
  return SUCCESS;
}

// One row to the caller, through the scaler when there is one; false when
// the caller asked to stop.
bool EmitRow(Sink* sink, const uint8_t* row) {
  const RowRequest& request = *sink->request;
  if (!sink->scaler) return request.onRow(request.userData, sink->lines.nextRow, row) == 0;
  const uint8_t* scaled = sink->scaler->AddRow(row);
  // The scaler completes its output rows in order.
  return !scaled || request.onRow(request.userData, sink->scaledRows++, scaled) == 0;
}

int32_t DeliverLine(Sink* sink, BitmapHandle* bitmap, const uint8_t* line, int32_t row) {
  const bool rendered = pict_cli::IsRenderedLine(*bitmap);
  if (sink->scanning) {
    if (!rendered && sink->facts->info.bitsPerPixel == 32 && !sink->alphaSeen)
      sink->alphaSeen = pict_cli::FourthChannelUsed(line, sink->facts->info.width);
    return SUCCESS;
  }
  if (sink->failed || sink->lines.bitMapStopped) return kStopLoad;
  if (!sink->lines.opened) {
    if (const int32_t result = Open(sink, *bitmap, rendered); result != SUCCESS) return result;
  } else if (sink->lines.DrawingTookOver(rendered, row)) {
    return kStopLoad;  // the rows that came are the image
  }
  if (!sink->lines.InTurn(row))
    return Fail(sink, PICT_ERROR_CORRUPT, SUCCESS, Message(MessageCode::kRowOutOfOrder, {std::to_string(row)}));
  ConvertLine(*sink, line, sink->row.data());
  if (!EmitRow(sink, sink->row.data())) return Fail(sink, PICT_ERROR_STOPPED, SUCCESS, "stopped by the caller");
  ++sink->lines.nextRow;
  return SUCCESS;
}

// Nothing may be thrown through the filter.
int32_t OnLine(FileInfo*, BitmapHandle* bitmap, const uint8_t* line, int32_t, int32_t row, int32_t, void* userData) {
  auto* sink = static_cast<Sink*>(userData);
  try {
    return DeliverLine(sink, bitmap, line, row);
  } catch (...) {
    return Fail(sink, PICT_ERROR_NO_MEMORY, ERROR_NO_MEMORY, "no memory for the image's rows");
  }
}

int32_t LoadInto(const FilterModule& filter, const pict_cli::PictureInput& input, const pict_cli::PictureFacts& facts,
                 Sink* sink) {
  return pict_cli::LoadPictureRows(filter, input, facts, OnLine, sink);
}

// The rows the picture did not give, black (the darkest palette entry for
// palette indices), so that the caller has a whole image.
bool PadMissingRows(Sink* sink) {
  std::vector<uint8_t> blank(sink->row.size(), 0);
  if (sink->channels == 1) {
    std::fill(blank.begin(), blank.end(),
              static_cast<uint8_t>(pict_cli::DarkestPaletteEntry(sink->paletteRgb, sink->bitsPerPixel)));
  } else if (sink->channels == 4 && !sink->alphaFromPicture) {
    for (size_t i = 3; i < blank.size(); i += 4) blank[i] = kOpaque;
  }
  for (; sink->lines.nextRow < sink->lines.height; ++sink->lines.nextRow)
    if (!EmitRow(sink, blank.data())) return false;
  return true;
}

RowResult Failure(pict_status status, int32_t code, const std::string& reason) {
  RowResult result;
  result.status = status;
  result.filterCode = code;
  result.reason = reason;
  return result;
}

}  // namespace

RowResult DeliverRows(const FilterModule& filter, const pict_cli::PictureInput& input,
                      const pict_cli::PictureFacts& facts, const RowRequest& request) {
  if (facts.info.width <= 0 || facts.info.height <= 0)
    return Failure(
        PICT_ERROR_CORRUPT, SUCCESS,
        Message(MessageCode::kEmptyPicture, {std::to_string(facts.info.width), std::to_string(facts.info.height)}));
  if (facts.drawing) {
    // The kernel renders into a bitmap of 24-bit rows padded to 4 bytes.
    const int64_t bytes = ((int64_t{facts.info.width} * 3 + 3) & ~int64_t{3}) * facts.info.height;
    if (bytes > KERNEL_MAX_BITMAP_BYTES)
      return Failure(
          PICT_ERROR_TOO_LARGE, SUCCESS,
          Message(MessageCode::kRenderTooLarge,
                  {std::to_string(facts.info.width), std::to_string(facts.info.height),
                   std::to_string((bytes + (1 << 20) - 1) >> 20), std::to_string(KERNEL_MAX_BITMAP_BYTES >> 20)}));
  }
  Sink sink;
  sink.request = &request;
  sink.facts = &facts;
  const bool alphaMatters =
      request.keepAlpha && request.pixels != PICT_PIXELS_RGB && request.pixels != PICT_PIXELS_INDEXED;
  if (facts.info.bitsPerPixel == 32 && !facts.drawing && alphaMatters) {
    // A failure of this pass comes again in the next, with the rows that came.
    sink.scanning = true;
    (void)LoadInto(filter, input, facts, &sink);
    sink.scanning = false;
  }
  const int32_t loaded = LoadInto(filter, input, facts, &sink);
  if (sink.failed) {
    sink.failure.rowsCame = sink.lines.nextRow;
    return sink.failure;
  }
  if (!sink.lines.opened)
    return Failure(PICT_ERROR_CORRUPT, loaded,
                   loaded == SUCCESS ? Message(MessageCode::kNoRows)
                                     : pict_cli::FilterFailureReason(filter, loaded, input.header()));
  RowResult result;
  result.rowsCame = sink.lines.nextRow;
  if (sink.lines.nextRow < sink.lines.height) {
    const std::string why = sink.lines.bitMapStopped ? Message(MessageCode::kBitMapStopsThenDrawing)
                            : loaded != SUCCESS
                                ? Message(MessageCode::kBitMapStopsDrawingFails,
                                          {pict_cli::CodeName(loaded), pict_cli::FilterMessage(filter, loaded)})
                                : Message(MessageCode::kPictureHasNoMoreRows);
    result.partial = true;
    result.filterCode = sink.lines.bitMapStopped ? SUCCESS : loaded;
    result.reason = Message(MessageCode::kPartialImage,
                            {std::to_string(sink.lines.nextRow), std::to_string(sink.lines.height), why});
    if (!PadMissingRows(&sink)) return Failure(PICT_ERROR_STOPPED, SUCCESS, "stopped by the caller");
  } else if (loaded != SUCCESS) {
    // Every row came and the filter still failed (at the picture's end).
    return Failure(PICT_ERROR_CORRUPT, loaded, pict_cli::FailureText(loaded, pict_cli::FilterMessage(filter, loaded)));
  }
  return result;
}

}  // namespace libpict
