// The command line of `pict`: commands, options and their checks.
#ifndef PICT_CLI_OPTIONS_H
#define PICT_CLI_OPTIONS_H

#include <string>
#include <vector>

#include "cli/picture_query.h"

namespace pict_cli {

enum class Command { kNone, kInfo, kConvert };

struct Options {
  Command command = Command::kNone;
  bool help = false;
  bool version = false;
  std::string filterPath;  // --filter
  std::vector<std::string> files;
  // info
  bool json = false;
  bool objects = false;
  // both
  int page = 1;
  DrawingSize size;
  // convert
  int depth = 0;  // 0: the smallest exact depth
  bool vector = false;
  std::string outDir;
  std::string format;  // --format, for --out-dir
  int jobs = 1;
};

// Parses argv. False with a message in `error` on a usage error.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

// The help texts.
std::string MainHelp();
std::string InfoHelp();
std::string ConvertHelp();

}  // namespace pict_cli

#endif
