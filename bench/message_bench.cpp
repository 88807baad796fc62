// Loads of whole messages through the file data source, and code-page conversion of raw text.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/bench_messages.h"
#include "datasource/file_data_source.h"
#include "message/message.h"
#include "platform/code_page.h"
#include "tests/support/temp_files.h"

namespace {

using quorlen::bench::RandomBytes;
using quorlen::bench::Uuencode;

// A temporary directory for the generated messages, removed at exit.
const std::filesystem::path& BenchDir() {
    static const quorlen::test::TempDir directory;
    // With an empty path, BenchDir() / name would be a bare relative name and the messages would
    // land in the current folder, so the run stops here.
    if (directory.Path().empty()) {
        std::abort();
    }
    return directory.Path();
}

// Packs three bytes into 24 bits and takes four 6-bit indexes from the top down. Bytes 1, 2, 3
// give the indexes 0, 16, 8, 3 and so "AQID"; a lone byte 1 gives "AQ==", since missing bytes
// count as zero bits and their places get '='.
std::string Base64(const std::string& bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= static_cast<uint8_t>(bytes[i + 2]);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
        // 76 characters are 19 groups, 57 input bytes, to a line.
        if ((column += 4) == 76) {
            out += "\r\n";
            column = 0;
        }
    }
    // Ends the last, shorter line, so that the boundary the caller appends starts a line of its
    // own.
    return out + "\r\n";
}

// Appends whole pairs of lines until the size is reached, so the result may run over by less than
// one pair. The '=' that ends the first line is a soft break, which joins it to the second when
// decoded.
std::string QuotedPrintableLines(std::size_t size) {
    std::string out;
    while (out.size() < size) {
        out += "Gr=FC=DFe aus K=F6ln, eine Zeile Text mit Umlauten und einem weichen Umbruch=\r\n";
        out += "am Ende.\r\n";
    }
    return out;
}

// The message file, generated on first use; the generated text is gone before any load runs.
std::filesystem::path MessageFile(const std::string& name, std::string (*generate)()) {
    const auto path = BenchDir() / name;
    // The library may call a benchmark function several times while it settles the iteration
    // count, and the later calls find the file here. Two generators must not share a name, or the
    // second would measure the first one's message.
    if (!std::filesystem::exists(path)) {
        std::ofstream(path, std::ios::binary) << generate();
    }
    return path;
}

std::string ManyHeaders() {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += i % 3 == 0   ? "Received: from relay" + std::to_string(i) + ".example.org\r\n"
                : i % 3 == 1 ? "X-Trace-" + std::to_string(i) + ": value\r\n"
                             : "\tcontinued line of a folded field\r\n";
    }
    return text + "\r\nbody\r\n";
}

std::string PlainBody120K() {
    std::string text = "Subject: plain\r\n\r\n";
    // The size counts the header too; the text stops at the first whole line at or past 122880
    // bytes.
    while (text.size() < 120 * 1024) {
        text += "A plain body line of ordinary length, as most messages have them.\r\n";
    }
    return text;
}

// Both alternatives hold at least 30 KB of encoded text, which together make the 60K of the
// benchmark's name.
std::string QuotedPrintableAlternative() {
    return "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"qb\"\r\n\r\n"
           "--qb\r\nContent-Type: text/plain; charset=\"iso-8859-1\"\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
           QuotedPrintableLines(30 * 1024) +
           "\r\n--qb\r\nContent-Type: text/html; charset=\"iso-8859-1\"\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n\r\n<p>" +
           QuotedPrintableLines(30 * 1024) + "</p>\r\n--qb--\r\n";
}

std::string Base64Attachment10M() {
    return "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"bb\"\r\n\r\n"
           "--bb\r\nContent-Type: text/plain\r\n\r\nSee the attachment.\r\n"
           "--bb\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           Base64(RandomBytes(10 * 1024 * 1024)) + "--bb--\r\n";
}

std::string Uuencoded5M() {
    return "Subject: a file\r\n\r\nThe file follows.\r\n\r\n" +
           Uuencode(RandomBytes(5 * 1024 * 1024));
}

// The kernel's high-water mark of resident memory, reset before each measured loop so that
// generating the input doesn't count.
void ResetPeakRss() {
    // Trimming comes first: it returns freed heap pages to the kernel. Writing 5 to clear_refs
    // then sets the peak to the memory now resident, which would still include those pages if the
    // order were turned round.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

long PeakRssKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The line reads "VmHWM:", blanks, then a number in kB. Skipping 6 characters passes the
        // label, and strtol skips the blanks itself. Without such a line the answer is 0.
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

// Times LoadMessage alone on a file that exists already: the callers' MessageFile argument is
// evaluated before this function starts, so generation falls outside both the timing and the reset
// peak.
void LoadLoop(benchmark::State& state, const std::filesystem::path& path) {
    const std::string narrow = path.string();
    const std::u16string wide(narrow.begin(), narrow.end());
    // One message object serves all iterations while the source is new each time, so every load
    // after the first meets the state the previous one left.
    CKV_Msg message;
    ResetPeakRss();
    for (auto _ : state) {
        CKV_FileDataSource source(wide.c_str(), 4096);
        const int32_t result = message.LoadMessage(&source);
        benchmark::DoNotOptimize(result);
        if (result != 0) {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());  // loads per second
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
    // Read right after the loop, so it covers the loads since the reset above, unlike a figure for
    // the whole life of the process.
    state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}

void BM_Load2000HeaderLines(benchmark::State& state) {
    LoadLoop(state, MessageFile("headers.eml", ManyHeaders));
}
void BM_LoadPlainBody120K(benchmark::State& state) {
    LoadLoop(state, MessageFile("plain.eml", PlainBody120K));
}
void BM_LoadQuotedPrintableAlternative60K(benchmark::State& state) {
    LoadLoop(state, MessageFile("qp.eml", QuotedPrintableAlternative));
}
void BM_LoadBase64Attachment10M(benchmark::State& state) {
    LoadLoop(state, MessageFile("base64.eml", Base64Attachment10M));
}
void BM_LoadUuencoded5M(benchmark::State& state) {
    LoadLoop(state, MessageFile("uu.eml", Uuencoded5M));
}

// The document's raw text: the whole file in chunks of 2046 bytes.
void ConvertLoop(benchmark::State& state, uint32_t codePage, const std::string& text) {
    for (auto _ : state) {
        std::u16string out;
        // In the three code pages used here, valid text never gives more UTF-16 units than it has
        // bytes, so this room is enough and regrowth stays out of the timing.
        out.reserve(text.size());
        // The last chunk is whatever remains: for 5000 bytes the calls get 2046, 2046 and 908. An
        // empty text makes no call.
        for (std::size_t i = 0; i < text.size(); i += 2046) {
            platform::AppendMultiByteAsWide(
                codePage,
                std::string_view(text).substr(i, std::min<std::size_t>(2046, text.size() - i)),
                out);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_RawText1252(benchmark::State& state) {
    // The text is built once as an argument, before the timed loop. It is converted as it stands,
    // with its =FC escapes, so this input is pure ASCII.
    ConvertLoop(state, 1252, QuotedPrintableLines(8 * 1024 * 1024));
}
// Cyrillic in KOI8-R: words of bytes above 0x7F between ASCII blanks and punctuation.
void BM_RawTextKoi8r(benchmark::State& state) {
    const std::string words = "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2 \xC9 \xD7\xD3\xC5\xCD.\r\n";
    std::string text;
    while (text.size() < 8 * 1024 * 1024) {
        text += words;
    }
    ConvertLoop(state, 20866, text);
}
void BM_RawTextUtf8(benchmark::State& state) {
    std::string text;
    while (text.size() < 8 * 1024 * 1024) {
        // Mixes sequences of one, two and three bytes: ASCII, then umlauts and Cyrillic, then
        // Japanese and the dash.
        text += "Grüße, мир, 日本語 — mixed text\r\n";
    }
    ConvertLoop(state, 65001, text);
}

}  // namespace

BENCHMARK(BM_Load2000HeaderLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPlainBody120K)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadQuotedPrintableAlternative60K)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadUuencoded5M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBase64Attachment10M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawText1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTextKoi8r)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTextUtf8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
