#include "pc/host/terminal/sixel_image.h"

#include <sixel.h>

namespace pc::host {
namespace {

int append_output(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return 0;
}

}  // namespace

std::string encode_sixel(const std::vector<std::uint8_t>& pixels, int width, int height,
                         const std::vector<std::uint32_t>& palette) {
  std::string out;
  if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return out;
  }
  std::vector<unsigned char> indices(pixels.begin(), pixels.end());
  for (unsigned char& index : indices) {
    if (index >= palette.size()) index = 0;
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
  const SIXELSTATUS status = sixel_encode(indices.data(), width, height, 8, dither, output);
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  if (SIXEL_FAILED(status)) return {};
  return out;
}

}  // namespace pc::host
