// A message with a 5 MB uuencoded file, read from disk as the viewer reads it: the scan with the
// body text, and the decoding of the file into a counting sink and into a file. Reports
// throughput over the message bytes and peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "codecs/uu_encode.h"
#include "codecs/uu_format.h"
#include "codecs/uu_groups.h"
#include "datasource/buffer_data_source.h"
#include "datasource/file_data_source.h"
#include "tests/support/data_sources.h"
#include "tests/support/temp_files.h"

namespace {

constexpr size_t kFileBytes = 5u * 1024 * 1024;

using quorlen::test::CountingSink;

using quorlen::test::WidePath;

// Members initialize in declaration order, so `folder` must come before `dir`, and `dir` before
// the two paths built from it; the constructor body then finds all of them ready.
struct Fixture {
    quorlen::test::TempDir folder;
    std::string dir = folder.Path().string();
    std::string message = dir + "/big.eml";
    std::string output = dir + "/out.bin";
    int64_t messageBytes = 0;

    Fixture() {
        const std::string input = dir + "/in.bin";
        {
            // The fixed seed makes the input bytes, and so the encoded message, the same in each
            // run, which keeps timings comparable.
            std::mt19937 generator(7);
            std::string bytes(kFileBytes, '\0');
            for (char& c : bytes) {
                c = static_cast<char>(generator());
            }
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before the encoder's source below opens the same file.
            std::ofstream(input, std::ios::binary).write(bytes.data(), std::streamsize(kFileBytes));
        }
        CKV_UUEncode encoder;
        CKV_FileDataSource file(WidePath(input).c_str(), 4096);
        encoder.AppendAttachment(&file, "big.bin", nullptr, 0);
        const std::string text = "From: a@example.com\r\nSubject: big\r\n\r\nA big file.\r\n";
        CKV_BufferDataSource textSource(nullptr, static_cast<int32_t>(text.size()));
        textSource.Open(WriteMode);
        textSource.Write(text.data(), static_cast<uint32_t>(text.size()));
        CKV_FileDataSource out(WidePath(message).c_str(), 4096);
        encoder.EncodeMessage(&textSource, &out, 0);
        messageBytes = static_cast<int64_t>(std::filesystem::file_size(message));
    }
};

// Built on the first call and shared by the benchmarks that need it. Callers fetch it before their
// timing loop, so generating and encoding the file is not measured.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void ReportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux `ru_maxrss` is in kilobytes, so 51200 shows as 50. It is the high-water mark of the
    // whole process: it includes the fixture's setup and benchmarks run earlier, and never falls
    // between them.
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_UuScanAndBody(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        // Source and codec are made anew in each iteration, so each one scans from the start of
        // the file.
        CKV_FileDataSource source(WidePath(f.message).c_str(), 4096);
        CKV_UUEncode codec;
        benchmark::DoNotOptimize(codec.ScanSource(&source));
        CountingSink body;
        benchmark::DoNotOptimize(codec.ExtractBody(&body, 0));
    }
    state.SetBytesProcessed(state.iterations() * f.messageBytes);
    ReportPeakMemory(state);
}

// `plain`: the body is handed out first, as a document does, so the block is known plain and
// decoded in place; otherwise its lines are read one by one.
void Decode(benchmark::State& state, bool toFile, bool plain = false) {
    Fixture& f = Shared();
    // The source and the scan stay outside the loop, so only extraction is timed. The source is
    // declared before the codec and therefore outlives it.
    CKV_FileDataSource source(WidePath(f.message).c_str(), 4096);
    CKV_UUEncode codec;
    codec.ScanSource(&source);
    if (plain) {
        CountingSink body;
        codec.ExtractBody(&body, 0);
    }
    for (auto _ : state) {
        if (toFile) {
            // Each iteration writes the same path again, and `out` is destroyed inside the loop,
            // so that cost counts too.
            CKV_FileDataSource out(WidePath(f.output).c_str(), 4096);
            benchmark::DoNotOptimize(codec.ExtractAttachment(0, &out, 0));
        } else {
            CountingSink out;
            benchmark::DoNotOptimize(codec.ExtractAttachment(0, &out, 0));
        }
    }
    // The rate is over the encoded message, headers included, not over the smaller decoded file.
    state.SetBytesProcessed(state.iterations() * f.messageBytes);
    ReportPeakMemory(state);
}

void BM_UuDecodeToSink(benchmark::State& state) {
    Decode(state, false);
}
void BM_UuDecodeToFile(benchmark::State& state) {
    Decode(state, true);
}
void BM_UuDecodePlainToSink(benchmark::State& state) {
    Decode(state, false, true);
}

// The data lines of the 5 MB file decoded one by one from memory, their whole groups by each
// form (0 scalar, 1 SSSE3, 2 AVX2).
void BM_UuDataLinesForm(benchmark::State& state) {
    const auto form = static_cast<quorlen::uu::GroupForm>(state.range(0));
    // Checked before a decoder is asked for, so a form the processor lacks is reported as skipped
    // rather than timed.
    if (!quorlen::uu::HasGroupForm(form)) {
        state.SkipWithError("this processor lacks the form");
        return;
    }
    std::mt19937 generator(11);
    std::string lines;
    // Whole lines only: 5242880 / 45 gives 116508 lines, and the last 20 bytes are dropped.
    for (size_t i = 0; i < kFileBytes / 45; ++i) {
        // The length character: 'M' is 77, and 77 - 32 = 45 bytes, which take 15 groups of four,
        // the 60 characters below.
        lines += 'M';
        for (int c = 0; c < 60; ++c) {
            // Gives '!' (33) to '`' (96). The backquote stands for zero, so no line holds a space.
            lines += static_cast<char>('!' + generator() % 64);
        }
        lines += "\r\n";
    }
    const quorlen::uu::GroupDecoder decoder = quorlen::uu::GroupDecoderFor(form);
    for (auto _ : state) {
        quorlen::uu::DecodedLine decoded;
        size_t bytes = 0;
        // Each line is 1 + 60 + 2 = 63 characters, so this step lands on each 'M' without
        // searching for line ends; changing the line's layout above means changing 63 here.
        for (size_t at = 0; at < lines.size(); at += 63) {
            quorlen::uu::DecodeDataLine(std::string_view(lines).substr(at, 63), decoded, decoder);
            bytes += decoded.groups;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}

}  // namespace

BENCHMARK(BM_UuScanAndBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UuDecodeToSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UuDecodeToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UuDecodePlainToSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UuDataLinesForm)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
