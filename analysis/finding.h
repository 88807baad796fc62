// One thing the analysis warns about: how much it matters, the rule that found it, and the
// values the rule compared, so that a reader can see why without reading code.
#pragma once

#include <string>
#include <vector>

namespace quorlen::analysis {

enum class Level { Info, Low, Medium, High };

struct Finding {
    Level level = Level::Info;
    std::string rule;
    std::vector<std::string> values;
    std::string text;  // one sentence for the reader
};

const char* LevelName(Level level);

}  // namespace quorlen::analysis
