#include "support/image_encoders.h"

#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "platform/kernel/kernel_image.h"

namespace pict_test {

Pixels PatternPixels(int width, int height, int channels) {
  Pixels pixels(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * channels];
      p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
      p[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
      p[2] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
      if (channels == 4) p[3] = static_cast<uint8_t>((x + y) % 3 == 0 ? 255 : 40 + (x * 3) % 200);
    }
  }
  return pixels;
}

std::vector<uint8_t> EncodeJpeg(const Pixels& rgb, int width, int height, int quality, bool progressive) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<size_t>(info.next_scanline) * width * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  free(out);
  return bytes;
}

namespace {
void Append(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}
}  // namespace

std::vector<uint8_t> EncodePng(const Pixels& pixels, int width, int height, int channels, bool interlaced) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, Append, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(&pixels[static_cast<size_t>(y) * width * channels]);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> EncodeTiff(const Pixels& pixels, int width, int height, int channels, int compression) {
  std::FILE* file = std::tmpfile();
  if (!file) return {};
  TIFF* tiff = TIFFFdOpen(fileno(file), "fixture.tif", "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3);
  if (channels == 4) {
    const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  for (int y = 0; y < height; ++y)
    TIFFWriteScanline(tiff, const_cast<uint8_t*>(&pixels[static_cast<size_t>(y) * width * channels]),
                      static_cast<uint32_t>(y), 0);
  TIFFFlush(tiff);
  std::fseek(file, 0, SEEK_END);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(file)));
  std::fseek(file, 0, SEEK_SET);
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  TIFFClose(tiff);
  std::fclose(file);
  return bytes;
}

DecodedImage DecodeWithKernel(const std::vector<uint8_t>& data, uint32_t codec, int claimedWidth, int claimedHeight,
                              int depth, int offset) {
  DecodedImage image;
  std::vector<uint8_t> file(static_cast<size_t>(offset), 0xEE);
  file.insert(file.end(), data.begin(), data.end());
  file.insert(file.end(), {0xEE, 0xEE, 0xEE});  // bytes behind the image are not its own
  const std::string name = "kernel-image-" + std::to_string(codec) + ".bin";
  KernelRegisterMemoryFile(name.c_str(), file.data(), static_cast<int32_t>(file.size()));
  const int32_t handle = KernelFileOpen(name.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  KernelRegisterMemoryFile(name.c_str(), nullptr, 0);
  const KernelImageSource source{handle,        offset, static_cast<int32_t>(data.size()), codec, claimedWidth,
                                 claimedHeight, depth};
  KernelImageDecoder* decoder = nullptr;
  KernelImageInfo info{};
  image.status = KernelImageDecoderOpen(&source, &decoder, &info);
  if (image.status == SUCCESS) {
    image.width = info.width;
    image.height = info.height;
    image.bitsPerPixel = info.bitsPerPixel;
    const int channels = info.bitsPerPixel / 8;
    std::vector<uint8_t> row(static_cast<size_t>(info.rowBytes));
    for (int32_t y = 0; y < info.height; ++y) {
      const int32_t result = KernelImageDecoderReadRow(decoder, row.data(), info.rowBytes);
      if (result != SUCCESS) {
        image.status = result;
        break;
      }
      ++image.rowsRead;
      for (int32_t x = 0; x < info.width; ++x) {
        const uint8_t* p = &row[static_cast<size_t>(x) * channels];
        image.pixels.insert(image.pixels.end(), {p[2], p[1], p[0]});  // blue, green, red in the row
        if (channels == 4) image.pixels.push_back(p[3]);
      }
    }
    KernelImageDecoderClose(decoder);
  }
  KernelFileClose(handle);
  return image;
}

}  // namespace pict_test
