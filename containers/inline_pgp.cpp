#include "containers/inline_pgp.h"

#include <cstring>

namespace quorlen::containers {

namespace {

constexpr std::string_view kSignedBegin = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr std::string_view kSignatureBegin = "-----BEGIN PGP SIGNATURE-----";
constexpr std::string_view kSignatureEnd = "-----END PGP SIGNATURE-----";
constexpr std::string_view kMessageBegin = "-----BEGIN PGP MESSAGE-----";
constexpr std::string_view kMessageEnd = "-----END PGP MESSAGE-----";

// Where a line that starts with `marker` begins, from `from` on; npos when none does.
size_t LineStarting(std::string_view text, std::string_view marker, size_t from) {
    // memmem skips ahead by the marker's length; a search by its first byte stops at every
    // dash, which encoded text is full of.
    const auto find = [&](size_t at) {
        if (at >= text.size()) {
            return std::string_view::npos;
        }
        const void* hit = memmem(text.data() + at, text.size() - at, marker.data(), marker.size());
        return hit == nullptr ? std::string_view::npos
                              : static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    };
    for (size_t at = find(from); at != std::string_view::npos; at = find(at + 1)) {
        if (at == 0 || text[at - 1] == '\n') {
            return at;
        }
    }
    return std::string_view::npos;
}

// Just after the line end of the line at `at` (or the text's end).
size_t AfterLine(std::string_view text, size_t at) {
    const size_t end = text.find('\n', at);
    return end == std::string_view::npos ? text.size() : end + 1;
}

std::optional<InlinePgpBlock> BlockOf(std::string_view text, InlinePgpBlock::Kind kind,
                                      std::string_view begin, std::string_view end) {
    const size_t start = LineStarting(text, begin, 0);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    size_t from = start;
    if (kind == InlinePgpBlock::Kind::Signed) {
        from = LineStarting(text, kSignatureBegin, start);
        if (from == std::string_view::npos) {
            return std::nullopt;
        }
    }
    const size_t last = LineStarting(text, end, from);
    if (last == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t after = AfterLine(text, last);
    return InlinePgpBlock{kind, start, after, text.substr(start, after - start)};
}

}  // namespace

std::optional<InlinePgpBlock> InlinePgp::Find(std::string_view text) {
    std::optional<InlinePgpBlock> signedBlock =
        BlockOf(text, InlinePgpBlock::Kind::Signed, kSignedBegin, kSignatureEnd);
    std::optional<InlinePgpBlock> message =
        BlockOf(text, InlinePgpBlock::Kind::Encrypted, kMessageBegin, kMessageEnd);
    if (signedBlock && message) {
        return signedBlock->begin < message->begin ? signedBlock : message;
    }
    return signedBlock ? signedBlock : message;
}

std::string InlinePgp::SignedText(std::string_view clearSigned) {
    // The armour headers ("Hash: …") end at the first empty line after the BEGIN line.
    size_t at = AfterLine(clearSigned, 0);
    while (at < clearSigned.size()) {
        const size_t next = AfterLine(clearSigned, at);
        std::string_view line = clearSigned.substr(at, next - at);
        at = next;
        if (line == "\n" || line == "\r\n") {
            break;
        }
    }
    const size_t signature = LineStarting(clearSigned, kSignatureBegin, at);
    const std::string_view body = clearSigned.substr(
        at, (signature == std::string_view::npos ? clearSigned.size() : signature) - at);
    std::string text;
    text.reserve(body.size());
    for (size_t line = 0; line < body.size();) {
        const size_t next = AfterLine(body, line);
        std::string_view content = body.substr(line, next - line);
        // RFC 4880 §7.1: a line that starts with a dash was sent as "- " and that dash.
        if (content.starts_with("- ")) {
            content.remove_prefix(2);
        }
        text.append(content);
        line = next;
    }
    // The line end before the signature belongs to the armour, not to the text.
    if (text.ends_with("\r\n")) {
        text.resize(text.size() - 2);
    } else if (text.ends_with('\n')) {
        text.pop_back();
    }
    return text;
}

}  // namespace quorlen::containers
