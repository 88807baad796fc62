// Every address a message points at: the links and resources of its HTML (with the text a reader
// sees for a link), the addresses written in plain text, and the URIs of header fields such as
// List-Unsubscribe. A link whose text shows another host than the one it leads to is marked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlen::analysis {

struct Link {
    std::string text;    // what the reader sees: the anchor text, or the address itself
    std::string href;    // where it leads, entities decoded
    std::string host;    // of href, lower case; the address's domain for mailto:
    std::string domain;  // the registrable domain of host
    std::string tag;     // "a", "img", "form", …; "text" for plain text, "header" for a field
    std::string where;   // "html", "text", "header:List-Unsubscribe", "attachment:NAME"
    // A resource the message would fetch as soon as remote content is shown (images, style
    // sheets, frames), as against one the reader must click.
    bool loadsItself = false;
    bool tiny = false;    // width or height of at most one pixel
    bool hidden = false;  // display:none, visibility:hidden or hidden
    bool mismatch = false;
    std::string shownHost;  // the host the text shows, when it shows one
};

class LinkFinder {
  public:
    // The links of an HTML text, in document order.
    static std::vector<Link> FromHtml(std::string_view html, std::string_view where);
    // The http, https and ftp addresses and the "www." names in a plain text.
    static std::vector<Link> FromText(std::string_view text, std::string_view where);
    // The <URI> elements of a header value (List-Unsubscribe, List-Post, …).
    static std::vector<Link> FromHeader(std::string_view name, std::string_view value);

    // The host of a URL ("https://user@Host:8080/x" → "host"); the domain of a mailto: address.
    static std::string HostOf(std::string_view url);
    // The host a link text shows: that of an address in it, or a bare host name that is the
    // whole text; empty otherwise.
    static std::string HostShownBy(std::string_view text);
    // The host name the user part of a URL shows ("https://bank.example@evil.example" →
    // "bank.example", percent escapes decoded): what a reader takes for the host, while the
    // address leads to the one after the "@". Empty when the user part names no host.
    static std::string HostInUserinfo(std::string_view url);
    // Text with the HTML character references decoded.
    static std::string DecodeEntities(std::string_view text);
};

}  // namespace quorlen::analysis
