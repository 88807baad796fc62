/*
 * Finds nesting by scanning the text for tags, without building a document. Each < is read as the
 * start of a comment, a closing tag or an opening tag, and block elements alone move a running
 * depth whose peak is kept. Measure() returns plain numbers; the limits are applied afterwards
 * through PageBounds.
 */
#include "viewer/page_bounds.h"

#include <algorithm>
#include <array>

namespace {

char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool IsNameCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The elements whose nesting makes the layout's cost grow.
bool IsBlock(std::u16string_view name) {
    static constexpr std::array<std::u16string_view, 14> kBlocks = {
        u"div", u"table", u"tbody", u"thead", u"tfoot", u"tr",         u"td",
        u"th",  u"ul",    u"ol",    u"li",    u"dl",    u"blockquote", u"center"};
    return std::find(kBlocks.begin(), kBlocks.end(), name) != kBlocks.end();
}

}  // namespace

PageBounds PageBounds::Measure(std::u16string_view html) {
    PageBounds bounds;
    bounds.characters = html.size();
    int depth = 0;
    char16_t name[16];
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] != u'<') {
            continue;
        }
        if (html.substr(i, 4) == u"<!--") {
            const size_t end = html.find(u"-->", i + 4);
            // end + 2 is the comment's closing >, which the loop's ++i steps past; an unterminated
            // comment ends the scan.
            i = end == std::u16string_view::npos ? html.size() : end + 2;
            continue;
        }
        size_t at = i + 1;
        const bool closing = at < html.size() && html[at] == u'/';
        at += closing ? 1 : 0;
        size_t length = 0;
        // Sixteen characters exceed the longest listed name, blockquote with 10, so a name cut off
        // here cannot match.
        while (at < html.size() && IsNameCharacter(html[at]) && length < std::size(name)) {
            name[length++] = Lower(html[at++]);
        }
        if (length == 0 || !IsBlock(std::u16string_view(name, length))) {
            continue;
        }
        const size_t end = html.find(u'>', at);
        const bool selfClosing =
            end != std::u16string_view::npos && end > at && html[end - 1] == u'/';
        if (closing) {
            // Held at 0, so a stray closing div followed by two open ones still measures 2.
            depth = std::max(0, depth - 1);
        } else if (!selfClosing) {
            bounds.depth = std::max(bounds.depth, ++depth);
        }
    }
    return bounds;
}
