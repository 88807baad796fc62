// The large-text view: the raw file of a large message shown without a copy and laid out only
// where it is on screen, its lines split at every kind of line end, find and copy.
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "platform/code_page.h"
#include "viewer/qt/body_pane.h"
#include "viewer/qt/html_view.h"
#include "viewer/qt/large_text_view.h"
#include "viewer/qt/left_view.h"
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

    // The text body is over the limit as well: it is shown the same way, from the message's
    // own bytes of it, never widened as a whole; its offsets are not the file's, so a range of
    // the file is not selected in it.
    Frame().Action(ID_VIEW_TEXT)->trigger();
    EXPECT_TRUE(Active()->BodyView()->ShowsLargeText());
    EXPECT_TRUE(pane->Large()->Text().IsBytes());
    EXPECT_EQ(pane->Large()->Text().Data(),
              Active()->Document().document.message.TextBodyBytes().data());
    EXPECT_TRUE(pane->Large()->Line(0).starts_with(u"line 0 aaa"));
    EXPECT_FALSE(Active()->BodyView()->SelectFileBytes(0, 7));
    EXPECT_TRUE(pane->Find(QStringLiteral("NEEDLE"), false));
    EXPECT_EQ(pane->Large()->SelectedText(), QStringLiteral("needle"));
}

// A large body in a single-byte character set is read from its bytes in the set its label
// names, and again in the one View > Character Set chooses; the HTML source likewise.
TEST_F(LargeTextTest, LargeBodyIsReadFromItsBytesInTheCharacterSetShown) {
    const QByteArray privet("\xF0\xD2\xC9\xD7\xC5\xD4");  // "Привет" in KOI8-R
    QByteArray big =
        "Subject: big\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=koi8-r\r\n\r\n";
    for (int i = 0; i < 20000; ++i) {
        big += privet + " " + QByteArray::number(i) + " " + QByteArray(60, 'a') + "\r\n";
    }
    WriteBytes(TempPath("koi8.eml"), big);
    Start({TempPath("koi8.eml")});
    ASSERT_NE(Active(), nullptr);
    LargeTextView* large = Active()->Body()->Large();
    ASSERT_TRUE(Active()->BodyView()->ShowsLargeText());
    EXPECT_TRUE(large->Text().IsBytes());
    EXPECT_EQ(large->Line(0),
              u"\u041f\u0440\u0438\u0432\u0435\u0442 0 " + std::u16string(60, u'a'));
    EXPECT_EQ(large->LineCount(), 20000);
    QAction* latin1 = Frame().Action(ID_VIEW_CHARSET_FIRST + 1);
    ASSERT_EQ(latin1->text(), "ISO-8859-1");
    latin1->trigger();
    EXPECT_TRUE(large->Line(19999).starts_with(u"\u00f0\u00d2\u00c9\u00d7\u00c5\u00d4 19999"));
    Frame().Action(ID_VIEW_CHARSET_AUTO)->trigger();
    EXPECT_TRUE(large->Line(19999).starts_with(u"\u041f\u0440\u0438\u0432\u0435\u0442 19999"));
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
    // A double click on the drawn word after a tab selects that word.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, shown.At(12, 1));
    EXPECT_EQ(view.SelectedText(), QStringLiteral("indented"));
}

// The caret steps over characters as drawn: a tab is one step however wide it is drawn, a
// two-byte character one step, a CR LF one; Shift extends the selection, Home and End go to
// the line's ends.
TEST_F(LargeTextTest, CaretKeysStepByCharacters) {
    StandaloneView shown(LongText::OfBytes("a\tb\xc3\xa9z\r\nnext", platform::kCpUtf8));
    LargeTextView& view = shown.view;
    view.setFocus();
    const std::vector<size_t> rights = {1, 2, 3, 5, 6, 8, 9};
    for (const size_t offset : rights) {
        QTest::keyClick(&view, Qt::Key_Right);
        EXPECT_EQ(view.CursorOffset(), offset);
    }
    EXPECT_EQ(view.PointOf(2).x() - view.PointOf(1).x(), 7 * shown.Column());
    for (auto offset = rights.rbegin() + 1; offset != rights.rend(); ++offset) {
        QTest::keyClick(&view, Qt::Key_Left);
        EXPECT_EQ(view.CursorOffset(), *offset);
    }
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.CursorOffset(), 0u);
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view.SelectedText(), QStringLiteral("\tb\u00e9z"));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.CursorOffset(), 12u);
    EXPECT_FALSE(view.HasSelection());
    QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view.SelectedText(), QStringLiteral("next"));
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

// A line of megabytes is searched a window at a time: a match across a window's edge (edges at
// multiples of the window from the line's start going forward, from its end going back), in
// the middle of a run of two-byte characters, and at the very end is found both ways.
TEST_F(LargeTextTest, FindGoesThroughAVeryLongLine) {
    const size_t window = LargeTextView::kFindWindow;
    std::string run;
    while (run.size() < 3 * window) {
        run += "\xc3\xa9";  // é: a window may begin in the middle of one
    }
    for (const size_t at : {size_t{10}, window - 4, window + 2, 2 * window - 2, 3 * window - 6}) {
        SCOPED_TRACE(at);
        std::string line = run;
        line.replace(at, 6, "Needle");
        const std::string bytes = "first\n" + line + "\nlast";
        StandaloneView shown(LongText::OfBytes(bytes, platform::kCpUtf8));
        LargeTextView& view = shown.view;
        view.SelectRange(6, 6);  // the line's start
        ASSERT_TRUE(view.Find(QStringLiteral("needle"), false));
        EXPECT_EQ(view.SelectionStart(), 6 + at);
        EXPECT_EQ(view.SelectedText(), QStringLiteral("Needle"));
        view.SelectRange(6 + line.size(), 6 + line.size());  // the line's end
        ASSERT_TRUE(view.Find(QStringLiteral("NEEDLE"), true));
        EXPECT_EQ(view.SelectionStart(), 6 + at);
        view.SelectRange(6, 6);
        ASSERT_TRUE(view.Find(QStringLiteral("\u00e9Needle"), false));  // a needle beyond ASCII
        EXPECT_EQ(view.SelectionEnd(), 6 + at + 6);
    }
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

namespace shell_test {
namespace {

// A tree item's bytes in the Raw view: Show in Raw View switches to it and selects them, and
// while Raw is shown the selection follows the tree; in another view the tree leaves the body
// alone. The same for a small file (the edit view) and one over the large-text limit.
class RawSelectionTest : public ShellTest {
  protected:
    static QByteArray Message(int attachmentLines) {
        QByteArray message =
            "From: Alice <alice@example.org>\r\n"
            "Subject: =?UTF-8?Q?R=C3=A9sum=C3=A9?= of the\r\n"
            " folded kind\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
            "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nBody text.\r\n"
            "--b\r\nContent-Type: application/octet-stream; name=\"x.bin\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n";
        for (int i = 0; i < attachmentLines; ++i) {
            message += QByteArray(76, 'Q') + "\r\n";
        }
        return message + "--b--\r\n";
    }

    QTreeWidgetItem* Field(const char* name) {
        QTreeWidgetItem* headers = Active()->LeftView()->topLevelItem(0)->child(0);
        for (int i = 0; i < headers->childCount(); ++i) {
            if (headers->child(i)->text(0).startsWith(QLatin1String(name))) {
                return headers->child(i);
            }
        }
        return nullptr;
    }
    QTreeWidgetItem* FirstAttachment() {
        return Active()->LeftView()->topLevelItem(0)->child(1)->child(0);
    }

    // The bytes of the item, as the Raw view selects them.
    QString Expected(const QTreeWidgetItem* item, bool large) {
        const std::optional<quorlen::analysis::ByteRange> range = CLeftView::FileRange(item);
        if (!range) {
            return QStringLiteral("(no range)");
        }
        const QString text = QString::fromUtf8(file_.mid(static_cast<qsizetype>(range->offset),
                                                         static_cast<qsizetype>(range->length)));
        return large ? text : QString(text).remove(QLatin1Char('\r'));
    }
    QString Selected(bool large) {
        if (large) {
            return Active()->Body()->Large()->SelectedText();
        }
        return Active()->BodyView()->textCursor().selection().toPlainText();
    }
    // The start of the selection is on screen.
    bool SelectionShown(bool large) {
        if (large) {
            LargeTextView* view = Active()->Body()->Large();
            const QPoint at = view->PointOf(view->SelectionStart());
            return at.y() >= 0 && at.y() < view->viewport()->height();
        }
        CQuorlenView* view = Active()->BodyView();
        QTextCursor start = view->textCursor();
        start.setPosition(start.selectionStart());
        return view->viewport()->rect().intersects(view->cursorRect(start));
    }

    QByteArray file_;
};

TEST_F(RawSelectionTest, TreeItemsSelectTheirBytesInTheRawView) {
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "small");
        file_ = Message(large ? 16000 : 3);
        WriteBytes(TempPath("ranges.eml"), file_);
        Start({TempPath("ranges.eml")});
        ASSERT_NE(Active(), nullptr);
        CLeftView* tree = Active()->LeftView();
        QTreeWidgetItem* subject = Field("Subject");
        ASSERT_NE(subject, nullptr);
        ASSERT_TRUE(Expected(subject, large).startsWith(QLatin1String("Subject: =?UTF-8?Q?")));

        tree->setCurrentItem(subject);  // Text is shown: the body stays as it is
        EXPECT_TRUE(Frame().Action(ID_VIEW_TEXT)->isChecked());
        EXPECT_FALSE(Active()->BodyView()->textCursor().hasSelection());

        ASSERT_TRUE(Frame().Action(ID_VIEW_SHOW_IN_RAW)->isEnabled());
        Frame().Action(ID_VIEW_SHOW_IN_RAW)->trigger();
        EXPECT_TRUE(Frame().Action(ID_VIEW_RAW)->isChecked());
        EXPECT_EQ(Active()->BodyView()->ShowsLargeText(), large);
        EXPECT_EQ(Selected(large), Expected(subject, large));
        EXPECT_TRUE(Selected(large).contains(QLatin1String(" folded kind")));

        // Raw shown: the selection follows the tree, to the attachment near the end and back.
        QTreeWidgetItem* attachment = FirstAttachment();
        tree->setCurrentItem(attachment);
        EXPECT_EQ(Selected(large), Expected(attachment, large));
        EXPECT_TRUE(Selected(large).startsWith(QLatin1String("Content-Type: application/")));
        EXPECT_TRUE(SelectionShown(large));
        tree->setCurrentItem(Field("From"));
        EXPECT_EQ(Selected(large), Expected(Field("From"), large));
        EXPECT_TRUE(SelectionShown(large));

        Frame().Action(ID_VIEW_TEXT)->trigger();
        tree->setCurrentItem(attachment);
        EXPECT_TRUE(Frame().Action(ID_VIEW_TEXT)->isChecked());
        app_.reset();
    }
}

}  // namespace
}  // namespace shell_test
