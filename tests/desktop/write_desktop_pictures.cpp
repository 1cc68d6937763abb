// Writes the desktop test pictures into a folder, for the tests of the real
// consumers (gdk-pixbuf, Pillow, shared-mime-info):
//   write_desktop_pictures FOLDER
// FOLDER/<name>.pict for each picture, and FOLDER/random.bin: bytes that are
// no picture.
#include <cstdio>
#include <string>

#include "support/desktop_pictures.h"

namespace {

bool WriteFile(const std::string& path, const pict_test::Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_desktop_pictures FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const pict_test::NamedPicture& picture : pict_test::DesktopPictures())
    if (!WriteFile(folder + "/" + picture.name + ".pict", picture.bytes)) return 1;
  pict_test::Bytes random(4096);
  uint32_t state = 2463534242u;
  for (uint8_t& byte : random) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    byte = static_cast<uint8_t>(state);
  }
  return WriteFile(folder + "/random.bin", random) ? 0 : 1;
}
