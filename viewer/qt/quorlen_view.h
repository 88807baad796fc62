// The body pane of a document window: the text body, the HTML source or the raw file text.
#pragma once

#include <QPlainTextEdit>

#include "viewer/body_view_logic.h"
#include "viewer/long_text.h"
#include "viewer/text_pane.h"

class LargeTextView;

class CQuorlenView : public QPlainTextEdit, public TextPane {
    Q_OBJECT

  public:
    // A text longer than this (in UTF-16 units) goes to the large-text view, which lays out only
    // the lines on screen.
    static constexpr size_t kLargeText = 1024 * 1024;

    CQuorlenView(CQuorlenDoc& document, StatusLine& status, ViewModeFlags& flags,
                 QWidget* parent = nullptr);

    void OnInitialUpdate() { logic_.OnInitialUpdate(); }
    void OnActivateView(bool activate) { logic_.OnActivateView(activate); }
    BodyViewLogic& Logic() { return logic_; }
    const BodyViewLogic& Logic() const { return logic_; }
    CQuorlenDoc& GetDocument() { return logic_.GetDocument(); }

    void SetText(std::u16string_view text) override;
    void SetStableText(std::u16string_view text) override;
    // A large text handed over is kept as it is for the large-text view, not copied.
    void TakeText(std::u16string&& text) override;
    // The raw file: above kLargeText bytes in the large-text view, else decoded here line by
    // line as that view would, so that a range of its bytes can be selected in either.
    bool SetStableBytes(std::string_view bytes, uint32_t codePage) override;
    // A body's bytes above kLargeText in the large-text view, read as they are shown.
    bool SetStableBodyBytes(std::string_view bytes, uint32_t codePage) override;
    // Selects the file's bytes from `offset` on, `length` of them, and scrolls them into view;
    // false when the pane does not show the file's bytes.
    bool SelectFileBytes(size_t offset, size_t length);
    // Where texts above kLargeText are shown; the body pane gives it.
    void AttachLargeView(LargeTextView* view) { large_ = view; }
    LargeTextView* LargeView() const { return large_; }
    bool ShowsLargeText() const { return showsLarge_; }
    // What the pane shows, whichever view shows it.
    QString ShownText() const;
    void SetFont(int32_t height, int32_t weight, int32_t gdiCharset,
                 std::u16string_view face) override;
    void SetSourceText(bool source) override;
    bool ShowsSourceText() const { return source_; }
    // Steps of the text size from the normal one (see ViewerFonts::Zoomed).
    void SetZoomSteps(int steps);
    // Long lines wrap at the pane's edge, or run on to be scrolled to (the normal way).
    void SetWrapLines(bool wrap) {
        setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }

  signals:
    // The text moved to the large-text view (true) or back to this one (false).
    void largeTextShown(bool large);

  private:
    void ApplyFont();
    void ShowLarge(LongText text);
    void LeaveLarge();

    BodyViewLogic logic_;
    // The text body's face at the normal size; the source text's face follows its size.
    QFont textFont_;
    bool source_ = false;
    int zoomSteps_ = 0;
    LargeTextView* large_ = nullptr;
    bool showsLarge_ = false;
    // The large-text view shows the file's bytes (the Raw view), so their offsets are the file's.
    bool showsFileBytes_ = false;
    // A large text that was handed over only for the call, kept for the large-text view.
    std::u16string ownedText_;
    // The raw file's lines when this view shows them itself (small files).
    LongText rawLines_;
};
