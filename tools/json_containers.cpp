/*
 * Turns the findings of a container scan into a run of JSON members that is spliced into an object
 * the caller is already writing. ContainerMembers builds one JSON value per member with the helper
 * for that kind of finding, and Append serializes each behind a leading comma, so the result is
 * not a JSON document by itself. The values use ordered_json, which keeps keys in the order they
 * are written here. Absent text becomes null through OrNull, while absent lists stay empty arrays.
 * ContainedText stands apart: it loads the message found inside a wrapper and returns its text
 * body.
 */
#include "tools/json_containers.h"

#include <nlohmann/json.hpp>

#include "containers/contained_message.h"
#include "containers/message_statement.h"
#include "foundation/digest.h"
#include "foundation/utf8.h"

namespace dump {

namespace {

using json = nlohmann::ordered_json;
using quorlen::containers::CalendarItem;
using quorlen::containers::CalendarPerson;
using quorlen::containers::ContactCard;
using quorlen::containers::SecurityReport;

// Empty and absent text are not told apart: both come out as null, never as "".
json OrNull(const std::string& text) {
    return text.empty() ? json(nullptr) : json(text);
}

// An empty `signature` means the layer has no signature. For a message that is only encrypted,
// "signature", "chain" and "revocation" are therefore all null, while "encrypted", "recipients"
// and "decrypted" are still filled in. "revocation" is a fixed text for signed messages, as no
// lookup is made here.
json SecurityJson(const SecurityReport& report) {
    // Stays null unless the report has a signer, so the "signer" key is present either way.
    json signer = nullptr;
    if (report.hasSigner) {
        signer = {{"subject", report.signer.subject},   {"issuer", report.signer.issuer},
                  {"serial", report.signer.serial},     {"notBefore", report.signer.notBefore},
                  {"notAfter", report.signer.notAfter}, {"email", OrNull(report.signer.email)}};
    }
    const bool isSigned = !report.signature.empty();
    return {{"kind", report.kind},
            {"signature", OrNull(report.signature)},
            {"signatureReason", OrNull(report.signatureReason)},
            {"chain", isSigned ? json(report.chain) : json(nullptr)},
            {"chainReason", OrNull(report.chainReason)},
            {"revocation", isSigned ? json("not checked (offline)") : json(nullptr)},
            {"signer", signer},
            {"opaque", report.opaque},
            {"encrypted", report.encrypted},
            {"recipients", report.recipients},
            {"decrypted", report.decrypted},
            {"decryptReason", OrNull(report.decryptReason)},
            {"statement", report.Statement()}};
}

// Used for attendees only; CalendarJson gives the organizer as the single string from Display().
json PersonJson(const CalendarPerson& person) {
    return {{"name", OrNull(person.name)},
            {"address", OrNull(person.address)},
            {"status", OrNull(person.status)},
            {"role", OrNull(person.role)}};
}

json CalendarJson(const CalendarItem& item) {
    // Made an array explicitly, because a default-constructed json is null and an item without
    // attendees would then print null instead of [].
    json attendees = json::array();
    for (const CalendarPerson& attendee : item.attendees) {
        attendees.push_back(PersonJson(attendee));
    }
    return {{"component", item.component},
            {"method", OrNull(item.method)},
            {"summary", OrNull(item.summary)},
            {"start", OrNull(item.start)},
            {"end", OrNull(item.end)},
            {"zone", OrNull(item.zone)},
            {"startLocal", OrNull(item.startLocal)},
            {"endLocal", OrNull(item.endLocal)},
            {"organizer", OrNull(item.organizer.Display())},
            {"attendees", attendees},
            {"location", OrNull(item.location)},
            {"recurrence", OrNull(item.recurrence)},
            {"description", OrNull(item.description)}};
}

// The list members are passed on as they are, without OrNull, which serves the single text fields.
json CardJson(const ContactCard& card) {
    return {{"name", OrNull(card.name)},   {"organization", OrNull(card.organization)},
            {"title", OrNull(card.title)}, {"emails", card.emails},
            {"phones", card.phones},       {"addresses", card.addresses},
            {"url", OrNull(card.url)},     {"birthday", OrNull(card.birthday)},
            {"note", OrNull(card.note)}};
}

json TnefJson(const quorlen::containers::FoundTnef& found) {
    const quorlen::containers::TnefContent& content = found.content;
    json files = json::array();
    for (const quorlen::containers::TnefFile& file : content.files) {
        // The file's bytes are not put in the JSON; its size and SHA-256 identify it. The name
        // does not go through OrNull, unlike the type.
        files.push_back(
            {{"name", file.name},
             {"type", OrNull(file.mimeType)},
             {"size", file.bytes.size()},
             {"sha256", quorlen::Digest::HexOf(quorlen::DigestKind::Sha256, file.bytes)}});
    }
    // Without a plain body the RTF body's text stands in for it, and an RTF body that wraps
    // HTML gives the HTML body.
    std::string text = content.text;
    std::string html = content.html;
    // The RTF is decoded even when both bodies exist, since only decoding tells which of the two
    // it could fill.
    if (!content.rtf.empty()) {
        bool wrapsHtml = false;
        std::string fromRtf = quorlen::containers::TnefReader::RtfText(content.rtf, &wrapsHtml);
        // A body the container already has is never replaced. With RTF that wraps HTML and both
        // bodies empty, "html" is filled and "text" stays null; if "html" was already there, the
        // decoded result is dropped.
        if (wrapsHtml && html.empty()) {
            html = std::move(fromRtf);
        } else if (!wrapsHtml && text.empty()) {
            text = std::move(fromRtf);
        }
    }
    return {{"kind", "tnef"},
            {"name", OrNull(found.partName)},
            {"messageClass", OrNull(content.messageClass)},
            {"subject", OrNull(content.subject)},
            {"text", OrNull(text)},
            {"html", OrNull(html)},
            {"hasRtf", !content.rtf.empty()},
            {"truncated", content.truncated},
            {"files", files}};
}

// Same shape as TnefJson where the two overlap, but the bodies are given as found: RTF is only
// reported through "hasRtf" and does not fill in a missing text or HTML body.
json OutlookJson(const quorlen::containers::FoundOutlook& found) {
    const quorlen::containers::OutlookMessage& item = found.message;
    json files = json::array();
    for (const quorlen::containers::OutlookFile& file : item.files) {
        files.push_back(
            {{"name", file.name},
             {"type", OrNull(file.mimeType)},
             {"size", file.bytes.size()},
             {"sha256", quorlen::Digest::HexOf(quorlen::DigestKind::Sha256, file.bytes)}});
    }
    json recipients = json::array();
    for (const quorlen::containers::OutlookRecipient& recipient : item.recipients) {
        // Kind 2 is "cc" and 3 is "bcc"; every other value, including 0 or one not known here, is
        // listed as "to", so no recipient is dropped.
        recipients.push_back({{"name", OrNull(recipient.name)},
                              {"address", OrNull(recipient.address)},
                              {"kind", recipient.kind == 2   ? "cc"
                                       : recipient.kind == 3 ? "bcc"
                                                             : "to"}});
    }
    // Attached messages appear by subject only, without descending into them. One without a
    // subject still adds a null, so the array's length equals the number of attached messages.
    json attached = json::array();
    for (const quorlen::containers::OutlookMessage& inner : item.attachedMessages) {
        attached.push_back(OrNull(inner.subject));
    }
    return {{"kind", "msg"},
            {"name", OrNull(found.partName)},
            {"messageClass", OrNull(item.messageClass)},
            {"subject", OrNull(item.subject)},
            {"from", OrNull(item.senderAddress)},
            {"fromName", OrNull(item.senderName)},
            {"recipients", recipients},
            {"sent", OrNull(item.sent)},
            {"codePage", item.codePage},
            {"text", OrNull(item.text)},
            {"html", OrNull(item.html)},
            {"hasRtf", !item.rtf.empty()},
            {"files", files},
            {"attachedMessages", attached}};
}

// `name` is written without escaping, so it must be a plain literal. The indent of -1 keeps the
// value on one line, and non-ASCII characters stay as UTF-8. The replace handler matters because
// text from a message may hold invalid UTF-8: by default dump would throw on it, whereas here the
// bad bytes become U+FFFD.
void Append(std::string& out, const char* name, const json& value) {
    out.append(",\"").append(name).append("\":");
    out.append(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace

std::string ContainerMembers(const quorlen::containers::ContainerFindings& findings,
                             bool outlookItem) {
    // Most messages carry none of them: their members are always these.
    if (!outlookItem && !findings.security && findings.calendars.empty() &&
        findings.cards.empty() && findings.tnef.empty() && findings.outlook.empty()) {
        // Must keep the same names and order as the Append calls below, with null or [] as each
        // would give for nothing found. A member added there has to be added here too, or it would
        // be missing from plain messages.
        return R"(,"statement":null,"security":null,"calendar":[],"cards":[],"containers":[])";
    }
    std::string out;
    // An Outlook item gets this far even with no findings, because the statement depends on that
    // flag as well.
    const std::string statement = quorlen::containers::MessageStatement::Of(findings, outlookItem);
    Append(out, "statement", statement.empty() ? json(nullptr) : json(statement));
    Append(out, "security", findings.security ? SecurityJson(*findings.security) : json(nullptr));
    json calendar = json::array();
    for (const CalendarItem& item : findings.calendars) {
        calendar.push_back(CalendarJson(item));
    }
    Append(out, "calendar", calendar);
    json cards = json::array();
    for (const ContactCard& card : findings.cards) {
        cards.push_back(CardJson(card));
    }
    Append(out, "cards", cards);
    // Both wrapper kinds share one array, all TNEF entries before all Outlook ones; readers tell
    // them apart by "kind", "tnef" or "msg".
    json wrapped = json::array();
    for (const quorlen::containers::FoundTnef& found : findings.tnef) {
        wrapped.push_back(TnefJson(found));
    }
    for (const quorlen::containers::FoundOutlook& found : findings.outlook) {
        wrapped.push_back(OutlookJson(found));
    }
    Append(out, "containers", wrapped);
    return out;
}

// No value means there was no inner message or it did not load. An inner message that loads with
// an empty text body gives an empty string instead, so callers should test the optional and not
// the text.
std::optional<std::string> ContainedText(const quorlen::containers::ContainerFindings& findings) {
    if (!findings.content) {
        return std::nullopt;
    }
    quorlen::containers::ContainedMessage contained(*findings.content);
    // Checked before the body is asked for, so that a failed load is not reported as an empty
    // text.
    if (!contained.Loaded()) {
        return std::nullopt;
    }
    return quorlen::ToUtf8(contained.TextBody());
}

}  // namespace dump
