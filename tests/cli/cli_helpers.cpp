#include "cli_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The next whitespace-separated word of a netpbm header; comments skipped.
std::string NextWord(const Bytes& bytes, size_t* pos) {
  std::string word;
  while (*pos < bytes.size()) {
    const char c = static_cast<char>(bytes[*pos]);
    if (c == '#') {
      while (*pos < bytes.size() && bytes[*pos] != '\n') ++*pos;
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      ++*pos;
      if (!word.empty()) return word;
    } else {
      word += c;
      ++*pos;
    }
  }
  return word;
}

// In the child: stdout to `outPath`, stderr to `errFd` (or to `errPath`),
// then the program.
[[noreturn]] void ExecPict(const std::vector<std::string>& args, const std::string& outPath, int errFd,
                           const std::string& errPath, const RunLimits& limits = {},
                           const std::string& inputPath = "") {
  const std::string program = ProgramPath("pict");
  const int in = open(inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY);
  dup2(in, STDIN_FILENO);
  if (limits.addressSpace > 0) {
    const rlimit limit{limits.addressSpace, limits.addressSpace};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (limits.fileSize > 0) {
    // Writes past the limit then fail with EFBIG, as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{limits.fileSize, limits.fileSize};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = errFd >= 0 ? errFd : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  unsetenv("PICT_FILTER");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

int WaitForExit(pid_t child) {
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

}  // namespace

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(folder.c_str())) {
    while (dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool HoldsUnnamedFileIn(int pid, const std::string& folder) {
  char resolved[PATH_MAX];
  if (!realpath(folder.c_str(), resolved)) return false;
  // An unnamed file (O_TMPFILE) shows in /proc as "FOLDER/#INODE (deleted)".
  const std::string prefix = std::string(resolved) + "/#";
  const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
  bool found = false;
  if (DIR* listing = opendir(descriptors.c_str())) {
    while (dirent* entry = readdir(listing)) {
      char target[PATH_MAX];
      const ssize_t length = readlink((descriptors + "/" + entry->d_name).c_str(), target, sizeof target - 1);
      if (length <= 0) continue;
      const std::string link(target, static_cast<size_t>(length));
      if (link.compare(0, prefix.size(), prefix) == 0 && link.find(" (deleted)") != std::string::npos) found = true;
    }
    closedir(listing);
  }
  return found;
}

RunResult RunPict(const std::vector<std::string>& args, const std::string& inputPath) {
  return RunPictLimited(args, {}, inputPath);
}

RunResult RunPictLimited(const std::vector<std::string>& args, const RunLimits& limits, const std::string& inputPath) {
  const std::string dir = TempDir();
  const std::string outPath = dir + "/stdout", errPath = dir + "/stderr";
  const pid_t child = fork();
  if (child == 0) ExecPict(args, outPath, -1, errPath, limits, inputPath);
  RunResult result;
  result.exitCode = WaitForExit(child);
  result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  return result;
}

RunResult RunPictInto(const std::vector<std::string>& args, const std::string& outPath, const RunLimits& limits) {
  const std::string errPath = TempDir() + "/stderr";
  const pid_t child = fork();
  if (child == 0) ExecPict(args, outPath, -1, errPath, limits);
  RunResult result;
  result.exitCode = WaitForExit(child);
  result.err = ReadText(errPath);
  return result;
}

int RunPictAndSignal(const std::vector<std::string>& args, const std::string& folder, const std::string& marker,
                     int signalNumber) {
  const std::string dir = TempDir();
  const pid_t child = fork();
  if (child == 0) ExecPict(args, dir + "/stdout", -1, dir + "/stderr");
  bool seen = false;
  int status = 0;
  // Polls every half millisecond, for at most 20 seconds.
  for (int i = 0; i < 40000 && !seen; ++i) {
    if (waitpid(child, &status, WNOHANG) == child) return 0;
    if (DIR* listing = opendir(folder.c_str())) {
      while (dirent* entry = readdir(listing))
        if (std::string(entry->d_name).find(marker) != std::string::npos) seen = true;
      closedir(listing);
    }
    seen = seen || HoldsUnnamedFileIn(child, folder);
    if (!seen) usleep(500);
  }
  if (!seen) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }
  // Stopped first, so that the signal is known to arrive while the output is
  // being written: a conversion that ended before the stop shows as exited.
  kill(child, SIGSTOP);
  if (waitpid(child, &status, WUNTRACED) != child) return -1;
  if (!WIFSTOPPED(status)) return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  kill(child, signalNumber);
  kill(child, SIGCONT);
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

RunResult RunPictOnTerminal(const std::vector<std::string>& args) {
  const std::string outPath = TempDir() + "/stdout";
  int master = -1, slave = -1;
  RunResult result;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    ExecPict(args, outPath, slave, "");
  }
  close(slave);
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(master, chunk, sizeof chunk);
    if (got > 0) {
      result.err.append(chunk, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has closed the terminal
    }
  }
  close(master);
  result.exitCode = WaitForExit(child);
  result.out = ReadText(outPath);
  return result;
}

std::vector<uint8_t> NetpbmImage::Pixel(int x, int y) const {
  const size_t at = (static_cast<size_t>(y) * width + x) * depth;
  if (x < 0 || y < 0 || x >= width || y >= height || at + depth > samples.size()) return {};
  return std::vector<uint8_t>(samples.begin() + at, samples.begin() + at + depth);
}

bool ReadNetpbm(const std::string& path, NetpbmImage* image) {
  const Bytes bytes = ReadFileBytes(path);
  size_t pos = 0;
  const std::string magic = NextWord(bytes, &pos);
  int maxval = 0;
  if (magic == "P6") {
    image->width = std::atoi(NextWord(bytes, &pos).c_str());
    image->height = std::atoi(NextWord(bytes, &pos).c_str());
    maxval = std::atoi(NextWord(bytes, &pos).c_str());
    image->depth = 3;
  } else if (magic == "P7") {
    for (std::string key = NextWord(bytes, &pos); key != "ENDHDR" && !key.empty(); key = NextWord(bytes, &pos)) {
      const std::string value = NextWord(bytes, &pos);
      if (key == "WIDTH") image->width = std::atoi(value.c_str());
      if (key == "HEIGHT") image->height = std::atoi(value.c_str());
      if (key == "DEPTH") image->depth = std::atoi(value.c_str());
      if (key == "MAXVAL") maxval = std::atoi(value.c_str());
      if (key == "TUPLTYPE") image->tupleType = value;
    }
  } else {
    return false;
  }
  if (maxval != 255 || image->width <= 0 || image->height <= 0 || image->depth <= 0) return false;
  const size_t size = static_cast<size_t>(image->width) * image->height * image->depth;
  if (bytes.size() - pos != size) return false;
  image->samples.assign(bytes.begin() + pos, bytes.end());
  return true;
}

bool ReadPngFacts(const std::string& path, PngFacts* facts) {
  const Bytes bytes = ReadFileBytes(path);
  static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return false;
  size_t pos = 8;
  while (pos + 12 <= bytes.size()) {
    const uint32_t length = Big32(&bytes[pos]);
    const std::string type(bytes.begin() + pos + 4, bytes.begin() + pos + 8);
    if (length > bytes.size() - pos - 12) return false;
    const uint8_t* data = &bytes[pos + 8];
    if (type == "IHDR" && length >= 13) {
      facts->width = static_cast<int>(Big32(data));
      facts->height = static_cast<int>(Big32(data + 4));
      facts->bitDepth = data[8];
      facts->colourType = data[9];
    } else if (type == "PLTE") {
      facts->palette.assign(data, data + length);
    } else if (type == "IEND") {
      facts->ended = true;
    }
    pos += 12 + length;
  }
  return facts->width > 0;
}

// An 8-bit PackBitsRect picture of one image (or `pages` equal-sized
// images one after the other), each of the given rows.
Bytes EightBitPicture(const std::vector<uint32_t>& palette, const std::vector<std::vector<Bytes>>& pages) {
  const int height = static_cast<int>(pages[0].size());
  const int width = static_cast<int>(pages[0][0].size());
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, height, width);
  for (const std::vector<Bytes>& rows : pages) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = width;
    pm.bottom = height;
    pm.right = width;
    pm.pixelSize = 8;
    pm.palette = palette;
    b.PixMapRecord(0x98, pm).PackedRows(rows, width > 250);  // PackBitsRect
  }
  return b.EndPic().bytes();
}

std::vector<uint8_t> RgbImage::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  return std::vector<uint8_t>(rgb.begin() + at, rgb.begin() + at + 3);
}

bool ReadPngRgb(const std::string& path, RgbImage* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgb.assign(PNG_IMAGE_SIZE(png), 0);
  const png_color black{0, 0, 0};
  const bool read = png_image_finish_read(&png, &black, image->rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return read;
}

std::string PngText(const std::string& path, const std::string& key) {
  const Bytes bytes = ReadFileBytes(path);
  size_t pos = 8;
  while (pos + 12 <= bytes.size()) {
    const uint32_t length = Big32(&bytes[pos]);
    if (length > bytes.size() - pos - 12) break;
    const std::string type(bytes.begin() + pos + 4, bytes.begin() + pos + 8);
    const std::string data(bytes.begin() + pos + 8, bytes.begin() + pos + 8 + length);
    if (type == "tEXt" && data.size() > key.size() && data.compare(0, key.size(), key) == 0 && data[key.size()] == '\0')
      return data.substr(key.size() + 1);
    pos += 12 + length;
  }
  return "";
}

std::string WritePpm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), rgb.begin(), rgb.end());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

Bytes DirectPicture(int width, int height, int cmpCount, int cmpSize, const std::vector<Bytes>& rows) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, height, width);
  PictureBuilder::PixMap pm;
  const bool sixteen = cmpSize == 5;
  pm.rowBytes = width * (sixteen ? 2 : 4);
  pm.bottom = height;
  pm.right = width;
  pm.packType = sixteen ? 3 : 4;
  pm.pixelType = 16;
  pm.pixelSize = sixteen ? 16 : 32;
  pm.cmpCount = cmpCount;
  pm.cmpSize = cmpSize;
  b.DirectRecord(0x9A, pm).PackedRows(rows, false, sixteen ? 2 : 1);
  return b.EndPic().bytes();
}

}  // namespace pict_test
