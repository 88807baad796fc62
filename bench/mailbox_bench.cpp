// Reading mailboxes: an mbox of 1 000 to 100 000 generated messages read message by message
// (the time per message stays the same: the reading is linear), and the walk of a Maildir.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_main.h"
#include "mailbox/mailbox_walker.h"
#include "mailbox/mbox_reader.h"

namespace {

namespace fs = std::filesystem;

// Measures two ways into a mailbox on data generated beforehand: draining an mbox through the
// reader, and collecting the sources of a Maildir through the walker. Both benchmarks get their
// messages from one generator and write them below this folder before their timed loops, so file
// creation stays out of the figures. The process id in the name keeps runs at the same time apart,
// and main hands the folder over for removal at the end.
const fs::path kScratch =
    fs::temp_directory_path() / ("quorlen-mailbox-bench-" + std::to_string(::getpid()));

// A message of about 1.5 KB: a header, a paragraph with a quoted "From " line, a signature.
std::string GeneratedMessage(int n) {
    std::string text = "From: sender" + std::to_string(n % 97) +
                       "@example.org\nTo: case@example.org\nSubject: message " + std::to_string(n) +
                       "\nDate: Fri, 01 Jan 2027 10:00:00 +0000\nMessage-ID: <" +
                       std::to_string(n) + "@example.org>\n\n";
    for (int line = 0; line < 20; ++line) {
        text += "A line of the body that a reader would see, line " + std::to_string(line) + ".\n";
    }
    // The ">" keeps this line from starting with "From ", which in an mbox opens the next message.
    text += ">From here on the line was quoted by the writer\n-- \nsender\n";
    return text;
}

const fs::path& Mbox(int messages) {
    static std::map<int, fs::path> made;
    // The lookup inserts an empty path for a count not seen before, and that emptiness means the
    // file is still to be written. Later calls with the same count, such as the library's repeated
    // calls to settle the iterations, reuse the file.
    auto& path = made[messages];
    if (path.empty()) {
        fs::create_directories(kScratch);
        path = kScratch / ("box-" + std::to_string(messages) + ".mbox");
        std::ofstream out(path, std::ios::binary);
        for (int n = 0; n < messages; ++n) {
            // An empty line goes before each separator except the first, so the file starts
            // directly with "From ".
            out << (n == 0 ? "" : "\n") << "From sender@example.org Fri Jan  1 10:00:00 2027\n"
                << GeneratedMessage(n);
        }
    }
    return path;
}

void BM_MboxRead(benchmark::State& state) {
    const auto messages = static_cast<int>(state.range(0));
    const std::string path = Mbox(messages).string();
    int64_t bytes = 0;
    for (auto _ : state) {
        // A new reader for each pass starts again at the first message, so the time includes
        // opening the file.
        quorlen::mailbox::MboxReader reader;
        reader.Open(path);
        std::string message;
        quorlen::mailbox::MboxMessage where;
        int64_t count = 0;
        while (reader.Next(message, where)) {
            ++count;
        }
        benchmark::DoNotOptimize(count);
        bytes += static_cast<int64_t>(fs::file_size(path));
    }
    state.SetItemsProcessed(state.iterations() * messages);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MboxRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MaildirWalk(benchmark::State& state) {
    const fs::path folder = kScratch / "Maildir";
    // The folder outlives a single call of this function, so a repeated call finds "cur" and skips
    // writing the 10000 files again.
    if (!fs::exists(folder / "cur")) {
        fs::create_directories(folder / "new");
        fs::create_directories(folder / "cur");
        for (int n = 0; n < 10000; ++n) {
            // Adding n makes each name unique; ":2,S" is the Maildir suffix for a message already
            // seen.
            std::ofstream(folder / "cur" / (std::to_string(1700000000 + n) + ".x:2,S"))
                << GeneratedMessage(n);
        }
    }
    for (auto _ : state) {
        quorlen::mailbox::MailboxWalker walker(false);
        std::string reason;
        walker.Add(folder.string(), reason);
        benchmark::DoNotOptimize(walker.Sources().size());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MaildirWalk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quorlen::bench::RunBenchmarks(argc, argv, kScratch);
}
