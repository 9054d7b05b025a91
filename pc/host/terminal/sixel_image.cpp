/*
 * Turns an image of palette indices into a sixel string with libsixel. encode_sixel checks the
 * sizes, enlarges the image by repeating pixels and lays the palette out as RGB bytes; the library
 * then hands its output piece by piece to append_output, which collects it in the string to be
 * returned. Bad arguments or a library failure give an empty string.
 */
#include "pc/host/terminal/sixel_image.h"

#include <sixel.h>

namespace pc::host {
namespace {

// libsixel passes back as priv the pointer given to sixel_output_new, the address of out, so out
// must outlive the output object.
int append_output(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return 0;
}

}  // namespace

std::string encode_sixel(const std::vector<std::uint8_t>& pixels, int width, int height,
                         const std::vector<std::uint32_t>& palette, int scale) {
  std::string out;
  if (width <= 0 || height <= 0 || scale <= 0 || palette.empty() || palette.size() > 256 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return out;
  }
  const int scaled_width = width * scale;
  const int scaled_height = height * scale;
  std::vector<unsigned char> scaled(static_cast<std::size_t>(scaled_width) *
                                    static_cast<std::size_t>(scaled_height));
  const auto colours = static_cast<std::uint8_t>(palette.size());
  for (int y = 0; y < scaled_height; ++y) {
    for (int x = 0; x < scaled_width; ++x) {
      // Integer division maps a scale x scale block to one source pixel: with width 320 and scale
      // 2, x 5 and y 3 read pixel 1 * 320 + 2 = 322.
      const std::uint8_t index = pixels[static_cast<std::size_t>((y / scale) * width + x / scale)];
      scaled[static_cast<std::size_t>(y * scaled_width + x)] = index < colours ? index : 0;
    }
  }
  std::vector<unsigned char> palette_bytes;
  for (std::uint32_t rgb : palette) {
    palette_bytes.push_back(static_cast<unsigned char>(rgb >> 16));
    palette_bytes.push_back(static_cast<unsigned char>(rgb >> 8));
    palette_bytes.push_back(static_cast<unsigned char>(rgb));
  }

  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_FAILED(sixel_output_new(&output, append_output, &out, nullptr))) return {};
  if (SIXEL_FAILED(sixel_dither_new(&dither, static_cast<int>(palette.size()), nullptr))) {
    sixel_output_unref(output);
    return {};
  }
  sixel_output_set_8bit_availability(output, 0);  // 7-bit controls only
  sixel_dither_set_palette(dither, palette_bytes.data());
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  const SIXELSTATUS status =
      sixel_encode(scaled.data(), scaled_width, scaled_height, 8, dither, output);
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  if (SIXEL_FAILED(status)) return {};
  return out;
}

}  // namespace pc::host
