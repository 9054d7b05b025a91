#pragma once

#include <cstdint>

namespace pc::host {

// The package's icon (desktop/morse-trainers.svg) as the window gives it to the window manager,
// drawn at build time (see pc/host/window/CMakeLists.txt): kWindowIconSize rows of as many RGBA
// pixels, 8 bits a channel.
inline constexpr int kWindowIconSize = 48;
extern const std::uint8_t kWindowIcon[kWindowIconSize * kWindowIconSize * 4];

}  // namespace pc::host
