// CKV_Msg: construction, destruction, the header record list and the code pages of its texts.
#include "message/message.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "codecs/mime_encode.h"
#include "codecs/uu_encode.h"
#include "foundation/utf8.h"
#include "message/charset_name.h"
#include "platform/code_page.h"
#include "platform/crt.h"
#include "platform/locale.h"

namespace {

constexpr std::array<const char*, kFieldCustom + 1> kFieldNames = {
    "All Fields ",   "Message-ID:",   "To:",           "Cc:",       "Bcc:",      "From:",
    "Subject:",      "Received:",     "In-Reply-To:",  "Keywords:", "Comments:", "Date:",
    "Reply-To:",     "References:",   "Newsgroups:",   "Xref:",     "X-Mailer:", "X-Newsreader:",
    "MIME-Version:", "Thread-Topic:", "Content-Type:", "Custom",
};

// Bytes with at least one above 0x7F that form well-formed UTF-8: plain ASCII keeps the
// message's code page, which may give it a meaning of its own (ISO-2022-JP escapes, UTF-7).
bool IsEightBitUtf8(std::string_view text) {
    const size_t ascii = quorlen::AsciiRunLength(text);
    return ascii < text.size() && quorlen::IsValidUtf8(text.substr(ascii));
}

// True when UTF-8 `text` holds a character beyond Latin-1 (a lead byte above 0xC3): text whose
// characters all lie within Latin-1 is more often legacy text encoded twice than UTF-8 mislabelled.
bool HoldsBeyondLatin1(std::string_view utf8) {
    return std::any_of(utf8.begin(), utf8.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 0xC3; });
}

// True when `text` reads in the multi-byte `codePage` without an invalid sequence. Only asked of
// text that is also well-formed 8-bit UTF-8, so the conversion runs for mislabelled text alone.
bool ReadsCleanlyIn(uint32_t codePage, std::string_view text) {
    std::u16string wide;
    return platform::AppendMultiByteAsWide(codePage, text, wide) &&
           wide.find(u'\uFFFD') == std::u16string::npos;
}

// A charset name that says US-ASCII, by any of its names (RFC 2046 section 4.1.2, the IANA
// aliases).
bool NamesAscii(const char* name) {
    if (name == nullptr) {
        return false;
    }
    constexpr std::array<std::string_view, 6> kNames = {"us-ascii",       "ascii",     "us",
                                                        "ansi_x3.4-1968", "iso646-us", "csascii"};
    const std::string_view given(name);
    return std::any_of(kNames.begin(), kNames.end(), [given](std::string_view known) {
        return platform::EqualsIgnoreCase(given, known);
    });
}

const CharsetInfo* MessageRow(const CharsetInfo* row) {
    return row != nullptr ? row : LookupCharset(nullptr);
}

}  // namespace

std::unique_ptr<HeaderField> HeaderField::Make(std::string_view line, std::size_t valueStart,
                                               std::string_view name, bool nameFromTable,
                                               bool addSpace) {
    if (line.size() >= UINT32_MAX || valueStart > line.size()) {
        throw std::bad_alloc();  // no record describes such a line
    }
    // The record, then the line and (unless it is the table's) the name, each terminated.
    const std::size_t lineBytes = line.size() + 1;
    const std::size_t nameBytes = nameFromTable ? 0 : name.size() + (addSpace ? 2 : 1);
    void* block = ::operator new(sizeof(HeaderField) + lineBytes + nameBytes);
    std::unique_ptr<HeaderField> record(new (block) HeaderField);
    char* text = reinterpret_cast<char*>(record.get() + 1);
    line.copy(text, line.size());
    text[line.size()] = '\0';
    record->lineLength = static_cast<uint32_t>(line.size());
    record->valueStart = static_cast<uint32_t>(valueStart);
    record->value.Refer(text + valueStart);
    if (nameFromTable) {
        record->name.Refer(name.data());
        return record;
    }
    char* ownName = text + lineBytes;
    name.copy(ownName, name.size());
    std::size_t end = name.size();
    if (addSpace) {
        ownName[end++] = ' ';
    }
    ownName[end] = '\0';
    record->name.Refer(ownName);
    return record;
}

const char* FieldTypeName(FieldType type) {
    if (type < kFieldAll || type > kFieldCustom) {
        return nullptr;
    }
    return kFieldNames[static_cast<std::size_t>(type)];
}

CKV_Msg::CKV_Msg() {
    codecs[0] = std::make_unique<CKV_UUEncode>();
    codecs[0]->ownerMessage = this;
    codecs[1] = std::make_unique<CKV_MimeEncode>();
    codecs[1]->ownerMessage = this;

    textBody = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(maxBodyLength));
    textBody[0] = '\0';

    CopyCharsetName(charsetName, LocaleCodePageName(platform::GetUserDefaultLCID()));
    charsetInfo = LookupCharset(charsetName);
}

CKV_Msg::~CKV_Msg() {
    FreeHeaderList();
}

void CKV_Msg::FreeHeaderList() {
    // One record at a time: a long list must not unwind recursively.
    while (headerList != nullptr) {
        std::unique_ptr<HeaderField> record(headerList);
        headerList = record->next;
    }
    headerTail_ = nullptr;
}

HeaderField* CKV_Msg::LastRecord() {
    if (headerTail_ == nullptr) {
        headerTail_ = headerList;
    }
    while (headerTail_ != nullptr && headerTail_->next != nullptr) {
        headerTail_ = headerTail_->next;
    }
    return headerTail_;
}

void CKV_Msg::AppendRecord(std::unique_ptr<HeaderField> record) {
    HeaderField* last = LastRecord();
    (last == nullptr ? headerList : last->next) = record.release();
    headerTail_ = last == nullptr ? headerList : last->next;
}

int32_t CKV_Msg::AddField(const char* value, const char* name, FieldType type) {
    if (value == nullptr || (type == kFieldCustom && name == nullptr)) {
        return 0;
    }
    const char* tableName = FieldTypeName(type);
    if (tableName == nullptr) {
        return 0;  // no name to give the record
    }
    // The name the record gets: the table's, or the given one ending in a space.
    std::string recordName = type == kFieldCustom ? name : tableName;
    if (type == kFieldCustom && !recordName.empty() && recordName.back() != ' ') {
        recordName.push_back(' ');
    }
    const HeaderField* last = LastRecord();
    const bool continuation = (value[0] == ' ' || value[0] == '\t') && last != nullptr &&
                              last->type == type && last->name != nullptr &&
                              recordName == last->name.get();
    try {
        std::string line;
        if (!continuation && !recordName.empty()) {
            line = recordName;
            if (line.back() != ' ') {
                line.push_back(' ');
            }
        }
        const std::size_t valueStart = line.size();
        line += value;
        return AddLine(line, valueStart, name, type, continuation);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

HeaderField& HeaderField::LineRecord(std::size_t k) const {
    return k == 0 ? const_cast<HeaderField&>(*this) : folds->Record(k - 1, *this);
}

int32_t CKV_Msg::AddLine(std::string_view line, std::size_t valueStart, const char* name,
                         FieldType type, bool continuation) {
    try {
        // A folded line is kept with its field's record; only a folded line that no field
        // precedes is a record of its own.
        if (HeaderField* last = continuation ? LastRecord() : nullptr) {
            if (last->folds == nullptr) {
                last->folds = std::make_unique<FoldedLines>();
            }
            last->folds->Append(line);
            return 1;
        }
        std::unique_ptr<HeaderField> record;
        if (type == kFieldCustom) {
            const std::string_view given(name != nullptr ? name : "");
            record = HeaderField::Make(line, valueStart, given, false,
                                       !given.empty() && given.back() != ' ');
        } else {
            record = HeaderField::Make(line, valueStart, FieldTypeName(type), true, false);
        }
        record->type = type;
        record->continuation = continuation;
        AppendRecord(std::move(record));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int32_t CKV_Msg::JoinContentType(char* out) {
    constexpr std::size_t kLimit = 259;
    if (out == nullptr || CountFields(kFieldContentType) == 0) {
        return 0;
    }
    return JoinValues(kFieldContentType, nullptr, out, kLimit);
}

uint32_t CKV_Msg::HeaderCodePage() const {
    if (!namesCharset_ && unnamedTextCodePage != 0) {
        return unnamedTextCodePage;
    }
    return static_cast<uint32_t>(MessageRow(charsetInfo)->codePage);
}

namespace {

// Header text of 7-bit bytes without the shifts of ISO-2022 (ESC, SO, SI): ASCII as written.
bool IsShiftlessAscii(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || byte == 0x1B || byte == 0x0E || byte == 0x0F;
    });
}

}  // namespace

uint32_t CKV_Msg::TextCodePage(std::string_view text, bool isUtf8) const {
    if (isUtf8 || IsEightBitUtf8(text)) {
        return platform::kCpUtf8;
    }
    const uint32_t header = HeaderCodePage();
    // A charset that spells other characters with ASCII letters (UTF-7, HZ, UTF-16) says
    // nothing of header text in ASCII: "Fr+APY-sche" or "C++" stay as written. 1252 reads
    // ASCII as itself.
    constexpr uint32_t kAsciiAsItself = 1252;
    if (!platform::CodePageKeepsAscii(header) && IsShiftlessAscii(text)) {
        return kAsciiAsItself;
    }
    return header;
}

uint32_t CKV_Msg::ValueCodePage(const HeaderField& field) const {
    return TextCodePage(field.value != nullptr ? field.value.get() : "", field.valueIsUtf8);
}

void CKV_Msg::AppendValuesWide(std::span<const HeaderField* const> records, std::u16string& out,
                               std::size_t maxUnits) const {
    // Neighbours with one code page convert together, so a stateful code page reads a folded
    // value as one text, as it always has.
    // A run of one value converts from the record itself; only a longer run is copied together.
    std::string joined;
    std::string_view run;
    uint32_t runCodePage = 0;
    // No character takes more than four bytes but for the escapes of a stateful code page: a
    // start of that many bytes for each unit still wanted gives them all.
    constexpr std::size_t kMostBytesAUnit = 4;
    const auto convert = [&](std::string_view bytes) {
        if (maxUnits != SIZE_MAX) {
            const std::size_t wanted = maxUnits > out.size() ? maxUnits - out.size() : 0;
            if (wanted < bytes.size() / kMostBytesAUnit) {
                bytes = bytes.substr(0, (wanted + 1) * kMostBytesAUnit);
            }
        }
        platform::AppendMultiByteAsWide(runCodePage, bytes, out);
        if (out.size() > maxUnits) {
            out.resize(maxUnits);
        }
    };
    auto append = [&](std::string_view value, uint32_t codePage) {
        if (out.size() >= maxUnits) {
            return;
        }
        if (!run.empty() && codePage != runCodePage) {
            convert(run);
            joined.clear();
            run = {};
        }
        runCodePage = codePage;
        if (run.empty()) {
            run = value;
            return;
        }
        if (maxUnits != SIZE_MAX && run.size() >= (maxUnits - out.size()) * kMostBytesAUnit) {
            return;  // the run already gives every unit wanted
        }
        if (joined.empty()) {
            joined.assign(run);
        }
        joined += value;
        run = joined;
    };
    for (const HeaderField* field : records) {
        for (std::size_t k = 0; k < field->LineCount(); ++k) {
            const char* value = field->ValueAt(k);
            if (value == nullptr) {
                continue;
            }
            const uint32_t codePage = TextCodePage(value, field->ValueIsUtf8At(k));
            append(value, codePage);
            // A NUL byte is data: what follows it shows too.
            if (const std::string_view rest = field->AfterNulAt(k); !rest.empty()) {
                append(rest, codePage);
            }
        }
    }
    if (!run.empty()) {
        convert(run);
    }
}

uint32_t CKV_Msg::BodyCodePage(const char* body, const char* partCharset) const {
    const CharsetInfo* part = FindCharset(partCharset);
    // Telling well-formed 8-bit UTF-8 reads the whole body: it is asked only where the answer
    // decides, and once.
    std::optional<bool> knownEightBitUtf8;
    const auto eightBitUtf8 = [&] {
        if (!knownEightBitUtf8) {
            knownEightBitUtf8 = body != nullptr && IsEightBitUtf8(body);
        }
        return *knownEightBitUtf8;
    };
    if (part != nullptr) {
        // US-ASCII has no 8-bit bytes: well-formed UTF-8 under that label is what it says
        // nothing of.
        if (NamesAscii(partCharset) && eightBitUtf8()) {
            return platform::kCpUtf8;
        }
    } else {
        // The reader's choice goes before any guess: it is what they know of the sender.
        if (!namesCharset_ && unnamedTextCodePage != 0) {
            return unnamedTextCodePage;
        }
        // Text that names no charset anybody knows, here or for the message, and is
        // well-formed 8-bit UTF-8 was written in UTF-8.
        if ((!namesCharset_ || NamesAscii(charsetName)) && eightBitUtf8()) {
            return platform::kCpUtf8;
        }
    }
    const auto codePage =
        static_cast<uint32_t>(part != nullptr ? part->codePage : MessageRow(charsetInfo)->codePage);
    // Well-formed 8-bit UTF-8 beyond Latin-1 that the named multi-byte set cannot read was
    // written in UTF-8 under a wrong label (a GB2312 label on UTF-8 Chinese).
    if (codePage != platform::kCpUtf8 && codePage != platform::kCpAcp &&
        platform::CodePageKeepsAscii(codePage) && !platform::CodePageIsSingleByte(codePage) &&
        eightBitUtf8() && HoldsBeyondLatin1(body) && !ReadsCleanlyIn(codePage, body)) {
        return platform::kCpUtf8;
    }
    return codePage;
}

uint32_t CKV_Msg::TextBodyCodePage() const {
    // The text body reads in its own part's charset, wherever the codec step put its name.
    const char* partCharset =
        textCharsetName[0] == '\0' && textBodyIsHtml_ ? htmlCharsetName : textCharsetName;
    return BodyCodePage(textBody.get(), partCharset);
}

uint32_t CKV_Msg::HtmlBodyCodePage() const {
    return BodyCodePage(htmlBody.get(), htmlCharsetName);
}
