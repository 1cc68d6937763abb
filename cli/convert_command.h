// `pict convert`: one file, or many into --out-dir with parallel jobs.
#ifndef PICT_CLI_CONVERT_COMMAND_H
#define PICT_CLI_CONVERT_COMMAND_H

#include <string>

#include "cli/options.h"
#include "platform/kernel/kernel_host.h"

namespace pict_cli {

enum class OutputFormat { kUnknown, kPng, kPpm, kPam, kSvg, kPdf, kPict, kTiff };

// The format named by a file's extension, or by a --format word.
OutputFormat FormatOfPath(const std::string& path);
OutputFormat FormatOfName(const std::string& name);

// The exit status.
int RunConvert(const FilterModule& filter, const Options& options);

}  // namespace pict_cli

#endif
