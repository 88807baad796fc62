// Analysis of a MIME message: recognition, the top-level type, the boundary, the parts and
// their header fields. Everything is located with Find on the codec's clone of the source; the
// message is never read into memory as a whole.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "codecs/mime_encode.h"
#include "codecs/mime_internal.h"
#include "foundation/result_codes.h"
#include "foundation/text_helpers.h"
#include "platform/crt.h"

namespace {

using platform::EqualsIgnoreCase;

constexpr int32_t kContentClassMultipart = 6;
constexpr int32_t kContentClassUnknown = 9;

constexpr const char* kHeaderEnd = "\r\n\r\n";
constexpr int32_t kHeaderEndLength = 4;

// Every token the part-header parser takes fits its 260-byte working buffers.
constexpr int32_t kFieldBufferSize = 260;
constexpr int32_t kMaxFieldToken = kFieldBufferSize - 1;
// ParsePartHeaders looks for a nested boundary at most this far after the field.
constexpr int32_t kNestedBoundaryReach = 260;
// The boundary is read from this many bytes after the word "boundary".
constexpr int32_t kBoundaryWindow = 199;
constexpr int32_t kBoundaryWordLength = 8;
constexpr int32_t kNestedDelimiterSize = 200;
// The transfer-encoding word is taken from the first bytes of its field.
constexpr int32_t kEncodingFieldWindow = 100;
// First line and continuation lines of a folded header field.
constexpr int32_t kFirstLineSize = 2048;
constexpr int32_t kContinuationLineSize = 1024;

constexpr std::string_view kDelimiterPrefix = "\r\n--";
// Every delimiter is at least as long as its prefix, so a message of n bytes holds at most
// n / 4 occurrences of any one delimiter: no real message has more parts than that.
constexpr int32_t kShortestDelimiter = static_cast<int32_t>(kDelimiterPrefix.size());
// Each split named in a part's header searches to the end of the message. Together they may
// search this many times the message; a real message needs a few such splits at most.
constexpr int64_t kNestedSplitAllowance = 64;

struct NamedValue {
    const char* word;
    int32_t value;
};

constexpr std::array<NamedValue, 7> kContentClasses = {{{"text", 0},
                                                        {"image", 1},
                                                        {"audio", 2},
                                                        {"video", 3},
                                                        {"application", 4},
                                                        {"message", 5},
                                                        {"multipart", kContentClassMultipart}}};

constexpr std::array<NamedValue, 6> kTransferEncodings = {
    {{"8BIT", kEncoding8Bit},
     {"BINARY", kEncodingBinary},
     {"BASE64", kEncodingBase64},
     {"QUOTED-PRINTABLE", kEncodingQuotedPrintable},
     {"BINHEX40", kEncodingBinHex},
     {"MULTIPART", kEncodingMultipart}}};

int32_t ContentClassOf(std::string_view type) {
    for (const NamedValue& entry : kContentClasses) {
        if (EqualsIgnoreCase(type, entry.word)) {
            return entry.value;
        }
    }
    return kContentClassUnknown;
}

// The word is already upper-cased; the comparison is exact.
int32_t TransferEncodingOf(std::string_view word) {
    for (const NamedValue& entry : kTransferEncodings) {
        if (word == entry.word) {
            return entry.value;
        }
    }
    return kEncoding7Bit;
}

// The three fields whose value is read as a media type with parameters.
bool IsDescriptiveField(std::string_view name) {
    return EqualsIgnoreCase(name, "Content-Type") ||
           EqualsIgnoreCase(name, "Content-Description") ||
           EqualsIgnoreCase(name, "Content-Disposition");
}

// A part's first word that announces parts of its own inside it.
bool IsMultipartWord(std::string_view word) {
    return EqualsIgnoreCase(word, "Multipart/Related") ||
           EqualsIgnoreCase(word, "Multipart/Alternative") ||
           EqualsIgnoreCase(word, "Multipart/Mixed");
}

bool IsNestedMultipart(const char* contentType) {
    if (contentType == nullptr) {
        return false;
    }
    const std::string_view type(contentType);
    return EqualsIgnoreCase(type, "multipart/alternative") ||
           EqualsIgnoreCase(type, "multipart/related") || EqualsIgnoreCase(type, "multipart/mixed");
}

// The record field that a parameter name fills, or null for a parameter that is not kept.
std::unique_ptr<char[]>* ParameterTarget(MimePart& record, std::string_view name) {
    if (EqualsIgnoreCase(name, "NAME") || EqualsIgnoreCase(name, "filename")) {
        return &record.name;
    }
    if (EqualsIgnoreCase(name, "CHARSET")) {
        return &record.charset;
    }
    if (EqualsIgnoreCase(name, "TYPE")) {
        return &record.typeParameter;
    }
    return nullptr;
}

// Trims the value in place; a leading double quote is dropped and the value ends before the
// next one (or runs to the end when the quote is never closed).
std::string_view Unquote(char* value) {
    TrimSpaces(value);
    std::string_view text(value);
    if (text.empty() || text.front() != '"') {
        return text;
    }
    text.remove_prefix(1);
    const size_t close = text.find('"');
    return close == std::string_view::npos ? text : text.substr(0, close);
}

void SetText(std::unique_ptr<char[]>& target, std::string_view text) {
    target = mime::CopyText(text);
}

void MarkAsPlainText(MimePart& record) {
    SetText(record.contentType, "Text/Plain");
    SetText(record.charset, "US-ASCII");
}

// Copies "\r\n--" and the boundary into `out`, cut to the buffer's size.
void WriteDelimiter(std::string_view boundary, char* out, int32_t outSize) {
    std::string delimiter(kDelimiterPrefix);
    delimiter.append(boundary);
    const size_t kept = std::min(delimiter.size(), static_cast<size_t>(outSize - 1));
    std::memcpy(out, delimiter.data(), kept);
    out[kept] = 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// An unquoted boundary: after the word, optional blanks, "=" and blanks, a run of characters up
// to ";", a blank, a line end or a double quote. Empty when the value is quoted, stands on the
// next line, or is missing.
std::string_view UnquotedBoundary(std::string_view window) {
    size_t i = std::min(static_cast<size_t>(kBoundaryWordLength), window.size());
    while (i < window.size() && IsBlank(window[i])) {
        ++i;
    }
    if (i < window.size() && window[i] == '=') {
        ++i;
        while (i < window.size() && IsBlank(window[i])) {
            ++i;
        }
    }
    if (i >= window.size() || window[i] == '"' || window[i] == '\r' || window[i] == '\n') {
        return {};
    }
    const size_t end = window.find_first_of("; \t\r\n\"", i);
    return window.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
}

// Delimiters are found without regard to case, so they are told apart the same way.
std::string UpperCased(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = platform::ToUpperAscii(c);
    }
    return upper;
}

bool IsAllSpace(const char* text) {
    for (; *text != 0; ++text) {
        if (!platform::IsSpace(static_cast<unsigned char>(*text))) {
            return false;
        }
    }
    return true;
}

// Copies the field into a fixed working buffer, keeping what fits.
void CopyToWorkingBuffer(const std::string& field, char (&buffer)[kFieldBufferSize]) {
    const size_t kept = std::min(field.size(), static_cast<size_t>(kMaxFieldToken));
    std::memcpy(buffer, field.data(), kept);
    buffer[kept] = 0;
}

// Drops comments in parentheses outside double quotes; an escaped quote does not toggle.
std::string RemoveComments(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    bool inQuotes = false;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' && (i == 0 || text[i - 1] != '\\')) {
            inQuotes = !inQuotes;
        } else if (c == '(' && !inQuotes) {
            const size_t close = text.find(')', i + 1);
            if (close == std::string::npos) {
                break;
            }
            // The character after the comment is kept as it stands, unexamined.
            i = close + 1;
            if (i < text.size()) {
                kept.push_back(text[i]);
                ++i;
            }
            continue;
        }
        kept.push_back(c);
        ++i;
    }
    return kept;
}

}  // namespace

int32_t CKV_MimeEncode::FindInSource(const char* pattern, int32_t start, uint32_t limit) {
    if (decodeSource == nullptr || start < 0) {
        return -1;
    }
    return decodeSource->Find(pattern, start, 0, limit);
}

int32_t CKV_MimeEncode::RecognizesSource() {
    if (decodeSource == nullptr) {
        return 0;
    }
    decodeSource->Seek(0, SeekFromStart);
    const int32_t headerEnd = FindInSource(kHeaderEnd, 0, 0);
    if (headerEnd < 0) {
        return 0;
    }
    return FindInSource("MIME-Version: 1.0", 0, static_cast<uint32_t>(headerEnd)) >= 0 ? 1 : 0;
}

int32_t CKV_MimeEncode::ScanSource(CKV_DataSource* source) {
    partCount = 0;
    splitStarts_.clear();
    sourceSize_ = 0;
    recordLimit_ = 0;
    nestedSplitAllowance_ = 0;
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
    if (RecognizesSource() == 0) {
        decodeSource->Close();
        decodeSource.reset();
        return quorlen::kOperationFailed;
    }
    contentClass = kContentClassUnknown;
    ClassifyContentType();
    if (contentClass == kContentClassUnknown) {
        return quorlen::kOperationFailed;
    }
    const int32_t headerEnd = FindInSource(kHeaderEnd, 0, 0);
    if (headerEnd < 0) {
        return quorlen::kOperationFailed;
    }
    sourceSize_ = std::max(decodeSource->Seek(0, SeekFromEnd), 0);
    recordLimit_ = sourceSize_ / kShortestDelimiter + 1;
    nestedSplitAllowance_ = kNestedSplitAllowance * sourceSize_;
    if (contentClass == kContentClassMultipart) {
        if (ExtractBoundary(0, headerEnd, scanDelimiter, kBoundarySize) != 0) {
            return quorlen::kOperationFailed;
        }
        SplitParts(0, scanDelimiter);
    } else {
        partCount = 1;
        MimePart whole;
        whole.offset = headerEnd;
        whole.length = sourceSize_ - headerEnd;
        AddPartRecord(whole);
    }
    AnalyseParts();
    return quorlen::kSuccess;
}

void CKV_MimeEncode::ClassifyContentType() {
    decodeSource->Seek(0, SeekFromStart);
    const int32_t headerEnd = FindInSource(kHeaderEnd, 0, 0);
    if (headerEnd < 0) {
        return;
    }
    const auto limit = static_cast<uint32_t>(headerEnd);
    int32_t field = FindInSource("Content-Type: ", 0, limit);
    if (field < 0) {
        field = FindInSource("Content-Type:", 0, limit);
    }
    if (field < 0 || decodeSource->Seek(field, SeekFromStart) < 0) {
        return;
    }
    char line[kFieldBufferSize];
    if (decodeSource->ReadLine(line, kMaxFieldToken) <= 0) {
        decodeSource->Seek(0, SeekFromStart);
        return;
    }
    if (line[0] == 0) {
        return;
    }
    char type[kFieldBufferSize];
    char subtype[kFieldBufferSize];
    if (GetToken(line, ":/;", 1, type, kMaxFieldToken, 0) != 0 ||
        GetToken(line, ":/;", 2, subtype, kMaxFieldToken, 0) != 0) {
        decodeSource->Seek(0, SeekFromStart);
        return;
    }
    TrimSpaces(type);
    contentClass = ContentClassOf(type);
    decodeSource->Seek(0, SeekFromStart);
}

int32_t CKV_MimeEncode::ExtractBoundary(int32_t start, int32_t end, char* out, int32_t outSize) {
    const int32_t multipart = FindInSource("Multipart/", start, static_cast<uint32_t>(end));
    if (multipart < 0) {
        return 1;
    }
    // A negative distance wraps to a limit that bounds nothing.
    const auto reach = static_cast<uint32_t>(end) - static_cast<uint32_t>(multipart);
    const int32_t word = FindInSource("boundary", multipart, reach);
    if (word < 0 || decodeSource->Seek(word, SeekFromStart) < 0) {
        return 1;
    }
    char window[kBoundaryWindow + 1];
    int32_t count = decodeSource->Read(window, kBoundaryWindow);
    if (count < 0) {
        count = 0;
    }
    window[count] = 0;

    const std::string_view unquoted = UnquotedBoundary(std::string_view(window));
    if (!unquoted.empty()) {
        WriteDelimiter(unquoted, out, outSize);
        return 0;
    }
    // Quoted: the text between the first double quote (or CR) and the next one; when that is
    // only white space the boundary stands quoted on the following line.
    char token[kBoundaryWindow + 1];
    if (GetToken(window, "\"\r", 1, token, count, 0) != 0) {
        return 1;
    }
    if (IsAllSpace(token) && GetToken(window, "\"\r", 2, token, count, 0) != 0) {
        return 1;
    }
    WriteDelimiter(token, out, outSize);
    return 0;
}

int32_t CKV_MimeEncode::SplitParts(int32_t start, const char* delimiter) {
    const auto length = static_cast<int32_t>(std::strlen(delimiter));
    const std::string key = UpperCased(delimiter);
    const auto [mark, isNew] = splitStarts_.try_emplace(key, start);
    if (!isNew) {
        mark->second = std::min(mark->second, start);
    }
    const int32_t first = FindInSource(delimiter, start, 0);
    if (first < 0) {
        return 0;
    }
    MimePart** endLink = nullptr;
    int32_t added = 0;
    int32_t partStart = first + length;
    while (partCount < recordLimit_) {
        const int32_t next = FindInSource(delimiter, partStart, 0);
        if (next < 0) {
            break;
        }
        MimePart stretch;
        stretch.offset = partStart;
        stretch.length = next - partStart;
        endLink = AddPartRecord(stretch, endLink);
        ++partCount;
        ++added;
        partStart = next + length;
    }
    return added;
}

void CKV_MimeEncode::SplitNestedParts(int32_t start, const char* delimiter) {
    // The occurrences after a later start are a tail of those already split (a delimiter holds
    // its CR only in front, so occurrences never overlap): splitting again would only add
    // copies of records the list has, and each copy could split again.
    const auto mark = splitStarts_.find(UpperCased(delimiter));
    if (mark != splitStarts_.end() && mark->second <= start) {
        return;
    }
    const int64_t searched = static_cast<int64_t>(sourceSize_) - start;
    if (searched > nestedSplitAllowance_) {
        return;
    }
    nestedSplitAllowance_ -= searched;
    SplitParts(start, delimiter);
}

MimePart** CKV_MimeEncode::AddPartRecord(const MimePart& pattern, MimePart** endLink) {
    auto record = std::make_unique<MimePart>();
    record->name = mime::CopyText(pattern.name.get());
    record->contentType = mime::CopyText(pattern.contentType.get());
    record->typeParameter = mime::CopyText(pattern.typeParameter.get());
    record->charset = mime::CopyText(pattern.charset.get());
    record->size = pattern.size;
    record->offset = pattern.offset;
    record->length = pattern.length;
    record->transferEncoding = pattern.contentType != nullptr ? pattern.transferEncoding : 0;
    if (endLink == nullptr) {
        endLink = mime::EndLink(parts);
    }
    *endLink = record.release();
    return &(*endLink)->next;
}

int32_t CKV_MimeEncode::ReadTransferEncoding(int32_t position, const char* firstDelimiters) {
    if (position < 0 || decodeSource->Seek(position, SeekFromStart) < 0) {
        return kEncoding7Bit;
    }
    char field[kEncodingFieldWindow + 1];
    int32_t count = decodeSource->Read(field, kEncodingFieldWindow);
    if (count < 0) {
        count = 0;
    }
    field[count] = 0;
    char* rest = nullptr;
    if (platform::StrTok(field, firstDelimiters, &rest) == nullptr) {
        return kEncoding7Bit;
    }
    char* word = platform::StrTok(nullptr, " /\r\n", &rest);
    if (word == nullptr) {
        return kEncoding7Bit;
    }
    return TransferEncodingOf(platform::StrUpr(word));
}

void CKV_MimeEncode::AnalyseParts() {
    const auto delimiterLength = static_cast<int32_t>(std::strlen(scanDelimiter));
    const bool multipart = contentClass == kContentClassMultipart;
    bool nestedNoted = false;
    int32_t nestedStart = 0;
    int32_t nestedEnd = 0;
    int32_t nestedIndex = 0;

    // Header parsing may append records; they are analysed by this same loop.
    MimePart* record = RecordAt(0);
    for (int32_t i = 0; i < partCount && record != nullptr; ++i, record = record->next) {
        const auto stretch = static_cast<uint32_t>(record->length);
        if (multipart) {
            const int32_t field = FindInSource("Content-", record->offset, stretch);
            if (field < 0) {
                MarkAsPlainText(*record);
            } else {
                ParsePartHeaders(*record, field);
            }
        } else {
            const int32_t field = FindInSource("Content-type:", 0, 0);
            if (field >= 0) {
                ParsePartHeaders(*record, field);
            }
        }
        if (IsNestedMultipart(record->contentType.get())) {
            nestedNoted = true;
            nestedStart = record->offset;
            nestedEnd = record->offset + record->length;
            nestedIndex = i;
            continue;
        }
        const int32_t encodingField =
            multipart ? FindInSource("Content-transfer-encoding:", record->offset, stretch)
                      : FindInSource("Content-transfer-encoding:", 0, 0);
        record->transferEncoding =
            encodingField < 0 ? kEncoding7Bit : ReadTransferEncoding(encodingField, " /\r\n:");

        record->headerOffset = record->offset;
        const int32_t blankLine = FindInSource(kHeaderEnd, record->offset, stretch);
        if (blankLine > 0) {
            record->length = record->offset + record->length - (blankLine + kHeaderEndLength);
            record->offset = blankLine + kHeaderEndLength;
        } else {
            record->offset += delimiterLength;
            record->length -= delimiterLength;
        }
    }
    if (nestedNoted) {
        ExpandNestedMultipart(nestedStart, nestedEnd, nestedIndex);
    }
}

std::string CKV_MimeEncode::ReadUnfoldedHeader(int32_t& position) {
    char firstLine[kFirstLineSize];
    if (decodeSource->ReadLine(firstLine, kFirstLineSize - 1) < 0) {
        firstLine[0] = 0;
    }
    StripLineEnd(firstLine);
    std::string field(firstLine);
    position = decodeSource->Seek(0, SeekFromCurrent);

    char line[kContinuationLineSize];
    while (decodeSource->ReadLine(line, kContinuationLineSize - 1) > 0 && IsBlank(line[0])) {
        StripLineEnd(line);
        position = decodeSource->Seek(0, SeekFromCurrent);
        // The fold's first blank goes; any further white space stays.
        field.append(line + 1);
    }
    return RemoveComments(field);
}

void CKV_MimeEncode::ParsePartHeaders(MimePart& record, int32_t position) {
    if (position < 0 || decodeSource->Seek(position, SeekFromStart) < 0) {
        return;
    }
    const std::string field = ReadUnfoldedHeader(position);
    char working[kFieldBufferSize];
    CopyToWorkingBuffer(field, working);

    char name[kFieldBufferSize];
    GetToken(working, ":", 0, name, kMaxFieldToken, 0);
    if (IsDescriptiveField(name)) {
        char value[kFieldBufferSize];
        GetToken(working, ":", 1, value, kMaxFieldToken, 0);
        char word[kFieldBufferSize];
        GetToken(value, " \t;", 0, word, kMaxFieldToken, 0);
        if (IsMultipartWord(word)) {
            if (ExtractBoundary(position, kNestedBoundaryReach, working, kFieldBufferSize) == 0) {
                SplitNestedParts(position, working);
            }
            SetText(record.contentType, word);
            return;
        }
        SetText(record.contentType, word);
        const int32_t tokens = CountTokens(value);
        int32_t k = 1;
        do {
            char parameter[kFieldBufferSize];
            GetToken(value, "=\t;", k, parameter, kMaxFieldToken, 0);
            TrimSpaces(parameter);
            char parameterValue[kFieldBufferSize];
            GetToken(value, "=\t;", k + 1, parameterValue, kMaxFieldToken, '"');
            if (auto* target = ParameterTarget(record, parameter)) {
                SetText(*target, Unquote(parameterValue));
            }
            k += 2;
        } while (k < tokens);
    }
    if (record.name == nullptr) {
        ParseFollowingField(record, position);
    }
}

// The field after the first one, read when the first gave no file name.
void CKV_MimeEncode::ParseFollowingField(MimePart& record, int32_t position) {
    if (decodeSource->Seek(position, SeekFromStart) < 0) {
        return;
    }
    const std::string field = ReadUnfoldedHeader(position);
    char working[kFieldBufferSize];
    CopyToWorkingBuffer(field, working);

    char* rest = nullptr;
    const char* name = platform::StrTok(working, ":", &rest);
    if (name == nullptr || !IsDescriptiveField(name)) {
        return;
    }
    char* value = platform::StrTok(nullptr, ":", &rest);
    if (value == nullptr) {
        return;
    }
    const char* word = platform::StrTok(value, " \t;", &rest);
    if (word == nullptr) {
        return;
    }
    SetText(record.contentType, word);
    for (;;) {
        char* parameter = platform::StrTok(nullptr, "= \t;", &rest);
        if (parameter == nullptr) {
            break;
        }
        char* parameterValue = platform::StrTok(nullptr, ";", &rest);
        if (parameterValue == nullptr) {
            break;
        }
        TrimSpaces(parameter);
        if (auto* target = ParameterTarget(record, parameter)) {
            SetText(*target, Unquote(parameterValue));
        }
    }
}

int32_t CKV_MimeEncode::ExpandNestedMultipart(int32_t start, int32_t end, int32_t index) {
    [[maybe_unused]] CKV_ComplexMimeNode node;
    const int32_t firstNested = partCount;
    char delimiter[kNestedDelimiterSize];
    if (ExtractBoundary(start, end, delimiter, kNestedDelimiterSize) == 0) {
        const auto delimiterLength = static_cast<int32_t>(std::strlen(delimiter));
        int32_t position = start + delimiterLength;
        SplitParts(position, delimiter);

        MimePart* record = RecordAt(firstNested);
        for (int32_t i = firstNested; i < partCount && record != nullptr;
             ++i, record = record->next) {
            const auto stretch = static_cast<uint32_t>(record->length);
            const int32_t stretchEnd = record->offset + record->length;
            int32_t field = FindInSource("Content-type:", position, stretch);
            if (field < 0 || field > stretchEnd) {
                MarkAsPlainText(*record);
            } else {
                ParsePartHeaders(*record, field);
            }
            const int32_t encodingField =
                FindInSource("Content-transfer-encoding:", record->offset, stretch);
            if (encodingField > 0 && encodingField < end) {
                field = encodingField;
            }
            record->transferEncoding = encodingField < 0 || encodingField > stretchEnd
                                           ? kEncoding7Bit
                                           : ReadTransferEncoding(field, " /\r\n");
            record->headerOffset = record->offset;
            const int32_t blankLine = FindInSource(kHeaderEnd, field, stretch);
            if (blankLine > 0) {
                const int32_t next = FindInSource(delimiter, blankLine, stretch);
                record->offset = blankLine + kHeaderEndLength;
                record->length = next - (blankLine + kHeaderEndLength);
                position = next;
            } else {
                record->offset += delimiterLength;
                record->length -= delimiterLength;
            }
        }
    }
    if (MimePart* nested = RecordAt(index)) {
        DestroyRecord(nested);
    }
    return 1;
}
