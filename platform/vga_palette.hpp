#pragma once
// The VGA's sixteen colours as 0xRRGGBB, in the PC's colour numbers.

#include <cstdint>

namespace platform {

inline constexpr uint32_t kVgaRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA,  // black, blue, green, cyan
    0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,  // red, magenta, brown, light grey
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,  // dark grey, light blue, light green, light cyan
    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,  // light red, light magenta, yellow, white
};

}  // namespace platform
