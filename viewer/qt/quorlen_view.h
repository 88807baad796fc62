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
    CQuorlenDoc& GetDocument() { return logic_.GetDocument(); }

    void SetText(std::u16string_view text) override;
    void SetFont(int32_t height, int32_t weight, int32_t gdiCharset,
                 std::u16string_view face) override;

  private:
    BodyViewLogic logic_;
};
