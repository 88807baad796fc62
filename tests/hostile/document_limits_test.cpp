// Hostile message files opened as the viewer opens them, and through quorlen-dump with bounds on
// time and peak memory: each gives a defined answer. The large files are made at run time.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "codecs/mime_test_support.h"
#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "fuzz/viewer_walk.h"
#include "hostile_support.h"
#include "tests/support/recording_views.h"
#include "tests/support/run_dump.h"
#include "tests/support/temp_files.h"
#include "viewer/quorlen_doc.h"
#include "viewer/tree_builder.h"

namespace fs = std::filesystem;

namespace {

using hostile::MultipartHead;
using hostile::Repeat;
using quorlen::test::DumpResult;
using quorlen::test::PaneRecorder;
using quorlen::test::RunDump;
using quorlen::test::StatusRecorder;
using quorlen::test::TempDir;
using quorlen::test::TreeCounter;
using quorlen::test::WidePath;
using quorlen::test::WriteWholeFile;

constexpr double kDumpSeconds = quorlen::test::kSanitized ? 60.0 : 20.0;
// The sanitizers keep up to 256 MB of freed memory in quarantine, on top of their own tables.
constexpr long kBaseKilobytes = (quorlen::test::kSanitized ? 512 : 64) * 1024;
// Output is thrown away: the runs are about the answer, the time and the memory.
const quorlen::test::DumpOptions kBoundedDump = [] {
    quorlen::test::DumpOptions options;
    options.seconds = kDumpSeconds;
    options.keepOutput = false;
    return options;
}();

// What the viewer shows of a file: whether it opened, the status line, and once open the tree,
// the attachments and the three readings of the body pane.
struct Shown {
    bool opened = false;
    std::u16string status;
    int32_t treeItems = 0;
    int32_t attachments = 0;
    int32_t firstExtracted = -1;  // the answer of extracting attachment 0
    std::string firstBytes;
    std::u16string text;
    std::u16string raw;
};

Shown OpenAsTheViewerDoes(const fs::path& path) {
    Shown shown;
    CQuorlenDoc document;
    StatusRecorder status;
    shown.opened = document.OnOpenDocument(WidePath(path).c_str(), &status);
    shown.status = status.Last();
    if (!shown.opened) {
        return shown;
    }
    TreeCounter tree;
    PaneRecorder pane;
    const fuzz::PaneTexts texts = fuzz::ShowEveryReading(document, &tree, pane, status);
    shown.treeItems = tree.items;
    if (CKV_Encode* codec = document.message.AttachmentCodec()) {
        shown.attachments = codec->AttachmentCount();
        if (shown.attachments > 0) {
            mimetest::Sink sink;
            shown.firstExtracted = codec->ExtractAttachment(0, &sink, 0);
            shown.firstBytes = sink.bytes;
        }
    }
    shown.text = texts.text;
    shown.raw = texts.raw;
    return shown;
}

std::u16string MessageOf(quorlen::ResultCode code) {
    return CKV_ERR::GetErrorString(code);
}

// quorlen-dump over the file with these arguments before it, bounded in time and in memory as
// the corpus sweep bounds it; answers the exit code.
int DumpWithinBounds(std::vector<std::string> arguments, const fs::path& file) {
    arguments.push_back(file.string());
    const DumpResult run = RunDump(arguments, kBoundedDump);
    std::error_code error;
    const auto size = static_cast<long>(fs::is_regular_file(file, error) ? fs::file_size(file) : 0);
    EXPECT_FALSE(run.killed) << file << " ran past " << kDumpSeconds << " s";
    EXPECT_LE(run.peakKilobytes, 20 * size / 1024 + kBaseKilobytes)
        << file << " used " << run.peakKilobytes << " KB";
    return run.exitStatus;
}

struct Case {
    const char* name;
    std::function<std::string()> make;
    bool opens;
    std::function<void(const Shown&)> check;
};

std::string PlainHead() {
    return "From: a@example.com\r\nSubject: hostile\r\n";
}

std::string TextPart(std::string_view boundary, std::string_view text) {
    return "--" + std::string(boundary) + "\r\nContent-Type: text/plain\r\n\r\n" +
           std::string(text) + "\r\n";
}

std::string DeeplyNested(int depth) {
    std::string message = PlainHead() + MultipartHead("n0");
    for (int i = 0; i < depth; ++i) {
        message += "--n" + std::to_string(i) + "\r\nContent-Type: multipart/mixed; boundary=\"n" +
                   std::to_string(i + 1) + "\"\r\n\r\n";
    }
    std::string innermost = "n";
    innermost += std::to_string(depth);
    message.append(TextPart(innermost, "deep")).append("--").append(innermost).append("--\r\n");
    for (int i = depth - 1; i >= 0; --i) {
        message.append("--n").append(std::to_string(i)).append("--\r\n");
    }
    return message;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"header_line_of_1_MB",
         [] { return PlainHead() + "X-Long: " + std::string(1 << 20, 'a') + "\r\n\r\nbody\r\n"; },
         true,
         [](const Shown& shown) {
             // Lines are read 1000 bytes at a time: the rest of the line becomes records of
             // its own, and the body is still found after the blank line.
             EXPECT_EQ(shown.text, u"body\r\n");
             EXPECT_GT(shown.raw.size(), size_t{1} << 20);
         }},
        {"100000_header_lines_then_a_body",
         [] {
             return PlainHead() + Repeat("Received: by relay.example.com\r\n", 100000) +
                    "\r\nbody\r\n";
         },
         true, [](const Shown& shown) { EXPECT_EQ(shown.text, u"body\r\n"); }},
        {"boundary_of_10000_characters",
         [] {
             const std::string boundary(10000, 'b');
             return PlainHead() + MultipartHead(boundary) + TextPart(boundary, "hello") + "--" +
                    boundary + "--\r\n";
         },
         true,
         [](const Shown& shown) {
             // The delimiter keeps the boundary's first characters, which still split the parts.
             EXPECT_EQ(shown.text, u"hello");
         }},
        {"10000_parts",
         [] {
             std::string message = PlainHead() + MultipartHead("p") + TextPart("p", "the text");
             for (int i = 0; i < 10000; ++i) {
                 message += "--p\r\nContent-Type: application/octet-stream; name=\"f" +
                            std::to_string(i) + ".bin\"\r\n\r\nx\r\n";
             }
             return message + "--p--\r\n";
         },
         true,
         [](const Shown& shown) {
             EXPECT_EQ(shown.attachments, 10000);
             EXPECT_EQ(shown.text, u"the text");
         }},
        {"part_header_of_1_MB_of_folded_lines",
         [] {
             return PlainHead() + MultipartHead("p") + TextPart("p", "the text") +
                    "--p\r\nContent-Type: application/octet-stream;\r\n" +
                    Repeat("\tx-pad=\"" + std::string(60, 'y') + "\";\r\n", (1 << 20) / 70) +
                    "\tname=\"end.bin\"\r\n\r\ndata\r\n--p--\r\n";
         },
         true,
         [](const Shown& shown) {
             EXPECT_EQ(shown.attachments, 1);
             EXPECT_EQ(shown.text, u"the text");
         }},
        {"encoded_word_of_1_MB",
         [] {
             return "From: a@example.com\r\nSubject: =?utf-8?B?" + Repeat("QUJD", 1 << 18) +
                    "?=\r\n\r\nbody\r\n";
         },
         true, [](const Shown& shown) { EXPECT_EQ(shown.text, u"body\r\n"); }},
        {"file_of_NUL_bytes", [] { return std::string(1 << 20, '\0'); }, true,
         [](const Shown& shown) {
             // The raw text ends at the first NUL of each chunk, so nothing shows.
             EXPECT_TRUE(shown.raw.empty());
             EXPECT_EQ(shown.attachments, 0);
         }},
        {"truncated_base64_part",
         [] {
             return PlainHead() + MultipartHead("p") + TextPart("p", "hi") +
                    "--p\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n"
                    "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\nJVBER\r\n--p--\r\n";
         },
         true,
         [](const Shown& shown) {
             // The whole groups decode; the cut-off group ends the bytes without a failure.
             ASSERT_EQ(shown.attachments, 1);
             EXPECT_EQ(shown.firstExtracted, 0);
             EXPECT_EQ(shown.firstBytes.substr(0, 9), "%PDF-1.4\n");
         }},
        {"base64_part_cut_off_with_the_file",
         [] {
             return PlainHead() + MultipartHead("p") + TextPart("p", "hi") +
                    "--p\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n"
                    "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\nJVBER";
         },
         true,
         [](const Shown& shown) {
             // A part the file cuts off before its closing delimiter is still a part.
             EXPECT_EQ(shown.attachments, 1);
             EXPECT_EQ(shown.text, u"hi");
         }},
        {"begin_without_end",
         [] {
             return PlainHead() + "\r\nsee attached\r\nbegin 644 a.bin\r\n" +
                    Repeat("M86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7HP,3(S-#4V-S@Y\r\n", 1000);
         },
         true,
         [](const Shown& shown) {
             EXPECT_EQ(shown.attachments, 0);
             EXPECT_EQ(shown.text.substr(0, 14), u"see attached\r\n");
         }},
        {"1000_nested_multiparts", [] { return DeeplyNested(1000); }, true, nullptr},
    };
    return cases;
}

}  // namespace

class HostileFile : public testing::TestWithParam<size_t> {};

TEST_P(HostileFile, OpensWithADefinedAnswerAndDumpsWithinBounds) {
    const Case& test = Cases()[GetParam()];
    TempDir scratch;
    const fs::path file = scratch.Path() / (std::string(test.name) + ".eml");
    WriteWholeFile(file, test.make());

    const Shown shown = OpenAsTheViewerDoes(file);
    EXPECT_EQ(shown.opened, test.opens);
    if (shown.opened && test.check) {
        test.check(shown);
    }
    const fs::path extracted = scratch.Path() / "extracted";
    fs::create_directories(extracted);
    const int expected = test.opens ? 0 : 1;
    EXPECT_EQ(DumpWithinBounds({"--tree", "--text", "--html", "--raw", "--info", "--extract",
                                extracted.string()},
                               file),
              expected);
    EXPECT_EQ(DumpWithinBounds({"--json"}, file), expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, HostileFile, testing::Range(size_t{0}, Cases().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::string(Cases()[info.param].name);
                         });

TEST(HostileFileSystem, SparseFileOf3GBIsRefusedAtOnce) {
    TempDir scratch;
    const fs::path file = scratch.Path() / "sparse.eml";
    WriteWholeFile(file, PlainHead() + "\r\nbody\r\n");
    std::error_code error;
    fs::resize_file(file, uintmax_t{3} << 30, error);
    if (error) {
        GTEST_SKIP() << "no sparse file of 3 GB here: " << error.message();
    }
    const Shown shown = OpenAsTheViewerDoes(file);
    EXPECT_FALSE(shown.opened);
    EXPECT_EQ(shown.status, MessageOf(quorlen::kCantOpenMessageSource));

    const fs::path extracted = scratch.Path() / "extracted";
    fs::create_directories(extracted);
    const DumpResult run =
        RunDump({"--tree", "--raw", "--extract", extracted.string(), file.string()}, kBoundedDump);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_LE(run.peakKilobytes, kBaseKilobytes);
}

TEST(HostileFileSystem, PipesAndDevicesAreNoMessageFiles) {
    // A FIFO would hold the open until a writer comes, and a device like /dev/zero never ends.
    TempDir scratch;
    const fs::path fifo = scratch.Path() / "pipe.eml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {fifo, fs::path("/dev/zero"), fs::path("/dev/urandom")}) {
        const quorlen::test::ChildEnd run = quorlen::test::RunInChild(
            [&path] {
                const Shown shown = OpenAsTheViewerDoes(path);
                return !shown.opened && shown.status == MessageOf(quorlen::kCantOpenMessageSource)
                           ? 0
                           : 1;
            },
            kDumpSeconds);
        EXPECT_FALSE(run.killed) << path;
        EXPECT_EQ(run.exitStatus, 0) << path;
        EXPECT_LE(run.peakKilobytes, kBaseKilobytes) << path;
    }
}

namespace {

// Opens the file as the viewer does while a watcher runs `change` the moment it is first opened.
// Answers what was shown, or nothing when the watcher could not be set up.
std::optional<Shown> OpenWhileChangedOnFirstOpen(const fs::path& file,
                                                 const std::function<void()>& change) {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0) {
        return std::nullopt;
    }
    if (inotify_add_watch(watch, file.c_str(), IN_OPEN) < 0) {
        close(watch);
        return std::nullopt;
    }
    std::thread remover([&] {
        alignas(inotify_event) char events[4096];
        if (read(watch, events, sizeof events) > 0) {
            change();
        }
    });
    Shown shown = OpenAsTheViewerDoes(file);
    remover.join();
    close(watch);
    return shown;
}

}  // namespace

// The file is read once, and every view, the loader and the codecs work from those bytes: a
// file removed, or replaced by another, the moment the document opens it is shown whole, and
// as one file.
TEST(HostileFileSystem, FileRemovedOrReplacedDuringTheOpenIsShownAsOneFile) {
    const std::string message = PlainHead() + "\r\n" + Repeat("a line of the body\r\n", 4000);
    const std::string other = "Subject: another file\r\n\r\nanother body\r\n";
    TempDir scratch;
    const fs::path file = scratch.Path() / "changing.eml";
    const fs::path replacement = scratch.Path() / "replacement.eml";
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"removed", [&] { ::unlink(file.c_str()); }},
        {"replaced", [&] { ::rename(replacement.c_str(), file.c_str()); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        WriteWholeFile(file, message);
        WriteWholeFile(replacement, other);
        const std::optional<Shown> shown = OpenWhileChangedOnFirstOpen(file, change);
        if (!shown) {
            GTEST_SKIP() << "no inotify here";
        }
        ASSERT_TRUE(shown->opened);
        EXPECT_EQ(shown->raw.size(), message.size());
        EXPECT_EQ(shown->text.find(u"another"), std::u16string::npos);
        EXPECT_NE(shown->text.find(u"a line of the body"), std::u16string::npos);
    }
}
