#include "containers/container_scan.h"

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "containers/inline_pgp.h"
#include "containers/mime_entity.h"
#include "containers/transfer_decoding.h"
#include "foundation/text_helpers.h"

namespace quorlen::containers {

namespace {

bool IsSmimeSignature(std::string_view type) {
    return type == "application/pkcs7-signature" || type == "application/x-pkcs7-signature";
}

// An entity's file name in lower case, worked out when a test first asks for it: most
// entities are told by their type alone.
class LowerName {
  public:
    explicit LowerName(const MimeEntity& entity) : entity_(entity) {}
    const std::string& operator()() {
        if (!name_) {
            name_ = AsciiLowered(entity_.FileName());
        }
        return *name_;
    }

  private:
    const MimeEntity& entity_;
    std::optional<std::string> name_;
};

bool IsSmimeWrapper(std::string_view type, LowerName& name) {
    if (type == "application/pkcs7-mime" || type == "application/x-pkcs7-mime") {
        return true;
    }
    // Some senders label the wrapper as a plain file; its name gives it away.
    return type == "application/octet-stream" && name().ends_with(".p7m");
}

bool IsTnef(std::string_view type, LowerName& name) {
    return type == "application/ms-tnef" || type == "application/vnd.ms-tnef" ||
           name() == "winmail.dat";
}

bool IsOutlookItem(std::string_view type, LowerName& name) {
    return type == "application/vnd.ms-outlook" || name().ends_with(".msg");
}

bool IsCard(std::string_view type) {
    return type == "text/vcard" || type == "text/x-vcard" || type == "text/directory";
}

// A layer found inside another one (signed, then encrypted) joins the outer one's report.
void Merge(SecurityReport& outer, const SecurityReport& inner) {
    if (!inner.signature.empty() && outer.signature.empty()) {
        outer.signature = inner.signature;
        outer.signatureReason = inner.signatureReason;
        outer.chain = inner.chain;
        outer.chainReason = inner.chainReason;
        outer.hasSigner = inner.hasSigner;
        outer.signer = inner.signer;
        outer.opaque = inner.opaque;
    }
    if (inner.encrypted && !outer.encrypted) {
        outer.encrypted = true;
        outer.recipients = inner.recipients;
        outer.decrypted = inner.decrypted;
        outer.decryptReason = inner.decryptReason;
    }
}

}  // namespace

struct ContainerScan::Walk {
    ContainerFindings findings;
    size_t entities = 0;
    // Contents unwrapped on the way: the views of the entities inside them point into these.
    std::vector<std::unique_ptr<std::string>> held;
};

namespace {

// The media type of a Content-Type value in lower case, without its parameters.
std::string BareType(std::string_view value) {
    value = value.substr(0, value.find(';'));
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t");
    return first == std::string_view::npos ? std::string()
                                           : AsciiLowered(value.substr(first, last - first + 1));
}

// An attachment Scan passes over: it is none of the kinds it reads, by type or by name.
bool IsPlainAttachment(const std::string& type, const std::string& name) {
    if (name.ends_with(".p7m") || name.ends_with(".p7s") || name.ends_with(".msg") ||
        name == "winmail.dat" || name.ends_with(".ics") || name.ends_with(".vcf") ||
        name.ends_with(".eml")) {
        return false;
    }
    for (const std::string_view plain : {"image/", "audio/", "video/"}) {
        if (type.starts_with(plain)) {
            return true;
        }
    }
    return type.empty() || type == "application/pdf" || type == "application/zip" ||
           type == "application/octet-stream" || type == "text/plain" || type == "text/html";
}

}  // namespace

bool ContainerScan::MayFindAnyIn(CKV_Msg& message) {
    constexpr int32_t kTextSize = 260;
    char value[kTextSize] = {};
    message.JoinContentType(value);
    const std::string top = BareType(value);
    if (!top.empty() && top != "text/plain" && top != "text/html" && top != "multipart/mixed" &&
        top != "multipart/alternative" && top != "multipart/related") {
        return true;
    }
    if (message.TextBodyBytes().find("-----BEGIN PGP") != std::string_view::npos) {
        return true;
    }
    CKV_Encode* codec = message.AttachmentCodec();
    const int32_t count = codec != nullptr ? codec->AttachmentCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        char name[kTextSize] = {};
        char type[kTextSize] = {};
        codec->AttachmentInfo(i, name, kTextSize, type, kTextSize, nullptr);
        if (!IsPlainAttachment(BareType(type), AsciiLowered(name))) {
            return true;
        }
    }
    return false;
}

ContainerFindings ContainerScan::Scan(std::string_view message) const {
    Walk walk;
    Visit(message, 0, true, walk);
    return std::move(walk.findings);
}

void ContainerScan::Visit(std::string_view bytes, int depth, bool ownLayer, Walk& walk) const {
    if (depth > kMaxDepth || walk.entities >= kMaxEntities) {
        return;
    }
    ++walk.entities;
    const MimeEntity entity(bytes);
    const std::string type = entity.Type();
    // Only a signed or an encrypted multipart is told by its protocol.
    const bool layered = type == "multipart/signed" || type == "multipart/encrypted";
    const std::string protocol =
        layered ? AsciiLowered(entity.TypeParameter("protocol")) : std::string();
    LowerName name(entity);
    if (type == "multipart/signed" && IsSmimeSignature(protocol)) {
        VisitSigned(entity, depth, ownLayer, walk);
    } else if (type == "multipart/signed" && protocol == "application/pgp-signature") {
        VisitPgpSigned(entity, depth, ownLayer, walk);
    } else if (type == "multipart/encrypted" && protocol == "application/pgp-encrypted") {
        VisitPgpEncrypted(entity, depth, ownLayer, walk);
    } else if (IsSmimeWrapper(type, name)) {
        VisitWrapped(entity, depth, ownLayer, walk);
    } else if (type.starts_with("multipart/")) {
        // The first part of an alternative or mixed body is the message's own text; the
        // layers of the others are theirs.
        bool first = true;
        for (const std::string_view part : entity.Parts()) {
            Visit(part, depth + 1, ownLayer && first, walk);
            first = false;
        }
    } else if (type == "message/rfc822") {
        const auto& inner =
            walk.held.emplace_back(std::make_unique<std::string>(entity.DecodedBody()));
        Visit(*inner, depth + 1, false, walk);
    } else if (type == "text/calendar" || type == "application/ics") {
        for (CalendarItem& item : CalendarReader::Read(entity.DecodedBody())) {
            walk.findings.calendars.push_back(std::move(item));
        }
    } else if (IsTnef(type, name)) {
        TnefContent content = TnefReader::Read(entity.DecodedBody());
        // A meeting request sent as TNEF is an invitation as a text/calendar part is.
        if (content.calendar) {
            walk.findings.calendars.push_back(*content.calendar);
        }
        if (content.valid) {
            walk.findings.tnef.push_back({entity.FileName(), std::move(content)});
        }
    } else if (IsOutlookItem(type, name)) {
        const std::string bytes = entity.DecodedBody();
        OutlookMessage item = OutlookReader::Read(bytes);
        if (item.valid) {
            walk.findings.outlook.push_back({entity.FileName(), std::move(item)});
        }
    } else if (IsCard(type)) {
        for (ContactCard& card : CardReader::Read(entity.DecodedBody())) {
            walk.findings.cards.push_back(std::move(card));
        }
    } else if (type == "text/plain" && ownLayer && openPgp_ != nullptr) {
        VisitInlinePgp(entity, walk);
    }
}

// A text body that carries an OpenPGP block: checked or decrypted as a PGP/MIME layer is, and
// the text shown is the body with the block's armour taken off.
void ContainerScan::VisitInlinePgp(const MimeEntity& entity, Walk& walk) const {
    // A body with no transfer encoding to undo is searched where it lies: a text body may run
    // to megabytes, and most hold no block.
    std::string decoded;
    std::string_view text = entity.Body();
    if (const std::optional<std::string> encoding = entity.Field("Content-Transfer-Encoding");
        encoding && TransferChangesBytes(*encoding)) {
        decoded = entity.DecodedBody();
        text = decoded;
    }
    const std::optional<InlinePgpBlock> block = InlinePgp::Find(text);
    if (!block) {
        return;
    }
    std::string inside;
    if (block->kind == InlinePgpBlock::Kind::Signed) {
        Record(openPgp_->CheckClearSigned(block->armour), walk);
        inside = InlinePgp::SignedText(block->armour) + "\r\n";
    } else {
        // Decrypt asks gpg only when the keyring holds a secret key for a recipient.
        OpenPgpReader::Opened opened = openPgp_->Decrypt(block->armour);
        Record(opened.report, walk);
        if (!opened.content) {
            return;
        }
        inside = std::move(*opened.content);
    }
    // Only a name's own letters go into the entity made here.
    std::string charset = entity.TypeParameter("charset");
    std::erase_if(charset, [](char c) {
        return !(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
                 c == ':');
    });
    if (charset.empty()) {
        charset = "utf-8";
    }
    auto shownText =
        std::make_unique<std::string>("Content-Type: text/plain; charset=\"" + charset +
                                      "\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n");
    shownText->append(text.substr(0, block->begin)).append(inside).append(text.substr(block->end));
    const auto& shown = walk.held.emplace_back(std::move(shownText));
    if (!walk.findings.content) {
        walk.findings.content = *shown;
    }
}

void ContainerScan::Record(const SecurityReport& report, Walk& walk) const {
    if (walk.findings.security) {
        Merge(*walk.findings.security, report);
    } else {
        walk.findings.security = report;
    }
}

void ContainerScan::VisitPgpSigned(const MimeEntity& entity, int depth, bool ownLayer,
                                   Walk& walk) const {
    const std::vector<std::string_view> parts = entity.Parts();
    if (parts.size() < 2) {
        return;
    }
    if (ownLayer) {
        SecurityReport report;
        report.kind = "openpgp";
        if (openPgp_ != nullptr) {
            report = openPgp_->CheckDetached(parts[0], MimeEntity(parts[1]).DecodedBody());
        } else {
            report.signature = "no key";
            report.signatureReason = "OpenPGP signatures are not checked here";
        }
        Record(report, walk);
    }
    Visit(parts[0], depth + 1, ownLayer, walk);
}

// RFC 3156 §4: the second part holds the encrypted data; the first only names the version.
void ContainerScan::VisitPgpEncrypted(const MimeEntity& entity, int depth, bool ownLayer,
                                      Walk& walk) const {
    const std::vector<std::string_view> parts = entity.Parts();
    if (parts.size() < 2 || !ownLayer) {
        return;
    }
    OpenPgpReader::Opened opened;
    opened.report.kind = "openpgp";
    opened.report.encrypted = true;
    if (openPgp_ != nullptr) {
        opened = openPgp_->Decrypt(MimeEntity(parts[1]).DecodedBody());
    } else {
        opened.report.decryptReason = "OpenPGP is not read here";
    }
    Record(opened.report, walk);
    if (!opened.content) {
        return;
    }
    const auto& inner =
        walk.held.emplace_back(std::make_unique<std::string>(std::move(*opened.content)));
    walk.findings.content = *inner;
    Visit(*inner, depth + 1, ownLayer, walk);
}

void ContainerScan::VisitSigned(const MimeEntity& entity, int depth, bool ownLayer,
                                Walk& walk) const {
    const std::vector<std::string_view> parts = entity.Parts();
    if (parts.size() < 2) {
        return;
    }
    if (ownLayer) {
        const SecurityReport report =
            smime_.CheckDetached(parts[0], MimeEntity(parts[1]).DecodedBody());
        if (walk.findings.security) {
            Merge(*walk.findings.security, report);
        } else {
            walk.findings.security = report;
        }
    }
    Visit(parts[0], depth + 1, ownLayer, walk);
}

void ContainerScan::VisitWrapped(const MimeEntity& entity, int depth, bool ownLayer,
                                 Walk& walk) const {
    SmimeReader::Opened opened = smime_.Open(entity.DecodedBody());
    if (ownLayer) {
        if (walk.findings.security) {
            Merge(*walk.findings.security, opened.report);
        } else {
            walk.findings.security = opened.report;
        }
    }
    if (!opened.content) {
        return;
    }
    const auto& inner =
        walk.held.emplace_back(std::make_unique<std::string>(std::move(*opened.content)));
    if (ownLayer) {
        walk.findings.content = *inner;
    }
    Visit(*inner, depth + 1, ownLayer, walk);
}

}  // namespace quorlen::containers
