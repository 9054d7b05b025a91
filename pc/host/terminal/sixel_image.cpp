/*
 * Turns a palette-indexed image into sixel text through libsixel, whose functions are looked up by
 * name at run time. The arguments are checked and converted to the byte layouts the library takes
 * before it is loaded, so a bad image costs no load. The library then hands its output to a
 * callback piece by piece, which gathers it in one string. Failure at any step gives an empty
 * string.
 */
#include "pc/host/terminal/sixel_image.h"

#include <sixel.h>

#include <optional>
#include <stdexcept>

#include "pc/host/loaded_library.h"

namespace pc::host {
namespace {

// `priv` is the string given to `output_new`, which must outlive the output object.
int append_output(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return 0;
}

// libsixel, loaded by the first sixel frame: a terminal without sixel graphics never maps it.
struct Sixel {
  // Declared first because members are initialised in order: the lookups below read it.
  LoadedLibrary library{"libsixel.so.1"};
  template <typename Function>
  Function get(const char* name) const {
    return library.function<Function>(name);
  }
  decltype(&sixel_output_new) output_new = get<decltype(output_new)>("sixel_output_new");
  decltype(&sixel_output_unref) output_unref = get<decltype(output_unref)>("sixel_output_unref");
  decltype(&sixel_output_set_8bit_availability) output_set_8bit_availability =
      get<decltype(output_set_8bit_availability)>("sixel_output_set_8bit_availability");
  decltype(&sixel_dither_new) dither_new = get<decltype(dither_new)>("sixel_dither_new");
  decltype(&sixel_dither_unref) dither_unref = get<decltype(dither_unref)>("sixel_dither_unref");
  decltype(&sixel_dither_set_palette) dither_set_palette =
      get<decltype(dither_set_palette)>("sixel_dither_set_palette");
  decltype(&sixel_dither_set_pixelformat) dither_set_pixelformat =
      get<decltype(dither_set_pixelformat)>("sixel_dither_set_pixelformat");
  decltype(&sixel_encode) encode = get<decltype(encode)>("sixel_encode");
};

}  // namespace

std::string encode_sixel(const std::vector<std::uint8_t>& pixels, int width, int height,
                         const std::vector<std::uint32_t>& palette) {
  std::string out;
  // At most 256 colours, as an index is one byte. The product is taken in `std::size_t`, so large
  // dimensions do not overflow `int`.
  if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return out;
  }
  std::vector<unsigned char> indices(pixels.begin(), pixels.end());
  for (unsigned char& index : indices) {
    // With 16 colours, index 200 becomes 0, so the encoder never looks past the palette.
    if (index >= palette.size()) index = 0;
  }
  std::vector<unsigned char> palette_bytes;
  for (std::uint32_t rgb : palette) {
    // Three bytes a colour, red first: 0x123456 gives 0x12, 0x34, 0x56. The casts drop the higher
    // bits.
    palette_bytes.push_back(static_cast<unsigned char>(rgb >> 16));
    palette_bytes.push_back(static_cast<unsigned char>(rgb >> 8));
    palette_bytes.push_back(static_cast<unsigned char>(rgb));
  }

  std::optional<Sixel> sixel;
  try {
    sixel.emplace();
  } catch (const std::runtime_error&) {
    return {};  // as any failure to encode: no image
  }
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_FAILED(sixel->output_new(&output, append_output, &out, nullptr))) return {};
  if (SIXEL_FAILED(sixel->dither_new(&dither, static_cast<int>(palette.size()), nullptr))) {
    sixel->output_unref(output);
    return {};
  }
  sixel->output_set_8bit_availability(output, 0);  // 7-bit controls only
  sixel->dither_set_palette(dither, palette_bytes.data());
  sixel->dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  const SIXELSTATUS status = sixel->encode(indices.data(), width, height, 8, dither, output);
  sixel->dither_unref(dither);
  sixel->output_unref(output);
  // Checked only after both objects are released; bytes already gathered are dropped, so no
  // partial image is returned.
  if (SIXEL_FAILED(status)) return {};
  return out;
}

}  // namespace pc::host
