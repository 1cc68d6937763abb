// `pict info`: what each picture holds, in words or as JSON.
#ifndef PICT_CLI_INFO_COMMAND_H
#define PICT_CLI_INFO_COMMAND_H

#include "cli/options.h"
#include "platform/kernel/kernel_host.h"

namespace pict_cli {

// Prints one block (or JSON object) per file; the exit status.
int RunInfo(const FilterModule& filter, const Options& options);

}  // namespace pict_cli

#endif
