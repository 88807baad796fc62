// --json places every header line, every attachment and every item of the tree in the file: the
// bytes at "offset" are the line, field or part itself, in CR LF files and in LF-only files alike.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/run_dump.h"
#include "support/temp_files.h"

namespace {

namespace fs = std::filesystem;
using quorlen::test::RunDump;

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Every header record's line lies inside its field; a field starts with the record's name; an
// attachment's range starts with its header fields and lies inside the file.
void CheckRanges(const std::string& path) {
    SCOPED_TRACE(path);
    const std::string file = quorlen::test::ReadWholeFile(path);
    const quorlen::test::DumpResult result = RunDump({"--json", path});
    ASSERT_EQ(result.exitStatus, 0);
    const nlohmann::json line = nlohmann::json::parse(result.out);
    int located = 0;
    for (const auto& header : line["headers"]) {
        if (header["offset"].is_null()) {
            continue;
        }
        ++located;
        const uint64_t offset = header["offset"];
        const uint64_t length = header["length"];
        const uint64_t fieldOffset = header["field_offset"];
        const uint64_t fieldLength = header["field_length"];
        ASSERT_LE(offset + length, file.size());
        EXPECT_GE(offset, fieldOffset);
        EXPECT_LE(offset + length, fieldOffset + fieldLength);
        const std::string name = header["name"];
        EXPECT_EQ(Lower(file.substr(fieldOffset, name.size())), Lower(name));
        EXPECT_TRUE(file[offset + length - 1] == '\n' || offset + length == file.size());
    }
    EXPECT_GT(located, 0);
    for (const auto& attachment : line["attachments"]) {
        if (attachment["offset"].is_null()) {
            continue;
        }
        const uint64_t offset = attachment["offset"];
        const uint64_t length = attachment["length"];
        ASSERT_LE(offset + length, file.size());
        EXPECT_EQ(Lower(file.substr(offset, 8)), "content-") << attachment["name"];
    }
}

TEST(DumpJsonRanges, HeaderLinesAndPartsAreTheirOwnBytes) {
    const std::string data = QUORLEN_TEST_DATA;
    for (const std::string& path : {data + "/analysis/signed.eml", data + "/viewer/headers.eml",
                                    data + "/viewer/lf_only.eml", data + "/compose/mixed.eml",
                                    data + "/compose/nested.eml", data + "/tools/phishing.eml"}) {
        CheckRanges(path);
    }
}

TEST(DumpJsonRanges, AnLfOnlyCopyGivesThePositionsOfItsOwnFile) {
    const quorlen::test::TempDir dir;
    std::string crlf = quorlen::test::ReadWholeFile(QUORLEN_TEST_DATA "/analysis/signed.eml");
    std::string lf;
    for (const char c : crlf) {
        if (c != '\r') {
            lf.push_back(c);
        }
    }
    const fs::path path = dir.Path() / "lf.eml";
    quorlen::test::WriteWholeFile(path.string(), lf);
    CheckRanges(path.string());
    const nlohmann::json line = nlohmann::json::parse(RunDump({"--json", path.string()}).out);
    ASSERT_EQ(line["attachments"].size(), 1u);
    const uint64_t offset = line["attachments"][0]["offset"];
    const uint64_t length = line["attachments"][0]["length"];
    // The part ends where the closing delimiter's line begins.
    EXPECT_EQ(lf.substr(offset + length, 3), "\n--");
}

// The file with every CR dropped: the LF-only form of a CR LF message.
std::string WithoutCarriageReturns(std::string_view crlf) {
    std::string lf;
    for (const char c : crlf) {
        if (c != '\r') {
            lf.push_back(c);
        }
    }
    return lf;
}

// The text without white space, so that a value compares with its folded lines.
std::string Squashed(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            out.push_back(c);
        }
    }
    return out;
}

bool Plain(std::string_view text) {
    return text.find("=?") == std::string_view::npos &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool EndsWithLine(std::string_view bytes) {
    return bytes.ends_with('\n');
}

// Checks the tree of one message against its file: each item's range holds what the item shows.
class TreeRangeCheck {
  public:
    explicit TreeRangeCheck(std::string file) : file_(std::move(file)) {}

    void Check(const nlohmann::json& tree) {
        ASSERT_EQ(tree.size(), 1u);
        const nlohmann::json& attributes = tree[0];
        EXPECT_EQ(Bytes(attributes), file_) << "the message item is the whole file";
        for (const nlohmann::json& group : attributes["children"]) {
            if (group["text"] == "Message headers") {
                CheckHeaders(group);
            } else {
                CheckAttachments(group);
            }
        }
    }

  private:
    std::string Bytes(const nlohmann::json& item) {
        if (item["offset"].is_null() || item["length"].is_null()) {
            ADD_FAILURE() << "not located: " << item["text"];
            return {};
        }
        const uint64_t offset = item["offset"];
        const uint64_t length = item["length"];
        if (offset + length > file_.size()) {
            ADD_FAILURE() << "past the file: " << item["text"];
            return {};
        }
        return file_.substr(offset, length);
    }
    static uint64_t End(const nlohmann::json& item) {
        return item["offset"].get<uint64_t>() + item["length"].get<uint64_t>();
    }
    static bool Inside(const nlohmann::json& inner, const nlohmann::json& outer) {
        return inner["offset"] >= outer["offset"] && End(inner) <= End(outer);
    }

    // The header fields up to the blank line; each name item holds its fields, each value its
    // field's line or lines, which show the value.
    void CheckHeaders(const nlohmann::json& headers) {
        const std::string bytes = Bytes(headers);
        EXPECT_EQ(headers["offset"], 0u);
        EXPECT_TRUE(file_.substr(End(headers)).starts_with("\n") ||
                    file_.substr(End(headers)).starts_with("\r\n"))
            << "the header item ends at the blank line";
        for (const nlohmann::json& name : headers["children"]) {
            SCOPED_TRACE(name["text"].get<std::string>());
            std::string shown = name["text"];
            while (!shown.empty() && (shown.back() == ' ' || shown.back() == ':')) {
                shown.pop_back();
            }
            const std::string fields = Bytes(name);
            EXPECT_TRUE(Inside(name, headers));
            EXPECT_EQ(Lower(fields.substr(0, shown.size() + 1)), Lower(shown + ":"));
            EXPECT_TRUE(EndsWithLine(fields));
            for (const nlohmann::json& value : name["children"]) {
                const std::string line = Bytes(value);
                EXPECT_TRUE(Inside(value, name));
                EXPECT_TRUE(EndsWithLine(line)) << line;
                // A field starts with its name; a line of its own folding with white space.
                const bool folded = line.starts_with(' ') || line.starts_with('\t');
                EXPECT_TRUE(folded || Lower(line).starts_with(Lower(shown)) ||
                            file_[value["offset"].get<uint64_t>() - 1] == '\n')
                    << line;
                const std::string text = value["text"];
                if (Plain(text)) {
                    EXPECT_NE(Squashed(line).find(Squashed(text)), std::string::npos)
                        << line << " shows " << text;
                }
            }
        }
    }

    // The body after the blank line; each attachment's name item holds its part from the end of
    // its boundary's line to the line end before the next (a uuencoded block from "begin"
    // through "end"), its type item the part's header fields, which declare the type.
    void CheckAttachments(const nlohmann::json& attachments) {
        EXPECT_EQ(End(attachments), file_.size());
        const uint64_t bodyStart = attachments["offset"];
        EXPECT_TRUE(file_.substr(0, bodyStart).ends_with("\n\n") ||
                    file_.substr(0, bodyStart).ends_with("\r\n\r\n"));
        const nlohmann::json& items = attachments["children"];
        ASSERT_EQ(items.size() % 2, 0u);
        for (size_t i = 0; i + 1 < items.size(); i += 2) {
            const nlohmann::json& name = items[i];
            const nlohmann::json& type = items[i + 1];
            SCOPED_TRACE(name["text"].get<std::string>());
            const std::string part = Bytes(name);
            EXPECT_TRUE(Inside(name, attachments));
            if (part.starts_with("begin ")) {
                EXPECT_TRUE(part.ends_with("\nend\r\n") || part.ends_with("\nend\n")) << part;
                EXPECT_EQ(Bytes(type), part);
                continue;
            }
            const std::string before = file_.substr(0, name["offset"].get<uint64_t>());
            const size_t lineStart = before.rfind('\n', before.size() - 2);
            EXPECT_TRUE(before.substr(lineStart + 1).starts_with("--")) << "after a delimiter";
            const std::string after = file_.substr(End(name));
            EXPECT_TRUE(after.starts_with("\r\n--") || after.starts_with("\n--")) << "before one";
            const std::string header = Bytes(type);
            EXPECT_EQ(type["offset"], name["offset"]);
            EXPECT_TRUE(header.ends_with("\n\n") || header.ends_with("\r\n\r\n"));
            EXPECT_NE(Lower(header).find(Lower(type["text"])), std::string::npos);
        }
    }

    std::string file_;
};

// A MIME message with folded and custom fields, one of nested multiparts, a delivery report
// that carries a message, uuencoded files: as stored and as LF-only copies.
TEST(DumpJsonRanges, EveryTreeItemHoldsTheBytesItShows) {
    const std::string data = QUORLEN_TEST_DATA;
    const quorlen::test::TempDir dir;
    int copy = 0;
    for (const std::string& path : {data + "/analysis/signed.eml", data + "/compose/nested.eml",
                                    data + "/mime/real_mail/delivery_report.eml",
                                    data + "/uu/two_files.eml", data + "/tools/phishing.eml"}) {
        const std::string crlf = quorlen::test::ReadWholeFile(path);
        const fs::path lfPath = dir.Path() / ("lf" + std::to_string(copy++) + ".eml");
        quorlen::test::WriteWholeFile(lfPath, WithoutCarriageReturns(crlf));
        for (const std::string& file : {path, lfPath.string()}) {
            SCOPED_TRACE(file);
            const quorlen::test::DumpResult result = RunDump({"--json", file});
            ASSERT_EQ(result.exitStatus, 0);
            TreeRangeCheck(quorlen::test::ReadWholeFile(file))
                .Check(nlohmann::json::parse(result.out)["tree"]);
        }
    }
}

// A field folded over more lines than the search for the next field looks ahead: each line of
// it has its own bytes, the fields after it are found, and its tree value holds all its lines.
TEST(DumpJsonRanges, LongFoldedFieldGivesEachLineAndTheFieldsAfterIt) {
    std::string bytes = "From: a@example.org\r\nReceived: from x\r\n";
    for (int i = 0; i < 20; ++i) {
        bytes += "\tby host" + std::to_string(i) + "\r\n";
    }
    bytes += "Subject: after\r\n\r\nbody\r\n";
    const quorlen::test::TempFile file(bytes);
    const nlohmann::json line =
        nlohmann::json::parse(RunDump({"--json", file.Path().string()}).out);
    const nlohmann::json& headers = line["headers"];
    ASSERT_EQ(headers.size(), 23u);
    const std::size_t fieldStart = bytes.find("Received:");
    const std::size_t fieldEnd = bytes.find("Subject:");
    for (std::size_t i = 1; i < 22; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(headers[i]["offset"].is_null());
        const std::string own = bytes.substr(headers[i]["offset"].get<uint64_t>(),
                                             headers[i]["length"].get<uint64_t>());
        EXPECT_EQ(own,
                  i == 1 ? "Received: from x\r\n" : "\tby host" + std::to_string(i - 2) + "\r\n");
        EXPECT_EQ(headers[i]["field_offset"], fieldStart);
        EXPECT_EQ(headers[i]["field_length"], fieldEnd - fieldStart);
    }
    EXPECT_EQ(headers[22]["offset"], fieldEnd);
    CheckRanges(file.Path().string());
    TreeRangeCheck(bytes).Check(line["tree"]);
}

}  // namespace
