// Images that `pict` reads to save them as pictures: PNG, PPM, PGM, PBM and
// PAM files, read row by row at 8 bits a channel, so that an image of any
// size costs a few rows of memory (an interlaced PNG, whose rows come in
// passes, is the exception: it is held whole, within a bound).
#ifndef PICT_IMAGE_IO_SOURCE_IMAGE_H
#define PICT_IMAGE_IO_SOURCE_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pict_cli {

class SourceRows {
 public:
  SourceRows();
  SourceRows(const SourceRows&) = delete;
  SourceRows& operator=(const SourceRows&) = delete;
  ~SourceRows();

  // Reads the header of the image at `path` ("-" for standard input),
  // recognised by its content. False with a reason in `error` (for example
  // "not a PNG, PPM, PGM, PBM or PAM image").
  bool Open(const std::string& path, std::string* error);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int channels() const { return channels_; }  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  size_t rowBytes() const { return static_cast<size_t>(width_) * channels_; }
  // Dots per inch as the file states them (PNG's pHYs) or as given; 0: not
  // stated.
  double xDpi() const { return xDpi_; }
  double yDpi() const { return yDpi_; }
  void SetResolution(double x, double y) {
    xDpi_ = x;
    yDpi_ = y;
    resolutionGiven_ = true;
  }
  // The line that Next gives, from 0 at the top.
  int32_t nextLine() const { return next_; }

  // The next line into `row` (rowBytes() bytes). False with a reason when
  // the image data is damaged or ends early, or after the last line.
  bool Next(uint8_t* row, std::string* error);
  // Starts again at the top line (the file read again from its start).
  bool Restart(std::string* error);

  // One reading of the file (its format's decoder), made by Open.
  struct Decoder;

 private:
  bool OpenDecoder(std::string* error);

  std::string path_;
  std::unique_ptr<Decoder> decoder_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int channels_ = 3;
  double xDpi_ = 0;
  double yDpi_ = 0;
  bool resolutionGiven_ = false;
  int32_t next_ = 0;
};

}  // namespace pict_cli

#endif
