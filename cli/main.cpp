// pict: reads and writes PICT pictures through the filter plug-in, acting as
// its host.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "cli/convert_command.h"
#include "cli/info_command.h"
#include "cli/options.h"
#include "cli/thumbnail_command.h"
#include "host/filter_host.h"
#include "host/messages.h"

int main(int argc, char** argv) {
  using namespace pict_cli;
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    PrintError(error);
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(HelpText(options.command).c_str(), stdout);
    return kExitSuccess;
  }
  if (options.version) {
    std::printf("%s\n", kProgramVersion);
    return kExitSuccess;
  }

  OpenedFilter filter;
  if (!filter.Open(FilterPath(options.filterPath), &error)) {
    PrintError(error);
    return kExitFailure;
  }
  // Every command catches what one file throws; nothing may end the
  // program by an exception (std::terminate), whatever is left.
  try {
    switch (options.command) {
      case Command::kInfo:
        return RunInfo(filter.module(), options);
      case Command::kThumbnail:
        return RunThumbnail(filter.module(), options);
      default:
        return RunConvert(filter.module(), options);
    }
  } catch (const std::bad_alloc&) {
    PrintError(Message(MessageCode::kOutOfMemory));
  } catch (const std::exception& failure) {
    PrintError(Message(MessageCode::kStoppedOnFile, {failure.what()}));
  }
  return kExitFailure;
}
