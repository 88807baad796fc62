/*
 * Checks how SmimeReader judges S/MIME data, first directly and then through ContainerScan on
 * whole messages. The tests sign or encrypt a small MIME part with a test certificate, hand the
 * DER to CheckDetached or Open, and read the verdict from a SecurityReport. The signature over the
 * bytes and the trust in the certificate are reported apart, so a good signature can stand beside
 * an untrusted chain. A trust store is given when the reader is constructed, while a decryption
 * key has to be set before the Open or Scan that needs it.
 */
#include "containers/smime_reader.h"

#include <gtest/gtest.h>

#include "containers/container_scan.h"
#include "containers/smime_fixture.h"
#include "support/temp_files.h"

namespace quorlen::containers {
namespace {

using test::SmimeSigner;

// A whole MIME entity, because a signature covers the part's headers as well as its text.
constexpr std::string_view kPart =
    "Content-Type: text/plain; charset=utf-8\r\n\r\nThe signed text.\r\n";

// One signer for the suite: making a key takes longer than every check together.
const SmimeSigner& Signer() {
    static const SmimeSigner signer;
    return signer;
}

// The reader is given no trust store, so nothing vouches for the self-signed certificate: the
// chain fails while the signature, checked with the key in that certificate, is good.
TEST(SmimeDetached, GoodSignatureByAnUntrustedSelfSignedCertificate) {
    const SecurityReport report = SmimeReader().CheckDetached(kPart, Signer().Sign(kPart, false));
    EXPECT_EQ(report.kind, "smime");
    EXPECT_EQ(report.signature, "good");
    EXPECT_EQ(report.chain, "not trusted");
    EXPECT_NE(report.chainReason.find("self-signed"), std::string::npos) << report.chainReason;
    ASSERT_TRUE(report.hasSigner);
    EXPECT_EQ(report.signer.subject, "CN=Signer Test,emailAddress=signer@example.org");
    EXPECT_EQ(report.signer.issuer, report.signer.subject);
    EXPECT_EQ(report.signer.serial, "1234ABCD");
    EXPECT_EQ(report.signer.email, "signer@example.org");
    EXPECT_LT(report.signer.notBefore, report.signer.notAfter);
    EXPECT_EQ(report.signer.notAfter.size(), std::string("2027-02-01T00:00:00Z").size());
    EXPECT_FALSE(report.encrypted);
    EXPECT_NE(report.Statement().find("Signed by Signer Test <signer@example.org>: the "
                                      "signature is good, but the certificate is not trusted"),
              std::string::npos)
        << report.Statement();
}

TEST(SmimeDetached, WhatTheSignatureCovers) {
    const std::string signature = Signer().Sign(kPart, false);
    struct Case {
        const char* why;
        std::string signedBytes;
        const char* signature;
    };
    const Case cases[] = {
        {"one byte of the text changed",
         "Content-Type: text/plain; charset=utf-8\r\n\r\nThe signed test.\r\n", "bad"},
        {"a header of the part changed",
         "Content-Type: text/plain; charset=latin1\r\n\r\nThe signed text.\r\n", "bad"},
        {"a line end dropped", "Content-Type: text/plain; charset=utf-8\r\n\r\nThe signed text.",
         "bad"},
        // A file stored with LF line ends was signed in CR LF form: it still holds.
        {"stored with LF alone", "Content-Type: text/plain; charset=utf-8\n\nThe signed text.\n",
         "good"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SmimeReader().CheckDetached(c.signedBytes, signature).signature, c.signature)
            << c.why;
    }
}

// Input that cannot be parsed is reported as bad, not as unsigned. Since no certificate was found
// there is no signer, and the chain stays "not checked", which differs from "not trusted".
TEST(SmimeDetached, ASignatureThatIsNoSignatureIsBad) {
    for (const std::string_view garbage : {std::string_view(), std::string_view("\x30\x82\xff\xff"),
                                           std::string_view("not DER at all")}) {
        const SecurityReport report = SmimeReader().CheckDetached(kPart, garbage);
        EXPECT_EQ(report.signature, "bad");
        EXPECT_FALSE(report.hasSigner);
        EXPECT_EQ(report.chain, "not checked");
    }
    // Enveloped data in the signature's place is no signature either.
    EXPECT_EQ(SmimeReader().CheckDetached(kPart, Signer().EncryptTo(kPart)).signature, "bad");
}

TEST(SmimeChain, TrustedWhenTheStoreHoldsTheCertificateAndNotWhenItHasExpired) {
    test::TempDir dir;
    // Both ends of the validity period lie before now, so the certificate has lapsed although its
    // key still makes a signature that verifies.
    const SmimeSigner expired(-60, -30);
    const auto current = dir.Write("current.pem", Signer().CertificatePem());
    // The expired certificate gets a store of its own. With the certificate present there, the
    // dates are what is left to fail, so the reason must name the expiry and not a missing issuer.
    const auto old = dir.Write("expired.pem", expired.CertificatePem());

    const SecurityReport trusted =
        SmimeReader(current.string()).CheckDetached(kPart, Signer().Sign(kPart, false));
    EXPECT_EQ(trusted.signature, "good");
    EXPECT_EQ(trusted.chain, "trusted");
    EXPECT_NE(trusted.Statement().find("the certificate is trusted"), std::string::npos);

    // The signature over the content holds; the certificate does not.
    const SecurityReport lapsed =
        SmimeReader(old.string()).CheckDetached(kPart, expired.Sign(kPart, false));
    EXPECT_EQ(lapsed.signature, "good");
    EXPECT_EQ(lapsed.chain, "not trusted");
    EXPECT_NE(lapsed.chainReason.find("expired"), std::string::npos) << lapsed.chainReason;

    // A store that cannot be read trusts nothing and says so.
    const SecurityReport unread = SmimeReader(dir.Path("missing.pem").string())
                                      .CheckDetached(kPart, Signer().Sign(kPart, false));
    EXPECT_EQ(unread.chain, "not checked");
}

TEST(SmimeOpaque, TheContentComesOutWithTheSignature) {
    // The second argument of Sign puts the content inside the signature, so Open needs no separate
    // part and hands the content back, headers included.
    const SmimeReader::Opened opened = SmimeReader().Open(Signer().Sign(kPart, true));
    EXPECT_EQ(opened.report.signature, "good");
    EXPECT_TRUE(opened.report.opaque);
    EXPECT_FALSE(opened.report.encrypted);
    ASSERT_TRUE(opened.content);
    EXPECT_EQ(*opened.content, kPart);
}

TEST(SmimeOpaque, AChangedByteGivesBadAndStillShowsTheContent) {
    std::string der = Signer().Sign(kPart, true);
    // Signed data is not encrypted, so the text can be found in the DER as it stands. Swapping one
    // byte for another keeps the DER lengths right, so the structure still parses and only the
    // digest no longer matches.
    const size_t at = der.find("signed text");
    ASSERT_NE(at, std::string::npos);
    der[at] = 'S';
    const SmimeReader::Opened opened = SmimeReader().Open(der);
    EXPECT_EQ(opened.report.signature, "bad");
    ASSERT_TRUE(opened.content);
    EXPECT_NE(opened.content->find("The Signed text."), std::string::npos);
}

TEST(SmimeEnveloped, RecipientsListedAndOpenedOnlyWithTheRightKey) {
    test::TempDir dir;
    const std::string envelope = Signer().EncryptTo(kPart);
    const auto keyFile =
        dir.Write("key.pem", Signer().KeyPem("secret") + Signer().CertificatePem());
    const SmimeSigner stranger(-1, 30, "Someone Else");
    const auto otherFile = dir.Write("other.pem", stranger.KeyPem("") + stranger.CertificatePem());

    SmimeReader reader;
    // No key has been set yet. The recipients can still be listed because an envelope names them
    // outside its encrypted content, here by the serial number and the name in the certificate.
    const SmimeReader::Opened closed = reader.Open(envelope);
    EXPECT_TRUE(closed.report.encrypted);
    EXPECT_TRUE(closed.report.signature.empty());  // never shown as signed
    ASSERT_EQ(closed.report.recipients.size(), 1u);
    EXPECT_NE(closed.report.recipients[0].find("1234ABCD"), std::string::npos);
    EXPECT_NE(closed.report.recipients[0].find("CN=Signer Test"), std::string::npos);
    EXPECT_FALSE(closed.report.decrypted);
    EXPECT_FALSE(closed.content);
    EXPECT_EQ(closed.report.Statement(), "Encrypted to 1 recipient: not decrypted (no key given).");

    struct Case {
        const char* why;
        std::string file;
        std::string password;
        bool opens;
    };
    const Case cases[] = {
        {"the recipient's key and password", keyFile.string(), "secret", true},
        {"the wrong password", keyFile.string(), "guess", false},
        {"another person's key", otherFile.string(), "", false},
        {"no such file", dir.Path("none.pem").string(), "", false},
    };
    // The same reader goes through the cases, so each call must replace the key set before it. The
    // right key comes first: if it lingered, the three later cases would open too.
    for (const Case& c : cases) {
        reader.SetDecryptionKey({c.file, c.file, c.password});
        const SmimeReader::Opened opened = reader.Open(envelope);
        EXPECT_EQ(opened.report.decrypted, c.opens) << c.why;
        EXPECT_EQ(opened.content.has_value(), c.opens) << c.why;
        if (c.opens) {
            EXPECT_EQ(*opened.content, kPart);
        } else {
            EXPECT_FALSE(opened.report.decryptReason.empty()) << c.why;
        }
    }
}

TEST(SmimeScan, TheStructureDecidesNotTheLabel) {
    // Signed data labelled as enveloped data is a signed message, never an encrypted one.
    const std::string message = test::WrappedMessage(Signer().Sign(kPart, true), "enveloped-data");
    const SmimeReader reader;
    const ContainerFindings findings = ContainerScan(reader).Scan(message);
    ASSERT_TRUE(findings.security);
    EXPECT_FALSE(findings.security->encrypted);
    EXPECT_EQ(findings.security->signature, "good");
    ASSERT_TRUE(findings.content);
    EXPECT_EQ(*findings.content, kPart);
}

TEST(SmimeScan, SignedThenEncryptedGivesBothLayersAndTheInnerMessage) {
    test::TempDir dir;
    // The decrypted content has to be a MIME entity with headers of its own, which tell that the
    // inner bytes are a base64 signed message to be opened in turn.
    const std::string signedEntity =
        "Content-Type: application/pkcs7-mime; smime-type=signed-data\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        test::Base64Lines(Signer().Sign(kPart, true));
    const std::string message =
        test::WrappedMessage(Signer().EncryptTo(signedEntity), "enveloped-data");
    const auto keyFile = dir.Write("key.pem", Signer().KeyPem("") + Signer().CertificatePem());
    SmimeReader reader;
    reader.SetDecryptionKey({keyFile.string(), keyFile.string(), ""});
    const ContainerFindings findings = ContainerScan(reader).Scan(message);
    ASSERT_TRUE(findings.security);
    // One report covers both layers: the encryption flags come from the outer envelope, the
    // signature from the signed data inside it, and the content is the innermost part.
    EXPECT_TRUE(findings.security->encrypted);
    EXPECT_TRUE(findings.security->decrypted);
    EXPECT_EQ(findings.security->signature, "good");
    ASSERT_TRUE(findings.content);
    EXPECT_EQ(*findings.content, kPart);
    EXPECT_NE(findings.security->Statement().find("Encrypted to 1 recipient, decrypted here. "
                                                  "Signed by Signer Test"),
              std::string::npos)
        << findings.security->Statement();
}

TEST(SmimeScan, DetachedSignatureOverTheExactFirstPart) {
    // The signed part is itself a multipart with its own boundary. Its exact bytes, inner
    // delimiters included, must be cut out of the outer message for the signature to hold.
    const std::string signedPart =
        "Content-Type: multipart/mixed; boundary=inner\r\n\r\n--inner\r\n\r\nText\r\n--inner--\r\n";
    const SmimeReader reader;
    const std::string message = test::DetachedMessage(signedPart, Signer().Sign(signedPart, false));
    const ContainerFindings good = ContainerScan(reader).Scan(message);
    ASSERT_TRUE(good.security);
    EXPECT_EQ(good.security->signature, "good");
    EXPECT_FALSE(good.content);  // a detached signature leaves the message as it is

    std::string changed = message;
    changed.replace(changed.find("Text"), 4, "Test");
    EXPECT_EQ(ContainerScan(reader).Scan(changed).security->signature, "bad");
}

TEST(SmimeScan, AnAttachedSignedMessageIsNotTheMessagesOwnLayer) {
    const SmimeReader reader;
    // The inner message is properly signed, so finding no security below is due to its place
    // inside a message/rfc822 part and not to a defect in the signature.
    const std::string inner = test::DetachedMessage(kPart, Signer().Sign(kPart, false));
    const std::string message =
        "Content-Type: multipart/mixed; boundary=outer\r\n\r\n--outer\r\n"
        "Content-Type: text/plain\r\n\r\nSee the forward.\r\n--outer\r\n"
        "Content-Type: message/rfc822\r\n\r\n" +
        inner + "\r\n--outer--\r\n";
    EXPECT_FALSE(ContainerScan(reader).Scan(message).security);
}

}  // namespace
}  // namespace quorlen::containers
