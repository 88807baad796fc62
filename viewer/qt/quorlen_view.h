// The body pane of a document window: the text body, the HTML source or the raw file text.
#pragma once

#include <QPlainTextEdit>

#include "viewer/body_view_logic.h"
#include "viewer/text_pane.h"

class CQuorlenView : public QPlainTextEdit, public TextPane {
    Q_OBJECT

  public:
    CQuorlenView(CQuorlenDoc& document, StatusLine& status, ViewModeFlags& flags,
                 QWidget* parent = nullptr);

    void OnInitialUpdate() { logic_.OnInitialUpdate(); }
    void OnActivateView(bool activate) { logic_.OnActivateView(activate); }
    BodyViewLogic& Logic() { return logic_; }
    const BodyViewLogic& Logic() const { return logic_; }
    CQuorlenDoc& GetDocument() { return logic_.GetDocument(); }

    void SetText(std::u16string_view text) override;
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

  private:
    void ApplyFont();

    BodyViewLogic logic_;
    // The text body's face at the normal size; the source text's face follows its size.
    QFont textFont_;
    bool source_ = false;
    int zoomSteps_ = 0;
};
