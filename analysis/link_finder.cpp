/*
 * Finds the addresses in HTML, plain text and header values and makes a Link of each, with its
 * host and registrable domain. The HTML scan goes tag by tag, gathers the text of an open anchor
 * and, when the anchor closes, compares the host that text shows with the target's host. Resources
 * such as images and CSS references are marked when they load by themselves, are tiny or are
 * hidden. The text scan also serves the comparison, as it finds the address a reader sees in an
 * anchor's text. Nothing is kept between calls.
 */
#include "analysis/link_finder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "analysis/domain_names.h"
#include "analysis/raw_header.h"
#include "foundation/utf8.h"

namespace quorlen::analysis {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// A run of white space is only remembered, and written as one space before the next other
// character, so runs at either end vanish: "  a \n b " gives "a b".
std::string CollapseSpace(std::string_view text) {
    std::string out;
    bool space = false;
    for (const char c : text) {
        if (IsSpace(c)) {
            space = !out.empty();
            continue;
        }
        if (space) {
            out.push_back(' ');
            space = false;
        }
        out.push_back(c);
    }
    return out;
}

struct Tag {
    std::string name;  // lower case, "/a" for an end tag
    std::vector<std::pair<std::string, std::string>> attributes;
    std::size_t end = 0;  // after the ">"

    // The first of several attributes with the same name wins. An absent attribute reads as empty,
    // like one without a value; Has tells the two apart.
    std::string Attribute(std::string_view wanted) const {
        for (const auto& [name, value] : attributes) {
            if (name == wanted) {
                return value;
            }
        }
        return {};
    }
    bool Has(std::string_view wanted) const {
        for (const auto& attribute : attributes) {
            if (attribute.first == wanted) {
                return true;
            }
        }
        return false;
    }
};

// The tag starting at `at` (a "<"); its end is 0 when it is not a tag.
Tag ReadTag(std::string_view html, std::size_t at) {
    Tag tag;
    std::size_t i = at + 1;
    if (i < html.size() && html[i] == '/') {
        tag.name.push_back('/');
        ++i;
    }
    while (i < html.size() && (std::isalnum(static_cast<unsigned char>(html[i])) != 0)) {
        tag.name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(html[i]))));
        ++i;
    }
    // The end is still 0 here, which tells FromHtml to take the "<" as text. Besides "a < b",
    // declarations such as "<!DOCTYPE" leave this way, since "!" is not part of a name.
    if (tag.name.empty() || tag.name == "/") {
        return tag;
    }
    while (i < html.size() && html[i] != '>') {
        // A slash separates attributes as white space does, so "<img/src=x>" has a src and "<br/>"
        // has no attribute called "/".
        if (IsSpace(html[i]) || html[i] == '/') {
            ++i;
            continue;
        }
        std::string name;
        while (i < html.size() && !IsSpace(html[i]) && html[i] != '=' && html[i] != '>') {
            name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(html[i]))));
            ++i;
        }
        while (i < html.size() && IsSpace(html[i])) {
            ++i;
        }
        std::string value;
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && IsSpace(html[i])) {
                ++i;
            }
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                const char quote = html[i++];
                const std::size_t close = html.find(quote, i);
                // A ">" inside quotes does not end the tag. Without the closing quote the value
                // takes the rest of the input, and the tag ends there too.
                const std::size_t stop = close == std::string_view::npos ? html.size() : close;
                value = std::string(html.substr(i, stop - i));
                i = stop == html.size() ? stop : stop + 1;
            } else {
                while (i < html.size() && !IsSpace(html[i]) && html[i] != '>') {
                    value.push_back(html[i++]);
                }
            }
        }
        // A stray "=" leaves the name empty. Its value has been read past, which keeps the loop
        // moving, but is not stored.
        if (!name.empty()) {
            tag.attributes.emplace_back(std::move(name),
                                        LinkFinder::DecodeEntities(TrimWhite(value)));
        }
    }
    // A tag cut off by the end of the input still counts as one: its end is the input's size,
    // which cannot be the 0 that stands for no tag.
    tag.end = i < html.size() ? i + 1 : html.size();
    return tag;
}

// Reads the leading number and ignores the unit: "1px" and "0" count, "auto" does not because
// strtod converts nothing. An empty size means the attribute is absent, not zero.
bool AtMostOnePixel(const std::string& size) {
    if (size.empty()) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(size.c_str(), &end);
    return end != size.c_str() && value <= 1.0;
}

// Returns the value of the first matching declaration in lower case, so callers compare it with
// lower-case words. `property` must be lower case itself, as it is searched for in the lowered
// copy.
std::string StyleValue(std::string_view style, std::string_view property) {
    const std::string lower = LowerAscii(style);
    std::size_t at = 0;
    while ((at = lower.find(property, at)) != std::string::npos) {
        // The name must start a declaration: in "max-width:9px; width: 1px" the first "width"
        // follows a "-" and is passed over, and the second gives "1px".
        const bool starts =
            at == 0 || lower[at - 1] == ';' || IsSpace(lower[at - 1]) || lower[at - 1] == '{';
        std::size_t colon = at + property.size();
        while (colon < lower.size() && IsSpace(lower[colon])) {
            ++colon;
        }
        if (starts && colon < lower.size() && lower[colon] == ':') {
            std::size_t end = lower.find(';', colon);
            if (end == std::string::npos) {
                end = lower.size();
            }
            return std::string(
                TrimWhite(std::string_view(lower).substr(colon + 1, end - colon - 1)));
        }
        at += property.size();
    }
    return {};
}

// url(…) references in CSS.
void CssUrls(std::string_view css, std::vector<std::string>& out) {
    // The search runs on a lower-case copy, but the address is cut from `css` at the same
    // positions, because the case of a path can matter.
    const std::string lower = LowerAscii(css);
    std::size_t at = 0;
    while ((at = lower.find("url(", at)) != std::string::npos) {
        at += 4;
        const std::size_t close = lower.find(')', at);
        if (close == std::string::npos) {
            break;
        }
        std::string_view inside = TrimWhite(css.substr(at, close - at));
        if (inside.size() >= 2 && (inside.front() == '"' || inside.front() == '\'')) {
            inside = inside.substr(1, inside.size() - 2);
        }
        out.emplace_back(LinkFinder::DecodeEntities(inside));
        at = close;
    }
}

// "//host/path" takes its scheme from the page and is remote as well. Embedded targets such as
// "cid:" and "data:" are not.
bool IsRemote(std::string_view url) {
    return StartsWithIgnoringCase(url, "http://") || StartsWithIgnoringCase(url, "https://") ||
           StartsWithIgnoringCase(url, "//");
}

Link MakeLink(std::string text, std::string href, std::string tag, std::string_view where) {
    Link link;
    link.text = std::move(text);
    link.href = std::move(href);
    // Read from link.href, not from the parameter, which has been moved from by now.
    link.host = LinkFinder::HostOf(link.href);
    link.domain = RegistrableDomain(link.host);
    link.tag = std::move(tag);
    link.where = std::string(where);
    return link;
}

std::string WithoutWww(std::string host) {
    if (host.starts_with("www.")) {
        host.erase(0, 4);
    }
    return host;
}

// Needs the link's final text and the host set by MakeLink. Mail targets are compared by address
// domain and return early. For others, a host in the user part of the text is a mismatch by
// itself; failing that, the host the text shows is compared with the target's. Text that shows no
// host leaves the link unmarked.
void MarkMismatch(Link& link) {
    std::string_view text = TrimWhite(link.text);
    if (StartsWithIgnoringCase(link.href, "mailto:")) {
        if (StartsWithIgnoringCase(text, "mailto:")) {
            text.remove_prefix(7);
        }
        const std::string shown = AddressDomain(text);
        // Only text that is a single address is compared; a phrase such as "Write to us" promises
        // no domain.
        const bool isAddress =
            text.find('@') != std::string_view::npos && text.find(' ') == std::string_view::npos;
        if (isAddress && !shown.empty() && shown != link.host) {
            link.shownHost = shown;
            link.mismatch = true;
        }
        return;
    }
    // A host in the user part of the text is the one the reader sees (a user part in the
    // target is a finding of its own, link-user-info).
    if (std::string disguise = LinkFinder::HostInUserinfo(text); !disguise.empty()) {
        link.shownHost = std::move(disguise);
        link.mismatch = true;
        return;
    }
    const std::string shown = LinkFinder::HostShownBy(text);
    if (shown.empty() || link.host.empty()) {
        return;
    }
    link.shownHost = shown;
    link.mismatch = WithoutWww(shown) != WithoutWww(link.host);
}

bool IsUrlEnd(char c) {
    return IsSpace(c) || c == '<' || c == '>' || c == '"' || c == '\'' || c == '`' ||
           static_cast<unsigned char>(c) < 0x20;
}

// Cuts punctuation that ends a sentence rather than the address.
std::string_view TrimUrlTail(std::string_view url) {
    while (!url.empty()) {
        const char c = url.back();
        if (c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == '*') {
            url.remove_suffix(1);
        } else if ((c == ')' && url.find('(') == std::string_view::npos) ||
                   (c == ']' && url.find('[') == std::string_view::npos)) {
            url.remove_suffix(1);
        } else {
            break;
        }
    }
    return url;
}

// Bytes from 0x80 up belong to UTF-8 sequences and are let through, so that international names
// written in their own script qualify.
bool IsHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string LinkFinder::DecodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        const std::size_t semi = text.find(';', i);
        // A semicolon more than ten bytes on belongs to later text, not to this "&". The longest
        // code point in hex, "&#x10FFFF;", has it at distance nine. Only the "&" is written here;
        // what follows is copied by the next rounds.
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back('&');
            continue;
        }
        const std::string name = LowerAscii(text.substr(i + 1, semi - i - 1));
        char32_t code = 0;
        if (name.starts_with("#x")) {
            code = static_cast<char32_t>(std::strtoul(name.c_str() + 2, nullptr, 16));
        } else if (name.starts_with("#")) {
            code = static_cast<char32_t>(std::strtoul(name.c_str() + 1, nullptr, 10));
        } else if (name == "amp") {
            code = '&';
        } else if (name == "lt") {
            code = '<';
        } else if (name == "gt") {
            code = '>';
        } else if (name == "quot") {
            code = '"';
        } else if (name == "apos") {
            code = '\'';
        } else if (name == "nbsp") {
            // A plain space instead of U+00A0, so that CollapseSpace folds it like other white
            // space.
            code = ' ';
        }
        // Code 0 stands for an unknown name or a number that could not be read. Surrogate values
        // and those above 0x10FFFF are no characters either, so the "&" stays as written.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back('&');
            continue;
        }
        std::u16string wide;
        // Above 0xFFFF, UTF-16 needs a surrogate pair. For 0x1F600 the rest is 0xF600: its upper
        // bits 0x3D give 0xD83D, its lower ten bits 0x200 give 0xDE00.
        if (code >= 0x10000) {
            wide.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<char16_t>(code));
        }
        out.append(quorlen::ToUtf8(wide));
        // The loop goes on after the semicolon and does not look at the decoded character again,
        // so "&amp;lt;" gives "&lt;" and not "<".
        i = semi;
    }
    return out;
}

std::string LinkFinder::HostOf(std::string_view url) {
    url = TrimWhite(url);
    if (StartsWithIgnoringCase(url, "mailto:")) {
        std::string_view address = url.substr(7);
        address = address.substr(0, address.find_first_of("?,"));
        return AddressDomain(address);
    }
    const std::size_t scheme = url.find("//");
    const std::size_t colon = url.find(':');
    std::string_view rest;
    if (scheme != std::string_view::npos &&
        (colon == std::string_view::npos || colon + 1 >= scheme)) {
        rest = url.substr(scheme + 2);
    } else if (StartsWithIgnoringCase(url, "www.")) {
        rest = url;
    } else {
        return {};
    }
    // The path is cut off before the "@" is looked for, as a path may contain one too. A backslash
    // ends the host because browsers read it as a slash in web addresses.
    rest = rest.substr(0, rest.find_first_of("/?#\\"));
    const std::size_t user = rest.rfind('@');
    if (user != std::string_view::npos) {
        rest.remove_prefix(user + 1);
    }
    // An IPv6 address has colons of its own, so its brackets are handled before the port is cut:
    // "[::1]:8080" gives "::1".
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        return std::string(
            rest.substr(1, close == std::string_view::npos ? rest.size() - 1 : close - 1));
    }
    rest = rest.substr(0, rest.find(':'));
    return NormalDomain(rest);
}

std::string LinkFinder::HostInUserinfo(std::string_view url) {
    url = TrimWhite(url);
    const std::size_t scheme = url.find("//");
    if (scheme == std::string_view::npos) {
        return {};
    }
    std::string_view authority = url.substr(scheme + 2);
    authority = authority.substr(0, authority.find_first_of("/?#\\ "));
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) {
        return {};
    }
    // The user part as the reader sees it: "%2E" is a dot to the eye of anyone who decodes it.
    std::string user;
    const std::string_view encoded = authority.substr(0, at);
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size() &&
            std::isxdigit(static_cast<unsigned char>(encoded[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(encoded[i + 2]))) {
            user.push_back(static_cast<char>(
                std::strtol(std::string(encoded.substr(i + 1, 2)).c_str(), nullptr, 16)));
            i += 2;
        } else {
            user.push_back(encoded[i]);
        }
    }
    // "bank.example:password" shows the host before the colon; a URL in the user part shows its
    // own.
    if (user.find("//") == std::string::npos) {
        user = user.substr(0, user.find(':'));
    }
    return HostShownBy(user);
}

std::string LinkFinder::HostShownBy(std::string_view text) {
    text = TrimWhite(text);
    const std::vector<Link> inText = FromText(text, "");
    if (!inText.empty()) {
        return inText.front().host;
    }
    // A bare host name, perhaps with a path: "bank.example.com/pay".
    const std::string_view head = text.substr(0, text.find('/'));
    if (head.empty() || head.find('.') == std::string_view::npos || head.front() == '.' ||
        head.back() == '.' || text.find(' ') != std::string_view::npos ||
        text.find('@') != std::string_view::npos) {
        return {};
    }
    for (const char c : head) {
        if (!IsHostChar(c)) {
            return {};
        }
    }
    const std::string_view top = head.substr(head.rfind('.') + 1);
    // The last label needs two or more letters, which keeps "3.14" and "v1.2" from passing as
    // hosts.
    const bool letters = top.size() >= 2 && std::all_of(top.begin(), top.end(), [](char c) {
                             return std::isalpha(static_cast<unsigned char>(c)) != 0 ||
                                    static_cast<unsigned char>(c) >= 0x80;
                         });
    return letters ? NormalDomain(head) : std::string();
}

std::vector<Link> LinkFinder::FromHtml(std::string_view html, std::string_view where) {
    std::vector<Link> links;
    std::size_t at = 0;
    Link* open = nullptr;  // the <a> whose text is being gathered
    std::size_t openIndex = 0;
    std::string anchorText;
    // An anchor's text is complete only when it ends, so the text is set and compared here.
    // Calling this with no anchor open does nothing.
    auto closeAnchor = [&] {
        if (open != nullptr) {
            Link& link = links[openIndex];
            link.text = CollapseSpace(DecodeEntities(anchorText));
            MarkMismatch(link);
            open = nullptr;
        }
    };
    auto addResource = [&](const Tag& tag, const std::string& url) {
        // Callers pass attributes without checking them; an absent one arrives empty and adds no
        // link.
        if (url.empty()) {
            return;
        }
        Link link = MakeLink(url, url, tag.name, where);
        link.loadsItself = IsRemote(url);
        // One small dimension is enough, whether it comes from an attribute or from the inline
        // style.
        link.tiny = AtMostOnePixel(tag.Attribute("width")) ||
                    AtMostOnePixel(tag.Attribute("height")) ||
                    AtMostOnePixel(StyleValue(tag.Attribute("style"), "width")) ||
                    AtMostOnePixel(StyleValue(tag.Attribute("style"), "height"));
        const std::string style = tag.Attribute("style");
        link.hidden = tag.Has("hidden") || StyleValue(style, "display") == "none" ||
                      StyleValue(style, "visibility") == "hidden" ||
                      StyleValue(style, "opacity") == "0";
        links.push_back(std::move(link));
    };
    while (at < html.size()) {
        const std::size_t lt = html.find('<', at);
        if (lt == std::string_view::npos) {
            if (open != nullptr) {
                anchorText.append(html.substr(at));
            }
            break;
        }
        if (open != nullptr) {
            anchorText.append(html.substr(at, lt - at));
        }
        // Tags inside a comment give no links. A comment that is not closed swallows the rest of
        // the input.
        if (html.substr(lt, 4) == "<!--") {
            const std::size_t close = html.find("-->", lt + 4);
            at = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        const Tag tag = ReadTag(html, lt);
        if (tag.end == 0) {
            // The "<" was plain text and belongs to what the reader sees. The scan moves on by one
            // character, so a tag right behind it is still found.
            if (open != nullptr) {
                anchorText.push_back('<');
            }
            at = lt + 1;
            continue;
        }
        at = tag.end;
        // What these elements contain is not markup, so a "<a" in a script string must not become
        // a link. The scan resumes at the end tag, which the next round reads as a tag without
        // effect.
        if (tag.name == "script" || tag.name == "style") {
            const std::string endTag = "</" + tag.name;
            std::size_t close = LowerAscii(html.substr(at)).find(endTag);
            const std::size_t stop = close == std::string::npos ? html.size() : at + close;
            if (tag.name == "style") {
                std::vector<std::string> urls;
                CssUrls(html.substr(at, stop - at), urls);
                for (const std::string& url : urls) {
                    addResource(tag, url);
                }
            } else {
                addResource(tag, tag.Attribute("src"));
            }
            at = stop;
            continue;
        }
        if (tag.name == "a" || tag.name == "area") {
            // A new anchor ends the one still open, so a missing "</a>" does not mix the texts of
            // two links.
            closeAnchor();
            const std::string href = tag.Attribute("href");
            // A target within the same page leads nowhere else. No link is made, and with `open`
            // unset its text is not gathered.
            if (!href.empty() && href.front() != '#') {
                links.push_back(MakeLink({}, href, tag.name, where));
                if (tag.name == "a") {
                    open = &links.back();
                    // Resources inside the anchor are added after it, so at its end it may no
                    // longer be the last link; the index still finds it.
                    openIndex = links.size() - 1;
                    anchorText.clear();
                } else {
                    links.back().text = tag.Attribute("alt");
                }
            }
        } else if (tag.name == "/a") {
            closeAnchor();
        } else if (tag.name == "img" || tag.name == "iframe" || tag.name == "frame" ||
                   tag.name == "embed" || tag.name == "source" || tag.name == "audio" ||
                   tag.name == "video" || tag.name == "input") {
            if (open != nullptr && tag.name == "img") {
                // An image's alternative text counts as part of the anchor's text, so an anchor
                // around a lone image can still show a host.
                anchorText.append(tag.Attribute("alt"));
            }
            addResource(tag, tag.Attribute("src"));
            addResource(tag, tag.Attribute("poster"));
        } else if (tag.name == "link") {
            addResource(tag, tag.Attribute("href"));
        } else if (tag.name == "form") {
            const std::string action = tag.Attribute("action");
            if (!action.empty()) {
                links.push_back(MakeLink("form", action, tag.name, where));
            }
        }
        // Checked outside the chain above, because these two attributes are looked for on tags of
        // other kinds as well, anchors included.
        if (tag.Has("background")) {
            addResource(tag, tag.Attribute("background"));
        }
        if (tag.Has("style")) {
            std::vector<std::string> urls;
            CssUrls(tag.Attribute("style"), urls);
            for (const std::string& url : urls) {
                addResource(tag, url);
            }
        }
        // A pointer into `links` does not survive its growth: keep the index only.
        if (open != nullptr) {
            open = &links[openIndex];
        }
    }
    // Completes an anchor that the input leaves open.
    closeAnchor();
    return links;
}

std::vector<Link> LinkFinder::FromText(std::string_view text, std::string_view where) {
    std::vector<Link> links;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t found = std::string_view::npos;
        std::size_t length = 0;
        // Scan for the nearest start of an address, ignoring case.
        for (std::size_t i = at; i < text.size(); ++i) {
            // Setting bit 0x20 lowers an ASCII letter. This cheap test spares most positions the
            // four prefix comparisons below.
            const char c = text[i] | 0x20;
            if (c != 'h' && c != 'f' && c != 'w') {
                continue;
            }
            if (i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) != 0 ||
                          text[i - 1] == '.' || text[i - 1] == '/' || text[i - 1] == '@')) {
                continue;
            }
            const std::string_view rest = text.substr(i);
            if (StartsWithIgnoringCase(rest, "http://") ||
                StartsWithIgnoringCase(rest, "https://") ||
                StartsWithIgnoringCase(rest, "ftp://") || StartsWithIgnoringCase(rest, "www.")) {
                found = i;
                break;
            }
        }
        if (found == std::string_view::npos) {
            break;
        }
        std::size_t end = found;
        while (end < text.size() && !IsUrlEnd(text[end])) {
            ++end;
        }
        length = end - found;
        const std::string_view url = TrimUrlTail(text.substr(found, length));
        Link link = MakeLink(std::string(url), std::string(url), "text", where);
        if (!link.host.empty() && link.host.find('.') != std::string::npos) {
            links.push_back(std::move(link));
        }
        // Goes on after the untrimmed end. The first character is a letter and was passed, so each
        // round advances.
        at = end;
    }
    return links;
}

std::vector<Link> LinkFinder::FromHeader(std::string_view name, std::string_view value) {
    std::vector<Link> links;
    const std::string where = "header:" + std::string(name);
    std::size_t at = 0;
    while ((at = value.find('<', at)) != std::string_view::npos) {
        const std::size_t close = value.find('>', at);
        if (close == std::string_view::npos) {
            break;
        }
        std::string uri;
        for (const char c : value.substr(at + 1, close - at - 1)) {
            // A long address may be folded over several header lines; without the white space it
            // is whole again.
            if (!IsSpace(c)) {
                uri.push_back(c);
            }
        }
        if (uri.find(':') != std::string::npos) {
            links.push_back(MakeLink(uri, uri, "header", where));
        }
        at = close;
    }
    return links;
}

}  // namespace quorlen::analysis
