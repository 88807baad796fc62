// The names and types of attachments that should make a reader careful.
#include "analysis/attachment_triage.h"

#include <gtest/gtest.h>

#include <set>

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

}  // namespace
