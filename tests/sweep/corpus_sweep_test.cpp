// Runs quorlen-dump with every section over every message of the shared corpus, each in its own
// process with a bound on time and on peak memory, and reports the slowest and largest messages.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The sanitizers slow a process down and keep freed memory in quarantine for a while.
constexpr double kSecondsPerMessage = kSanitized ? 30.0 : 10.0;
constexpr long kBaseMegabytes = kSanitized ? 320 : 64;

struct DumpRun {
    fs::path file;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
    double seconds = 0;
    long peakKilobytes = 0;
    int status = 0;
    bool killed = false;
};

pid_t StartDump(const fs::path& file, const fs::path& extractDir) {
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(QUORLEN_DUMP_PATH, QUORLEN_DUMP_PATH, "--tree", "--text", "--html", "--raw", "--info",
              "--extract", extractDir.c_str(), file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    std::error_code error;
    const fs::path root = QUORLEN_SHARED_CORPUS;
    if (!fs::is_directory(root, error)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
        const auto name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "SOURCES.md" && name != "FILES.tsv") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(CorpusSweep, EveryMessageOpensWithinTimeAndMemory) {
    const std::vector<fs::path> files = CorpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << "no shared corpus beside the repository";
    }
    const fs::path scratch =
        fs::temp_directory_path() / ("quorlen-sweep-" + std::to_string(getpid()));
    fs::create_directories(scratch);

    const unsigned parallel = std::max(2u, std::thread::hardware_concurrency());
    std::vector<DumpRun> done;
    std::vector<DumpRun> running;
    size_t next = 0;
    while (next < files.size() || !running.empty()) {
        while (next < files.size() && running.size() < parallel) {
            DumpRun run;
            run.file = files[next];
            const fs::path dir = scratch / std::to_string(next);
            fs::create_directories(dir);
            run.pid = StartDump(run.file, dir);
            run.started = std::chrono::steady_clock::now();
            running.push_back(run);
            ++next;
        }
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            rusage usage{};
            const pid_t reaped = wait4(it->pid, &status, WNOHANG, &usage);
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - it->started)
                    .count();
            if (reaped == it->pid) {
                it->seconds = elapsed;
                it->peakKilobytes = usage.ru_maxrss;
                it->status = status;
                done.push_back(*it);
                it = running.erase(it);
            } else if (elapsed > kSecondsPerMessage && !it->killed) {
                kill(it->pid, SIGKILL);
                it->killed = true;
                ++it;
            } else {
                ++it;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    fs::remove_all(scratch);

    for (const DumpRun& run : done) {
        const auto size = static_cast<long>(fs::file_size(run.file));
        const long limitKilobytes = (20 * size) / 1024 + kBaseMegabytes * 1024;
        EXPECT_FALSE(run.killed) << run.file << " took more than " << kSecondsPerMessage << " s";
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) <= 1)
            << run.file << " ended with status " << run.status;
        EXPECT_LE(run.peakKilobytes, limitKilobytes)
            << run.file << " used " << run.peakKilobytes << " KB for " << size << " bytes";
    }
    const auto slowest =
        std::max_element(done.begin(), done.end(),
                         [](const DumpRun& a, const DumpRun& b) { return a.seconds < b.seconds; });
    const auto largest = std::max_element(
        done.begin(), done.end(),
        [](const DumpRun& a, const DumpRun& b) { return a.peakKilobytes < b.peakKilobytes; });
    std::printf("swept %zu messages; slowest %s (%.3f s); largest %s (%ld KB peak)\n", done.size(),
                slowest->file.c_str(), slowest->seconds, largest->file.c_str(),
                largest->peakKilobytes);
}
