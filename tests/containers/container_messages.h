// Messages that carry containers, for the tests of every layer that lists what they hold: a
// part attached in base64, and a message forwarded inside others.
#pragma once

#include <string>
#include <string_view>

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
        const std::string boundary = "f" + std::to_string(level);
        message = "Subject: Fwd " + std::to_string(level) +
                  "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=" + boundary +
                  "\r\n\r\n--" + boundary + "\r\n\r\nForwarded.\r\n--" + boundary +
                  "\r\nContent-Type: message/rfc822\r\n\r\n" + message + "\r\n--" + boundary +
                  "--\r\n";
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
