// Whether a loaded message may hold anything the container scan reads: a large plain message is
// then left unread by the scan, so a kind the scan reads must never be answered "no".
#include <gtest/gtest.h>

#include <string>

#include "containers/container_scan.h"
#include "datasource/file_data_source.h"
#include "message/message.h"
#include "tests/support/temp_files.h"

namespace {

using quorlen::containers::ContainerScan;

// `partHeader` describes the second part and must come without a final CR LF, since the encoding
// field is joined on behind it. That part's content is the same short base64 text whatever the
// header claims, so a differing answer can only come from the header.
std::string Mixed(const std::string& partHeader, const std::string& text = "Hello.") {
    return "Subject: s\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n"
           "\r\n--b\r\nContent-Type: text/plain\r\n\r\n" +
           text + "\r\n--b\r\n" + partHeader +
           "\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n--b--\r\n";
}

TEST(ContainerScanMayFind, OnlyPlainMessagesAreAnsweredNo) {
    // application/octet-stream appears on both sides: "a.bin" is answered no, while the three
    // names at the end are answered yes, one of them with its extension in capitals.
    const struct {
        const char* what;
        std::string bytes;
        bool may;
    } cases[] = {
        {"plain text", "Subject: s\r\n\r\nHello.\r\n", false},
        {"a PDF", Mixed("Content-Type: application/pdf; name=\"a.pdf\""), false},
        {"a picture", Mixed("Content-Type: image/png; name=\"a.png\""), false},
        {"an octet stream", Mixed("Content-Type: application/octet-stream; name=\"a.bin\""), false},
        {"a signed message",
         "Subject: s\r\nContent-Type: multipart/signed; protocol=\"application/pkcs7-signature\";"
         " boundary=\"b\"\r\n\r\n--b\r\n\r\nx\r\n--b--\r\n",
         true},
        {"an S/MIME wrapper", "Subject: s\r\nContent-Type: application/pkcs7-mime\r\n\r\nx\r\n",
         true},
        {"an inline OpenPGP block",
         "Subject: s\r\n\r\n-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA256\r\n\r\nx\r\n", true},
        {"a calendar", Mixed("Content-Type: text/calendar; name=\"i.ics\""), true},
        {"a card", Mixed("Content-Type: text/vcard; name=\"c.vcf\""), true},
        {"a message inside", Mixed("Content-Type: message/rfc822"), true},
        // Only its name tells these apart.
        {"a TNEF file by name",
         Mixed("Content-Type: application/octet-stream; name=\"winmail.dat\""), true},
        {"an Outlook item by name",
         Mixed("Content-Type: application/octet-stream; name=\"item.MSG\""), true},
        {"a wrapper by name", Mixed("Content-Type: application/octet-stream; name=\"smime.p7m\""),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file must outlive the source that reads it, and the source is declared before the
        // message loaded from it; destruction runs in reverse, so the message goes first.
        quorlen::test::TempFile file(c.bytes);
        CKV_FileDataSource source(file.WidePath().c_str(), 4096);
        CKV_Msg message;
        // A failed load ends the whole test here, because the answer for a message that was not
        // loaded would mean nothing.
        ASSERT_EQ(message.LoadMessage(&source), 0);
        EXPECT_EQ(ContainerScan::MayFindAnyIn(message), c.may);
    }
}

}  // namespace
