#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/headless/cpu_render_target.h"

namespace pw {

// A mask kept in memory that also remembers what was drawn into it since the page last heard,
// so the page can draw the same mask by replaying the strokes instead of receiving pixels.
// Ops (JSON): ["c", value] a clear, ["s", brushId, blend, [minX,minY,w,h, ...]] stamps in the
// mask's unit square.
class StreamedRenderTarget final : public RenderTarget {
  public:
    // Past this much unsent drawing the page is sent the whole mask instead.
    static constexpr std::size_t kMaxPendingBytes = 64 * 1024;

    StreamedRenderTarget(int width, int height);

    int width() const override { return pixels_.width(); }
    int height() const override { return pixels_.height(); }
    void Clear(float value) override;
    void DrawStamps(std::span<const MaskStamp> stamps, const MaskBrush& brush,
                    MaskBlend blend) override;
    float ReadMean() const override { return pixels_.ReadMean(); }
    float ReadPixel(int x, int y) const override { return pixels_.ReadPixel(x, y); }
    std::uint64_t version() const override { return pixels_.version(); }
    // Only what the mean counts; the page draws every pixel.
    void SetMeanCutOff(const Picture* source, float cutOff) override {
        pixels_.SetMeanCutOff(source, cutOff);
    }

    // Names this mask among all others of the process.
    std::uint64_t serial() const { return serial_; }
    // The ops since the last take, comma-separated; "" when nothing was drawn. False when too
    // much was drawn to replay: the whole mask must go instead.
    bool TakeOps(std::string& out);
    // The mask as runs of equal bytes: [value, count, value, count, ...], rows from the bottom.
    std::string Runs() const;
    // The brushes the ops used, by id: [width, height, "base64 alpha rows from the bottom"].
    const std::map<std::uint64_t, std::string>& brushes() const { return brushes_; }

  private:
    CpuRenderTarget pixels_;
    std::uint64_t serial_;
    std::string ops_;
    bool overflow_ = false;
    std::map<std::uint64_t, std::string> brushes_;
};

// The bytes in standard base64.
std::string Base64(const std::vector<std::uint8_t>& bytes);

}  // namespace pw
