// Finding and opening the filter plug-in that `pict` hosts.
#ifndef PICT_HOST_FILTER_HOST_H
#define PICT_HOST_FILTER_HOST_H

#include <cstdint>
#include <string>

#include "host/picture_input.h"
#include "platform/kernel/kernel_host.h"

namespace pict_cli {

// The plug-in to open: `overridePath` when given, else $PICT_FILTER when
// set, else pict/libpictfilter.so beside libpict.so when it is there
// (installed: LIBDIR/pict/), else libpictfilter.so beside libpict.so (the
// build folder's lib/).
std::string FilterPath(const std::string& overridePath);

// The opened plug-in, closed when the guard goes.
class OpenedFilter {
 public:
  OpenedFilter() = default;
  OpenedFilter(const OpenedFilter&) = delete;
  OpenedFilter& operator=(const OpenedFilter&) = delete;
  ~OpenedFilter();

  // False with a reason in `error` when the plug-in does not load.
  bool Open(const std::string& path, std::string* error);
  const FilterModule& module() const { return module_; }

 private:
  FilterModule module_{};
  bool open_ = false;
};

// What the filter's last call on this thread failed on, in the filter's
// words (fltLastMessage), or the code's own words from a filter without that
// export or without words to give. Asked on the thread of the call that
// returned `code`, before the next call of the filter.
std::string FilterMessage(const FilterModule& filter, int32_t code);

// Why a call of the filter on `header`'s picture failed: pict's own reason
// when its own open of the picture failed (errno) or the file has no
// picture header where pict looked, else FilterMessage. The filter counts
// bytes in the file that it was handed: for a picture without its 512-byte
// preamble, pict's copy with one, which the reason then says.
std::string FilterFailureReason(const FilterModule& filter, int32_t code, const PictureHeader& header);

}  // namespace pict_cli

#endif
