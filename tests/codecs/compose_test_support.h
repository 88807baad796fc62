// A MIME codec with fixed boundaries, and the sources and outputs of composing with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/mime_encode.h"
#include "datasource/buffer_data_source.h"
#include "datasource/file_data_source.h"
#include "foundation/string_list.h"
#include "message/message.h"
#include "tests/support/data_sources.h"
#include "tests/support/temp_files.h"

namespace composetest {

// The clock and the random draws behind the boundaries, fixed so that outputs can be compared.
inline int nextDraw = 0;
inline platform::SystemTime FixedTime() {
    platform::SystemTime time;
    time.year = 2026;
    time.month = 3;
    time.day = 9;
    time.hour = 14;
    time.minute = 5;
    time.second = 7;
    time.milliseconds = 42;
    return time;
}
inline int CountingDraw() {
    return nextDraw++;
}

// "Mark=_" and the digits of the fixed time, then the draws 0 to 7 and 8 to 15.
inline constexpr std::string_view kOuter =
    "Mark=_2026391457"
    "42ABCDEFGHIJK";
inline constexpr std::string_view kInner =
    "Mark=_2026391457"
    "42LMNOPQRSTUV";

inline std::unique_ptr<CKV_MimeEncode> FixedCodec() {
    nextDraw = 0;
    return std::make_unique<CKV_MimeEncode>(BoundarySource{FixedTime, CountingDraw});
}

inline std::unique_ptr<CKV_StringList> Parameters(std::initializer_list<const char*> texts) {
    auto list = std::make_unique<CKV_StringList>();
    for (const char* text : texts) {
        list->AddString(text);
    }
    return list;
}

// A temporary file read through a file source, for bytes that a memory source can't hold (NUL
// bytes).
class SourceFile {
  public:
    explicit SourceFile(std::string_view bytes) : file_(bytes, "data.bin") {}
    std::unique_ptr<CKV_FileDataSource> Source() const {
        return std::make_unique<CKV_FileDataSource>(file_.WidePath().c_str(), 4096);
    }
    std::u16string WidePath() const { return file_.WidePath(); }

  private:
    quorlen::test::TempFile file_;
};

inline std::string GlobalHeaderBlock(CKV_MimeEncode& codec) {
    std::string block;
    for (int32_t i = 0; i < codec.GlobalHeaderCount(); ++i) {
        block += codec.GlobalHeader(i);
    }
    return block;
}

// The header lines, a blank line and the encoded body: a whole message.
inline std::string EncodeWhole(CKV_MimeEncode& codec, std::string_view text, int32_t* result) {
    auto source = quorlen::test::OwnedTextSource(text);
    quorlen::test::LimitedDestination destination;
    *result = codec.EncodeMessage(source.get(), &destination, 0);
    return GlobalHeaderBlock(codec) + "\r\n" + destination.bytes;
}

// A message loaded back by the library: its bodies and, through the codec that read it, each
// attachment's name (encoded words decoded), type and bytes.
struct LoadedFile {
    std::string name;
    std::string type;
    std::string bytes;
};

struct Loaded {
    int32_t result = -2;
    std::string text;
    std::string html;
    std::string textCharset;
    std::vector<LoadedFile> files;
};

inline Loaded LoadBack(const std::string& whole) {
    Loaded loaded;
    const SourceFile file(whole);
    CKV_Msg message;
    auto source = file.Source();
    loaded.result = message.LoadMessage(source.get());
    loaded.text = message.textBody != nullptr ? message.textBody.get() : "";
    loaded.html = message.htmlBody != nullptr ? message.htmlBody.get() : "";
    loaded.textCharset = message.textCharsetName;
    CKV_Encode* codec = message.codecs[message.selectedCodec].get();
    for (int32_t i = 0; codec != nullptr && i < codec->AttachmentCount(); ++i) {
        char charset[CKV_Encode::kCharsetNameSize] = {};
        codec->DecodeAttachmentName(i, charset);
        char name[261] = {};
        char type[261] = {};
        codec->AttachmentInfo(i, name, sizeof name, type, sizeof type, nullptr);
        quorlen::test::LimitedDestination bytes;
        codec->ExtractAttachment(i, &bytes, 0);
        loaded.files.push_back({name, type, bytes.bytes});
    }
    return loaded;
}

}  // namespace composetest
