#pragma once

#include <cstdint>

namespace pw {

// The host's pseudo-random source (xoshiro128**): the same seed gives the same run on every
// platform, which the standard distributions do not promise.
class Random {
  public:
    explicit Random(std::uint64_t seed = 0x5eed'0f'9a3eULL) { Seed(seed); }
    void Seed(std::uint64_t seed);

    // Uniform in [min, max], both ends included.
    float Range(float min, float max);
    // Uniform in [min, max); gives min when max <= min.
    int Range(int min, int max);
    // Uniform in [0, 1].
    float Value();
    std::uint32_t NextU32();

  private:
    std::uint32_t s_[4];
};

}  // namespace pw
