#include "cli/thumbnail_command.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <new>

#include "cli/container_input.h"
#include "cli/drawing.h"
#include "cli/output_file.h"
#include "cli/picture_to_image.h"
#include "cli/standard_output.h"
#include "host/filter_host.h"
#include "host/messages.h"
#include "host/picture_input.h"
#include "host/picture_query.h"
#include "host/row_scaler.h"

namespace pict_cli {

std::string FileUri(const std::string& path) {
  char resolved[PATH_MAX];
  const std::string absolute = realpath(path.c_str(), resolved) ? resolved : path;
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : absolute) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '/' || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

int RunThumbnail(const FilterModule& filter, const Options& options) {
  RemoveTemporaryOutputsOnSignals();
  const std::string& in = options.files[0];
  const std::string& out = options.files[1];
  // Written in place, the output would be the input truncated.
  if (SameFile(in, out)) {
    PrintFileError(in, Message(MessageCode::kOutputIsInput, {out}));
    return kExitFailure;
  }
  // Whole or not at all, as every output of pict; an output file that
  // exists is written into in place (the file manager that asks may hold it
  // open and read the thumbnail through its descriptor), and left empty when
  // the thumbnail fails, whatever the failure.
  const OutputTarget target(out, "png", OutputTarget::Existing::kWriteInPlace);
  OutputFile output;
  PictureInput input;
  std::string error;
  // A container shows its first picture, or the one --resource names.
  std::string choice = options.resource;
  if ((choice.empty() && !FirstPicture(in, &choice, &error)) || !OpenPicture(in, choice, &input, &error)) {
    target.Abandon(&output);
    PrintFileError(in, error);
    return kExitFailure;
  }
  // A drawing is rendered straight at the thumbnail's size (its frame
  // fitted into the box at 72 dpi), or at its own extent when the frame is
  // empty and then scaled like a bit map, whose rows are scaled as they
  // arrive.
  const DrawingSize frameSize = FrameSize(input.header());
  const ScaledSize frame{frameSize.width, frameSize.height};
  const ScaledSize box = frame.width > 0 ? FitInto(frame.width, frame.height, options.thumbnailSize) : ScaledSize{};
  PictureFacts facts;
  const int32_t queried = QueryPicture(filter, input, 1, DrawingSize{box.width, box.height}, &facts);
  if (queried != SUCCESS) {
    target.Abandon(&output);
    PrintFileError(in, FailureText(queried, FilterFailureReason(filter, queried, input.header())));
    return kExitFailure;
  }
  const ScaledSize original =
      facts.drawing && frame.width > 0 ? frame : ScaledSize{facts.info.width, facts.info.height};

  ImageOptions imageOptions;
  imageOptions.fitInto = options.thumbnailSize;
  struct stat st {};
  if (input.isFile() && stat(in.c_str(), &st) == 0) {
    imageOptions.pngText.emplace_back("Thumb::URI", FileUri(in));
    imageOptions.pngText.emplace_back("Thumb::MTime", std::to_string(static_cast<long long>(st.st_mtime)));
  }
  imageOptions.pngText.emplace_back("Thumb::Image::Width", std::to_string(original.width));
  imageOptions.pngText.emplace_back("Thumb::Image::Height", std::to_string(original.height));
  imageOptions.pngText.emplace_back("Software", kProgramVersion);

  if (!target.Begin(&output, &error)) {
    target.Abandon(&output);
    PrintFileError(in, error);
    return kExitFailure;
  }
  ConversionResult result;
  try {
    result = ConvertPictureToImage(filter, input, facts, output.writePath(), ImageFormat::kPng, imageOptions);
  } catch (const std::bad_alloc&) {
    result.ok = false;
    result.code = ERROR_NO_MEMORY;
    result.reason.clear();
  }
  if (result.ok && !target.Finish(&output, &error)) {
    result.ok = false;
    result.code = ERROR_FILE_WRITE;
    result.reason = error;
  }
  if (!result.ok) target.Abandon(&output);
  // The plug-in says "no memory" for a drawing that asks more of a render
  // than it allows: say which limit.
  if (!result.ok && result.code == ERROR_NO_MEMORY && facts.drawing && DrawingIsTooMuchWork(filter, input)) {
    result.code = SUCCESS;
    result.reason = TooMuchWorkMessage();
  }
  result.reason = target.Shown(WithFinalName(output, result.reason));
  return ReportFile(in, !result.ok, result.partial, result.ok ? result.reason : FailureText(result.code, result.reason),
                    result.warning);
}

}  // namespace pict_cli
