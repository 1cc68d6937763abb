// Finding and opening the filter plug-in that `pict` hosts.
#ifndef PICT_HOST_FILTER_HOST_H
#define PICT_HOST_FILTER_HOST_H

#include <string>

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

}  // namespace pict_cli

#endif
