#include "host/headless/cpu_render_target.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pw {
namespace {

// Saturating add (or subtract) of the brush rows into the mask rows, with the rows' sum before
// and after, so the mask's total follows without another pass.
template <bool Add>
void BlendRows(std::uint8_t* row, std::size_t rowStride, const std::uint8_t* src,
               std::size_t srcStride, int n, int rows, std::uint64_t& before,
               std::uint64_t& after) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i sumBefore = zero, sumAfter = zero;
#endif
    for (int r = 0; r < rows; ++r, row += rowStride, src += srcStride) {
        int i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= n; i += 16) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i v = Add ? _mm_adds_epu8(d, a) : _mm_subs_epu8(d, a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
            sumBefore = _mm_add_epi64(sumBefore, _mm_sad_epu8(d, zero));
            sumAfter = _mm_add_epi64(sumAfter, _mm_sad_epu8(v, zero));
        }
#endif
        for (; i < n; ++i) {
            const int d = row[i];
            const int v = Add ? std::min(d + src[i], 255) : std::max(d - src[i], 0);
            before += static_cast<std::uint64_t>(d);
            after += static_cast<std::uint64_t>(v);
            row[i] = static_cast<std::uint8_t>(v);
        }
    }
#if defined(__SSE2__)
    alignas(16) std::uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sumBefore);
    before += lanes[0] + lanes[1];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sumAfter);
    after += lanes[0] + lanes[1];
#endif
}

}  // namespace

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
        if (xa >= xb || ya >= yb) {
            continue;
        }
        std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(ya) * width_ + xa;
        const std::uint8_t* src = alpha.data() + static_cast<std::size_t>(ya - y0) * w + (xa - x0);
        std::uint64_t before = 0, after = 0;
        if (add) {
            BlendRows<true>(row, width_, src, w, xb - xa, yb - ya, before, after);
        } else {
            BlendRows<false>(row, width_, src, w, xb - xa, yb - ya, before, after);
        }
        sum_ = sum_ + after - before;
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
