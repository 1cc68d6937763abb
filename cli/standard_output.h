// Outputs named "-" (standard output). Every writer (the filter's picture
// save and the vector library's export among them) writes a file by name, so
// such an output is written like any other, to a temporary file (in $TMPDIR),
// and then copied to standard output, so that its bytes are those of the
// file route. Standard output may be a file that the shell opened, which no
// rename may replace; the temporary file is removed, on SIGINT and SIGTERM
// too, as every temporary output.
#ifndef PICT_CLI_STANDARD_OUTPUT_H
#define PICT_CLI_STANDARD_OUTPUT_H

#include <string>

#include "cli/output_file.h"

namespace pict_cli {

class OutputTarget {
 public:
  // `out` as given; `extension` ("png") names the output's kind.
  OutputTarget(const std::string& out, const std::string& extension);

  // The name to begin an OutputFile with: `out` itself, or a name in $TMPDIR
  // that is never created (the OutputFile's temporary file stands beside it).
  const std::string& path() const { return path_; }
  // Puts a finished output in place: renamed over `out`, or copied to
  // standard output and removed. False with a reason.
  bool Finish(OutputFile* output, std::string* error) const;
  // `text` with the name in $TMPDIR replaced by "standard output".
  std::string Shown(std::string text) const;

 private:
  bool toStandardOutput_ = false;
  std::string path_;
};

}  // namespace pict_cli

#endif
