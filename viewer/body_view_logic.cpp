// The body pane: the initial text, the Text, HTML and Raw commands, and the view-mode flags.
#include "viewer/body_view_logic.h"

#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "foundation/err.h"
#include "foundation/result_codes.h"

namespace {

// The GDI character set used when the message has no character-set row.
constexpr int32_t kDefaultGdiCharset = 1;

// Body buffers always hold their terminator, however long the body.
size_t BodyLength(const char* body) {
    return body == nullptr ? 0 : std::strlen(body);
}

}  // namespace

BodyViewLogic::BodyViewLogic(CQuorlenDoc& document, TextPane& pane, StatusLine& status,
                             ViewModeFlags& flags)
    : document_(document), pane_(pane), status_(status), flags_(flags) {}

void BodyViewLogic::OnInitialUpdate() {
    CKV_Msg& message = document_.message;
    int32_t gdiCharset =
        message.charsetInfo != nullptr ? message.charsetInfo->gdiCharset : kDefaultGdiCharset;
    pane_.SetFont(kFontHeight, kFontWeight, gdiCharset, kFontFace);

    // First ask with room for nothing but the terminator: the answer tells the size needed.
    char16_t probe[1] = {};
    uint32_t needed = 0;
    if (message.GetTextBodyWide(1, probe, &needed) != quorlen::kBufferTooShort || needed == 0) {
        return;
    }
    try {
        std::vector<char16_t> text(static_cast<size_t>(needed) + 1, u'\0');
        uint32_t length = 0;
        if (message.GetTextBodyWide(needed, text.data(), &length) == quorlen::kSuccess) {
            pane_.SetText(std::u16string_view(text.data()));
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
    bool htmlPresent = message.htmlBody != nullptr && message.htmlBody[0] != '\0';
    flags_.m_bTextEnabled = 1;
    flags_.m_bRawEnabled = 1;
    flags_.m_bHtmlEnabled = message.hasHtmlBody != 0 || htmlPresent ? 1 : 0;
}

void BodyViewLogic::ShowTextBody() {
    ShowBody(document_.message.textBody.get(), &CKV_Msg::GetTextBodyWide);
}

void BodyViewLogic::ShowHtmlBody() {
    ShowBody(document_.message.htmlBody.get(), &CKV_Msg::GetHtmlBodyWide);
}

void BodyViewLogic::ShowRaw() {
    // The raw text is widened on first showing; without the memory for it the pane keeps its
    // text and the status line says why.
    const std::u16string* raw = nullptr;
    try {
        raw = &document_.RawText();
    } catch (const std::bad_alloc&) {
        status_.SetPaneText(0, CKV_ERR::GetErrorString(quorlen::kOutOfMemory));
        return;
    }
    pane_.SetText(*raw);
}

void BodyViewLogic::ShowBody(const char* body, WideBodyQuery query) {
    if (BodyLength(body) == 0) {
        return;
    }
    std::u16string text;
    const int32_t result = ReadBody(body, query, text);
    if (result == quorlen::kSuccess) {
        pane_.SetText(text);
    } else {
        status_.SetPaneText(0, CKV_ERR::GetErrorString(result));
    }
}

int32_t BodyViewLogic::HtmlBodyText(std::u16string& text) {
    const CKV_Msg& message = document_.message;
    if (BodyLength(message.htmlBody.get()) == 0 && message.hasHtmlBody != 0) {
        return ReadBody(message.textBody.get(), &CKV_Msg::GetTextBodyWide, text);
    }
    return ReadBody(message.htmlBody.get(), &CKV_Msg::GetHtmlBodyWide, text);
}

// A message whose only part is HTML has it in the text body and none in the HTML body; a plain
// message of type text/html has the same text in both.
bool BodyViewLogic::HtmlIsOnlyBody() const {
    const CKV_Msg& message = document_.message;
    if (message.hasHtmlBody == 0) {
        return false;
    }
    const size_t text = BodyLength(message.textBody.get());
    const size_t html = BodyLength(message.htmlBody.get());
    if (text == 0 || html == 0) {
        return text != 0 || html != 0;
    }
    return text == html && std::memcmp(message.textBody.get(), message.htmlBody.get(), text) == 0;
}

// An absent or empty body gives an empty text and success.
int32_t BodyViewLogic::ReadBody(const char* body, WideBodyQuery query, std::u16string& text) {
    text.clear();
    CKV_Msg& message = document_.message;
    size_t bodyLength = BodyLength(body);
    if (bodyLength == 0) {
        return quorlen::kSuccess;
    }
    uint32_t size = static_cast<uint32_t>(bodyLength) + 1;
    try {
        std::vector<char16_t> buffer(static_cast<size_t>(size) + 1, u'\0');
        uint32_t length = 0;
        const int32_t result = (message.*query)(size, buffer.data(), &length);
        if (result == quorlen::kSuccess) {
            text.assign(buffer.data());
        }
        return result;
    } catch (const std::bad_alloc&) {
        return quorlen::kOutOfMemory;
    }
}
