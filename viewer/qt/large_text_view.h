// A read-only view of a very long text (the raw file of a large message) that lays out only the
// lines on screen: it keeps the text where it lies (a file's bytes are never widened as a whole)
// and an index of where each line begins, so that showing 50 MB takes one pass over it and no
// copy. Offsets (of the selection, of a match) are those of the text: bytes for a file.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <QAbstractScrollArea>

#include "viewer/long_text.h"

class QTextLayout;

class LargeTextView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    // A line longer than this is drawn cut at it (it can still be found and copied whole).
    static constexpr qsizetype kMaxDrawnColumns = 4096;
    // A tab goes to the next multiple of this many columns.
    static constexpr int kTabColumns = 8;
    // Find reads a longer line this many units at a time.
    static constexpr size_t kFindWindow = 1024 * 1024;

    explicit LargeTextView(QWidget* parent = nullptr);
    ~LargeTextView() override;

    // Shows `text`, whose text must stay valid and unchanged until the next SetText.
    void SetText(LongText text);
    void SetText(std::u16string_view text) { SetText(LongText::OfWide(text)); }
    void Clear() { SetText(LongText()); }
    const LongText& Text() const { return text_; }
    qsizetype LineCount() const { return static_cast<qsizetype>(text_.LineCount()); }
    // The line as shown: without its line end.
    std::u16string Line(qsizetype line) const;
    QString ToPlainText() const;

    // Finds `needle` (ignoring case) after the selection, or before it, going round the end
    // once; selects and shows it. False when it is nowhere.
    bool Find(const QString& needle, bool backward);
    bool HasSelection() const { return anchor_ != cursor_; }
    QString SelectedText() const;
    void SelectAll();
    void Copy() const;
    // Selects the text from `start` to `end` (offsets of the text) and scrolls it into view.
    void SelectRange(size_t start, size_t end);
    // Offsets into the text of the selection's ends, and of the caret.
    size_t SelectionStart() const { return std::min(anchor_, cursor_); }
    size_t SelectionEnd() const { return std::max(anchor_, cursor_); }
    size_t CursorOffset() const { return cursor_; }
    // The first line on screen.
    qsizetype FirstVisibleLine() const;
    // The offset of the text under `point` (in the viewport), between the characters nearest to
    // it as they are drawn; and where the caret at `offset` is drawn (its left edge, line top).
    size_t OffsetAt(const QPoint& point) const;
    QPoint PointOf(size_t offset) const;

  signals:
    void selectionChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    // A line read and laid out, kept while it is near the screen.
    struct LaidOutLine {
        LongText::Line shown;
        std::unique_ptr<QTextLayout> layout;
    };

    const LaidOutLine& LaidOut(qsizetype line) const;
    void ForgetLayouts() const;
    void UpdateScrollBars();
    void Select(size_t anchor, size_t cursor);
    void ShowOffset(size_t offset);
    size_t StepFrom(size_t offset, bool back) const;
    void MoveCaret(int key, Qt::KeyboardModifiers modifiers);
    bool FindInLine(size_t line, const QString& needle, size_t limit, bool backward,
                    size_t& matchStart, size_t& matchEnd) const;
    int LineHeight() const;
    int ColumnWidth() const;
    int Left() const;
    // The unit of the shown line at `relative` (an offset from the line's start).
    static int UnitAt(const LongText::Line& shown, size_t relative);

    LongText text_;
    size_t anchor_ = 0;
    size_t cursor_ = 0;
    mutable std::map<qsizetype, LaidOutLine> layouts_;
    mutable int widestPixels_ = 0;
};
