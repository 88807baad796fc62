// The body pane: the initial text, the Text, HTML and Raw commands, and the view-mode flags.
#include "viewer/body_view_logic.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "platform/code_page.h"

namespace {

// The GDI character set used when the message has no character-set row.
constexpr int32_t kDefaultGdiCharset = 1;

std::string_view BodyBytes(const CKV_Msg& message, bool html) {
    return html ? message.HtmlBodyBytes() : message.TextBodyBytes();
}

}  // namespace

BodyViewLogic::BodyViewLogic(CQuorlenDoc& document, TextPane& pane, StatusLine& status,
                             ViewModeFlags& flags)
    : document_(document), pane_(pane), status_(status), flags_(flags) {}

void BodyViewLogic::OnInitialUpdate() {
    CKV_Msg& message = document_.message;
    if (!message.HoldsHeaderFields()) {
        status_.SetPaneText(0, kNoHeaderFieldsNote);
    }
    int32_t gdiCharset =
        message.charsetInfo != nullptr ? message.charsetInfo->gdiCharset : kDefaultGdiCharset;
    pane_.SetFont(kFontHeight, kFontWeight, gdiCharset, kFontFace);

    // First ask with room for nothing but the terminator: the answer tells the size needed.
    char16_t probe[1] = {};
    uint32_t needed = 0;
    if (message.GetTextBodyWide(1, probe, &needed) != quorlen::kBufferTooShort || needed == 0) {
        return;
    }
    if (ShowBodyBytes(Shown::kText)) {
        paneBody_ = PaneBody{Shown::kText, std::nullopt};
        return;
    }
    try {
        std::u16string text(static_cast<size_t>(needed) + 1, u'\0');
        uint32_t length = 0;
        if (message.GetTextBodyWide(needed, text.data(), &length) == quorlen::kSuccess) {
            text.resize(std::char_traits<char16_t>::length(text.data()));
            pane_.TakeText(std::move(text));
            paneBody_ = PaneBody{Shown::kText, std::nullopt};
        }
    } catch (const std::bad_alloc&) {
        // The pane stays empty, as for any body that cannot be shown.
    }
}

void BodyViewLogic::OnActivateView(bool activate) {
    if (!activate) {
        flags_.m_bRawEnabled = 0;
        flags_.m_bTextEnabled = 0;
        flags_.m_bHtmlEnabled = 0;
        return;
    }
    const CKV_Msg& message = document_.message;
    const bool htmlPresent = !message.HtmlBodyBytes().empty();
    flags_.m_bTextEnabled = 1;
    flags_.m_bRawEnabled = 1;
    flags_.m_bHtmlEnabled = message.hasHtmlBody != 0 || htmlPresent ? 1 : 0;
}

void BodyViewLogic::ShowTextBody() {
    ShowBody(Shown::kText);
}

void BodyViewLogic::ShowHtmlBody() {
    ShowBody(Shown::kHtml);
}

void BodyViewLogic::ShowRaw() {
    shown_ = Shown::kRaw;
    paneBody_.reset();
    pane_.SetSourceText(true);
    // The file's bytes themselves where the pane reads them: nothing widened as a whole.
    const std::string_view bytes = document_.FileBytes();
    if (!bytes.empty() &&
        pane_.SetStableBytes(bytes, codePageOverride_.value_or(platform::kCpAcp))) {
        overrideRaw_ = std::u16string();
        return;
    }
    if (codePageOverride_) {
        // A code page that cannot be converted shows nothing, as for the bodies.
        overrideRaw_.clear();
        document_.RawTextAs(*codePageOverride_, overrideRaw_);
        pane_.SetStableText(overrideRaw_);
        return;
    }
    // The raw text is widened on first showing; without the memory for it the pane keeps its
    // text and the status line says why.
    const std::u16string* raw = nullptr;
    try {
        raw = &document_.RawText();
    } catch (const std::bad_alloc&) {
        status_.SetPaneText(0, CKV_ERR::GetErrorString(quorlen::kOutOfMemory));
        return;
    }
    // The document keeps its raw text while the pane lives.
    pane_.SetStableText(*raw);
    overrideRaw_ = std::u16string();
}

void BodyViewLogic::SetCodePageOverride(std::optional<uint32_t> codePage) {
    codePageOverride_ = codePage;
    if (shown_ == Shown::kRaw) {
        ShowRaw();
    } else {
        ShowBody(shown_);
    }
}

void BodyViewLogic::ShowBody(Shown which) {
    // Where the HTML is the only body the reader keeps it as the text body: the HTML command
    // shows that as the source it is.
    const CKV_Msg& message = document_.message;
    const bool htmlInText =
        which == Shown::kHtml && BodyBytes(message, true).empty() && message.hasHtmlBody != 0;
    const Shown read = htmlInText ? Shown::kText : which;
    if (BodyBytes(message, read == Shown::kHtml).empty()) {
        return;
    }
    shown_ = which;
    const PaneBody wanted{read, codePageOverride_};
    if (paneBody_ == wanted) {
        pane_.SetSourceText(which != Shown::kText);
        return;
    }
    if (ShowBodyBytes(read)) {
        pane_.SetSourceText(which != Shown::kText);
        paneBody_ = wanted;
        return;
    }
    std::u16string text;
    const int32_t result = ReadBody(read, text);
    if (result == quorlen::kSuccess) {
        pane_.SetSourceText(which != Shown::kText);
        pane_.TakeText(std::move(text));
        paneBody_ = wanted;
    } else {
        status_.SetPaneText(0, CKV_ERR::GetErrorString(result));
    }
}

int32_t BodyViewLogic::HtmlBodyText(std::u16string& text) {
    const CKV_Msg& message = document_.message;
    if (message.HtmlBodyBytes().empty() && message.hasHtmlBody != 0) {
        return ReadBody(Shown::kText, text);
    }
    return ReadBody(Shown::kHtml, text);
}

// A message whose only part is HTML has it in the text body and none in the HTML body; a plain
// message of type text/html has the same text in both.
bool BodyViewLogic::HtmlIsOnlyBody() const {
    const CKV_Msg& message = document_.message;
    if (message.hasHtmlBody == 0) {
        return false;
    }
    const std::string_view text = message.TextBodyBytes();
    const std::string_view html = message.HtmlBodyBytes();
    if (text.empty() || html.empty()) {
        return !text.empty() || !html.empty();
    }
    return text == html;
}

// An absent or empty body gives an empty text and success.
int32_t BodyViewLogic::ReadBody(Shown which, std::u16string& text) {
    text.clear();
    const size_t bodyLength = BodyBytes(document_.message, which == Shown::kHtml).size();
    if (bodyLength == 0) {
        return quorlen::kSuccess;
    }
    uint32_t size = static_cast<uint32_t>(bodyLength) + 1;
    try {
        // Read in place: the text is as long as the body at most, and a large body is then not
        // copied once more.
        text.assign(static_cast<size_t>(size) + 1, u'\0');
        uint32_t length = 0;
        const int32_t result = QueryBody(which, size, text.data(), &length);
        if (result == quorlen::kSuccess) {
            text.resize(std::char_traits<char16_t>::length(text.data()));
        } else {
            text.clear();
        }
        return result;
    } catch (const std::bad_alloc&) {
        return quorlen::kOutOfMemory;
    }
}

bool BodyViewLogic::ShowBodyBytes(Shown which) {
    const CKV_Msg& message = document_.message;
    const bool html = which == Shown::kHtml;
    std::string_view bytes = BodyBytes(message, html);
    // The widened body ends at its first NUL byte, as the text queries read it.
    bytes = bytes.substr(0, bytes.find('\0'));
    const uint32_t codePage =
        codePageOverride_.value_or(html ? message.HtmlBodyCodePage() : message.TextBodyCodePage());
    return pane_.SetStableBodyBytes(bytes, codePage);
}

int32_t BodyViewLogic::QueryBody(Shown which, uint32_t size, char16_t* out, uint32_t* length) {
    CKV_Msg& message = document_.message;
    const bool html = which == Shown::kHtml;
    if (codePageOverride_) {
        return html ? message.GetHtmlBodyWideAs(*codePageOverride_, size, out, length)
                    : message.GetTextBodyWideAs(*codePageOverride_, size, out, length);
    }
    return html ? message.GetHtmlBodyWide(size, out, length)
                : message.GetTextBodyWide(size, out, length);
}
