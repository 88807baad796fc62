// Analysis of a MIME message: recognition, the top-level type, and the walk through the body
// that finds every part at any depth. The message is read line by line from the codec's clone
// of the source, in large blocks, and never held in memory as a whole.
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/content_field.h"
#include "codecs/mime_encode.h"
#include "codecs/mime_internal.h"
#include "codecs/mime_line_reader.h"
#include "foundation/result_codes.h"
#include "foundation/text_helpers.h"
#include "foundation/utf8.h"
#include "headerencoding/header_encoding.h"
#include "platform/charset_table.h"
#include "platform/code_page.h"
#include "platform/crt.h"

namespace {

using platform::EqualsIgnoreCase;
using Line = MimeLineReader::Line;

// Multiparts inside multiparts are opened up to this depth; deeper ones stay single parts, so
// a hostile message costs time and memory linear in its size.
constexpr size_t kMaxDepth = 64;
// Of one header field, at most this much is kept; the rest of the field is read and dropped.
constexpr size_t kMaxFieldBytes = 64 * 1024;

constexpr std::string_view kDelimiterPrefix = "\r\n--";

struct NamedValue {
    const char* word;
    int32_t value;
};

struct NamedClass {
    const char* word;
    ContentClass value;
};

constexpr std::array<NamedClass, 7> kContentClasses = {{{"text", ContentClass::kText},
                                                        {"image", ContentClass::kImage},
                                                        {"audio", ContentClass::kAudio},
                                                        {"video", ContentClass::kVideo},
                                                        {"application", ContentClass::kApplication},
                                                        {"message", ContentClass::kMessage},
                                                        {"multipart", ContentClass::kMultipart}}};

constexpr std::array<NamedValue, 9> kTransferEncodings = {
    {{"8BIT", kEncoding8Bit},
     {"BINARY", kEncodingBinary},
     {"BASE64", kEncodingBase64},
     {"QUOTED-PRINTABLE", kEncodingQuotedPrintable},
     {"BINHEX40", kEncodingBinHex},
     {"MULTIPART", kEncodingMultipart},
     {"X-UUENCODE", kEncodingUuencode},
     {"UUENCODE", kEncodingUuencode},
     {"X-UUE", kEncodingUuencode}}};

ContentClass ContentClassOf(std::string_view type) {
    for (const NamedClass& entry : kContentClasses) {
        if (EqualsIgnoreCase(type, entry.word)) {
            return entry.value;
        }
    }
    return ContentClass::kUnknown;
}

// The number of a Content-Transfer-Encoding value; any word not listed ("7bit" among them) is 0.
int32_t TransferEncodingOf(std::string_view value) {
    const ContentField field(value);
    const std::string_view word = field.Token();
    for (const NamedValue& entry : kTransferEncodings) {
        if (EqualsIgnoreCase(word, entry.word)) {
            return entry.value;
        }
    }
    return kEncoding7Bit;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// "type/subtype" split at its slash; false without one.
bool SplitMediaType(std::string_view mediaType, std::string_view& type, std::string_view& subtype) {
    const size_t slash = mediaType.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == mediaType.size()) {
        return false;
    }
    type = mediaType.substr(0, slash);
    subtype = mediaType.substr(slash + 1);
    return true;
}

// A delimiter line: `delimiter` ("--" and the boundary, compared without regard to case),
// optionally "--" (`closing`), then only blanks.
bool IsDelimiterLine(std::string_view text, std::string_view delimiter, bool& closing) {
    if (!StartsWithIgnoreCase(text, delimiter)) {
        return false;
    }
    std::string_view rest = text.substr(delimiter.size());
    closing = rest.starts_with("--");
    if (closing) {
        rest.remove_prefix(2);
    }
    return rest.find_first_not_of(" \t") == std::string_view::npos;
}

bool IsMultipartType(std::string_view mediaType) {
    return StartsWithIgnoreCase(mediaType, "multipart/") && mediaType.size() > 10;
}

// The boundary parameter; an unquoted value ends at a blank or a double quote. False when there
// is none; an empty boundary counts only when written as "" (its delimiter is then "--").
bool BoundaryOf(const ContentField& field, std::string& boundary) {
    if (!field.Find("boundary", boundary)) {
        return false;
    }
    if (!field.IsQuoted("boundary")) {
        boundary.resize(std::min(boundary.size(), boundary.find_first_of(" \t\"")));
        return !boundary.empty();
    }
    return true;
}

// The header fields of one entity that the scan reads, unfolded; the first of each counts.
struct EntityHeader {
    std::string contentType;
    std::string disposition;
    std::string transferEncoding;
    std::string contentId;
    bool hasContentType = false;
    bool hasDisposition = false;
    bool hasTransferEncoding = false;
    bool hasContentId = false;
    bool hasMimeVersion = false;
    int32_t bodyStart = -1;  // -1 while the header block has not ended
};

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Collects header lines into fields and keeps the ones the scan reads.
class HeaderCollector {
  public:
    explicit HeaderCollector(EntityHeader& header) : header_(header) {}

    // A field line or a fold; false for a line that is neither (it ends a part's header).
    bool Add(std::string_view text) {
        if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
            // A fold continues the field before it; one before any field is no header.
            if (field_ != nullptr) {
                Append(text);
            }
            return sawField_;
        }
        const size_t colon = text.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            Finish();
            return false;
        }
        std::string_view name = text.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
            name.remove_suffix(1);
        }
        if (name.empty() || std::any_of(name.begin(), name.end(), IsBlank)) {
            Finish();
            return false;
        }
        sawField_ = true;
        Start(name, text.substr(colon + 1));
        return true;
    }

    void Finish() { field_ = nullptr; }

  private:
    void Start(std::string_view name, std::string_view value) {
        field_ = nullptr;
        if (EqualsIgnoreCase(name, "MIME-Version")) {
            header_.hasMimeVersion = true;
        } else if (EqualsIgnoreCase(name, "Content-Type")) {
            field_ = Claim(header_.contentType, header_.hasContentType);
        } else if (EqualsIgnoreCase(name, "Content-Disposition")) {
            field_ = Claim(header_.disposition, header_.hasDisposition);
        } else if (EqualsIgnoreCase(name, "Content-Transfer-Encoding")) {
            field_ = Claim(header_.transferEncoding, header_.hasTransferEncoding);
        } else if (EqualsIgnoreCase(name, "Content-ID")) {
            field_ = Claim(header_.contentId, header_.hasContentId);
        }
        if (field_ != nullptr) {
            Append(value);
        }
    }

    // The field's text when this is its first occurrence; a later one is read and dropped.
    static std::string* Claim(std::string& text, bool& seen) {
        if (seen) {
            return nullptr;
        }
        seen = true;
        return &text;
    }

    void Append(std::string_view text) {
        if (field_->size() < kMaxFieldBytes) {
            field_->append(text.substr(0, kMaxFieldBytes - field_->size()));
        }
    }

    EntityHeader& header_;
    std::string* field_ = nullptr;
    bool sawField_ = false;
};

// The top-level header block ends at its empty line, or at a line beginning with "--" that is
// no field (a first delimiter written without the empty line before it). Other broken lines
// stay in the header block, as the message loader keeps them. A first line "From " is the
// envelope line of a mailbox and no field. False for a message without a line.
bool ReadTopHeader(CKV_DataSource& source, EntityHeader& header) {
    MimeLineReader reader(source, 0);
    HeaderCollector collector(header);
    Line line;
    for (bool first = true; reader.Next(line); first = false) {
        if (line.text.empty() && line.breakLength > 0) {
            header.bodyStart = line.next;
            return true;
        }
        if (first && line.text.starts_with("From ")) {
            continue;
        }
        if (!collector.Add(line.text) && line.text.starts_with("--")) {
            header.bodyStart = line.start;
            return true;
        }
        header.bodyStart = line.next;
    }
    // A header block that runs to the end of the data has an empty body.
    return header.bodyStart >= 0;
}

// Bytes in `charset` as UTF-8, read through the charset table a Subject is read through (its
// aliases, ks_c_5601-1987 and korean as 949, ...); unchanged when the charset is UTF-8 or
// unknown.
std::string AsUtf8(std::string_view bytes, std::string_view charset) {
    if (charset.empty() || EqualsIgnoreCase(charset, "utf-8") ||
        EqualsIgnoreCase(charset, "utf8")) {
        return std::string(bytes);
    }
    const std::string name(charset.substr(0, charset.find('*')));  // an RFC 2231 language aside
    const CharsetInfo* row = FindCharset(name.c_str());
    const uint32_t codePage = row != nullptr ? static_cast<uint32_t>(row->codePage) : 0;
    std::u16string wide;
    if (codePage == 0 || !platform::AppendMultiByteAsWide(codePage, bytes, wide)) {
        return std::string(bytes);
    }
    return quorlen::ToUtf8(wide);
}

// A file name as mail writes it: RFC 2231 with a charset, or RFC 2047 words inside the value
// (against the rules, but common), or raw bytes. Decoded names come out as UTF-8.
std::string DecodedName(const std::string& value, const std::string& charset) {
    if (!charset.empty()) {
        return AsUtf8(value, charset);
    }
    CKV_HeaderEncoding decoder;
    if (decoder.HoldsEncodedWords(value.c_str()) == 0) {
        return value;
    }
    // Each word in its own charset, the blanks between two words dropped (RFC 2047 section
    // 6.2: a long name is written as several words on folded lines); the text around the
    // words as it stands.
    std::vector<DecodedPiece> pieces;
    decoder.DecodeValuePieces(value, pieces);
    std::string name;
    std::string run;  // the bytes of neighbouring words of one charset, converted together
    std::string runCharset;
    auto flush = [&] {
        name += AsUtf8(run, runCharset);
        run.clear();
    };
    for (const DecodedPiece& piece : pieces) {
        if (piece.word && (run.empty() || EqualsIgnoreCase(piece.charset, runCharset))) {
            runCharset = piece.charset;
            run += piece.bytes;
            continue;
        }
        flush();
        if (piece.word) {
            runCharset = piece.charset;
            run = piece.bytes;
        } else {
            name += piece.bytes;
        }
    }
    flush();
    return name;
}

// A Content-ID as a cid: address names it: the msg-id without its blanks and angle brackets.
std::string BareContentId(std::string_view value) {
    std::string id;
    for (const char c : value) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            id.push_back(c);
        }
    }
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
        id = id.substr(1, id.size() - 2);
    }
    return id;
}

// The record of a leaf part from its header: type, parameters, name and transfer encoding.
// A part without a type is plain US-ASCII text, or in a digest a message (RFC 2046); a whole
// message without one keeps the message's own charset.
enum class Enclosure { kMessage, kMultipart, kDigest };

// `type`: the Content-Type field already read, when the caller has it.
MimePart DescribePart(const EntityHeader& header, Enclosure enclosure,
                      const ContentField* type = nullptr) {
    MimePart record;
    if (!header.hasContentType) {
        const bool digest = enclosure == Enclosure::kDigest;
        record.contentType = mime::OwnedText(digest ? "message/rfc822" : "Text/Plain");
        if (enclosure == Enclosure::kMultipart) {
            record.charset = mime::OwnedText("US-ASCII");
        }
    }
    std::string name;
    std::string nameCharset;
    if (header.hasContentType) {
        std::optional<ContentField> read;
        const ContentField& field = type != nullptr ? *type : read.emplace(header.contentType);
        record.contentType = mime::OwnedText(field.Token());
        std::string value;
        if (field.Find("charset", value)) {
            record.charset = mime::OwnedText(value);
        }
        if (field.Find("type", value)) {
            record.typeParameter = mime::OwnedText(value);
        }
        // Of a NAME and a filename parameter here, the one written later counts.
        const char* nameParameter =
            field.LastIndex("filename") > field.LastIndex("name") ? "filename" : "name";
        field.Find(nameParameter, name, &nameCharset);
    }
    if (header.hasDisposition) {
        // The disposition's filename wins over the type's name (RFC 2183).
        const ContentField disposition(header.disposition);
        record.attachmentDisposition = EqualsIgnoreCase(disposition.Token(), "attachment");
        record.inlineDisposition = EqualsIgnoreCase(disposition.Token(), "inline");
        std::string filename;
        std::string filenameCharset;
        if (disposition.Find("filename", filename, &filenameCharset) && !filename.empty()) {
            name = std::move(filename);
            nameCharset = std::move(filenameCharset);
        }
    }
    if (!name.empty()) {
        record.name = mime::OwnedText(DecodedName(name, nameCharset));
    }
    if (header.hasTransferEncoding) {
        record.transferEncoding = TransferEncodingOf(header.transferEncoding);
    }
    if (header.hasContentId) {
        const std::string id = BareContentId(header.contentId);
        if (!id.empty()) {
            record.contentId = mime::OwnedText(id);
        }
    }
    return record;
}

// One pass through a multipart body: each line is a delimiter of an open multipart (innermost
// first), a header line of the part being read, or body. Parts end where the next delimiter
// of their own multipart or of an enclosing one begins (the line end before it belongs to the
// delimiter), or at the end of the data.
class StructureWalker {
  public:
    using Emit = std::function<void(MimePart&)>;

    StructureWalker(CKV_DataSource& source, int32_t start, int32_t end, Emit emit)
        : reader_(source, start, end), emit_(std::move(emit)) {}

    void Walk(std::string_view boundary, bool digest) {
        Open(boundary, digest);
        Line line;
        int32_t previousBreak = 0;
        int32_t dataEnd = 0;
        for (;;) {
            // Outside a part's header only delimiter lines count: the lines of a body are
            // passed over in runs.
            if (state_ != State::kHeader) {
                const int32_t skippedBreak = reader_.SkipLinesNotBeginningWith("--");
                if (skippedBreak >= 0) {
                    previousBreak = skippedBreak;
                    dataEnd = reader_.Position();
                }
            }
            if (!reader_.Next(line)) {
                break;
            }
            dataEnd = line.next;
            if (!OnDelimiter(line, previousBreak)) {
                OnLine(line);
            }
            previousBreak = line.breakLength;
        }
        FinishPart(dataEnd);
    }

    // True once a delimiter line was met: the body is split, even when no part came of it.
    bool SawDelimiter() const { return sawDelimiter_; }

  private:
    struct Frame {
        std::string delimiter;  // "--" and the boundary
        bool digest = false;
    };
    enum class State { kOutside, kHeader, kBody };

    void Open(std::string_view boundary, bool digest) {
        frames_.push_back({"--" + std::string(boundary), digest});
        state_ = State::kOutside;
    }

    // The frame whose delimiter the line is, innermost first; -1 for none. A delimiter line is
    // the delimiter, optionally "--", then only blanks.
    int32_t MatchFrame(std::string_view text, bool& closing) const {
        if (text.size() < 2 || text[0] != '-' || text[1] != '-') {
            return -1;
        }
        for (size_t i = frames_.size(); i-- > 0;) {
            if (IsDelimiterLine(text, frames_[i].delimiter, closing)) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }

    bool OnDelimiter(const Line& line, int32_t previousBreak) {
        bool closing = false;
        const int32_t frame = MatchFrame(line.text, closing);
        if (frame < 0) {
            return false;
        }
        FinishPart(line.start - previousBreak);
        sawDelimiter_ = true;
        frames_.resize(static_cast<size_t>(frame) + 1);
        if (closing) {
            // What follows up to the enclosing multipart's next delimiter is epilogue.
            frames_.pop_back();
            state_ = State::kOutside;
            return true;
        }
        header_ = EntityHeader{};
        type_.reset();
        collector_ = std::make_unique<HeaderCollector>(header_);
        headerStart_ = line.next;
        partHasLines_ = false;
        state_ = State::kHeader;
        return true;
    }

    void OnLine(const Line& line) {
        if (state_ != State::kHeader) {
            return;
        }
        partHasLines_ = true;
        if (line.text.empty() && line.breakLength > 0) {
            EndHeader(line.next);
        } else if (!collector_->Add(line.text)) {
            EndHeader(line.start);  // a line that is no header field begins the body
        }
    }

    void EndHeader(int32_t bodyStart) {
        header_.bodyStart = bodyStart;
        collector_.reset();
        if (header_.hasContentType && frames_.size() < kMaxDepth) {
            // Kept for the part's record, which reads the same field.
            const ContentField& type = type_.emplace(header_.contentType);
            std::string boundary;
            if (IsMultipartType(type.Token()) && BoundaryOf(type, boundary)) {
                Open(boundary, EqualsIgnoreCase(type.Token(), "multipart/digest"));
                return;
            }
        }
        state_ = State::kBody;
    }

    // Ends the part being read, if any, just before `end`.
    void FinishPart(int32_t end) {
        if (state_ == State::kHeader && !partHasLines_) {
            // Two delimiter lines in a row enclose no part.
            state_ = State::kOutside;
            return;
        }
        if (state_ == State::kHeader) {
            collector_.reset();
            header_.bodyStart = std::max(end, headerStart_);
            state_ = State::kBody;
        }
        if (state_ != State::kBody) {
            return;
        }
        const bool digest = !frames_.empty() && frames_.back().digest;
        MimePart record = DescribePart(header_, digest ? Enclosure::kDigest : Enclosure::kMultipart,
                                       type_ ? &*type_ : nullptr);
        record.headerOffset = headerStart_;
        record.offset = header_.bodyStart;
        record.length = std::max(0, end - header_.bodyStart);
        emit_(record);
        state_ = State::kOutside;
    }

    MimeLineReader reader_;
    Emit emit_;
    std::vector<Frame> frames_;
    State state_ = State::kOutside;
    EntityHeader header_;
    std::optional<ContentField> type_;  // the part's Content-Type, once its header has ended
    std::unique_ptr<HeaderCollector> collector_;
    int32_t headerStart_ = 0;
    bool partHasLines_ = false;
    bool sawDelimiter_ = false;
};

// True when a line of the body, from `start` on, is a delimiter of `boundary`.
bool DelimiterOccurs(CKV_DataSource& source, int32_t start, std::string_view boundary) {
    const std::string delimiter = "--" + std::string(boundary);
    MimeLineReader reader(source, start);
    Line line;
    bool closing = false;
    while (reader.Next(line)) {
        if (IsDelimiterLine(line.text, delimiter, closing)) {
            return true;
        }
    }
    return false;
}

// A message is MIME when its header says so (a MIME-Version field of any version), or when it
// is shaped like MIME without saying so: a multipart type whose delimiter occurs in the body,
// any other media type but text, a Content-Disposition field, or a base64 or
// quoted-printable transfer encoding. Readers of every kind decode these.
bool IsMimeShaped(CKV_DataSource& source, const EntityHeader& header) {
    if (header.hasMimeVersion) {
        return true;
    }
    if (header.hasTransferEncoding) {
        const int32_t encoding = TransferEncodingOf(header.transferEncoding);
        if (encoding == kEncodingBase64 || encoding == kEncodingQuotedPrintable) {
            return true;
        }
    }
    if (header.hasDisposition) {
        return true;
    }
    if (header.hasContentType) {
        const ContentField type(header.contentType);
        std::string_view major;
        std::string_view minor;
        if (!SplitMediaType(type.Token(), major, minor)) {
            return false;  // no media type: plain text, as without the field
        }
        if (IsMultipartType(type.Token())) {
            std::string boundary;
            return BoundaryOf(type, boundary) &&
                   DelimiterOccurs(source, header.bodyStart, boundary);
        }
        // Text of any subtype reads as the lines it is; the plain reading shows text/html as
        // HTML too.
        return !EqualsIgnoreCase(major, "text");
    }
    return false;
}

// True when the entity's Content-Type names a media type: a type and a subtype.
bool NamesMediaType(const EntityHeader& header) {
    if (!header.hasContentType) {
        return false;
    }
    const ContentField field(header.contentType);
    std::string_view type;
    std::string_view subtype;
    return SplitMediaType(field.Token(), type, subtype);
}

// The class of the top-level media type (kUnknown for a type not listed). A message without a
// Content-Type field, or whose field names no type and subtype, is plain text (RFC 2045
// section 5.2).
ContentClass TopContentClass(const EntityHeader& header) {
    if (!NamesMediaType(header)) {
        return ContentClassOf("text");
    }
    const ContentField field(header.contentType);
    std::string_view type;
    std::string_view subtype;
    SplitMediaType(field.Token(), type, subtype);
    return ContentClassOf(type);
}

}  // namespace

// Whether the message is MIME (see IsMimeShaped); the scan asks the same of the header it reads
// once for all three of its questions.
int32_t CKV_MimeEncode::RecognizesSource() {
    if (decodeSource == nullptr) {
        return 0;
    }
    EntityHeader header;
    if (!ReadTopHeader(*decodeSource, header)) {
        return 0;
    }
    return IsMimeShaped(*decodeSource, header) ? 1 : 0;
}

void CKV_MimeEncode::ResetScan() {
    partCount = 0;
    splitByDelimiters_ = false;
    bodiesTaken_ = BodiesTaken::kNone;
    scanEndLink_ = nullptr;
    ForgetCursor();
}

int32_t CKV_MimeEncode::ScanSource(CKV_DataSource* source) {
    ResetScan();
    if (decodeSource != nullptr) {
        decodeSource.reset();
        ClearAttachments();
        globalHeaders.ClearList();
    }
    if (source == nullptr) {
        return quorlen::kFailedToOpenDataSource;
    }
    decodeSource = source->Clone();
    if (decodeSource == nullptr || decodeSource->Open(ReadMode) < 0) {
        return quorlen::kFailedToOpenDataSource;
    }
    EntityHeader header;
    if (!ReadTopHeader(*decodeSource, header) || !IsMimeShaped(*decodeSource, header)) {
        decodeSource->Close();
        decodeSource.reset();
        return quorlen::kOperationFailed;
    }
    // Any media type is read: one this codec does not list (font/*, model/*, x/y) is a part
    // like any other, an attachment with its decoded bytes.
    contentClass = TopContentClass(header);
    if (contentClass == ContentClass::kMultipart) {
        const ContentField type(header.contentType);
        std::string boundary;
        if (!BoundaryOf(type, boundary)) {
            return quorlen::kOperationFailed;
        }
        quorlen::CopyCut(scanDelimiter, std::string(kDelimiterPrefix) + boundary);
        // The blank line's line end doubles as the line end before a first delimiter.
        SplitParts(header.bodyStart, -1, boundary,
                   EqualsIgnoreCase(type.Token(), "multipart/digest"));
        return quorlen::kSuccess;
    }
    MimePart whole = DescribePart(header, Enclosure::kMessage);
    if (!NamesMediaType(header)) {
        whole.contentType = mime::OwnedText("text/plain");
    }
    // The message's own text is its body, even under a file name, unless it asks to be an
    // attachment.
    whole.inlineDisposition = !whole.attachmentDisposition;
    whole.offset = header.bodyStart;
    whole.length = std::max(0, decodeSource->Seek(0, SeekFromEnd) - header.bodyStart);
    AddPartRecord(whole);
    partCount = 1;
    return quorlen::kSuccess;
}

void CKV_MimeEncode::ClassifyContentType() {
    EntityHeader header;
    if (decodeSource == nullptr || !ReadTopHeader(*decodeSource, header)) {
        return;
    }
    contentClass = TopContentClass(header);
}

void CKV_MimeEncode::SplitParts(int32_t start, int32_t end, std::string_view boundary,
                                bool digest) {
    StructureWalker walker(*decodeSource, start, end, [this](MimePart& record) {
        scanEndLink_ = AddPartRecord(record, scanEndLink_);
        ++partCount;
    });
    walker.Walk(boundary, digest);
    splitByDelimiters_ = splitByDelimiters_ || walker.SawDelimiter();
}

MimePart** CKV_MimeEncode::AddPartRecord(const MimePart& pattern, MimePart** endLink) {
    auto record = std::make_unique<MimePart>();
    record->name = mime::OwnedText(pattern.name.get());
    record->contentType = mime::OwnedText(pattern.contentType.get());
    record->typeParameter = mime::OwnedText(pattern.typeParameter.get());
    record->charset = mime::OwnedText(pattern.charset.get());
    record->contentId = mime::OwnedText(pattern.contentId.get());
    record->size = pattern.size;
    record->offset = pattern.offset;
    record->length = pattern.length;
    record->headerOffset = pattern.headerOffset;
    record->attachmentDisposition = pattern.attachmentDisposition;
    record->inlineDisposition = pattern.inlineDisposition;
    record->transferEncoding = pattern.contentType != nullptr ? pattern.transferEncoding : 0;
    if (endLink == nullptr) {
        endLink = mime::EndLink(parts);
    }
    *endLink = record.release();
    return &(*endLink)->next;
}

// The multipart part at `index`, whose stretch [start, end) begins after a delimiter, is
// replaced by its own parts, which go to the end of the list.
int32_t CKV_MimeEncode::ExpandNestedMultipart(int32_t start, int32_t end, int32_t index) {
    [[maybe_unused]] CKV_ComplexMimeNode node;
    if (decodeSource != nullptr && start >= 0 && end > start) {
        MimeLineReader reader(*decodeSource, start, end);
        Line line;
        // The rest of the delimiter line, then the part's own header.
        EntityHeader header;
        HeaderCollector collector(header);
        if (reader.Next(line)) {
            while (reader.Next(line)) {
                if (line.text.empty() || !collector.Add(line.text)) {
                    header.bodyStart = line.text.empty() ? line.next : line.start;
                    break;
                }
            }
        }
        const ContentField type(header.contentType);
        std::string boundary;
        if (header.bodyStart >= 0 && IsMultipartType(type.Token()) && BoundaryOf(type, boundary)) {
            scanEndLink_ = nullptr;
            SplitParts(header.bodyStart, end, boundary,
                       EqualsIgnoreCase(type.Token(), "multipart/digest"));
        }
    }
    if (MimePart* nested = RecordAt(index)) {
        DestroyRecord(nested);
    }
    return 1;
}
