// Opening a large message as the viewer does: the document (raw text and load), the tree, and
// the Raw command that puts the whole raw text into the body pane.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/recording_views.h"
#include "tests/support/temp_files.h"
#include "viewer/body_view_logic.h"
#include "viewer/quorlen_doc.h"
#include "viewer/tree_builder.h"

namespace {

using quorlen::test::PaneRecorder;
using quorlen::test::StatusRecorder;
using quorlen::test::TreeCounter;

// A MIME message of about 50 MB: a short text body and one base64 attachment.
std::string LargeMessage(bool lfOnly) {
    const char* eol = lfOnly ? "\n" : "\r\n";
    std::string message = std::string("MIME-Version: 1.0") + eol + "Subject: large" + eol +
                          "Content-Type: multipart/mixed; boundary=\"B\"" + eol + eol + "--B" +
                          eol + "Content-Type: text/plain" + eol + eol + "hello" + eol + "--B" +
                          eol + "Content-Type: application/octet-stream; name=\"big.bin\"" + eol +
                          "Content-Transfer-Encoding: base64" + eol + eol;
    std::string line(76, 'Q');
    line += eol;
    while (message.size() < 50u * 1024 * 1024) {
        message += line;
    }
    return message + "--B--" + eol;
}

void OpenLargeMessage(benchmark::State& state) {
    bool lfOnly = state.range(0) != 0;
    const quorlen::test::TempFile file(LargeMessage(lfOnly));
    const std::filesystem::path& path = file.Path();
    std::u16string widePath = file.WidePath();
    for (auto _ : state) {
        CQuorlenDoc document;
        StatusRecorder status;
        if (!document.OnOpenDocument(widePath.c_str(), &status)) {
            state.SkipWithError("the message did not open");
            break;
        }
        TreeCounter tree;
        TreeBuilder::OnInitialUpdate(document, tree);
        PaneRecorder pane;
        ViewModeFlags flags;
        BodyViewLogic body(document, pane, status, flags);
        body.OnInitialUpdate();
        body.ShowRaw();
        benchmark::DoNotOptimize(pane.text.data());
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(OpenLargeMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
