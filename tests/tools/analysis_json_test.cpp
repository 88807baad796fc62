// The analysis object as written into the --analysis line and the --json "analysis" member.
#include "tools/analysis_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using quorlen::analysis::AuthResult;
using quorlen::analysis::AuthResultsField;
using quorlen::analysis::MessageAnalysis;

std::string Written(const MessageAnalysis& analysis, const std::string* name = nullptr) {
    std::string out;
    dump::AppendAnalysisJson(analysis, out, name);
    return out;
}

// Every text goes out as a compact JSON dump would write it: the few escapes JSON asks for,
// the rest as UTF-8, and each ill-formed sequence replaced by U+FFFD the way that dump does, so
// that lines read by earlier scripts keep their bytes.
TEST(AnalysisJson, TextsAreEscapedAsTheCompactDumpEscapesThem) {
    const std::vector<std::string> texts = {
        "",
        "example.org",
        "quote \" and backslash \\ and slash /",
        std::string("nul \0 one \x01 unit \x1F", 19),
        "\b\t\n\f\r and DEL \x7F",
        "caf\xC3\xA9 \xF0\x9D\x84\x9E \xE2\x82\xAC",
        "lone continuation \x80 here",
        "cut \xE2\x82 short",
        "cut at the end \xE2",
        "overlong \xC0\xAF and \xE0\x80\xAF",
        "surrogate \xED\xA0\x80",
        "past the last \xF4\x90\x80\x80 and \xF5\x80",
        "mixed \xC3\xA9\xFF\xC3\"\x01",
    };
    for (const std::string& text : texts) {
        MessageAnalysis analysis;
        analysis.messageIdDomain = text;
        const std::string expected =
            "\"message_id_domain\":" +
            nlohmann::ordered_json(text).dump(-1, ' ', false,
                                              nlohmann::ordered_json::error_handler_t::replace) +
            ",\"list_or_notification\":";
        EXPECT_NE(Written(analysis).find(expected), std::string::npos) << text;
    }
}

// A property named twice keeps its first place and its last value, and the results are grouped
// by authserv-id in the order the ids first come, "(none)" standing for a field without one.
TEST(AnalysisJson, PropertiesAndGroupsKeepTheirOrder) {
    MessageAnalysis analysis;
    AuthResultsField first;
    first.fieldName = "Authentication-Results";
    first.authservId = "mx.example.net";
    first.results.push_back(
        AuthResult{"spf",
                   "pass",
                   "",
                   {{"smtp.mailfrom", "a.example"}, {"x", "1"}, {"smtp.mailfrom", "b.example"}}});
    AuthResultsField second;
    second.fieldName = "Authentication-Results";
    second.addedByHop = 2;
    second.results.push_back(AuthResult{"dkim", "fail", "bad", {}});
    AuthResultsField third = first;
    third.results[0].method = "dmarc";
    analysis.authenticationResults = {first, second, third};

    const nlohmann::ordered_json object = nlohmann::ordered_json::parse(Written(analysis));
    const nlohmann::ordered_json& properties =
        object["authentication"]["results"][0]["results"][0]["properties"];
    EXPECT_EQ(properties.dump(), R"({"smtp.mailfrom":"b.example","x":"1"})");
    const nlohmann::ordered_json& groups = object["authentication"]["by_authserv_id"];
    std::vector<std::string> ids;
    for (const auto& [id, results] : groups.items()) {
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"mx.example.net", "(none)"}));
    EXPECT_EQ(groups["mx.example.net"].dump(),
              R"([{"hop":0,"forgeable":false,"method":"spf","result":"pass"},)"
              R"({"hop":0,"forgeable":false,"method":"dmarc","result":"pass"}])");
    EXPECT_EQ(groups["(none)"][0]["hop"], 2);
}

// The --analysis line names its file last; the member of --json has no name.
TEST(AnalysisJson, TheNameComesLastWhenGiven) {
    MessageAnalysis analysis;
    const std::string name = "dir/a \"b\".eml";
    const nlohmann::ordered_json named = nlohmann::ordered_json::parse(Written(analysis, &name));
    EXPECT_EQ(named.begin().key(), "schema");
    EXPECT_EQ(named.items().begin().value(), dump::kAnalysisSchema);
    std::string last;
    for (const auto& [key, value] : named.items()) {
        last = key;
    }
    EXPECT_EQ(last, "name");
    EXPECT_EQ(named["name"], name);
    EXPECT_FALSE(nlohmann::ordered_json::parse(Written(analysis)).contains("name"));
}

}  // namespace
