// Listing a mailbox for the viewer: the summaries (sender, subject, date, size, attachment mark)
// of a generated mbox of 10 000 messages, one in ten with an attachment, and of a Maildir of
// 2 000 files.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_main.h"
#include "viewer/message_list.h"

namespace {

namespace fs = std::filesystem;

// Times the building of message summaries from the two mailbox forms, an mbox file and a Maildir
// folder. Each benchmark makes its mailbox once, on its first call, and passes the path to a
// shared loop that opens a new list and reads it to the end. The rows handed to the callback are
// what the rate is based on. Everything is written below this folder, named by process id, which
// main has removed after the runs.
const fs::path kScratch =
    fs::temp_directory_path() / ("quorlen-message-list-bench-" + std::to_string(::getpid()));

// About 1 KB: a header, a paragraph, and in one message of ten a small attachment.
std::string GeneratedMessage(int n) {
    // The encoded word makes each subject need decoding: message 7 reads "Réunion 7". The minute
    // runs from 10 to 59 and so keeps two digits: n = 49 gives 59, n = 50 gives 10 again.
    std::string text = "From: Sender " + std::to_string(n % 97) + " <sender" +
                       std::to_string(n % 97) + "@example.org>\nTo: case@example.org\nSubject: " +
                       "=?UTF-8?Q?R=C3=A9union?= " + std::to_string(n) +
                       "\nDate: Fri, 01 Jan 2027 10:" + std::to_string(10 + n % 50) +
                       ":00 +0000\nMessage-ID: <" + std::to_string(n) + "@example.org>\n";
    std::string body;
    for (int line = 0; line < 12; ++line) {
        body += "A line of the body that a reader would see, line " + std::to_string(line) + ".\n";
    }
    // Numbers divisible by ten go on to the multipart form, so 10000 messages hold 1000
    // attachments. The header text still lacks its closing empty line here, which lets the MIME
    // fields be added below.
    if (n % 10 != 0) {
        return text + "\n" + body;
    }
    return text + "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n" +
           "Content-Type: text/plain\n\n" + body + "--b\nContent-Type: application/pdf\n" +
           "Content-Disposition: attachment; filename=\"plan.pdf\"\n" +
           "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n--b--\n";
}

fs::path MakeMbox(int messages) {
    fs::create_directories(kScratch);
    const fs::path path = kScratch / ("box-" + std::to_string(messages) + ".mbox");
    std::ofstream out(path, std::ios::binary);
    for (int n = 0; n < messages; ++n) {
        out << (n == 0 ? "" : "\n") << "From sender@example.org Fri Jan  1 10:00:00 2027\n"
            << GeneratedMessage(n);
    }
    return path;
}

fs::path MakeMaildir(int messages) {
    const fs::path folder = kScratch / "Maildir";
    fs::create_directories(folder / "cur");
    fs::create_directories(folder / "new");
    fs::create_directories(folder / "tmp");
    for (int n = 0; n < messages; ++n) {
        // The temporary stream closes at the end of the statement, so no more than one message
        // file is open at a time.
        std::ofstream(folder / "cur" / (std::to_string(1700000000 + n) + ".bench:2,S"),
                      std::ios::binary)
            << GeneratedMessage(n);
    }
    return folder;
}

void List(benchmark::State& state, const fs::path& path) {
    // Counts over all iterations and chunks, so it is reported below without multiplying by the
    // iterations.
    int64_t rows = 0;
    for (auto _ : state) {
        MessageList list;
        std::string reason;
        list.Open(path.string(), reason);
        // Stays false, so the read is never asked to stop early.
        const std::atomic<bool> stop{false};
        list.Read(
            [&](std::vector<MessageSummary>&& chunk, size_t, size_t) { rows += chunk.size(); },
            stop);
    }
    state.SetItemsProcessed(rows);
}

void BM_ListMbox10000(benchmark::State& state) {
    // Being static, the mbox is written on the first call only, before the timed loop.
    static const fs::path path = MakeMbox(10000);
    List(state, path);
}
BENCHMARK(BM_ListMbox10000)->Unit(benchmark::kMillisecond);

void BM_ListMaildir2000(benchmark::State& state) {
    static const fs::path path = MakeMaildir(2000);
    List(state, path);
}
BENCHMARK(BM_ListMaildir2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quorlen::bench::RunBenchmarks(argc, argv, kScratch);
}
