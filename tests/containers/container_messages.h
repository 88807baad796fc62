// Messages that carry containers, for the tests of every layer that lists what they hold: a
// part attached in base64, and a message forwarded inside others.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "tests/containers/smime_fixture.h"

namespace quorlen::test {

// A message of a line of text and one attachment of `type`, named `name` when it has one.
inline std::string MessageWithAttachment(std::string_view subject, std::string_view type,
                                         std::string_view name, std::string_view bytes) {
    std::string message = "Subject: " + std::string(subject) +
                          "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; "
                          "boundary=a\r\n\r\n--a\r\nContent-Type: text/plain\r\n\r\nAttached."
                          "\r\n--a\r\nContent-Type: " +
                          std::string(type);
    if (!name.empty()) {
        message += "; name=\"" + std::string(name) + "\"";
    }
    return message + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(bytes) +
           "--a--\r\n";
}

// `message` forwarded `levels` times, each forward carrying the one before it as an unnamed
// message/rfc822 part; the outermost is "Fwd 1", the one inside it "Fwd 2", and so on.
inline std::string Forwarded(std::string message, int levels) {
    for (int level = levels; level >= 1; --level) {
        std::string boundary(1, 'f');
        boundary += std::to_string(level);
        std::string outer;
        outer.reserve(message.size() + 256);
        outer.append("Subject: Fwd ").append(std::to_string(level));
        outer.append("\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=");
        outer.append(boundary).append("\r\n\r\n--").append(boundary);
        outer.append("\r\n\r\nForwarded.\r\n--").append(boundary);
        outer.append("\r\nContent-Type: message/rfc822\r\n\r\n").append(message);
        outer.append("\r\n--").append(boundary).append("--\r\n");
        message = std::move(outer);
    }
    return message;
}

// Bytes of every value, `size` long: a file whose change would show.
inline std::string BinaryBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    }
    return bytes;
}

}  // namespace quorlen::test
