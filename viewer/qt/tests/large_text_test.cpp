// The large-text view: the raw file of a large message shown without a copy and laid out only
// where it is on screen, its lines split at every kind of line end, find and copy.
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include "platform/code_page.h"
#include "viewer/qt/body_pane.h"
#include "viewer/qt/html_view.h"
#include "viewer/qt/large_text_view.h"
#include "viewer/qt/resource.h"
#include "viewer/qt/tests/shell_fixture.h"

namespace shell_test {
namespace {

class LargeTextTest : public ShellTest {};

// Raw of a message over the limit goes to the large-text view, which shows the file's bytes
// where they lie: nothing widens them, the edit view keeps no copy; find goes round the end,
// copy takes the selection, printing takes the whole text; Text brings the edit view back.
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
    EXPECT_TRUE(pane->Large()->Text().IsBytes());
    EXPECT_EQ(pane->Large()->Text().Data(), Active()->Document().document.FileBytes().data());
    EXPECT_EQ(Active()->Document().document.WidenedRawText(), nullptr);
    EXPECT_EQ(pane->Large()->LineCount(), 20003);

    EXPECT_TRUE(pane->Find(QStringLiteral("NEEDLE"), false));
    EXPECT_EQ(pane->Large()->SelectedText(), QStringLiteral("needle"));
    EXPECT_GT(pane->Large()->FirstVisibleLine(), 19000);
    EXPECT_TRUE(pane->Find(QStringLiteral("subject"), false));  // round the end
    EXPECT_EQ(pane->Large()->FirstVisibleLine(), 0);
    EXPECT_FALSE(pane->Find(QStringLiteral("nowhere"), false));
    pane->Large()->Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Subject"));
    EXPECT_EQ(Active()->BodyView()->ShownText().toLatin1(),
              QByteArray::fromStdString(std::string(Active()->Document().document.FileBytes())));

    // The text body is over the limit as well: it is shown the same way, from a copy of its own.
    Frame().Action(ID_VIEW_TEXT)->trigger();
    EXPECT_TRUE(Active()->BodyView()->ShowsLargeText());
    EXPECT_FALSE(pane->Large()->Text().IsBytes());
    EXPECT_TRUE(pane->Large()->Line(0).starts_with(u"line 0 aaa"));
}

// A view of its own, in a fixed-pitch face, shown so that it lays its lines out.
class StandaloneView {
  public:
    explicit StandaloneView(LongText text) {
        view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view.resize(600, 300);
        view.SetText(std::move(text));
        view.show();
        QCoreApplication::processEvents();
    }
    int Column() const { return view.fontMetrics().horizontalAdvance(QLatin1Char(' ')); }
    QPoint At(int columns, int line = 0) const {
        const QPoint start = view.PointOf(view.Text().LineStart(static_cast<size_t>(line)));
        return {start.x() + columns * Column(), start.y() + view.fontMetrics().height() / 2};
    }
    LargeTextView view;
};

// A tab runs to the next stop of eight columns as drawn, and the mouse selects by what is drawn:
// a press on the tab's nearer half is before it, on its further half after it; a drag from the
// second tab's far side selects from there.
TEST_F(LargeTextTest, SelectionFollowsTheDrawnTabStops) {
    const std::string bytes = "a\tb\tc\n\tindented";
    StandaloneView shown(LongText::OfBytes(bytes, platform::kCpUtf8));
    LargeTextView& view = shown.view;
    EXPECT_EQ(view.PointOf(2).x() - view.PointOf(0).x(), 8 * shown.Column());
    EXPECT_EQ(view.PointOf(4).x() - view.PointOf(0).x(), 16 * shown.Column());
    const struct {
        int columns;
        int line;
        size_t offset;
    } presses[] = {{0, 0, 0},  {3, 0, 1},  {6, 0, 2}, {8, 0, 2}, {9, 0, 3},
                   {15, 0, 4}, {40, 0, 5}, {2, 1, 6}, {7, 1, 7}, {9, 1, 8}};
    for (const auto& press : presses) {
        EXPECT_EQ(view.OffsetAt(shown.At(press.columns, press.line)), press.offset)
            << "column " << press.columns << " line " << press.line;
    }
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, shown.At(8));
    QTest::mouseMove(view.viewport(), shown.At(17));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, shown.At(17));
    EXPECT_EQ(view.SelectedText(), QStringLiteral("b\tc"));
    EXPECT_EQ(view.SelectionStart(), 2u);
    EXPECT_EQ(view.SelectionEnd(), 5u);
}

// Find reads each line in its code page: a match is selected by its bytes, a needle with a
// letter beyond ASCII is found in UTF-8, ASCII case is folded, and an ASCII byte that is the
// second half of a Shift_JIS character is not an "A". Backward goes round the start.
TEST_F(LargeTextTest, FindSelectsTheBytesOfWhatItFinds) {
    const std::string utf8 = "first line\nZwei \xc3\x9c\x62\x65rsicht \xc3\xbc\x62\x65r\nend";
    StandaloneView shown(LongText::OfBytes(utf8, platform::kCpUtf8));
    LargeTextView& view = shown.view;
    ASSERT_TRUE(view.Find(QStringLiteral("\u00fcber"), false));
    EXPECT_EQ(view.SelectionStart(), 16u);  // Ü and ü alike
    EXPECT_EQ(view.SelectionEnd(), 21u);
    EXPECT_EQ(view.SelectedText(), QStringLiteral("\u00dcber"));
    ASSERT_TRUE(view.Find(QStringLiteral("\u00fcber"), false));
    EXPECT_EQ(view.SelectionStart(), 27u);
    ASSERT_TRUE(view.Find(QStringLiteral("FIRST"), false));  // round the end
    EXPECT_EQ(view.SelectionStart(), 0u);
    ASSERT_TRUE(view.Find(QStringLiteral("end"), true));  // round the start, backward
    EXPECT_EQ(view.SelectionStart(), utf8.size() - 3);
    ASSERT_TRUE(view.Find(QStringLiteral("e"), true));
    EXPECT_EQ(view.SelectedText(), QStringLiteral("e"));
    EXPECT_EQ(view.SelectionStart(), 30u);  // the last e before "end"
    EXPECT_FALSE(view.Find(QStringLiteral("nowhere"), false));

    StandaloneView japanese(LongText::OfBytes("\x83\x41\x83\x41 and A", 932));
    ASSERT_TRUE(japanese.view.Find(QStringLiteral("a"), false));
    EXPECT_EQ(japanese.view.SelectionStart(), 5u);  // "and", not the trail byte 0x41
    EXPECT_EQ(japanese.view.SelectedText(), QStringLiteral("a"));
}

// A range of bytes selected from outside is shown: the view scrolls to its line.
TEST_F(LargeTextTest, SelectRangeScrollsToTheBytes) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes += "line " + std::to_string(i) + "\r\n";
    }
    StandaloneView shown(LongText::OfBytes(bytes, platform::kCpUtf8));
    const size_t at = bytes.find("line 4000\r\n");
    shown.view.SelectRange(at, at + 9);
    EXPECT_EQ(shown.view.SelectedText(), QStringLiteral("line 4000"));
    EXPECT_LE(shown.view.FirstVisibleLine(), 4000);
    EXPECT_GT(shown.view.FirstVisibleLine() + 5, 4000 - 20);
    EXPECT_LT(shown.view.PointOf(at).y(), shown.view.viewport()->height());
    EXPECT_GE(shown.view.PointOf(at).y(), 0);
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
    EXPECT_EQ(pane->Large()->Text().Size(), 0u);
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
