#include "containers/openpgp_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "containers/contained_message.h"
#include "containers/container_scan.h"
#include "containers/inline_pgp.h"
#include "platform/user_folder.h"
#include "support/temp_files.h"

namespace quorlen::containers {
namespace {

// A GnuPG home of its own with Alice's key (no passphrase), made with gpg, and its agent
// stopped when the home goes.
class PgpHome {
  public:
    PgpHome() {
        std::filesystem::permissions(dir_.Path(), std::filesystem::perms::owner_all);
        ok_ = Gpg("--quick-gen-key 'Alice Test <alice@example.org>' future-default default never");
    }
    ~PgpHome() {
        const std::string stop =
            "gpgconf --homedir '" + dir_.Path().string() + "' --kill gpg-agent";
        [[maybe_unused]] const int ignored = std::system(stop.c_str());
    }
    bool Ok() const { return ok_; }
    std::string Home() const { return dir_.Path().string(); }

    // gpg with this home on the file `in`, its output read back.
    std::string Run(const std::string& options, std::string_view input) {
        dir_.Write("in", input);
        std::filesystem::remove(dir_.Path("out"));
        if (!Gpg(options + " -o '" + dir_.Path("out").string() + "' '" + dir_.Path("in").string() +
                 "'")) {
            return {};
        }
        return dir_.Read("out");
    }

  private:
    bool Gpg(const std::string& options) {
        const std::string command = "gpg --homedir '" + dir_.Path().string() +
                                    "' --batch --quiet --passphrase '' --pinentry-mode loopback " +
                                    options + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    test::TempDir dir_;
    bool ok_ = false;
};

constexpr std::string_view kPart = "Content-Type: text/plain\r\n\r\nThe signed text.\r\n";

std::string SignedMessage(std::string_view part, std::string_view signature) {
    return "Content-Type: multipart/signed; micalg=pgp-sha256;\r\n"
           " protocol=\"application/pgp-signature\"; boundary=s\r\n\r\n--s\r\n" +
           std::string(part) + "\r\n--s\r\nContent-Type: application/pgp-signature\r\n\r\n" +
           std::string(signature) + "\r\n--s--\r\n";
}

TEST(OpenPgp, SignedMessagesCheckedWithTheKeyring) {
    PgpHome home;
    if (!home.Ok()) {
        GTEST_SKIP() << "gpg could not make a key";
    }
    const std::string signature = home.Run("--armor --detach-sign -u alice@example.org", kPart);
    ASSERT_FALSE(signature.empty());
    const OpenPgpReader reader(home.Home());
    const SmimeReader smime;

    const ContainerFindings good =
        ContainerScan(smime, &reader).Scan(SignedMessage(kPart, signature));
    ASSERT_TRUE(good.security);
    EXPECT_EQ(good.security->kind, "openpgp");
    EXPECT_EQ(good.security->signature, "good");
    // The key was made here, so the keyring trusts it ultimately.
    EXPECT_EQ(good.security->chain, "trusted");
    EXPECT_EQ(good.security->signer.subject, "Alice Test <alice@example.org>");
    EXPECT_EQ(good.security->signer.serial.size(), 40u);  // the fingerprint
    EXPECT_NE(good.security->Statement().find("Signed by Alice Test <alice@example.org>: the "
                                              "signature is good and the certificate is trusted"),
              std::string::npos)
        << good.security->Statement();

    std::string changed = SignedMessage(kPart, signature);
    changed.replace(changed.find("signed text"), 6, "Signed");
    EXPECT_EQ(ContainerScan(smime, &reader).Scan(changed).security->signature, "bad");

    // Another keyring does not hold Alice's key; an empty one is known to hold none without
    // asking gpg, and a signature that is none is still bad there.
    PgpHome other;
    const OpenPgpReader stranger(other.Home());
    const SecurityReport unknown = stranger.CheckDetached(kPart, signature);
    EXPECT_EQ(unknown.signature, "no key");
    EXPECT_EQ(unknown.signatureReason.rfind("key not available", 0), 0u) << unknown.signatureReason;
    EXPECT_EQ(stranger.CheckDetached(kPart, "not a signature").signature, "bad");

    EXPECT_EQ(reader.CheckDetached(kPart, "not a signature").signature, "bad");
}

// A keyring with no key at all answers "no key" for a signature without starting gpg; one
// with a key, or a keyboxd database, is asked.
TEST(OpenPgp, AnEmptyKeyringNeedsNoGpg) {
    const test::TempDir empty;
    const std::string signature =
        "-----BEGIN PGP SIGNATURE-----\n\niQ==\n=abcd\n-----END PGP SIGNATURE-----\n";
    const SecurityReport report =
        OpenPgpReader(empty.Path().string()).CheckDetached("x", signature);
    EXPECT_EQ(report.signature, "no key");
    EXPECT_NE(report.signatureReason.find("holds no keys"), std::string::npos);
    EXPECT_TRUE(platform::GnuPgHomeHoldsNoPublicKey(empty.Path().string()));
    std::filesystem::create_directory(empty.Path() / "public-keys.d");
    EXPECT_FALSE(platform::GnuPgHomeHoldsNoPublicKey(empty.Path().string()));

    // Secret keys are files in private-keys-v1.d: none there, none to decrypt with.
    EXPECT_TRUE(platform::GnuPgHomeHoldsNoSecretKey(empty.Path().string()));
    std::filesystem::create_directory(empty.Path() / "private-keys-v1.d");
    EXPECT_TRUE(platform::GnuPgHomeHoldsNoSecretKey(empty.Path().string()));
    empty.Write("private-keys-v1.d/0123.key", "stub");
    EXPECT_FALSE(platform::GnuPgHomeHoldsNoSecretKey(empty.Path().string()));
}

TEST(OpenPgp, EncryptedMessagesOpenWithTheSecretKeyOnly) {
    PgpHome home;
    if (!home.Ok()) {
        GTEST_SKIP() << "gpg could not make a key";
    }
    const std::string inner = "Content-Type: text/plain\r\n\r\nSecret text.\r\n";
    const std::string encrypted = home.Run(
        "--armor --trust-model always -r alice@example.org --sign -u alice@example.org -e", inner);
    ASSERT_FALSE(encrypted.empty());
    const std::string message =
        "Content-Type: multipart/encrypted; protocol=\"application/pgp-encrypted\"; "
        "boundary=e\r\n\r\n"
        "--e\r\nContent-Type: application/pgp-encrypted\r\n\r\nVersion: 1\r\n--e\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        encrypted + "\r\n--e--\r\n";
    const SmimeReader smime;
    const OpenPgpReader reader(home.Home());
    const ContainerFindings opened = ContainerScan(smime, &reader).Scan(message);
    ASSERT_TRUE(opened.security);
    EXPECT_TRUE(opened.security->encrypted);
    EXPECT_TRUE(opened.security->decrypted);
    EXPECT_EQ(opened.security->recipients.size(), 1u);
    EXPECT_EQ(opened.security->signature, "good");  // signed, then encrypted
    ASSERT_TRUE(opened.content);
    EXPECT_EQ(*opened.content, inner);

    PgpHome other;
    const OpenPgpReader stranger(other.Home());
    const ContainerFindings closed = ContainerScan(smime, &stranger).Scan(message);
    ASSERT_TRUE(closed.security);
    EXPECT_TRUE(closed.security->encrypted);
    EXPECT_FALSE(closed.security->decrypted);
    EXPECT_FALSE(closed.security->decryptReason.empty());
    // The other keyring's secret key is not the one the message is for: its recipients are
    // read without gpg, as gpg lists them.
    EXPECT_EQ(closed.security->recipients, opened.security->recipients);
    EXPECT_EQ(closed.security->decryptReason, "no secret key for it in your keyring");
    EXPECT_FALSE(closed.content);
    EXPECT_NE(closed.security->Statement().find("Encrypted to 1 recipient: not decrypted"),
              std::string::npos);
}

// The blocks are found only where a line begins and only whole; the signed text comes out of
// its armour with the dash escapes undone and the line end before the signature left off.
TEST(InlinePgpBlocks, FoundWholeAtALineStartAndReadOutOfTheArmour) {
    const std::string clear =
        "-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA256\r\n\r\nFirst line\r\n- -- "
        "not a signature\r\n- - dash\r\n-----BEGIN PGP SIGNATURE-----\r\n\r\niQ==\r\n"
        "-----END PGP SIGNATURE-----\r\n";
    EXPECT_EQ(InlinePgp::SignedText(clear), "First line\r\n-- not a signature\r\n- dash");
    const struct {
        std::string text;
        bool found;
        InlinePgpBlock::Kind kind;
        size_t begin;
    } cases[] = {
        {"Before\r\n" + clear + "After\r\n", true, InlinePgpBlock::Kind::Signed, 8},
        {"-----BEGIN PGP MESSAGE-----\n\nhQ==\n-----END PGP MESSAGE-----\n", true,
         InlinePgpBlock::Kind::Encrypted, 0},
        {"quoted > -----BEGIN PGP MESSAGE-----\n\nhQ==\n-----END PGP MESSAGE-----\n", false, {}, 0},
        {"-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\ncut off before the signature\n",
         false,
         {},
         0},
        {"-----BEGIN PGP MESSAGE-----\n\nhQ==\n", false, {}, 0},
    };
    for (const auto& c : cases) {
        const std::optional<InlinePgpBlock> block = InlinePgp::Find(c.text);
        ASSERT_EQ(block.has_value(), c.found) << c.text;
        if (block) {
            EXPECT_EQ(block->kind, c.kind);
            EXPECT_EQ(block->begin, c.begin);
            EXPECT_TRUE(std::string_view(c.text).substr(block->begin).starts_with(block->armour));
            EXPECT_TRUE(block->armour.ends_with("-----\r\n") || block->armour.ends_with("-----\n"));
        }
    }
}

std::string TextMessage(std::string_view body) {
    return "Subject: inline\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + std::string(body);
}

std::string ShownText(const ContainerFindings& findings) {
    if (!findings.content) {
        return {};
    }
    ContainedMessage message(*findings.content);
    std::u16string wide = message.TextBody();
    return std::string(wide.begin(), wide.end());  // the texts here are ASCII
}

// Inline blocks are checked and opened with the keyring as PGP/MIME is; the text shown is the
// body without the armour, the words around the block kept.
TEST(OpenPgp, InlineBlocksCheckedAndDecryptedWithTheKeyring) {
    PgpHome home;
    if (!home.Ok()) {
        GTEST_SKIP() << "gpg could not make a key";
    }
    const std::string clear =
        home.Run("--clearsign -u alice@example.org", "Pay the invoice.\n- twice\n");
    ASSERT_FALSE(clear.empty());
    const OpenPgpReader reader(home.Home());
    const SmimeReader smime;
    const ContainerFindings good =
        ContainerScan(smime, &reader).Scan(TextMessage("Hello,\n" + clear + "Bye.\n"));
    ASSERT_TRUE(good.security);
    EXPECT_EQ(good.security->signature, "good");
    EXPECT_EQ(good.security->signer.email, "alice@example.org");
    EXPECT_EQ(ShownText(good), "Hello,\r\nPay the invoice.\r\n- twice\r\nBye.\r\n");

    std::string changed = clear;
    changed.replace(changed.find("invoice"), 7, "INVOICE");
    const ContainerFindings bad = ContainerScan(smime, &reader).Scan(TextMessage(changed));
    ASSERT_TRUE(bad.security);
    EXPECT_EQ(bad.security->signature, "bad");

    const std::string armored =
        home.Run("--armor --trust-model always -r alice@example.org -e", "Secret text.\n");
    ASSERT_FALSE(armored.empty());
    const ContainerFindings opened =
        ContainerScan(smime, &reader).Scan(TextMessage("See below.\n" + armored));
    ASSERT_TRUE(opened.security);
    EXPECT_TRUE(opened.security->encrypted);
    EXPECT_TRUE(opened.security->decrypted);
    EXPECT_EQ(ShownText(opened), "See below.\r\nSecret text.\r\n");

    // A keyring with no key answers without gpg: the signature has no key, nothing decrypts,
    // and the signed text still shows without its armour.
    const test::TempDir empty;
    const OpenPgpReader none(empty.Path().string());
    const ContainerFindings unchecked = ContainerScan(smime, &none).Scan(TextMessage(clear));
    ASSERT_TRUE(unchecked.security);
    EXPECT_EQ(unchecked.security->signature, "no key");
    EXPECT_NE(unchecked.security->signatureReason.find("holds no keys"), std::string::npos);
    EXPECT_EQ(ShownText(unchecked), "Pay the invoice.\r\n- twice\r\n");
    const ContainerFindings closed = ContainerScan(smime, &none).Scan(TextMessage(armored));
    ASSERT_TRUE(closed.security);
    EXPECT_FALSE(closed.security->decrypted);
    EXPECT_EQ(closed.security->recipients.size(), 1u);  // read from the message itself
    EXPECT_FALSE(closed.content);
}

}  // namespace
}  // namespace quorlen::containers
