// Composition of multipart messages: collecting attachments and an HTML alternative, and writing
// a plain text with them as a MIME body, together with its message-level header lines.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/codec_io.h"
#include "codecs/mime_compose_internal.h"
#include "codecs/mime_encode.h"
#include "codecs/mime_internal.h"
#include "datasource/buffer_data_source.h"
#include "foundation/char_tables.h"
#include "foundation/result_codes.h"
#include "headerencoding/header_encoding.h"
#include "message/message.h"
#include "platform/crt.h"

namespace quorlen::mime_compose {
namespace {

constexpr std::string_view kPreamble = "This is a multi-part message in MIME format.\r\n";
constexpr std::string_view kCrLf = "\r\n";

// Header-line caps of the writers, line end included. A longer field is folded, and a line that
// is still longer has its value cut, so every line keeps its line end.
constexpr std::size_t kLongHeaderCap = 998;
constexpr std::size_t kBase64HeaderCap = 518;
constexpr std::size_t kQuotedPrintableHeaderCap = 98;
constexpr std::size_t kGlobalHeaderCap = 99;
constexpr std::size_t kBinaryFieldCap = 99;  // content type and type parameter of binary parts
constexpr std::size_t kFileNameCap = 260;

constexpr std::string_view kOctetStream = "Application/Octet-stream";

// Piece sizes of the content writers.
constexpr uint32_t k7BitPiece = 997;
constexpr uint32_t k8BitPiece = 998;
constexpr uint32_t kBinaryPiece = 999;
constexpr uint32_t kBase64Piece = 57;
constexpr uint32_t kQuotedPrintablePiece = 99;
constexpr uint32_t kScannedCopyPiece = 1000;

constexpr int32_t k7BitLineLimit = 996;
constexpr int32_t k8BitLineLimit = 997;
// A quoted-printable line longer than this gets a soft break before the next byte.
constexpr std::size_t kQuotedPrintableLineLimit = 72;

constexpr int32_t kWindowStep = 1000;
constexpr int32_t kWindowLimit = 10000;

// A copy of the text, or null when it is missing or empty.
std::unique_ptr<char[]> CopyNonEmpty(const char* text) {
    if (text == nullptr || *text == '\0') {
        return nullptr;
    }
    return mime::OwnedText(text);
}

std::string_view Cut(std::string_view text, std::size_t cap) {
    return text.substr(0, std::min(text.size(), cap));
}

std::string Capped(std::string line, std::size_t cap) {
    if (line.size() > cap) {
        line.resize(cap);
    }
    return line;
}

using codec_io::WriteAll;

int32_t ReadPiece(CKV_DataSource& source, std::vector<char>& buffer, uint32_t pieceSize) {
    // The buffer source terminates what it reads, so one byte more than the piece.
    buffer.resize(pieceSize + 1);
    const int32_t count = source.Read(buffer.data(), pieceSize);
    return count > 0 ? count : 0;
}

// The part of a name after its last backslash or slash, up to 260 characters: the name a part
// is written with, taken before the name is ever encoded (a slash is a base64 letter).
std::string_view LastPathComponent(std::string_view name) {
    const std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    return Cut(name, kFileNameCap);
}

std::string_view TextOr(const std::unique_ptr<char[]>& text, std::string_view fallback) {
    return text != nullptr ? std::string_view(text.get()) : fallback;
}

std::string_view NameOf(const MimePart& record) {
    return TextOr(record.name, "");
}

struct Parameter {
    std::string_view key;
    std::string_view value;
    bool quoted = false;
};

std::string ParameterText(const Parameter& parameter) {
    std::string text(parameter.key);
    text += '=';
    if (parameter.quoted) {
        text += '"';
    }
    text += parameter.value;
    if (parameter.quoted) {
        text += '"';
    }
    return text;
}

// Whether every physical line of the text, its CR LF included, fits in the cap.
bool LinesFit(std::string_view text, std::size_t cap) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find(kCrLf, start);
        const std::size_t lineEnd = end == std::string_view::npos ? text.size() : end;
        if (lineEnd - start + kCrLf.size() > cap) {
            return false;
        }
        start = lineEnd + kCrLf.size();
    }
    return true;
}

// One line of a folded field: `before`, the value and `after`; a line over the cap has its value
// cut to fit. A value that is folded itself (encoded words) stays whole: its lines are short.
std::string FittedLine(std::string_view before, std::string_view value, std::string_view after,
                       std::size_t cap) {
    const auto join = [&](std::string_view middle) {
        std::string line(before);
        line += middle;
        line += after;
        return line;
    };
    std::string line = join(value);
    if (!LinesFit(line, cap) && value.find(kCrLf) == std::string_view::npos) {
        const std::size_t overhead = before.size() + after.size() + kCrLf.size();
        line = join(Cut(value, cap > overhead ? cap - overhead : 0));
    }
    return line += kCrLf;
}

// A header field: "name: value; key=value; ..." on one line when it fits the cap; otherwise
// folded with each parameter on a line of its own, a line still too long having its value cut.
std::string FieldLines(std::string_view field, std::string_view value,
                       const std::vector<Parameter>& parameters, std::size_t cap) {
    std::string line(field);
    line += value;
    for (const Parameter& parameter : parameters) {
        line += "; ";
        line += ParameterText(parameter);
    }
    if (LinesFit(line, cap)) {
        return line += kCrLf;
    }
    std::string lines = FittedLine(field, value, parameters.empty() ? "" : ";", cap);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const Parameter& parameter = parameters[i];
        const std::string_view quote = parameter.quoted ? "\"" : "";
        std::string before = "\t";
        before += parameter.key;
        before += '=';
        before += quote;
        std::string after(quote);
        after += i + 1 < parameters.size() ? ";" : "";
        lines += FittedLine(before, parameter.value, after, cap);
    }
    return lines;
}

// The type line of the text writers: the record's charset (US-ASCII when it names none) and its
// name when it has one.
std::string CharsetTypeLine(const MimePart& record, std::string_view defaultType, std::size_t cap) {
    std::vector<Parameter> parameters{{"charset", TextOr(record.charset, "US-ASCII")}};
    if (!NameOf(record).empty()) {
        parameters.push_back({"name", NameOf(record), true});
    }
    return FieldLines("Content-Type: ", TextOr(record.contentType, defaultType), parameters, cap);
}

// The type line of the base64 and binary writers: the charset only when the record names one.
std::string NamedTypeLine(const MimePart& record, std::string_view contentType,
                          std::string_view typeParameter, std::size_t cap) {
    std::vector<Parameter> parameters;
    if (record.charset != nullptr) {
        parameters.push_back({"charset", record.charset.get()});
    }
    parameters.push_back({"name", NameOf(record), true});
    parameters.push_back({"type", typeParameter});
    return FieldLines("Content-Type: ", contentType, parameters, cap);
}

bool IsDispositionLine(const char* line) {
    constexpr std::string_view kDisposition = "Content-Disposition:";
    return line != nullptr && std::strlen(line) >= kDisposition.size() &&
           platform::StrNICmp(line, kDisposition.data(), kDisposition.size()) == 0;
}

// "Content-Disposition: attachment" with the file name, for a named record whose own header
// lines hold none.
std::string DispositionLines(const MimePart& record, std::size_t cap) {
    if (NameOf(record).empty()) {
        return {};
    }
    if (record.headers != nullptr) {
        for (const StringNode* node = record.headers->head; node != nullptr; node = node->next) {
            if (IsDispositionLine(node->text)) {
                return {};
            }
        }
    }
    return FieldLines("Content-Disposition: ", "attachment", {{"filename", NameOf(record), true}},
                      cap);
}

// The part header: the two lines of the writer, the file name, the record's own lines, the
// blank line.
bool WritePartHeader(const MimePart& record, CKV_DataSource& destination, std::string_view typeLine,
                     std::string_view encodingLine, std::size_t cap) {
    if (!WriteAll(destination, typeLine) || !WriteAll(destination, encodingLine) ||
        !WriteAll(destination, DispositionLines(record, cap))) {
        return false;
    }
    if (record.headers != nullptr) {
        for (const StringNode* node = record.headers->head; node != nullptr; node = node->next) {
            std::string line = node->text != nullptr ? node->text : "";
            line += kCrLf;
            if (!WriteAll(destination, line)) {
                return false;
            }
        }
    }
    return WriteAll(destination, kCrLf);
}

// The frame every writer shares: open the source, write the header, let `writeContent` write
// the content, close the source on every path after a successful open.
template <typename ContentWriter>
int32_t WritePart(const MimePart& record, CKV_DataSource& destination, std::string_view typeLine,
                  std::string_view encodingLine, std::size_t cap, ContentWriter writeContent) {
    CKV_DataSource* source = record.source.get();
    if (source == nullptr || source->Open(ReadMode) != 0) {
        return kFailedToOpenDataSource;
    }
    int32_t result = kSuccess;
    if (!WritePartHeader(record, destination, typeLine, encodingLine, cap)) {
        result = kFailedToWriteDataSource;
    } else {
        result = writeContent(*source, destination);
    }
    source->Close();
    return result;
}

struct LineRule {
    uint32_t pieceSize;
    int32_t lineLimit;
    bool sevenBitOnly;
};

// Checks one piece against the rule, carrying the line counter. A CR resets the counter when an
// LF follows it, in this piece or as the first byte of the next one (`following`, -1 for none).
int32_t CheckPiece(std::string_view piece, int following, const LineRule& rule,
                   int32_t& lineCounter) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const auto byte = static_cast<unsigned char>(piece[i]);
        if (rule.sevenBitOnly && (byte == 0 || byte > 127)) {
            return kInvalidCharacterInStream;
        }
        const int next =
            i + 1 < piece.size() ? static_cast<unsigned char>(piece[i + 1]) : following;
        if (byte == '\r' && next == '\n') {
            lineCounter = 0;
            continue;
        }
        if (++lineCounter > rule.lineLimit) {
            return kTooManyCharactersOnLine;
        }
    }
    return kSuccess;
}

// Copies the source in checked pieces; a piece that fails its check is not written. The next
// piece is read before a piece is judged so that a CR at its end meets its LF.
int32_t CopyCheckedLines(CKV_DataSource& source, CKV_DataSource& destination,
                         const LineRule& rule) {
    std::vector<char> current;
    std::vector<char> next;
    int32_t currentCount = ReadPiece(source, current, rule.pieceSize);
    int32_t lineCounter = 0;
    while (currentCount > 0) {
        const int32_t nextCount = ReadPiece(source, next, rule.pieceSize);
        const int following = nextCount > 0 ? static_cast<unsigned char>(next[0]) : -1;
        const std::string_view piece(current.data(), static_cast<std::size_t>(currentCount));
        const int32_t result = CheckPiece(piece, following, rule, lineCounter);
        if (result != kSuccess) {
            return result;
        }
        if (!WriteAll(destination, piece)) {
            return kFailedToWriteDataSource;
        }
        current.swap(next);
        currentCount = nextCount;
    }
    return kSuccess;
}

// Copies the source unchanged; `stopOnShortWrite` false keeps copying after a short write.
// Answers whether every write took all its bytes.
bool CopyPieces(CKV_DataSource& source, CKV_DataSource& destination, uint32_t pieceSize,
                bool stopOnShortWrite) {
    std::vector<char> buffer;
    bool complete = true;
    for (int32_t count; (count = ReadPiece(source, buffer, pieceSize)) > 0;) {
        if (!WriteAll(destination, std::string_view(buffer.data(), count))) {
            complete = false;
            if (stopOnShortWrite) {
                break;
            }
        }
    }
    return complete;
}

// Collects output lines and hands them to the destination in large writes; a destination that
// takes fewer bytes keeps the same leading bytes as with one write per line.
class BatchedOutput {
  public:
    explicit BatchedOutput(CKV_DataSource& destination) : destination_(destination) {
        pending_.reserve(kBatchSize + 128);
    }
    bool Add(std::string_view bytes) {
        pending_ += bytes;
        return pending_.size() < kBatchSize || Flush();
    }
    bool Flush() {
        const bool complete = WriteAll(destination_, pending_);
        pending_.clear();
        return complete;
    }

  private:
    static constexpr std::size_t kBatchSize = 8192;
    CKV_DataSource& destination_;
    std::string pending_;
};

// Whole pieces per read: the source is read in blocks of that many pieces, each still encoded on
// its own, so a block ends short only where the data ends.
constexpr uint32_t kPiecesPerRead = 72;

int32_t WriteBase64Content(CKV_DataSource& source, CKV_DataSource& destination,
                           const char* alphabet) {
    std::vector<char> block;
    BatchedOutput output(destination);
    std::string line;
    for (int32_t count; (count = ReadPiece(source, block, kBase64Piece * kPiecesPerRead)) > 0;) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
        for (int32_t start = 0; start < count; start += static_cast<int32_t>(kBase64Piece)) {
            const int32_t end = std::min(count, start + static_cast<int32_t>(kBase64Piece));
            line.clear();
            for (int32_t i = start; i < end; i += 3) {
                const auto group = EncodeBase64Triple(bytes + i, std::min(3, end - i), alphabet);
                line.append(group.data(), group.size());
            }
            line += kCrLf;
            if (!output.Add(line)) {
                return kFailedToWriteDataSource;
            }
        }
    }
    return output.Flush() ? kSuccess : kFailedToWriteDataSource;
}

constexpr bool IsQuotedPrintableLiteral(unsigned char byte) {
    return (byte >= 33 && byte <= 126 && byte != '=') || byte == ' ' || byte == '\t';
}

int32_t WriteQuotedPrintableContent(CKV_DataSource& source, CKV_DataSource& destination) {
    std::vector<char> block;
    BatchedOutput output(destination);
    std::string line;
    // The lines run on across pieces, so larger reads give the same lines.
    for (int32_t count;
         (count = ReadPiece(source, block, kQuotedPrintablePiece * kPiecesPerRead)) > 0;) {
        for (int32_t i = 0; i < count; ++i) {
            if (line.size() > kQuotedPrintableLineLimit) {
                line += "=\r\n";
                if (!output.Add(line)) {
                    return kFailedToWriteDataSource;
                }
                line.clear();
            }
            const auto byte = static_cast<unsigned char>(block[i]);
            if (IsQuotedPrintableLiteral(byte)) {
                line += static_cast<char>(byte);
            } else {
                line += '=';
                line += kUpperHexDigits[byte >> 4];
                line += kUpperHexDigits[byte & 0x0F];
            }
        }
    }
    // A blank that ends the text would end an encoded line, where a decoder strips it.
    if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        const auto blank = static_cast<unsigned char>(line.back());
        line.back() = '=';
        line += kUpperHexDigits[blank >> 4];
        line += kUpperHexDigits[blank & 0x0F];
    }
    return output.Add(line) && output.Flush() ? kSuccess : kFailedToWriteDataSource;
}

// The start of a header the scan noted: a position inside the delimiter line moves to the line
// after it.
int32_t NotedHeaderStart(CKV_DataSource& source, const MimePart& record) {
    const int32_t noted = record.headerOffset;
    char before[2] = {};  // a buffer source terminates what it reads
    if (source.Seek(noted - 1, SeekFromStart) != noted - 1 || source.Read(before, 1) != 1 ||
        before[0] == '\n') {
        return noted;
    }
    const auto reach = static_cast<uint32_t>(record.offset - noted);
    const int32_t lineEnd = source.Find("\r\n", noted, 0, reach);
    return lineEnd >= 0 && lineEnd + 2 <= record.offset ? lineEnd + 2 : noted;
}

// The position where a scanned part's header begins: where the scan noted it, or else the line
// after the delimiter that follows the last blank line found before the part's body, or the
// body itself when there is none.
int32_t ScannedPartStart(CKV_MimeEncode& codec, const MimePart& record) {
    CKV_DataSource& source = *codec.decodeSource;
    if (record.headerOffset > 0 && record.headerOffset <= record.offset) {
        return NotedHeaderStart(source, record);
    }
    const int32_t bodyStart = record.offset;
    int32_t remembered = -1;
    for (int32_t window = kWindowStep; remembered < 0 && window <= kWindowLimit;
         window += kWindowStep) {
        const int32_t from = std::max(0, bodyStart - window - 4);
        int32_t match = source.Find("\r\n\r\n", from, 0, kWindowStep);
        while (match > 0 && match < bodyStart - 4) {
            remembered = match;
            match = source.Find("\r\n\r\n", match + 2, 0, kWindowStep);
        }
    }
    if (remembered < 0) {
        return bodyStart;
    }
    int32_t start = remembered;
    if (codec.scanDelimiter[0] != '\0') {
        const int32_t delimiter = source.Find(codec.scanDelimiter, start, 0, 0);
        if (delimiter > 0) {
            start = delimiter + static_cast<int32_t>(std::strlen(codec.scanDelimiter));
        }
    }
    const int32_t lineEnd = source.Find("\r\n", start, 0, 0);
    if (lineEnd > 0) {
        start = lineEnd + 2;
    }
    return start;
}

// The temporary record of the message text. It only borrows the caller's source.
struct BorrowedBody {
    MimePart record;
    BorrowedBody(CKV_DataSource& text, std::string_view contentType, const char* charset) {
        record.source.reset(&text);
        record.name = mime::OwnedText("");
        record.contentType = mime::OwnedText(contentType);
        record.charset = CopyNonEmpty(charset);
        record.transferEncoding = kEncodingQuotedPrintable;
    }
    BorrowedBody(const BorrowedBody&) = delete;
    BorrowedBody& operator=(const BorrowedBody&) = delete;
    ~BorrowedBody() { static_cast<void>(record.source.release()); }
};

// The writers that copy bytes unchanged leave a part that a reader can't take as text to base64,
// keeping the type the chosen writer would give it.
bool GoesToBase64(const MimePart& record) {
    switch (record.transferEncoding) {
        case kEncoding7Bit:
        case kEncoding8Bit:
        case kEncodingBinary:
            return record.source != nullptr && HoldsNonTextBytes(*record.source);
        default:
            return false;
    }
}

int32_t WriteRecordContent(CKV_MimeEncode& codec, const MimePart& record,
                           CKV_DataSource& destination) {
    if (GoesToBase64(record)) {
        const bool text = record.transferEncoding != kEncodingBinary;
        return WriteBase64PartTyped(record, destination, codec.base64Alphabet,
                                    text ? "text/plain" : kOctetStream);
    }
    switch (record.transferEncoding) {
        case kEncoding7Bit:
            return Write7BitPart(record, destination);
        case kEncodingBase64:
            return WriteBase64Part(record, destination, codec.base64Alphabet);
        case kEncodingQuotedPrintable:
            return WriteQuotedPrintablePart(record, destination);
        case kEncoding8Bit:
            return Write8BitPart(record, destination);
        case kEncodingBinary:
            return WriteBinaryPart(record, destination);
        case kEncodingBinHex:
            return kSourceFailure;
        default:
            return kSuccess;  // multipart and unknown numbers: the delimiter line alone
    }
}

bool IsCopyableScannedRecord(const CKV_MimeEncode& codec, const MimePart& record) {
    return record.source == nullptr && codec.decodeSource != nullptr && record.length > 0 &&
           record.offset > 0;
}

// Writes every record after its delimiter until one fails; answers the failing code or 0.
int32_t WriteRecords(CKV_MimeEncode& codec, CKV_DataSource& destination, bool nested) {
    for (MimePart* record = codec.parts; record != nullptr; record = record->next) {
        const bool alternative = nested && record == codec.htmlBodyPart;
        if (record == codec.htmlBodyPart && codec.bodyCharset[0] != '\0') {
            record->charset = mime::OwnedText(codec.bodyCharset);  // the message text's charset
        }
        WriteDelimiter(destination, alternative ? codec.innerBoundary : codec.outerBoundary, false);
        if (IsCopyableScannedRecord(codec, *record) && codec.decodeSource->Open(ReadMode) == 0) {
            CopyScannedRecord(codec, *record, destination);
            continue;
        }
        const int32_t result = WriteRecordContent(codec, *record, destination);
        if (alternative) {
            WriteDelimiter(destination, codec.innerBoundary, true);
        }
        if (result != kSuccess) {
            return result;
        }
    }
    return kSuccess;
}

std::string BoundaryTypeLine(std::string_view type, std::string_view boundary) {
    std::string line = "Content-Type: ";
    line += type;
    line += ";\r\n\tboundary=\"";
    line += boundary;
    line += "\"\r\n";
    return line;
}

struct BodyOutcome {
    int32_t recordResult = kSuccess;
    bool closingComplete = true;
};

// Preamble, the text part (inside a nested alternative when attachments follow the HTML body),
// every record, and the closing delimiter.
BodyOutcome WriteMultipartBody(CKV_MimeEncode& codec, CKV_DataSource& text,
                               CKV_DataSource& destination) {
    const bool htmlOnly = codec.htmlBodyFlag != 0 && codec.textBodyFlag == 0;
    BorrowedBody body(text, htmlOnly ? "text/html" : "text/plain", codec.bodyCharset);
    const bool nested = codec.htmlBodyPart != nullptr && codec.htmlBodyPart->next != nullptr;

    WriteAll(destination, kPreamble);
    WriteDelimiter(destination, codec.outerBoundary, false);
    if (nested) {
        WriteAll(destination, BoundaryTypeLine("Multipart/Alternative", codec.innerBoundary));
        WriteDelimiter(destination, codec.innerBoundary, false);
    }
    codec.bodyPart = &body.record;
    WriteQuotedPrintablePart(body.record, destination);
    codec.bodyPart = nullptr;

    BodyOutcome outcome;
    outcome.recordResult = WriteRecords(codec, destination, nested);
    const std::string closing = std::string("\r\n--") + codec.outerBoundary + "--\r\n";
    outcome.closingComplete = WriteAll(destination, closing);
    return outcome;
}

void RebuildGlobalHeaders(CKV_MimeEncode& codec) {
    codec.globalHeaders.ClearList();
    AddGlobalHeader(codec, "MIME-Version: 1.0\r\n");
    const bool alternative = codec.AttachmentCount() == 1 && codec.htmlBodyPart != nullptr;
    const std::string line =
        Capped(BoundaryTypeLine(alternative ? "Multipart/Alternative" : "Multipart/Mixed",
                                codec.outerBoundary),
               kGlobalHeaderCap);
    AddGlobalHeader(codec, line.c_str());
}

void LinkRecord(CKV_MimeEncode& codec, std::unique_ptr<MimePart> record, bool atFront) {
    if (!atFront) {
        mime::LinkAtEnd(codec.parts, std::move(record));
        return;
    }
    record->next = codec.parts;
    codec.parts = record.release();
}

bool IsHtmlBodyRecord(const MimePart& record) {
    return (record.name == nullptr || record.name[0] == '\0') && record.contentType != nullptr &&
           platform::StrICmp(record.contentType.get(), "text/html") == 0;
}

constexpr std::size_t kLongestTextLine = 998;  // without its line end

// Follows the lines of a text across pieces: bytes since the last LF and the byte before it.
class LineLengths {
  public:
    // False once a line has more than 998 bytes before its CR LF (or LF).
    bool Add(std::string_view piece) {
        while (!piece.empty()) {
            const std::size_t lf = piece.find('\n');
            const std::string_view run = piece.substr(0, lf);
            length_ += run.size();
            if (!run.empty()) {
                last_ = run.back();
            }
            if (lf == std::string_view::npos) {
                // A CR may still end the line, so only a longer line fails before its end.
                return length_ <= kLongestTextLine + 1;
            }
            if (!EndLine()) {
                return false;
            }
            piece.remove_prefix(lf + 1);
        }
        return true;
    }
    // The line that ends at an LF or at the end of the text.
    bool EndLine() {
        const std::size_t content = length_ - (length_ > 0 && last_ == '\r' ? 1 : 0);
        length_ = 0;
        last_ = '\n';
        return content <= kLongestTextLine;
    }

  private:
    std::size_t length_ = 0;
    char last_ = '\n';
};

}  // namespace

int32_t ParseTransferEncoding(const char* text) {
    if (text == nullptr || *text == '\0') {
        return kEncodingBase64;
    }
    const char* cursor = text;
    while (platform::IsSpace(static_cast<unsigned char>(*cursor))) {
        ++cursor;
    }
    bool negative = false;
    if (*cursor == '+' || *cursor == '-') {
        negative = *cursor == '-';
        ++cursor;
    }
    int32_t value = 0;
    bool outOfRange = false;
    for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
        value = value * 10 + (*cursor - '0');
        if (value > kEncodingMultipart) {
            outOfRange = true;  // stays out of range however many digits follow
            value = 0;
        }
    }
    if (outOfRange || (negative && value != 0)) {
        return kEncodingBase64;
    }
    return value;
}

int32_t AddGlobalHeader(CKV_MimeEncode& codec, const char* line) {
    if (line == nullptr) {
        return kSuccess;
    }
    const std::string_view text(line);
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos && codec.ownerMessage != nullptr) {
        std::string name(text.substr(0, colon + 1));
        // A loaded message holds MIME-Version and Content-Type as known fields.
        for (FieldType type = kFieldMessageId; type <= kLastKnownField; ++type) {
            if (platform::StrICmp(FieldTypeName(type), name.c_str()) == 0) {
                codec.ownerMessage->RemoveFields(type, nullptr);
            }
        }
        name += ' ';
        codec.ownerMessage->RemoveFields(kFieldCustom, name.c_str());
    }
    codec.globalHeaders.AddString(line);
    return kSuccess;
}

void WriteDelimiter(CKV_DataSource& destination, std::string_view boundary, bool closing) {
    WriteAll(destination, "\r\n--");
    WriteAll(destination, boundary);
    WriteAll(destination, closing ? "--\r\n" : "\r\n");
}

int32_t Write7BitPart(const MimePart& record, CKV_DataSource& destination) {
    const std::string typeLine = CharsetTypeLine(record, "text/plain", kLongHeaderCap);
    return WritePart(
        record, destination, typeLine, "Content-Transfer-Encoding: 7BIT\r\n", kLongHeaderCap,
        [](CKV_DataSource& source, CKV_DataSource& target) {
            return CopyCheckedLines(source, target, {k7BitPiece, k7BitLineLimit, true});
        });
}

int32_t Write8BitPart(const MimePart& record, CKV_DataSource& destination) {
    const std::string typeLine = CharsetTypeLine(record, "text/plain", kLongHeaderCap);
    return WritePart(
        record, destination, typeLine, "Content-Transfer-Encoding: 8BIT\r\n", kLongHeaderCap,
        [](CKV_DataSource& source, CKV_DataSource& target) {
            return CopyCheckedLines(source, target, {k8BitPiece, k8BitLineLimit, false});
        });
}

int32_t WriteBinaryPart(const MimePart& record, CKV_DataSource& destination) {
    const std::string typeLine = NamedTypeLine(
        record, Cut(TextOr(record.contentType, kOctetStream), kBinaryFieldCap),
        Cut(TextOr(record.typeParameter, "Unknown"), kBinaryFieldCap), kLongHeaderCap);
    return WritePart(record, destination, typeLine, "Content-Transfer-Encoding: BINARY\r\n",
                     kLongHeaderCap, [](CKV_DataSource& source, CKV_DataSource& target) {
                         return CopyPieces(source, target, kBinaryPiece, true)
                                    ? kSuccess
                                    : kFailedToWriteDataSource;
                     });
}

int32_t WriteBase64Part(const MimePart& record, CKV_DataSource& destination, const char* alphabet) {
    return WriteBase64PartTyped(record, destination, alphabet, kOctetStream);
}

int32_t WriteBase64PartTyped(const MimePart& record, CKV_DataSource& destination,
                             const char* alphabet, std::string_view defaultType) {
    const std::string typeLine =
        NamedTypeLine(record, TextOr(record.contentType, defaultType), "Unknown", kBase64HeaderCap);
    return WritePart(record, destination, typeLine, "Content-Transfer-Encoding: BASE64\r\n",
                     kBase64HeaderCap, [alphabet](CKV_DataSource& source, CKV_DataSource& target) {
                         return WriteBase64Content(source, target, alphabet);
                     });
}

int32_t WriteQuotedPrintablePart(const MimePart& record, CKV_DataSource& destination) {
    const std::string typeLine = CharsetTypeLine(record, "Text/Plain", kQuotedPrintableHeaderCap);
    return WritePart(record, destination, typeLine,
                     "Content-Transfer-Encoding: Quoted-Printable\r\n", kQuotedPrintableHeaderCap,
                     WriteQuotedPrintableContent);
}

bool HoldsNonTextBytes(CKV_DataSource& source) {
    if (source.Open(ReadMode) != 0) {
        return false;
    }
    constexpr uint32_t kPiece = 65536;
    std::vector<char> buffer;
    LineLengths lines;
    bool found = false;
    for (int32_t count; !found && (count = ReadPiece(source, buffer, kPiece)) > 0;) {
        const std::string_view piece(buffer.data(), static_cast<std::size_t>(count));
        found = piece.find('\0') != std::string_view::npos || !lines.Add(piece);
    }
    found = found || !lines.EndLine();
    source.Close();
    return found;
}

std::array<char, 4> EncodeBase64Triple(const unsigned char* bytes, int32_t count,
                                       const char* alphabet) {
    const uint32_t b0 = bytes[0];
    const uint32_t b1 = count > 1 ? bytes[1] : 0;
    const uint32_t b2 = count > 2 ? bytes[2] : 0;
    const uint32_t group = (b0 << 16) | (b1 << 8) | b2;
    return {alphabet[(group >> 18) & 0x3F], alphabet[(group >> 12) & 0x3F],
            count > 1 ? alphabet[(group >> 6) & 0x3F] : '=',
            count > 2 ? alphabet[group & 0x3F] : '='};
}

void CopyScannedRecord(CKV_MimeEncode& codec, const MimePart& record, CKV_DataSource& destination) {
    CKV_DataSource& source = *codec.decodeSource;
    const int32_t start = ScannedPartStart(codec, record);
    if (source.Seek(start, SeekFromStart) == start) {
        const int64_t end = static_cast<int64_t>(record.offset) + record.length;
        std::vector<char> buffer(kScannedCopyPiece + 1);
        for (int64_t position = start; position < end;) {
            const auto want =
                static_cast<uint32_t>(std::min<int64_t>(kScannedCopyPiece, end - position));
            const int32_t count = source.Read(buffer.data(), want);
            if (count <= 0) {
                break;
            }
            // This copy has no result: a short write shows only in the output.
            WriteAll(destination, std::string_view(buffer.data(), static_cast<std::size_t>(count)));
            position += count;
        }
    }
    source.Close();
}

}  // namespace quorlen::mime_compose

using namespace quorlen;
using namespace quorlen::mime_compose;

int32_t CKV_MimeEncode::AppendAttachment(CKV_DataSource* source, const char* name,
                                         CKV_StringList* parameters, int32_t atFront) {
    if (source == nullptr || source->Open(ReadMode) != 0) {
        return kFailedToOpenDataSource;
    }
    const int32_t size = source->Seek(0, SeekFromEnd);
    source->Close();
    try {
        auto record = std::make_unique<MimePart>();
        record->source = source->Clone();
        if (record->source == nullptr) {
            return kOutOfMemory;
        }
        if (name != nullptr) {
            record->name = mime::OwnedText(LastPathComponent(name));
        }
        record->size = std::max(size, 0);
        const auto parameter = [parameters](int32_t index) {
            return parameters != nullptr ? parameters->TextAt(index) : nullptr;
        };
        record->transferEncoding = ParseTransferEncoding(parameter(0));
        record->contentType = CopyNonEmpty(parameter(1));
        record->charset = CopyNonEmpty(parameter(2));
        record->typeParameter = CopyNonEmpty(parameter(3));
        lastAppended = record.get();
        LinkRecord(*this, std::move(record), atFront != 0);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return kSuccess;
}

int32_t CKV_MimeEncode::AddPartHeader(const char* line) {
    if (lastAppended == nullptr) {
        return kSourceFailure;
    }
    try {
        if (lastAppended->headers == nullptr) {
            lastAppended->headers = std::make_unique<CKV_StringList>();
        }
        lastAppended->headers->AddString(line != nullptr ? line : "");
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return kSuccess;
}

int32_t CKV_MimeEncode::AttachHtmlBody(const char* html) {
    DetachHtmlBody();
    const std::string_view text = html != nullptr ? html : "";
    try {
        // A block of the source's own, so the caller's text is never written through.
        CKV_BufferDataSource source(nullptr, static_cast<int32_t>(text.size()));
        source.Open(WriteMode);
        source.Write(text.data(), static_cast<uint32_t>(text.size()));
        source.Close();
        CKV_StringList parameters;
        parameters.AddString("2");
        parameters.AddString("text/html");
        parameters.AddString("US-ASCII");
        const int32_t result = AppendAttachment(&source, nullptr, &parameters, 1);
        if (result != kSuccess) {
            return result;
        }
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    htmlBodyPart = lastAppended;
    return kSuccess;
}

int32_t CKV_MimeEncode::DetachHtmlBody() {
    MimePart* record = parts;
    while (record != nullptr && !IsHtmlBodyRecord(*record)) {
        record = record->next;
    }
    if (record != nullptr) {
        DestroyRecord(record);
    }
    return kSuccess;
}

int32_t CKV_MimeEncode::EncodeMessage(CKV_DataSource* text, CKV_DataSource* destination,
                                      int32_t append) {
    if (const int32_t opened = codec_io::OpenForEncoding(text, destination, append);
        opened != kSuccess) {
        return opened;
    }
    try {
        if (parts == nullptr) {
            // Without records the text goes out unchanged.
            const bool complete = codec_io::CopyText(*text, *destination);
            return codec_io::CloseAfterCopy(*text, *destination, complete);
        }
        const BodyOutcome outcome = WriteMultipartBody(*this, *text, *destination);
        // Both sources are closed whatever the other's close answers.
        const bool closedDestination = destination->Close() == 0;
        const bool closedText = text->Close() == 0;
        if (!closedDestination || !closedText) {
            return kFailedToCloseDataSource;
        }
        RebuildGlobalHeaders(*this);
        if (outcome.recordResult != kSuccess) {
            return outcome.recordResult;
        }
        return outcome.closingComplete ? kSuccess : kOperationFailed;
    } catch (const std::bad_alloc&) {
        bodyPart = nullptr;
        destination->Close();
        text->Close();
        return kOutOfMemory;
    }
}

int32_t CKV_MimeEncode::EncodeAttachmentName(int32_t index, int32_t useQ, const char* charset) {
    MimePart* record = RecordAt(index);
    if (record == nullptr) {
        return kSuccess;
    }
    try {
        CKV_HeaderEncoding encoder;
        const char* encoded = encoder.EncodeWords(record->name.get(), charset, useQ);
        if (encoded == nullptr) {
            return kOperationFailed;
        }
        record->name = mime::OwnedText(encoded);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return kSuccess;
}
