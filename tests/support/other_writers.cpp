#include "support/other_writers.h"

#include <sstream>

namespace pict_test {

std::string OtherWritersData() { return std::string(PICT_SOURCE_DIR) + "/tests/data/other_writers/"; }

SourceImage ReadSourceImage(const std::string& path) {
  const Bytes file = ReadFileBytes(path);
  SourceImage image;
  const std::string text(file.begin(), file.end());
  size_t end = 0;
  if (text.rfind("P7", 0) == 0) {
    end = text.find("ENDHDR\n") + 7;
    std::istringstream header(text.substr(0, end));
    std::string key;
    while (header >> key) {
      if (key == "WIDTH") header >> image.width;
      if (key == "HEIGHT") header >> image.height;
      if (key == "DEPTH") header >> image.channels;
    }
  } else {
    std::istringstream header(text);
    std::string magic;
    int maxval = 0;
    header >> magic >> image.width >> image.height >> maxval;
    end = static_cast<size_t>(header.tellg()) + 1;
    image.channels = 3;
  }
  image.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(end), file.end());
  return image;
}

}  // namespace pict_test
