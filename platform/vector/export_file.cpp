// Writing an exported drawing: cairo writes into a sink of the library's
// own, so that every write and the close are checked (a full disk is
// QX_ERROR_WRITE, never a short file reported as done), and an SVG document
// is held until it is complete and its ids are numbered by the document
// alone: cairo names surfaces and images by counters of the whole process,
// which would make the same drawing give different files in one run.
//
// Exports are reproducible: a PDF's creation and modification dates are
// those of SOURCE_DATE_EPOCH when it is set, and none otherwise. Their page
// is sized in physical units from the resolution given to
// Qx_VecExportFileAt (72 dpi otherwise).
#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <unordered_map>

#include "platform/vector/vector_internal.h"

namespace qxvec {
namespace {

constexpr double kPointsPerInch = 72.0;

// The resolution of the export under way on this thread: Qx_VecExportFileAt
// sets it around its call of Qx_VecExportFile, whose surface it sizes.
struct ExportResolution {
  double x = kPointsPerInch;
  double y = kPointsPerInch;
};
thread_local ExportResolution tResolution;

// SOURCE_DATE_EPOCH as an ISO 8601 date, or "" when it is not set (or not a
// number of seconds).
std::string SourceDate() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (!epoch || !*epoch) return "";
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(epoch, &end, 10);
  if (errno != 0 || *end != '\0' || seconds < 0) return "";
  const time_t when = static_cast<time_t>(seconds);
  struct tm utc {};
  if (!gmtime_r(&when, &utc)) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Prefixes of the ids that cairo takes from process-wide counters.
constexpr const char* kCountedIds[] = {"surface", "image", "source"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Renumbers `<prefix><digits>` after `id="` or `#` (the definitions and
// their references) from 1 per prefix, in the order of first appearance.
std::string NumberIdsByDocument(const std::string& svg) {
  std::unordered_map<std::string, std::string> renamed;
  size_t counts[std::size(kCountedIds)] = {};
  std::string out;
  out.reserve(svg.size());
  size_t at = 0;
  while (at < svg.size()) {
    const char c = svg[at];
    const bool opensId = c == '#' || (c == '"' && at >= 3 && svg.compare(at - 3, 3, "id=") == 0);
    out.push_back(c);
    ++at;
    if (!opensId) continue;
    for (size_t p = 0; p < std::size(kCountedIds); ++p) {
      const std::string prefix = kCountedIds[p];
      if (svg.compare(at, prefix.size(), prefix) != 0) continue;
      size_t end = at + prefix.size();
      while (end < svg.size() && IsDigit(svg[end])) ++end;
      if (end == at + prefix.size()) break;
      const std::string id = svg.substr(at, end - at);
      auto [entry, added] = renamed.try_emplace(id);
      if (added) entry->second = prefix + std::to_string(++counts[p]);
      out += entry->second;
      at = end;
      break;
    }
  }
  return out;
}

}  // namespace

cairo_surface_t* CreateExportSurface(int32_t format, ExportSink* sink, int32_t width, int32_t height) {
  if (format == QX_EXPORT_PNG) return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // The page in points; the drawing is rendered in its pixels, scaled onto it.
  const double scaleX = kPointsPerInch / tResolution.x, scaleY = kPointsPerInch / tResolution.y;
  const double pageWidth = width * scaleX, pageHeight = height * scaleY;
  cairo_surface_t* surface = format == QX_EXPORT_SVG
                                 ? cairo_svg_surface_create_for_stream(WriteToExportSink, sink, pageWidth, pageHeight)
                                 : cairo_pdf_surface_create_for_stream(WriteToExportSink, sink, pageWidth, pageHeight);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_set_device_scale(surface, scaleX, scaleY);
  if (format == QX_EXPORT_SVG) BeginSvgTextExport(surface, &sink->svgTexts);
  if (format == QX_EXPORT_PDF) {
    // cairo dates a PDF by the clock unless told: the source's date, or none.
    const std::string date = SourceDate();
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
  }
  return surface;
}

cairo_status_t WriteToExportSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<ExportSink*>(closure);
  if (sink->failed || sink->file == nullptr) return CAIRO_STATUS_WRITE_ERROR;
  try {
    if (sink->holdDocument) {
      sink->held.append(reinterpret_cast<const char*>(data), length);
      return CAIRO_STATUS_SUCCESS;
    }
  } catch (...) {
    sink->failed = true;
    sink->error = ENOMEM;
    return CAIRO_STATUS_NO_MEMORY;
  }
  if (std::fwrite(data, 1, length, sink->file) != length) {
    sink->failed = true;
    sink->error = errno;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

int32_t FinishExportSink(ExportSink* sink) {
  EndSvgTextExport();
  if (!sink->failed && sink->holdDocument) {
    try {
      std::string document = NumberIdsByDocument(sink->held);
      if (!sink->svgTexts.empty()) document = PlaceSvgTexts(document, sink->svgTexts);
      sink->held.clear();
      if (std::fwrite(document.data(), 1, document.size(), sink->file) != document.size()) {
        sink->failed = true;
        sink->error = errno;
      }
    } catch (...) {
      sink->failed = true;
      sink->error = ENOMEM;
    }
  }
  if (!sink->failed && std::fflush(sink->file) != 0) {
    sink->failed = true;
    sink->error = errno;
  }
  const int closed = std::fclose(sink->file);
  sink->file = nullptr;
  if (!sink->failed && closed != 0) {
    sink->failed = true;
    sink->error = errno;
  }
  if (!sink->failed) return QX_SUCCESS;
  errno = sink->error;
  return sink->error == ENOMEM ? QX_ERROR_NO_MEMORY : QX_ERROR_WRITE;
}

}  // namespace qxvec

extern "C" {

QXVEC_API int32_t Qx_VecExportFileAt(VectorHandle* drawing, const char* path, int32_t format, int32_t width,
                                     int32_t height, double xDpi, double yDpi) {
  if (!(xDpi > 0 && yDpi > 0 && xDpi < 1e6 && yDpi < 1e6)) return QX_ERROR_INVALID_ARGUMENT;
  struct Restore {
    ~Restore() { qxvec::tResolution = {}; }
  } restore;
  qxvec::tResolution = {xDpi, yDpi};
  return Qx_VecExportFile(drawing, path, format, width, height);
}

}  // extern "C"
