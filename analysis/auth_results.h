// What servers on the way claim about authentication: Authentication-Results (RFC 8601),
// ARC-Authentication-Results (RFC 8617) and Received-SPF (RFC 7208). Nothing here is checked;
// each result records which hop added it, since one added below the first hop came from the
// sender and can say anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorlen::analysis {

struct AuthResult {
    std::string method;  // "dkim", "spf", "dmarc", "arc", …
    std::string result;  // "pass", "fail", "none", …
    std::string reason;
    std::vector<std::pair<std::string, std::string>> properties;  // "header.d" → "example.org"
};

struct AuthResultsField {
    std::string fieldName;
    std::string authservId;
    int32_t arcInstance = 0;  // i= of ARC-Authentication-Results
    std::vector<AuthResult> results;
    std::size_t fieldIndex = 0;
    // The hop that added it, counted from 1 at the bottom; 0 when it sits below every Received
    // field (the sender wrote it).
    int32_t addedByHop = 0;
    bool forgeable = false;
};

struct ReceivedSpf {
    std::string result;
    std::string comment;
    std::vector<std::pair<std::string, std::string>> properties;
    int32_t addedByHop = 0;
    bool forgeable = false;
};

// One Authentication-Results or ARC-Authentication-Results value.
AuthResultsField ParseAuthResults(std::string_view value, bool arc);
ReceivedSpf ParseReceivedSpf(std::string_view value);

// The value of property `name` ("header.d", "smtp.mailfrom") of `result`, or an empty text.
std::string Property(const AuthResult& result, std::string_view name);

}  // namespace quorlen::analysis
