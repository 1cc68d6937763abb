#include "cli/picture_to_image.h"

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

namespace pict_cli {
namespace {

enum class SinkMode { kScanAlpha, kWrite };

// The state that the line callback works on.
struct LineSink {
  SinkMode mode = SinkMode::kWrite;
  const PictureFacts* facts = nullptr;
  // Scanning: set when any fourth component is not zero.
  bool alphaSeen = false;
  // Writing.
  std::string outPath;
  ImageFormat format = ImageFormat::kPng;
  bool alpha = false;
  ImageWriter writer;
  LineSequence lines;
  int32_t width = 0;
  int32_t bitsPerPixel = 0;
  bool blueFirst = true;
  std::vector<uint8_t> paletteRgb;  // 2^depth entries for palette pictures
  const ImageOptions* options = nullptr;
  bool expandIndices = false;         // palette pictures written as RGB
  PaletteExpansion expansion;         // the palette by byte, when expanding
  size_t lineBytes = 0;               // of a converted line, before scaling
  std::unique_ptr<RowScaler> scaler;  // when the image is fitted into a box
  std::vector<uint8_t> outRow;
  // Failures met in the callback; they decide the conversion's result.
  bool failed = false;
  int32_t failureCode = SUCCESS;  // SUCCESS for a failure of our own
  std::string failure;
};

// What the line callback returns to end the load; the filter passes it back.
constexpr int32_t kStopLoad = ERROR_INVALID_REQUEST;

// Keeps the first failure; returns the code that ends the load.
int32_t Fail(LineSink* sink, int32_t code, const std::string& reason) {
  if (!sink->failed) {
    sink->failed = true;
    sink->failureCode = code;
    sink->failure = reason;
  }
  return code != SUCCESS ? code : kStopLoad;
}

// Converts one delivered line into the output row.
void ConvertLine(const LineSink& sink, const uint8_t* line, uint8_t* out) {
  const int32_t width = sink.width;
  const int channels = sink.alpha ? 4 : 3;
  switch (sink.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
      if (!sink.expandIndices) {
        std::memcpy(out, line, sink.lineBytes);
        return;
      }
      ExpandPaletteRow(sink.expansion, line, width, out);
      return;
    default:
      // The fourth channel is written only when it is kept as alpha.
      DirectLineToRgb(line, width, sink.bitsPerPixel, sink.blueFirst, channels, true, out);
      return;
  }
}

// Opens the output at the first line, once it is known whether the lines
// are the picture's own or its rendered drawing.
int32_t OpenOutput(LineSink* sink, const BitmapHandle& bitmap, bool rendered) {
  const PictureFacts& facts = *sink->facts;
  // The raster load failed before its first row and the filter rendered the
  // drawing instead; it does not say why the bit map failed.
  if (rendered && !facts.drawing) return Fail(sink, SUCCESS, Message(MessageCode::kBitMapRefused));
  sink->lines.rendered = rendered;
  sink->width = facts.info.width;
  sink->lines.height = facts.info.height;
  sink->bitsPerPixel = rendered ? 24 : facts.info.bitsPerPixel;
  sink->blueFirst = bitmap.colorOrder == 1;
  ImageLayout layout;
  layout.width = sink->width;
  layout.height = sink->lines.height;
  const int32_t fitInto = sink->options->fitInto;
  sink->expandIndices = (sink->format != ImageFormat::kPng && sink->format != ImageFormat::kTiff) || fitInto > 0;
  if (pict::IsIndexedDepth(sink->bitsPerPixel)) {
    sink->paletteRgb = PaletteOf(bitmap, sink->bitsPerPixel);
    if (sink->expandIndices) sink->expansion = MakePaletteExpansion(sink->paletteRgb, sink->bitsPerPixel);
    if (!sink->expandIndices) {
      layout.indexed = true;
      layout.indexBits = sink->bitsPerPixel;
      layout.paletteRgb = sink->paletteRgb;
    }
  } else if (sink->bitsPerPixel != 16 && sink->bitsPerPixel != 24 && sink->bitsPerPixel != 32) {
    return Fail(sink, SUCCESS, Message(MessageCode::kDepthNotWritable, {std::to_string(sink->bitsPerPixel)}));
  }
  layout.alpha = sink->alpha && sink->bitsPerPixel == 32 && sink->format != ImageFormat::kPpm;
  sink->alpha = layout.alpha;
  const int channels = layout.alpha ? 4 : 3;
  sink->lineBytes = layout.indexed ? static_cast<size_t>(pict::PixelRowBytes(layout.indexBits, sink->width))
                                   : static_cast<size_t>(sink->width) * channels;
  if (fitInto > 0) {
    const ScaledSize fitted = FitInto(sink->width, sink->lines.height, fitInto);
    if (fitted.width != sink->width || fitted.height != sink->lines.height)
      sink->scaler =
          std::make_unique<RowScaler>(sink->width, sink->lines.height, fitted.width, fitted.height, channels);
    layout.width = fitted.width;
    layout.height = fitted.height;
  }
  layout.text = sink->options->pngText;
  layout.xDpi = fitInto > 0 ? 0 : sink->options->xDpi;
  layout.yDpi = fitInto > 0 ? 0 : sink->options->yDpi;
  layout.tiffCompression = sink->options->tiffCompression;
  std::string error;
  if (!sink->writer.Open(sink->outPath, sink->format, layout, &error, sink->options->png))
    return Fail(sink, ERROR_FILE_ACCESS, error);
  sink->outRow.assign(sink->lineBytes, 0);
  sink->lines.opened = true;
  return SUCCESS;
}

// One converted row to the output, through the scaler when there is one.
bool EmitRow(LineSink* sink, const uint8_t* row) {
  if (!sink->scaler) return sink->writer.WriteRow(row);
  const uint8_t* scaled = sink->scaler->AddRow(row);
  return !scaled || sink->writer.WriteRow(scaled);
}

int32_t DeliverLine(LineSink* sink, BitmapHandle* bitmap, const uint8_t* line, int32_t row) {
  const bool rendered = IsRenderedLine(*bitmap);
  if (sink->mode == SinkMode::kScanAlpha) {
    if (!rendered && sink->facts->info.bitsPerPixel == 32 && !sink->alphaSeen)
      sink->alphaSeen = FourthChannelUsed(line, sink->facts->info.width);
    return SUCCESS;
  }
  if (sink->failed || sink->lines.bitMapStopped) return kStopLoad;

  if (!sink->lines.opened) {
    if (const int32_t result = OpenOutput(sink, *bitmap, rendered); result != SUCCESS) return result;
  } else if (sink->lines.DrawingTookOver(rendered, row)) {
    return kStopLoad;  // the rows that came are the image
  }
  if (!sink->lines.InTurn(row)) return Fail(sink, SUCCESS, Message(MessageCode::kRowOutOfOrder, {std::to_string(row)}));
  // Made in the output's buffer when it can take it, else in our own row.
  uint8_t* inPlace = sink->scaler ? nullptr : sink->writer.RowInPlace();
  ConvertLine(*sink, line, inPlace ? inPlace : sink->outRow.data());
  const bool written = inPlace ? sink->writer.CommitRow() : EmitRow(sink, sink->outRow.data());
  if (!written) return Fail(sink, ERROR_FILE_WRITE, sink->writer.WriteError());
  ++sink->lines.nextRow;
  return SUCCESS;
}

// The filter's line callback. Nothing may be thrown through the filter: an
// allocation that fails here ends the load with ERROR_NO_MEMORY.
int32_t OnLine(FileInfo*, BitmapHandle* bitmap, const uint8_t* line, int32_t, int32_t row, int32_t, void* userData) {
  auto* sink = static_cast<LineSink*>(userData);
  try {
    return DeliverLine(sink, bitmap, line, row);
  } catch (...) {
    if (sink->failureCode == SUCCESS) sink->failureCode = ERROR_NO_MEMORY;
    return ERROR_NO_MEMORY;
  }
}

// One fltLoad over the picture into `sink`.
int32_t LoadInto(const FilterModule& filter, const PictureInput& input, const PictureFacts& facts, LineSink* sink) {
  return LoadPictureRows(filter, input, facts, OnLine, sink);
}

// Completes an image whose picture ended early with black rows, so that the
// output is a whole file.
void PadMissingRows(LineSink* sink) {
  std::vector<uint8_t> blank(sink->lineBytes, 0);
  if (!sink->expandIndices && pict::IsIndexedDepth(sink->bitsPerPixel)) {
    const int darkest = DarkestPaletteEntry(sink->paletteRgb, sink->bitsPerPixel);
    uint8_t fill = 0;
    for (int k = 0; k < 8 / sink->bitsPerPixel; ++k) fill = static_cast<uint8_t>(fill << sink->bitsPerPixel | darkest);
    std::fill(blank.begin(), blank.end(), fill);
  }
  for (int32_t row = sink->lines.nextRow; row < sink->lines.height; ++row)
    if (!EmitRow(sink, blank.data())) return;
}

}  // namespace

ConversionResult ConvertPictureToImage(const FilterModule& filter, const PictureInput& input, const PictureFacts& facts,
                                       const std::string& outPath, ImageFormat format, const ImageOptions& options) {
  ConversionResult result;
  if (facts.info.width <= 0 || facts.info.height <= 0) {
    result.ok = false;
    result.reason =
        Message(MessageCode::kEmptyPicture, {std::to_string(facts.info.width), std::to_string(facts.info.height)});
    return result;
  }
  if (facts.drawing) {
    // The kernel renders into a bitmap of 24-bit rows padded to 4 bytes.
    const int64_t bytes = ((int64_t{facts.info.width} * 3 + 3) & ~int64_t{3}) * facts.info.height;
    if (bytes > KERNEL_MAX_BITMAP_BYTES) {
      result.ok = false;
      result.reason =
          Message(MessageCode::kRenderTooLarge,
                  {std::to_string(facts.info.width), std::to_string(facts.info.height),
                   std::to_string((bytes + (1 << 20) - 1) >> 20), std::to_string(KERNEL_MAX_BITMAP_BYTES >> 20)});
      return result;
    }
  }
  LineSink sink;
  sink.facts = &facts;
  sink.outPath = outPath;
  sink.format = format;
  sink.options = &options;
  // Kept as alpha, the fourth component of a 32-bit picture becomes alpha
  // only when it is used; a first pass finds out, so that the image is
  // never held.
  if (options.keepAlpha && facts.info.bitsPerPixel == 32 && !facts.drawing && format != ImageFormat::kPpm) {
    sink.mode = SinkMode::kScanAlpha;
    // A failure of this pass comes again in the writing pass, which reports
    // it with the rows that came.
    (void)LoadInto(filter, input, facts, &sink);
    sink.alpha = sink.alphaSeen;
    sink.mode = SinkMode::kWrite;
  }

  const int32_t loaded = LoadInto(filter, input, facts, &sink);
  if (sink.failed) {
    result.ok = false;
    result.code = sink.failureCode;
    result.reason = sink.failure;
    return result;
  }
  if (!sink.lines.opened) {
    result.ok = false;
    result.code = loaded;  // SUCCESS: the load succeeded without a row
    result.reason =
        loaded == SUCCESS ? Message(MessageCode::kNoRows) : FilterFailureReason(filter, loaded, input.header());
    return result;
  }
  if (sink.lines.nextRow < sink.lines.height) {
    // Rows came, then the picture stopped: what came is written, the rest
    // left black, and the conversion is partial.
    const std::string why = sink.lines.bitMapStopped ? Message(MessageCode::kBitMapStopsThenDrawing)
                            : loaded != SUCCESS      ? Message(MessageCode::kBitMapStopsDrawingFails,
                                                               {CodeName(loaded), FilterMessage(filter, loaded)})
                                                     : Message(MessageCode::kPictureHasNoMoreRows);
    result.partial = true;
    result.rowsCame = sink.lines.nextRow;
    result.reason = Message(MessageCode::kPartialImage,
                            {std::to_string(sink.lines.nextRow), std::to_string(sink.lines.height), why});
    PadMissingRows(&sink);
  } else if (loaded != SUCCESS) {
    // Every row came and the filter still failed (at the picture's end).
    result.ok = false;
    result.code = loaded;
    result.reason = FilterMessage(filter, loaded);
    return result;
  }
  std::string error;
  if (!sink.writer.Finish(&error)) {
    result.ok = false;
    result.code = ERROR_FILE_WRITE;
    result.reason = error;
  }
  return result;
}

}  // namespace pict_cli
