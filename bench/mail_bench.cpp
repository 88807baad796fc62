// quorlen::Message as another program uses it: open a message, read its Subject and list its
// attachments, beside the document the viewer opens for the same file, so that the price of the
// API's whole fields and UTF-8 texts over the loader shows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mail/message.h"
#include "tests/support/corpus.h"
#include "tests/support/recording_views.h"
#include "viewer/quorlen_doc.h"

namespace {

const std::string kWelcome = std::string(QUORLEN_SOURCE_DIR) + "/examples/welcome.eml";

// The corpus of real messages, or the welcome message alone without one.
const std::vector<std::string>& Messages() {
    static const std::vector<std::string> messages = quorlen::test::CorpusEmlPathsOr(kWelcome);
    return messages;
}

// Open, Subject, attachment names: the task of the first example of docs/library.md.
void MessageSubjectAndAttachments(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& path : Messages()) {
            auto message = quorlen::Message::Open(path);
            if (!message) {
                continue;
            }
            std::string subject = message->Header("Subject").value_or("");
            benchmark::DoNotOptimize(subject);
            for (const quorlen::Attachment& attachment : message->Attachments()) {
                bytes += attachment.Name().size();
            }
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Messages().size()));
}

// The same files opened as the viewer's document: the load alone.
void DocumentOpen(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& path : Messages()) {
            std::u16string wide(path.begin(), path.end());
            CQuorlenDoc document;
            quorlen::test::StatusRecorder status;
            benchmark::DoNotOptimize(document.OnOpenDocument(wide.c_str(), &status));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Messages().size()));
}

}  // namespace

BENCHMARK(MessageSubjectAndAttachments)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentOpen)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
