#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/host_object.h"

namespace pw {

// A brush picture: its alpha, row by row from the bottom, 0..255.
struct MaskBrush {
    // Names the picture for render targets that keep it resized; 0 keeps nothing.
    std::uint64_t id = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;

    // A hard-edged disc, the usual finger brush.
    static MaskBrush Disc(int diameter);
    // An id no other brush has; give it to a brush whose pixels are final.
    static std::uint64_t NextId();
};

// What the host knows of a picture's pixels: its size and alpha, row by row from the bottom,
// 0..255.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;

    // The alpha (0..1) nearest to a texture coordinate, (0, 0) being the lower-left corner;
    // 0 outside the picture or for a picture without pixels.
    float AlphaAt(float u, float v) const;
};

// How a stamp's alpha meets the mask: added (uncovering) or taken away (covering again).
enum class MaskBlend : std::int32_t { Add = 0, ReverseSubtract = 2 };

// A brush stamp in mask coordinates: the unit square is the whole mask, (0, 0) its lower-left.
struct MaskStamp {
    Vec2 min;
    Vec2 size;
};

// An off-screen single-channel render target: 0 is still covered, 1 scratched away. What the
// scratch surfaces draw into and measure.
class RenderTarget {
  public:
    virtual ~RenderTarget() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Every pixel to `value` (0..1).
    virtual void Clear(float value) = 0;
    // Draws the stamps one after the other with the brush, blended into the mask.
    virtual void DrawStamps(std::span<const MaskStamp> stamps, const MaskBrush& brush,
                            MaskBlend blend) = 0;
    // The mask reduced to its mean, as a 1 x 1 read-back sees it.
    virtual float ReadMean() const = 0;
    // One pixel (0..1), for checks.
    virtual float ReadPixel(int x, int y) const = 0;
    // Grows whenever the mask's content may have changed.
    virtual std::uint64_t version() const = 0;
    // From now on the mean counts only the pixels where `source`, stretched over the mask, is
    // at least `cutOff` opaque: the clear parts of a surface picture are nothing to scratch.
    // None, or a picture without such a pixel, counts every pixel again.
    virtual void SetMeanCutOff(const Picture* source, float cutOff) = 0;
};

}  // namespace pw
