// The command line of `pict`: commands, options and their checks, all driven
// by the tables in options.cpp (which also make the help texts).
#ifndef PICT_CLI_OPTIONS_H
#define PICT_CLI_OPTIONS_H

#include <string>
#include <vector>

#include "host/picture_query.h"
#include "image_io/tiff_writer.h"

namespace pict_cli {

inline constexpr char kProgramVersion[] = "pict 1.0";

enum class Command { kNone, kInfo, kConvert, kThumbnail };

struct Options {
  Command command = Command::kNone;
  bool help = false;
  bool version = false;
  std::string filterPath;  // --filter
  std::vector<std::string> files;
  // info
  bool json = false;
  bool objects = false;
  // info and convert
  int page = 1;
  std::string resource;  // --resource: a picture of a Macintosh container, by ID or "data"
  DrawingSize size;
  // --dpi: a drawing rendered at this resolution (0: 72, or its finest bit
  // map's); a picture written from an image at it (0: the image's, else 72).
  int dpi = 0;
  // convert
  int depth = 0;  // 0: the smallest exact depth
  bool vector = false;
  std::string outDir;
  std::string format;        // --format
  int jobs = 0;              // 0: as many as the cores this process may run on
  int pngLevel = 0;          // --png-level 1 (fastest) to 9 (smallest); 0: the default
  bool keepAlpha = false;    // --alpha keep: 32-bit pixels' fourth channel as alpha
  bool recursive = false;    // -r: folders among the inputs are walked
  bool followLinks = false;  // --follow-links: symbolic links met in a walk are followed
  bool noClobber = false;    // -n: an output that exists is left alone
  bool quiet = false;        // -q: errors only
  TiffCompression tiffCompression = TiffCompression::kDeflate;  // --tiff-compression
  // thumbnail
  int thumbnailSize = 256;  // -s, --size
};

// Parses argv. False with a message in `error` on a usage error.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

// The help of `command` (Command::kNone: the program's), made from the tables.
std::string HelpText(Command command);

}  // namespace pict_cli

#endif
