// Composes a message with one 20 MB attachment from a file, written by each writer that takes
// bytes (base64, binary, 8bit) and to quoted-printable, into a counting sink. Reports throughput
// over the attachment bytes and peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_main.h"
#include "codecs/mime_encode.h"
#include "datasource/buffer_data_source.h"
#include "datasource/file_data_source.h"
#include "foundation/string_list.h"
#include "tests/support/data_sources.h"

namespace {

// A floor, not the exact size: the writing loop steps by 72 until it reaches this, so the file
// gets 291272 lines, 20971584 bytes, 64 more than the constant.
constexpr size_t kAttachmentBytes = 20u * 1024 * 1024;

using quorlen::test::CountingSink;

// Lines of 70 bytes of every value but NUL, CR and LF, so each writer takes them unchanged.
const std::filesystem::path& AttachmentFile() {
    // The static runs the lambda on the first call alone. That call comes from main, as the
    // argument to RunBenchmarks, so the file is written before any timing starts.
    static const std::filesystem::path path = [] {
        auto file = std::filesystem::temp_directory_path() /
                    ("quorlen-compose-bench-" + std::to_string(getpid()) + ".bin");
        std::ofstream out(file, std::ios::binary);
        std::string line;
        uint32_t seed = 1;
        for (size_t done = 0; done < kAttachmentBytes; done += 72) {
            line.clear();
            for (int i = 0; i < 70; ++i) {
                // The unsigned product wraps modulo 2^32, which is well defined, and the fixed
                // first seed gives the same file on every run.
                seed = seed * 1103515245u + 12345u;
                // The remainder is 0 to 241, so the byte is 14 to 255 and lies above NUL, LF and
                // CR. The first seed becomes 1103527590; shifted right by 16 that is 16838, the
                // remainder is 140 and the byte 154.
                const auto byte = static_cast<char>(14 + (seed >> 16) % 242);
                line += byte;
            }
            out << line << "\r\n";
        }
        // Leaving the lambda destroys the stream, which flushes and closes the file before a
        // caller can ask for its size.
        return file;
    }();
    return path;
}

void Compose(benchmark::State& state, const char* encoding) {
    const std::string name = AttachmentFile().string();
    const std::u16string wide(name.begin(), name.end());
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(AttachmentFile()));
    const std::string text = "See the attachment.\r\n";
    uint64_t written = 0;
    for (auto _ : state) {
        // The source is declared before the codec that gets its address, so it is destroyed after
        // it. Both are new in each pass, so no attachment carries over to the next message.
        CKV_FileDataSource attachment(wide.c_str(), 4096);
        CKV_MimeEncode codec;
        CKV_StringList parameters;
        // Order counts here: the encoding's number goes first, the content type second.
        parameters.AddString(encoding);
        parameters.AddString("application/octet-stream");
        if (codec.AppendAttachment(&attachment, "big.bin", &parameters, 0) != 0) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            state.SkipWithError("append failed");
            break;
        }
        CKV_BufferDataSource body(nullptr, static_cast<int32_t>(text.size()));
        body.Open(WriteMode);
        body.Write(text.data(), static_cast<uint32_t>(text.size()));
        body.Close();
        CountingSink sink;
        if (codec.EncodeMessage(&body, &sink, 0) != 0) {
            state.SkipWithError("encode failed");
            break;
        }
        written = sink.written;
        benchmark::DoNotOptimize(written);
    }
    // Input bytes, not written ones, so the encodings compare on equal terms although base64
    // writes about a third more than it reads.
    state.SetBytesProcessed(state.iterations() * bytes);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["written_MB"] = static_cast<double>(written) / (1024.0 * 1024.0);
    // Linux gives ru_maxrss in KB. It is the high-water mark of the whole process, so a later
    // benchmark never shows less than an earlier one reached.
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ComposeBase64(benchmark::State& state) {
    Compose(state, "1");
}
void BM_ComposeBinary(benchmark::State& state) {
    Compose(state, "4");
}
void BM_Compose8Bit(benchmark::State& state) {
    Compose(state, "3");
}
void BM_ComposeQuotedPrintable(benchmark::State& state) {
    Compose(state, "2");
}
BENCHMARK(BM_ComposeBase64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose8Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeQuotedPrintable)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quorlen::bench::RunBenchmarks(argc, argv, AttachmentFile());
}
