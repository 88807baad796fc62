// The end of every benchmark program that writes scratch files: run the benchmarks the command
// line asks for, then remove what they left.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <system_error>

namespace quorlen::bench {

// `scratch`: a file or a folder the benchmarks wrote; it goes whatever they did.
inline int RunBenchmarks(int argc, char** argv, const std::filesystem::path& scratch) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}

}  // namespace quorlen::bench
