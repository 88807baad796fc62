// Shared pieces of the viewer tests: message files written on the fly, and recording views.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/recording_views.h"
#include "tests/support/temp_files.h"

namespace viewer_test {

using quorlen::test::PaneRecorder;
using quorlen::test::StatusRecorder;
using quorlen::test::TempFile;
using quorlen::test::TreeRecorder;

inline std::u16string Widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace viewer_test
