// Opening a message as the viewer does: the document (raw text and load), the tree, and the
// Raw command that puts the whole raw text into the body pane; and the whole view of a message
// as quorlen-dump gives it (tree, text, HTML, every attachment decoded).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/bench_messages.h"
#include "platform/code_page.h"
#include "tests/support/data_sources.h"
#include "tests/support/recording_views.h"
#include "tests/support/temp_files.h"
#include "viewer/body_view_logic.h"
#include "viewer/long_text.h"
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

// A document opened as a window opens it: the tree built, the body pane given its first text.
struct OpenedWindow {
    CQuorlenDoc document;
    StatusRecorder status;
    TreeCounter tree;
    PaneRecorder pane;
    ViewModeFlags flags;
    std::optional<BodyViewLogic> body;

    bool Open(const std::u16string& path) {
        if (!document.OnOpenDocument(path.c_str(), &status)) {
            return false;
        }
        TreeBuilder::OnInitialUpdate(document, tree);
        body.emplace(document, pane, status, flags);
        body->OnInitialUpdate();
        return true;
    }
};

void OpenLargeMessage(benchmark::State& state) {
    bool lfOnly = state.range(0) != 0;
    const quorlen::test::TempFile file(LargeMessage(lfOnly));
    const std::filesystem::path& path = file.Path();
    std::u16string widePath = file.WidePath();
    for (auto _ : state) {
        OpenedWindow window;
        if (!window.Open(widePath)) {
            state.SkipWithError("the message did not open");
            break;
        }
        window.body->ShowRaw();
        benchmark::DoNotOptimize(window.pane.text.data());
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(OpenLargeMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The Raw view's model over the file's bytes of the 50 MB message: the index of line starts made
// (what the first switch to Raw waits for), a screen of lines read in UTF-8 (what a paint reads),
// and a find's pass over every line to the last.
void RawLineIndex(benchmark::State& state) {
    const std::string message = LargeMessage(false);
    for (auto _ : state) {
        const LongText text = LongText::OfBytes(message, platform::kCpUtf8);
        benchmark::DoNotOptimize(text.LineCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(message.size()));
}
void RawScreenOfLines(benchmark::State& state) {
    const std::string message = LargeMessage(false);
    const LongText text = LongText::OfBytes(message, platform::kCpUtf8);
    for (auto _ : state) {
        size_t units = 0;
        for (size_t line = text.LineCount() / 2; line < text.LineCount() / 2 + 60; ++line) {
            units += text.Shown(line, 4096).text.size();
        }
        benchmark::DoNotOptimize(units);
    }
}
void RawFindToTheEnd(benchmark::State& state) {
    const std::string message = LargeMessage(false);
    const LongText text = LongText::OfBytes(message, platform::kCpUtf8);
    for (auto _ : state) {
        size_t found = 0;
        for (size_t line = 0; line < text.LineCount(); ++line) {
            if (text.LineMayHold(line, "--b--")) {
                found = line;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(message.size()));
}
BENCHMARK(RawLineIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(RawScreenOfLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawFindToTheEnd)->Unit(benchmark::kMillisecond);

// About 2000 header lines: folded Received fields, custom fields (some folded, some encoded
// words), then a short body.
std::string HeadersHeavy() {
    std::string text =
        "Message-ID: <1@example.org>\r\nDate: Mon, 6 Jan 2025 09:15:00 +0100\r\n"
        "From: =?utf-8?Q?J=C3=BCrgen?= <j@example.de>\r\nTo: Bob <bob@example.net>\r\n"
        "Subject: =?utf-8?B?w5xiZXJwcsO8ZnVuZw==?=\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=\"utf-8\"\r\n";
    for (int i = 0; i < 150; ++i) {
        const std::string n = std::to_string(i);
        text += "Received: from relay" + n + ".example.net (relay" + n + ".example.net)\r\n";
        text += "\tby relay" + n + ".example.org (Postfix) with ESMTPS id " + n + "\r\n";
        text += "\tfor <bob@example.net>; Mon, 6 Jan 2025 00:00:00 +0000 (UTC)\r\n";
    }
    for (int i = 0; i < 1500; ++i) {
        const std::string n = std::to_string(10000 + i).substr(1);
        if (i % 10 == 3) {
            text += "X-Folded-" + n + ": first part of a long folded value,\r\n";
            text += "\tsecond part of value " + n + "\r\n";
        } else if (i % 10 == 7) {
            text += "X-Encoded-" + n + ": =?utf-8?Q?Gr=C3=BC=C3=9Fe_" + n + "?=\r\n";
        } else {
            text += "X-Custom-" + n + ": value " + n + " token 7FA8DF5A9CD825EC\r\n";
        }
    }
    return text + "\r\nA short body.\r\n";
}

std::string Uuencoded5M() {
    return "Subject: a file\r\n\r\nThe file follows.\r\n\r\n" +
           quorlen::bench::Uuencode(quorlen::bench::RandomBytes(5 * 1024 * 1024));
}

// Open, tree, text, HTML, and every attachment of the tree's codec decoded into a sink.
void ViewWholeMessage(benchmark::State& state, const std::string& message) {
    const quorlen::test::TempFile file(message);
    const std::u16string widePath = file.WidePath();
    for (auto _ : state) {
        OpenedWindow window;
        if (!window.Open(widePath)) {
            state.SkipWithError("the message did not open");
            break;
        }
        window.body->ShowTextBody();
        window.body->ShowHtmlBody();
        quorlen::test::CountingSink sink;
        if (CKV_Encode* codec = window.document.message.AttachmentCodec()) {
            for (int32_t i = 0; i < codec->AttachmentCount(); ++i) {
                codec->ExtractAttachment(i, &sink, 0);
            }
        }
        benchmark::DoNotOptimize(sink.written);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(message.size()));
}

void ViewHeadersHeavy(benchmark::State& state) {
    ViewWholeMessage(state, HeadersHeavy());
}
void ViewUuencoded5M(benchmark::State& state) {
    ViewWholeMessage(state, Uuencoded5M());
}
BENCHMARK(ViewHeadersHeavy)->Unit(benchmark::kMicrosecond);
BENCHMARK(ViewUuencoded5M)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
