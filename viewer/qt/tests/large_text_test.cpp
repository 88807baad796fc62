// The large-text view: the raw file of a large message shown without a copy and laid out only
// where it is on screen, its lines split at every kind of line end, find and copy.
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "viewer/qt/body_pane.h"
#include "viewer/qt/html_view.h"
#include "viewer/qt/large_text_view.h"
#include "viewer/qt/resource.h"
#include "viewer/qt/tests/shell_fixture.h"

namespace shell_test {
namespace {

class LargeTextTest : public ShellTest {};

// Line ends of each kind, also where the four-unit scan meets them at every alignment.
TEST_F(LargeTextTest, LinesEndAtLfCrLfAndLoneCr) {
    LargeTextView view;
    for (int pad = 0; pad < 5; ++pad) {
        const std::u16string lead(static_cast<size_t>(pad), u'x');
        const std::u16string text = lead + u"one\r\ntwo\nthree\rfour\r\n\r\nsix";
        view.SetText(text);
        ASSERT_EQ(view.LineCount(), 6) << pad;
        EXPECT_EQ(view.Line(0), lead + u"one");
        EXPECT_EQ(view.Line(1), u"two");
        EXPECT_EQ(view.Line(2), u"three");
        EXPECT_EQ(view.Line(3), u"four");
        EXPECT_EQ(view.Line(4), u"");
        EXPECT_EQ(view.Line(5), u"six");
    }
    const std::u16string ends = u"a\n";
    view.SetText(ends);
    EXPECT_EQ(view.LineCount(), 1);
    // Text above U+8000 is not taken for a line end.
    const std::u16string wide = u"\u8000\u800a\u800d\uffff\n\u65e5";
    view.SetText(wide);
    EXPECT_EQ(view.LineCount(), 2);
    EXPECT_EQ(view.Line(1), u"\u65e5");
}

// Raw of a message over the limit goes to the large-text view; the edit view keeps no copy;
// find goes round the end, copy takes the selection, printing takes the whole text; Text brings
// the edit view back.
TEST_F(LargeTextTest, RawOfALargeMessageIsShownWithoutACopy) {
    QByteArray big = "Subject: big\r\n\r\n";
    for (int i = 0; i < 20000; ++i) {
        big += "line " + QByteArray::number(i) + " " + QByteArray(60, 'a') + "\r\n";
    }
    big += "needle at the end\r\n";
    WriteBytes(TempPath("big.eml"), big);
    Start({TempPath("big.eml")});
    ASSERT_NE(Active(), nullptr);
    BodyPane* pane = Active()->Body();
    Frame().Action(ID_VIEW_RAW)->trigger();
    ASSERT_TRUE(Active()->BodyView()->ShowsLargeText());
    EXPECT_EQ(pane->CurrentView(), pane->Large());
    EXPECT_TRUE(Active()->BodyView()->toPlainText().isEmpty());
    EXPECT_EQ(pane->Large()->Text().data(), Active()->Document().document.RawText().data());
    EXPECT_EQ(pane->Large()->LineCount(), 20003);

    EXPECT_TRUE(pane->Find(QStringLiteral("NEEDLE"), false));
    EXPECT_EQ(pane->Large()->SelectedText(), QStringLiteral("needle"));
    EXPECT_GT(pane->Large()->FirstVisibleLine(), 19000);
    EXPECT_TRUE(pane->Find(QStringLiteral("subject"), false));  // round the end
    EXPECT_EQ(pane->Large()->FirstVisibleLine(), 0);
    EXPECT_FALSE(pane->Find(QStringLiteral("nowhere"), false));
    pane->Large()->Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Subject"));
    EXPECT_EQ(Active()->BodyView()->ShownText().size(),
              static_cast<qsizetype>(Active()->Document().document.RawText().size()));

    // The text body is over the limit as well: it is shown the same way, from a copy of its own.
    Frame().Action(ID_VIEW_TEXT)->trigger();
    EXPECT_TRUE(Active()->BodyView()->ShowsLargeText());
    EXPECT_NE(pane->Large()->Text().data(), Active()->Document().document.RawText().data());
    EXPECT_TRUE(pane->Large()->Line(0).starts_with(u"line 0 aaa"));
}

// A small text goes back to the edit view, and the large-text view lets go of its text.
TEST_F(LargeTextTest, SmallTextLeavesTheLargeTextView) {
    WriteBytes(TempPath("big.eml"), "Subject: big\r\nContent-Type: text/plain\r\n\r\nsmall\r\n" +
                                        QByteArray(100, '\n') + QByteArray(1200 * 1024, ' '));
    Start({TempPath("big.eml")});
    ASSERT_NE(Active(), nullptr);
    BodyPane* pane = Active()->Body();
    Frame().Action(ID_VIEW_RAW)->trigger();
    ASSERT_TRUE(Active()->BodyView()->ShowsLargeText());
    Active()->BodyView()->SetText(u"short");
    EXPECT_FALSE(Active()->BodyView()->ShowsLargeText());
    EXPECT_EQ(pane->CurrentView(), Active()->BodyView());
    EXPECT_EQ(Active()->BodyView()->toPlainText(), QStringLiteral("short"));
    EXPECT_TRUE(pane->Large()->Text().empty());
}

}  // namespace
}  // namespace shell_test

namespace shell_test {
namespace {

// A page beyond the bounds opens as its source with a bar that offers to lay it out anyway; a
// page shown again is not laid out again.
TEST_F(LargeTextTest, OversizedPageIsOfferedAsSourceFirst) {
    QByteArray deep = "<html><body>";
    for (int i = 0; i < 300; ++i) {
        deep += "<div>";
    }
    deep += "deep text</body></html>";
    WriteBytes(TempPath("deep.eml"),
               "Subject: deep\r\nContent-Type: text/html\r\n\r\n" + deep + "\r\n");
    Start({TempPath("deep.eml")});
    ASSERT_NE(Active(), nullptr);
    BodyPane* pane = Active()->Body();
    EXPECT_FALSE(pane->ShowsRendered());
    EXPECT_FALSE(pane->OversizedBar()->isHidden());
    EXPECT_TRUE(pane->TextView()->toPlainText().contains(QStringLiteral("<div><div>")));
    EXPECT_TRUE(Frame().Action(ID_VIEW_HTML)->isChecked());

    pane->OversizedBar()->findChild<QPushButton*>("renderAnyway")->click();
    EXPECT_TRUE(pane->ShowsRendered());
    EXPECT_TRUE(pane->OversizedBar()->isHidden());
    EXPECT_TRUE(pane->Rendered()->toPlainText().contains(QStringLiteral("deep text")));

    const QString page = QStringLiteral("<p>small page</p>");
    pane->ShowRendered(page);
    const int revision = pane->Rendered()->document()->revision();
    pane->ShowText();
    pane->ShowRendered(page);
    EXPECT_EQ(pane->Rendered()->document()->revision(), revision);
}

}  // namespace
}  // namespace shell_test
