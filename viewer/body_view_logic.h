// The body pane's logic (CQuorlenView): the text body at first, then Text, HTML or Raw on command.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/quorlen_doc.h"
#include "viewer/status_line.h"
#include "viewer/text_pane.h"
#include "viewer/view_mode_flags.h"

class BodyViewLogic {
  public:
    static constexpr int32_t kFontHeight = 16;
    static constexpr int32_t kFontWeight = 400;  // normal, not bold
    static constexpr char16_t kFontFace[] = u"Arial";

    BodyViewLogic(CQuorlenDoc& document, TextPane& pane, StatusLine& status, ViewModeFlags& flags);

    // Sets the font in the message's character set and shows the text body; a body that cannot
    // be converted leaves the pane empty, and nothing is reported.
    void OnInitialUpdate();
    // Keeps the application's three view-mode flags in step with the pane's activation.
    void OnActivateView(bool activate);
    // Text and HTML commands: an absent or empty body changes nothing; a failed conversion puts
    // the message of its code into pane 0 of the status line and keeps the pane's text.
    void ShowTextBody();
    void ShowHtmlBody();
    // Raw command: the raw text of the document.
    void ShowRaw();
    // The HTML body as wide text, for views that render it: 0 and the text, 0 and an empty text
    // when there is none, or the code of the failed conversion. Where the HTML is the message's
    // only body the reader keeps it as the text body, and that is the text answered.
    int32_t HtmlBodyText(std::u16string& text);
    // True when the message has an HTML body and no text body of its own.
    bool HtmlIsOnlyBody() const;

    CQuorlenDoc& GetDocument() { return document_; }

  private:
    using WideBodyQuery = int32_t (CKV_Msg::*)(uint32_t, char16_t*, uint32_t*);
    void ShowBody(const char* body, WideBodyQuery query);
    int32_t ReadBody(const char* body, WideBodyQuery query, std::u16string& text);

    CQuorlenDoc& document_;
    TextPane& pane_;
    StatusLine& status_;
    ViewModeFlags& flags_;
};
