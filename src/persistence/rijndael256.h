#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pw {

// Rijndael with a 256-bit block and a 256-bit key (14 rounds). This is not AES, whose block
// is fixed at 128 bits, so no maintained library offers it; the save file needs it.
// Table driven; the round keys for both directions are expanded once per key.
class Rijndael256 {
  public:
    static constexpr std::size_t kBlockSize = 32;
    static constexpr std::size_t kKeySize = 32;
    static constexpr int kRounds = 14;

    explicit Rijndael256(std::span<const std::uint8_t, kKeySize> key);
    ~Rijndael256();
    Rijndael256(const Rijndael256&) = delete;
    Rijndael256& operator=(const Rijndael256&) = delete;

    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

    // CBC with PKCS#7 padding: the result is 1 to 32 bytes longer than `plain`, a multiple of
    // the block size.
    std::vector<std::uint8_t> EncryptCbc(std::span<const std::uint8_t> plain,
                                         std::span<const std::uint8_t, kBlockSize> iv) const;

    // Inverse of EncryptCbc. Nothing when the length is not a positive multiple of the block
    // size, the padding is malformed, or memory runs out; never throws.
    std::optional<std::vector<std::uint8_t>> DecryptCbc(
        std::span<const std::uint8_t> cipher, std::span<const std::uint8_t, kBlockSize> iv) const;

  private:
    static constexpr std::size_t kScheduleWords = 8 * (kRounds + 1);
    // Encryption round keys, then the decryption ones in the order the equivalent inverse
    // cipher uses them (InvMixColumns already applied to the inner rounds).
    std::array<std::uint32_t, kScheduleWords> encryptKeys_{};
    std::array<std::uint32_t, kScheduleWords> decryptKeys_{};
};

}  // namespace pw
