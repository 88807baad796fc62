// The indicators of an analysis as text to paste into other tools: quorlen-dump --iocs and the
// viewer's Copy indicators give the same lines.
#pragma once

#include <string>
#include <string_view>

#include "analysis/message_analysis.h"

namespace quorlen::analysis {

// One line per indicator: kind ("url", "domain", "ip", "email", "hash"), value and the places
// it was found, separated by tabs. Defanged values cannot be followed by accident:
// "hxxps://evil[.]example/", "a[@]b[.]example".
std::string IndicatorLines(const MessageAnalysis& analysis, bool defang);
// One value of `kind` defanged; a hash stays as it is.
std::string Defanged(std::string_view kind, std::string_view value);

}  // namespace quorlen::analysis
