// The panel between the headers and the body: the statement of a signed message in the tone
// its result calls for, invitations and contact cards as read-only cards, and the files of a
// winmail.dat to save.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "tests/containers/msg_writer.h"
#include "tests/containers/smime_fixture.h"
#include "viewer/qt/child_frame.h"
#include "viewer/qt/container_panel.h"
#include "viewer/qt/header_pane.h"
#include "viewer/qt/smime_key_dialog.h"
#include "viewer/qt/tests/shell_fixture.h"

namespace shell_test {
namespace {

// Starts the shell on messages written to a temporary folder and reads the panel that the active
// child window returns from Containers(). The window tests first write their file with WriteBytes,
// then call Start, then check Active() before using the panel. Those that open several files in
// turn drop the application with app_.reset(), so a panel pointer is good for one start. The
// panel's questions for a key and a save path are answered by the callbacks askKey and
// askSavePath, so no dialog waits for a user. The tests without the fixture call the key dialog
// and the panel's static helpers directly.
class ContainerPanelTest : public ShellTest {};

// A whole MIME entity, with header, blank line and body, because an S/MIME signature covers the
// part's headers as well as its text. The line ends are CRLF, the form in which such a part is
// signed.
constexpr std::string_view kPart = "Content-Type: text/plain\r\n\r\nThe signed text.\r\n";

// The summary goes into the calendar as it is, so a caller can pass markup, but a line break in it
// would end the SUMMARY line. The first part starts with a blank line and so has no headers, which
// makes it plain text by default. The calendar stands before the contact, and the cards are
// expected in that order.
QByteArray Invitation(const QByteArray& summary) {
    return "From: o@example.org\r\nSubject: Meeting\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n\r\nCome.\r\n--m\r\n"
           "Content-Type: text/calendar; "
           "method=REQUEST\r\n\r\nBEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\n"
           "BEGIN:VEVENT\r\nUID:1\r\nDTSTART:20270105T140000Z\r\nSUMMARY:" +
           summary +
           "\r\nLOCATION:Room 4\r\nATTENDEE;PARTSTAT=DECLINED;CN=Bob:mailto:bob@example.org\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n--m\r\nContent-Type: text/vcard\r\n\r\n"
           "BEGIN:VCARD\r\nFN:Ann\r\nTEL:+1 555 0100\r\nEND:VCARD\r\n--m--\r\n";
}

TEST_F(ContainerPanelTest, InvitationAndContactShowAsCardsWithTheirMarkupAsText) {
    WriteBytes(TempPath("invite.eml"), Invitation("Plan <b>now</b>"));
    Start({TempPath("invite.eml")});
    ASSERT_NE(Active(), nullptr);
    ContainerPanel* panel = Active()->Containers();
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents;
    // isVisible() would also depend on the window being on screen.
    EXPECT_FALSE(panel->isHidden());
    // The statement says what the message brings, the summary as the text it is.
    EXPECT_FALSE(panel->Statement()->isHidden());
    // The statement carries the sender's summary unescaped, so the label must not interpret
    // markup; with rich text the <b> would turn into bold type.
    EXPECT_EQ(panel->Statement()->textFormat(), Qt::PlainText);
    // The start 20270105T140000Z from the calendar is shown as 2027-01-05T14:00:00Z, and the two
    // parts each add a sentence in their order in the message.
    EXPECT_EQ(panel->Statement()->text(),
              "An invitation: Plan <b>now</b>, 2027-01-05T14:00:00Z. A contact card: Ann.");
    // Asserted, not just expected, since Card(0) and Card(1) are used below.
    ASSERT_EQ(panel->CardCount(), 2);
    const QString invitation = panel->Card(0)->text();
    // Unlike the statement, a card holds markup of its own, so text from the message has to be
    // escaped: <b> arrives as &lt;b&gt;.
    EXPECT_TRUE(invitation.contains(QStringLiteral("Invitation: Plan &lt;b&gt;now&lt;/b&gt;")))
        << invitation.toStdString();
    EXPECT_TRUE(invitation.contains(QStringLiteral("Room 4")));
    // Put together from three places in the ATTENDEE line: the CN parameter, the mailto address
    // and PARTSTAT. The angle brackets around the address are escaped as well.
    EXPECT_TRUE(invitation.contains(QStringLiteral("Bob &lt;bob@example.org&gt; — declined")));
    EXPECT_TRUE(panel->Card(1)->text().contains(QStringLiteral("Contact: Ann")));
    EXPECT_TRUE(panel->Card(1)->text().contains(QStringLiteral("+1 555 0100")));
}

TEST_F(ContainerPanelTest, SignedMessagesSayWhetherTheSignatureHolds) {
    const quorlen::test::SmimeSigner signer;
    // With false the signature comes apart from the text, for DetachedMessage; the opaque case
    // below passes true, so that the signed data carries the text itself.
    const std::string signature = signer.Sign(kPart, false);
    std::string tampered = quorlen::test::DetachedMessage(kPart, signature);
    // Replaces the six letters of "signed" with "Signed". The length and the MIME structure stay
    // the same, so the message still parses and the signed content alone differs.
    tampered.replace(tampered.find("signed text"), 6, "Signed");
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // The first case has a signature that holds while its certificate is not trusted, and the
    // statement must say both. The second uses the same signature over changed text. The opaque
    // case looks for the signer's name.
    const Case cases[] = {
        {"good.eml", quorlen::test::DetachedMessage(kPart, signature),
         "the signature is good, but the certificate is not trusted"},
        {"bad.eml", tampered, "the signature does not match"},
        {"opaque.eml", quorlen::test::WrappedMessage(signer.Sign(kPart, true), "signed-data"),
         "Signed by Signer Test"},
    };
    for (const Case& c : cases) {
        WriteBytes(TempPath(c.name), QByteArray::fromStdString(c.bytes));
        Start({TempPath(c.name)});
        ASSERT_NE(Active(), nullptr) << c.name;
        ContainerPanel* panel = Active()->Containers();
        EXPECT_FALSE(panel->isHidden()) << c.name;
        EXPECT_TRUE(panel->Statement()->text().contains(QString::fromLatin1(c.says)))
            << c.name << ": " << panel->Statement()->text().toStdString();
        // Ends the application so that the next case starts afresh; panel must not be used after
        // this.
        app_.reset();
    }
}

TEST_F(ContainerPanelTest, TheOpaqueMessagesTextShowsAndAPlainMessageHasNoPanel) {
    const quorlen::test::SmimeSigner signer;
    WriteBytes(TempPath("opaque.eml"), QByteArray::fromStdString(quorlen::test::WrappedMessage(
                                           signer.Sign(kPart, true), "signed-data")));
    Start({TempPath("opaque.eml")});
    ASSERT_NE(Active(), nullptr);
    // The text of an opaque message lies inside the signed data, so the panel has to show it in a
    // field of its own.
    EXPECT_FALSE(Active()->Containers()->ContainedText()->isHidden());
    // trimmed() drops the line end that kPart has after its text.
    EXPECT_EQ(AsShown(Active()->Containers()->ContainedText()->toPlainText()).trimmed(),
              QStringLiteral("The signed text."));
    app_.reset();

    WriteBytes(TempPath("plain.eml"), "Subject: plain\r\n\r\nJust text.\r\n");
    Start({TempPath("plain.eml")});
    ASSERT_NE(Active(), nullptr);
    EXPECT_TRUE(Active()->Containers()->isHidden());
}

// An encrypted message offers its key to be given: a PEM key and its password, or a PKCS#12
// file, opens it in place; a wrong password leaves it closed and the offer standing.
TEST_F(ContainerPanelTest, EncryptedMessageOpensWithTheKeyGivenInPlace) {
    // One object plays both sides: the message is encrypted to its certificate, and the files
    // below hold its private key.
    const quorlen::test::SmimeSigner recipient;
    WriteBytes(TempPath("enveloped.eml"), QByteArray::fromStdString(quorlen::test::WrappedMessage(
                                              recipient.EncryptTo(kPart), "enveloped-data")));
    // The key, locked with "pw", and the certificate go into one file, which can therefore serve
    // as both -in and -inkey for openssl.
    WriteBytes(TempPath("key.pem"),
               QByteArray::fromStdString(recipient.KeyPem("pw") + recipient.CertificatePem()));
    const std::string p12 = TempPath("key.p12").toStdString();
    const std::string pem = TempPath("key.pem").toStdString();
    // Exit status 0 means that the PKCS#12 file was written. Where the openssl command is missing
    // or fails, the loop skips that case and the PEM cases still run.
    const bool bundled =
        std::system(("openssl pkcs12 -export -in '" + pem + "' -inkey '" + pem +
                     "' -passin pass:pw -passout pass:secret -out '" + p12 + "' 2>/dev/null")
                        .c_str()) == 0;
    Start({TempPath("enveloped.eml")});
    ASSERT_NE(Active(), nullptr);
    ContainerPanel* panel = Active()->Containers();
    EXPECT_FALSE(panel->DecryptButton()->isHidden());
    EXPECT_TRUE(panel->ContainedText()->isHidden());

    // The PKCS#12 file has a password other than that of the PEM key it was made from, so the last
    // case can't pass with the PEM password. The wrong password comes first, and each case opens
    // the message anew.
    const struct {
        std::string file;
        std::string password;
        bool opens;
    } cases[] = {{pem, "wrong", false}, {pem, "pw", true}, {p12, "secret", true}};
    for (const auto& c : cases) {
        if (c.file == p12 && !bundled) {
            continue;
        }
        SCOPED_TRACE(c.file + " " + c.password);
        Start({TempPath("enveloped.eml")});
        panel = Active()->Containers();
        // Takes the place of the key dialog. It captures c by reference, so it may be called only
        // within this turn of the loop, as DecryptWithKey does below.
        panel->askKey = [&] {
            return std::optional<quorlen::containers::SmimeReader::DecryptionKey>(
                {c.file, "", c.password});
        };
        EXPECT_EQ(panel->DecryptWithKey(), c.opens);
        // The button and the text change places: success hides the offer and shows the text,
        // failure leaves both as they were.
        EXPECT_EQ(panel->DecryptButton()->isHidden(), c.opens);
        EXPECT_EQ(panel->ContainedText()->isHidden(), !c.opens);
        if (c.opens) {
            EXPECT_EQ(AsShown(panel->ContainedText()->toPlainText()).trimmed(),
                      QStringLiteral("The signed text."));
            EXPECT_TRUE(panel->Statement()->text().contains(QStringLiteral("decrypted here")));
        }
        app_.reset();
    }
    // Cancelled, nothing changes.
    Start({TempPath("enveloped.eml")});
    panel = Active()->Containers();
    // An empty optional stands for a dialog that was cancelled.
    panel->askKey = [] { return std::optional<quorlen::containers::SmimeReader::DecryptionKey>(); };
    EXPECT_FALSE(panel->DecryptWithKey());
    EXPECT_FALSE(panel->DecryptButton()->isHidden());
}

// The dialog gives its password once and keeps no copy in its field.
TEST(SmimeKeyDialogPassword, IsTakenOutOfTheField) {
    SmimeKeyDialog dialog;
    dialog.Password()->setText(QString::fromUtf8("p\u00E4ss"));
    EXPECT_EQ(dialog.Password()->echoMode(), QLineEdit::Password);
    // The field holds UTF-16, and the password comes out as UTF-8, where U+00E4 is the two bytes
    // C3 A4. Another encoding would give other bytes and fail to unlock a key.
    EXPECT_EQ(dialog.TakePassword(), "p\xC3\xA4ss");
    EXPECT_TRUE(dialog.Password()->text().isEmpty());
    QString text = QStringLiteral("secret");
    // Copying a QString shares its buffer until one side writes, so a Wipe that overwrote the
    // units in place would also blank this copy.
    const QString shared = text;  // a second owner keeps its own units
    SmimeKeyDialog::Wipe(text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(shared, QStringLiteral("secret"));
}

// The files inside a winmail.dat save byte for byte under their long names, made safe.
TEST_F(ContainerPanelTest, WinmailDatFilesSaveByteIdentical) {
    QFile fixture(QStringLiteral(QUORLEN_TEST_DATA "/containers/winmail.dat"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray tnef = fixture.readAll();
    WriteBytes(TempPath("winmail.eml"),
               "Subject: Figures\r\nMIME-Version: 1.0\r\nContent-Type: application/ms-tnef\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n" +
                   tnef.toBase64() + "\r\n");
    Start({TempPath("winmail.eml")});
    ASSERT_NE(Active(), nullptr);
    ContainerPanel* panel = Active()->Containers();
    EXPECT_FALSE(panel->isHidden());
    // One save button for each file inside the winmail.dat.
    EXPECT_EQ(panel->findChildren<QPushButton*>(QStringLiteral("innerSave")).size(), 2);
    QStringList suggested;
    // Notes the name offered and always answers with the same path, so a second save replaces the
    // first; that is why saved.bin is read before file 0 is saved.
    panel->askSavePath = [&](const QString& name) {
        suggested << name;
        return TempPath("saved.bin");
    };
    // The first number picks the container, the second the file in it. File 1 is A.BIN, file 0 the
    // report, and the names are suggested in the order of the calls.
    ASSERT_TRUE(panel->SaveInnerFile(0, 1));
    QFile saved(TempPath("saved.bin"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QByteArray everyByte;
    // The values 0 to 255 include NUL, CR and LF, so a save that stopped at a zero byte or
    // converted line ends would show.
    for (int i = 0; i < 256; ++i) {
        everyByte.append(static_cast<char>(i));
    }
    EXPECT_EQ(saved.readAll(), everyByte);
    ASSERT_TRUE(panel->SaveInnerFile(0, 0));
    EXPECT_EQ(suggested,
              (QStringList{QStringLiteral("A.BIN"), QStringLiteral("Report for the board.txt")}));
    // Container 0 has files 0 and 1 and there is no container 1: an index out of range gives
    // false.
    EXPECT_FALSE(panel->SaveInnerFile(0, 2));
    EXPECT_FALSE(panel->SaveInnerFile(1, 0));
    panel->askSavePath = [](const QString&) { return QString(); };  // cancelled
    EXPECT_FALSE(panel->SaveInnerFile(0, 0));
}

TEST_F(ContainerPanelTest, AnOutlookItemSaysWhatItIs) {
    quorlen::test::MsgWriter::Node item;
    // The text set under 0x0037 is the one the subject label must show in its tooltip at the end.
    item.Unicode(0x001A, "IPM.Note")
        .Unicode(0x0037, "From Outlook")
        .Unicode(0x1000, "Item text.\r\n");
    WriteBytes(TempPath("item.msg"),
               QByteArray::fromStdString(quorlen::test::MsgWriter::Write(item)));
    Start({TempPath("item.msg")});
    ASSERT_NE(Active(), nullptr);
    EXPECT_TRUE(Active()->Document().document.OpenedOutlookItem());
    EXPECT_FALSE(Active()->Containers()->isHidden());
    EXPECT_TRUE(
        Active()->Containers()->Statement()->text().startsWith(QStringLiteral("An Outlook item")));
    EXPECT_EQ(Active()->Headers()->SubjectLabel()->toolTip(), QStringLiteral("From Outlook"));
}

TEST(ContainerPanelNames, InnerFileNamesCannotLeaveTheFolder) {
    // Separators of both kinds become underscores while dots and colons stay, so the name remains
    // readable but no longer forms a path.
    EXPECT_EQ(ContainerPanel::SafeFileName("../../etc/passwd"), QStringLiteral(".._.._etc_passwd"));
    EXPECT_EQ(ContainerPanel::SafeFileName("C:\\Users\\a.doc"), QStringLiteral("C:_Users_a.doc"));
    // The literal is in two pieces because a hex escape takes every hex digit that follows:
    // "\x01b" would be the single character 0x1B.
    EXPECT_EQ(ContainerPanel::SafeFileName("a\x01"
                                           "b"),
              QStringLiteral("a_b"));
    // Two dots name the parent folder and blanks name nothing, so both fall back to a fixed name.
    EXPECT_EQ(ContainerPanel::SafeFileName(".."), QStringLiteral("attachment"));
    EXPECT_EQ(ContainerPanel::SafeFileName("  "), QStringLiteral("attachment"));
}

TEST(ContainerPanelTone, FollowsTheSignatureThenTheChain) {
    // The same report is changed step by step, so earlier values stay in force. Encryption alone,
    // with no signature set, calls for no particular tone.
    quorlen::containers::SecurityReport report;
    report.encrypted = true;
    EXPECT_EQ(ContainerPanel::ToneOf(report), ContainerPanel::Tone::Plain);
    report.signature = "good";
    report.chain = "trusted";
    EXPECT_EQ(ContainerPanel::ToneOf(report), ContainerPanel::Tone::Good);
    report.chain = "not trusted";
    EXPECT_EQ(ContainerPanel::ToneOf(report), ContainerPanel::Tone::Caution);
    report.signature = "no key";
    EXPECT_EQ(ContainerPanel::ToneOf(report), ContainerPanel::Tone::Caution);
    // The chain is still "not trusted", which gave Caution above; a bad signature outweighs it.
    report.signature = "bad";
    EXPECT_EQ(ContainerPanel::ToneOf(report), ContainerPanel::Tone::Bad);
}

}  // namespace
}  // namespace shell_test
