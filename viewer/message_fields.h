// The header fields of a message, whole (unfolded, encoded words decoded), as the header pane
// and the printed pages show them, read in a character set the user picked where asked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "message/message.h"
#include "viewer/header_summary.h"

class MessageFields {
  public:
    // Every field in message order, or with `names` only those of these names (ASCII case
    // ignored): the others are read one at a time and not kept. With `codePage`, a value that
    // carries 8-bit bytes outside encoded words is read in that code page, as the bodies are
    // under the Character Set menu.
    static HeaderSummary::FieldList Read(const CKV_Msg& message,
                                         std::optional<uint32_t> codePage = std::nullopt,
                                         std::span<const std::string_view> names = {});
};
