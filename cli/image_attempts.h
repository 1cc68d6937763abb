// The QuickTime images of a picture as the kernel's image-decoding service
// saw them: the filter asks the service for each image it draws, and the
// service keeps a note of every attempt for the thread (the load succeeds
// with the writer's stand-in where an image cannot be decoded, as hosts
// depend on getting a picture). pict reads the notes to name the images
// that could not be decoded and why, and to list what a picture holds.
#ifndef PICT_CLI_IMAGE_ATTEMPTS_H
#define PICT_CLI_IMAGE_ATTEMPTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace pict_cli {

struct QuickTimeImageNote {
  uint32_t codec = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t offset = 0;    // where its data starts in the picture
  bool decoded = false;  // some attempt decoded it
  std::string reason;    // why the last attempt failed, when none decoded it
};

// Forgets the notes of this thread (before a picture is read).
void ForgetImageAttempts();
// The images attempted since, one per image in the order first met.
std::vector<QuickTimeImageNote> TakeImageAttempts();

// "Cinepak ('cvid')", or "'xxxx'" for a type without a name.
std::string CodecText(uint32_t codec);
// The codec's name alone ("Cinepak"), or its four characters.
std::string CodecName(uint32_t codec);
std::string CodecType(uint32_t codec);

// Why the picture is not whole: the image that could not be decoded, or how
// many could not be and the first; empty when every one was decoded.
std::string UndecodedImagesText(const std::vector<QuickTimeImageNote>& images);

}  // namespace pict_cli

#endif
