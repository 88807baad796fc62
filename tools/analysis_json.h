// The analysis of a message in the forms quorlen-dump prints: the JSON object of --analysis (and
// of the "analysis" member of --json), and the indicator lines of --iocs.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "analysis/message_analysis.h"

namespace dump {

// The version of the object's layout, raised when a member changes meaning or goes away.
inline constexpr const char* kAnalysisSchema = "quorlen-analysis/1";

nlohmann::ordered_json AnalysisJson(const quorlen::analysis::MessageAnalysis& analysis);

// One line per indicator: kind, value and where it was found, separated by tabs. Defanged
// values cannot be followed by accident: "hxxps://evil[.]example/", "a[@]b[.]example".
std::string IndicatorLines(const quorlen::analysis::MessageAnalysis& analysis, bool defang);
std::string Defanged(std::string_view kind, std::string_view value);

}  // namespace dump
