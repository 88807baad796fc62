#include "containers/transfer_decoding.h"

#include <array>
#include <cstdint>

#include "foundation/text_helpers.h"

namespace quorlen::containers {

namespace {

constexpr int kNotBase64 = -1;

constexpr std::array<int8_t, 256> MakeBase64Table() {
    std::array<int8_t, 256> table{};
    table.fill(kNotBase64);
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    }
    return table;
}

constexpr std::array<int8_t, 256> kBase64 = MakeBase64Table();

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

std::string DecodeBase64(std::string_view text) {
    // Written through a pointer into room for the whole text: a container's attachment can be
    // megabytes, and a push per byte costs more than the decoding.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    char* to = out.data();
    uint32_t group = 0;
    int held = 0;
    for (const char c : text) {
        if (c == '=') {
            break;
        }
        const int value = kBase64[static_cast<unsigned char>(c)];
        if (value == kNotBase64) {
            continue;
        }
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++held == 4) {
            *to++ = static_cast<char>(group >> 16);
            *to++ = static_cast<char>(group >> 8);
            *to++ = static_cast<char>(group);
            group = 0;
            held = 0;
        }
    }
    // A short last group gives the whole bytes it holds: two characters one byte, three two.
    if (held >= 2) {
        group <<= 6 * (4 - held);
        *to++ = static_cast<char>(group >> 16);
        if (held == 3) {
            *to++ = static_cast<char>(group >> 8);
        }
    }
    out.resize(static_cast<size_t>(to - out.data()));
    return out;
}

std::string DecodeQuotedPrintable(std::string_view text) {
    // Decoding never lengthens a text: room for all of it is made once and written into.
    std::string out(text.size(), '\0');
    char* const to = out.data();
    size_t used = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '=') {
            to[used++] = c;
            ++i;
            continue;
        }
        // A soft line break: "=" then optional blanks then the line end.
        size_t after = i + 1;
        while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) {
            ++after;
        }
        if (after < text.size() && (text[after] == '\r' || text[after] == '\n')) {
            i = after + 1 +
                (text[after] == '\r' && after + 1 < text.size() && text[after + 1] == '\n');
            continue;
        }
        if (after == text.size()) {
            break;
        }
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            to[used++] = '=';
            ++i;
            continue;
        }
        to[used++] = static_cast<char>(high * 16 + low);
        i += 3;
    }
    out.resize(used);
    return out;
}

std::string DecodeTransfer(std::string_view encoding, std::string_view body) {
    const std::string name = AsciiLowered(encoding);
    if (name == "base64") {
        return DecodeBase64(body);
    }
    if (name == "quoted-printable") {
        return DecodeQuotedPrintable(body);
    }
    return std::string(body);
}

bool TransferChangesBytes(std::string_view encoding) {
    const std::string name = AsciiLowered(encoding);
    return name == "base64" || name == "quoted-printable";
}

}  // namespace quorlen::containers
