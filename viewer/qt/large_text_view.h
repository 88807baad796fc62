// A read-only view of a very long text (the raw file of a large message) that lays out only the
// lines on screen: it keeps the text where it lies and an index of where each line begins, so
// that showing 50 MB takes the time of one pass over it and no copy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QAbstractScrollArea>

class LargeTextView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    // A line longer than this is drawn cut at it (it can still be found and copied whole).
    static constexpr qsizetype kMaxDrawnColumns = 4096;

    explicit LargeTextView(QWidget* parent = nullptr);

    // Shows `text`, which must stay valid and unchanged until the next SetText.
    void SetText(std::u16string_view text);
    void Clear() { SetText({}); }
    std::u16string_view Text() const { return text_; }
    qsizetype LineCount() const { return static_cast<qsizetype>(lineStarts_.size()); }
    // The line as shown: without its line end.
    std::u16string_view Line(qsizetype line) const;
    QString ToPlainText() const;

    // Finds `needle` (ignoring case) after the selection, or before it, going round the end
    // once; selects and shows it. False when it is nowhere.
    bool Find(const QString& needle, bool backward);
    bool HasSelection() const { return anchor_ != cursor_; }
    QString SelectedText() const;
    void SelectAll();
    void Copy() const;
    // Offsets into the text of the selection's ends.
    size_t SelectionStart() const { return std::min(anchor_, cursor_); }
    size_t SelectionEnd() const { return std::max(anchor_, cursor_); }
    // The first line on screen.
    qsizetype FirstVisibleLine() const;

  signals:
    void selectionChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void UpdateScrollBars();
    qsizetype LineOf(size_t offset) const;
    size_t OffsetAt(const QPoint& point) const;
    void Select(size_t anchor, size_t cursor);
    void ShowOffset(size_t offset);
    int LineHeight() const;
    int ColumnWidth() const;

    std::u16string_view text_;
    std::vector<size_t> lineStarts_;
    qsizetype widestLine_ = 0;
    size_t anchor_ = 0;
    size_t cursor_ = 0;
};
