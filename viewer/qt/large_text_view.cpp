/*
 * Shows a long text by laying out single lines as they are needed: LaidOut builds and keeps one
 * unwrapped layout per line, and painting, mouse hits and caret positions read that layout.
 * Positions are offsets into the stored text, and the `offsets` table of a line turns them into
 * UTF-16 units for Qt and back. The selection is the pair anchor_ and cursor_, which keys, mouse
 * and search change through Select. The vertical scroll bar counts lines, the horizontal one
 * pixels. After a change of text or font, ForgetLayouts has to run before UpdateScrollBars,
 * because the widest layout measured feeds the range.
 */
#include "viewer/qt/large_text_view.h"

#include <algorithm>
#include <cstdint>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringView>
#include <QTextLayout>

namespace {

// Layouts kept for lines near the screen; past this many they are all made again.
constexpr size_t kKeptLayouts = 512;

// A line's text for the screen: control characters but the tab as the replacement character,
// unit for unit, so that the line's offsets still hold.
QString Drawn(const std::u16string& line) {
    // The text is copied first, so the caller's line keeps its control characters; double-click
    // word finding and search work on those units, not on the replaced ones.
    QString out = QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size()));
    for (QChar& c : out) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\t')) {
            c = QChar(0xFFFD);
        }
    }
    return out;
}

}  // namespace

LargeTextView::LargeTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("largeTextView"));
    setAccessibleName(QStringLiteral("Message text"));
    // Strong focus takes both Tab and a click; without focus neither the key handling nor the
    // caret in paintEvent would work.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
}

LargeTextView::~LargeTextView() = default;

void LargeTextView::SetText(LongText text) {
    text_ = std::move(text);
    // Kept layouts are found by line number alone, so those of the old text would be drawn for the
    // new one if they stayed.
    ForgetLayouts();
    // Set directly and not through Select, so a new text sends no selectionChanged.
    anchor_ = cursor_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

std::u16string LargeTextView::Line(qsizetype line) const {
    // The check comes before the cast: a negative line turned into size_t would become a huge
    // index.
    if (line < 0 || line >= LineCount()) {
        return {};
    }
    return text_.Shown(static_cast<size_t>(line)).text;
}

QString LargeTextView::ToPlainText() const {
    // Decodes the whole text and then copies it into the QString, so for a moment both UTF-16
    // copies are in memory.
    const std::u16string all = text_.Decode(0, text_.Size());
    return QString::fromUtf16(all.data(), static_cast<qsizetype>(all.size()));
}

int LargeTextView::LineHeight() const {
    // At least 1, because the row counts and OffsetAt divide by it.
    return std::max(1, fontMetrics().lineSpacing());
}

int LargeTextView::ColumnWidth() const {
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char(' ')));
}

int LargeTextView::Left() const {
    // The x in the viewport where a line's layout begins: a margin of 4 pixels, less what is
    // scrolled away. Scrolled by 100, lines start at -96. OffsetAt subtracts this value and
    // PointOf adds it, so both have to use the same one.
    return 4 - horizontalScrollBar()->value();
}

qsizetype LargeTextView::FirstVisibleLine() const {
    // The scroll bar's range is set in lines, so its value is a line index without any conversion
    // to pixels.
    return verticalScrollBar()->value();
}

void LargeTextView::ForgetLayouts() const {
    layouts_.clear();
    // The width was measured with the layouts just dropped; kept, it would hold the horizontal
    // range at the size of an old text or font.
    widestPixels_ = 0;
}

// Tabs go to the drawn tab stops and every character takes its own face's width, so that what
// is drawn, hit by the mouse and selected is one and the same layout.
const LargeTextView::LaidOutLine& LargeTextView::LaidOut(qsizetype line) const {
    const auto kept = layouts_.find(line);
    if (kept != layouts_.end()) {
        return kept->second;
    }
    // With 512 layouts kept, the next new line empties the store and is then the one entry in it.
    // References returned earlier dangle after that, so a caller must not hold one across a call
    // for another line. widestPixels_ stays, so the horizontal range does not shrink while
    // scrolling.
    if (layouts_.size() >= kKeptLayouts) {
        layouts_.clear();
    }
    LaidOutLine made;
    // The cut at kMaxDrawnColumns bounds the work for a very long line. `shown` is kept beside the
    // layout because its offsets translate the layout's cursor positions into text offsets.
    made.shown = text_.Shown(static_cast<size_t>(line), static_cast<size_t>(kMaxDrawnColumns));
    made.layout = std::make_unique<QTextLayout>(Drawn(made.shown.text), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(kTabColumns * ColumnWidth());
    made.layout->setTextOption(option);
    made.layout->setCacheEnabled(true);
    made.layout->beginLayout();
    QTextLine laid = made.layout->createLine();
    if (laid.isValid()) {
        laid.setLineWidth(1e9);
        laid.setPosition(QPointF(0, 0));
    }
    made.layout->endLayout();
    if (laid.isValid()) {
        // The extra column leaves room for the highlight that paintEvent draws after the text when
        // the line end is selected.
        const int width = static_cast<int>(laid.naturalTextWidth()) + ColumnWidth();
        if (width > widestPixels_) {
            widestPixels_ = width;
            // Wider than the index guessed (tabs, wide characters): the range grows after the
            // paint that found it.
            auto* view = const_cast<LargeTextView*>(this);
            // The view is also the context object, so Qt discards the queued call if the view is
            // destroyed first.
            QMetaObject::invokeMethod(
                view, [view] { view->UpdateScrollBars(); }, Qt::QueuedConnection);
        }
    }
    return layouts_.emplace(line, std::move(made)).first->second;
}

// The first unit whose offset is at or after `relative`, both counted from the line's start. With
// offsets 0, 2, 3 (a two-byte character, then a one-byte one), 2 gives unit 1, and so does 1,
// which lies inside the first character. Anything past the last offset, as on a line cut at
// kMaxDrawnColumns, gives the end of the units.
int LargeTextView::UnitAt(const LongText::Line& shown, size_t relative) {
    const auto it = std::lower_bound(shown.offsets.begin(), shown.offsets.end(),
                                     static_cast<uint32_t>(std::min<size_t>(relative, UINT32_MAX)));
    return static_cast<int>(
        std::min<size_t>(static_cast<size_t>(it - shown.offsets.begin()), shown.text.size()));
}

void LargeTextView::UpdateScrollBars() {
    // Whole rows only, and at least one even in a viewport lower than a line. With 100 lines and
    // room for 20, the range is 0 to 80, so the last line stops at the bottom.
    const int rows = std::max(1, viewport()->height() / LineHeight());
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<qsizetype>(0, LineCount() - rows)));
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setSingleStep(1);
    const qsizetype columns =
        std::min<qsizetype>(kMaxDrawnColumns, static_cast<qsizetype>(text_.WidestLine()));
    // The larger of the index's estimate in columns and the widest layout measured so far. The 8
    // pixels are the left margin of 4 from Left and as much again on the right.
    const int width = std::max(static_cast<int>(columns) * ColumnWidth(), widestPixels_) + 8;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(ColumnWidth() * 4);
}

void LargeTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void LargeTextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Layouts and the measured width belong to the old font; they go first so that the new
        // range is not computed from them.
        ForgetLayouts();
        UpdateScrollBars();
        viewport()->update();
    }
}

void LargeTextView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    const int height = LineHeight();
    const int left = Left();
    const qsizetype first = FirstVisibleLine();
    // One row more than fits whole, for the line cut off at the bottom edge: 410 pixels at 20 a
    // line gives 21 rows.
    const qsizetype rows = viewport()->height() / height + 1;
    const size_t selectionStart = SelectionStart();
    const size_t selectionEnd = SelectionEnd();
    const QPalette& colours = palette();
    QTextCharFormat selected;
    selected.setBackground(colours.highlight());
    selected.setForeground(colours.highlightedText());
    for (qsizetype row = 0; row < rows && first + row < LineCount(); ++row) {
        const qsizetype line = first + row;
        const LaidOutLine& laid = LaidOut(line);
        const size_t start = text_.LineStart(static_cast<size_t>(line));
        const size_t end = text_.LineEnd(static_cast<size_t>(line));
        const size_t next = text_.LineNext(static_cast<size_t>(line));
        const int y = static_cast<int>(row) * height;
        QList<QTextLayout::FormatRange> selections;
        // Compared with `next` and not `end`, so that a selection of nothing but the line end
        // still counts. For a plain ASCII line with start 10, end 15 and next 16, the selection 15
        // to 16 gives from = to = 5: no text is marked, but the column after it is filled below.
        if (selectionStart < next && selectionEnd > start) {
            const int from = UnitAt(laid.shown, std::max(selectionStart, start) - start);
            const int to = UnitAt(laid.shown, std::min(selectionEnd, end) - start);
            if (to > from) {
                selections.append({from, to - from, selected});
            }
            // The line end is selected too: a column's width after the text says so.
            if (selectionEnd > end && laid.layout->lineCount() > 0) {
                const int x = left + static_cast<int>(laid.layout->lineAt(0).naturalTextWidth());
                painter.fillRect(x, y, ColumnWidth(), height, colours.highlight());
            }
        }
        painter.setPen(colours.text().color());
        laid.layout->draw(&painter, QPointF(left, y), selections);
        // `end` is included, so the caret also shows behind the last character of a line.
        if (hasFocus() && cursor_ >= start && cursor_ <= end && !HasSelection()) {
            const QPoint caret = PointOf(cursor_);
            painter.fillRect(caret.x(), y, 1, height, colours.text());
        }
    }
}

size_t LargeTextView::OffsetAt(const QPoint& point) const {
    // Without lines the upper bound of the clamp below would be -1, under its lower bound, which
    // std::clamp does not allow.
    if (LineCount() == 0 || text_.Size() == 0) {
        return 0;
    }
    // A point below the last line gives the last line, so a click in the empty space there still
    // finds an offset.
    const qsizetype line =
        std::clamp<qsizetype>(FirstVisibleLine() + point.y() / LineHeight(), 0, LineCount() - 1);
    const LaidOutLine& laid = LaidOut(line);
    const size_t start = text_.LineStart(static_cast<size_t>(line));
    if (laid.layout->lineCount() == 0) {
        return start;
    }
    // The position between two characters that is nearest to the point. `offsets` has one entry
    // more than the text has units, so the end of the text is a valid index too.
    const int unit = std::clamp(
        laid.layout->lineAt(0).xToCursor(point.x() - Left(), QTextLine::CursorBetweenCharacters), 0,
        static_cast<int>(laid.shown.text.size()));
    return start + laid.shown.offsets[static_cast<size_t>(unit)];
}

// Answers in viewport coordinates; a line above the first visible one gets a negative y.
QPoint LargeTextView::PointOf(size_t offset) const {
    const qsizetype line = static_cast<qsizetype>(text_.LineOf(std::min(offset, text_.Size())));
    const LaidOutLine& laid = LaidOut(line);
    const size_t start = text_.LineStart(static_cast<size_t>(line));
    const int unit = UnitAt(laid.shown, offset - start);
    const qreal x = laid.layout->lineCount() > 0 ? laid.layout->lineAt(0).cursorToX(unit) : 0;
    return {Left() + static_cast<int>(x),
            static_cast<int>(line - FirstVisibleLine()) * LineHeight()};
}

// Anchor and cursor may come in either order, and each is cut to the text's size. The signal is
// sent even when nothing changed, and the view does not scroll: callers that want the cursor in
// sight call ShowOffset afterwards.
void LargeTextView::Select(size_t anchor, size_t cursor) {
    anchor_ = std::min(anchor, text_.Size());
    cursor_ = std::min(cursor, text_.Size());
    viewport()->update();
    emit selectionChanged();
}

void LargeTextView::SelectRange(size_t start, size_t end) {
    Select(start, end);
    // Scrolls to the start although the cursor is at the end, so a long range is seen from its
    // beginning.
    ShowOffset(std::min(start, text_.Size()));
}

void LargeTextView::ShowOffset(size_t offset) {
    const qsizetype line = static_cast<qsizetype>(text_.LineOf(offset));
    const qsizetype rows = std::max(1, viewport()->height() / LineHeight());
    if (line < FirstVisibleLine() || line >= FirstVisibleLine() + rows) {
        verticalScrollBar()->setValue(static_cast<int>(std::max<qsizetype>(0, line - rows / 2)));
    }
    const LaidOutLine& laid = LaidOut(line);
    const int unit = UnitAt(laid.shown, offset - text_.LineStart(static_cast<size_t>(line)));
    const int x =
        laid.layout->lineCount() > 0 ? static_cast<int>(laid.layout->lineAt(0).cursorToX(unit)) : 0;
    QScrollBar* across = horizontalScrollBar();
    if (x < across->value() || x > across->value() + viewport()->width() - ColumnWidth() * 4) {
        // LaidOut may just have measured a wider line, and the update it asked for is still
        // queued. Without this call setValue would be cut to the old, smaller range.
        UpdateScrollBars();
        across->setValue(std::max(0, x - viewport()->width() / 2));
    }
}

QString LargeTextView::SelectedText() const {
    // Read from the text itself and not from the layouts, so neither the cut at kMaxDrawnColumns
    // nor the replacement characters of Drawn get into a copy.
    const std::u16string part = text_.Decode(SelectionStart(), SelectionEnd());
    return QString::fromUtf16(part.data(), static_cast<qsizetype>(part.size()));
}

void LargeTextView::SelectAll() {
    Select(0, text_.Size());
}

void LargeTextView::Copy() const {
    if (HasSelection()) {
        QGuiApplication::clipboard()->setText(SelectedText());
    }
}

// The first match in the line that starts at or after `limit` (an offset from the line's start),
// or with `backward` the last that starts before it. A line longer than kFindWindow is read a
// window at a time, the windows overlapping by the longest the needle can be, so that a line
// of hundreds of megabytes is never widened whole.
bool LargeTextView::FindInLine(size_t line, const QString& needle, size_t limit, bool backward,
                               size_t& matchStart, size_t& matchEnd) const {
    const size_t start = text_.LineStart(line);
    const size_t length = text_.LineEnd(line) - start;
    const size_t overlap = static_cast<size_t>(needle.size()) * 4 + 4;
    // A needle whose overlap is more than half a window has the line read whole; with windows,
    // each step would advance by less than half of one, or not at all.
    const bool whole = length <= kFindWindow || overlap * 2 > kFindWindow;
    size_t edge = std::min(limit, length + 1);
    for (;;) {
        // Backward, the window ends at `edge` plus the overlap, so a match that begins before the
        // edge and runs past it is still seen whole.
        const size_t from = backward ? (edge > kFindWindow ? edge - kFindWindow : 0) : edge;
        const LongText::Line part =
            whole ? text_.Shown(line)
                  : text_.Part(line, from, backward ? edge - from + overlap : kFindWindow);
        const QStringView haystack(part.text.data(), static_cast<qsizetype>(part.text.size()));
        qsizetype found = -1;
        if (backward) {
            const qsizetype last = UnitAt(part, edge) - 1;
            // Qt counts a negative start from the end of the string, so without the check a limit
            // at the very beginning would search the whole part.
            found = last < 0 ? -1 : haystack.lastIndexOf(needle, last, Qt::CaseInsensitive);
        } else {
            found = haystack.indexOf(needle, UnitAt(part, edge), Qt::CaseInsensitive);
        }
        if (found >= 0) {
            matchStart = start + part.offsets[static_cast<size_t>(found)];
            // The entry after the match's last unit; the additional last offset covers a match
            // that ends the part.
            matchEnd = start + part.offsets[static_cast<size_t>(found + needle.size())];
            return true;
        }
        if (whole || (backward ? from == 0 : part.offsets.back() >= length)) {
            return false;
        }
        // Forward, the next window starts one overlap before this one's end, so a match cut there
        // is found whole. A needle of 3 units overlaps by 3 * 4 + 4 = 16.
        edge = backward ? from : from + kFindWindow - overlap;
    }
}

// Line by line from the selection, round the end once. An ASCII needle passes over the lines
// whose own units cannot hold it before any is decoded.
bool LargeTextView::Find(const QString& needle, bool backward) {
    if (needle.isEmpty() || text_.Size() == 0) {
        return false;
    }
    std::string ascii;
    for (const QChar c : needle) {
        if (c.unicode() >= 0x80) {
            ascii.clear();
            break;
        }
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    const size_t lines = text_.LineCount();
    const size_t from = backward ? SelectionStart() : SelectionEnd();
    const size_t first = text_.LineOf(std::min(from, text_.Size()));
    // Runs to `lines` inclusive, so the first line comes up twice: at step 0 from the selection
    // on, and at the last step without a limit, for the matches on its other side. A sole match
    // that is already selected is therefore found again.
    for (size_t step = 0; step <= lines; ++step) {
        // With 3 lines and first = 1, forward visits 1, 2, 0, 1 and backward 1, 0, 2, 1. Adding
        // `lines` before subtracting keeps the unsigned value from wrapping.
        const size_t line =
            backward ? (first + lines - step % lines) % lines : (first + step) % lines;
        if (!ascii.empty() && !text_.LineMayHold(line, ascii)) {
            continue;
        }
        // On the selection's line a match is after it (or before it); elsewhere anywhere.
        const size_t limit = step == 0 ? from - text_.LineStart(line) : backward ? SIZE_MAX : 0;
        size_t matchStart = 0;
        size_t matchEnd = 0;
        if (FindInLine(line, needle, limit, backward, matchStart, matchEnd)) {
            Select(matchStart, matchEnd);
            ShowOffset(matchStart);
            return true;
        }
    }
    return false;
}

void LargeTextView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    QScrollBar* down = verticalScrollBar();
    // Up, Down and the page keys scroll and leave the caret where it is; the four keys below move
    // the caret and scroll to it.
    switch (event->key()) {
        case Qt::Key_Up:
            down->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return;
        case Qt::Key_Down:
            down->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return;
        case Qt::Key_PageUp:
            down->triggerAction(QAbstractSlider::SliderPageStepSub);
            return;
        case Qt::Key_PageDown:
            down->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            MoveCaret(event->key(), event->modifiers());
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

// The offset of the character after `offset` (or before it), a line end counting as one.
size_t LargeTextView::StepFrom(size_t offset, bool back) const {
    const size_t line = text_.LineOf(std::min(offset, text_.Size()));
    const size_t start = text_.LineStart(line);
    const size_t end = text_.LineEnd(line);
    if (back && offset <= start) {
        // Goes to the end of the previous line's text, not one byte back, so a line end of two
        // bytes is crossed in one step.
        return line > 0 ? text_.LineEnd(line - 1) : 0;
    }
    if (!back && offset >= end) {
        return line + 1 < text_.LineCount() ? text_.LineStart(line + 1) : text_.Size();
    }
    // A character is at most four bytes: the units around the offset tell its neighbours.
    const size_t relative = offset - start;
    // Eight bytes on either side hold the whole neighbouring character even when the window's edge
    // falls inside another one. At 20 the window is 12 to 28; at 5 it is 0 to 13.
    const size_t from = relative > 8 ? relative - 8 : 0;
    const LongText::Line near = text_.Part(line, from, relative + 8 - from);
    if (back) {
        size_t before = 0;
        // The last offset below `relative`. With offsets 0, 1, 3, 4, going back from 3 gives 1,
        // and the loop further down gives 4 for going forward.
        for (const uint32_t at : near.offsets) {
            if (at < relative) {
                before = at;
            }
        }
        return start + before;
    }
    for (const uint32_t at : near.offsets) {
        if (at > relative) {
            return start + at;
        }
    }
    return end;
}

// Left and Right by characters, Home and End to the line's ends (with Ctrl, the text's);
// Shift keeps the selection's anchor.
void LargeTextView::MoveCaret(int key, Qt::KeyboardModifiers modifiers) {
    const bool whole = modifiers & Qt::ControlModifier;
    const size_t line = text_.LineOf(std::min(cursor_, text_.Size()));
    size_t to = cursor_;
    switch (key) {
        case Qt::Key_Left:
            // Without Shift, a selection collapses to its own edge, and the caret does not go a
            // character further.
            to = HasSelection() && !(modifiers & Qt::ShiftModifier) ? SelectionStart()
                                                                    : StepFrom(cursor_, true);
            break;
        case Qt::Key_Right:
            to = HasSelection() && !(modifiers & Qt::ShiftModifier) ? SelectionEnd()
                                                                    : StepFrom(cursor_, false);
            break;
        case Qt::Key_Home:
            to = whole ? 0 : text_.LineStart(line);
            break;
        default:
            to = whole ? text_.Size() : text_.LineEnd(line);
            break;
    }
    // Without Shift the anchor moves along with the cursor, which leaves the selection empty.
    Select(modifiers & Qt::ShiftModifier ? anchor_ : to, to);
    ShowOffset(to);
}

void LargeTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const size_t at = OffsetAt(event->position().toPoint());
    // With Shift the anchor of the earlier selection stays, and the click moves the other end.
    Select(event->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
}

// A double click selects the word under the pointer: the letters and digits around it as drawn.
void LargeTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || LineCount() == 0) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const size_t at = OffsetAt(event->position().toPoint());
    const qsizetype line = static_cast<qsizetype>(text_.LineOf(at));
    const LaidOutLine& laid = LaidOut(line);
    const std::u16string& units = laid.shown.text;
    // Marks and surrogates count as word units, so that a letter with a combining mark, or one
    // that takes two units, is not split.
    const auto isWord = [&units](int unit) {
        const QChar c(units[static_cast<size_t>(unit)]);
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isSurrogate() || c.isMark();
    };
    const size_t start = text_.LineStart(static_cast<size_t>(line));
    int first = UnitAt(laid.shown, at - start);
    // OffsetAt gives the nearest gap, so a click on the right half of a word's last letter lands
    // behind the word. In "ab cd" a click there on b gives unit 2, the space; stepping back to 1
    // finds the word, and units 0 to 2 are selected. With no word on either side, the selection
    // stays as it was.
    if (first >= static_cast<int>(units.size()) || !isWord(first)) {
        if (first == 0 || !isWord(first - 1)) {
            return;
        }
        --first;
    }
    int last = first;
    while (first > 0 && isWord(first - 1)) {
        --first;
    }
    // `last` ends one past the word, and may equal the number of units, for which `offsets` still
    // has an entry.
    while (last < static_cast<int>(units.size()) && isWord(last)) {
        ++last;
    }
    Select(start + laid.shown.offsets[static_cast<size_t>(first)],
           start + laid.shown.offsets[static_cast<size_t>(last)]);
}

void LargeTextView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        // The anchor is the one set by the press or the double click, so dragging back over it
        // turns the selection round.
        Select(anchor_, OffsetAt(event->position().toPoint()));
    }
}
