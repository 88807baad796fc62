// The bytes of a part that the HTML body names by its Content-ID (a cid: address), decoded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "message/message.h"

class InlinePartReader {
  public:
    // A part larger than this, decoded, is not handed to the page.
    static constexpr size_t kMaxPartBytes = 32 * 1024 * 1024;

    // The decoded bytes of the attachment whose Content-ID is `contentId`; nothing when no
    // part has it, when it cannot be decoded whole, or when it is larger than kMaxPartBytes.
    static std::optional<std::string> Read(CKV_Msg& message, std::string_view contentId);
};
