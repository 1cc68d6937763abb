// Writing an exported drawing: cairo writes into a sink of the library's
// own, so that every write and the close are checked (a full disk is
// QX_ERROR_WRITE, never a short file reported as done), and an SVG document
// is held until it is complete and its ids are numbered by the document
// alone: cairo names surfaces and images by counters of the whole process,
// which would make the same drawing give different files in one run.
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string>
#include <unordered_map>

#include "platform/vector/vector_internal.h"

namespace qxvec {
namespace {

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
  if (!sink->failed && sink->holdDocument) {
    try {
      const std::string document = NumberIdsByDocument(sink->held);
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
