#include "host/headless/cpu_render_target.h"

#include <algorithm>
#include <cmath>

namespace pw {

CpuRenderTarget::CpuRenderTarget(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

void CpuRenderTarget::Clear(float value) {
    const auto b = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    std::fill(pixels_.begin(), pixels_.end(), b);
    sum_ = static_cast<std::uint64_t>(b) * pixels_.size();
    ++version_;
}

const std::vector<std::uint8_t>& CpuRenderTarget::Sized(const MaskBrush& brush, int w, int h) {
    if (brush.id != 0 && sized_.brush == brush.id && sized_.w == w && sized_.h == h) {
        return sized_.alpha;
    }
    sized_.brush = brush.id;
    sized_.w = w;
    sized_.h = h;
    sized_.alpha.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    if (brush.width <= 0 || brush.height <= 0 ||
        brush.alpha.size() < static_cast<std::size_t>(brush.width) * brush.height) {
        return sized_.alpha;
    }
    // Nearest sample at each pixel's centre.
    for (int y = 0; y < h; ++y) {
        const int by = std::min(brush.height - 1, (2 * y + 1) * brush.height / (2 * h));
        for (int x = 0; x < w; ++x) {
            const int bx = std::min(brush.width - 1, (2 * x + 1) * brush.width / (2 * w));
            sized_.alpha[static_cast<std::size_t>(y * w + x)] =
                brush.alpha[static_cast<std::size_t>(by * brush.width + bx)];
        }
    }
    return sized_.alpha;
}

void CpuRenderTarget::DrawStamps(std::span<const MaskStamp> stamps, const MaskBrush& brush,
                                 MaskBlend blend) {
    const bool add = blend == MaskBlend::Add;
    for (const MaskStamp& s : stamps) {
        const int w = static_cast<int>(std::lround(s.size.x * static_cast<float>(width_)));
        const int h = static_cast<int>(std::lround(s.size.y * static_cast<float>(height_)));
        if (w <= 0 || h <= 0) {
            continue;
        }
        const std::vector<std::uint8_t>& alpha = Sized(brush, w, h);
        const int x0 = static_cast<int>(std::lround(s.min.x * static_cast<float>(width_)));
        const int y0 = static_cast<int>(std::lround(s.min.y * static_cast<float>(height_)));
        const int xa = std::max(x0, 0), xb = std::min(x0 + w, width_);
        const int ya = std::max(y0, 0), yb = std::min(y0 + h, height_);
        std::int64_t change = 0;
        for (int y = ya; y < yb; ++y) {
            std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * width_ + xa;
            const std::uint8_t* src =
                alpha.data() + static_cast<std::size_t>(y - y0) * w + (xa - x0);
            for (int i = 0, n = xb - xa; i < n; ++i) {
                const int d = row[i];
                const int v = add ? std::min(d + src[i], 255) : std::max(d - src[i], 0);
                change += v - d;
                row[i] = static_cast<std::uint8_t>(v);
            }
        }
        sum_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(sum_) + change);
    }
    ++version_;
}

float CpuRenderTarget::ReadMean() const {
    return static_cast<float>(static_cast<double>(sum_) /
                              (255.0 * static_cast<double>(pixels_.size())));
}

float CpuRenderTarget::ReadPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    return static_cast<float>(pixels_[static_cast<std::size_t>(y) * width_ + x]) / 255.0f;
}

}  // namespace pw
