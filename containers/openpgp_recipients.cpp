#include "containers/openpgp_recipients.h"

#include <cstdint>
#include <optional>

#include "containers/transfer_decoding.h"

namespace quorlen::containers {

namespace {

constexpr std::string_view kArmorBegin = "-----BEGIN PGP MESSAGE-----";

enum Tag : unsigned {
    kPublicKeySessionKey = 1,
    kSymmetricSessionKey = 3,
    kEncryptedData = 9,
    kMarker = 10,
    kEncryptedIntegrityData = 18,
    kAeadEncryptedData = 20,
};

// The line `text` starts with, without its line end, and the rest after it.
std::string_view TakeLine(std::string_view& text) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The packets of the armor's body (RFC 4880 §6.2): after the header lines and the blank line
// that ends them, up to the checksum line or the end line. None when there is no armor.
std::optional<std::string> Dearmored(std::string_view text) {
    std::string_view rest = text;
    for (;;) {
        if (rest.empty()) {
            return std::nullopt;
        }
        if (TakeLine(rest).starts_with(kArmorBegin)) {
            break;
        }
    }
    // Header lines ("Version: …") up to a blank line; a line without a colon is no header
    // (colons are not base64) but the body begun without the blank line.
    std::string base64;
    while (!rest.empty()) {
        const std::string_view line = TakeLine(rest);
        if (IsBlank(line)) {
            break;
        }
        if (line.find(':') == std::string_view::npos) {
            if (!line.starts_with('=') && !line.starts_with("-----")) {
                base64.append(line);
            }
            break;
        }
    }
    while (!rest.empty()) {
        const std::string_view line = TakeLine(rest);
        if (line.starts_with('=') || line.starts_with("-----")) {
            break;
        }
        base64.append(line);
    }
    return DecodeBase64(base64);
}

struct Packet {
    unsigned tag = 0;
    std::string_view body;
};

// The packet at the head of `bytes` (RFC 4880 §4.2), taken from it; none when the head is not
// a packet whose whole length is known and present.
std::optional<Packet> TakePacket(std::string_view& bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t head = byte(0);
    if ((head & 0x80) == 0) {
        return std::nullopt;
    }
    Packet packet;
    size_t header = 1;
    uint64_t length = 0;
    if ((head & 0x40) != 0) {
        packet.tag = head & 0x3F;
        if (bytes.size() < 2) {
            return std::nullopt;
        }
        const uint8_t first = byte(1);
        if (first < 192) {
            length = first;
            header = 2;
        } else if (first < 224) {
            if (bytes.size() < 3) {
                return std::nullopt;
            }
            length = ((uint64_t{first} - 192) << 8) + byte(2) + 192;
            header = 3;
        } else if (first == 255) {
            if (bytes.size() < 6) {
                return std::nullopt;
            }
            length = (uint64_t{byte(2)} << 24) | (uint64_t{byte(3)} << 16) |
                     (uint64_t{byte(4)} << 8) | byte(5);
            header = 6;
        } else {
            // A partial length: only the data packets after the session keys use one.
            bytes = {};
            return packet;
        }
    } else {
        packet.tag = (head >> 2) & 0x0F;
        const unsigned type = head & 0x03;
        if (type == 3) {
            bytes = {};  // indeterminate: the rest of the message
            return packet;
        }
        const size_t size = size_t{1} << type;
        if (bytes.size() < 1 + size) {
            return std::nullopt;
        }
        for (size_t i = 0; i < size; ++i) {
            length = (length << 8) | byte(1 + i);
        }
        header = 1 + size;
    }
    if (length > bytes.size() - header) {
        return std::nullopt;
    }
    packet.body = bytes.substr(header, static_cast<size_t>(length));
    bytes.remove_prefix(header + static_cast<size_t>(length));
    return packet;
}

std::string HexUpper(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto value = static_cast<uint8_t>(c);
        out.push_back(kDigits[value >> 4]);
        out.push_back(kDigits[value & 0x0F]);
    }
    return out;
}

}  // namespace

OpenPgpRecipients OpenPgpRecipients::Read(std::string_view message) {
    OpenPgpRecipients out;
    std::optional<std::string> armored = Dearmored(message);
    std::string_view bytes = armored ? std::string_view(*armored) : message;
    if (bytes.empty() || (static_cast<uint8_t>(bytes[0]) & 0x80) == 0) {
        // Armor around something that is no packet; without armor, text gpg may still read.
        out.reading = armored ? Reading::NotOpenPgp : Reading::Unknown;
        return out;
    }
    for (;;) {
        const std::optional<Packet> packet = TakePacket(bytes);
        if (!packet) {
            return out;  // Unknown
        }
        switch (packet->tag) {
            case kPublicKeySessionKey:
                // Version 3: the version, then the key id of the recipient's key.
                if (packet->body.size() < 9 || packet->body[0] != 3) {
                    return out;
                }
                out.keyIds.push_back(HexUpper(packet->body.substr(1, 8)));
                break;
            case kSymmetricSessionKey:
                out.passphrase = true;
                break;
            case kMarker:
                break;
            case kEncryptedData:
            case kEncryptedIntegrityData:
            case kAeadEncryptedData:
                if (out.keyIds.empty() && !out.passphrase) {
                    return out;
                }
                out.reading = Reading::Listed;
                return out;
            default:
                return out;
        }
    }
}

}  // namespace quorlen::containers
