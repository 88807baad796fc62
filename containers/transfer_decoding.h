// Content-Transfer-Encoding for the container readers: a part's body bytes as they were
// before base64 or quoted-printable (RFC 2045 §6), read leniently as real mail needs.
#pragma once

#include <string>
#include <string_view>

namespace quorlen::containers {

// The body decoded by `encoding` (any letter case; "base64", "quoted-printable", or anything
// else for the body as it stands). Base64 skips every byte outside its alphabet and stops at
// the first pad; quoted-printable keeps a malformed escape as written.
std::string DecodeTransfer(std::string_view encoding, std::string_view body);
// Whether DecodeTransfer changes a body of `encoding`: false where it hands the body back as it
// stands, so a reader may read the body where it lies.
bool TransferChangesBytes(std::string_view encoding);

std::string DecodeBase64(std::string_view text);
std::string DecodeQuotedPrintable(std::string_view text);

}  // namespace quorlen::containers
