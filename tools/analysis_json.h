// The analysis of a message as the JSON object of quorlen-dump --analysis (and of the "analysis"
// member of --json).
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "analysis/message_analysis.h"

namespace dump {

// The version of the object's layout, raised when a member changes meaning or goes away.
inline constexpr const char* kAnalysisSchema = "quorlen-analysis/1";

nlohmann::ordered_json AnalysisJson(const quorlen::analysis::MessageAnalysis& analysis);

}  // namespace dump
