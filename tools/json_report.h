// The JSON form of one message: a single line holding the info attributes, every header field
// as it was read and as the tree decoded it, the tree, the attachments with their size and
// SHA-256 digest, and the text and HTML bodies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "message/message.h"
#include "tools/collected_status.h"
#include "tools/json_tree.h"
#include "tools/recorded_text_pane.h"
#include "viewer/body_view_logic.h"
#include "viewer/quorlen_doc.h"

namespace dump {

class JsonReport {
  public:
    // Reads the header values as loaded: building the tree decodes them in place.
    explicit JsonReport(const CKV_Msg& message);

    // The line for `document` after the initial update of both views, the tree built into
    // `tree`, with a line end. It issues the Text and HTML commands on `body`, whose status
    // texts go to `status`.
    std::string Line(std::string_view file, CQuorlenDoc& document, const JsonTree& tree,
                     BodyViewLogic& body, const RecordedTextPane& pane, CollectedStatus& status);

  private:
    // The header values as loaded, in the order of the header list, and the code page the
    // header was in then.
    std::vector<std::string> rawValues_;
    uint32_t loadedCodePage_ = 0;
};

}  // namespace dump
