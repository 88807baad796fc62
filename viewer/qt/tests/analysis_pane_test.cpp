// The Analysis tab of a document window on a signed message: the checks shown, a key added, the
// indicators copied; an ARC chain and an expired signature.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "viewer/qt/analysis_pane.h"
#include "viewer/qt/child_frame.h"
#include "viewer/qt/tests/shell_fixture.h"

namespace {

using namespace shell_test;

// Adds nothing to ShellTest but a suite name of its own for these tests.
class AnalysisPaneTest : public ShellTest {};

QString SignedMessage() {
    return QStringLiteral(QUORLEN_TEST_DATA "/analysis/signed.eml");
}

// The value of the first row whose item text starts with `item`, under any section.
QString ValueOf(const QTreeWidget& tree, const QString& item) {
    // Looks exactly two levels deep, sections and their rows, and the first match in tree order
    // wins, so a prefix has to be specific enough to miss earlier rows.
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* section = tree.topLevelItem(i);
        for (int j = 0; j < section->childCount(); ++j) {
            if (section->child(j)->text(0).startsWith(item)) {
                return section->child(j)->text(1);
            }
        }
    }
    // A missing row and a row with an empty value look the same to the caller.
    return {};
}

TEST_F(AnalysisPaneTest, ShowsWhatWasCheckedAndVerifiesWithAnAddedKey) {
    Start({SignedMessage()});
    CChildFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    AnalysisPane* pane = frame->Analysis();
    ASSERT_NE(pane, nullptr);
    // Nothing is read until the tab is shown.
    EXPECT_FALSE(pane->IsFilled());
    // Showing the tab starts the reading, which may end later than this call, hence the wait
    // before the tree is looked at.
    frame->MessageTabs()->setCurrentWidget(pane);
    ASSERT_TRUE(WaitFor([pane] { return pane->IsFilled(); }));
    const QTreeWidget& tree = *pane->Tree();
    // The body hash is compared with the one inside the signature and needs no key; only the
    // signature itself waits for the public key.
    EXPECT_TRUE(ValueOf(tree, "example.org (sel)").startsWith("body hash match · signature no key"))
        << ValueOf(tree, "example.org (sel)").toStdString();
    EXPECT_TRUE(ValueOf(tree, "Hop 3").contains("198.51.100.7"));
    EXPECT_EQ(ValueOf(tree, "invoice.pdf.exe").isEmpty(), false);

    // The name is the one DKIM looks up in DNS, selector "sel" under _domainkey of the domain, so
    // the key file takes the place of that record.
    ASSERT_TRUE(pane->AddKey(QStringLiteral("sel._domainkey.example.org"),
                             QStringLiteral(QUORLEN_TEST_DATA "/analysis/signed.key.txt")));
    EXPECT_TRUE(
        ValueOf(*pane->Tree(), "example.org (sel)").startsWith("body hash match · signature pass"));
    // A key file that cannot be read is reported by the return value.
    EXPECT_FALSE(
        pane->AddKey(QStringLiteral("sel._domainkey.example.org"), QStringLiteral("/no/such/key")));
}

TEST_F(AnalysisPaneTest, CopyIndicatorsGivesTheDefangedLines) {
    Start({SignedMessage()});
    CChildFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    frame->MessageTabs()->setCurrentWidget(frame->Analysis());
    ASSERT_TRUE(WaitFor([frame] { return frame->Analysis()->IsFilled(); }));
    frame->Analysis()->findChild<QPushButton*>(QStringLiteral("copyIndicators"))->click();
    const QString copied = QApplication::clipboard()->text();
    // Each line holds kind, value and place, parted by tabs. The value is defanged: https becomes
    // hxxps and the dot in evil.example becomes [.].
    EXPECT_TRUE(copied.contains("url\thxxps://evil[.]example/collect?id=7\thtml"))
        << copied.toStdString();
    EXPECT_TRUE(copied.contains("ip\t198[.]51[.]100[.]7\treceived:hop 3")) << copied.toStdString();
    EXPECT_FALSE(copied.contains("https://"));
}

// A message sealed once by its receiving server, its DKIM signature expired before that hop: the
// chain waits for the key, which the key offered for both verifies.
TEST_F(AnalysisPaneTest, ShowsTheArcChainAndAnExpiredSignature) {
    // The same domain and selector, example.net and arc, sign both the ARC set and the DKIM
    // signature, so two rows carry "example.net (arc)".
    Start({QStringLiteral(QUORLEN_TEST_DATA "/analysis/arc_expired.eml")});
    CChildFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    AnalysisPane* pane = frame->Analysis();
    frame->MessageTabs()->setCurrentWidget(pane);
    ASSERT_TRUE(WaitFor([pane] { return pane->IsFilled(); }));
    EXPECT_TRUE(ValueOf(*pane->Tree(), "Chain").startsWith("not verified: no key"))
        << ValueOf(*pane->Tree(), "Chain").toStdString();
    // The first ARC set has no earlier one to judge, so its cv is none.
    EXPECT_TRUE(
        ValueOf(*pane->Tree(), "i=1 example.net (arc)")
            .startsWith("cv=none · seal no key · message signature no key, body hash match"))
        << ValueOf(*pane->Tree(), "i=1").toStdString();
    // The prefix is matched from the start of the item, so this finds the DKIM row and not "i=1
    // example.net (arc)".
    const QString dkim = ValueOf(*pane->Tree(), "example.net (arc)");
    EXPECT_TRUE(dkim.contains("signature expired")) << dkim.toStdString();
    // Expiry is measured against the newest Received hop, not the day the test runs.
    EXPECT_TRUE(
        dkim.contains("x= expired before the message's time (newest Received hop "
                      "2027-01-01T10:00:04Z)"))
        << dkim.toStdString();

    ASSERT_TRUE(pane->AddKey(QStringLiteral("arc._domainkey.example.net"),
                             QStringLiteral(QUORLEN_TEST_DATA "/analysis/arc.key.txt")));
    EXPECT_EQ(ValueOf(*pane->Tree(), "Chain"), "pass");
    EXPECT_TRUE(ValueOf(*pane->Tree(), "i=1").contains("seal pass · message signature pass"));
    // The key settles the chain but cannot undo the expiry, so the DKIM row still reports it.
    EXPECT_TRUE(ValueOf(*pane->Tree(), "example.net (arc)").contains("signature expired"));
}

}  // namespace
