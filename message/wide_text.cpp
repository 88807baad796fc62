// CKV_Msg wide text: encoded words decoded in place, header values, bodies and attachment
// information converted with the code page of their character set.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/result_codes.h"
#include "foundation/string_list.h"
#include "foundation/utf8.h"
#include "headerencoding/header_encoding.h"
#include "message/charset_name.h"
#include "message/header_pieces.h"
#include "message/message.h"
#include "platform/code_page.h"
#include "platform/crt.h"

namespace {

constexpr int32_t kWideFieldSize = CKV_Msg::kQueryBufferSize;
constexpr int32_t kWideCustomSize = CKV_Msg::kJoinBufferSize;
constexpr int32_t kAttachmentTextSize = 260;

std::string NarrowName(const char16_t* name) {
    return platform::WideToNarrowC(name);
}

// The text with its terminator when it fits `size` wide characters, else an empty text, as a
// conversion into a buffer of that size answers.
void CopyWide(const std::u16string& wide, char16_t* out, int32_t size) {
    if (wide.size() + 1 > static_cast<std::size_t>(size)) {
        out[0] = 0;
        return;
    }
    std::copy(wide.begin(), wide.end(), out);
    out[wide.size()] = 0;
}

int32_t ClampedSize(uint32_t size) {
    return static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
}

}  // namespace

int32_t CKV_Msg::DecodeFieldValues(FieldType type, char* charsetOut) {
    if (headerList == nullptr) {
        return 1;
    }
    DecodeMatching(charsetOut, [type](const HeaderField* field) { return field->type == type; });
    return 0;
}

int32_t CKV_Msg::DecodeValuesByName(const char* name, char* charsetOut) {
    if (headerList == nullptr || name == nullptr) {
        return 1;
    }
    // Byte for byte: letter case tells the lines of a custom field apart here.
    DecodeMatching(charsetOut, [name](const HeaderField* field) {
        return field->name != nullptr && std::strcmp(field->name.get(), name) == 0;
    });
    return 0;
}

int32_t CKV_Msg::DecodeCustomValues(const char16_t* name, char* charsetOut) {
    if (name == nullptr) {
        return DecodeValuesByName(nullptr, charsetOut);
    }
    const std::string narrow = NarrowName(name);
    return DecodeValuesByName(narrow.c_str(), charsetOut);
}

bool CKV_Msg::DecodeRecord(HeaderField* field, char* charsetOut) {
    if (field == nullptr) {
        return false;
    }
    bool replaced = DecodeLine(field, charsetOut);
    // A folded line is decoded in a record of its own, made only for a line that holds words.
    CKV_HeaderEncoding encoding;
    for (std::size_t k = 1; k < field->LineCount(); ++k) {
        if (encoding.HoldsEncodedWords(field->ValueAt(k)) != 0) {
            replaced = DecodeLine(&field->LineRecord(k), charsetOut) || replaced;
        }
    }
    return replaced;
}

bool CKV_Msg::DecodeLine(HeaderField* field, char* charsetOut) {
    CKV_HeaderEncoding encoding;
    if (encoding.HoldsEncodedWords(field->value.get()) == 0) {
        return false;
    }
    char scratch[kCharsetNameSize] = {};
    char* charset = charsetOut != nullptr ? charsetOut : scratch;
    charset[0] = '\0';
    std::vector<DecodedPiece> pieces;
    if (!encoding.DecodePieces(field->value.get(), charset, pieces)) {
        return false;
    }
    // Each word reads in its own charset and the text between words as a plain value does, so
    // the decoded value holds them all in one form: UTF-8.
    const std::string utf8 =
        quorlen::message::PiecesAsUtf8(*this, std::move(pieces), field->valueIsUtf8);
    auto copy = std::make_unique<char[]>(utf8.size() + 1);
    std::memcpy(copy.get(), utf8.c_str(), utf8.size() + 1);
    field->value = std::move(copy);
    field->valueIsUtf8 = true;
    if (charset[0] != '\0') {
        CopyCharsetName(headerCharsetName, charset);
    }
    return true;
}

int32_t CKV_Msg::GetFieldValueWide(FieldType type, int32_t index, char16_t* out, uint32_t* length) {
    if (out == nullptr) {
        return quorlen::kNullBuffer;
    }
    char value[kQueryBufferSize];
    const int32_t result = GetFieldValue(type, value, length, index);
    if (result != quorlen::kSuccess) {
        return result;
    }
    const HeaderField* field = FindField(type, index);
    platform::MultiByteToWide(ValueCodePage(*field), value, out, kWideFieldSize);
    return quorlen::kSuccess;
}

int32_t CKV_Msg::GetCustomValueWide(const char16_t* name, char16_t* out) {
    if (name == nullptr || out == nullptr) {
        return 0;
    }
    const std::string narrow = NarrowName(name);
    char joined[kJoinBufferSize];
    if (JoinValuesByName(narrow.c_str(), joined) == 0) {
        return 0;
    }
    std::u16string wide;
    AppendValuesWide(RecordsNamed(narrow.c_str()), wide);
    CopyWide(wide, out, kWideCustomSize);
    return 1;
}

int32_t CKV_Msg::BodyNarrow(const char* body, char* out, uint32_t size, uint32_t* length) {
    if (out == nullptr || length == nullptr) {
        return quorlen::kNullBuffer;
    }
    if (body == nullptr) {
        // No buffer reads as an empty text; there is nothing measured to report in `length`.
        if (size > 0) {
            out[0] = '\0';
        }
        return quorlen::kSuccess;
    }
    return CopyBySize(body, out, size, length);
}

namespace {

// A body's bytes up to its terminator, or, when the body was decoded longer than that (it holds
// a NUL byte) and `codePage()` spells text with NUL bytes (UTF-16, UTF-32), all it was decoded
// to; `spelledWithNuls` tells which. The code page is asked only for such a body: finding it
// may read the whole text.
template <typename CodePage>
std::string_view BodyBytes(const char* body, std::size_t decodedSize, CodePage codePage,
                           bool* spelledWithNuls = nullptr) {
    const std::string_view text = body != nullptr ? std::string_view(body) : std::string_view();
    const bool whole = decodedSize > text.size() && platform::CodePageHoldsNulBytes(codePage());
    if (spelledWithNuls != nullptr) {
        *spelledWithNuls = whole;
    }
    return whole ? std::string_view(body, decodedSize) : text;
}

}  // namespace

std::string_view CKV_Msg::TextBodyBytes() const {
    return BodyBytes(textBody.get(), textBodySize_, [this] { return TextBodyCodePage(); });
}

std::string_view CKV_Msg::HtmlBodyBytes() const {
    return BodyBytes(htmlBody.get(), htmlBodySize_, [this] { return HtmlBodyCodePage(); });
}

int32_t CKV_Msg::BodyWide(const char* body, std::size_t decodedSize, uint32_t codePage,
                          uint32_t size, char16_t* out, uint32_t* length) {
    bool spelledWithNuls = false;
    const std::string_view bytes = BodyBytes(
        body, decodedSize, [codePage] { return codePage; }, &spelledWithNuls);
    if (size == 0) {
        if (length == nullptr) {
            return quorlen::kNullBuffer;
        }
        if (body == nullptr) {
            return quorlen::kIndexOutOfRange;
        }
        *length = static_cast<uint32_t>(bytes.size() + 1);
        return quorlen::kBufferTooShort;
    }
    if (out == nullptr || length == nullptr) {
        return quorlen::kNullBuffer;
    }
    if (body == nullptr) {
        out[0] = 0;
        return quorlen::kSuccess;
    }
    // The body converts straight from its own buffer: the answers are those of copying it
    // into a working buffer of `size` bytes first.
    if (bytes.size() >= size) {
        *length = static_cast<uint32_t>(bytes.size() + 1);
        return quorlen::kBufferTooShort;
    }
    *length = static_cast<uint32_t>(bytes.size());
    if (!spelledWithNuls) {
        platform::MultiByteToWide(codePage, body, out, ClampedSize(size));
        return quorlen::kSuccess;
    }
    // Text spelt with NUL bytes converts by its length; it never has more characters than
    // bytes, so it fits where the bytes did.
    std::u16string wide;
    out[0] = 0;
    if (platform::AppendMultiByteAsWide(codePage, bytes, wide) && wide.size() < size) {
        std::copy(wide.begin(), wide.end(), out);
        out[wide.size()] = 0;
    }
    return quorlen::kSuccess;
}

int32_t CKV_Msg::GetTextBody(char* out, uint32_t size, uint32_t* length) {
    return BodyNarrow(textBody.get(), out, size, length);
}

int32_t CKV_Msg::GetTextBodyWide(uint32_t size, char16_t* out, uint32_t* length) {
    return BodyWide(textBody.get(), textBodySize_, TextBodyCodePage(), size, out, length);
}

int32_t CKV_Msg::GetHtmlBody(char* out, uint32_t size, uint32_t* length) {
    return BodyNarrow(htmlBody.get(), out, size, length);
}

int32_t CKV_Msg::GetHtmlBodyWide(uint32_t size, char16_t* out, uint32_t* length) {
    return BodyWide(htmlBody.get(), htmlBodySize_, HtmlBodyCodePage(), size, out, length);
}

int32_t CKV_Msg::GetTextBodyWideAs(uint32_t codePage, uint32_t size, char16_t* out,
                                   uint32_t* length) {
    return BodyWide(textBody.get(), textBodySize_, codePage, size, out, length);
}

int32_t CKV_Msg::GetHtmlBodyWideAs(uint32_t codePage, uint32_t size, char16_t* out,
                                   uint32_t* length) {
    return BodyWide(htmlBody.get(), htmlBodySize_, codePage, size, out, length);
}

uint32_t CKV_Msg::AttachmentNameCodePage(std::string_view name) {
    // Names decoded from their encodings, and names sent raw in UTF-8, are UTF-8 bytes.
    return quorlen::IsValidUtf8(name) ? platform::kCpUtf8 : platform::kCpAcp;
}

int32_t CKV_Msg::GetAttachmentInfoWide(int32_t index, char16_t* nameOut, char16_t* typeOut,
                                       CKV_TStringList* params) {
    char name[kAttachmentTextSize] = {};
    char type[kAttachmentTextSize] = {};
    CKV_StringList parameters;

    int32_t result = quorlen::kOperationFailed;
    CKV_Encode* codec = AttachmentCodec();
    if (codec != nullptr) {
        result = codec->AttachmentInfo(index, name, kAttachmentTextSize, type, kAttachmentTextSize,
                                       &parameters);
    }
    name[kAttachmentTextSize - 1] = '\0';
    type[kAttachmentTextSize - 1] = '\0';

    if (nameOut != nullptr) {
        platform::MultiByteToWide(AttachmentNameCodePage(name), name, nameOut, kAttachmentTextSize);
    }
    if (typeOut != nullptr) {
        platform::MultiByteToWide(platform::kCpAcp, type, typeOut, kAttachmentTextSize);
    }
    if (params != nullptr) {
        char16_t wide[kAttachmentTextSize];
        for (const StringNode* node = parameters.head; node != nullptr; node = node->next) {
            platform::MultiByteToWide(platform::kCpAcp, node->text, wide, kAttachmentTextSize);
            params->AddString(wide);
        }
    }
    return result;
}

CKV_Encode* CKV_Msg::AttachmentCodec() const {
    auto slot = [this](int32_t index) -> CKV_Encode* {
        const bool inRange = index >= 0 && index < kCodecSlots;
        return inRange ? codecs[index].get() : nullptr;
    };
    CKV_Encode* selected = decodedByCodec != 0 ? slot(selectedCodec) : nullptr;
    return selected != nullptr ? selected : slot(defaultCodec);
}
