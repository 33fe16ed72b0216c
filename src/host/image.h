#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "host/host_object.h"

namespace pw {

// A decoded picture: 32-bit RGBA pixels, no mipmaps.
struct Texture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// A picture made from a whole texture, as the UI shows it.
struct Sprite {
    std::shared_ptr<const Texture> texture;
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
};

// Limits of a picture the game accepts from outside.
struct ImageLimits {
    std::size_t maxBytes = 4u << 20;
    int maxSide = 4096;
};

// Decodes a PNG file's bytes; none when they are not a PNG within the limits.
std::optional<Texture> DecodeImage(std::string_view bytes, ImageLimits limits = {});

}  // namespace pw
