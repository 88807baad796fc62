// CKV_Msg::LoadMessage: header lines, the codec step, the plain body and the character set.
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "datasource/buffer_data_source.h"
#include "foundation/result_codes.h"
#include "foundation/text_helpers.h"
#include "message/charset_name.h"
#include "message/content_field.h"
#include "message/message.h"
#include "platform/crt.h"

namespace {

constexpr int32_t kLineSize = 1000;
constexpr std::size_t kCustomNameLimit = 127;  // characters before the terminator
constexpr std::size_t kJoinedContentTypeSize = 260;

// The known field whose name (colon included) begins the line, ignoring case; else custom.
FieldType Classify(const char* line) {
    constexpr std::size_t kLongestName = 13;  // "X-Newsreader:", "MIME-Version:", ...
    static const std::array<std::string_view, kLastKnownField + 1> names = [] {
        std::array<std::string_view, kLastKnownField + 1> table{};
        for (FieldType type = kFieldMessageId; type <= kLastKnownField; ++type) {
            table[static_cast<std::size_t>(type)] = FieldTypeName(type);
        }
        return table;
    }();
    const std::string_view start(line, strnlen(line, kLongestName));
    for (FieldType type = kFieldMessageId; type <= kLastKnownField; ++type) {
        const std::string_view name = names[static_cast<std::size_t>(type)];
        if (start.size() >= name.size() &&
            platform::EqualsIgnoreCase(start.substr(0, name.size()), name)) {
            return type;
        }
    }
    return kFieldCustom;
}

bool IsContinuation(const char* line) {
    return line[0] == ' ' || line[0] == '\t';
}

std::unique_ptr<char[]> NewBodyBuffer(int32_t size) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<std::size_t>(size)]);
    if (buffer != nullptr) {
        buffer[0] = '\0';
    }
    return buffer;
}

}  // namespace

int32_t CKV_Msg::LoadMessage(CKV_DataSource* source) {
    using namespace quorlen;
    std::unique_ptr<char[]> line(new (std::nothrow) char[kLineSize]);
    if (line == nullptr) {
        return kOutOfMemory;
    }
    line[0] = '\0';

    decodedByCodec = 0;
    namesCharset_ = false;
    for (int32_t slot = 0; slot < codecCount && slot < kCodecSlots; ++slot) {
        if (codecs[slot] != nullptr) {
            codecs[slot]->ClearAttachments();
        }
    }
    FreeHeaderList();

    if (source == nullptr || source->Open(ReadMode) == kSourceFailure) {
        return kCantOpenMessageSource;
    }
    if (ReadHeaderLines(source, line.get()) != kSuccess) {
        source->Close();
        return kOutOfMemory;
    }

    textBody.reset();
    htmlBody.reset();
    textBody = NewBodyBuffer(maxBodyLength);
    htmlBody = NewBodyBuffer(maxBodyLength);
    if (textBody == nullptr || htmlBody == nullptr) {
        source->Close();
        return kOutOfMemory;
    }

    const int32_t headerEnd = source->Seek(0, SeekFromCurrent);
    hasHtmlBody = 0;
    const bool extracted = RunCodecs(source);

    int32_t result = kSuccess;
    if (source->Close() == kSourceFailure) {
        result = kCloseMessageSourceFailed;
    }
    if (!(extracted && (textBody[0] != '\0' || htmlBody[0] != '\0'))) {
        if (source->Open(ReadMode) == kSourceFailure) {
            return kCantOpenMessageSource;
        }
        source->Seek(headerEnd, SeekFromStart);
        if (result == kSuccess) {
            result = ReadPlainBody(source, line.get());
        }
        if (source->Close() == kSourceFailure) {
            result = kCloseMessageSourceFailed;
        }
        char contentType[kJoinedContentTypeSize] = {};
        JoinContentType(contentType);
        if (contentType[0] != '\0' && std::strstr(contentType, "html") != nullptr) {
            std::memcpy(htmlBody.get(), textBody.get(), std::strlen(textBody.get()) + 1);
            hasHtmlBody = 1;
        }
    }
    if (result != kSuccess) {
        return result;
    }
    TakeCharsetFromContentType();
    return kSuccess;
}

int32_t CKV_Msg::ReadHeaderLines(CKV_DataSource* source, char* line) {
    FieldType previousType = kFieldCustom;
    char customName[kCustomNameLimit + 1] = {};
    while (source->ReadLine(line, kLineSize) > 0) {
        line[kLineSize - 1] = '\0';
        StripLineEnd(line);
        if (line[0] == '\0') {
            break;  // the blank line that ends the headers
        }
        int32_t added = 0;
        if (IsContinuation(line)) {
            added = previousType == kFieldCustom ? AddField(line, customName, kFieldCustom)
                                                 : AddField(line, nullptr, previousType);
            if (added == 0) {
                return quorlen::kOutOfMemory;
            }
            continue;
        }
        const FieldType type = Classify(line);
        previousType = type;
        const char* colon = std::strchr(line, ':');
        const char* value = colon != nullptr ? colon + 1 : line;
        if (*value == ' ') {
            ++value;
        }
        if (type == kFieldCustom) {
            const auto nameLength =
                colon != nullptr ? static_cast<std::size_t>(colon - line) + 1 : 0;
            if (nameLength > 0 && nameLength <= kCustomNameLimit) {
                std::memcpy(customName, line, nameLength);
                customName[nameLength] = '\0';
            } else {
                customName[0] = '\0';
            }
            added = AddField(value, customName, kFieldCustom);
        } else {
            added = AddField(value, nullptr, type);
        }
        if (added == 0) {
            return quorlen::kOutOfMemory;
        }
    }
    return quorlen::kSuccess;
}

bool CKV_Msg::RunCodecs(CKV_DataSource* source) {
    for (int32_t slot = 0; slot < codecCount && slot < kCodecSlots; ++slot) {
        CKV_Encode* codec = codecs[slot].get();
        if (codec == nullptr || codec->ScanSource(source) != quorlen::kSuccess) {
            continue;
        }
        selectedCodec = slot;
        decodedByCodec = 1;
        bool extracted = false;
        ExtractBodyInto(codec, textBody.get(), extracted);
        ExtractBodyInto(codec, htmlBody.get(), extracted);
        return extracted;
    }
    return false;
}

void CKV_Msg::ExtractBodyInto(CKV_Encode* codec, char* body, bool& extracted) {
    {
        // One byte of the buffer stays for the terminator the buffer source writes.
        CKV_BufferDataSource destination(body, maxBodyLength - 1);
        if (codec->ExtractBody(&destination, 0) != quorlen::kSuccess) {
            body[0] = '\0';
            return;
        }
    }
    extracted = true;
    hasHtmlBody = codec->htmlBodyFlag;
    if (codec->bodyCharset[0] != '\0') {
        if (codec->htmlBodyFlag != 0) {
            CopyCharsetName(htmlCharsetName, codec->bodyCharset);
        } else {
            CopyCharsetName(textCharsetName, codec->bodyCharset);
        }
    }
}

int32_t CKV_Msg::ReadPlainBody(CKV_DataSource* source, char* line) {
    std::size_t total = 0;
    char* body = textBody.get();
    const auto limit = static_cast<std::size_t>(maxBodyLength);
    for (int32_t count; (count = source->ReadLine(line, kLineSize)) > 0;) {
        const std::size_t length = strnlen(line, static_cast<std::size_t>(count));
        total += length;
        if (total + 3 >= limit) {
            return quorlen::kBufferTooShort;
        }
        std::memcpy(body, line, length);
        body += length;
        if (EndsWithLineBreak(line) == 0) {
            *body++ = '\r';
            *body++ = '\n';
            total += 2;
        }
        *body = '\0';
    }
    return quorlen::kSuccess;
}

void CKV_Msg::TakeCharsetFromContentType() {
    for (const HeaderField* field = headerList; field != nullptr;) {
        if (field->type != kFieldContentType) {
            field = field->next;
            continue;
        }
        // A folded field's lines are records of their own: the field is its first line and the
        // continuation lines right after it.
        std::string value = field->value.get();
        for (field = field->next; field != nullptr && field->type == kFieldContentType &&
                                  IsContinuation(field->value.get());
             field = field->next) {
            value += field->value.get();
        }
        std::string charset;
        if (ContentField(value).Find("charset", charset) && !charset.empty()) {
            charsetInfo = LookupCharset(charset.c_str());
            CopyCharsetName(charsetName, charset.c_str());
            namesCharset_ = true;
        }
    }
}
