// The tree builder groups the header records in one walk; this test keeps the plain builder,
// which asks the message's own queries for every value and name, and checks that both give the
// same tree and leave the message in the same state on every message we have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/t_string_list.h"
#include "platform/code_page.h"
#include "platform/crt.h"
#include "tests/support/corpus.h"
#include "viewer/tree_builder.h"
#include "viewer_test_support.h"

namespace {

namespace fs = std::filesystem;
using Item = TreeSink::Item;
using Position = TreeSink::Position;
using quorlen::test::CorpusMessages;
using quorlen::test::MessageFilesUnder;
using viewer_test::TempFile;
using viewer_test::TreeRecorder;

// The plain builder: every value and every name through the message's queries, each of which
// walks the header list.
namespace plain {

constexpr int32_t kQueryBuffer = CKV_Msg::kQueryBufferSize;

std::u16string AnsiText(std::string_view narrow) {
    std::u16string wide;
    platform::AppendMultiByteAsWide(platform::kCpAcp, narrow, wide);
    return wide;
}

std::u16string HeaderText(const CKV_Msg& message, const std::vector<const HeaderField*>& records) {
    std::u16string wide;
    message.AppendValuesWide(records, wide);
    return wide;
}

std::u16string FieldName(CKV_Msg& message, FieldType type) {
    char narrow[kQueryBuffer] = {};
    uint32_t length = 0;
    message.GetFieldName(type, narrow, &length);
    return AnsiText(narrow);
}

std::u16string FieldValueText(CKV_Msg& message, FieldType type, int32_t index) {
    const HeaderField* field = message.FindField(type, index);
    // The query's text ends at a NUL byte; the tree shows what follows it too.
    const bool holdsNul = field != nullptr && !field->AfterNul().empty();
    char16_t wide[kQueryBuffer] = {};
    uint32_t length = 0;
    if (!holdsNul && message.GetFieldValueWide(type, index, wide, &length) == 0) {
        return wide;
    }
    return field == nullptr ? std::u16string() : HeaderText(message, {field});
}

std::string CustomFieldName(CKV_Msg& message, int32_t index) {
    char narrow[kQueryBuffer] = {};
    uint32_t length = 0;
    if (message.GetCustomFieldName(index, narrow, &length) == 0) {
        return narrow;
    }
    int32_t seen = 0;
    for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
        if (field->type != kFieldCustom) {
            continue;
        }
        seen += static_cast<int32_t>(field->LineCount());
        if (index < seen) {
            return field->name ? std::string(field->name.get()) : std::string();
        }
    }
    return std::string();
}

// The values of a custom name, one for each field written with it in any letter case: a
// field's first line and the folded lines after it.
std::vector<std::u16string> CustomValueTexts(CKV_Msg& message, const std::u16string& wideName,
                                             const std::string& narrowName, char* charset) {
    if (platform::WideToNarrowC(wideName) == narrowName) {
        message.DecodeCustomValues(wideName.c_str(), charset);
    } else {
        message.DecodeValuesByName(narrowName.c_str(), charset);
    }
    std::vector<std::vector<const HeaderField*>> fields;
    for (const HeaderField* record : message.RecordsNamed(narrowName.c_str())) {
        if (fields.empty() || !record->continuation) {
            fields.emplace_back();
        }
        fields.back().push_back(record);
    }
    std::vector<std::u16string> texts;
    for (const std::vector<const HeaderField*>& field : fields) {
        texts.push_back(HeaderText(message, field));
    }
    return texts;
}

void Build(CKV_Msg& message, TreeSink& tree) {
    Item attributes = tree.InsertItem(u"Message attributes", TreeSink::kRoot, Position::Last);
    Item headers = tree.InsertItem(u"Message headers", attributes, Position::Last);
    Item attachments = tree.InsertItem(u"Attachment information", attributes, Position::Last);
    char charset[CKV_Msg::kCharsetNameSize] = {};
    for (FieldType type = kFieldMessageId; type <= kLastKnownField; ++type) {
        int32_t count = message.CountFields(type);
        if (count <= 0) {
            continue;
        }
        Item typeItem = tree.InsertItem(FieldName(message, type), headers, Position::Sort);
        // The queries count lines; a field's record stands for its lines, shown joined.
        for (int32_t k = 0; k < count;) {
            message.DecodeFieldValues(type, charset);
            const HeaderField* field = message.FindField(type, k);
            const int32_t lines = static_cast<int32_t>(field->LineCount());
            tree.InsertItem(
                lines == 1 ? FieldValueText(message, type, k) : HeaderText(message, {field}),
                typeItem, Position::Last);
            k += lines;
        }
        tree.Expand(typeItem);
    }
    CKV_TStringList shown;
    int32_t count = message.CountFields(kFieldCustom);
    for (int32_t k = 0; k < count; ++k) {
        std::string narrowName = CustomFieldName(message, k);
        std::u16string wideName = AnsiText(narrowName);
        if (shown.Find(wideName.c_str()) != nullptr) {
            continue;
        }
        shown.AddString(wideName.c_str());
        Item item = tree.InsertItem(wideName, headers, Position::Sort);
        for (const std::u16string& value :
             CustomValueTexts(message, wideName, narrowName, charset)) {
            tree.InsertItem(value, item, Position::Last);
        }
        tree.Expand(item);
    }
    tree.Expand(attributes);
    CKV_Encode* codec = message.AttachmentCodec();
    int32_t attachmentCount = codec != nullptr ? codec->AttachmentCount() : 0;
    CKV_TStringList parameters;
    for (int32_t i = 0; i < attachmentCount; ++i) {
        char16_t name[kQueryBuffer] = {};
        char16_t type[kQueryBuffer] = {};
        message.GetAttachmentInfoWide(i, name, type, &parameters);
        tree.InsertItem(name, attachments, Position::Last);
        tree.InsertItem(type, attachments, Position::Last);
    }
    if (attachmentCount > 0) {
        tree.Expand(attachments);
    }
}

}  // namespace plain

// What a build leaves behind in the message: every stored line, and the header charset.
std::string MessageState(const CKV_Msg& message) {
    std::string state = std::string("charset=") + message.headerCharsetName + "\n";
    for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
        for (std::size_t k = 0; k < field->LineCount(); ++k) {
            const char* value = field->ValueAt(k);
            state += std::to_string(field->type) + "|" +
                     (field->name ? field->name.get() : "<null>") + "|" +
                     (value != nullptr ? value : "<null>") + "\n";
        }
    }
    return state;
}

std::string Narrow(const std::u16string& text) {
    std::string narrow;
    for (char16_t unit : text) {
        if (unit < 0x80) {
            narrow.push_back(static_cast<char>(unit));
        } else {
            narrow += "\\u" + std::to_string(unit);
        }
    }
    return narrow;
}

// The tree as text: one line per call, with the parent, the position and the expansions.
std::string TreeText(const TreeRecorder& tree) {
    std::string text;
    for (size_t i = 0; i < tree.inserts.size(); ++i) {
        const auto& insert = tree.inserts[i];
        text += std::to_string(i + 1) + "<" + std::to_string(insert.parent) +
                (insert.position == Position::Sort ? " sort " : " last ") + Narrow(insert.text) +
                "\n";
    }
    text += "expanded:";
    for (Item item : tree.expanded) {
        text += ' ';
        text += std::to_string(item);
    }
    return text;
}

// Opens the file twice, builds the tree once each way, and compares.
void ExpectSameBuild(const fs::path& path) {
    SCOPED_TRACE(path.string());
    CQuorlenDoc expected;
    CQuorlenDoc actual;
    const bool openedExpected = expected.OnOpenDocument(path.u16string().c_str(), nullptr);
    const bool openedActual = actual.OnOpenDocument(path.u16string().c_str(), nullptr);
    ASSERT_EQ(openedExpected, openedActual);
    if (!openedExpected) {
        return;
    }
    TreeRecorder expectedTree;
    TreeRecorder actualTree;
    plain::Build(expected.message, expectedTree);
    // The plain builder lists attachments only: what is compared is the header grouping.
    TreeBuilder::Options options;
    options.containers = false;
    TreeBuilder::Build(actual.message, actualTree, options);
    EXPECT_EQ(TreeText(actualTree), TreeText(expectedTree));
    EXPECT_EQ(MessageState(actual.message), MessageState(expected.message));
}

void ExpectSameBuildOfBytes(const std::string& bytes) {
    TempFile file(bytes);
    ExpectSameBuild(fs::path(file.WidePath()));
}

TEST(TreeBuilderEquivalence, FixturesAndExamples) {
    std::vector<fs::path> files = MessageFilesUnder(QUORLEN_TEST_DATA);
    std::vector<fs::path> examples =
        MessageFilesUnder(fs::path(QUORLEN_TEST_DATA) / ".." / ".." / "examples");
    ASSERT_FALSE(examples.empty());
    files.insert(files.end(), examples.begin(), examples.end());
    for (const fs::path& file : files) {
        ExpectSameBuild(file);
    }
}

TEST(TreeBuilderEquivalence, SharedCorpus) {
    const std::vector<fs::path> files = CorpusMessages();
    QUORLEN_SKIP_WITHOUT_CORPUS(files);
    for (const fs::path& file : files) {
        ExpectSameBuild(file);
    }
}

// Header lines whose names repeat, differ in letter case, share a shown name, and whose values
// are plain, encoded, encoded twice over, failing, folded or long.
TEST(TreeBuilderEquivalence, TableOfHeaderShapes) {
    const std::vector<std::string> cases = {
        // A custom name in several letter cases: one value for each field, as decoded so far.
        "X-Tag: =?utf-8?Q?caf=C3=A9?=\r\nx-tag: =?iso-8859-1?Q?caf=E9?=\r\n"
        "X-TAG: plain\r\nX-Tag: again\r\n\r\n",
        // Encoded twice over, in a known field and in a custom one.
        "Subject: =?utf-8?B?PT9pc28tODg1OS0xP1E/Y2FmPUU5Pz0=?=\r\n"
        "Subject: second\r\nX-Nest: =?utf-8?B?PT91dGYtOD9CP1IzTER2TU9mWlE9PT89?=\r\n\r\n",
        // Words that fail: bad letter, no end, unknown charset; the others still decode.
        "Comments: =?utf-8?X?abc?=\r\nComments: =?utf-8?Q?abc\r\nComments: =?x-none?Q?a?=\r\n"
        "X-Bad: =?utf-8?Q?=ZZ?=\r\nx-bad: =?koi8-r?B?8NLJ18XU?=\r\n\r\n",
        // Folded values and a charset met late changes how the later values convert.
        "X-Fold: =?iso-8859-1?Q?a=E9?=\r\n =?iso-8859-1?Q?b?=\r\n\tc\r\n"
        "X-Late: =?koi8-r?B?8NLJ18XU?=\r\nX-Fold: tail \xE9\r\n\r\n",
        // Names whose bytes show as the same text, and names of ANSI letters.
        "X-\x81: one\r\nX-\x8D: two\r\nX-\x80: euro\r\nX-\xE9t\xE9: summer\r\nx-\x81: "
        "three\r\n\r\n",
        // A custom record whose name is that of a known field in another letter case.
        "SUBJECT: =?utf-8?Q?s?=\r\nsubject: t\r\nX-Subject: =?utf-8?Q?u?=\r\n\r\n",
        // Values and joins around the 260- and 1024-byte query buffers.
        "Subject: " + std::string(258, 's') + "\r\nSubject: " + std::string(259, 't') +
            "\r\nSubject: " + std::string(300, 'u') + "\r\nX-Long: " + std::string(600, 'a') +
            "\r\nx-long: " + std::string(423, 'b') +
            "\r\nX-Long: c\r\nX-Just: " + std::string(1023, 'd') + "\r\n\r\n",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 60));
        ExpectSameBuildOfBytes(bytes + "body\r\n");
    }
}

// Random headers from the same pieces, many lines each.
TEST(TreeBuilderEquivalence, GeneratedHeaders) {
    const std::vector<std::string> names = {"X-Tag",    "x-tag",    "X-TAG", "X-Other", "Subject",
                                            "Received", "Comments", "From",  "X-\x81",  "X-\x8D",
                                            "X-\xE9",   "Keywords", "X-A",   "x-a"};
    const std::vector<std::string> values = {
        "plain",
        "=?utf-8?Q?caf=C3=A9?=",
        "=?iso-8859-1?Q?caf=E9?= and =?iso-8859-1?B?6Q==?=",
        "=?koi8-r?B?8NLJ18XU?=",
        "=?utf-8?B?PT9pc28tODg1OS0xP1E/Y2FmPUU5Pz0=?=",
        "=?utf-8?X?abc?=",
        "=?utf-8?Q?open",
        "=?windows-1251?Q?=E0?=",
        "=?x-none?Q?a?=",
        "\xE9t\xE9",
        std::string(300, 'v'),
    };
    std::mt19937 random(20261222);
    auto pick = [&random](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    for (int message = 0; message < 60; ++message) {
        std::string bytes;
        const int lines = std::uniform_int_distribution<int>(1, 60)(random);
        for (int line = 0; line < lines; ++line) {
            bytes += pick(names) + ": " + pick(values) + "\r\n";
            if (random() % 5 == 0) {
                bytes += ' ';  // folded on
                bytes += pick(values) + "\r\n";
            }
        }
        ExpectSameBuildOfBytes(bytes + "\r\nbody\r\n");
    }
}

}  // namespace
