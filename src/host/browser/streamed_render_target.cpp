/*
 * Draws each change into an in-memory mask and also records it as JSON text that a page can
 * replay. Clears and stamps append to one pending list, which a take hands over and empties. When
 * the list grows too long it is dropped, and the caller must send the pixel runs instead. Brush
 * pictures are kept apart from the list and survive a take.
 */
#include "host/browser/streamed_render_target.h"

#include <openssl/evp.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>

namespace pw {
namespace {

// Pre-incremented, so the first mask gets 1 and 0 stays free to mean no mask.
std::atomic<std::uint64_t> g_serial{0};

// A hundred-thousandth of the mask: finer than any mask's pixel.
void Unit(std::string& out, float v) {
    // For example, 0.123456 becomes 0.12346. The zero test below turns -0 into 0, which would
    // otherwise be written as "-0".
    const float r = std::round(v * 100000.0f) / 100000.0f;
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, r == 0.0f ? 0.0f : r).ptr;
    out.append(buf, end);
}

// Brushes without an id of their own are told apart by their pixels.
std::uint64_t BrushKey(const MaskBrush& brush) {
    if (brush.id != 0) {
        return brush.id;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(brush.alpha.data()),
                                 brush.alpha.size());
    // The size is mixed in so that equal bytes in another shape, such as 4 by 16 and 8 by 8, get
    // different keys.
    const std::uint64_t h = std::hash<std::string_view>{}(bytes) ^
                            (static_cast<std::uint64_t>(brush.width) << 32) ^
                            static_cast<std::uint64_t>(brush.height);
    // The top bit keeps the key from being 0 and apart from any id below 2^63.
    return h | (std::uint64_t{1} << 63);
}

}  // namespace

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    // Four characters for every three bytes begun: 64 bytes give 4 * 22 = 88. The encoder also
    // writes a closing NUL, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

StreamedRenderTarget::StreamedRenderTarget(int width, int height)
    : pixels_(width, height), serial_(++g_serial) {}

void StreamedRenderTarget::Clear(float value) {
    pixels_.Clear(value);
    // Whatever came before is covered by the clear.
    ops_.clear();
    // The clear alone reproduces the mask, so an earlier overflow no longer matters.
    overflow_ = false;
    ops_ += "[\"c\",";
    Unit(ops_, value);
    ops_ += ']';
}

void StreamedRenderTarget::DrawStamps(std::span<const MaskStamp> stamps, const MaskBrush& brush,
                                      MaskBlend blend) {
    pixels_.DrawStamps(stamps, brush, blend);
    // The pixels are already drawn by now. After an overflow nothing more is recorded until a take
    // or a clear.
    if (stamps.empty() || overflow_) {
        return;
    }
    const std::uint64_t key = BrushKey(brush);
    if (!brushes_.contains(key)) {
        brushes_[key] = "[" + std::to_string(brush.width) + "," + std::to_string(brush.height) +
                        ",\"" + Base64(brush.alpha) + "\"]";
    }
    if (!ops_.empty()) {
        ops_ += ',';
    }
    // The key goes as a string because a JSON reader that uses doubles loses exactness above 2^53.
    ops_ +=
        "[\"s\",\"" + std::to_string(key) + "\"," + std::to_string(static_cast<int>(blend)) + ",[";
    bool first = true;
    for (const MaskStamp& s : stamps) {
        for (float v : {s.min.x, s.min.y, s.size.x, s.size.y}) {
            if (!first) {
                ops_ += ',';
            }
            first = false;
            Unit(ops_, v);
        }
    }
    ops_ += "]]";
    if (ops_.size() > kMaxPendingBytes) {
        ops_.clear();
        overflow_ = true;
    }
}

bool StreamedRenderTarget::TakeOps(std::string& out) {
    // The swap leaves the caller's old text in the list, hence the clear after it.
    out.swap(ops_);
    ops_.clear();
    const bool replayable = !overflow_;
    overflow_ = false;
    return replayable;
}

std::string StreamedRenderTarget::Runs() const {
    const auto& px = pixels_.pixels();
    std::string out = "[";
    std::size_t i = 0;
    while (i < px.size()) {
        // Finds the end of the run: bytes 0, 0, 0, 255 give [0,3,255,1].
        std::size_t j = i + 1;
        while (j < px.size() && px[j] == px[i]) {
            ++j;
        }
        if (i > 0) {
            out += ',';
        }
        out += std::to_string(px[i]) + "," + std::to_string(j - i);
        i = j;
    }
    out += ']';
    return out;
}

}  // namespace pw
