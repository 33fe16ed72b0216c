#pragma once

#include <cstdint>
#include <vector>

#include "host/render_target.h"

namespace pw {

// A render target in memory, one byte per pixel. It keeps the sum of its pixels as stamps
// change them, so reading the mean costs the same for any size.
class CpuRenderTarget : public RenderTarget {
  public:
    CpuRenderTarget(int width, int height);

    int width() const override { return width_; }
    int height() const override { return height_; }
    void Clear(float value) override;
    void DrawStamps(std::span<const MaskStamp> stamps, const MaskBrush& brush,
                    MaskBlend blend) override;
    float ReadMean() const override;
    float ReadPixel(int x, int y) const override;
    std::uint64_t version() const override { return version_; }
    void SetMeanCutOff(const Picture* source, float cutOff) override;

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  private:
    // The brush resampled to a stamp's size in pixels.
    const std::vector<std::uint8_t>& Sized(const MaskBrush& brush, int w, int h);

    int width_, height_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t sum_ = 0;
    std::uint64_t version_ = 0;
    // With a cut-off: 0xFF for each pixel the mean counts, 0 for the others, and the sum over
    // the counted pixels, kept like the whole sum.
    std::vector<std::uint8_t> counted_;
    std::uint64_t countedPixels_ = 0;
    std::uint64_t countedSum_ = 0;
    struct Sizing {
        std::uint64_t brush = 0;
        int w = 0, h = 0;
        std::vector<std::uint8_t> alpha;
    } sized_;
};

}  // namespace pw
