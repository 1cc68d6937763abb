// The inputs of a batch conversion: the files named on the command line, and
// with -r the pictures inside the folders named there. A folder is walked in
// name order; symbolic links inside it are passed over unless they are to be
// followed (then a folder reached twice is walked once). A file of the tree
// is an input when its content is a picture, a Macintosh container or (for a
// conversion to pictures) an image, whatever its name.
#ifndef PICT_CLI_INPUT_TREE_H
#define PICT_CLI_INPUT_TREE_H

#include <string>
#include <vector>

namespace pict_cli {

struct TreeRules {
  bool recursive = false;    // -r: walk folders
  bool followLinks = false;  // --follow-links
  bool images = false;       // PNG and Netpbm images are inputs too
};

// One file to convert.
struct FoundFile {
  std::string path;
  std::string subfolder;  // where it lies below the folder walked: "a/b/" (empty: given by name)
  std::string error;      // a folder that cannot be read, or one given without -r
};

std::vector<FoundFile> FindInputs(const std::vector<std::string>& names, const TreeRules& rules);

// Whether the file's content makes it an input of a walk (read from its
// first bytes; containers are examined whole).
bool IsConvertible(const std::string& path, bool images);

// Creates every missing folder of `folder` ("out/a/b"). False with the
// system's reason.
bool MakeFolders(const std::string& folder, std::string* error);

}  // namespace pict_cli

#endif
