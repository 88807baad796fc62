// The body pane's logic (CQuorlenView): the text body at first, then Text, HTML or Raw on command.
#pragma once

#include <cstdint>
#include <optional>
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

    // What pane 0 of the status line says of a file that holds no header field.
    static constexpr char16_t kNoHeaderFieldsNote[] =
        u"no header fields: this may not be a message";

    // Sets the font in the message's character set and shows the text body; a body that cannot
    // be converted leaves the pane empty, and nothing is reported. A file without a single
    // header field opens, with kNoHeaderFieldsNote in pane 0 of the status line.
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

    // The code page the bodies and the raw text are read in from now on, in place of the ones
    // the message names; none goes back to those. The pane shows what it showed, read again.
    void SetCodePageOverride(std::optional<uint32_t> codePage);
    std::optional<uint32_t> CodePageOverride() const { return codePageOverride_; }

    CQuorlenDoc& GetDocument() { return document_; }
    // What the pane shows now: the HTML source or the raw file rather than the text body.
    bool ShowsSource() const { return shown_ != Shown::kText; }
    bool ShowsRaw() const { return shown_ == Shown::kRaw; }

  private:
    enum class Shown { kText, kHtml, kRaw };

    void ShowBody(Shown which);
    int32_t ReadBody(Shown which, std::u16string& text);
    // Hands a large body to the pane as the message's bytes, read in its code page (or the
    // override's) as they are shown; false when the pane wants the widened text instead.
    bool ShowBodyBytes(Shown which);
    // The wide-text query of a body, in the override's code page when there is one.
    int32_t QueryBody(Shown which, uint32_t size, char16_t* out, uint32_t* length);

    CQuorlenDoc& document_;
    TextPane& pane_;
    StatusLine& status_;
    ViewModeFlags& flags_;
    Shown shown_ = Shown::kText;
    std::optional<uint32_t> codePageOverride_;
    // The raw text read in the override's code page, kept while the pane shows it.
    std::u16string overrideRaw_;
    // The body the pane holds as it was read, and in which code page: asking for it again reads
    // nothing, so a large body is never held twice while its copy is made.
    struct PaneBody {
        Shown which;
        std::optional<uint32_t> codePage;
        bool operator==(const PaneBody&) const = default;
    };
    std::optional<PaneBody> paneBody_;
};
