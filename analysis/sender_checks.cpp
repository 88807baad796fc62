/*
 * Compares the names in an analysed message and appends a finding for each rule that strikes. Run
 * takes the first From address as the reference and gives up early without one, since the later
 * rules need it. It then goes through the address fields, the DKIM, ARC and alignment results, the
 * claimed authentication results and the links, in that order. The analysis is only read, and
 * findings already in the caller's list stay.
 */
#include "analysis/sender_checks.h"

#include <string>

#include "analysis/domain_names.h"
#include "analysis/link_finder.h"
#include "analysis/message_analysis.h"
#include "analysis/raw_header.h"

namespace quorlen::analysis {

namespace {

// The pointer leads into `analysis.addresses` and holds only as long as that list is unchanged;
// null means the field gave no address.
const MailAddress* First(const MessageAnalysis& analysis, std::string_view field) {
    for (const MailAddress& address : analysis.addresses) {
        if (EqualsIgnoringCase(address.field, field)) {
            return &address;
        }
    }
    return nullptr;
}

// An empty domain on either side counts as different, not as unknown. Callers that want no finding
// for a missing domain must test for it first, as CompareWithFrom does.
bool SameOrganization(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && RegistrableDomain(a) == RegistrableDomain(b);
}

// A list or a notification lowers what would be high to low: rewriting is their business.
Level Tempered(const MessageAnalysis& analysis, Level level) {
    // Relies on the levels being declared in rising order. Medium and above become Low; lower ones
    // pass unchanged.
    if (analysis.listOrNotification && level >= Level::Medium) {
        return Level::Low;
    }
    return level;
}

void Add(std::vector<Finding>& out, Level level, std::string rule, std::vector<std::string> values,
         std::string text) {
    out.push_back(Finding{level, std::move(rule), std::move(values), std::move(text)});
}

// Looks at every address of the field, so a Reply-To with several foreign addresses yields one
// finding for each.
void CompareWithFrom(const MessageAnalysis& analysis, const MailAddress& from,
                     std::string_view field, Level level, std::vector<Finding>& out) {
    for (const MailAddress& other : analysis.addresses) {
        // An address without a domain gives nothing to compare, and SameOrganization would call it
        // different.
        if (!EqualsIgnoringCase(other.field, field) || other.domain.empty()) {
            continue;
        }
        if (!SameOrganization(other.domain, from.domain)) {
            // The rule name is built from the field: "Reply-To" gives "reply-to-domain-differs".
            // Changing the field text passed in changes the rule name.
            std::string rule = LowerAscii(field) + "-domain-differs";
            Add(out, Tempered(analysis, level), rule, {from.address, other.address},
                std::string(field) + " (" + other.address + ") is in another domain than From (" +
                    from.address + ")");
        }
    }
}

void CheckDisplayName(const MessageAnalysis& analysis, const MailAddress& address,
                      std::vector<Finding>& out) {
    if (address.display.empty()) {
        return;
    }
    const std::size_t at = address.display.find('@');
    if (at != std::string::npos) {
        // The address the name spells, cut out of the words around it.
        std::size_t start = address.display.find_last_of(" <(\"'", at);
        // Without a delimiter before the "@" the address starts the name. For `Ann <a@b>` the "@"
        // is at 6, so start is 5, end is 8 and the cut gives "a@b".
        start = start == std::string::npos ? 0 : start + 1;
        std::size_t end = address.display.find_first_of(" >)\"'", at);
        end = end == std::string::npos ? address.display.size() : end;
        const std::string shown = address.display.substr(start, end - start);
        if (!EqualsIgnoringCase(shown, address.address)) {
            Add(out, Tempered(analysis, Level::High), "display-name-address",
                {address.display, address.address},
                "the display name of " + address.field + " shows the address " + shown +
                    " but the message is from " + address.address);
        }
        // Returns even when the addresses agree, so a name holding an "@" is never also judged as
        // a host name.
        return;
    }
    const std::string host = LinkFinder::HostShownBy(address.display);
    if (!host.empty() && !SameOrganization(host, address.domain)) {
        Add(out, Tempered(analysis, Level::Medium), "display-name-domain",
            {address.display, address.address},
            "the display name of " + address.field + " names " + host + " but the address is in " +
                address.domain);
    }
}

// Converts to ASCII first and back from there, so both forms come from one spelling. They differ
// only when the domain has an international label. One address can raise both findings.
void CheckInternationalName(const MessageAnalysis& analysis, const MailAddress& address,
                            std::vector<Finding>& out) {
    const std::string ascii = AsciiDomain(address.domain);
    const std::string unicode = UnicodeDomain(ascii);
    if (ascii != unicode) {
        // Low and not tempered: an international domain is a notice in itself, while mixed scripts
        // below weigh more.
        Add(out, Level::Low, "international-domain", {unicode, ascii},
            address.field + " is in an international domain: " + unicode + " is written " + ascii);
    }
    if (MixesScripts(unicode)) {
        Add(out, Tempered(analysis, Level::High), "mixed-script-domain", {unicode, ascii},
            "a label of " + unicode + " mixes scripts, as names that imitate others do");
    }
}

}  // namespace

void SenderChecks::Run(const MessageAnalysis& analysis, std::vector<Finding>& out) {
    const MailAddress* from = First(analysis, "From");
    int fromCount = 0;
    for (const MailAddress& address : analysis.addresses) {
        // Counts addresses, not fields, so one From field with two addresses gives 2.
        fromCount += EqualsIgnoringCase(address.field, "From") ? 1 : 0;
    }
    if (from == nullptr) {
        Add(out, Level::Medium, "no-from", {}, "the message has no From address");
        // Everything below dereferences `from`, so this return must stay ahead of it.
        return;
    }
    if (fromCount > 1 && First(analysis, "Sender") == nullptr) {
        Add(out, Level::Medium, "several-from-without-sender", {from->address},
            "From holds several addresses and no Sender says which one sent it");
    }
    // Reply-To weighs most because it decides where an answer goes; a differing Return-Path or
    // Sender is only Low.
    CompareWithFrom(analysis, *from, "Reply-To", Level::High, out);
    CompareWithFrom(analysis, *from, "Return-Path", Level::Low, out);
    CompareWithFrom(analysis, *from, "Sender", Level::Low, out);
    // The empty test is needed because SameOrganization would report a missing Message-ID domain
    // as a difference.
    if (!analysis.messageIdDomain.empty() &&
        !SameOrganization(analysis.messageIdDomain, from->domain)) {
        Add(out, Level::Info, "message-id-domain-differs", {from->domain, analysis.messageIdDomain},
            "the Message-ID was made in " + analysis.messageIdDomain + ", not in the From domain " +
                from->domain);
    }
    for (const MailAddress& address : analysis.addresses) {
        // Return-Path was compared above but is left out here, as are the addresses of other
        // fields.
        if (EqualsIgnoringCase(address.field, "From") ||
            EqualsIgnoringCase(address.field, "Reply-To") ||
            EqualsIgnoringCase(address.field, "Sender")) {
            CheckDisplayName(analysis, address, out);
            CheckInternationalName(analysis, address, out);
        }
    }
    for (const DkimCheck& check : analysis.dkim) {
        // The tests on a signature are independent, so one signature can raise several findings.
        // The states are matched by exact text; other values raise nothing.
        if (check.bodyHash == "mismatch") {
            Add(out, Level::High, "dkim-body-hash-mismatch", {check.domain, check.selector},
                "the body no longer matches the DKIM signature of " + check.domain +
                    " (checked here)");
        }
        if (check.signature == "fail") {
            Add(out, Level::High, "dkim-signature-fail", {check.domain, check.selector},
                "the DKIM signature of " + check.domain + " does not verify with the key given");
        }
        if (check.expiry == "expired") {
            Add(out, Level::Medium, "dkim-expired",
                {check.domain, std::to_string(check.expires.value_or(0)), check.timeReference},
                "the DKIM signature of " + check.domain + " expired (x=) before the " +
                    check.timeReference + " time");
        }
        if (check.signedInFuture) {
            Add(out, Level::Low, "dkim-signed-in-future",
                {check.domain, std::to_string(check.signedAt.value_or(0)), check.timeReference},
                "the DKIM signature of " + check.domain + " says it was made (t=) after the " +
                    check.timeReference + " time");
        }
        // Strikes only when bytes lie beyond the signed length: with a length of 100 and a body of
        // 150, the last 50 are not covered. Equal sizes pass.
        if (check.bodyLength && check.canonicalBodySize > *check.bodyLength) {
            Add(out, Level::Medium, "dkim-body-length",
                {check.domain, std::to_string(*check.bodyLength),
                 std::to_string(check.canonicalBodySize)},
                "the signature of " + check.domain + " covers only the first " +
                    std::to_string(*check.bodyLength) +
                    " bytes of the body: the rest may have been added");
        }
    }
    if (analysis.arc.chain == "fail") {
        Add(out, Level::Medium, "arc-chain-fail", {analysis.arc.structure, analysis.arc.detail},
            "the ARC chain fails: " + analysis.arc.detail);
    }
    // A message without signatures raises nothing here, and the test also guarantees that front()
    // below has an element.
    if (!analysis.dkim.empty()) {
        bool aligned = false;
        for (const AlignmentCheck& check : analysis.alignment.dkim) {
            // One signature with relaxed alignment is enough; strict alignment is not asked for.
            aligned = aligned || check.relaxed;
        }
        if (!aligned) {
            Add(out, Tempered(analysis, Level::Medium), "dkim-not-aligned",
                {from->domain, analysis.dkim.front().domain},
                "no DKIM signature is by the From domain " + from->domain);
        }
    }
    for (const AuthResultsField& field : analysis.authenticationResults) {
        // A forgeable field without results claims nothing and is passed over.
        if (field.forgeable && !field.results.empty()) {
            Add(out, Level::Low, "authentication-results-below-first-hop",
                {field.fieldName, field.authservId},
                field.fieldName + " of " + field.authservId +
                    " sits below the first Received field: the sender may have written it");
        }
        for (const AuthResult& result : field.results) {
            if (result.result == "fail" || result.result == "softfail" ||
                result.result == "permerror") {
                // Results other than these three raise nothing. A failure in a forgeable field
                // counts less, since the sender may have written it. The rule name is put together
                // from the claim, such as "claimed-spf-fail".
                Add(out, field.forgeable ? Level::Low : Level::Medium,
                    "claimed-" + result.method + "-" + result.result,
                    {field.authservId, result.method + "=" + result.result},
                    field.authservId + " claims " + result.method + "=" + result.result);
            }
        }
    }
    for (const Link& link : analysis.links) {
        if (link.mismatch) {
            Add(out, Level::High, "link-text-shows-another-host", {link.shownHost, link.host},
                "a link shows " + link.shownHost + " but leads to " + link.host);
        }
        if (link.href.find('@') != std::string::npos && !link.href.starts_with("mailto:") &&
            link.href.find('@') < link.href.find_first_of("/?#", link.href.find("//") + 2)) {
            Add(out, Level::High, "link-user-info", {link.href, link.host},
                "a link hides its host behind a user name: it leads to " + link.host);
        }
    }
}

}  // namespace quorlen::analysis
