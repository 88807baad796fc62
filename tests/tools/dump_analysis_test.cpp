// quorlen-dump --analysis, --iocs and the analysis member of --json on a phishing-shaped message.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <sstream>
#include <string>

#include "support/run_dump.h"

namespace {

using quorlen::test::RunDump;

// The tests of the analysis and of the indicators read this one message, so an edit to it changes
// the hop, warning, tracking and indicator values expected below.
const std::string kPhishing = std::string(QUORLEN_TEST_DATA) + "/tools/phishing.eml";

// Parses the first line of the output, which suits a run on a single file. ASSERT_EQ needs a
// function returning void, so a wrong exit status is only recorded here and parsing goes on; empty
// output then makes parse throw.
nlohmann::json Analysis(const std::vector<std::string>& args) {
    const quorlen::test::DumpResult result = RunDump(args);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return nlohmann::json::parse(result.out.substr(0, result.out.find('\n')));
}

// A set, so a rule raised several times counts once and the order of the warnings is lost.
std::set<std::string> Rules(const nlohmann::json& analysis) {
    std::set<std::string> rules;
    for (const auto& warning : analysis["warnings"]) {
        rules.insert(warning["rule"].get<std::string>());
    }
    return rules;
}

TEST(DumpAnalysis, APhishingShapedMessageRaisesItsWarnings) {
    const nlohmann::json analysis = Analysis({"--analysis", kPhishing});
    EXPECT_EQ(analysis["schema"], "quorlen-analysis/1");
    // Stops the test here if a hop is lacking, because indexing a const json array past its end is
    // undefined.
    ASSERT_EQ(analysis["hops"].size(), 2u);
    // 3605 seconds is five more than an hour, so the same hop also carries gap-over-hour.
    EXPECT_EQ(analysis["hops"][1]["delay_seconds"], 3605);
    EXPECT_EQ(analysis["hops"][1]["flags"], nlohmann::json({"gap-over-hour", "no-tls"}));
    const std::set<std::string> rules = Rules(analysis);
    // Looks for these rules by membership, so further warnings on the message do not fail the
    // test.
    for (const char* rule : {"reply-to-domain-differs", "display-name-address",
                             "link-text-shows-another-host", "link-user-info"}) {
        EXPECT_TRUE(rules.count(rule)) << rule;
    }
    EXPECT_EQ(analysis["warnings"][0]["level"], "high");
    ASSERT_EQ(analysis["tracking"].size(), 1u);
    EXPECT_EQ(analysis["tracking"][0]["host"], "track.example");
    EXPECT_EQ(analysis["tracking"][0]["pixel"], true);
    EXPECT_EQ(analysis["dkim"].size(), 0u);
}

// --json --analysis carries the object --analysis prints; --json alone leaves the costly
// analysis out of its lines.
TEST(DumpAnalysis, JsonCarriesTheSameObjectWhenAsked) {
    const quorlen::test::DumpResult json = RunDump({"--json", "--analysis", kPhishing});
    ASSERT_EQ(json.exitStatus, 0);
    // The whole output is parsed as one value, which holds because one file gives one JSON line; a
    // second line would make parse throw.
    nlohmann::json fromJson = nlohmann::json::parse(json.out)["analysis"];
    nlohmann::json alone = Analysis({"--analysis", kPhishing});
    // The line of --analysis also names its file, which the member of --json does not, so the name
    // goes before the two are compared.
    alone.erase("name");
    EXPECT_EQ(fromJson, alone);

    const quorlen::test::DumpResult plain = RunDump({"--json", kPhishing});
    ASSERT_EQ(plain.exitStatus, 0);
    EXPECT_FALSE(nlohmann::json::parse(plain.out).contains("analysis"));
}

TEST(DumpIocs, TheLinesAreTheIndicatorsOfTheAnalysisDefangedOnRequest) {
    const nlohmann::json analysis = Analysis({"--analysis", kPhishing});
    std::set<std::string> expected;
    // Pairs the word that starts an --iocs line with the name of its array in the analysis.
    for (const auto& [kind, list] :
         {std::pair{"url", "urls"}, std::pair{"domain", "domains"}, std::pair{"ip", "ips"},
          std::pair{"email", "emails"}, std::pair{"hash", "hashes"}}) {
        for (const auto& indicator : analysis["indicators"][list]) {
            expected.insert(std::string(kind) + "\t" + indicator["value"].get<std::string>());
        }
    }
    const quorlen::test::DumpResult plain = RunDump({"--iocs", kPhishing});
    ASSERT_EQ(plain.exitStatus, 0);
    std::set<std::string> got;
    std::istringstream lines(plain.out);
    for (std::string line; std::getline(lines, line);) {
        got.insert(line.substr(0, line.rfind('\t')));
    }
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(got.count("ip\t198.51.100.9"));
    // The host is evil.example; what stands before the @ is user info, and it has to stay in the
    // value.
    EXPECT_TRUE(got.count("url\thttps://bank.example.com@evil.example/x"));

    const quorlen::test::DumpResult defanged = RunDump({"--iocs", "--defang", kPhishing});
    EXPECT_NE(defanged.out.find("url\thxxp://198[.]51[.]100[.]9/login\thtml\n"), std::string::npos);
    EXPECT_NE(defanged.out.find("email\talerts[@]evil[.]example\t"), std::string::npos);
    // Searches the whole output, so one web address left clickable in some other line fails too.
    EXPECT_EQ(defanged.out.find("https://"), std::string::npos);
}

TEST(DumpAnalysis, AKeyFileThatCannotBeReadIsNamed) {
    const quorlen::test::DumpResult result =
        RunDump({"--analysis", "--dkim-key", "s._domainkey.example.org=/no/such/key", kPhishing});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "quorlen-dump: /no/such/key: No such file or directory\n");
    // No part of the analysis is printed when a key cannot be read, although the message itself is
    // there.
    EXPECT_EQ(result.out, "");
}

}  // namespace
