// Runs quorlen-dump with every section over every message of the corpus and every example, each
// in its own process with a bound on time and on peak memory: each ends normally, with 0 and the
// tree, or with the status text of a failed open, and writes nothing but its extraction folder.
// Reports the slowest and largest messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/run_dump.h"

namespace fs = std::filesystem;

namespace {

using quorlen::test::kSanitized;

constexpr double kSecondsPerMessage = kSanitized ? 30.0 : 10.0;
constexpr long kBaseMegabytes = kSanitized ? 320 : 64;

struct Swept {
    fs::path file;
    quorlen::test::DumpResult result;
    std::vector<std::string> leftBehind;  // what the run wrote beside its extraction folder
};

Swept Sweep(const fs::path& file) {
    Swept swept{file, {}, {}};
    quorlen::test::TempDir work;
    const fs::path extracted = work.Path("x");
    quorlen::test::DumpOptions options;
    options.seconds = kSecondsPerMessage;
    swept.result = quorlen::test::RunDump({"--tree", "--text", "--html", "--raw", "--info",
                                           "--extract", extracted.string(), file.string()},
                                          options);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(work.Path(), error)) {
        if (entry.path() != extracted) {
            swept.leftBehind.push_back(entry.path().filename().string());
        }
    }
    return swept;
}

// Every file, on as many processes at once as there are processors.
std::vector<Swept> SweepAll(const std::vector<fs::path>& files) {
    std::vector<Swept> swept(files.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    const unsigned parallel = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < parallel; ++i) {
        workers.emplace_back([&] {
            for (size_t k = next++; k < files.size(); k = next++) {
                swept[k] = Sweep(files[k]);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return swept;
}

void ExpectShownWithinBounds(const Swept& swept) {
    const quorlen::test::DumpResult& run = swept.result;
    const auto size = static_cast<long>(fs::file_size(swept.file));
    const long limitKilobytes = (20 * size) / 1024 + kBaseMegabytes * 1024;
    EXPECT_FALSE(run.killed) << swept.file << " took more than " << kSecondsPerMessage << " s";
    EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 1)
        << swept.file << " ended with status " << run.exitStatus << "\n"
        << run.err;
    if (run.exitStatus == 0) {
        // An mbox of several messages shows each under a heading line.
        const size_t start = run.out.starts_with("==> ") ? run.out.find('\n') + 1 : 0;
        EXPECT_EQ(run.out.rfind("+ Message attributes\n", start), start) << swept.file;
    }
    EXPECT_TRUE(swept.leftBehind.empty()) << swept.file << " wrote " << swept.leftBehind[0];
    EXPECT_LE(run.peakKilobytes, limitKilobytes)
        << swept.file << " used " << run.peakKilobytes << " KB for " << size << " bytes";
}

bool Slower(const Swept& a, const Swept& b) {
    return a.result.seconds < b.result.seconds;
}

bool Larger(const Swept& a, const Swept& b) {
    return a.result.peakKilobytes < b.result.peakKilobytes;
}

}  // namespace

TEST(CorpusSweep, EveryMessageShowsWithinTimeAndMemory) {
    std::vector<fs::path> files = quorlen::test::CorpusMessages();
    QUORLEN_SKIP_WITHOUT_CORPUS(files);
    const std::vector<fs::path> examples =
        quorlen::test::MessageFilesUnder(fs::path(QUORLEN_TEST_DATA) / ".." / ".." / "examples");
    files.insert(files.end(), examples.begin(), examples.end());

    const std::vector<Swept> swept = SweepAll(files);
    for (const Swept& one : swept) {
        ExpectShownWithinBounds(one);
    }
    const auto slowest = std::max_element(swept.begin(), swept.end(), Slower);
    const auto largest = std::max_element(swept.begin(), swept.end(), Larger);
    std::printf("swept %zu messages; slowest %s (%.3f s); largest %s (%ld KB peak)\n", swept.size(),
                slowest->file.c_str(), slowest->result.seconds, largest->file.c_str(),
                largest->result.peakKilobytes);
}
