// --json places every header line and every MIME attachment in the file: the bytes at "offset"
// are the line or part itself, in CR LF files and in LF-only files alike.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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

}  // namespace
