/*
 * Paints brush stamps into a one-byte-per-pixel mask on the CPU and keeps running sums of it.
 * DrawStamps turns a stamp's fractions of the mask into pixels, takes the brush at that size from
 * Sized, clips it and passes the rows to BlendRows. The sums that come back adjust sum_ and
 * countedSum_, and ReadMean divides one of them. Code that writes pixels_ must therefore correct
 * both sums and raise version_ too.
 */
#include "host/headless/cpu_render_target.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pw {
namespace {

// The rows' sums before and after a blend; `counted*` only over the pixels the mean counts.
struct RowSums {
    std::uint64_t before = 0, after = 0, countedBefore = 0, countedAfter = 0;
};

#if defined(__SSE2__)
// A byte-sum register holds two 64-bit halves, and the total is both together. The array is
// aligned because the aligned store needs a 16-byte boundary.
std::uint64_t Lanes(__m128i v) {
    alignas(16) std::uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return lanes[0] + lanes[1];
}
#endif

// Saturating add (or subtract) of the brush rows into the mask rows, with the rows' sums before
// and after, so the mask's totals follow without another pass. `counted` (the mask's pixel
// selection, same stride as `row`) is read only when `Counted`.
template <bool Add, bool Counted>
void BlendRows(std::uint8_t* row, const std::uint8_t* counted, std::size_t rowStride,
               const std::uint8_t* src, std::size_t srcStride, int n, int rows, RowSums& sums) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i sumBefore = zero, sumAfter = zero, countedBefore = zero, countedAfter = zero;
#endif
    for (int r = 0; r < rows; ++r, row += rowStride, src += srcStride) {
        int i = 0;
#if defined(__SSE2__)
        // Whole groups of 16 go here and the scalar loop finishes the row: for n = 35, pixels 0 to
        // 31 here and 32 to 34 below. Loads are unaligned because a clipped row may start at any
        // column.
        for (; i + 16 <= n; i += 16) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i v = Add ? _mm_adds_epu8(d, a) : _mm_subs_epu8(d, a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
            // Summing absolute differences against zero adds up eight bytes into each 64-bit half,
            // so the totals cannot overflow the way byte lanes would.
            sumBefore = _mm_add_epi64(sumBefore, _mm_sad_epu8(d, zero));
            sumAfter = _mm_add_epi64(sumAfter, _mm_sad_epu8(v, zero));
            if constexpr (Counted) {
                // The selection must hold exactly 0xFF or 0: the AND then keeps a pixel whole or
                // drops it, in step with the scalar loop's test for nonzero.
                const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counted + i));
                countedBefore =
                    _mm_add_epi64(countedBefore, _mm_sad_epu8(_mm_and_si128(d, m), zero));
                countedAfter = _mm_add_epi64(countedAfter, _mm_sad_epu8(_mm_and_si128(v, m), zero));
            }
        }
#endif
        for (; i < n; ++i) {
            const int d = row[i];
            // Worked out in int so the sum cannot wrap before the limit applies: 200 + 100 gives
            // 255, and 100 - 200 gives 0.
            const int v = Add ? std::min(d + src[i], 255) : std::max(d - src[i], 0);
            sums.before += static_cast<std::uint64_t>(d);
            sums.after += static_cast<std::uint64_t>(v);
            if constexpr (Counted) {
                if (counted[i] != 0) {
                    sums.countedBefore += static_cast<std::uint64_t>(d);
                    sums.countedAfter += static_cast<std::uint64_t>(v);
                }
            }
            row[i] = static_cast<std::uint8_t>(v);
        }
        // Without a selection the pointer is null, so it is neither read nor advanced.
        if constexpr (Counted) {
            counted += rowStride;
        }
    }
#if defined(__SSE2__)
    sums.before += Lanes(sumBefore);
    sums.after += Lanes(sumAfter);
    if constexpr (Counted) {
        sums.countedBefore += Lanes(countedBefore);
        sums.countedAfter += Lanes(countedAfter);
    }
#endif
}

}  // namespace

// At least one pixel exists whatever size is asked for, so ReadMean never divides by zero.
CpuRenderTarget::CpuRenderTarget(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

void CpuRenderTarget::Clear(float value) {
    const auto b = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    std::fill(pixels_.begin(), pixels_.end(), b);
    // With every pixel equal, both sums follow from the counts; the selection itself survives a
    // clear.
    sum_ = static_cast<std::uint64_t>(b) * pixels_.size();
    countedSum_ = static_cast<std::uint64_t>(b) * countedPixels_;
    ++version_;
}

// Rebuilds the selection and sums the pixels as they stand, so it can be called on a mask already
// painted. The source is sampled only during the call; a later change to it needs another call.
void CpuRenderTarget::SetMeanCutOff(const Picture* source, float cutOff) {
    counted_.clear();
    countedPixels_ = 0;
    countedSum_ = 0;
    if (source != nullptr) {
        counted_.assign(pixels_.size(), 0);
        for (int y = 0; y < height_; ++y) {
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height_);
            for (int x = 0; x < width_; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width_);
                if (source->AlphaAt(u, v) >= cutOff) {
                    const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
                    counted_[i] = 0xFF;
                    ++countedPixels_;
                    countedSum_ += pixels_[i];
                }
            }
        }
    }
    // An empty selection means every pixel counts: DrawStamps then takes the uncounted blend and
    // ReadMean divides the whole sum.
    if (countedPixels_ == 0) {
        counted_.clear();
    }
    ++version_;
}

// Remembers one resized brush, so a run of equal stamps resamples once. The key is id and size, so
// alpha changed under the same id goes unnoticed; id 0 is resampled each time. The next call may
// overwrite the returned vector.
const std::vector<std::uint8_t>& CpuRenderTarget::Sized(const MaskBrush& brush, int w, int h) {
    if (brush.id != 0 && sized_.brush == brush.id && sized_.w == w && sized_.h == h) {
        return sized_.alpha;
    }
    sized_.brush = brush.id;
    sized_.w = w;
    sized_.h = h;
    sized_.alpha.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    // Too little alpha would be read past its end. Such a brush yields all zeros, which leave the
    // mask unchanged when blended.
    if (brush.width <= 0 || brush.height <= 0 ||
        brush.alpha.size() < static_cast<std::size_t>(brush.width) * brush.height) {
        return sized_.alpha;
    }
    // Nearest sample at each pixel's centre.
    for (int y = 0; y < h; ++y) {
        // Integer form of (y + 0.5) * height / h: a brush 4 rows high drawn 2 high uses rows 1 and
        // 3.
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
        // A stamp that rounds to no pixels is dropped before Sized, which divides by w and h.
        if (w <= 0 || h <= 0) {
            continue;
        }
        const std::vector<std::uint8_t>& alpha = Sized(brush, w, h);
        const int x0 = static_cast<int>(std::lround(s.min.x * static_cast<float>(width_)));
        const int y0 = static_cast<int>(std::lround(s.min.y * static_cast<float>(height_)));
        // A stamp 10 wide at x0 = 95 on a mask 100 wide keeps columns 95 to 99.
        const int xa = std::max(x0, 0), xb = std::min(x0 + w, width_);
        const int ya = std::max(y0, 0), yb = std::min(y0 + h, height_);
        if (xa >= xb || ya >= yb) {
            continue;
        }
        std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(ya) * width_ + xa;
        // Skips the brush part cut off at the top and left: x0 = -3 starts at brush column 3. The
        // stride stays w, the unclipped width.
        const std::uint8_t* src = alpha.data() + static_cast<std::size_t>(ya - y0) * w + (xa - x0);
        const std::size_t offset = static_cast<std::size_t>(row - pixels_.data());
        const std::uint8_t* counted = counted_.empty() ? nullptr : counted_.data() + offset;
        RowSums sums;
        const int n = xb - xa, rows = yb - ya;
        // Choosing the variant once per stamp keeps both tests out of the pixel loop.
        if (counted == nullptr) {
            add ? BlendRows<true, false>(row, counted, width_, src, w, n, rows, sums)
                : BlendRows<false, false>(row, counted, width_, src, w, n, rows, sums);
        } else {
            add ? BlendRows<true, true>(row, counted, width_, src, w, n, rows, sums)
                : BlendRows<false, true>(row, counted, width_, src, w, n, rows, sums);
        }
        sum_ = sum_ + sums.after - sums.before;
        countedSum_ = countedSum_ + sums.countedAfter - sums.countedBefore;
    }
    ++version_;
}

float CpuRenderTarget::ReadMean() const {
    if (countedPixels_ > 0) {
        return static_cast<float>(static_cast<double>(countedSum_) /
                                  (255.0 * static_cast<double>(countedPixels_)));
    }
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
