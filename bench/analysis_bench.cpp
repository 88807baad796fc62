// The offline analysis of the corpus beside what it reads from: the same messages opened as a
// document with their tree built, then analysed (hops, DKIM body hashes, links, attachment
// digests and sniffing). The analysis is to cost less than the open it follows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/message_analysis.h"
#include "tests/support/corpus.h"
#include "tests/support/recording_views.h"
#include "viewer/quorlen_doc.h"
#include "viewer/tree_builder.h"

namespace {

const std::string kWelcome = std::string(QUORLEN_SOURCE_DIR) + "/examples/welcome.eml";

const std::vector<std::string>& Messages() {
    static const std::vector<std::string> messages = quorlen::test::CorpusEmlPathsOr(kWelcome);
    return messages;
}

std::unique_ptr<CQuorlenDoc> Open(const std::string& path) {
    auto document = std::make_unique<CQuorlenDoc>();
    const std::u16string wide(path.begin(), path.end());
    if (!document->OnOpenDocument(wide.c_str(), nullptr)) {
        return nullptr;
    }
    return document;
}

// What every front end does first: open the message and build its tree.
void OpenAndTree(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& path : Messages()) {
            auto document = Open(path);
            if (document) {
                quorlen::test::TreeCounter tree;
                TreeBuilder::Build(document->message, tree);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Messages().size()));
}

// The analysis alone, on messages opened beforehand.
void Analysis(benchmark::State& state) {
    std::vector<std::unique_ptr<CQuorlenDoc>> documents;
    for (const std::string& path : Messages()) {
        if (auto document = Open(path)) {
            documents.push_back(std::move(document));
        }
    }
    const quorlen::analysis::DkimKeys keys;
    for (auto _ : state) {
        for (const auto& document : documents) {
            benchmark::DoNotOptimize(quorlen::analysis::MessageAnalyzer::Analyze(
                document->FileBytes(), document->message, keys));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(documents.size()));
}

BENCHMARK(OpenAndTree)->Unit(benchmark::kMillisecond);
BENCHMARK(Analysis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
