#include "cli/input_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "cli/container_input.h"
#include "host/messages.h"
#include "host/picture_input.h"

namespace pict_cli {
namespace {

// Enough for a picture's header behind its preamble.
constexpr size_t kLook = 1024;

bool StartsImage(const std::vector<uint8_t>& start) {
  static constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (start.size() >= sizeof kPngSignature &&
      std::equal(std::begin(kPngSignature), std::end(kPngSignature), start.begin()))
    return true;
  // Netpbm: P1 to P7 and white space.
  return start.size() >= 3 && start[0] == 'P' && start[1] >= '1' && start[1] <= '7' &&
         std::strchr(" \t\r\n", start[2]) != nullptr && start[2] != '\0';
}

struct Walk {
  const TreeRules& rules;
  std::set<std::pair<dev_t, ino_t>> foldersSeen;
  std::vector<FoundFile>* found;

  void Folder(const std::string& path, const std::string& subfolder) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && !foldersSeen.insert({status.st_dev, status.st_ino}).second) return;
    DIR* folder = opendir(path.c_str());
    if (!folder) {
      found->push_back({path, subfolder, Message(MessageCode::kCannotReadFolder, {std::strerror(errno)})});
      return;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int readError = errno;
    closedir(folder);
    if (readError != 0)
      found->push_back({path, subfolder, Message(MessageCode::kCannotReadFolder, {std::strerror(readError)})});
    std::sort(names.begin(), names.end());
    const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    for (const std::string& name : names) Entry(prefix + name, subfolder, name);
  }

  void Entry(const std::string& path, const std::string& subfolder, const std::string& name) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
      found->push_back({path, subfolder, Message(MessageCode::kCannotOpen, {std::strerror(errno)})});
      return;
    }
    if (S_ISLNK(status.st_mode)) {
      if (!rules.followLinks || stat(path.c_str(), &status) != 0) return;
    }
    if (S_ISDIR(status.st_mode)) {
      Folder(path, subfolder + name + "/");
    } else if (S_ISREG(status.st_mode) && IsConvertible(path, rules.images)) {
      found->push_back({path, subfolder, ""});
    }
  }
};

}  // namespace

bool IsConvertible(const std::string& path, bool images) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return true;  // found, and its conversion says why it cannot be read
  std::vector<uint8_t> start(kLook);
  start.resize(std::fread(start.data(), 1, start.size(), file));
  std::fclose(file);
  if (ExamineHeader(start).recognised) return true;
  if (images && StartsImage(start)) return true;
  InputFile input;
  std::string error;
  // A damaged container is found as well: its conversion reports the damage.
  return !ExamineInput(path, &input, &error) || input.container;
}

std::vector<FoundFile> FindInputs(const std::vector<std::string>& names, const TreeRules& rules) {
  std::vector<FoundFile> found;
  Walk walk{rules, {}, &found};
  for (const std::string& name : names) {
    struct stat status {};
    if (name != kStandardStream && stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      if (rules.recursive)
        walk.Folder(name, "");
      else
        found.push_back({name, "", Message(MessageCode::kFolderNeedsRecursive)});
      continue;
    }
    found.push_back({name, "", ""});
  }
  return found;
}

bool MakeFolders(const std::string& folder, std::string* error) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = Message(MessageCode::kCannotCreateFolderNamed, {part, std::strerror(errno)});
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

}  // namespace pict_cli
