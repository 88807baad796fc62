// Time and peak memory of quorlen-dump over the hostile shapes: one header line of 50 MiB, 50 MB
// without a line end (with a body and without), many folded lines, header fields, parts, encoded
// words and uuencoded files, deep nesting. Each run is a process of its own, so that its peak is
// its own, with every section and extraction; the budget for the peak is 4 times the file and
// 32 MB. The viewer's offscreen rows measure the same files in the viewer, their budget read
// over the viewer's own peak on a message of one line (Qt and an empty window).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_main.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path Folder() {
    // Created once per process, with the process id in the name so that runs side by side don't
    // share files. main passes the folder to RunBenchmarks, which removes it with every shape in
    // it.
    static const fs::path folder = [] {
        fs::path path =
            fs::temp_directory_path() / ("quorlen-hostile-bench-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

const std::string kHead = "From: a@b.example\r\nSubject: s\r\nMIME-Version: 1.0\r\n";

std::string Repeated(int count, std::string (*piece)(int)) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece(i);
    }
    return out;
}

std::string HeaderLine50M() {
    return "From: a@b\r\nSubject: " + std::string(size_t{50} << 20, 'A') + "\r\n\r\nbody\r\n";
}
std::string NoLineEnds50M() {
    return "From: a@b\r\n\r\n" + std::string(50'000'000, 'x');
}
std::string NoLineEndsHeaderOnly50M() {
    return "X: " + std::string(50'000'000, 'y');
}
std::string Folds2M() {
    std::string out = "From: a@b\r\nSubject: x\r\n";
    for (int i = 0; i < 2'000'000; ++i) {
        out += " y\r\n";
    }
    return out + "\r\nbody\r\n";
}
std::string UuFiles300K() {
    return "From: a@b\r\n\r\n" + Repeated(300'000, [](int i) {
               return "begin 644 f" + std::to_string(i) + "\r\n!80``\r\n`\r\nend\r\n";
           });
}
std::string Fields100K() {
    return Repeated(100'000, [](int i) { return "X-F" + std::to_string(i) + ": v\r\n"; }) +
           "\r\nbody\r\n";
}
std::string Parts100K() {
    return kHead + "Content-Type: multipart/mixed; boundary=B\r\n\r\n" +
           Repeated(100'000,
                    [](int i) {
                        return "--B\r\nContent-Type: application/octet-stream; name=\"f" +
                               std::to_string(i) + ".bin\"\r\n\r\nx\r\n";
                    }) +
           "--B--\r\n";
}
std::string EmptyParts1M() {
    return kHead + "Content-Type: multipart/mixed; boundary=B\r\n\r\n" +
           Repeated(1'000'000, [](int) { return std::string("--B\r\n"); }) + "--B--\r\n";
}
std::string Words200K() {
    std::string out = "From: a@b\r\nSubject:";
    for (int i = 0; i < 200'000; ++i) {
        out += " =?utf-8?q?a=C3=A9?=";
    }
    return out + "\r\n\r\nx\r\n";
}
std::string Nest1000() {
    std::string out = kHead;
    for (int i = 0; i < 1000; ++i) {
        const std::string number = std::to_string(i);
        out.append("Content-Type: multipart/mixed; boundary=b").append(number);
        out.append("\r\n\r\n--b").append(number).append("\r\n");
    }
    out += "Content-Type: text/plain\r\n\r\ndeep\r\n";
    for (int i = 999; i >= 0; --i) {
        out.append("\r\n--b").append(std::to_string(i)).append("--\r\n");
    }
    return out;
}
std::string Rfc822Nest1000() {
    std::string inner = "From: z@z\r\n\r\ninnermost\r\n";
    for (int i = 0; i < 1000; ++i) {
        inner = "From: a@b\r\nContent-Type: message/rfc822\r\n\r\n" + inner;
    }
    return kHead + inner;
}

struct Shape {
    const char* name;
    std::string (*make)();
};
// One row each in the table of results.
const Shape kShapes[] = {
    {"HeaderLine50MiB", HeaderLine50M},
    {"NoLineEnds50MB", NoLineEnds50M},
    {"NoLineEndsHeaderOnly50MB", NoLineEndsHeaderOnly50M},
    {"FoldedLines2M", Folds2M},
    {"UuencodedFiles300K", UuFiles300K},
    {"HeaderFields100K", Fields100K},
    {"Parts100K", Parts100K},
    {"EmptyParts1M", EmptyParts1M},
    {"EncodedWords200K", Words200K},
    {"MultipartNesting1000", Nest1000},
    {"Rfc822Nesting1000", Rfc822Nest1000},
};

// The shape is made and written by a child of its own: the peak that wait4 reports for a later
// child starts from this process's own high-water mark, which would otherwise hold the largest
// shape made so far.
fs::path Written(const Shape& shape) {
    const fs::path path = Folder() / (std::string(shape.name) + ".eml");
    if (!fs::exists(path)) {
        const pid_t writer = ::fork();
        if (writer == 0) {
            std::ofstream(path, std::ios::binary) << shape.make();
            ::_exit(0);
        }
        int status = 0;
        if (writer > 0) {
            ::waitpid(writer, &status, 0);
        }
    }
    return path;
}

// Runs quorlen-dump with every section and the extraction into a folder of its own; its peak
// RSS in KB, or -1. posix_spawn starts the child without a copy of this process's pages, which
// would count in the child's peak until the exec.
long DumpPeakKb(const fs::path& file) {
    const fs::path out = Folder() / "extracted";
    fs::remove_all(out);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = QUORLEN_DUMP_PATH;
    const std::string outArgument = out.string();
    const std::string fileArgument = file.string();
    std::string options[] = {"--info", "--tree", "--text", "--html", "--extract"};
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& option : options) {
        argv.push_back(option.data());
    }
    argv.push_back(const_cast<char*>(outArgument.c_str()));
    argv.push_back(const_cast<char*>(fileArgument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) {
        return -1;
    }
    return usage.ru_maxrss;
}

void RunShape(benchmark::State& state, const Shape& shape) {
    const fs::path file = Written(shape);
    long peak = 0;
    for (auto _ : state) {
        peak = DumpPeakKb(file);
        if (peak < 0) {
            state.SkipWithError("quorlen-dump did not end normally");
            return;
        }
    }
    fs::remove_all(Folder() / "extracted");
    const double fileMb = static_cast<double>(fs::file_size(file)) / (1 << 20);
    const double budgetMb = 4 * fileMb + 32;
    const double peakMb = static_cast<double>(peak) / 1024.0;
    state.counters["file_MB"] = fileMb;
    state.counters["peak_RSS_MB"] = peakMb;
    state.counters["budget_MB"] = budgetMb;
    state.counters["within"] = peakMb <= budgetMb ? 1 : 0;
}

#ifdef QUORLEN_OPEN_TIMING_PATH
// A viewer run that takes longer than this is ended: a shape the window cannot bear is
// reported, not waited for.
constexpr double kViewerSeconds = 60;

// Runs the viewer offscreen from its start to the window showing the tree and the text body of
// `file`; its peak RSS in KB, or -1 when it failed or ran past kViewerSeconds.
long ViewerPeakKb(const fs::path& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = QUORLEN_OPEN_TIMING_PATH;
    const std::string fileArgument = file.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(fileArgument.c_str()),
                    nullptr};
    std::vector<std::string> variables{"QT_QPA_PLATFORM=offscreen"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::string_view(*variable).substr(0, 16) != "QT_QPA_PLATFORM=") {
            variables.emplace_back(*variable);
        }
    }
    std::vector<char*> env;
    for (std::string& variable : variables) {
        env.push_back(variable.data());
    }
    env.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    // The peak is the child's own high-water mark, read while it runs: the peak that wait4
    // reports starts from this process's size when the child was spawned, and this process
    // has held the shapes it wrote.
    const std::string status_path = "/proc/" + std::to_string(child) + "/status";
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    rusage usage{};
    bool killed = false;
    long peak = -1;
    while (::wait4(child, &status, WNOHANG, &usage) == 0) {
        std::ifstream in(status_path);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("VmHWM:", 0) == 0) {
                peak = std::max(peak, std::stol(line.substr(6)));
            }
        }
        if (!killed && std::chrono::steady_clock::now() - started >
                           std::chrono::duration<double>(kViewerSeconds)) {
            ::kill(child, SIGKILL);
            killed = true;
        }
        ::usleep(2000);
    }
    if (killed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return peak >= 0 ? peak : usage.ru_maxrss;
}

std::string OneLineMessage() {
    return "From: a@b\r\nSubject: s\r\n\r\nbody\r\n";
}

// The viewer's own peak showing a message of one line: Qt, its fonts and an empty window, which
// quorlen-dump does not carry. The viewer's budget is read over it.
long ViewerBaselineKb() {
    static const long baseline = ViewerPeakKb(Written({"OneLineMessage", OneLineMessage}));
    return baseline;
}

void RunViewerShape(benchmark::State& state, const Shape& shape) {
    const fs::path file = Written(shape);
    long peak = 0;
    for (auto _ : state) {
        peak = ViewerPeakKb(file);
        if (peak < 0) {
            state.SkipWithError("the viewer did not show the message within a minute");
            return;
        }
    }
    const double fileMb = static_cast<double>(fs::file_size(file)) / (1 << 20);
    const double budgetMb = 4 * fileMb + 32;
    const double peakMb = static_cast<double>(peak) / 1024.0;
    const double baselineMb = static_cast<double>(std::max(ViewerBaselineKb(), 0L)) / 1024.0;
    state.counters["file_MB"] = fileMb;
    state.counters["peak_RSS_MB"] = peakMb;
    state.counters["baseline_MB"] = baselineMb;
    state.counters["over_baseline_MB"] = peakMb - baselineMb;
    state.counters["budget_MB"] = budgetMb;
    state.counters["within"] = peakMb - baselineMb <= budgetMb ? 1 : 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    for (const Shape& shape : kShapes) {
        benchmark::RegisterBenchmark((std::string("BM_Dump") + shape.name).c_str(),
                                     [&shape](benchmark::State& state) { RunShape(state, shape); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
#ifdef QUORLEN_OPEN_TIMING_PATH
    for (const Shape& shape : kShapes) {
        benchmark::RegisterBenchmark(
            (std::string("BM_Viewer") + shape.name).c_str(),
            [&shape](benchmark::State& state) { RunViewerShape(state, shape); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
#endif
    return quorlen::bench::RunBenchmarks(argc, argv, Folder());
}
