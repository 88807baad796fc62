// The JSON form of one message: a single line holding the info attributes, every header field
// as it was read and as the tree decoded it, the tree, the attachments with their size and
// SHA-256 digest, and the text and HTML bodies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "message/message.h"
#include "tools/collected_status.h"
#include "tools/recorded_text_pane.h"
#include "viewer/body_view_logic.h"
#include "viewer/quorlen_doc.h"

namespace dump {

class JsonReport {
  public:
    // A header field's value as it was read (in the ANSI code page, as the raw view shows it)
    // and decoded, both UTF-8.
    struct FieldTexts {
        std::string raw;
        std::string decoded;
    };

    // Reads the header values as loaded: building the tree decodes them in place.
    explicit JsonReport(const CKV_Msg& message);

    // The line for `document` after the initial update of both views, with a line end. It
    // issues the Text and HTML commands on `body`, whose status texts go to `status`.
    std::string Line(std::string_view file, CQuorlenDoc& document, BodyViewLogic& body,
                     const RecordedTextPane& pane, CollectedStatus& status);

  private:
    std::vector<FieldTexts> fields_;  // in the order of the header list
};

}  // namespace dump
