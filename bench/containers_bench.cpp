// The container scan every opened message now goes through: a plain multipart message with a
// 1 MB attachment (the walk alone), a detached S/MIME signature over a 1 MB part (the walk and
// the check), a 5 MB winmail.dat and an invitation. Reports throughput over the message bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "containers/container_scan.h"
#include "datasource/buffer_data_source.h"
#include "tests/containers/container_messages.h"
#include "tests/containers/smime_fixture.h"
#include "tests/containers/tnef_writer.h"
#include "tests/support/recording_views.h"
#include "viewer/tree_builder.h"

namespace {

using quorlen::containers::ContainerScan;
using quorlen::containers::SmimeReader;

std::string Bytes(size_t size) {
    std::string bytes;
    bytes.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>((i * 2654435761u) >> 13));
    }
    return bytes;
}

std::string PlainMessage() {
    return "Subject: plain\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; "
           "boundary=b\r\n\r\n"
           "--b\r\nContent-Type: text/plain\r\n\r\nHello.\r\n--b\r\n"
           "Content-Type: application/octet-stream; name=a.bin\r\nContent-Transfer-Encoding: "
           "base64\r\n\r\n" +
           quorlen::test::Base64Lines(Bytes(1 << 20)) + "--b--\r\n";
}

std::string SignedMessage() {
    static const quorlen::test::SmimeSigner signer;
    const std::string part =
        "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        quorlen::test::Base64Lines(Bytes(1 << 20));
    return quorlen::test::DetachedMessage(part, signer.Sign(part, false));
}

std::string WinmailMessage() {
    quorlen::test::TnefWriter writer;
    for (int i = 0; i < 5; ++i) {
        writer.Attachment("FILE~1.BIN", Bytes(1 << 20),
                          "File number " + std::to_string(i) + ".bin");
    }
    return "Subject: winmail\r\nMIME-Version: 1.0\r\nContent-Type: application/ms-tnef\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           quorlen::test::Base64Lines(writer.Bytes());
}

std::string Invitation() {
    return "Subject: invite\r\nContent-Type: text/calendar; "
           "method=REQUEST\r\n\r\nBEGIN:VCALENDAR\r\n"
           "METHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTART:20270105T140000Z\r\n"
           "DTEND:20270105T150000Z\r\nSUMMARY:Planning\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n"
           "ATTENDEE;PARTSTAT=ACCEPTED;CN=A:mailto:a@example.org\r\nEND:VEVENT\r\nEND:"
           "VCALENDAR\r\n";
}

void Scan(benchmark::State& state, const std::string& message) {
    const SmimeReader reader;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ContainerScan(reader).Scan(message));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(message.size()));
}

void BM_ScanPlainMultipart(benchmark::State& state) {
    static const std::string message = PlainMessage();
    Scan(state, message);
}
void BM_ScanSmimeDetached(benchmark::State& state) {
    static const std::string message = SignedMessage();
    Scan(state, message);
}
void BM_ScanWinmailDat(benchmark::State& state) {
    static const std::string message = WinmailMessage();
    Scan(state, message);
}
void BM_ScanInvitation(benchmark::State& state) {
    static const std::string message = Invitation();
    Scan(state, message);
}

// The structure tree of the 5 MB winmail.dat forwarded three deep: with its containers opened
// (every inner file decoded and kept, as the viewer and --tree build it) and without.
void BM_TreeOfForwardedWinmail(benchmark::State& state) {
    // The source reads the bytes in place, a terminator after them.
    static std::string message = quorlen::test::Forwarded(WinmailMessage(), 3) + '\0';
    const auto length = static_cast<int32_t>(message.size() - 1);
    TreeBuilder::Options options;
    options.containers = state.range(0) != 0;
    std::vector<InnerFile> files;
    options.files = &files;
    for (auto _ : state) {
        CKV_Msg parsed;
        CKV_BufferDataSource source(message.data(), length);
        parsed.LoadMessage(&source);
        quorlen::test::TreeRecorder tree;
        files.clear();
        TreeBuilder::Build(parsed, tree, options);
        benchmark::DoNotOptimize(tree.inserts.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(message.size()));
}

BENCHMARK(BM_TreeOfForwardedWinmail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanPlainMultipart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanSmimeDetached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWinmailDat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanInvitation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
