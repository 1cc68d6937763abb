#include "cli/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pict_cli {
namespace {

bool ParseInt(const std::string& text, int low, int high, int* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  *value = static_cast<int>(parsed);
  return true;
}

// "WxH" with both from 1 to 32767.
bool ParseSize(const std::string& text, DrawingSize* size) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int width = 0, height = 0;
  if (!ParseInt(text.substr(0, x), 1, 32767, &width) || !ParseInt(text.substr(x + 1), 1, 32767, &height)) return false;
  size->width = width;
  size->height = height;
  return true;
}

// Options that take a value, and which command accepts each option.
struct OptionRule {
  const char* name;
  bool takesValue;
  bool forInfo;
  bool forConvert;
};

constexpr OptionRule kOptionRules[] = {
    {"--help", false, true, true},    {"--version", false, true, true},  {"--filter", true, true, true},
    {"--json", false, true, false},   {"--objects", false, true, false}, {"--page", true, true, true},
    {"--size", true, true, true},     {"--depth", true, false, true},    {"--vector", false, false, true},
    {"--out-dir", true, false, true}, {"--format", true, false, true},   {"--jobs", true, false, true},
};

const OptionRule* FindRule(const std::string& name) {
  for (const OptionRule& rule : kOptionRules)
    if (name == rule.name) return &rule;
  return nullptr;
}

bool ApplyOption(const std::string& name, const std::string& value, Options* options, std::string* error) {
  if (name == "--help") {
    options->help = true;
  } else if (name == "--version") {
    options->version = true;
  } else if (name == "--filter") {
    options->filterPath = value;
  } else if (name == "--json") {
    options->json = true;
  } else if (name == "--objects") {
    options->objects = true;
  } else if (name == "--vector") {
    options->vector = true;
  } else if (name == "--page") {
    if (!ParseInt(value, 1, 1 << 20, &options->page)) {
      *error = "--page wants a page number from 1, not '" + value + "'";
      return false;
    }
  } else if (name == "--size") {
    if (!ParseSize(value, &options->size)) {
      *error = "--size wants WIDTHxHEIGHT (for example 400x300), not '" + value + "'";
      return false;
    }
  } else if (name == "--depth") {
    if (!ParseInt(value, 1, 32, &options->depth) ||
        (options->depth != 1 && options->depth != 4 && options->depth != 8 && options->depth != 16 &&
         options->depth != 24)) {
      *error = "--depth wants 1, 4, 8, 16 or 24, not '" + value + "'";
      return false;
    }
  } else if (name == "--out-dir") {
    options->outDir = value;
  } else if (name == "--format") {
    options->format = value;
  } else if (name == "--jobs") {
    if (!ParseInt(value, 1, 256, &options->jobs)) {
      *error = "-j wants a number of jobs from 1 to 256, not '" + value + "'";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  bool optionsEnded = false;
  std::vector<std::pair<std::string, std::string>> given;  // checked once the command is known
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      if (options->command == Command::kNone) {
        if (argument == "info") {
          options->command = Command::kInfo;
        } else if (argument == "convert") {
          options->command = Command::kConvert;
        } else if (argument == "help") {
          options->help = true;
        } else {
          *error = "unknown command '" + argument + "' (try 'pict --help')";
          return false;
        }
        continue;
      }
      options->files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = argument, value;
    bool valueGiven = false;
    if (argument.rfind("-j", 0) == 0 && argument.rfind("--", 0) != 0) {
      name = "--jobs";
      if (argument.size() > 2) value = argument.substr(2), valueGiven = true;
    } else if (argument == "-h") {
      name = "--help";
    } else if (const size_t equals = argument.find('='); equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      valueGiven = true;
    }
    const OptionRule* rule = FindRule(name);
    if (!rule) {
      *error = "unknown option '" + argument + "' (try 'pict --help')";
      return false;
    }
    if (rule->takesValue && !valueGiven) {
      if (i + 1 >= argc) {
        *error = "option '" + name + "' needs a value";
        return false;
      }
      value = argv[++i];
    } else if (!rule->takesValue && valueGiven) {
      *error = "option '" + name + "' takes no value";
      return false;
    }
    given.emplace_back(name, value);
  }
  for (const auto& [name, value] : given) {
    const OptionRule* rule = FindRule(name);
    const bool allowed = options->command == Command::kNone || (options->command == Command::kInfo && rule->forInfo) ||
                         (options->command == Command::kConvert && rule->forConvert);
    if (!allowed) {
      *error =
          "option '" + name + "' does not apply to '" + (options->command == Command::kInfo ? "info" : "convert") + "'";
      return false;
    }
    if (!ApplyOption(name, value, options, error)) return false;
  }
  if (options->help || options->version) return true;
  switch (options->command) {
    case Command::kNone:
      *error = "no command given (try 'pict --help')";
      return false;
    case Command::kInfo:
      if (options->files.empty()) {
        *error = "info: no file given";
        return false;
      }
      return true;
    case Command::kConvert:
      if (options->outDir.empty()) {
        if (options->files.size() != 2) {
          *error = "convert wants IN OUT, or --out-dir DIR FILE... (try 'pict convert --help')";
          return false;
        }
        if (!options->format.empty()) {
          *error = "--format applies with --out-dir; otherwise OUT's extension names the format";
          return false;
        }
      } else if (options->files.empty()) {
        *error = "convert --out-dir: no file given";
        return false;
      }
      return true;
  }
  return true;
}

std::string MainHelp() {
  return "Usage: pict COMMAND [OPTIONS] FILE...\n"
         "Reads and writes PICT pictures (QuickDraw pictures, versions 1 and 2).\n"
         "\n"
         "Commands:\n"
         "  info FILE...             describe pictures: version, frame, size, depth,\n"
         "                           compression, resolution, pages\n"
         "  convert IN OUT           convert one file; OUT's extension names the format\n"
         "  convert --out-dir DIR FILE...\n"
         "                           convert many files into DIR\n"
         "\n"
         "Options for every command:\n"
         "  --filter PATH            the filter plug-in to use (also $PICT_FILTER;\n"
         "                           default: ../lib/libpictfilter.so beside the program)\n"
         "  -h, --help               this help ('pict COMMAND --help' for a command's)\n"
         "  --version                the program's version\n"
         "\n"
         "Exit status: 0 success, 1 a file failed, 2 a usage error.\n";
}

std::string InfoHelp() {
  return "Usage: pict info [OPTIONS] FILE...\n"
         "Describes each picture: version, frame, size, depth, compression, resolution\n"
         "and pages. A picture without a bit map is a drawing, described as rendered.\n"
         "\n"
         "Options:\n"
         "  --json                   one JSON object per file, in an array\n"
         "  --objects                list the objects of the picture's drawing\n"
         "  --page N                 describe page N of a picture of several pages\n"
         "  --size WxH               size at which a drawing is rendered (default 400x400)\n"
         "  --filter PATH            the filter plug-in to use\n";
}

std::string ConvertHelp() {
  return "Usage: pict convert IN OUT [OPTIONS]\n"
         "       pict convert --out-dir DIR [--format FORMAT] [-j N] [OPTIONS] FILE...\n"
         "\n"
         "  picture to image:   IN.pict OUT.png|ppm|pam|svg|pdf\n"
         "  image to picture:   IN.png|ppm|pgm|pbm|pam OUT.pict\n"
         "  picture to picture: IN.pict OUT.pict --vector (through its drawing)\n"
         "\n"
         "Options:\n"
         "  --page N                 the page of a picture of several pages (default 1)\n"
         "  --size WxH               size at which a drawing is rendered (default 400x400)\n"
         "  --depth 1|4|8|16|24      depth of a written picture (default: the smallest\n"
         "                           depth that keeps the image exact)\n"
         "  --vector                 write a picture again through its drawing\n"
         "  --out-dir DIR            write DIR/<name>.<format> for each FILE\n"
         "  --format FORMAT          png, ppm, pam, pict, svg or pdf (default png)\n"
         "  -j N, --jobs N           convert N files at a time (default 1)\n"
         "  --filter PATH            the filter plug-in to use\n";
}

}  // namespace pict_cli
