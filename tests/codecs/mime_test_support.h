// Sources, sinks and record summaries for driving the MIME codec in tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/mime_encode.h"
#include "datasource/buffer_data_source.h"
#include "datasource/data_source.h"
#include "datasource/file_data_source.h"
#include "foundation/string_list.h"
#include "tests/support/data_sources.h"
#include "tests/support/temp_files.h"

namespace mimetest {

inline std::filesystem::path Fixture(std::string_view name) {
    return std::filesystem::path(QUORLEN_TEST_DATA) / "mime" / name;
}

// Lines joined with CR LF, the line end of every stored message.
inline std::string Crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

using quorlen::test::TextSource;

// A codec that has scanned its own copy of the text.
struct Scanned {
    explicit Scanned(const std::string& text) : source(text) {
        result = codec.ScanSource(source.get());
    }
    TextSource source;
    CKV_MimeEncode codec;
    int32_t result = -2;
};

inline std::string FixtureText(std::string_view name) {
    return quorlen::test::ReadWholeFile(Fixture(name));
}

// A destination that keeps what it is given, up to a capacity, and then writes short.
using Sink = quorlen::test::LimitedDestination;

// What a record shows through the codec's interface, and its decoded bytes.
struct PartView {
    std::string type;
    std::string name;
    std::string encoding;
    std::string bytes;
    int32_t result = 0;

    bool operator==(const PartView&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PartView& part) {
    return out << "{type=\"" << part.type << "\" name=\"" << part.name
               << "\" encoding=" << part.encoding << " result=" << part.result << " bytes=\""
               << part.bytes << "\"}";
}

inline PartView ViewOf(CKV_MimeEncode& codec, int32_t index) {
    PartView view;
    char name[260];
    char type[260];
    CKV_StringList parameters;
    codec.AttachmentInfo(index, name, sizeof name, type, sizeof type, &parameters);
    view.type = type;
    view.name = name;
    view.encoding = parameters.TextAt(0) != nullptr ? parameters.TextAt(0) : "";
    Sink sink;
    view.result = codec.ExtractAttachment(index, &sink, 0);
    view.bytes = sink.bytes;
    return view;
}

inline std::vector<PartView> ViewsOf(CKV_MimeEncode& codec) {
    std::vector<PartView> views;
    const int32_t count = codec.AttachmentCount();
    for (int32_t i = 0; i < count; ++i) {
        views.push_back(ViewOf(codec, i));
    }
    return views;
}

// The record itself, for the fields the interface does not show.
inline const MimePart* RecordAt(const CKV_MimeEncode& codec, int32_t index) {
    const MimePart* record = codec.parts;
    for (; record != nullptr && index > 0; --index) {
        record = record->next;
    }
    return record;
}

inline std::string TextOf(const std::unique_ptr<char[]>& text) {
    return text != nullptr ? std::string(text.get()) : std::string("(null)");
}

}  // namespace mimetest
