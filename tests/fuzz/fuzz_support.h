// Helpers shared by the fuzz targets.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "datasource/data_source.h"

namespace fuzz {

// A destination that takes every byte and only counts them, so extraction of any size costs no
// memory.
class CountingSink : public CKV_DataSource {
  public:
    uint64_t written = 0;

    std::unique_ptr<CKV_DataSource> Clone() override { return std::make_unique<CountingSink>(); }
    int32_t Open(int32_t) override { return 0; }
    int32_t Close() override { return 0; }
    int32_t ReadLine(char* buffer, int32_t size) override {
        if (buffer != nullptr && size > 0) {
            buffer[0] = 0;
        }
        return 0;
    }
    int32_t WriteLine(const char* text) override {
        if (text == nullptr) {
            return -1;
        }
        const auto n = static_cast<int32_t>(std::strlen(text));
        written += static_cast<uint64_t>(n);
        return n;
    }
    int32_t Read(char*, uint32_t) override { return 0; }
    int32_t Write(const char* buffer, uint32_t count) override {
        if (buffer == nullptr) {
            return -1;
        }
        written += count;
        return static_cast<int32_t>(count);
    }
    int32_t Seek(int32_t, int32_t) override { return 0; }
};

// The input as a NUL-terminated text (bytes after an embedded NUL are cut by the C APIs).
inline std::string AsText(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Takes a small integer off the front of the input.
inline uint32_t TakeByte(const uint8_t*& data, size_t& size) {
    if (size == 0) {
        return 0;
    }
    const uint32_t value = *data;
    ++data;
    --size;
    return value;
}

}  // namespace fuzz
