// The analysis of a message as the JSON object of quorlen-dump --analysis (and of the "analysis"
// member of --json).
#pragma once

#include <string>

#include "analysis/message_analysis.h"

namespace dump {

// The version of the object's layout, raised when a member changes meaning or goes away.
inline constexpr const char* kAnalysisSchema = "quorlen-analysis/1";

// Appends the analysis as one JSON object, with `name` as its last member when given.
void AppendAnalysisJson(const quorlen::analysis::MessageAnalysis& analysis, std::string& out,
                        const std::string* name = nullptr);

}  // namespace dump
