// Helpers shared by the fuzz targets.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "datasource/data_source.h"
#include "tests/support/data_sources.h"

namespace fuzz {

using support::CountingSink;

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
