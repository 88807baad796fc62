// Building hostile messages in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "codecs/mime_encode.h"
#include "datasource/buffer_data_source.h"

namespace hostile {

inline std::filesystem::path Fixture(std::string_view name) {
    return std::filesystem::path(QUORLEN_TEST_DATA) / "hostile" / name;
}

inline std::string Repeat(std::string_view piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) {
        out.append(piece);
    }
    return out;
}

// The head of a multipart/mixed message with the given boundary, up to its blank line.
inline std::string MultipartHead(std::string_view boundary) {
    return "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" +
           std::string(boundary) + "\"\r\n\r\n";
}

// A MIME codec that has scanned its own copy of the text.
struct Scanned {
    explicit Scanned(std::string text)
        : bytes(std::move(text)),
          source(bytes.data(), static_cast<int32_t>(bytes.size())),
          result(codec.ScanSource(&source)) {}

    int32_t ListLength() const {
        int32_t n = 0;
        for (const MimePart* record = codec.parts; record != nullptr; record = record->next) {
            ++n;
        }
        return n;
    }

    std::string bytes;
    CKV_BufferDataSource source;
    CKV_MimeEncode codec;
    int32_t result;
};

}  // namespace hostile
