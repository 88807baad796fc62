// The attributes of a loaded message that --info prints and the JSON form carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "message/message.h"

namespace dump {

class MessageInfo {
  public:
    struct CharsetRow {
        std::u16string name;
        int32_t codePage = 0;
        int32_t gdiCharset = 0;
    };

    explicit MessageInfo(CKV_Msg& message);

    // One "name: value" line each, in their fixed order, control characters escaped as in the
    // tree; an empty value leaves nothing after ": ".
    std::string Lines() const;

    // The names as the viewer shows them: converted with the ANSI code page.
    std::u16string charsetName;
    std::optional<CharsetRow> charsetInfo;
    std::u16string textCharsetName;
    std::u16string htmlCharsetName;
    std::u16string headerCharsetName;
    int32_t selectedCodec = 0;
    int32_t decodedByCodec = 0;
    int32_t hasHtmlBody = 0;
    int32_t attachmentCount = 0;  // of the codec that the tree lists attachments from
};

// A narrow text of the message (a name, a raw header value) as the viewer shows such texts:
// converted with the ANSI code page.
std::u16string AnsiText(const char* narrow);

}  // namespace dump
