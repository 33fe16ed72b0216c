/*
 * Looks up the alpha of a picture at a texture coordinate and builds disc-shaped brushes, each
 * non-empty one with its own id.
 */
#include "host/render_target.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace pw {

float Picture::AlphaAt(float u, float v) const {
    // The range test is written as a negation so that a NaN coordinate, which fails each
    // comparison, also gives 0.
    if (width <= 0 || height <= 0 || alpha.size() < static_cast<std::size_t>(width) * height ||
        !(u >= 0 && u <= 1 && v >= 0 && v <= 1)) {
        return 0;
    }
    // At width 4, u = 0.5 gives column 2, while u = 1 gives 4 and is held to the last column, 3.
    const int x = std::min(width - 1, static_cast<int>(u * static_cast<float>(width)));
    const int y = std::min(height - 1, static_cast<int>(v * static_cast<float>(height)));
    return static_cast<float>(alpha[static_cast<std::size_t>(y) * width + x]) / 255.0f;
}

std::uint64_t MaskBrush::NextId() {
    static std::atomic<std::uint64_t> last{0};
    // Counting up before returning makes 1 the first id, which keeps 0 free for brushes without
    // one.
    return ++last;
}

MaskBrush MaskBrush::Disc(int diameter) {
    MaskBrush brush;
    if (diameter <= 0) {
        return brush;
    }
    brush.id = NextId();
    brush.width = brush.height = diameter;
    brush.alpha.assign(static_cast<std::size_t>(diameter) * static_cast<std::size_t>(diameter), 0);
    const float r = static_cast<float>(diameter) / 2;
    for (int y = 0; y < diameter; ++y) {
        for (int x = 0; x < diameter; ++x) {
            // Measured from the pixel's centre. At diameter 4 a corner pixel lies 1.5 off on both
            // axes, and 4.5 exceeds the squared radius of 4, so it stays clear.
            const float dx = static_cast<float>(x) + 0.5f - r;
            const float dy = static_cast<float>(y) + 0.5f - r;
            if (dx * dx + dy * dy <= r * r) {
                brush.alpha[static_cast<std::size_t>(y * diameter + x)] = 255;
            }
        }
    }
    return brush;
}

}  // namespace pw
