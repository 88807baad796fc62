#include "tools/json_message.h"

#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "foundation/utf8.h"
#include "tools/analysis_json.h"
#include "viewer/tree_builder.h"

namespace dump {

JsonMessage::JsonMessage(uint32_t unnamedTextCodePage,
                         const quorlen::containers::SmimeReader& smime,
                         const quorlen::containers::OpenPgpReader& openPgp,
                         const quorlen::analysis::DkimKeys& keys, bool withAnalysis)
    : unnamedTextCodePage_(unnamedTextCodePage),
      smime_(smime),
      openPgp_(openPgp),
      keys_(keys),
      withAnalysis_(withAnalysis),
      document_(std::make_unique<CQuorlenDoc>()) {}

// The views go before the document they show.
JsonMessage::~JsonMessage() {
    body_.reset();
    pane_.reset();
}

bool JsonMessage::Open(const std::u16string& documentPath, const MessageSource& source,
                       std::string& reason) {
    document_->message.unnamedTextCodePage = unnamedTextCodePage_;
    CollectedStatus openStatus;
    if (!document_->OnOpenDocument(documentPath.c_str(), &openStatus)) {
        const std::u16string_view text =
            openStatus.Texts().empty()
                ? std::u16string_view(CKV_ERR::GetErrorString(quorlen::kCantOpenMessageSource))
                : std::u16string_view(openStatus.Texts().front());
        reason = quorlen::ToUtf8(text);
        return false;
    }
    // The header values as loaded: building the tree decodes them in place.
    report_ = std::make_unique<JsonReport>(document_->message, smime_, openPgp_);
    report_->LocateIn(document_->FileBytes(), document_->message);
    // The analysis reads the message as loaded, too.
    if (withAnalysis_) {
        std::string analysis;
        AppendAnalysisJson(quorlen::analysis::MessageAnalyzer::Analyze(document_->FileBytes(),
                                                                       document_->message, keys_),
                           analysis);
        report_->SetAnalysis(std::move(analysis));
    }
    MessageSource where = source;
    if (where.format != MessageSource::Format::Mbox) {
        where.length = document_->RawTextSizeBound();
    }
    report_->SetSource(where);

    // The initial update of both views, then the body pane becomes the active view. The tree
    // is built straight into the model the line is written from: no other window will ask
    // for it, so it is not recorded for one.
    TreeBuilder::Options treeOptions;
    treeOptions.smime = &smime_;
    treeOptions.ranges = report_->Ranges();
    TreeBuilder::Build(document_->message, tree_, treeOptions);
    pane_ = std::make_unique<RecordedTextPane>(*document_);
    body_ = std::make_unique<BodyViewLogic>(*document_, *pane_, status_, flags_);
    body_->OnInitialUpdate();
    body_->OnActivateView(true);
    return true;
}

void JsonMessage::AppendLine(std::string& out, std::string_view file) {
    report_->AppendLine(out, file, *document_, tree_, *body_, *pane_, status_);
}

}  // namespace dump
