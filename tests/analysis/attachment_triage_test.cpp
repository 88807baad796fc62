// The names and types of attachments that should make a reader careful.
#include "analysis/attachment_triage.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "datasource/buffer_data_source.h"
#include "foundation/result_codes.h"
#include "foundation/shared_threads.h"
#include "message/message.h"

namespace {

using quorlen::analysis::AttachmentReport;
using quorlen::analysis::AttachmentTriage;

std::set<std::string> Rules(const std::vector<quorlen::analysis::Finding>& findings) {
    std::set<std::string> rules;
    for (const auto& finding : findings) {
        rules.insert(finding.rule);
    }
    return rules;
}

TEST(AttachmentNames, WarnsOfTheShapesThatHideWhatAFileIs) {
    struct Case {
        const char* name;
        std::set<std::string> rules;
    };
    const Case cases[] = {
        {"report.pdf", {}},
        {"archive.tar.gz", {}},
        {"invoice.pdf.exe", {"double-extension", "executable-extension"}},
        {"INVOICE.PDF.SCR", {"double-extension", "executable-extension"}},
        {"setup.exe", {"executable-extension"}},
        {"budget.xlsm", {"macro-enabled"}},
        // U+202E turns "invoice_fdp.exe" into what looks like "invoice_exe.pdf".
        {"invoice_\xE2\x80\xAE"
         "fdp.exe",
         {"name-bidi-override", "executable-extension"}},
        {"statement.pdf                                  .exe",
         {"name-padding", "double-extension", "executable-extension"}},
        {"notes.txt. ", {"name-padding"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules(AttachmentTriage::NameWarnings(c.name)), c.rules) << c.name;
    }
}

TEST(AttachmentTypes, WarnsWhenDeclaredExtensionAndBytesDisagree) {
    struct Case {
        const char* declared;
        const char* extension;
        const char* sniffed;
        std::set<std::string> rules;
    };
    const Case cases[] = {
        {"application/pdf", "application/pdf", "application/pdf", {}},
        // Generic claims and Office containers are no disagreement.
        {"application/octet-stream", "application/pdf", "application/pdf", {}},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         "application/zip",
         {}},
        {"text/html; charset=utf-8", "text/html", "text/plain", {}},
        {"image/jpeg", "image/jpeg", "image/png", {"declared-vs-sniffed", "extension-vs-sniffed"}},
        {"application/pdf",
         "application/x-msdownload",
         "application/x-dosexec",
         {"executable-content", "declared-vs-sniffed", "declared-vs-extension"}},
    };
    for (const Case& c : cases) {
        AttachmentReport report;
        report.declaredType = c.declared;
        report.extensionType = c.extension;
        report.sniffedType = c.sniffed;
        EXPECT_EQ(Rules(AttachmentTriage::TypeWarnings(report)), c.rules) << c.declared;
    }
}

TEST(AttachmentSniff, LibmagicKnowsAProgramAndAPdf) {
    const std::string program = std::string("MZ\x90\0", 4) + std::string(60, '\0') +
                                std::string("PE\0\0", 4) + std::string(200, '\0');
    const std::string sniffed = AttachmentTriage::Sniff(program);
    if (sniffed.empty()) {
        GTEST_SKIP() << "no libmagic database";
    }
    EXPECT_EQ(sniffed, "application/x-dosexec");
    EXPECT_EQ(AttachmentTriage::Sniff("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n"), "application/pdf");
    EXPECT_EQ(AttachmentTriage::Sniff(""), "");
}

std::vector<AttachmentReport> TriageOf(std::string bytes) {
    CKV_Msg message;
    CKV_BufferDataSource source(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(message.LoadMessage(&source), quorlen::kSuccess);
    int32_t omitted = -1;
    std::vector<AttachmentReport> reports = AttachmentTriage::Run(message, omitted);
    EXPECT_EQ(omitted, 0);
    return reports;
}

// Parts of one name and size whose bytes differ each get their own type, when they come again
// in a later message too (answers are remembered by content, never by name or size).
TEST(AttachmentTriageRun, PartsAlikeButForTheirBytesKeepTheirOwnTypes) {
    const std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n";
    std::string gif = "GIF89a\x01\x00\x01\x00\x80\x00\x00";
    gif.resize(pdf.size(), 'A');
    if (AttachmentTriage::Sniff(pdf).empty()) {
        GTEST_SKIP() << "no libmagic database";
    }
    const auto part = [](const std::string& body) {
        return "--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: "
               "binary\r\nContent-Disposition: attachment; filename=\"same.bin\"\r\n\r\n" +
               body + "\r\n";
    };
    const std::string head =
        "From: a@example.com\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    for (int message = 0; message < 2; ++message) {
        const std::vector<AttachmentReport> reports =
            TriageOf(head + part(pdf) + part(gif) + part(pdf) + "--b--\r\n");
        ASSERT_EQ(reports.size(), 3u);
        EXPECT_EQ(reports[0].sniffedType, "application/pdf");
        EXPECT_EQ(reports[1].sniffedType, "image/gif");
        EXPECT_EQ(reports[2].sniffedType, "application/pdf");
        EXPECT_EQ(reports[0].size, reports[1].size);
    }
}

// The parts of a message in the order they are written, every other one a text with a link of
// its own and the rest a PDF.
std::string ManyParts(int parts) {
    const std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n";
    std::string bytes =
        "From: a@example.com\r\nSubject: parts\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    for (int i = 0; i < parts; ++i) {
        const std::string n = std::to_string(i);
        bytes += "--b\r\n";
        if (i % 2 == 0) {
            bytes +=
                "Content-Type: text/plain\r\nContent-Disposition: attachment; filename=\"note-" +
                n + ".txt\"\r\n\r\nsee https://host-" + n + ".example/page\r\n";
        } else {
            bytes +=
                "Content-Type: application/pdf\r\nContent-Disposition: attachment; "
                "filename=\"doc-" +
                n + ".pdf\"\r\n\r\n" + pdf + "\r\n";
        }
    }
    return bytes + "--b--\r\n";
}

void ExpectManyParts(const std::vector<AttachmentReport>& reports, int parts) {
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(parts));
    const bool sniffs = !AttachmentTriage::Sniff("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n").empty();
    for (int i = 0; i < parts; ++i) {
        const AttachmentReport& report = reports[static_cast<std::size_t>(i)];
        const std::string n = std::to_string(i);
        EXPECT_EQ(report.index, i);
        if (i % 2 == 0) {
            EXPECT_EQ(report.name, "note-" + n + ".txt");
            ASSERT_EQ(report.links.size(), 1u) << report.name;
            EXPECT_EQ(report.links[0].href, "https://host-" + n + ".example/page");
            EXPECT_EQ(report.links[0].where, "attachment:" + report.name);
        } else {
            EXPECT_EQ(report.name, "doc-" + n + ".pdf");
            EXPECT_TRUE(report.links.empty()) << report.name;
            if (sniffs) {
                EXPECT_EQ(report.sniffedType, "application/pdf") << report.name;
            }
        }
    }
}

// Enough parts for them to be triaged on several threads of the message's own: each report
// stays the one of its own part, in the order of the parts, with the type and links of its own
// bytes.
TEST(AttachmentTriageRun, ManyPartsComeBackInOrderWithTheirOwnTypesAndLinks) {
    constexpr int kParts = 70;
    ExpectManyParts(TriageOf(ManyParts(kParts)), kParts);
}

// Called from a thread of a set (a batch's), the parts go to the set's other threads, which
// help until told to stop, and come back as on threads of their own.
TEST(AttachmentTriageRun, ManyPartsSharedWithTheThreadsOfASet) {
    constexpr int kParts = 70;
    const std::string bytes = ManyParts(kParts);
    for (unsigned helpers : {0u, 3u}) {
        quorlen::SharedThreads set;
        bool done = false;
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < helpers; ++i) {
            threads.emplace_back([&] {
                const quorlen::SharedThreads::Membership member(set);
                std::unique_lock lock(set.Mutex());
                set.HelpUntil(lock, [&] { return done; });
            });
        }
        std::vector<AttachmentReport> reports;
        {
            const quorlen::SharedThreads::Membership member(set);
            reports = TriageOf(bytes);
        }
        {
            const std::lock_guard lock(set.Mutex());
            done = true;
        }
        set.WakeAll();
        for (std::thread& thread : threads) {
            thread.join();
        }
        ExpectManyParts(reports, kParts);
    }
}

}  // namespace
