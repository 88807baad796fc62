// Encoding of a header text as RFC 2047 encoded words (B or Q), folded one word per line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <utility>

#include "foundation/char_tables.h"
#include "foundation/result_codes.h"
#include "headerencoding/header_encoding.h"

namespace {

using namespace quorlen;

constexpr std::size_t kMaxCharsetNameLength = CKV_HeaderEncoding::kCharsetNameSize - 1;
// The especials of RFC 2047, none of which may appear in a word's character set name.
constexpr std::string_view kCharsetEspecials = "()<>[]@,;:\\\"/?.=";

// A character set name is a token: no especial, space, control character or byte above 127.
bool IsTokenText(std::string_view name) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte >= 127 || kCharsetEspecials.find(c) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}
constexpr std::string_view kFold = "\r\n ";
// B words carry 49 - C bytes each, C the length of the character set name.
constexpr std::size_t kBWordBytesPlusName = 49;
// A Q word takes no more bytes once it holds this many characters.
constexpr std::size_t kQWordClose = 71;

// The bytes that Q words carry as they are; every other byte becomes "=XY".
constexpr std::array<bool, 256> kQLiteral = [] {
    std::array<bool, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = true;
        table[c + 32] = true;
    }
    for (int c = '0'; c <= '9'; ++c) {
        table[c] = true;
    }
    for (const char c : std::string_view("#$%&()*+-./:<>`")) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

// Appends to a fixed buffer, never past its end, always leaving room for the terminator.
class BoundedWriter {
  public:
    explicit BoundedWriter(std::span<char> buffer) : buffer_(buffer) { buffer_[0] = '\0'; }

    void Put(std::string_view piece) {
        const std::size_t room = buffer_.size() - 1 - used_;
        const std::size_t count = piece.size() < room ? piece.size() : room;
        std::memcpy(buffer_.data() + used_, piece.data(), count);
        used_ += count;
        buffer_[used_] = '\0';
    }
    void Put(char ch) { Put(std::string_view(&ch, 1)); }

  private:
    std::span<char> buffer_;
    std::size_t used_ = 0;
};

// The output size for a text of `textLength` bytes and a name of `nameLength` characters:
// every word size below keeps B and Q output within it.
std::size_t EncodedSize(std::size_t textLength, std::size_t nameLength) {
    return ((3 * textLength) / (65 - nameLength)) * 75 + 151;
}

void WriteBase64(std::string_view chunk, BoundedWriter& out) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(chunk.data());
    for (std::size_t i = 0; i < chunk.size(); i += 3) {
        const int count = chunk.size() - i < 3 ? static_cast<int>(chunk.size() - i) : 3;
        const std::array<char, 4> group = EncodeBase64Group(bytes + i, count);
        out.Put(std::string_view(group.data(), group.size()));
    }
}

void WriteBWords(std::string_view text, std::string_view charset, BoundedWriter& out) {
    const std::size_t chunkSize = kBWordBytesPlusName - charset.size();
    for (std::size_t start = 0; start < text.size(); start += chunkSize) {
        if (start != 0) {
            out.Put(kFold);
        }
        out.Put("=?");
        out.Put(charset);
        out.Put("?B?");
        WriteBase64(text.substr(start, chunkSize), out);
        out.Put("?=");
    }
}

void WriteQWords(std::string_view text, std::string_view charset, BoundedWriter& out) {
    const std::size_t wordStartLength = charset.size() + 5;  // "=?", the name, "?Q?"
    std::size_t wordLength = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 0 || wordLength >= kQWordClose) {
            if (i != 0) {
                out.Put("?=");
                out.Put(kFold);
            }
            out.Put("=?");
            out.Put(charset);
            out.Put("?Q?");
            wordLength = wordStartLength;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        if (kQLiteral[byte]) {
            out.Put(static_cast<char>(byte));
            wordLength += 1;
        } else {
            const char escape[3] = {'=', kUpperHexDigits[byte >> 4], kUpperHexDigits[byte & 15]};
            out.Put(std::string_view(escape, 3));
            wordLength += 3;
        }
    }
    out.Put("?=");
}

}  // namespace

const char* CKV_HeaderEncoding::EncodeWords(const char* text, const char* charset, int32_t useQ) {
    if (text == nullptr || charset == nullptr || *text == '\0' || *charset == '\0') {
        return Fail(kInvalidParameterValue);
    }
    const std::string_view name(charset);
    if (!IsTokenText(name)) {
        return Fail(kInvalidCharsetCharacter);
    }
    if (name.size() > kMaxCharsetNameLength) {
        return Fail(kCharsetNameTooBig);
    }
    const std::string_view input(text);
    const std::size_t size = EncodedSize(input.size(), name.size());
    // The new buffer replaces the old one only once it exists, so a failure keeps the old one.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer) {
        return Fail(kOutOfMemory);
    }
    BoundedWriter out(std::span<char>(buffer.get(), size));
    if (useQ != 0) {
        WriteQWords(input, name, out);
    } else {
        WriteBWords(input, name, out);
    }
    encodeBuffer = std::move(buffer);
    return encodeBuffer.get();
}
