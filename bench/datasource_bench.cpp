// Line reading and searching over a 50 MB message file, in MB/s of file data.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "datasource/file_data_source.h"
#include "tests/support/temp_files.h"

namespace {

// Decimal megabytes. The file ends at the first whole line past this: 657895 lines of 76 bytes,
// 50000020 bytes.
constexpr std::size_t kFileBytes = 50u * 1000u * 1000u;

// A file of 76-byte CR LF lines, written once per run and removed at its end.
const std::filesystem::path& BenchFile() {
    // Must stand before the path, whose initializer already puts a file into this folder.
    static const quorlen::test::TempDir folder;
    static const std::filesystem::path path = [] {
        std::filesystem::path file = folder.Path("lines.eml");
        std::string line;
        for (int i = 0; i < 74; ++i) {
            // Steps of 7 through the alphabet, with every third letter made lower case by adding
            // 32: the line starts "aHOv". Only letters occur, which BM_FindAbsent relies on.
            line.push_back(static_cast<char>('A' + (i * 7) % 26 + (i % 3 == 0 ? 32 : 0)));
        }
        line += "\r\n";
        std::ofstream out(file, std::ios::binary);
        for (std::size_t written = 0; written < kFileBytes; written += line.size()) {
            out << line;
        }
        return file;
    }();
    return path;
}

std::u16string WidePath() {
    return quorlen::test::WidePath(BenchFile());
}

// Credits each iteration with the whole file. That holds because both benchmarks read to the end:
// one loops until no line is left, the other looks for a text that isn't there.
void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(BenchFile())));
}

void BM_ReadLine(benchmark::State& state) {
    const std::u16string path = WidePath();
    char line[1000];
    for (auto _ : state) {
        CKV_FileDataSource source(path.c_str(), 4096);
        source.Open(ReadMode);
        int64_t total = 0;
        // Zero or a negative result ends the loop. The 76-byte lines fit the buffer with room to
        // spare.
        for (int32_t got; (got = source.ReadLine(line, sizeof line)) > 0;) {
            total += got;
        }
        benchmark::DoNotOptimize(total);
    }
    SetBytes(state);
}
BENCHMARK(BM_ReadLine)->Unit(benchmark::kMillisecond);

void BM_FindAbsent(benchmark::State& state) {
    const std::u16string path = WidePath();
    const std::string pattern = "--=_boundary_absent_from_this_file_0042!";
    // sizeof counts the closing NUL, hence the 1 taken off. The check pins the pattern at 40
    // bytes, so an edit can't change the work measured unnoticed.
    static_assert(sizeof "--=_boundary_absent_from_this_file_0042!" - 1 == 40);
    const int32_t caseSensitive = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        CKV_FileDataSource source(path.c_str(), 4096);
        source.Open(ReadMode);
        benchmark::DoNotOptimize(source.Find(pattern.c_str(), 0, caseSensitive, 0));
    }
    SetBytes(state);
}
// The argument is passed to Find as its case flag, so 0 and 1 time the two ways of comparing.
BENCHMARK(BM_FindAbsent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
