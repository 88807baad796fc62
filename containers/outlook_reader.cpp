/*
 * Reads an Outlook item held in memory into an OutlookMessage and, through MimeOf, writes it out
 * as MIME text. Read checks the bytes, opens them with libgsf and hands the root storage to
 * ReadMessage, which copies its properties out through a Storage, then visits the recipient and
 * attachment storages below and calls itself for an embedded message. MimeAt walks the finished
 * tree in the same way and needs nothing from libgsf. The code page decides how 8-bit strings are
 * decoded, so ReadMessage has to find it before it reads a text.
 */
#include "containers/outlook_reader.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <memory>

#include "containers/gsf_library.h"
#include "containers/tnef_reader.h"
#include "foundation/crypto_library.h"
#include "foundation/utf8.h"
#include "platform/code_page.h"

namespace quorlen::containers {

namespace {

constexpr std::array<unsigned char, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                     0xA1, 0xB1, 0x1A, 0xE1};

// Property identifiers (MS-OXPROPS).
constexpr uint16_t kPrMessageClass = 0x001A;
constexpr uint16_t kPrSubject = 0x0037;
constexpr uint16_t kPrClientSubmitTime = 0x0039;
constexpr uint16_t kPrTransportHeaders = 0x007D;
constexpr uint16_t kPrSenderName = 0x0C1A;
constexpr uint16_t kPrSenderEmail = 0x0C1F;
constexpr uint16_t kPrSenderSmtp = 0x5D01;
constexpr uint16_t kPrDeliveryTime = 0x0E06;
constexpr uint16_t kPrBody = 0x1000;
constexpr uint16_t kPrRtfCompressed = 0x1009;
constexpr uint16_t kPrHtml = 0x1013;
constexpr uint16_t kPrDisplayName = 0x3001;
constexpr uint16_t kPrEmailAddress = 0x3003;
constexpr uint16_t kPrSmtpAddress = 0x39FE;
constexpr uint16_t kPrRecipientType = 0x0C15;
constexpr uint16_t kPrAttachData = 0x3701;
constexpr uint16_t kPrAttachFilename = 0x3704;
constexpr uint16_t kPrAttachMethod = 0x3705;
constexpr uint16_t kPrAttachLongFilename = 0x3707;
constexpr uint16_t kPrAttachMimeTag = 0x370E;
constexpr uint16_t kPrInternetCodePage = 0x3FDE;
constexpr uint16_t kPrMessageCodePage = 0x3FFD;

// Property types. A type is the low half of a property tag and the last four digits of a stream
// name: the subject (0x0037) as Unicode lies in "__substg1.0_0037001F".
constexpr uint16_t kTypeString8 = 0x001E;
constexpr uint16_t kTypeUnicode = 0x001F;
constexpr uint16_t kTypeBinary = 0x0102;
constexpr uint16_t kTypeObject = 0x000D;
constexpr uint16_t kTypeLong = 0x0003;
constexpr uint16_t kTypeTime = 0x0040;
constexpr int kAttachEmbeddedMessage = 5;

// Only called once Read has found libgsf loaded.
const GsfLibrary& Gsf() {
    return *GsfLibrary::Get();
}

// The cast checks nothing, so test with IsStorage before using the result as a storage.
GsfInfile* AsStorage(GsfInput* input) {
    return reinterpret_cast<GsfInfile*>(input);
}

// Drops the one reference that a libgsf call handed over. Input is therefore for results the
// caller owns, not for borrowed pointers such as the `infile` parameters below.
struct Unref {
    void operator()(void* object) const { Gsf().g_object_unref(object); }
};
using Input = std::unique_ptr<GsfInput, Unref>;

// libgsf hands out streams and storages as the same kind of object; only a storage has
// children (a stream answers -1).
bool IsStorage(GsfInput* input) {
    return input != nullptr &&
           Gsf().g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(input),
                                            Gsf().gsf_infile_get_type()) &&
           Gsf().gsf_infile_num_children(AsStorage(input)) >= 0;
}

// The whole stream as bytes. An empty stream, one above kMaxSize and a failed read all give an
// empty string, so a caller cannot tell them apart.
std::string ReadAll(GsfInput* input) {
    const gsf_off_t size = Gsf().gsf_input_size(input);
    // The size comes from the file, so it is checked before memory is taken for it. Testing the
    // sign first keeps the cast from turning a negative size into a huge one.
    if (size <= 0 || static_cast<uint64_t>(size) > OutlookReader::kMaxSize) {
        return {};
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    if (Gsf().gsf_input_read(input, static_cast<size_t>(size),
                             reinterpret_cast<guint8*>(bytes.data())) == nullptr) {
        return {};
    }
    return bytes;
}

// Four bytes from `at`, lowest first, whatever the byte order of the machine: 03 00 DE 3F gives
// 0x3FDE0003. The caller makes sure that they lie within `bytes`.
uint32_t Little32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 4; i > 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i - 1]);
    }
    return value;
}

// One storage of the item (the message, an attachment, a recipient) and its properties.
class Storage {
  public:
    // Cuts the property stream into 16-byte entries after a header whose length depends on the
    // storage: 32 bytes for the item itself, 24 for an embedded message, 8 for a recipient or an
    // attachment. With a header of 8 and 40 bytes in total, entries start at 8 and 24; a shorter
    // rest at the end is left out. Without the stream, fixed_ stays empty and Fixed finds nothing.
    Storage(GsfInfile* infile, size_t headerSize) : infile_(infile) {
        Input properties(Gsf().gsf_infile_child_by_name(infile, "__properties_version1.0"));
        if (properties) {
            const std::string bytes = ReadAll(properties.get());
            for (size_t at = headerSize; at + 16 <= bytes.size(); at += 16) {
                fixed_.push_back(bytes.substr(at, 16));
            }
        }
    }

    GsfInfile* File() const { return infile_; }

    // A property of variable length lies in a child stream named after its tag. Nullopt means that
    // no stream has that name; one that is empty or fails to read gives an empty string instead.
    std::optional<std::string> Stream(uint16_t id, uint16_t type) const {
        char name[32] = {};
        std::snprintf(name, sizeof name, "__substg1.0_%04X%04X", id, type);
        Input stream(Gsf().gsf_infile_child_by_name(infile_, name));
        if (!stream || IsStorage(stream.get())) {
            return std::nullopt;
        }
        return ReadAll(stream.get());
    }

    // A string property in UTF-8: the Unicode stream, else the 8-bit one in `codePage`.
    std::string Text(uint16_t id, uint32_t codePage) const {
        // A Unicode stream that is present settles the matter even when it is empty: the 8-bit one
        // is not tried then.
        if (const auto wide = Stream(id, kTypeUnicode)) {
            std::u16string text;
            // UTF-16 with the low byte first: 41 00 E9 00 becomes "Aé". The casts to unsigned char
            // keep the sign bit of a byte such as E9 out of the upper half, and an odd last byte
            // is ignored.
            for (size_t i = 0; i + 1 < wide->size(); i += 2) {
                text.push_back(
                    static_cast<char16_t>(static_cast<unsigned char>((*wide)[i]) |
                                          (static_cast<unsigned char>((*wide)[i + 1]) << 8)));
            }
            // Terminating zeros stored with the text would otherwise become part of the string.
            while (!text.empty() && text.back() == u'\0') {
                text.pop_back();
            }
            return ToUtf8(text);
        }
        if (const auto narrow = Stream(id, kTypeString8)) {
            std::string bytes = *narrow;
            while (!bytes.empty() && bytes.back() == '\0') {
                bytes.pop_back();
            }
            return Converted(bytes, codePage);
        }
        return {};
    }

    // A property of fixed length, found by both halves of its tag, the id high and the type low;
    // the first match wins. The value is the last eight bytes of the entry, low word first.
    std::optional<uint64_t> Fixed(uint16_t id, uint16_t type) const {
        for (const std::string& entry : fixed_) {
            const uint32_t tag = Little32(entry, 0);
            if ((tag >> 16) == id && (tag & 0xFFFF) == type) {
                return Little32(entry, 8) | (static_cast<uint64_t>(Little32(entry, 12)) << 32);
            }
        }
        return std::nullopt;
    }

    // Bytes that are valid UTF-8 already, plain ASCII among them, pass unchanged whatever code
    // page the item names. A lone E9 is not valid, so with code page 1252 it is converted to C3
    // A9. When the conversion fails the raw bytes come back, so the result is not certain to be
    // UTF-8.
    static std::string Converted(std::string_view bytes, uint32_t codePage) {
        if (codePage == 0 || codePage == platform::kCpUtf8 || IsValidUtf8(bytes)) {
            return std::string(bytes);
        }
        std::u16string wide;
        if (!platform::AppendMultiByteAsWide(codePage, bytes, wide)) {
            return std::string(bytes);
        }
        return ToUtf8(wide);
    }

  private:
    // Borrowed: the storage has to outlive this object.
    GsfInfile* infile_;
    std::vector<std::string> fixed_;
};

// FILETIME (100 ns since 1601) as ISO 8601 UTC.
std::string IsoTime(std::optional<uint64_t> filetime) {
    // The FILETIME of 1970-01-01T00:00:00Z. An earlier time gives an empty string, since the
    // unsigned subtraction below would wrap round.
    constexpr uint64_t kUnixEpoch = 116444736000000000ULL;
    if (!filetime || *filetime < kUnixEpoch) {
        return {};
    }
    const auto seconds = static_cast<std::time_t>((*filetime - kUnixEpoch) / 10000000ULL);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

// The children of `infile` whose names start with `prefix`, in name order.
template <typename Each>
void Children(GsfInfile* infile, std::string_view prefix, Each each) {
    const int count = Gsf().gsf_infile_num_children(infile);
    size_t taken = 0;
    // Names that do not match are skipped without counting: the limit applies to the storages
    // handed on, not to the children looked at.
    for (int i = 0; i < count && taken < OutlookReader::kMaxEntries; ++i) {
        const char* name = Gsf().gsf_infile_name_by_index(infile, i);
        if (name == nullptr || !std::string_view(name).starts_with(prefix)) {
            continue;
        }
        // Released at the end of this pass, so `each` must not keep the pointer it is given.
        Input child(Gsf().gsf_infile_child_by_index(infile, i));
        if (child && IsStorage(child.get())) {
            each(AsStorage(child.get()));
            ++taken;
        }
    }
}

// `depth` is 0 for the item itself and grows by one with each embedded message, which bounds the
// recursion.
OutlookMessage ReadMessage(GsfInfile* infile, size_t headerSize, int depth) {
    OutlookMessage message;
    const Storage storage(infile, headerSize);
    // The internet code page goes before the message's own. 0 means that neither is there, and
    // Converted then leaves 8-bit strings as they are.
    message.codePage = static_cast<uint32_t>(
        storage.Fixed(kPrInternetCodePage, kTypeLong)
            .value_or(storage.Fixed(kPrMessageCodePage, kTypeLong).value_or(0)));
    const uint32_t cp = message.codePage;
    message.messageClass = storage.Text(kPrMessageClass, cp);
    message.subject = storage.Text(kPrSubject, cp);
    message.senderName = storage.Text(kPrSenderName, cp);
    // The general address is the fallback because it may be of another kind, such as an Exchange
    // name.
    message.senderAddress = storage.Text(kPrSenderSmtp, cp);
    if (message.senderAddress.empty()) {
        message.senderAddress = storage.Text(kPrSenderEmail, cp);
    }
    message.transportHeaders = storage.Text(kPrTransportHeaders, cp);
    message.sent = IsoTime(storage.Fixed(kPrClientSubmitTime, kTypeTime));
    message.received = IsoTime(storage.Fixed(kPrDeliveryTime, kTypeTime));
    message.text = storage.Text(kPrBody, cp);
    // HTML is stored either as raw bytes in the item's code page or as a string property, so both
    // forms are tried.
    if (const auto html = storage.Stream(kPrHtml, kTypeBinary)) {
        message.html = Storage::Converted(*html, cp);
    } else {
        message.html = storage.Text(kPrHtml, cp);
    }
    if (const auto rtf = storage.Stream(kPrRtfCompressed, kTypeBinary)) {
        message.rtf = TnefReader::DecompressRtf(*rtf);
    }
    // Other programs' documents are compound files too. One of these four marks is enough to take
    // the storage for a message; the code page counts by its presence, whatever its value.
    message.valid = !message.messageClass.empty() || !message.subject.empty() ||
                    !message.text.empty() || storage.Fixed(kPrMessageCodePage, kTypeLong);

    Children(infile, "__recip_version1.0_", [&](GsfInfile* child) {
        const Storage recipient(child, 8);
        OutlookRecipient read;
        read.name = recipient.Text(kPrDisplayName, cp);
        read.address = recipient.Text(kPrSmtpAddress, cp);
        if (read.address.empty()) {
            read.address = recipient.Text(kPrEmailAddress, cp);
        }
        read.kind = static_cast<int>(recipient.Fixed(kPrRecipientType, kTypeLong).value_or(1));
        message.recipients.push_back(std::move(read));
    });
    // Recipients and attachments are decoded with the code page of the message that holds them,
    // while an embedded message finds its own.
    Children(infile, "__attach_version1.0_", [&](GsfInfile* child) {
        const Storage attachment(child, 8);
        const auto method = attachment.Fixed(kPrAttachMethod, kTypeLong).value_or(1);
        // A message embedded at depth 7 is still opened, as depth 8. One embedded in that message
        // is not, and takes the path of a plain file below.
        if (method == kAttachEmbeddedMessage && depth < OutlookReader::kMaxDepth) {
            char name[32] = {};
            // The embedded message is a storage named "__substg1.0_3701000D", which Stream would
            // refuse, so it is fetched here directly.
            std::snprintf(name, sizeof name, "__substg1.0_%04X%04X", kPrAttachData, kTypeObject);
            Input embedded(Gsf().gsf_infile_child_by_name(child, name));
            if (embedded && IsStorage(embedded.get())) {
                OutlookMessage inner = ReadMessage(AsStorage(embedded.get()), 24, depth + 1);
                if (inner.valid) {
                    message.attachedMessages.push_back(std::move(inner));
                }
            }
            // Ends this attachment only: Children goes on with the next one.
            return;
        }
        OutlookFile file;
        file.name = attachment.Text(kPrAttachLongFilename, cp);
        if (file.name.empty()) {
            file.name = attachment.Text(kPrAttachFilename, cp);
        }
        file.mimeType = attachment.Text(kPrAttachMimeTag, cp);
        // Without a data stream the file is still listed, with its name and no bytes.
        file.bytes = attachment.Stream(kPrAttachData, kTypeBinary).value_or(std::string());
        message.files.push_back(std::move(file));
    });
    return message;
}

// Base64 with CR LF after each line, the last one included. Empty input gives an empty string.
std::string Base64Lines(std::string_view bytes) {
    std::string out;
    constexpr size_t kLine = 57;  // 76 characters a line
    // 57 is a multiple of 3, so padding can occur in the last line only: 60 bytes give lines of 76
    // and 4 characters. EVP_EncodeBlock also writes a terminating zero, which it leaves out of the
    // length it returns, so a full line takes 77 of these 80 bytes.
    std::array<unsigned char, 80> line{};
    for (size_t at = 0; at < bytes.size(); at += kLine) {
        const size_t take = std::min(kLine, bytes.size() - at);
        const int written = Crypto().EVP_EncodeBlock(
            line.data(), reinterpret_cast<const unsigned char*>(bytes.data() + at),
            static_cast<int>(take));
        out.append(reinterpret_cast<const char*>(line.data()), static_cast<size_t>(written))
            .append("\r\n");
    }
    return out;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        // Line ends count as not ASCII so that HeaderText encodes them; a subject holding one
        // would otherwise start a new header field.
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r' || c == '\n') {
            return false;
        }
    }
    return true;
}

// A header value: as it is in ASCII, else one RFC 2047 encoded word of UTF-8.
std::string HeaderText(std::string_view text) {
    if (IsAscii(text)) {
        return std::string(text);
    }
    std::string encoded = Base64Lines(text);
    // The line ends from Base64Lines would split the encoded word. "é" (C3 A9) becomes
    // "=?UTF-8?B?w6k=?=".
    std::erase(encoded, '\r');
    std::erase(encoded, '\n');
    return "=?UTF-8?B?" + encoded + "?=";
}

std::string Mailbox(const std::string& name, const std::string& address) {
    if (name.empty() || name == address) {
        return "<" + address + ">";
    }
    return HeaderText(name) + " <" + address + ">";
}

// Takes what IsoTime writes; the closing Z is ignored. For an empty or unreadable time the result
// is empty, and MimeAt then leaves the Date field out.
std::string RfcDate(const std::string& iso) {
    std::tm fields{};
    if (iso.size() < 19 ||
        std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &fields.tm_year, &fields.tm_mon,
                    &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec) != 6) {
        return {};
    }
    // struct tm counts years from 1900 and months from 0. Going through timegm and gmtime_r fills
    // in the weekday, which the input lacks: 1970-01-01T00:00:00Z becomes "Thu, 01 Jan 1970
    // 00:00:00 +0000".
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    const std::time_t moment = timegm(&fields);
    gmtime_r(&moment, &fields);
    // Mail dates use English names, while those from strftime would follow the locale.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[48] = {};
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000",
                  kDays[fields.tm_wday % 7], fields.tm_mday, kMonths[fields.tm_mon % 12],
                  fields.tm_year + 1900, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

// The transport header without the fields that describe the original MIME body, which the
// item no longer holds.
std::string HeaderWithoutBodyFields(std::string_view header) {
    std::string out;
    bool dropping = false;
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find('\n', at);
        end = end == std::string_view::npos ? header.size() : end + 1;
        std::string_view line = header.substr(at, end - at);
        at = end;
        std::string_view content = line;
        while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
            content.remove_suffix(1);
        }
        if (content.empty()) {
            break;  // the end of the header
        }
        // A line that begins with a space or tab continues the field before it and shares its
        // fate: after a dropped "Content-Type: multipart/mixed;" the line " boundary=x" goes too.
        // That is why `dropping` outlives the pass.
        if (content.front() != ' ' && content.front() != '\t') {
            std::string name(content.substr(0, content.find(':')));
            for (char& c : name) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            dropping = name == "content-type" || name == "content-transfer-encoding" ||
                       name == "mime-version";
        }
        if (!dropping) {
            // Line ends are rewritten, so a header stored with bare LF comes out with CR LF.
            out.append(content).append("\r\n");
        }
    }
    return out;
}

// The form a `filename*` parameter needs: "a b" gives "a%20b", and UTF-8 is encoded byte by byte,
// "é" as "%C3%A9".
std::string PercentEncoded(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '.' || c == '-' || c == '_') {
            out.push_back(c);
        } else {
            char hex[4] = {};
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out.append(hex);
        }
    }
    return out;
}

// The depth is part of the boundary, as in "=_quorlen_msg_mixed_0", so the closing line of an
// attached message cannot end the message around it. Bodies and files are written in base64, which
// has no underscore, so their lines cannot match a boundary.
std::string Boundary(int depth, const char* kind) {
    return std::string("=_quorlen_msg_") + kind + "_" + std::to_string(depth);
}

std::string MimeAt(const OutlookMessage& message, int depth) {
    std::string out;
    // A stored header replaces the one made from the properties: sender, recipients, subject and
    // date then come from it alone.
    if (!message.transportHeaders.empty()) {
        out = HeaderWithoutBodyFields(message.transportHeaders);
    } else {
        if (!message.senderAddress.empty() || !message.senderName.empty()) {
            out += "From: " + Mailbox(message.senderName, message.senderAddress) + "\r\n";
        }
        // To and Cc; a recipient of another kind, such as Bcc, gets no field.
        for (const int kind : {1, 2}) {
            std::string list;
            for (const OutlookRecipient& recipient : message.recipients) {
                if (recipient.kind == kind) {
                    // The space after the line break folds the field, so a long list stays a
                    // single header field.
                    list +=
                        (list.empty() ? "" : ",\r\n ") + Mailbox(recipient.name, recipient.address);
                }
            }
            if (!list.empty()) {
                out += (kind == 1 ? "To: " : "Cc: ") + list + "\r\n";
            }
        }
        out += "Subject: " + HeaderText(message.subject) + "\r\n";
        if (const std::string date = RfcDate(message.sent); !date.empty()) {
            out += "Date: " + date + "\r\n";
        }
    }
    const std::string mixed = Boundary(depth, "mixed");
    const std::string alternative = Boundary(depth, "alt");
    out += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n";
    out += "--" + mixed + "\r\nContent-Type: multipart/alternative; boundary=\"" + alternative +
           "\"\r\n\r\n";
    std::string text = message.text;
    // RTF stands in for missing plain text, unless RtfText reports that it wraps HTML.
    if (text.empty() && !message.rtf.empty()) {
        bool wrapsHtml = false;
        std::string fromRtf = TnefReader::RtfText(message.rtf, &wrapsHtml);
        if (!wrapsHtml) {
            text = std::move(fromRtf);
        }
    }
    // Written even when the text is empty. The HTML follows it because the later alternative is
    // the preferred one.
    out += "--" + alternative +
           "\r\nContent-Type: text/plain; charset=utf-8\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           Base64Lines(text);
    if (!message.html.empty()) {
        out += "--" + alternative +
               "\r\nContent-Type: text/html; charset=utf-8\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n" +
               Base64Lines(message.html);
    }
    out += "--" + alternative + "--\r\n";
    for (const OutlookFile& file : message.files) {
        const std::string type = file.mimeType.empty() ? "application/octet-stream" : file.mimeType;
        const std::string name = file.name.empty() ? "attachment" : file.name;
        out += "--" + mixed + "\r\nContent-Type: " + type +
               "\r\nContent-Transfer-Encoding: base64\r\n"
               "Content-Disposition: attachment; filename*=utf-8''" +
               PercentEncoded(name) + "\r\n\r\n" + Base64Lines(file.bytes);
    }
    // An attached message goes in as its own MIME text, since message/rfc822 does not allow
    // base64.
    for (const OutlookMessage& inner : message.attachedMessages) {
        out += "--" + mixed +
               "\r\nContent-Type: message/rfc822\r\nContent-Disposition: attachment; "
               "filename*=utf-8''" +
               PercentEncoded((inner.subject.empty() ? "message" : inner.subject) + ".eml") +
               "\r\n\r\n" + MimeAt(inner, depth + 1) + "\r\n";
    }
    out += "--" + mixed + "--\r\n";
    return out;
}

}  // namespace

bool OutlookReader::IsCompoundFile(std::string_view bytes) {
    // The length is tested first because std::equal reads eight bytes of `bytes`. The cast matters
    // where char is signed: 0xD0 would compare as a negative number.
    return bytes.size() >= kSignature.size() &&
           std::equal(kSignature.begin(), kSignature.end(), bytes.begin(),
                      [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

OutlookMessage OutlookReader::Read(std::string_view bytes) {
    if (!IsCompoundFile(bytes) || bytes.size() > kMaxSize) {
        return {};
    }
    // Has to come before the first use of Gsf(), which dereferences the pointer untested.
    if (GsfLibrary::Get() == nullptr) {
        return {};
    }
    // FALSE leaves the buffer with the caller. It is needed only during this call, as ReadMessage
    // copies what it finds into strings.
    Input input(Gsf().gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                           static_cast<gsf_off_t>(bytes.size()), FALSE));
    if (!input) {
        return {};
    }
    GError* error = nullptr;
    std::unique_ptr<GsfInfile, Unref> infile(Gsf().gsf_infile_msole_new(input.get(), &error));
    // The error is freed here, but the missing `infile` decides whether opening failed.
    if (error != nullptr) {
        Gsf().g_error_free(error);
    }
    if (!infile) {
        return {};
    }
    return ReadMessage(infile.get(), 32, 0);
}

std::optional<std::string> OutlookReader::MimeOf(std::string_view bytes) {
    const OutlookMessage message = Read(bytes);
    if (!message.valid) {
        return std::nullopt;
    }
    return MimeOf(message);
}

std::string OutlookReader::MimeOf(const OutlookMessage& message) {
    return MimeAt(message, 0);
}

}  // namespace quorlen::containers
