// Outputs named "-" (standard output), and outputs written into a file that
// already exists (a thumbnail whose caller holds the file open). Every
// writer (the filter's picture save and the vector library's export among
// them) writes a file by name, so such an output is written like any other,
// to an unnamed file (in $TMPDIR for standard output, beside the output
// otherwise), and then copied to standard output or into the existing file,
// so that its bytes are those of the file route. Standard output may be a
// file that the shell opened, and an existing output a file that another
// program reads through a descriptor of its own: no rename may replace
// either.
#ifndef PICT_CLI_STANDARD_OUTPUT_H
#define PICT_CLI_STANDARD_OUTPUT_H

#include <string>

#include "cli/output_file.h"

namespace pict_cli {

class OutputTarget {
 public:
  // How an output that exists as a regular file is written: replaced by a
  // new file (an earlier file stays whole until the new one is complete), or
  // written into in place, truncated first (left empty when the conversion
  // fails, so that nobody takes a half file for a valid one).
  enum class Existing { kReplace, kWriteInPlace };

  // `out` as given; `extension` ("png") names the output's kind.
  OutputTarget(const std::string& out, const std::string& extension, Existing existing = Existing::kReplace);

  // The name to begin an OutputFile with: `out` itself, or a name in $TMPDIR
  // that is never created (the unnamed file is made in its folder).
  const std::string& path() const { return path_; }
  // Sets `output` up to be written for this target. False with a reason
  // that names what could not be created.
  bool Begin(OutputFile* output, std::string* error) const;
  // Puts a finished output in place: linked or renamed over `out`, or
  // copied to standard output or into the existing file. False with a
  // reason (an output written in place is then left empty).
  bool Finish(OutputFile* output, std::string* error) const;
  // Drops an output that failed; an output written in place is left empty.
  void Abandon(OutputFile* output) const;
  // `text` with the name of the stand-in file replaced by the output's.
  std::string Shown(std::string text) const;

 private:
  bool toStandardOutput_ = false;
  bool inPlace_ = false;  // `out` exists as a regular file and is written into
  std::string out_;
  std::string path_;  // what the OutputFile begins with
};

}  // namespace pict_cli

#endif
