#include "viewer/qt/large_text_view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringView>

namespace {

// A line's text for the screen: tabs to the next multiple of eight, control characters as the
// replacement character, cut at the drawn width.
QString Drawn(std::u16string_view line, qsizetype& columns) {
    QString out;
    out.reserve(
        static_cast<qsizetype>(std::min<size_t>(line.size(), LargeTextView::kMaxDrawnColumns)));
    for (const char16_t c : line) {
        if (out.size() >= LargeTextView::kMaxDrawnColumns) {
            break;
        }
        if (c == u'\t') {
            out += QString(8 - out.size() % 8, QLatin1Char(' '));
        } else {
            out += c < 0x20 ? QChar(0xFFFD) : QChar(c);
        }
    }
    columns = out.size();
    return out;
}

}  // namespace

LargeTextView::LargeTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("largeTextView"));
    setAccessibleName(QStringLiteral("Message text"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    lineStarts_.push_back(0);
}

// One pass: a line ends at LF, at CR LF, or at a CR alone. Four units at a time are passed
// over while none is a control character, which both line ends are.
void LargeTextView::SetText(std::u16string_view text) {
    text_ = text;
    lineStarts_.clear();
    lineStarts_.push_back(0);
    widestLine_ = 0;
    size_t start = 0;
    constexpr uint64_t kSpaces = 0x0020002000200020ULL;
    constexpr uint64_t kHighBits = 0x8000800080008000ULL;
    for (size_t i = 0; i < text.size(); ++i) {
        while (i + 4 <= text.size()) {
            uint64_t units;
            std::memcpy(&units, text.data() + i, sizeof units);
            // A lane below 0x20 borrows into its high bit; lanes at 0x8000 and above are masked.
            if (((units - kSpaces) & ~units & kHighBits) != 0) {
                break;
            }
            i += 4;
        }
        if (i >= text.size()) {
            break;
        }
        const char16_t c = text[i];
        if (c != u'\n' && c != u'\r') {
            continue;
        }
        widestLine_ = std::max(widestLine_, static_cast<qsizetype>(i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        }
        start = i + 1;
        if (start < text.size()) {
            lineStarts_.push_back(start);
        }
    }
    widestLine_ = std::min(kMaxDrawnColumns,
                           std::max(widestLine_, static_cast<qsizetype>(text.size() - start)));
    anchor_ = cursor_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

std::u16string_view LargeTextView::Line(qsizetype line) const {
    if (line < 0 || line >= LineCount()) {
        return {};
    }
    const size_t start = lineStarts_[static_cast<size_t>(line)];
    size_t end = line + 1 < LineCount() ? lineStarts_[static_cast<size_t>(line) + 1] : text_.size();
    while (end > start && (text_[end - 1] == u'\n' || text_[end - 1] == u'\r')) {
        --end;
    }
    return text_.substr(start, end - start);
}

QString LargeTextView::ToPlainText() const {
    return QString::fromUtf16(text_.data(), static_cast<qsizetype>(text_.size()));
}

int LargeTextView::LineHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

int LargeTextView::ColumnWidth() const {
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
}

qsizetype LargeTextView::FirstVisibleLine() const {
    return verticalScrollBar()->value();
}

void LargeTextView::UpdateScrollBars() {
    const int rows = std::max(1, viewport()->height() / LineHeight());
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<qsizetype>(0, LineCount() - rows)));
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setSingleStep(1);
    const int width = static_cast<int>(widestLine_) * ColumnWidth() + 8;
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
        UpdateScrollBars();
        viewport()->update();
    }
}

void LargeTextView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    const int height = LineHeight();
    const int ascent = fontMetrics().ascent();
    const int left = 4 - horizontalScrollBar()->value();
    const qsizetype first = FirstVisibleLine();
    const qsizetype rows = viewport()->height() / height + 1;
    const size_t selectionStart = SelectionStart();
    const size_t selectionEnd = SelectionEnd();
    const QPalette& colours = palette();
    for (qsizetype row = 0; row < rows && first + row < LineCount(); ++row) {
        const qsizetype line = first + row;
        const std::u16string_view text = Line(line);
        const size_t start = lineStarts_[static_cast<size_t>(line)];
        qsizetype columns = 0;
        const QString shown = Drawn(text, columns);
        const int y = static_cast<int>(row) * height;
        // The selection, by columns of the fixed-pitch face (tabs count as one).
        if (selectionStart < start + text.size() + 1 && selectionEnd > start) {
            const size_t from = std::max(selectionStart, start) - start;
            const size_t to = std::min(selectionEnd, start + text.size() + 1) - start;
            painter.fillRect(left + static_cast<int>(from) * ColumnWidth(), y,
                             static_cast<int>(to - from) * ColumnWidth(), height,
                             colours.highlight());
        }
        painter.setPen(colours.text().color());
        painter.drawText(left, y + ascent, shown);
    }
}

qsizetype LargeTextView::LineOf(size_t offset) const {
    const auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    return static_cast<qsizetype>(it - lineStarts_.begin()) - 1;
}

size_t LargeTextView::OffsetAt(const QPoint& point) const {
    const qsizetype line =
        std::clamp<qsizetype>(FirstVisibleLine() + point.y() / LineHeight(), 0, LineCount() - 1);
    const int x = point.x() - 4 + horizontalScrollBar()->value();
    const size_t column = static_cast<size_t>(std::max(0, (x + ColumnWidth() / 2) / ColumnWidth()));
    return lineStarts_[static_cast<size_t>(line)] + std::min(column, Line(line).size());
}

void LargeTextView::Select(size_t anchor, size_t cursor) {
    anchor_ = std::min(anchor, text_.size());
    cursor_ = std::min(cursor, text_.size());
    viewport()->update();
    emit selectionChanged();
}

void LargeTextView::ShowOffset(size_t offset) {
    const qsizetype line = LineOf(offset);
    const qsizetype rows = std::max(1, viewport()->height() / LineHeight());
    if (line < FirstVisibleLine() || line >= FirstVisibleLine() + rows) {
        verticalScrollBar()->setValue(static_cast<int>(std::max<qsizetype>(0, line - rows / 2)));
    }
    const int x = static_cast<int>(offset - lineStarts_[static_cast<size_t>(line)]) * ColumnWidth();
    QScrollBar* across = horizontalScrollBar();
    if (x < across->value() || x > across->value() + viewport()->width() - ColumnWidth() * 4) {
        across->setValue(std::max(0, x - viewport()->width() / 2));
    }
}

QString LargeTextView::SelectedText() const {
    const std::u16string_view part =
        text_.substr(SelectionStart(), SelectionEnd() - SelectionStart());
    return QString::fromUtf16(part.data(), static_cast<qsizetype>(part.size()));
}

void LargeTextView::SelectAll() {
    Select(0, text_.size());
}

void LargeTextView::Copy() const {
    if (HasSelection()) {
        QGuiApplication::clipboard()->setText(SelectedText());
    }
}

bool LargeTextView::Find(const QString& needle, bool backward) {
    if (needle.isEmpty() || text_.empty()) {
        return false;
    }
    const QStringView haystack(text_.data(), static_cast<qsizetype>(text_.size()));
    qsizetype found = -1;
    if (backward) {
        const qsizetype before = static_cast<qsizetype>(SelectionStart()) - 1;
        found = before >= 0 ? haystack.lastIndexOf(needle, before, Qt::CaseInsensitive) : -1;
        if (found < 0) {
            found = haystack.lastIndexOf(needle, -1, Qt::CaseInsensitive);
        }
    } else {
        found =
            haystack.indexOf(needle, static_cast<qsizetype>(SelectionEnd()), Qt::CaseInsensitive);
        if (found < 0) {
            found = haystack.indexOf(needle, 0, Qt::CaseInsensitive);
        }
    }
    if (found < 0) {
        return false;
    }
    Select(static_cast<size_t>(found), static_cast<size_t>(found + needle.size()));
    ShowOffset(static_cast<size_t>(found));
    return true;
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
        case Qt::Key_Home:
            if (event->modifiers() & Qt::ControlModifier) {
                down->setValue(0);
            }
            horizontalScrollBar()->setValue(0);
            return;
        case Qt::Key_End:
            if (event->modifiers() & Qt::ControlModifier) {
                down->setValue(down->maximum());
            }
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

void LargeTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const size_t at = OffsetAt(event->position().toPoint());
    Select(event->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
}

void LargeTextView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        Select(anchor_, OffsetAt(event->position().toPoint()));
    }
}
