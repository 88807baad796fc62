// Pieces of the generated messages the benchmarks read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace quorlen::bench {

// The same bytes on every run.
inline std::string RandomBytes(std::size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random());
    }
    return bytes;
}

// One "begin" ... "end" block of the bytes, 45 bytes to a line.
inline std::string Uuencode(const std::string& bytes) {
    auto c = [](uint32_t v) { return static_cast<char>(v == 0 ? '`' : v + 32); };
    std::string out = "begin 644 big.bin\r\n";
    for (std::size_t i = 0; i < bytes.size(); i += 45) {
        const std::size_t n = std::min<std::size_t>(45, bytes.size() - i);
        out += c(static_cast<uint32_t>(n));
        for (std::size_t j = 0; j < n; j += 3) {
            uint32_t v = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                v = v << 8 | (j + k < n ? static_cast<uint8_t>(bytes[i + j + k]) : 0u);
            }
            out += c(v >> 18 & 63);
            out += c(v >> 12 & 63);
            out += c(v >> 6 & 63);
            out += c(v & 63);
        }
        out += "\r\n";
    }
    return out + "`\r\nend\r\n";
}

}  // namespace quorlen::bench
