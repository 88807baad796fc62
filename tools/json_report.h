// The JSON form of one message: a single line holding the info attributes, every header field
// as it was read and as the tree decoded it, the tree, the attachments with their size and
// SHA-256 digest, the text and HTML bodies, and the containers found inside (signatures,
// invitations, cards).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/file_ranges.h"
#include "containers/openpgp_reader.h"
#include "containers/smime_reader.h"
#include "message/message.h"
#include "tools/collected_status.h"
#include "tools/json_tree.h"
#include "tools/message_source.h"
#include "tools/recorded_text_pane.h"
#include "viewer/body_view_logic.h"
#include "viewer/quorlen_doc.h"

namespace dump {

class JsonReport {
  public:
    // Reads the header values as loaded: building the tree decodes them in place.
    // `smime` and `openPgp` check and open the message's S/MIME and OpenPGP layers; they must
    // outlive the report.
    JsonReport(const CKV_Msg& message, const quorlen::containers::SmimeReader& smime,
               const quorlen::containers::OpenPgpReader& openPgp);

    // The line for `document` after the initial update of both views, the tree built into
    // `tree`, with a line end. It issues the Text and HTML commands on `body`, whose status
    // texts go to `status`.
    std::string Line(std::string_view file, CQuorlenDoc& document, const JsonTree& tree,
                     BodyViewLogic& body, const RecordedTextPane& pane, CollectedStatus& status);
    // The same line appended to `out`, whose room a run keeps from one message to the next.
    void AppendLine(std::string& out, std::string_view file, CQuorlenDoc& document,
                    const JsonTree& tree, BodyViewLogic& body, const RecordedTextPane& pane,
                    CollectedStatus& status);

    // The version of the line's layout, "schemaVersion" in every line; it grows when a member
    // changes meaning or goes, not when one is added.
    static constexpr int kSchemaVersion = 2;

    // Where the message came from, for the line's "source"; a file of its own when not set.
    void SetSource(const MessageSource& source) { source_ = source; }
    // The file each attachment was written to by --extract, by index (empty for one that was
    // not written whole); the line's attachments then carry a "path".
    void SetExtractedPaths(std::vector<std::string> paths) {
        extractedPaths_ = std::move(paths);
        extracted_ = true;
    }
    // Finds where each header field and attachment lies in `file`, the message's file as
    // stored; called before the tree is built, which rewrites the header records.
    void LocateIn(std::string_view file, CKV_Msg& message);
    // The ranges LocateIn found, for the tree's items; null before it is called.
    const quorlen::analysis::FileRanges* Ranges() const { return ranges_.get(); }

    // The "analysis" member of the line, as JSON text.
    void SetAnalysis(std::string analysisJson) { analysisJson_ = std::move(analysisJson); }

  private:
    std::string analysisJson_;
    std::unique_ptr<quorlen::analysis::FileRanges> ranges_;
    // The header values as loaded, in the order of the header list, and the code page the
    // header was in then.
    std::vector<std::string> rawValues_;
    uint32_t loadedCodePage_ = 0;
    MessageSource source_;
    std::vector<std::string> extractedPaths_;
    bool extracted_ = false;
    const quorlen::containers::SmimeReader& smime_;
    const quorlen::containers::OpenPgpReader& openPgp_;
};

}  // namespace dump
