// CKV_Msg::LoadMessage: header lines, the codec step, the plain body and the character set.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "codecs/content_field.h"
#include "codecs/mime_encode.h"
#include "codecs/mime_line_reader.h"
#include "datasource/write_only_destination.h"
#include "foundation/result_codes.h"
#include "foundation/text_helpers.h"
#include "message/charset_name.h"
#include "message/message.h"
#include "platform/crt.h"

namespace {

constexpr std::size_t kCustomNameLimit = 127;  // characters before the terminator
constexpr std::size_t kJoinedContentTypeSize = 260;

// The known field whose name (colon included) begins the line, ignoring case; else custom.
FieldType Classify(std::string_view line) {
    constexpr std::size_t kLongestName = 13;  // "X-Newsreader:", "MIME-Version:", ...
    // The types by the folded first letter of their names, in type order: a line is compared
    // only with the names that can match it.
    struct Known {
        FieldType type;
        std::string_view name;
    };
    struct ByFirstLetter {
        std::array<Known, kLastKnownField + 1> known{};  // grouped by letter, in type order
        std::array<uint8_t, 257> start{};                // where each letter's group begins
    };
    static const ByFirstLetter table = [] {
        ByFirstLetter byLetter;
        auto letterOf = [](FieldType type) {
            return static_cast<unsigned char>(quorlen::AsciiLower(*FieldTypeName(type)));
        };
        std::array<uint8_t, 256> count{};
        for (FieldType type = kFieldMessageId; type <= kLastKnownField; ++type) {
            ++count[letterOf(type)];
        }
        for (std::size_t letter = 0; letter < count.size(); ++letter) {
            byLetter.start[letter + 1] =
                static_cast<uint8_t>(byLetter.start[letter] + count[letter]);
        }
        std::array<uint8_t, 256> next{};
        std::copy(byLetter.start.begin(), byLetter.start.end() - 1, next.begin());
        for (FieldType type = kFieldMessageId; type <= kLastKnownField; ++type) {
            byLetter.known[next[letterOf(type)]++] = {type, FieldTypeName(type)};
        }
        return byLetter;
    }();
    if (line.empty()) {
        return kFieldCustom;
    }
    const auto letter = static_cast<unsigned char>(quorlen::AsciiLower(line[0]));
    const std::string_view start = line.substr(0, kLongestName);
    for (uint8_t i = table.start[letter]; i < table.start[letter + 1]; ++i) {
        const Known& known = table.known[i];
        if (start.size() >= known.name.size() &&
            platform::EqualsIgnoreCase(start.substr(0, known.name.size()), known.name)) {
            return known.type;
        }
    }
    return kFieldCustom;
}

bool IsContinuation(std::string_view line) {
    return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

std::unique_ptr<char[]> NewBodyBuffer(int32_t size) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<std::size_t>(size)]);
    if (buffer != nullptr) {
        buffer[0] = '\0';
    }
    return buffer;
}

// A body buffer holding `text` and its terminator, at least `minimum` bytes; null when memory
// runs out.
std::unique_ptr<char[]> BodyBufferFor(std::string_view text, int32_t minimum) {
    const std::size_t size = std::max(text.size() + 1, static_cast<std::size_t>(minimum));
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (buffer != nullptr) {
        std::memcpy(buffer.get(), text.data(), text.size());
        buffer[text.size()] = '\0';
    }
    return buffer;
}

// Where a codec writes a body: memory that grows with what is written, so that a body of any
// size that fits in memory is kept whole.
class BodyDestination : public WriteOnlyDestination {
  public:
    std::unique_ptr<CKV_DataSource> Clone() override { return nullptr; }
    int32_t Open(int32_t mode) override {
        if (mode == WriteMode) {
            text_.clear();
        }
        return mode == ReadMode ? kSourceFailure : 0;
    }
    int32_t Close() override { return 0; }
    int32_t Write(const char* buffer, uint32_t count) override {
        if (buffer == nullptr) {
            return kSourceFailure;
        }
        // The body stays one text of the sizes positions can hold.
        if (count > static_cast<uint32_t>(kMaxBody) - text_.size()) {
            return kSourceFailure;
        }
        try {
            text_.append(buffer, count);
        } catch (const std::bad_alloc&) {
            return kSourceFailure;
        }
        return static_cast<int32_t>(count);
    }
    int32_t Seek(int32_t, int32_t) override { return static_cast<int32_t>(text_.size()); }

    std::string_view Text() const { return text_; }

  private:
    static constexpr int32_t kSourceFailure = -1;
    static constexpr std::size_t kMaxBody = 0x7FFFFFFE;
    std::string text_;
};

}  // namespace

int32_t CKV_Msg::LoadMessage(CKV_DataSource* source) {
    using namespace quorlen;
    decodedByCodec = 0;
    namesCharset_ = false;
    textBodyIsHtml_ = false;
    for (int32_t slot = 0; slot < codecCount && slot < kCodecSlots; ++slot) {
        if (codecs[slot] != nullptr) {
            codecs[slot]->ClearAttachments();
        }
    }
    FreeHeaderList();

    if (source == nullptr || source->Open(ReadMode) == kSourceFailure) {
        return kCantOpenMessageSource;
    }
    if (ReadHeaderLines(source) != kSuccess) {
        source->Close();
        return kOutOfMemory;
    }

    textBody.reset();
    htmlBody.reset();
    textBodySize_ = 0;
    htmlBodySize_ = 0;
    textBody = NewBodyBuffer(maxBodyLength);
    htmlBody = NewBodyBuffer(maxBodyLength);
    if (textBody == nullptr || htmlBody == nullptr) {
        source->Close();
        return kOutOfMemory;
    }

    const int32_t headerEnd = source->Seek(0, SeekFromCurrent);
    hasHtmlBody = 0;
    bool extracted = false;
    try {
        extracted = RunCodecs(source);
    } catch (const std::bad_alloc&) {
        textBody.reset();
    }

    int32_t result = kSuccess;
    if (source->Close() == kSourceFailure) {
        result = kCloseMessageSourceFailed;
    }
    if (textBody == nullptr || htmlBody == nullptr) {
        return kOutOfMemory;
    }
    // A message the MIME codec split into parts shows its text parts, or none: never its raw
    // source. Otherwise the plain lines stand in when no body came out.
    const bool structured = extracted && decodedByCodec != 0 && ReadAsMimeParts();
    if (!structured && !(extracted && (!TextBodyBytes().empty() || !HtmlBodyBytes().empty()))) {
        textBodyIsHtml_ = false;
        textBodySize_ = 0;
        htmlBodySize_ = 0;
        if (source->Open(ReadMode) == kSourceFailure) {
            return kCantOpenMessageSource;
        }
        if (result == kSuccess) {
            result = ReadPlainBody(source, headerEnd);
        }
        if (result == kSuccess && textBody == nullptr) {
            result = kOutOfMemory;
        }
        if (source->Close() == kSourceFailure) {
            result = kCloseMessageSourceFailed;
        }
        char contentType[kJoinedContentTypeSize] = {};
        JoinContentType(contentType);
        if (result == kSuccess && contentType[0] != '\0' &&
            std::strstr(contentType, "html") != nullptr) {
            htmlBody = BodyBufferFor(textBody.get(), maxBodyLength);
            if (htmlBody == nullptr) {
                return kOutOfMemory;
            }
            hasHtmlBody = 1;
        }
    }
    if (result != kSuccess) {
        return result;
    }
    TakeCharsetFromContentType();
    return kSuccess;
}

int32_t CKV_Msg::ReadHeaderLines(CKV_DataSource* source) {
    // Lines are read whole, however long, and end at CR LF or at a bare LF, as every other
    // reader ends them; a NUL byte is data. The source is left after the blank line.
    MimeLineReader reader(*source, 0, -1, MimeLineReader::kWholeLines);
    MimeLineReader::Line read;
    int32_t headerEnd = 0;
    FieldType previousType = kFieldCustom;
    char customName[kCustomNameLimit + 1] = {};
    while (reader.Next(read)) {
        const std::string_view line = read.text;
        if (headerEnd == 0 && !quorlen::BeginsHeader(line)) {
            break;  // a file of text without a header: all of it is body, as readers show it
        }
        headerEnd = read.next;
        if (line.empty()) {
            if (read.breakLength > 0) {
                break;  // the blank line that ends the headers
            }
            continue;
        }
        if (IsContinuation(line)) {
            const char* name = previousType == kFieldCustom ? customName : nullptr;
            if (AddLine(line, 0, name, previousType, true) == 0) {
                return quorlen::kOutOfMemory;
            }
            continue;
        }
        const FieldType type = Classify(line);
        previousType = type;
        const std::size_t colon = line.find(':');
        std::size_t valueStart = colon != std::string_view::npos ? colon + 1 : 0;
        if (valueStart < line.size() && line[valueStart] == ' ') {
            ++valueStart;
        }
        if (type == kFieldCustom) {
            const std::size_t nameLength = colon != std::string_view::npos ? colon + 1 : 0;
            // A name is text: one holding a NUL byte is none.
            if (nameLength > 0 && nameLength <= kCustomNameLimit &&
                line.substr(0, nameLength).find('\0') == std::string_view::npos) {
                std::memcpy(customName, line.data(), nameLength);
                customName[nameLength] = '\0';
            } else {
                customName[0] = '\0';
            }
        }
        if (AddLine(line, valueStart, type == kFieldCustom ? customName : nullptr, type, false) ==
            0) {
            return quorlen::kOutOfMemory;
        }
    }
    source->Seek(headerEnd, SeekFromStart);
    return quorlen::kSuccess;
}

bool CKV_Msg::RunCodecs(CKV_DataSource* source) {
    // A multipart message that its boundary splits into parts is MIME, even when one of its
    // text lines reads like the begin line of a uuencoded file.
    int32_t mimeSlot = -1;
    int32_t mimeAnswer = quorlen::kOperationFailed;
    for (int32_t slot = 0; slot < codecCount && slot < kCodecSlots; ++slot) {
        if (auto* mime = dynamic_cast<CKV_MimeEncode*>(codecs[slot].get())) {
            mimeSlot = slot;
            mimeAnswer = mime->ScanSource(source);
            if (mimeAnswer == quorlen::kSuccess && mime->contentClass == ContentClass::kMultipart &&
                mime->AttachmentCount() > 0) {
                return ExtractBodies(slot);
            }
            break;
        }
    }
    for (int32_t slot = 0; slot < codecCount && slot < kCodecSlots; ++slot) {
        CKV_Encode* codec = codecs[slot].get();
        if (codec == nullptr) {
            continue;
        }
        const int32_t answer = slot == mimeSlot ? mimeAnswer : codec->ScanSource(source);
        if (answer != quorlen::kSuccess) {
            continue;
        }
        if (mimeSlot >= 0 && slot != mimeSlot) {
            // Only the codec that reads the message keeps records of it.
            codecs[mimeSlot]->ClearAttachments();
        }
        return ExtractBodies(slot);
    }
    return false;
}

bool CKV_Msg::ReadAsMimeParts() const {
    const auto* mime = dynamic_cast<const CKV_MimeEncode*>(
        selectedCodec >= 0 && selectedCodec < kCodecSlots ? codecs[selectedCodec].get() : nullptr);
    return mime != nullptr && mime->SplitIntoParts();
}

bool CKV_Msg::ExtractBodies(int32_t slot) {
    CKV_Encode* codec = codecs[slot].get();
    selectedCodec = slot;
    decodedByCodec = 1;
    bool extracted = false;
    // Each call hands out the next body and takes it off the codec's list: the first gives
    // the text body, the second its HTML alternative.
    textBody = ExtractBodyInto(codec, extracted, textBodySize_);
    // An HTML part given as the text body names its charset as the HTML body's.
    textBodyIsHtml_ = extracted && codec->htmlBodyFlag != 0;
    htmlBody = ExtractBodyInto(codec, extracted, htmlBodySize_);
    // A scan that found parts has read the bodies, even when no part was a body.
    return extracted || ReadAsMimeParts();
}

std::unique_ptr<char[]> CKV_Msg::ExtractBodyInto(CKV_Encode* codec, bool& extracted,
                                                 std::size_t& decodedSize) {
    BodyDestination destination;
    decodedSize = 0;
    if (codec->ExtractBody(&destination, 0) != quorlen::kSuccess) {
        return NewBodyBuffer(maxBodyLength);
    }
    decodedSize = destination.Text().size();
    extracted = true;
    hasHtmlBody = codec->htmlBodyFlag;
    if (codec->bodyCharset[0] != '\0') {
        if (codec->htmlBodyFlag != 0) {
            CopyCharsetName(htmlCharsetName, codec->bodyCharset);
        } else {
            CopyCharsetName(textCharsetName, codec->bodyCharset);
        }
    }
    return BodyBufferFor(destination.Text(), maxBodyLength);
}

int32_t CKV_Msg::ReadPlainBody(CKV_DataSource* source, int32_t start) {
    // Lines whole, with the line ends they have; a last line without one gets CR LF. The text
    // ends at a NUL byte.
    std::string body;
    try {
        MimeLineReader reader(*source, start, -1, MimeLineReader::kWholeLines);
        MimeLineReader::Line line;
        while (reader.Next(line)) {
            const std::size_t nul = line.text.find('\0');
            if (nul != std::string_view::npos) {
                body.append(line.text.substr(0, nul));
                break;
            }
            body.append(line.text);
            body.append(line.breakLength == 1 ? "\n" : "\r\n");
        }
    } catch (const std::bad_alloc&) {
        return quorlen::kOutOfMemory;
    }
    textBody = BodyBufferFor(body, maxBodyLength);
    return textBody != nullptr ? quorlen::kSuccess : quorlen::kOutOfMemory;
}

void CKV_Msg::TakeCharsetFromContentType() {
    for (const HeaderField* field = headerList; field != nullptr; field = field->next) {
        if (field->type != kFieldContentType) {
            continue;
        }
        std::string value;
        for (std::size_t k = 0; k < field->LineCount(); ++k) {
            value += field->ValueAt(k);
        }
        std::string charset;
        if (ContentField(value).Find("charset", charset) && !charset.empty()) {
            charsetInfo = LookupCharset(charset.c_str());
            CopyCharsetName(charsetName, charset.c_str());
            // A name nobody knows says nothing of the text: it reads as if none were given.
            namesCharset_ = FindCharset(charset.c_str()) != nullptr;
        }
    }
}
