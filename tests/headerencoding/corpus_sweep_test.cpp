// Header blocks of real messages: every value decodes to a defined answer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/result_codes.h"
#include "headerencoding/header_encoding.h"
#include "tests/support/corpus.h"
#include "tests/support/temp_files.h"

namespace {

using namespace quorlen;

// A value decodes to no more bytes than it has, or fails with one of the word codes.
void ExpectDefinedAnswer(const std::string& value, const std::string& where) {
    // Any other code after a null result fails the test, including kInvalidParameterValue, which
    // stands for a null text.
    static const std::set<int32_t> kWordFailures = {kCharsetNameTooBig, kInvalidEncodingFormat,
                                                    kWrongEncodingType, kOperationFailed};
    CKV_HeaderEncoding codec;
    // Starts as an empty string, because a value without encoded words leaves the buffer unwritten
    // and its length is still measured below.
    char charset[CKV_HeaderEncoding::kCharsetNameSize] = "";
    const char* decoded = codec.DecodeWords(value.c_str(), charset);
    // LastResult is consulted only after a null result; a success does not reset it.
    if (decoded == nullptr) {
        EXPECT_TRUE(kWordFailures.count(codec.LastResult()) == 1) << where;
    } else {
        EXPECT_LE(std::strlen(decoded), value.size()) << where;
    }
    EXPECT_LT(std::strlen(charset), sizeof charset) << where;
}

TEST(CorpusSweep, HeaderLinesAndBlocksDecode) {
    const std::vector<std::filesystem::path> corpus = quorlen::test::CorpusMessages();
    QUORLEN_SKIP_WITHOUT_CORPUS(corpus);
    int values = 0;
    for (const std::filesystem::path& path : corpus) {
        const std::string bytes = quorlen::test::ReadWholeFile(path);
        const std::string text(bytes.c_str());  // up to the first zero byte
        // The header ends at the first empty line, looked for with CRLF and then with bare LF. If
        // neither is found, headerEnd is npos and substr takes the whole text.
        std::size_t headerEnd = text.find("\r\n\r\n");
        if (headerEnd == std::string::npos) {
            headerEnd = text.find("\n\n");
        }
        const std::string header = text.substr(0, headerEnd);
        if (header.find("=?") == std::string::npos) {
            continue;
        }
        const std::string where = path.string();
        // The whole block goes first, so that words joined over folded lines are met; the loop
        // then decodes each line alone.
        ExpectDefinedAnswer(header, where);
        for (std::size_t start = 0; start < header.size();) {
            std::size_t end = header.find('\n', start);
            // A line keeps its line break: "A: x\nB: y" gives "A: x\n" and "B: y". Moving past the
            // '\n' also guarantees progress.
            end = end == std::string::npos ? header.size() : end + 1;
            ExpectDefinedAnswer(header.substr(start, end - start), where);
            start = end;
            ++values;
        }
    }
    // Fails when no message had an encoded word in its header, since the sweep would then have
    // checked nothing.
    EXPECT_GT(values, 0);
}

}  // namespace
