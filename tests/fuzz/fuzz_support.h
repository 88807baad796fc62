// Helpers shared by the fuzz targets.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "datasource/data_source.h"
#include "tests/support/data_sources.h"
#include "tests/support/temp_files.h"

namespace fuzz {

using quorlen::test::CountingSink;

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

// The scratch file of a run for targets that read inputs by path: in memory-backed storage when
// there is one, removed when the run ends.
inline const std::filesystem::path& ScratchFile() {
    static const quorlen::test::TempDir folder(access("/dev/shm", W_OK) == 0
                                                   ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path());
    static const std::filesystem::path file = folder.Path("input.eml");
    return file;
}

// Puts the input into the scratch file; a run that cannot write it is no test at all.
inline void WriteScratch(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);
}

}  // namespace fuzz
