/*
 * Maps a severity level to its lower-case name; High leaves the switch, so the final return covers
 * it.
 */
#include "analysis/finding.h"

namespace quorlen::analysis {

const char* LevelName(Level level) {
    switch (level) {
        case Level::Info:
            return "info";
        case Level::Low:
            return "low";
        case Level::Medium:
            return "medium";
        case Level::High:
            break;
    }
    return "high";
}

}  // namespace quorlen::analysis
