// SHA-256 (FIPS 180-4) over bytes handed in pieces, for the attachment digests of the JSON form.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dump {

class Sha256 {
  public:
    Sha256();
    void Update(std::string_view bytes);
    // The digest as 64 lower-case hexadecimal digits; the object starts afresh afterwards.
    std::string HexDigest();

  private:
    void Reset();
    void Compress(const unsigned char* block);

    std::array<uint32_t, 8> state_{};
    std::array<unsigned char, 64> block_{};
    size_t held_ = 0;      // bytes of block_ in use
    uint64_t length_ = 0;  // bytes hashed so far
};

}  // namespace dump
