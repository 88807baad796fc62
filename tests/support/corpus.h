// The real messages the sweep tests read: the corpus folder beside the repository by default,
// another one through the QUORLEN_CORPUS environment variable. Without it every corpus test skips
// with the same line:
//
//     const auto files = quorlen::test::CorpusMessages();
//     QUORLEN_SKIP_WITHOUT_CORPUS(files);
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace quorlen::test {

// The message files under a folder and its subfolders (.eml and .mbox), in path order; none
// when the folder is not there.
inline std::vector<std::filesystem::path> MessageFilesUnder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto extension = it->path().extension();
        if (it->is_regular_file(error) && (extension == ".eml" || extension == ".mbox")) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Where the corpus is looked for: $QUORLEN_CORPUS when set, else the build's default.
inline std::filesystem::path CorpusFolder() {
    const char* chosen = std::getenv("QUORLEN_CORPUS");
    return chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen)
                                                : std::filesystem::path(QUORLEN_DEFAULT_CORPUS);
}

inline std::vector<std::filesystem::path> CorpusMessages() {
    return MessageFilesUnder(CorpusFolder());
}

// The paths of the corpus's .eml messages, or `fallback` alone without a corpus: what a
// benchmark over real mail runs on.
inline std::vector<std::string> CorpusEmlPathsOr(const std::string& fallback) {
    std::vector<std::string> paths;
    for (const std::filesystem::path& path : CorpusMessages()) {
        if (path.extension() == ".eml") {
            paths.push_back(path.string());
        }
    }
    if (paths.empty()) {
        paths.push_back(fallback);
    }
    return paths;
}

inline std::string NoCorpusText() {
    return "no corpus messages in " + CorpusFolder().string() +
           " (set QUORLEN_CORPUS to a folder of .eml/.mbox files to run this test)";
}

}  // namespace quorlen::test

// Skips the calling test when the corpus holds no messages.
#define QUORLEN_SKIP_WITHOUT_CORPUS(files)                   \
    do {                                                     \
        if ((files).empty()) {                               \
            GTEST_SKIP() << ::quorlen::test::NoCorpusText(); \
        }                                                    \
    } while (false)
