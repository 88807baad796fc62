// One message opened for the JSON form: the document as a window opens it, its tree built into
// the JSON model, the body pane given its first text, and then its line. A run opens one at a
// time, or one per worker thread: nothing here is shared between messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/dkim_check.h"
#include "containers/openpgp_reader.h"
#include "containers/smime_reader.h"
#include "tools/collected_status.h"
#include "tools/json_report.h"
#include "tools/json_tree.h"
#include "tools/message_source.h"
#include "tools/recorded_text_pane.h"
#include "viewer/body_view_logic.h"
#include "viewer/quorlen_doc.h"
#include "viewer/view_mode_flags.h"

namespace dump {

class JsonMessage {
  public:
    // `unnamedTextCodePage`: the code page of text that names no charset (0 for the default);
    // `smime` and `openPgp` read signed and encrypted messages and `keys` are the DKIM keys of
    // the run; they outlive the message. The analysis costs many times the rest of the line (type
    // sniffing, every link and indicator), so it joins the line only when `withAnalysis` asks for
    // it.
    JsonMessage(uint32_t unnamedTextCodePage, const quorlen::containers::SmimeReader& smime,
                const quorlen::containers::OpenPgpReader& openPgp,
                const quorlen::analysis::DkimKeys& keys, bool withAnalysis);
    ~JsonMessage();
    JsonMessage(const JsonMessage&) = delete;
    JsonMessage& operator=(const JsonMessage&) = delete;

    // Opens the message at `documentPath` and gives both views their initial update; false
    // with the status-line text of the failure in `reason`.
    bool Open(const std::u16string& documentPath, const MessageSource& source, std::string& reason);
    CQuorlenDoc& Document() { return *document_; }
    // The files --extract wrote, by index, for the line's attachments.
    void SetExtractedPaths(std::vector<std::string> paths) {
        report_->SetExtractedPaths(std::move(paths));
    }
    // Appends the message's line to `out`.
    void AppendLine(std::string& out, std::string_view file);

  private:
    uint32_t unnamedTextCodePage_;
    const quorlen::containers::SmimeReader& smime_;
    const quorlen::containers::OpenPgpReader& openPgp_;
    const quorlen::analysis::DkimKeys& keys_;
    bool withAnalysis_;
    std::unique_ptr<CQuorlenDoc> document_;
    std::unique_ptr<JsonReport> report_;
    JsonTree tree_;
    std::unique_ptr<RecordedTextPane> pane_;
    CollectedStatus status_;
    ViewModeFlags flags_;
    std::unique_ptr<BodyViewLogic> body_;
};

}  // namespace dump
