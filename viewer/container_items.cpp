/*
 * Turns the bytes of a container attachment into a tree of facts and files. InsideAt picks a
 * reader by kind, the reader's results go through AddFact and AddFile, and AddFile calls InsideAt
 * again on each file it adds, so nesting is plain recursion with a depth count. The item and byte
 * counters belong to the object and are not reset between calls to Inside, so one object must
 * serve all the containers that are to share a budget.
 */
#include "viewer/container_items.h"

#include <utility>

#include "containers/contained_message.h"
#include "containers/message_statement.h"
#include "containers/outlook_reader.h"
#include "containers/smime_reader.h"
#include "containers/tnef_reader.h"
#include "foundation/text_helpers.h"
#include "mail/message.h"
#include "message/whole_field.h"

namespace {

using quorlen::AsciiLowered;

// The type without its parameters, in lower case.
std::string PlainType(std::string_view type) {
    // Parameters go first, then the blanks around what is left: " Message/RFC822 ; name=x" gives
    // "message/rfc822". Without a semicolon find returns npos, and substr keeps the whole text.
    const size_t semicolon = type.find(';');
    std::string_view plain = type.substr(0, semicolon);
    while (!plain.empty() && (plain.back() == ' ' || plain.back() == '\t')) {
        plain.remove_suffix(1);
    }
    while (!plain.empty() && (plain.front() == ' ' || plain.front() == '\t')) {
        plain.remove_prefix(1);
    }
    return AsciiLowered(plain);
}

// This and the three tests below compare exactly, so callers must pass a type from PlainType and a
// name already in lower case.
bool IsMessageType(std::string_view type, std::string_view name) {
    return type == "message/rfc822" || name.ends_with(".eml");
}

bool IsTnefType(std::string_view type, std::string_view name) {
    return type == "application/ms-tnef" || type == "application/vnd.ms-tnef" ||
           name == "winmail.dat";
}

bool IsOutlookType(std::string_view type, std::string_view name) {
    return type == "application/vnd.ms-outlook" || name.ends_with(".msg");
}

bool IsSmimeType(std::string_view type, std::string_view name) {
    return type == "application/pkcs7-mime" || type == "application/x-pkcs7-mime" ||
           name.ends_with(".p7m");
}

// The signature 0x223E9F78 stored low byte first. The casts matter where char is signed: 0x9F
// would be negative there and never match.
bool StartsWithTnefSignature(std::string_view bytes) {
    return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0x78 &&
           static_cast<unsigned char>(bytes[1]) == 0x9F &&
           static_cast<unsigned char>(bytes[2]) == 0x3E &&
           static_cast<unsigned char>(bytes[3]) == 0x22;
}

// "Name <address>", or whichever of the two there is.
std::string Person(const std::string& name, const std::string& address) {
    if (name.empty()) {
        return address;
    }
    return address.empty() || name == address ? name : name + " <" + address + ">";
}

// The subject as a file name for an attached message; the name made safe when it is saved.
std::string MessageFileName(std::string_view subject) {
    return (subject.empty() ? std::string("message") : std::string(subject)) + ".eml";
}

// The order here is the order in the tree, whatever order the message has its fields in.
constexpr const char* kSummaryFields[] = {"From", "To", "Cc", "Date", "Subject"};

}  // namespace

// Works before decoding, so it has only the name and type to go by; KindOf decides again once the
// bytes are there.
bool ContainerItems::MayHold(std::string_view name, std::string_view type) {
    const std::string plain = PlainType(type);
    const std::string lowered = AsciiLowered(name);
    return IsMessageType(plain, lowered) || IsTnefType(plain, lowered) ||
           IsOutlookType(plain, lowered) || IsSmimeType(plain, lowered);
}

// The name and type say what to look for; the bytes must bear it out for the binary formats,
// whose readers would otherwise report a mislabelled file as an empty container.
ContainerItems::Kind ContainerItems::KindOf(std::string_view name, std::string_view type,
                                            std::string_view bytes) {
    const std::string plain = PlainType(type);
    const std::string lowered = AsciiLowered(name);
    // The signature alone is enough, whatever the file is called. A file that only claims to be
    // TNEF ends here as None and is not tried as another kind, even if its name ends in ".eml".
    if (IsTnefType(plain, lowered) || StartsWithTnefSignature(bytes)) {
        return StartsWithTnefSignature(bytes) ? Kind::Tnef : Kind::None;
    }
    if (IsOutlookType(plain, lowered)) {
        return quorlen::containers::OutlookReader::IsCompoundFile(bytes) ? Kind::Outlook
                                                                         : Kind::None;
    }
    // S/MIME and plain messages are accepted on name or type alone; their readers find out whether
    // the bytes make sense.
    if (IsSmimeType(plain, lowered)) {
        return Kind::Smime;
    }
    return IsMessageType(plain, lowered) ? Kind::Message : Kind::None;
}

std::vector<ContainedItem> ContainerItems::Inside(std::string_view name, std::string_view type,
                                                  std::string_view bytes) {
    return InsideAt(name, type, bytes, 0);
}

std::vector<ContainedItem> ContainerItems::InsideAt(std::string_view name, std::string_view type,
                                                    std::string_view bytes, int depth) {
    // The file itself is already listed by AddFile when this stops, so a container at the limit
    // stays in the tree without children. Inside starts at depth 0, so depths 0 to 15 are opened.
    if (depth >= kMaxDepth || Spent()) {
        return {};
    }
    switch (KindOf(name, type, bytes)) {
        case Kind::Message:
            return MessageItems(bytes, depth);
        case Kind::Tnef:
            return TnefItems(bytes, depth);
        case Kind::Outlook:
            return OutlookItems(bytes, depth);
        case Kind::Smime:
            return SmimeItems(bytes, depth);
        case Kind::None:
            break;
    }
    return {};
}

void ContainerItems::AddFact(std::vector<ContainedItem>& items, std::string_view caption,
                             std::string_view value) {
    // An absent value gives no line, so callers pass fields without testing them. Facts count as
    // items but do not add to the byte total.
    if (value.empty() || Spent()) {
        return;
    }
    ++items_;
    ContainedItem fact;
    fact.text = std::string(caption) + std::string(value);
    items.push_back(std::move(fact));
}

bool ContainerItems::AddFile(std::vector<ContainedItem>& items, std::string name, std::string type,
                             std::string bytes, int depth) {
    if (Spent()) {
        return false;
    }
    // Both counters rise before the recursion below, so nested containers see what their parents
    // have already used.
    ++items_;
    bytes_ += bytes.size();
    ContainedItem file;
    file.file = true;
    // Must come before the moves further down, since it reads name, type and bytes through views.
    // It also supplies the subject that may become the name.
    file.children = InsideAt(name, type, bytes, depth + 1);
    // An attached message often has no name of its own: it is listed under its subject.
    if (name.empty() && PlainType(type) == "message/rfc822") {
        std::string_view subject;
        for (const ContainedItem& child : file.children) {
            if (!child.file && child.text.starts_with("Subject: ")) {
                // Skips the 9 characters of "Subject: ", the caption the readers pass to AddFact.
                // The view points into file.children, and MessageFileName copies it before
                // anything moves. If no such fact was listed, the name becomes "message.eml".
                subject = std::string_view(child.text).substr(9);
                break;
            }
        }
        name = MessageFileName(subject);
    }
    file.text = std::move(name);
    file.type = std::move(type);
    file.bytes = std::move(bytes);
    items.push_back(std::move(file));
    return true;
}

// An attached message: the lines of its header a reader looks for first, then its attachments
// as the library lists them, read by the same rules as the message's own.
std::vector<ContainedItem> ContainerItems::MessageItems(std::string_view bytes, int depth) {
    std::vector<ContainedItem> items;
    quorlen::containers::ContainedMessage message(bytes);
    if (!message.Loaded()) {
        return items;
    }
    const std::vector<quorlen::message::WholeField> fields =
        quorlen::message::WholeFields(message.Message());
    for (const char* name : kSummaryFields) {
        if (const quorlen::message::WholeField* field =
                quorlen::message::FindWholeField(fields, name)) {
            AddFact(items, std::string(name) + ": ", field->value);
        }
    }
    for (const quorlen::Attachment& attachment : quorlen::AttachmentsOf(message.Message())) {
        quorlen::Result<std::string> decoded = attachment.Bytes();
        // An attachment that does not decode is left out and the others are still listed.
        if (!decoded) {
            continue;
        }
        // A false answer means the budget is spent, so stopping here saves decoding the remaining
        // attachments for nothing.
        if (!AddFile(items, attachment.Name(), attachment.Type(), std::move(*decoded), depth)) {
            break;
        }
    }
    return items;
}

std::vector<ContainedItem> ContainerItems::TnefItems(std::string_view bytes, int depth) {
    std::vector<ContainedItem> items;
    quorlen::containers::TnefContent content = quorlen::containers::TnefReader::Read(bytes);
    if (!content.valid) {
        return items;
    }
    AddFact(items, "Subject: ", content.subject);
    if (content.calendar) {
        AddFact(items, "",
                quorlen::containers::MessageStatement::CalendarSentence(*content.calendar));
    }
    // The note does not end the listing: whatever was read before the cut still follows as bodies
    // and files.
    if (content.truncated) {
        AddFact(items, "", "Cut off: the rest of the file could not be read");
    }
    // The answers for the bodies can be ignored, because every AddFile checks the budget itself
    // and the loop over the files stops on the first refusal.
    if (!content.text.empty()) {
        AddFile(items, "body.txt", "text/plain; charset=utf-8", std::move(content.text), depth);
    }
    if (!content.html.empty()) {
        AddFile(items, "body.html", "text/html", std::move(content.html), depth);
    }
    if (!content.rtf.empty()) {
        AddFile(items, "body.rtf", "application/rtf", std::move(content.rtf), depth);
    }
    for (quorlen::containers::TnefFile& file : content.files) {
        if (!AddFile(items, std::move(file.name), std::move(file.mimeType), std::move(file.bytes),
                     depth)) {
            break;
        }
    }
    return items;
}

std::vector<ContainedItem> ContainerItems::OutlookItems(std::string_view bytes, int depth) {
    std::vector<ContainedItem> items;
    quorlen::containers::OutlookMessage item = quorlen::containers::OutlookReader::Read(bytes);
    if (!item.valid) {
        return items;
    }
    AddFact(items, "From: ", Person(item.senderName, item.senderAddress));
    for (const auto& [kind, caption] : {std::pair{1, "To: "}, {2, "Cc: "}, {3, "Bcc: "}}) {
        std::string joined;
        for (const quorlen::containers::OutlookRecipient& recipient : item.recipients) {
            if (recipient.kind == kind) {
                joined += (joined.empty() ? "" : ", ") + Person(recipient.name, recipient.address);
            }
        }
        AddFact(items, caption, joined);
    }
    AddFact(items, "Sent: ", item.sent);
    AddFact(items, "Subject: ", item.subject);
    if (!item.text.empty()) {
        AddFile(items, "body.txt", "text/plain; charset=utf-8", std::move(item.text), depth);
    }
    if (!item.html.empty()) {
        AddFile(items, "body.html", "text/html; charset=utf-8", std::move(item.html), depth);
    }
    if (!item.rtf.empty()) {
        AddFile(items, "body.rtf", "application/rtf", std::move(item.rtf), depth);
    }
    for (quorlen::containers::OutlookFile& file : item.files) {
        if (!AddFile(items, std::move(file.name), std::move(file.mimeType), std::move(file.bytes),
                     depth)) {
            // Returns instead of leaving the loop, because the loop below would otherwise build
            // the MIME form of an attached message before AddFile could refuse it.
            return items;
        }
    }
    // An attached item has no bytes of its own outside the file: it saves as the message it is.
    for (const quorlen::containers::OutlookMessage& attached : item.attachedMessages) {
        // The rebuilt message is listed with a message type, so AddFile opens it through
        // MessageItems one level deeper.
        if (!AddFile(items, MessageFileName(attached.subject), "message/rfc822",
                     quorlen::containers::OutlookReader::MimeOf(attached), depth)) {
            break;
        }
    }
    return items;
}

std::vector<ContainedItem> ContainerItems::SmimeItems(std::string_view bytes, int depth) {
    std::vector<ContainedItem> items;
    if (smime_ == nullptr) {
        return items;
    }
    quorlen::containers::SmimeReader::Opened opened = smime_->Open(bytes);
    // The statement is listed even when no content came out, so the reader still learns what was
    // found.
    AddFact(items, "", opened.report.Statement());
    // The content goes in as a message, so its own header lines and attachments appear below it.
    if (opened.content) {
        AddFile(items, opened.report.encrypted ? "decrypted message.eml" : "signed message.eml",
                "message/rfc822", std::move(*opened.content), depth);
    }
    return items;
}
