// Peak memory and time of quorlen-dump over the hostile shapes: many header fields, one header
// line of 50 MiB, 50 MB without a line end, many parts. Each run is a process of its own, so
// that its peak is its own; the budget for the peak is 4 times the file and 32 MB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_main.h"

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

fs::path Shape(const std::string& name, std::string (*make)()) {
    const fs::path path = Folder() / name;
    // The generator runs only if the file is missing, so a repeated benchmark reuses it. Each name
    // must therefore belong to one generator. The stream and the text are temporaries, gone at the
    // end of the statement, so the file is complete before quorlen-dump opens it.
    if (!fs::exists(path)) {
        std::ofstream(path, std::ios::binary) << make();
    }
    return path;
}

std::string ManyFields() {
    std::string out;
    for (int i = 0; i < 100000; ++i) {
        out += "X-F" + std::to_string(i) + ": value " + std::to_string(i) + "\r\n";
    }
    // The first CR LF is the empty line that ends the header.
    return out + "\r\nbody\r\n";
}

std::string LongHeaderLine() {
    // 50 << 20 is 52428800 letters in one unfolded field, so a reader meets no line end before all
    // of them.
    return "Subject: " + std::string(size_t{50} << 20, 'a') + "\r\n\r\nbody\r\n";
}

std::string NoLineEnds() {
    return std::string(50'000'000, 'x');
}

std::string ManyParts() {
    std::string out = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    for (int i = 0; i < 100000; ++i) {
        out +=
            "--b\r\nContent-Type: text/plain; name=\"p" + std::to_string(i) + ".txt\"\r\n\r\nx\r\n";
    }
    return out + "--b--\r\n";
}

// Runs quorlen-dump with every section but extraction; its peak RSS in KB, or -1.
long DumpPeakKb(const fs::path& file) {
    const pid_t child = ::fork();
    // execl returns only if it fails. The child then leaves through _exit, which skips the static
    // destructors and stdio buffers it copied from the benchmark process.
    if (child == 0) {
        // The dump of a 50 MB file would otherwise flood the benchmark's own report.
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(QUORLEN_DUMP_PATH, QUORLEN_DUMP_PATH, "--tree", "--text", "--html", "--raw",
                "--info", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reaps this child and fills in its usage, where getrusage for children would give the
    // largest of all children so far. A failed fork, a failed wait or a child ended by a signal
    // gives -1.
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) {
        return -1;
    }
    return usage.ru_maxrss;
}

void RunShape(benchmark::State& state, const fs::path& file) {
    long peak = 0;
    for (auto _ : state) {
        peak = DumpPeakKb(file);
        if (peak < 0) {
            state.SkipWithError("quorlen-dump did not end normally");
            return;
        }
    }
    // The size is in units of 2^20 bytes, to match the peak. For the 50000000 bytes without a line
    // end that is 47.7, which makes a budget of 222.7. The budget is only reported beside the
    // peak; nothing here compares the two.
    const double fileMb = static_cast<double>(fs::file_size(file)) / (1 << 20);
    state.counters["file_MB"] = fileMb;
    state.counters["peak_RSS_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["budget_MB"] = 4 * fileMb + 32;
}

void BM_DumpManyFields(benchmark::State& state) {
    RunShape(state, Shape("fields.eml", ManyFields));
}
void BM_DumpLongHeaderLine(benchmark::State& state) {
    RunShape(state, Shape("long-line.eml", LongHeaderLine));
}
void BM_DumpNoLineEnds(benchmark::State& state) {
    RunShape(state, Shape("no-line-ends.eml", NoLineEnds));
}
void BM_DumpManyParts(benchmark::State& state) {
    RunShape(state, Shape("parts.eml", ManyParts));
}

// One iteration is one whole process. Real time is needed because this process just waits in
// wait4, and its own CPU time would show next to nothing of the child's work.
BENCHMARK(BM_DumpManyFields)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DumpLongHeaderLine)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DumpNoLineEnds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DumpManyParts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return quorlen::bench::RunBenchmarks(argc, argv, Folder());
}
