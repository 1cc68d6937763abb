#include "cli/info_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/container_input.h"
#include "cli/drawing.h"
#include "cli/image_attempts.h"
#include "cli/render_size.h"
#include "host/error_names.h"
#include "host/filter_host.h"
#include "host/messages.h"
#include "host/picture_input.h"
#include "host/picture_query.h"

namespace pict_cli {
namespace {

// What InfoOfContainer returns when standard output failed: the run stops.
constexpr int kExitWriteFailed = -1;

struct FileReport {
  std::string file;
  bool opened = false;
  PictureHeader header;
  bool described = false;
  PictureFacts facts;
  bool objectsRead = false;
  // A raster picture whose opcodes the drawing reader refuses (bit-map
  // records) has no objects to list; that is not a failure of the file.
  int32_t objectsRefusal = SUCCESS;
  std::string objectsRefusalReason;
  std::vector<ObjectDescription> objects;
  // A drawing's objects counted for what the picture holds: shapes and
  // texts, and images; -1 when the drawing could not be counted.
  int32_t drawingObjects = -1;
  int32_t drawingImages = 0;
  // The QuickTime images that reading the picture met, decoded or not.
  std::vector<QuickTimeImageNote> quickTimeImages;
  // A QuickTime image or MacPaint file, described as the picture that draws it.
  ForeignKind foreign = ForeignKind::kNone;
  // The first failure: the filter's code, or SUCCESS for an error of our own.
  bool failed = false;
  int32_t code = SUCCESS;
  std::string reason;
};

// Writes `text` to standard output at once. False, with the message said,
// when the text could not all be written (a full disk, /dev/full): what the
// command printed is then not what it meant to print.
bool WriteOut(const std::string& text) {
  errno = 0;
  const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!written) PrintError(Message(MessageCode::kCannotWriteStandardOutput, {std::strerror(errno ? errno : EIO)}));
  return written;
}

void SetFailure(FileReport* report, int32_t code, const std::string& reason) {
  if (report->failed) return;
  report->failed = true;
  report->code = code;
  report->reason = reason;
}

// The report of a file or picture that was not described.
FileReport FailedReport(const std::string& file, int32_t code, const std::string& reason) {
  FileReport report;
  report.file = file;
  SetFailure(&report, code, reason);
  return report;
}

std::string FailureText(const FileReport& report) { return pict_cli::FailureText(report.code, report.reason); }

void CountDrawing(const std::vector<ObjectDescription>& objects, FileReport* report) {
  report->drawingObjects = 0;
  report->drawingImages = 0;
  for (const ObjectDescription& object : objects) {
    if (object.type == "clip") continue;  // draws nothing of its own
    ++(object.type == "image" ? report->drawingImages : report->drawingObjects);
  }
}

// What the filter reports as compression names a QuickTime image's codec
// ("QuickTime JPEG"); empty for other pictures.
std::string QuickTimeCodec(const FileInfo& info) {
  const std::string stored(info.compression, strnlen(info.compression, sizeof info.compression));
  const std::string prefix = "QuickTime";
  if (stored.compare(0, prefix.size(), prefix) != 0) return {};
  return stored.size() > prefix.size() + 1 ? stored.substr(prefix.size() + 1) : std::string("unknown codec");
}

std::string Plural(int32_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// What the picture holds, in words: a bit map, a QuickTime image and its
// codec, or a drawing with its objects and images.
std::string HoldsText(const FileReport& report) {
  const std::string codec = QuickTimeCodec(report.facts.info);
  if (!report.facts.drawing && !codec.empty()) return "a QuickTime image (" + codec + ")";
  std::string text = !report.facts.drawing       ? "a bit map"
                     : report.drawingObjects < 0 ? "a drawing"
                                                 : "a drawing with " + Plural(report.drawingObjects, "object") +
                                                       " and " + Plural(report.drawingImages, "image");
  const std::vector<QuickTimeImageNote>& images = report.quickTimeImages;
  if (images.empty()) return text;
  text += images.size() == 1 ? "; a QuickTime image: " : "; " + std::to_string(images.size()) + " QuickTime images: ";
  for (size_t i = 0; i < images.size(); ++i) {
    const QuickTimeImageNote& image = images[i];
    text += (i ? "; " : "") + CodecText(image.codec) + " of " + std::to_string(image.width) + " x " +
            std::to_string(image.height) + (image.decoded ? "" : " (not decoded: " + image.reason + ")");
  }
  return text;
}

// Raster, or a drawing: one without a bit map, or one whose bit maps are
// placed in it (not filling the frame, or with drawing around them).
std::string KindText(const FileReport& report) {
  if (!report.facts.drawing) return "raster";
  return report.drawingImages > 0 ? "drawing (with bit maps)" : "drawing (no bit map)";
}

FileReport DescribeReading(const FilterModule& filter, const Options& options, const std::string& label,
                           const PictureInput& input);

// Describes the picture of an open input, with the QuickTime images that
// reading it met (the kernel's notes of this thread).
FileReport Describe(const FilterModule& filter, const Options& options, const std::string& label,
                    const PictureInput& input) {
  ForgetImageAttempts();
  FileReport report = DescribeReading(filter, options, label, input);
  report.quickTimeImages = TakeImageAttempts();
  report.foreign = input.foreign();
  return report;
}

FileReport DescribeReading(const FilterModule& filter, const Options& options, const std::string& label,
                           const PictureInput& input) {
  FileReport report;
  report.file = label;
  report.opened = true;
  report.header = input.header();
  const int32_t result = QueryPictureToRender(filter, input, options.page, options.size, options.dpi, &report.facts);
  if (result != SUCCESS) {
    SetFailure(&report, result, FilterFailureReason(filter, result, input.header()));
    return report;
  }
  report.described = true;
  if (report.facts.drawing && !options.objects) {
    // Counted by their types alone: their descriptions are not printed.
    Drawing drawing;
    if (LoadDrawing(filter, input.filterName(), &drawing) == SUCCESS)
      (void)CountObjects(&drawing, &report.drawingObjects, &report.drawingImages);
  }
  if (options.objects) {
    Drawing drawing;
    const int32_t loaded = LoadDrawing(filter, input.filterName(), &drawing);
    if (loaded != SUCCESS && !report.facts.drawing) {
      report.objectsRefusal = loaded;
      report.objectsRefusalReason = FilterMessage(filter, loaded);
      return report;
    }
    if (loaded != SUCCESS) {
      SetFailure(&report, loaded, FilterFailureReason(filter, loaded, input.header()));
      return report;
    }
    const int32_t listed = DescribeObjects(&drawing, &report.objects);
    if (listed != SUCCESS) {
      SetFailure(&report, listed, Message(MessageCode::kObjectsNotListed));
      return report;
    }
    report.objectsRead = true;
    if (report.facts.drawing) CountDrawing(report.objects, &report);
  }
  return report;
}

std::string CompressionOf(const FileInfo& info) {
  const std::string stored(info.compression, strnlen(info.compression, sizeof info.compression));
  return stored.empty() ? "None" : stored;
}

std::string PointsText(const ObjectDescription& object) {
  std::string text;
  for (const auto& [x, y] : object.points) {
    char point[64];
    std::snprintf(point, sizeof point, "%s(%g, %g)", text.empty() ? "" : " ", x, y);
    text += point;
  }
  return text;
}

std::string ObjectLine(size_t index, const ObjectDescription& object) {
  std::string line = "    " + std::to_string(index + 1) + ". " + object.type;
  if (!object.points.empty()) line += " " + PointsText(object);
  if (!object.geometry.empty()) line += " " + object.geometry;
  if (!object.penStyle.empty())
    line += "; pen " + object.penStyle + " " + std::to_string(object.penWidth) + " " + ColourText(object.penColour);
  if (object.hasBrush) line += "; brush " + object.brushStyle + " " + ColourText(object.brushColour);
  if (object.hasText) line += "; text \"" + object.text + "\"";
  if (!object.mode.empty()) line += "; mode " + object.mode;
  if (!object.clip.empty()) line += "; clip " + object.clip;
  return line + "\n";
}

std::string TextBlock(const FileReport& report) {
  std::string out = report.file + "\n";
  if (!report.opened) return out;
  const PictureHeader& header = report.header;
  const FileInfo& info = report.facts.info;
  if (!report.described) return out;
  const bool drawing = report.facts.drawing;
  if (report.foreign != ForeignKind::kNone)
    out += "  format:      " + std::string(ForeignKindName(report.foreign)) + " file (no picture: read as one)\n";
  out += "  kind:        " + KindText(report) + "\n";
  out += "  holds:       " + HoldsText(report) + "\n";
  out += "  version:     " + (header.version ? std::to_string(header.version) : std::string("unknown")) + "\n";
  if (!header.hasPreamble) out += "  preamble:    none (the picture starts at offset 0)\n";
  out += "  frame:       top " + std::to_string(header.frameTop) + ", left " + std::to_string(header.frameLeft) +
         ", bottom " + std::to_string(header.frameBottom) + ", right " + std::to_string(header.frameRight) + "\n";
  out += "  size:        " + std::to_string(info.width) + " x " + std::to_string(info.height) + " pixels" +
         (drawing ? " (as rendered)" : "") + "\n";
  out += "  depth:       " + std::to_string(info.bitsPerPixel) + " bits per pixel\n";
  out += "  compression: " + CompressionOf(info) + "\n";
  out += "  resolution:  " + std::to_string(info.xResolution) + " x " + std::to_string(info.yResolution) + " dpi\n";
  out += "  pages:       " + std::to_string(report.facts.pages);
  if (report.facts.pages > 1) out += " (page " + std::to_string(report.facts.page) + ")";
  out += "\n";
  if (report.objectsRefusal != SUCCESS)
    out += "  objects:     none: the bit map is not read as a drawing (" +
           pict_cli::FailureText(report.objectsRefusal, report.objectsRefusalReason) + ")\n";
  if (report.objectsRead) {
    out += "  objects:     " + std::to_string(report.objects.size()) + "\n";
    for (size_t i = 0; i < report.objects.size(); ++i) out += ObjectLine(i, report.objects[i]);
  }
  return out;
}

// A JSON string of `text`: quotes, backslashes and control characters
// escaped. Pictures carry single-byte text of their own: with `singleByte`,
// bytes above 0x7E are given as the code points of the same value; text that
// is UTF-8 already (resource names) keeps them.
std::string JsonQuoted(const std::string& text, bool singleByte) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || (singleByte && c > 0x7F)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string JsonString(const std::string& text) { return JsonQuoted(text, true); }
std::string JsonUtf8(const std::string& text) { return JsonQuoted(text, false); }

std::string JsonNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string JsonObjects(const std::vector<ObjectDescription>& objects) {
  std::string out = "[";
  for (size_t i = 0; i < objects.size(); ++i) {
    const ObjectDescription& object = objects[i];
    out += i ? ",\n      {" : "\n      {";
    out += "\"type\": " + JsonString(object.type) + ", \"points\": [";
    for (size_t p = 0; p < object.points.size(); ++p)
      out += (p ? ", [" : "[") + JsonNumber(object.points[p].first) + ", " + JsonNumber(object.points[p].second) + "]";
    out += "]";
    if (!object.geometry.empty()) out += ", \"geometry\": " + JsonString(object.geometry);
    if (!object.penStyle.empty())
      out += ", \"pen\": {\"style\": " + JsonString(object.penStyle) +
             ", \"width\": " + std::to_string(object.penWidth) +
             ", \"colour\": " + JsonString(ColourText(object.penColour)) + "}";
    if (object.hasBrush)
      out += ", \"brush\": {\"style\": " + JsonString(object.brushStyle) +
             ", \"colour\": " + JsonString(ColourText(object.brushColour)) + "}";
    if (object.hasText) out += ", \"text\": " + JsonString(object.text);
    if (!object.mode.empty()) out += ", \"mode\": " + JsonString(object.mode);
    if (!object.clip.empty()) out += ", \"clip\": " + JsonString(object.clip);
    out += "}";
  }
  return out + (objects.empty() ? "]" : "\n    ]");
}

// {"content": "bitmap"}, {"content": "quicktime", "codec": "JPEG"} or
// {"content": "drawing", "objects": N, "images": M} (counts null when the
// drawing could not be counted).
std::string JsonQuickTimeImages(const std::vector<QuickTimeImageNote>& images) {
  if (images.empty()) return "";
  std::string out = ", \"quicktime\": [";
  for (size_t i = 0; i < images.size(); ++i) {
    const QuickTimeImageNote& image = images[i];
    out += std::string(i ? ", " : "") + "{\"codec\": " + JsonString(CodecName(image.codec)) +
           ", \"type\": " + JsonString(CodecType(image.codec)) + ", \"width\": " + std::to_string(image.width) +
           ", \"height\": " + std::to_string(image.height) + ", \"offset\": " + std::to_string(image.offset) +
           ", \"decoded\": " + (image.decoded ? "true" : "false");
    if (!image.decoded) out += ", \"reason\": " + JsonString(image.reason);
    out += "}";
  }
  return out + "]";
}

std::string JsonHolds(const FileReport& report) {
  const std::string images = JsonQuickTimeImages(report.quickTimeImages);
  if (!report.facts.drawing) {
    const std::string codec = QuickTimeCodec(report.facts.info);
    if (codec.empty()) return "{\"content\": \"bitmap\"" + images + "}";
    return "{\"content\": \"quicktime\", \"codec\": " + JsonString(codec) + images + "}";
  }
  const bool counted = report.drawingObjects >= 0;
  return "{\"content\": \"drawing\", \"objects\": " + (counted ? std::to_string(report.drawingObjects) : "null") +
         ", \"images\": " + (counted ? std::to_string(report.drawingImages) : "null") + images + "}";
}

// {"domain": ..., "code": ..., "name": ..., "message": ...}: the filter's
// code, or for a failure of pict's own the system's error or pict's check.
std::string JsonError(int32_t code, const std::string& reason, const std::string& message) {
  ErrorName name;
  if (code != SUCCESS) {
    name = {"filter", code, CodeName(code)};
  } else {
    name = NameOfOwnError(reason);
  }
  return std::string("{\"domain\": ") + JsonString(name.domain) + ", \"code\": " + std::to_string(name.code) +
         ", \"name\": " + JsonString(name.name) + ", \"message\": " + JsonString(message) + "}";
}

// `leadKeys` come first: the file's name, or a picture's place in its container.
std::string JsonBlock(const FileReport& report, const std::string& leadKeys) {
  std::string out = "  {\n    " + leadKeys;
  if (report.described) {
    const PictureHeader& header = report.header;
    const FileInfo& info = report.facts.info;
    if (report.foreign != ForeignKind::kNone) out += ",\n    \"format\": " + JsonString(ForeignKindKey(report.foreign));
    out += ",\n    \"kind\": " + JsonString(report.facts.drawing ? "drawing" : "raster");
    out += ",\n    \"version\": " + (header.version ? std::to_string(header.version) : std::string("null"));
    out += ",\n    \"preamble\": " + std::string(header.hasPreamble ? "true" : "false");
    out += ",\n    \"frame\": {\"top\": " + std::to_string(header.frameTop) +
           ", \"left\": " + std::to_string(header.frameLeft) + ", \"bottom\": " + std::to_string(header.frameBottom) +
           ", \"right\": " + std::to_string(header.frameRight) + "}";
    out += ",\n    \"width\": " + std::to_string(info.width);
    out += ",\n    \"height\": " + std::to_string(info.height);
    out += ",\n    \"bitsPerPixel\": " + std::to_string(info.bitsPerPixel);
    out += ",\n    \"compression\": " + JsonString(CompressionOf(info));
    out += ",\n    \"xResolution\": " + std::to_string(info.xResolution);
    out += ",\n    \"yResolution\": " + std::to_string(info.yResolution);
    out += ",\n    \"pages\": " + std::to_string(report.facts.pages);
    out += ",\n    \"page\": " + std::to_string(report.facts.page);
    out += ",\n    \"holds\": " + JsonHolds(report);
    if (report.objectsRead) out += ",\n    \"objects\": " + JsonObjects(report.objects);
    if (report.objectsRefusal != SUCCESS) out += ",\n    \"objects\": null";
  }
  if (report.failed) out += ",\n    \"error\": " + JsonError(report.code, report.reason, FailureText(report));
  return out + "\n  }";
}

// The version of the layout of `pict info --json`: 2 added "schema" itself
// and the error's "domain", with a code and a name for every error.
constexpr int kJsonSchema = 2;

std::string FileKey(const std::string& file) {
  return "\"schema\": " + std::to_string(kJsonSchema) + ",\n    \"file\": " + JsonString(file);
}

FileReport ExamineFile(const FilterModule& filter, const Options& options, const std::string& file,
                       const std::vector<uint8_t>& start) {
  PictureInput input;
  std::string error;
  if (input.Open(file, &error, start.empty() ? nullptr : &start)) return Describe(filter, options, file, input);
  return FailedReport(file, SUCCESS, error);
}

// An allocation that fails (a drawing of very many objects) fails this file
// with ERROR_NO_MEMORY; the others are still described.
FileReport Examine(const FilterModule& filter, const Options& options, const std::string& file,
                   const std::vector<uint8_t>& start) {
  try {
    return ExamineFile(filter, options, file, start);
  } catch (const std::exception&) {
    return FailedReport(file, ERROR_NO_MEMORY, "");
  }
}

// A block more deeply nested: every line moved right by `spaces`.
std::string Indented(const std::string& block, size_t spaces) {
  const std::string margin(spaces, ' ');
  std::string out = margin;
  for (const char c : block) {
    out += c;
    if (c == '\n') out += margin;
  }
  return out;
}

// The pictures of a container: a block for the container, then one for each
// picture (in JSON, an array of them in the file's object). The status.
int InfoOfContainer(const FilterModule& filter, const Options& options, const std::string& file,
                    const InputFile& source, bool* blockPrinted, std::string* out) {
  std::vector<const OfferedPicture*> chosen;
  std::string error;
  const bool any = ChosenPictures(source, options.resource, &chosen, &error);
  int status = any ? kExitSuccess : kExitFailure;
  std::vector<FileReport> reports;
  for (const OfferedPicture* picture : chosen) {
    const std::string label = file + ", " + OfferedLabel(*picture);
    PictureInput input;
    std::string openError;
    if (OpenOffered(source, *picture, file, &input, &openError)) {
      reports.push_back(Describe(filter, options, label, input));
    } else {
      reports.push_back(FailedReport(label, SUCCESS, openError));
    }
  }
  if (options.json) {
    *out += "  {\n    " + FileKey(file) + ",\n    \"container\": " + JsonString(ContainerDescription(source)) +
            ",\n    \"pictures\": [";
    for (size_t i = 0; i < reports.size(); ++i) {
      const OfferedPicture& picture = *chosen[i];
      const std::string keys =
          "\"resource\": " + (picture.dataFork ? std::string("null") : std::to_string(picture.id)) +
          ",\n    \"name\": " + (picture.named ? JsonUtf8(picture.name) : std::string("null")) +
          ",\n    \"dataFork\": " + (picture.dataFork ? "true" : "false");
      *out += (i ? ",\n" : "\n") + Indented(JsonBlock(reports[i], keys), 4);
    }
    *out += reports.empty() ? "]" : "\n    ]";
    if (!any) *out += ",\n    \"error\": " + JsonError(SUCCESS, error, error);
    *out += "\n  }";
  } else {
    *out += (*blockPrinted ? "\n" : "") + file + "\n  container:   " + ContainerDescription(source) +
            "\n  pictures:    " +
            (source.pictures.empty() ? "none"
                                     : std::to_string(source.pictures.size()) + " (" + OfferedSummary(source) + ")") +
            "\n";
    *blockPrinted = true;
    for (const FileReport& report : reports)
      if (report.described) *out += "\n" + TextBlock(report);
  }
  if (!WriteOut(*out)) return kExitWriteFailed;
  out->clear();
  if (!any) PrintFileError(file, error);
  for (const FileReport& report : reports) {
    if (!report.failed) continue;
    status = kExitFailure;
    PrintFileError(report.file, FailureText(report));
  }
  return status;
}

}  // namespace

int RunInfo(const FilterModule& filter, const Options& options) {
  int status = kExitSuccess;
  bool blockPrinted = false;
  std::string out = options.json ? "[\n" : "";
  for (size_t i = 0; i < options.files.size(); ++i) {
    const std::string& file = options.files[i];
    if (options.json && i) out += ",\n";
    InputFile source;
    std::string error;
    FileReport report;
    // No failure of one file ends the list: memory that runs out fails the
    // file, and the next one is described.
    const size_t mark = out.size();
    int described = kExitSuccess;
    bool container = false;
    try {
      if (!ExamineInput(file, &source, &error)) {
        report = FailedReport(file, SUCCESS, error);
      } else if (source.container) {
        container = true;
        described = InfoOfContainer(filter, options, file, source, &blockPrinted, &out);
      } else if (!options.resource.empty()) {
        report = FailedReport(file, SUCCESS, Message(MessageCode::kResourceWithoutContainer));
      } else {
        report = Examine(filter, options, file, source.start);
      }
    } catch (const std::bad_alloc&) {
      container = false;
      report = FailedReport(file, ERROR_NO_MEMORY, "");
    } catch (const std::exception& failure) {
      container = false;
      report = FailedReport(file, SUCCESS, Message(MessageCode::kStoppedOnFile, {failure.what()}));
    }
    if (container) {
      if (described == kExitWriteFailed) return kExitFailure;
      if (described != kExitSuccess) status = kExitFailure;
      continue;
    }
    if (out.size() > mark) out.resize(mark);
    if (options.json) {
      out += JsonBlock(report, FileKey(report.file));
    } else if (report.described) {
      out += (blockPrinted ? "\n" : "") + TextBlock(report);
      blockPrinted = true;
    }
    // Print as we go, so that a long list shows progress; the block comes
    // before the file's error message.
    if (!WriteOut(out)) return kExitFailure;
    out.clear();
    if (report.failed) {
      status = kExitFailure;
      PrintFileError(report.file, FailureText(report));
    }
  }
  if (!WriteOut(options.json ? "\n]\n" : "")) return kExitFailure;
  return status;
}

}  // namespace pict_cli
