// The offline analysis of one message: where it came from (the Received chain), what servers claim
// about its authentication, what was checked here (DKIM body hashes, signatures against keys the
// user supplies, alignment), whether its senders agree, every link and indicator, what it would
// fetch, and what its attachments are. The viewer's Analysis pane and quorlen-dump --analysis show
// this one model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/attachment_triage.h"
#include "analysis/auth_results.h"
#include "analysis/dkim_check.h"
#include "analysis/finding.h"
#include "analysis/link_finder.h"
#include "analysis/received_chain.h"

class CKV_Msg;

namespace quorlen::analysis {

struct MailAddress {
    std::string field;    // "From", "Reply-To", …
    std::string display;  // the display name, encoded words decoded, UTF-8
    std::string address;
    std::string domain;  // lower case
};

struct AlignmentCheck {
    std::string domain;    // DKIM d= or the SPF domain
    std::string source;    // "dkim", "return-path", "smtp.mailfrom (claimed)", …
    bool relaxed = false;  // same registrable domain as From
    bool strict = false;   // the very same name as From
    std::string standing;  // what backs the domain: the DKIM answers, or the claimed SPF result
};

struct Alignment {
    std::string fromDomain;
    std::string fromOrganizationalDomain;
    std::vector<AlignmentCheck> dkim;
    std::vector<AlignmentCheck> spf;
    // The DMARC policy itself is a DNS record: never looked up here.
    std::string policy = "needs DNS";
};

struct ArcSet {
    int32_t instance = 0;
    std::string chainValidation;  // cv= of its ARC-Seal
    bool hasSeal = false;
    bool hasMessageSignature = false;
    bool hasResults = false;
    std::optional<DkimCheck> messageSignature;
    // The seal verified against a supplied key over the sets up to this one; none when a set up
    // to it lacks a field.
    std::optional<DkimCheck> seal;
    // Where the set's fields stand among the header fields (their indexes, top first).
    std::size_t resultsField = 0;
    std::size_t messageSignatureField = 0;
    std::size_t sealField = 0;
};

struct ArcChain {
    std::vector<ArcSet> sets;  // by instance, 1 first
    // "none", "complete" or what is wrong with its structure.
    std::string structure = "none";
    // The chain judged here: "none" (no sets), "pass" (structure whole, every seal and the
    // newest message signature verified), "fail" (a broken structure, cv=fail, a seal or the
    // newest message signature that does not verify), "not verified: no key" when a key is
    // missing for what is left, else "not verified" (a key error, an algorithm not known
    // here); `detail` says why.
    std::string chain = "none";
    std::string detail;
};

struct TrackingHost {
    std::string host;
    std::string domain;
    std::vector<std::string> urls;
    bool pixel = false;                // a 1×1 or hidden image
    std::vector<std::string> reasons;  // why it looks like tracking
};

struct Indicator {
    std::string value;
    std::vector<std::string> where;
};

struct Indicators {
    std::vector<Indicator> urls;
    std::vector<Indicator> domains;
    std::vector<Indicator> ips;
    std::vector<Indicator> emails;
    std::vector<Indicator> hashes;
};

struct MessageAnalysis {
    uint64_t fileSize = 0;
    std::string fileSha256;
    ReceivedChain received;
    std::vector<AuthResultsField> authenticationResults;
    std::vector<ReceivedSpf> receivedSpf;
    std::vector<DkimCheck> dkim;
    int32_t uncheckedSignatures = 0;  // DKIM-Signature fields past the most checked
    ArcChain arc;
    Alignment alignment;
    std::vector<MailAddress> addresses;
    std::string messageIdDomain;
    bool listOrNotification = false;  // List-Id, a bulk Precedence or a calendar message
    std::vector<Finding> warnings;
    std::vector<Link> links;
    std::vector<TrackingHost> tracking;
    Indicators indicators;
    std::vector<AttachmentReport> attachments;
    // Attachments and links past the most that are read, counted but not read.
    int32_t attachmentsOmitted = 0;
    int32_t linksOmitted = 0;
};

class MessageAnalyzer {
  public:
    // The most links kept: a page of a million links tells no more than its first ones.
    static constexpr std::size_t kMaxLinks = 5000;

    // Analyses the message stored as `file` (the bytes as they are on disk), loaded into
    // `message` (its bodies and attachments). Nothing touches the network; `keys` are the DKIM
    // keys the user supplied.
    static MessageAnalysis Analyze(std::string_view file, CKV_Msg& message, const DkimKeys& keys);

    // The addresses of one address field value ("Name <a@b>, c@d").
    static std::vector<MailAddress> ParseAddresses(std::string_view field, std::string_view value);
};

}  // namespace quorlen::analysis
