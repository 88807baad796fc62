// Scans a message with a 50 MB base64 attachment and decodes the attachment to a counting sink,
// from a file as the viewer reads it. Reports throughput over the encoded bytes and peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_main.h"
#include "codecs/base64_decoder.h"
#include "codecs/mime_encode.h"
#include "datasource/data_source.h"
#include "datasource/file_data_source.h"
#include "foundation/char_tables.h"
#include "tests/support/data_sources.h"
#include "tests/support/temp_files.h"

namespace {

// Counts decoded bytes. At 57 to a line it takes 919804 lines, which decode to 52428828 bytes, 28
// more than asked for.
constexpr size_t kAttachmentBytes = 50u * 1024 * 1024;

using quorlen::test::CountingSink;

// Writes the message once per process, removed at its end, and answers its path.
const std::filesystem::path& MessageFile() {
    // The path's initializer uses this folder, so it has to be constructed first.
    static const quorlen::test::TempDir folder;
    static const std::filesystem::path path = [] {
        auto file = folder.Path("big.eml");
        std::ofstream out(file, std::ios::binary);
        out << "From: bench@example.com\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=\"bench-boundary\"\r\n\r\n"
               "--bench-boundary\r\nContent-Type: text/plain\r\n\r\nSee the attachment.\r\n"
               "--bench-boundary\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n";
        std::string line;
        uint32_t seed = 1;
        for (size_t done = 0; done < kAttachmentBytes; done += 57) {
            line.clear();
            // 76 characters are 19 full groups of four, so no line needs '=' padding.
            for (int i = 0; i < 76; ++i) {
                seed = seed * 1103515245u + 12345u;
                // The mask keeps the index within the 64 entries of the table. The first seed
                // gives 16838, and 16838 & 63 is 6. Seed and formula are fixed, so each run
                // decodes the same data.
                line += quorlen::kBase64Alphabet[(seed >> 16) & 63];
            }
            out << line << "\r\n";
        }
        out << "--bench-boundary--\r\n";
        // The stream closes as the lambda returns, so the size taken later is that of the finished
        // file.
        return file;
    }();
    return path;
}

void BM_ScanAndDecodeBase64Attachment(benchmark::State& state) {
    const std::string name = MessageFile().string();
    const std::u16string wide(name.begin(), name.end());
    const auto encodedBytes = static_cast<int64_t>(std::filesystem::file_size(MessageFile()));
    uint64_t decoded = 0;
    for (auto _ : state) {
        CKV_FileDataSource source(wide.c_str(), 4096);
        CKV_MimeEncode codec;
        // The text part counts as well, at index 0, so the expected count is 2 and the base64 part
        // is index 1. A scan that finds anything else ends the run before that index is used.
        if (codec.ScanSource(&source) != 0 || codec.AttachmentCount() != 2) {
            state.SkipWithError("scan failed");
            break;
        }
        CountingSink sink;
        codec.ExtractAttachment(1, &sink, 0);
        decoded = sink.written;
        benchmark::DoNotOptimize(decoded);
    }
    // The base is the whole file as read, headers and line ends included, not the smaller decoded
    // size.
    state.SetBytesProcessed(state.iterations() * encodedBytes);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Taken from the last iteration; a figure near 50 shows that the whole attachment came out.
    state.counters["decoded_MB"] = static_cast<double>(decoded) / (1024.0 * 1024.0);
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ScanAndDecodeBase64Attachment)->Unit(benchmark::kMillisecond);

// The decoder alone over 8 MB of 76-character CR LF lines in blocks of 64 KB, with each form of
// group decoding: 0 scalar, 1 SSSE3, 2 AVX2 (the scalar one where the processor lacks it).
void BM_Base64DecoderForm(benchmark::State& state) {
    std::string body;
    uint32_t seed = 7;
    while (body.size() < 8u * 1024 * 1024) {
        for (int i = 0; i < 76; ++i) {
            seed = seed * 1103515245u + 12345u;
            body += quorlen::kBase64Alphabet[(seed >> 16) & 63];
        }
        body += "\r\n";
    }
    const auto form = static_cast<quorlen::codecs::Base64Groups>(state.range(0));
    std::string out;
    for (auto _ : state) {
        quorlen::codecs::Base64Decoder decoder(form);
        out.clear();
        for (size_t at = 0; at < body.size(); at += 65536) {
            decoder.Feed(std::string_view(body).substr(at, 65536), out);
        }
        decoder.Finish(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
    state.SetLabel(quorlen::codecs::HasBase64Form(form) ? "" : "not on this processor");
}
BENCHMARK(BM_Base64DecoderForm)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The argument is evaluated first, so the message is written before the benchmarks start.
    // RunBenchmarks then removes the file, and the static folder goes when the process exits.
    return quorlen::bench::RunBenchmarks(argc, argv, MessageFile());
}
