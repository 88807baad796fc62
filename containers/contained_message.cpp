/*
 * Loads a message held in memory and hands out its text and HTML bodies as wide strings. Loading
 * happens once, in the constructor; if it fails, both bodies are empty.
 */
#include "containers/contained_message.h"

#include <limits>
#include <vector>

#include "containers/smime_reader.h"
#include "foundation/result_codes.h"

namespace quorlen::containers {

namespace {

using BodyQuery = int32_t (CKV_Msg::*)(uint32_t, char16_t*, uint32_t*);

// Asked first with room for the terminator alone: the answer tells the size needed.
std::u16string WideBody(CKV_Msg& message, BodyQuery query) {
    char16_t probe[1] = {};
    uint32_t needed = 0;
    if ((message.*query)(1, probe, &needed) != quorlen::kBufferTooShort || needed == 0) {
        return {};
    }
    // The query is told of `needed` units only; the extra zero keeps the text terminated even if
    // all of them are filled.
    std::vector<char16_t> text(static_cast<size_t>(needed) + 1, u'\0');
    uint32_t length = 0;
    if ((message.*query)(needed, text.data(), &length) != quorlen::kSuccess) {
        return {};
    }
    return std::u16string(text.data());
}

}  // namespace

ContainedMessage::ContainedMessage(std::string_view entity)
    : bytes_(CanonicalLineEnds(entity)), message_(std::make_unique<CKV_Msg>()) {
    if (bytes_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return;
    }
    // The length is taken before the NUL is added, so the source does not count it. The NUL goes
    // in before data() is called, since growing the string may move its bytes.
    const auto length = static_cast<int32_t>(bytes_.size());
    bytes_.push_back('\0');
    source_ = std::make_unique<CKV_BufferDataSource>(bytes_.data(), length);
    loaded_ = message_->LoadMessage(source_.get()) == quorlen::kSuccess;
}

std::u16string ContainedMessage::TextBody() {
    return loaded_ ? WideBody(*message_, &CKV_Msg::GetTextBodyWide) : std::u16string();
}

std::u16string ContainedMessage::HtmlBody() {
    return loaded_ ? WideBody(*message_, &CKV_Msg::GetHtmlBodyWide) : std::u16string();
}

}  // namespace quorlen::containers
