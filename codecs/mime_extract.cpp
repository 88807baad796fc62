// Extraction from a scanned MIME message: the bodies, the attachments and their descriptions.
// Copying and base64 decoding stream through fixed buffers, so memory stays constant whatever
// the size of a part; quoted-printable parts, which are text, are decoded whole.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "codecs/base64_decoder.h"
#include "codecs/mime_encode.h"
#include "codecs/mime_internal.h"
#include "codecs/uu_format.h"
#include "foundation/char_tables.h"
#include "foundation/result_codes.h"
#include "foundation/text_helpers.h"
#include "headerencoding/header_encoding.h"
#include "platform/code_page.h"
#include "platform/crt.h"

namespace {

// The decoders take a part in pieces of 511 bytes. Many pieces are fetched with one read: the
// bytes handed out, and so the output, are the same.
constexpr int32_t kPieceSize = 511;
constexpr int32_t kPiecesPerRead = 128;
constexpr int32_t kReadBlockSize = kPieceSize * kPiecesPerRead;
// Four base64 characters give at most three bytes.
constexpr int32_t kDecodedBlockSize = kReadBlockSize / 4 * 3 + 3;

bool HasText(const char* text) {
    return text != nullptr && text[0] != 0;
}

// A text part can be a body unless it asks to be an attachment: the disposition decides, not
// a file name (RFC 2183).
bool CanBeBody(const MimePart& record, const char* type) {
    return !record.attachmentDisposition && record.contentType != nullptr &&
           platform::EqualsIgnoreCase(record.contentType.get(), type);
}

// Copies the text (an empty one for null) into the buffer, cut to size - 1 bytes.
void CopyBounded(const char* text, char* buffer, int32_t size) {
    if (buffer != nullptr && size > 0) {
        quorlen::CopyCut(buffer, static_cast<size_t>(size), text);
    }
}

// Appends a run of quoted-printable text that holds no '=' to `output` at `produced`: each byte
// as it stands, but where the file's line ends are kept a CR before an LF goes (`literalCr`
// tells whether the byte before the run was such a CR). Answers the new end of the output.
size_t CopyPlainRun(std::string_view run, char* output, size_t produced, bool fileLineEnds,
                    bool& literalCr) {
    if (!fileLineEnds) {
        std::memcpy(output + produced, run.data(), run.size());
        literalCr = run.back() == '\r';
        return produced + run.size();
    }
    // A line at a time: the bytes up to its LF are copied whole, and a CR just before the LF
    // taken back.
    for (size_t i = 0; i < run.size();) {
        const size_t lineFeed = std::min(run.find('\n', i), run.size());
        std::memcpy(output + produced, run.data() + i, lineFeed - i);
        produced += lineFeed - i;
        if (lineFeed > i) {
            literalCr = run[lineFeed - 1] == '\r';
        }
        if (lineFeed == run.size()) {
            break;
        }
        if (literalCr) {
            --produced;
        }
        output[produced++] = '\n';
        literalCr = false;
        i = lineFeed + 1;
    }
    return produced;
}

// The value of a hex digit of either case, or -1.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char upper = static_cast<char>(c & ~0x20);
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// The byte of the "=XY" escape at `at`, or -1 when no two hex digits follow the '='.
int EscapedByte(std::string_view text, size_t at) {
    if (text.size() - at < 3) {
        return -1;
    }
    const int high = HexValue(text[at + 1]);
    const int low = HexValue(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Where the text goes on after a soft line break at `at`: an '=' followed by blanks (which a
// transport may add) and the line end (CR LF or LF), or by the end of the part; npos when it is
// none.
size_t SoftLineBreakEnd(std::string_view text, size_t at) {
    size_t i = at + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    if (i == text.size()) {
        return i;
    }
    if (text[i] == '\n') {
        return i + 1;
    }
    if (text[i] == '\r' && i + 1 == text.size()) {
        return i + 1;
    }
    if (text[i] == '\r' && text[i + 1] == '\n') {
        return i + 2;
    }
    return std::string_view::npos;
}

// The uuencoded block of a part's body, fed block by block: the lines before its begin line
// are skipped, data lines decode until a line of count 0 or "end", and what follows is no data.
class UuBlockDecoder {
  public:
    void Feed(std::string_view input, std::string& out) {
        for (const char c : input) {
            if (c != '\n') {
                // A data line is short; a longer line is no data line, only its start counts.
                if (line_.size() < kLongestLine) {
                    line_.push_back(c);
                }
                continue;
            }
            TakeLine(out);
            line_.clear();
        }
    }
    void Finish(std::string& out) {
        if (!line_.empty()) {
            TakeLine(out);
            line_.clear();
        }
    }
    bool Begun() const { return state_ != State::kBeforeBegin; }

  private:
    static constexpr size_t kLongestLine = 1024;
    enum class State { kBeforeBegin, kData, kEnded };

    void TakeLine(std::string& out) {
        std::string_view line(line_);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        switch (state_) {
            case State::kBeforeBegin:
                if (quorlen::uu::IsBlockBeginLine(line)) {
                    state_ = State::kData;
                }
                return;
            case State::kData: {
                if (line == "end") {
                    state_ = State::kEnded;
                    return;
                }
                quorlen::uu::DecodedLine decoded;
                if (!quorlen::uu::DecodeDataLine(line, decoded)) {
                    state_ = State::kEnded;
                    return;
                }
                if (decoded.groups > 0) {
                    out.append(decoded.bytes, decoded.groupEnds[decoded.groups - 1]);
                }
                return;
            }
            case State::kEnded:
                return;
        }
    }

    State state_ = State::kBeforeBegin;
    std::string line_;
};

// Hands out a part's body from the decode source, positioned at its start, in large blocks:
// where the source holds its bytes, read where they lie, else copied into a block of its own.
// A read that fails or ends early ends the part.
class PartReader {
  public:
    PartReader(CKV_DataSource& source, int32_t length)
        : source_(source), remaining_(std::max(length, 0)) {}

    std::span<const char> Next() {
        if (remaining_ <= 0) {
            return {};
        }
        const int32_t wanted = std::min(remaining_, kReadBlockSize);
        if (const std::optional<std::string_view> bytes =
                source_.ReadInPlace(static_cast<uint32_t>(wanted))) {
            const auto count = static_cast<int32_t>(std::min<size_t>(bytes->size(), wanted));
            remaining_ = count == 0 ? 0 : remaining_ - count;
            return {bytes->data(), static_cast<size_t>(count)};
        }
        if (!block_) {
            block_ = std::make_unique_for_overwrite<char[]>(kReadBlockSize + 1);
        }
        const int32_t count = source_.Read(block_.get(), static_cast<uint32_t>(wanted));
        if (count <= 0) {
            remaining_ = 0;
            return {};
        }
        remaining_ -= std::min(count, wanted);
        return {block_.get(), static_cast<size_t>(std::min(count, wanted))};
    }

  private:
    CKV_DataSource& source_;
    int32_t remaining_;
    std::unique_ptr<char[]> block_;  // made on the first copying read
};

// Room a decoder writes a block's bytes into: written over, never cleared first, and grown
// only when a block may give more than it holds.
class DecodeRoom {
  public:
    uint8_t* For(size_t bytes) {
        if (bytes > size_) {
            bytes_.reset(new (std::nothrow) uint8_t[bytes]);
            size_ = bytes_ ? bytes : 0;
        }
        return bytes_.get();
    }
    const char* Bytes() const { return reinterpret_cast<const char*>(bytes_.get()); }

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
};

// Writes the bytes; 83 when the destination takes fewer.
int32_t WriteAll(CKV_DataSource& destination, const char* bytes, size_t count) {
    const int32_t written = destination.Write(bytes, static_cast<uint32_t>(count));
    return written >= 0 && static_cast<size_t>(written) == count
               ? quorlen::kSuccess
               : quorlen::kFailedToWriteDataSource;
}

// The part's blocks through a decoder with Feed and Finish (base64, uuencode), each block's
// bytes written as they come.
template <typename Decoder>
int32_t DecodeThrough(PartReader& reader, Decoder& decoder, CKV_DataSource& destination) {
    std::string decoded;
    decoded.reserve(kDecodedBlockSize);
    for (auto block = reader.Next(); !block.empty(); block = reader.Next()) {
        decoded.clear();
        decoder.Feed({block.data(), block.size()}, decoded);
        const int32_t result = WriteAll(destination, decoded.data(), decoded.size());
        if (result != quorlen::kSuccess) {
            return result;
        }
    }
    decoded.clear();
    decoder.Finish(decoded);
    return WriteAll(destination, decoded.data(), decoded.size());
}

// Opens the decode source for one extraction and closes it again when the decoder is done.
class OpenedPart {
  public:
    OpenedPart(CKV_DataSource* source, int32_t offset) : source_(source) {
        if (source_ == nullptr || source_->Open(ReadMode) < 0) {
            source_ = nullptr;
            return;
        }
        positioned_ = source_->Seek(offset, SeekFromStart) >= 0;
    }
    ~OpenedPart() {
        if (source_ != nullptr) {
            source_->Close();
        }
    }
    OpenedPart(const OpenedPart&) = delete;
    OpenedPart& operator=(const OpenedPart&) = delete;

    bool opened() const { return source_ != nullptr; }
    // A body whose start cannot be reached has nothing to decode.
    bool positioned() const { return positioned_; }
    CKV_DataSource& source() { return *source_; }

  private:
    CKV_DataSource* source_;
    bool positioned_ = false;
};

// In a copy widened from a file with bare LF line ends every CR LF was an LF: this gives the
// file's own bytes back, block by block (a CR at the end of a block waits for the next).
class LineEndNarrower {
  public:
    std::string_view Feed(std::span<const char> block) {
        out_.clear();
        for (const char c : block) {
            if (pendingCr_) {
                pendingCr_ = false;
                if (c == '\n') {
                    out_.push_back('\n');
                    continue;
                }
                out_.push_back('\r');
            }
            if (c == '\r') {
                pendingCr_ = true;
            } else {
                out_.push_back(c);
            }
        }
        return out_;
    }

    // A CR that ended the last block.
    std::string_view Flush() {
        out_.clear();
        if (pendingCr_) {
            out_.push_back('\r');
            pendingCr_ = false;
        }
        return out_;
    }

  private:
    std::string out_;
    bool pendingCr_ = false;
};

}  // namespace

MimePart* CKV_MimeEncode::RecordAt(int32_t index) const {
    return cursor_.At(parts, index);
}

void CKV_MimeEncode::DestroyRecord(MimePart* record) {
    ForgetCursor();
    scanEndLink_ = nullptr;
    if (!mime::Unlink(parts, record)) {
        return;
    }
    if (lastAppended == record) {
        lastAppended = nullptr;
    }
    if (htmlBodyPart == record) {
        htmlBodyPart = nullptr;
    }
    if (bodyPart == record) {
        bodyPart = nullptr;
    }
    record->next = nullptr;
    std::unique_ptr<MimePart> owned(record);
}

// The text body is the first plain text in message order, or, without one, the first HTML
// text; the HTML body is the first HTML text after a plain text body was taken. Everything
// else, a second plain text included, stays an attachment.
MimePart* CKV_MimeEncode::NextBodyRecord(int32_t& index) const {
    const char* wanted = nullptr;
    switch (bodiesTaken_) {
        case BodiesTaken::kNone:
            wanted = "text/plain";
            break;
        case BodiesTaken::kPlain:
            wanted = "text/html";
            break;
        default:
            return nullptr;
    }
    for (;;) {
        index = 0;
        for (MimePart* record = parts; record != nullptr; record = record->next, ++index) {
            if (CanBeBody(*record, wanted)) {
                return record;
            }
        }
        if (bodiesTaken_ != BodiesTaken::kNone || std::strcmp(wanted, "text/html") == 0) {
            return nullptr;
        }
        wanted = "text/html";
    }
}

int32_t CKV_MimeEncode::ExtractBody(CKV_DataSource* destination, int32_t append) {
    int32_t index = 0;
    MimePart* record = NextBodyRecord(index);
    if (record == nullptr) {
        return quorlen::kSuccess;
    }
    // Text is shown with the line ends the loader reads, except stored text spelt with NUL
    // bytes (UTF-16, UTF-32), where a CR put before a stored LF would split a character. Base64
    // keeps no stored line ends, so its charset need not be asked about.
    const char* charset = record->charset.get();
    const bool fileLineEnds =
        decodeSource != nullptr && decodeSource->WidenedFromBareLf() &&
        record->transferEncoding != kEncodingBase64 && HasText(charset) &&
        platform::CodePageHoldsNulBytes(platform::CodePageOfCharsetName(charset));
    const int32_t result = ExtractRecord(*record, destination, append, fileLineEnds);
    const char* type = record->contentType.get();
    const bool plain = platform::EqualsIgnoreCase(type, "text/plain");
    if (plain) {
        textBodyFlag = 1;
    }
    htmlBodyFlag = plain ? 0 : 1;
    if (HasText(record->charset.get())) {
        CopyBounded(record->charset.get(), bodyCharset, kCharsetNameSize);
    }
    bodiesTaken_ = bodiesTaken_ == BodiesTaken::kNone
                       ? (plain ? BodiesTaken::kPlain : BodiesTaken::kHtmlAsText)
                       : BodiesTaken::kBoth;
    DestroyRecord(record);
    return result;
}

int32_t CKV_MimeEncode::ExtractAttachment(int32_t index, CKV_DataSource* destination,
                                          int32_t append) {
    if (decodeSource == nullptr) {
        return quorlen::kFailedToOpenDataSource;
    }
    const MimePart* record = RecordAt(index);
    if (record == nullptr) {
        return quorlen::kIndexOutOfRange;
    }
    return ExtractRecord(*record, destination, append, decodeSource->WidenedFromBareLf());
}

int32_t CKV_MimeEncode::ExtractRecord(const MimePart& record, CKV_DataSource* destination,
                                      int32_t append, bool fileLineEnds) {
    if (decodeSource == nullptr) {
        return quorlen::kFailedToOpenDataSource;
    }
    if (destination == nullptr || destination->Open(append != 0 ? AppendMode : WriteMode) < 0) {
        return quorlen::kFailedToOpenDataSource;
    }
    int32_t result = quorlen::kSuccess;
    switch (record.transferEncoding) {
        case kEncoding7Bit:
        case kEncoding8Bit:
        case kEncodingBinary:
        case kEncodingMultipart:
            result = CopyPart(record, destination, fileLineEnds);
            break;
        case kEncodingBase64:
            result = DecodeBase64Part(record, destination);
            break;
        case kEncodingQuotedPrintable:
            result = DecodeQuotedPrintablePart(record, destination, fileLineEnds);
            break;
        case kEncodingUuencode:
            result = DecodeUuencodedPart(record, destination, fileLineEnds);
            break;
        case kEncodingBinHex:
            result = quorlen::kSourceFailure;
            break;
        default:
            break;
    }
    destination->Close();
    return result;
}

int32_t CKV_MimeEncode::CopyPart(const MimePart& record, CKV_DataSource* destination,
                                 bool fileLineEnds) {
    OpenedPart part(decodeSource.get(), record.offset);
    if (!part.opened()) {
        return quorlen::kFailedToOpenDataSource;
    }
    if (!part.positioned()) {
        return quorlen::kSuccess;
    }
    PartReader reader(part.source(), record.length);
    LineEndNarrower narrower;
    for (auto block = reader.Next(); !block.empty(); block = reader.Next()) {
        const std::string_view bytes =
            fileLineEnds ? narrower.Feed(block) : std::string_view(block.data(), block.size());
        const int32_t result = WriteAll(*destination, bytes.data(), bytes.size());
        if (result != quorlen::kSuccess) {
            return result;
        }
    }
    const std::string_view rest = narrower.Flush();
    return WriteAll(*destination, rest.data(), rest.size());
}

int32_t CKV_MimeEncode::DecodeBase64Quad(const char* quad, uint8_t* out) {
    return quorlen::DecodeBase64Group(quad, out);
}

int32_t CKV_MimeEncode::DecodeBase64Part(const MimePart& record, CKV_DataSource* destination) {
    OpenedPart part(decodeSource.get(), record.offset);
    if (!part.opened()) {
        return quorlen::kFailedToOpenDataSource;
    }
    if (!part.positioned()) {
        return quorlen::kSuccess;
    }
    PartReader reader(part.source(), record.length);
    quorlen::codecs::Base64Decoder decoder;
    DecodeRoom room;
    for (auto block = reader.Next(); !block.empty(); block = reader.Next()) {
        uint8_t* out = room.For(decoder.Room(block.size()));
        if (out == nullptr) {
            return quorlen::kOutOfMemory;
        }
        const size_t count = decoder.FeedInto({block.data(), block.size()}, out);
        const int32_t result = WriteAll(*destination, room.Bytes(), count);
        if (result != quorlen::kSuccess) {
            return result;
        }
    }
    uint8_t* out = room.For(decoder.Room(0));
    if (out == nullptr) {
        return quorlen::kOutOfMemory;
    }
    return WriteAll(*destination, room.Bytes(), decoder.FinishInto(out));
}

int32_t CKV_MimeEncode::DecodeUuencodedPart(const MimePart& record, CKV_DataSource* destination,
                                            bool fileLineEnds) {
    bool begun = false;
    {
        OpenedPart part(decodeSource.get(), record.offset);
        if (!part.opened()) {
            return quorlen::kFailedToOpenDataSource;
        }
        if (!part.positioned()) {
            return quorlen::kSuccess;
        }
        PartReader reader(part.source(), record.length);
        UuBlockDecoder decoder;
        const int32_t result = DecodeThrough(reader, decoder, *destination);
        if (result != quorlen::kSuccess) {
            return result;
        }
        begun = decoder.Begun();
    }
    // A body without a begin line holds no block: it is kept as stored.
    return begun ? quorlen::kSuccess : CopyPart(record, destination, fileLineEnds);
}

int32_t CKV_MimeEncode::DecodeQuotedPrintablePart(const MimePart& record,
                                                  CKV_DataSource* destination, bool fileLineEnds) {
    OpenedPart part(decodeSource.get(), record.offset);
    if (!part.opened()) {
        return quorlen::kFailedToOpenDataSource;
    }
    if (!part.positioned() || record.length <= 0) {
        return quorlen::kSuccess;
    }
    const auto size = static_cast<size_t>(record.length) + 1;
    std::unique_ptr<char[]> output(new (std::nothrow) char[size]);
    if (output == nullptr) {
        return quorlen::kOutOfMemory;
    }
    // The part is decoded where the source holds it when it holds all of it in one piece;
    // else it is read again into a copy.
    std::string_view text;
    std::unique_ptr<char[]> input;
    const std::optional<std::string_view> lent =
        part.source().ReadInPlace(static_cast<uint32_t>(record.length));
    if (lent && lent->size() == static_cast<size_t>(record.length)) {
        text = *lent;
    } else {
        input.reset(new (std::nothrow) char[size]);
        if (input == nullptr) {
            return quorlen::kOutOfMemory;
        }
        if (lent && part.source().Seek(record.offset, SeekFromStart) < 0) {
            return quorlen::kSuccess;
        }
        int32_t count = part.source().Read(input.get(), static_cast<uint32_t>(record.length));
        count = std::clamp(count, 0, record.length);
        text = std::string_view(input.get(), static_cast<size_t>(count));
    }
    size_t produced = 0;
    // A line break of the text (not one written as =0D=0A) goes out as the file wrote it.
    bool literalCr = false;
    for (size_t i = 0; i < text.size();) {
        // Escapes come in runs ("=C3=A9"): the next '=' is looked for only after plain text.
        const size_t equals = text[i] == '=' ? i : std::min(text.find('=', i), text.size());
        if (equals > i) {
            produced = CopyPlainRun(text.substr(i, equals - i), output.get(), produced,
                                    fileLineEnds, literalCr);
            i = equals;
            continue;
        }
        const size_t after = SoftLineBreakEnd(text, i);
        if (after != std::string_view::npos) {
            i = after;
        } else if (const int value = EscapedByte(text, i); value >= 0) {
            output[produced++] = static_cast<char>(value);
            i += 3;
        } else {
            output[produced++] = '=';  // no escape: kept as written
            ++i;
        }
        literalCr = false;
    }
    return WriteAll(*destination, output.get(), produced);
}

int32_t CKV_MimeEncode::AttachmentSize(int32_t index) {
    int64_t total = 0;
    int32_t position = 0;
    for (const MimePart* record = parts; record != nullptr; record = record->next, ++position) {
        int64_t size = record->size;
        if (record->size == 0 && record->source == nullptr) {
            // A scanned part: three quarters of its encoded length; a part whose stretch came out
            // negative holds nothing.
            size = std::max<int64_t>(0, static_cast<int64_t>(record->length) * 3 / 4);
        }
        if (position == index) {
            return static_cast<int32_t>(size);
        }
        total += size;
    }
    return static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

int32_t CKV_MimeEncode::AttachmentInfo(int32_t index, char* name, int32_t nameSize, char* type,
                                       int32_t typeSize, CKV_StringList* parameters) {
    const MimePart* record = RecordAt(index);
    if (record == nullptr) {
        return quorlen::kOperationFailed;
    }
    CopyBounded(record->name.get(), name, nameSize);
    CopyBounded(record->contentType.get(), type, typeSize);
    if (parameters != nullptr) {
        parameters->ClearList();
        parameters->AddString(std::to_string(record->transferEncoding).c_str());
    }
    return quorlen::kSuccess;
}

int32_t CKV_MimeEncode::DecodeAttachmentName(int32_t index, char* charsetOut) {
    MimePart* record = RecordAt(index);
    if (record == nullptr || record->name == nullptr) {
        return quorlen::kSuccess;
    }
    char ownCharset[CKV_HeaderEncoding::kCharsetNameSize] = {};
    CKV_HeaderEncoding decoder;
    if (decoder.HoldsEncodedWords(record->name.get()) == 1) {
        const char* decoded = decoder.DecodeWords(record->name.get(),
                                                  charsetOut != nullptr ? charsetOut : ownCharset);
        if (decoded != nullptr) {
            record->name = mime::OwnedText(decoded);
        }
    }
    return quorlen::kSuccess;
}

int32_t CKV_MimeEncode::FindContentId(std::string_view contentId) const {
    if (contentId.empty()) {
        return -1;
    }
    int32_t index = 0;
    for (const MimePart* record = parts; record != nullptr; record = record->next, ++index) {
        if (record->contentId != nullptr && contentId == record->contentId.get()) {
            return index;
        }
    }
    return -1;
}
