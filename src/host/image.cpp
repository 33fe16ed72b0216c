/*
 * Turns PNG bytes into RGBA pixels with libpng's simplified API, in two stages: the header is read
 * first, so the size limits are checked before any pixel memory is allocated.
 */
#include "host/image.h"

#include <png.h>

#include <cstring>

namespace pw {

std::optional<Texture> DecodeImage(std::string_view bytes, ImageLimits limits) {
    if (bytes.size() < 8 || bytes.size() > limits.maxBytes ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
        return std::nullopt;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        return std::nullopt;
    }
    if (image.width == 0 || image.height == 0 ||
        image.width > static_cast<unsigned>(limits.maxSide) ||
        image.height > static_cast<unsigned>(limits.maxSide)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // PNG_IMAGE_SIZE depends on the format, so it must be set before the resize below; a 2 x 3
    // picture then takes 24 bytes, whatever colour type the file stores.
    image.format = PNG_FORMAT_RGBA;
    Texture texture;
    texture.width = static_cast<int>(image.width);
    texture.height = static_cast<int>(image.height);
    texture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, texture.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    return texture;
}

}  // namespace pw
