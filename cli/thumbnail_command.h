// `pict thumbnail [-s SIZE] IN OUT.png`: the command that file managers run
// through the installed thumbnailer entry.
#ifndef PICT_CLI_THUMBNAIL_COMMAND_H
#define PICT_CLI_THUMBNAIL_COMMAND_H

#include <string>

#include "cli/options.h"
#include "platform/kernel/kernel_host.h"

namespace pict_cli {

// "file:///path/with%20spaces" for a path, made absolute.
std::string FileUri(const std::string& path);

int RunThumbnail(const FilterModule& filter, const Options& options);

}  // namespace pict_cli

#endif
