/*
 * Turns the command line of `pict` into an Options and builds the help texts, both from two
 * constexpr tables: one row per option, one per command. ParseOptions works in two passes, since
 * options may stand before the command. The first pass splits argv into the command, file names
 * and GivenOptions, needing only to know whether an option takes a value. The second looks each
 * option up again under the command now known and runs its row's function, which checks the value
 * and stores it in Options. The command's own check of the remaining arguments comes last, and a
 * request for help or version skips it.
 */
#include "cli/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/container_input.h"
#include "format/picture_format.h"
#include "host/messages.h"

namespace pict_cli {
namespace {

// Accepts a decimal number only if the whole text is used up, and leaves *value alone on failure,
// so a default in Options survives a refused text. As strtol reads it, leading white space and a
// sign are allowed: "+5" gives 5.
bool ParseInt(const std::string& text, int low, int high, int* value) {
  if (text.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success, so an error left by an earlier
  // call would make a good number look bad.
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // "12x" stops with end at 'x' and is refused. The range is compared while the number is still a
  // long; narrowing to int first could wrap a large number into the range.
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  *value = static_cast<int>(parsed);
  return true;
}

// "WxH" with both from 1 to 32767.
bool ParseSize(const std::string& text, DrawingSize* size) {
  // "640x480" splits at index 3 into "640" and "480". With "640x" the second half is empty, and
  // with "1x2x3" it is "2x3"; ParseInt refuses both.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int width = 0, height = 0;
  // Both halves go into locals first, so a bad height does not leave *size with only a new width.
  if (!ParseInt(text.substr(0, x), 1, 32767, &width) || !ParseInt(text.substr(x + 1), 1, 32767, &height)) return false;
  size->width = width;
  size->height = height;
  return true;
}

// *depth is written once the number is within 1 to 32, before IsWritableDepth judges it. After a
// false the caller must not use *depth.
bool ParseDepth(const std::string& text, int* depth) {
  return ParseInt(text, 1, 32, depth) && pict::IsWritableDepth(*depth);
}

// Which commands accept an option.
enum CommandBits : unsigned {
  // One bit per command, so that a row can name several: kForInfo | kForConvert is 3, and a
  // command takes the option when its bit is in that mask.
  kForInfo = 1u << 0,
  kForConvert = 1u << 1,
  kForThumbnail = 1u << 2,
  // A new command's bit belongs here too: OptionsHelp compares with this value for equality to
  // find the options common to all commands.
  kForEvery = kForInfo | kForConvert | kForThumbnail,
};

// Stores an option's value (empty for an option without one); false with a
// message in `error` when the value is not one the option takes.
using ApplyOption = bool (*)(const std::string& value, Options* options, std::string* error);

// Sets `error` to `code`'s message about `value` and returns false.
bool Refuse(MessageCode code, const std::string& value, std::string* error) {
  *error = Message(code, {value});
  // The constant false lets a table row end in `Parse(...) || Refuse(...)`: the message is made
  // only when parsing failed, and the whole expression is then false.
  return false;
}

struct OptionRule {
  const char* name;       // "--page"
  char shortName;         // 'j' for "-j N" and "-jN", or 0
  const char* valueName;  // "N" for an option that takes a value; null for a flag
  // Rows that share a name need separate bits, since FindOption returns the first row that
  // matches.
  unsigned commands;      // CommandBits of the commands that take it
  const char* help;       // its line in --help; '\n' continues on the next line
  ApplyOption apply;
};

// Every option. Adding one is one line here (and its field in Options): it is
// then parsed, checked against the command and listed in that command's help.
// One name may have a row per command where it means something else (its
// rows then agree on taking a value).
constexpr OptionRule kOptionRules[] = {
    {"--json", 0, nullptr, kForInfo, "one JSON object per file, in an array",
     [](const std::string&, Options* o, std::string*) { return o->json = true; }},
    {"--objects", 0, nullptr, kForInfo, "list the objects of the picture's drawing",
     [](const std::string&, Options* o, std::string*) { return o->objects = true; }},
    {"--page", 0, "N", kForInfo | kForConvert, "the page of a picture of several pages (default 1)",
     [](const std::string& v, Options* o, std::string* e) {
       // The upper bound is 1048576. Whether the picture has such a page is not known here.
       return ParseInt(v, 1, 1 << 20, &o->page) || Refuse(MessageCode::kBadPage, v, e);
     }},
    {"--size", 0, "WxH", kForInfo | kForConvert,
     "size at which a drawing is rendered (default: its\nframe's size at 72 dpi, or finer for its bit maps)",
     [](const std::string& v, Options* o, std::string* e) {
       return ParseSize(v, &o->size) || Refuse(MessageCode::kBadSize, v, e);
     }},
    {"--dpi", 0, "N", kForInfo | kForConvert,
     "resolution at which a drawing is rendered (default: 72,\nor finer to keep its finest bit map's pixels), or\n"
     "written into a picture made from an image (default:\nthe image's own, else 72)",
     [](const std::string& v, Options* o, std::string* e) {
       // 0 cannot be given, because Options::dpi uses it to mean that no resolution was asked for.
       return ParseInt(v, 1, 9600, &o->dpi) || Refuse(MessageCode::kBadDpi, v, e);
     }},
    {"--resource", 0, "ID", kForEvery,
     "the picture of a resource fork, AppleDouble or\nMacBinary file: its 'PICT' resource ID, or 'data'",
     [](const std::string& v, Options* o, std::string* e) {
       // Stored before it is checked, so a refused choice stays in Options; ParseOptions then
       // returns false.
       o->resource = v;
       return ValidResourceChoice(v) || Refuse(MessageCode::kBadResource, v, e);
     }},
    {"--size", 's', "SIZE", kForThumbnail, "the largest side of the thumbnail in pixels (default 256)",
     [](const std::string& v, Options* o, std::string* e) {
       // Shares its name with the drawing's --size but reads one number instead of WxH. Both rows
       // take a value, which is all that ReadOption needs before the command is known.
       return ParseInt(v, 1, 32767, &o->thumbnailSize) || Refuse(MessageCode::kBadThumbnailSize, v, e);
     }},
    {"--depth", 0, "1|4|8|16|24", kForConvert,
     "depth of a written picture (default: the smallest\ndepth that keeps the image exact)",
     [](const std::string& v, Options* o, std::string* e) {
       return ParseDepth(v, &o->depth) || Refuse(MessageCode::kBadDepth, v, e);
     }},
    {"--tiff-compression", 0, "deflate|lzw", kForConvert, "how a TIFF is compressed (default deflate)",
     [](const std::string& v, Options* o, std::string* e) {
       return TiffCompressionOfName(v, &o->tiffCompression) || Refuse(MessageCode::kBadTiffCompression, v, e);
     }},
    {"--vector", 0, nullptr, kForConvert, "write a picture again through its drawing",
     [](const std::string&, Options* o, std::string*) { return o->vector = true; }},
    {"--out-dir", 0, "DIR", kForConvert, "write DIR/<name>.<format> for each FILE",
     [](const std::string& v, Options* o, std::string*) {
       // Any text is taken. An empty one, as from "--out-dir=", counts as no folder in
       // CheckConvert.
       o->outDir = v;
       return true;
     }},
    {"--format", 0, "FORMAT", kForConvert,
     "png, ppm, pam, tiff, pict, svg or pdf: of --out-dir's\nfiles (default png), or of OUT when it is - or has "
     "no\nextension",
     [](const std::string& v, Options* o, std::string*) {
       // The name is not compared with the known formats here, so an unknown one still passes
       // ParseOptions.
       o->format = v;
       return true;
     }},
    {"--jobs", 'j', "N", kForConvert,
     "threads that compress one PNG; with --out-dir,\nthe files converted at a time and their threads\n"
     "(default: the cores this process may run on)",
     [](const std::string& v, Options* o, std::string* e) {
       // The limit matches the 256 slots for temporary files in output_file.cpp. Raising it alone
       // would let outputs beyond the slots go without removal on a signal.
       return ParseInt(v, 1, 256, &o->jobs) || Refuse(MessageCode::kBadJobs, v, e);
     }},
    {"--png-level", 0, "1-9", kForConvert,
     "PNG compression: 1 fastest, 9 smallest (default 6;\nphotographs take no longer up to 7)",
     [](const std::string& v, Options* o, std::string* e) {
       return ParseInt(v, 1, 9, &o->pngLevel) || Refuse(MessageCode::kBadPngLevel, v, e);
     }},
    {"--alpha", 0, "keep|opaque", kForConvert,
     "the fourth channel of 32-bit pixels: opaque (default, as\nQuickDraw drew it) or kept as alpha in PNG and PAM",
     [](const std::string& v, Options* o, std::string* e) {
       if (v != "keep" && v != "opaque") return Refuse(MessageCode::kBadAlpha, v, e);
       // Assigned either way, so a later "--alpha opaque" undoes an earlier "--alpha keep".
       o->keepAlpha = v == "keep";
       return true;
     }},
    {"--recursive", 'r', nullptr, kForConvert,
     "walk the folders among the FILEs: every picture in them,\nfound by its content; --out-dir mirrors the tree",
     [](const std::string&, Options* o, std::string*) { return o->recursive = true; }},
    {"--follow-links", 0, nullptr, kForConvert, "follow symbolic links met in a walk (passed over by\ndefault)",
     [](const std::string&, Options* o, std::string*) { return o->followLinks = true; }},
    {"--no-clobber", 'n', nullptr, kForConvert, "leave outputs that exist alone (counted as skipped)",
     [](const std::string&, Options* o, std::string*) { return o->noClobber = true; }},
    {"--quiet", 'q', nullptr, kForConvert, "print errors only: no progress, warnings or summary",
     [](const std::string&, Options* o, std::string*) { return o->quiet = true; }},
    {"--filter", 0, "PATH", kForEvery,
     "the filter plug-in to use (also $PICT_FILTER; default:\npict/libpictfilter.so beside libpict)",
     [](const std::string& v, Options* o, std::string*) {
       o->filterPath = v;
       return true;
     }},
    {"--help", 'h', nullptr, kForEvery, "this help ('pict COMMAND --help' for a command's)",
     [](const std::string&, Options* o, std::string*) { return o->help = true; }},
    {"--version", 0, nullptr, kForEvery, "the program's version",
     [](const std::string&, Options* o, std::string*) { return o->version = true; }},
};

// What a command wants once its options are read: false with a message in
// `error` when the rest of the command line does not fit.
using CheckCommand = bool (*)(const Options& options, std::string* error);

struct CommandRule {
  const char* name;
  Command command;
  // A single nonzero bit that must belong to the same command as `command`: FindOption takes 0 to
  // mean any command.
  unsigned bit;
  const char* usage;        // the first lines of its help
  const char* summary;      // its lines in the program's help
  const char* description;  // what its help says before the options
  CheckCommand check;
};

bool CheckInfo(const Options& options, std::string* error) {
  if (options.files.empty()) return Refuse(MessageCode::kNoFileGiven, "info", error);
  return true;
}

// Two forms share this command: with --out-dir one or more inputs, without it exactly IN and OUT.
// The checks on -r and --follow-links come first, so their messages win over one about the number
// of files.
bool CheckConvert(const Options& options, std::string* error) {
  if (options.recursive && options.outDir.empty()) return Refuse(MessageCode::kRecursiveNeedsOutDir, "", error);
  // Links are followed only during a walk, so the option has no meaning without -r.
  if (options.followLinks && !options.recursive) return Refuse(MessageCode::kFollowLinksNeedsRecursive, "", error);
  if (!options.outDir.empty()) {
    if (options.files.empty()) return Refuse(MessageCode::kNoFileGiven, "convert --out-dir", error);
    return true;
  }
  if (options.files.size() != 2) return Refuse(MessageCode::kConvertArguments, "", error);
  return true;
}

bool CheckThumbnail(const Options& options, std::string* error) {
  if (options.files.size() != 2) return Refuse(MessageCode::kThumbnailArguments, "", error);
  return true;
}

// Every command. Adding one is one line here (and its Command value).
constexpr CommandRule kCommandRules[] = {
    {"info", Command::kInfo, kForInfo, "Usage: pict info [OPTIONS] FILE...\n",
     "  info FILE...             describe pictures: version, frame, size, depth,\n"
     "                           compression, resolution, pages\n",
     "Describes each picture: version, frame, size, depth, compression, resolution\n"
     "and pages. A picture without a bit map is a drawing, described as rendered.\n",
     CheckInfo},
    {"convert", Command::kConvert, kForConvert,
     "Usage: pict convert IN OUT [OPTIONS]\n"
     "       pict convert --out-dir DIR [-r] [-n] [--format FORMAT] [-j N] [OPTIONS] FILE|FOLDER...\n",
     "  convert IN OUT           convert one file; OUT's extension names the format\n"
     "  convert --out-dir DIR FILE...\n"
     "                           convert many files into DIR\n",
     "\n"
     "  picture to image:   IN.pict OUT.png|ppm|pam|tif|svg|pdf\n"
     "  image to picture:   IN.png|ppm|pgm|pbm|pam OUT.pict\n"
     "  picture to picture: IN.pict OUT.pict --vector (through its drawing)\n",
     CheckConvert},
    {"thumbnail", Command::kThumbnail, kForThumbnail, "Usage: pict thumbnail [-s SIZE] IN OUT.png\n",
     "  thumbnail IN OUT.png     a PNG thumbnail of a picture, for file managers\n",
     "Writes a PNG of the picture fitted into SIZE x SIZE pixels, keeping its\n"
     "aspect ratio (a smaller picture keeps its size), with the text keys of the\n"
     "freedesktop.org Thumbnail Managing Standard (Thumb::URI, Thumb::MTime,\n"
     "Thumb::Image::Width and Height, Software).\n",
     CheckThumbnail},
};

// The row of `name` for the command of `commandBit` (0: the first row of the
// name, whatever its command).
const OptionRule* FindOption(const std::string& name, unsigned commandBit = 0) {
  // Without a command bit "--size" finds the WxH row, which stands first; with kForThumbnail it
  // finds the row that has the letter 's'.
  for (const OptionRule& rule : kOptionRules)
    if (name == rule.name && (commandBit == 0 || (rule.commands & commandBit) != 0)) return &rule;
  return nullptr;
}

// The command is not considered, so a letter may stand in only one row of the table. Rows without
// a letter hold 0 and are passed over.
const OptionRule* FindShortOption(char shortName) {
  for (const OptionRule& rule : kOptionRules)
    if (rule.shortName != 0 && rule.shortName == shortName) return &rule;
  return nullptr;
}

// Command::kNone has no row and gives null, which ParseOptions reads as no command given and
// HelpText as a request for the program's help.
const CommandRule* FindCommand(Command command) {
  for (const CommandRule& rule : kCommandRules)
    if (rule.command == command) return &rule;
  return nullptr;
}

const CommandRule* FindCommandNamed(const std::string& name) {
  for (const CommandRule& rule : kCommandRules)
    if (name == rule.name) return &rule;
  return nullptr;
}

// An option as given (by its long name), checked against its command once
// that is known.
struct GivenOption {
  // Taken from the table's row, so "-j" is kept as "--jobs" and the second lookup needs only long
  // names.
  std::string name;
  // "-s" becomes "--size", a name convert also has. Only the kept letter shows that convert's row,
  // which has none, is not the one meant.
  char shortName;  // when given as "-j": the row must have it
  std::string value;
};

// The option at argv[*i] (moving *i past a value in the next argument).
bool ReadOption(int argc, char** argv, int* i, std::vector<GivenOption>* given, std::string* error) {
  // The caller passes only arguments that begin with '-' and have at least two characters, so
  // argument[1] below is a real letter.
  const std::string argument = argv[*i];
  const OptionRule* rule = nullptr;
  std::string name = argument, value;
  bool valueGiven = false;
  if (argument.rfind("--", 0) == 0) {
    // The first '=' splits, so "--out-dir=a=b" gives the value "a=b".
    if (const size_t equals = argument.find('='); equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      valueGiven = true;
    }
    // Looked up without a command, since "pict --page 2 info FILE" names it later. The row found
    // serves only to tell whether a value follows.
    rule = FindOption(name);
  } else {
    // "-j N", "-jN", "-h".
    rule = FindShortOption(argument[1]);
    if (rule && argument.size() > 2) {
      // Flags cannot be joined: in "-rn" the 'r' takes no value, so the whole argument is refused
      // as unknown. "-j8" passes with the value "8".
      if (!rule->valueName) rule = nullptr;
      value = argument.substr(2);
      valueGiven = true;
    }
  }
  if (!rule) return Refuse(MessageCode::kUnknownOption, argument, error);
  if (rule->valueName && !valueGiven) {
    if (*i + 1 >= argc) return Refuse(MessageCode::kOptionNeedsValue, name, error);
    // Takes the next argument whatever it looks like, even "-r" or "--", and moves the caller's
    // index so that it is not read again as a file or option.
    value = argv[++*i];
  } else if (!rule->valueName && valueGiven) {
    // Decided by the presence of '=', not by the text after it, so "--json=" is refused just like
    // "--json=1".
    return Refuse(MessageCode::kOptionTakesNoValue, name, error);
  }
  given->push_back({rule->name, argument.rfind("--", 0) == 0 ? '\0' : argument[1], value});
  return true;
}

// "  -j N, --jobs N           text", the text's further lines indented alike.
std::string OptionHelpLine(const OptionRule& rule) {
  // "  -j N, --jobs N" is 16 characters long, so 11 spaces follow it to bring the text to this
  // column.
  constexpr size_t kTextColumn = 27;
  std::string label = "  ";
  const std::string value = rule.valueName ? std::string(" ") + rule.valueName : "";
  if (rule.shortName) label += std::string("-") + rule.shortName + value + ", ";
  label += rule.name + value;
  std::string out = label;
  // A label of 26 characters still leaves one space before the text; a longer one gets a line of
  // its own. Clearing it also keeps the unsigned subtraction below from wrapping.
  if (label.size() + 1 > kTextColumn) {
    out += "\n";
    label.clear();
  }
  out += std::string(kTextColumn - (label.empty() ? 0 : label.size()), ' ');
  for (const char* c = rule.help; *c; ++c) {
    out += *c;
    if (*c == '\n') out += std::string(kTextColumn, ' ');
  }
  return out + "\n";
}

// With `every` set, only options that all commands take are listed and `commands` is ignored.
// Otherwise any row that shares a bit with `commands` is listed, the common ones included.
std::string OptionsHelp(unsigned commands, bool every) {
  std::string out;
  for (const OptionRule& rule : kOptionRules) {
    const bool listed = every ? rule.commands == kForEvery : (rule.commands & commands) != 0;
    if (listed) out += OptionHelpLine(rule);
  }
  return out;
}

}  // namespace

// Fills *options as it goes, so after a false it may hold part of the command line.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  bool optionsEnded = false;
  std::vector<GivenOption> given;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Only the first "--" is dropped. After it, arguments such as "-x.pict" count as plain words,
    // and so does a second "--".
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      if (!ReadOption(argc, argv, &i, &given, error)) return false;
    } else if (options->command != Command::kNone) {
      // The first plain word must be a command and later ones are files, so "info info" describes
      // a file named info. A lone "-" also lands here, being too short for an option.
      options->files.push_back(argument);
    } else if (const CommandRule* command = FindCommandNamed(argument)) {
      options->command = command->command;
    } else if (argument == "help") {
      // The command stays unset, so in "pict help convert" the next word still selects convert.
      options->help = true;
    } else {
      return Refuse(MessageCode::kUnknownCommand, argument, error);
    }
  }
  const CommandRule* command = FindCommand(options->command);
  for (const GivenOption& option : given) {
    const OptionRule* rule = FindOption(option.name, command ? command->bit : 0);
    if (!rule || (option.shortName && rule->shortName != option.shortName)) {
      const std::string given = option.shortName ? std::string("-") + option.shortName : option.name;
      *error = Message(MessageCode::kOptionNotForCommand, {given, command->name});
      return false;
    }
    // Runs in the order given, so of "--page 2 --page 5" the 5 stays. The first refused value ends
    // parsing with its message.
    if (!rule->apply(option.value, options, error)) return false;
  }
  // Comes before the checks on the command and its files, so that "pict --help" and "pict convert
  // --help" succeed without them. Option values have been checked by now all the same.
  if (options->help || options->version) return true;
  if (!command) return Refuse(MessageCode::kNoCommand, "", error);
  return command->check(*options, error);
}

std::string HelpText(Command command) {
  if (const CommandRule* rule = FindCommand(command))
    return std::string(rule->usage) + rule->description + "\nOptions:\n" + OptionsHelp(rule->bit, false);
  std::string out =
      "Usage: pict COMMAND [OPTIONS] FILE...\n"
      "Reads and writes PICT pictures (QuickDraw pictures, versions 1 and 2).\n"
      "\n"
      "Commands:\n";
  // The texts are joined as they stand, so each summary must end with its own line break; the
  // commands appear in table order.
  for (const CommandRule& rule : kCommandRules) out += rule.summary;
  out += "\nOptions for every command:\n" + OptionsHelp(kForEvery, true);
  return out +
         "\nExit status: 0 success, 1 a file failed, 2 a usage error, 3 an image written\n"
         "with rows missing (a picture cut short).\n";
}

}  // namespace pict_cli
