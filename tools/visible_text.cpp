/*
 * Rewrites control characters as printable ones, one UTF-16 unit at a time, keeping those that
 * LaysOut accepts.
 */
#include "tools/visible_text.h"

namespace dump {

namespace {

constexpr char16_t kDelete = 0x7F;
constexpr char16_t kFirstC1 = 0x80;
constexpr char16_t kLastC1 = 0x9F;

bool LaysOut(std::u16string_view text, size_t at) {
    const char16_t c = text[at];
    // The length test comes first, so a CR at the very end has no partner and becomes ^M.
    return c == u'\t' || c == u'\n' ||
           (c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n');
}

}  // namespace

std::u16string VisibleControls(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x20 && !LaysOut(text, i)) {
            out.push_back(u'^');
            out.push_back(static_cast<char16_t>(c + 0x40));
        } else if (c == kDelete) {
            out.append(u"^?");
        } else if (c >= kFirstC1 && c <= kLastC1) {
            out.append(u"M-^");
            // 0x9B gives 0x1B + 0x40 = 0x5B, so it shows as M-^[.
            out.push_back(static_cast<char16_t>(c - kFirstC1 + 0x40));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace dump
