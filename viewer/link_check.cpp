#include "viewer/link_check.h"

#include <algorithm>
#include <cctype>

#include "analysis/link_finder.h"
#include "foundation/text_helpers.h"
#include "foundation/utf8.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(std::string_view text) {
    return std::string(quorlen::TrimmedWhite(text));
}

bool HostCharacter(unsigned char c) {
    // Bytes from 0x80 up belong to UTF-8 letters, so host names in other scripts are accepted.
    return std::isalnum(c) || c == '-' || c == '.' || c >= 0x80;
}

// A host name of at least two labels whose last is letters only: "a.example", not "3.14".
bool LooksLikeHost(std::string_view host) {
    if (host.empty() || host.front() == '.' || host.back() == '.' ||
        host.find("..") != std::string_view::npos) {
        return false;
    }
    const size_t dot = host.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view last = host.substr(dot + 1);
    return last.size() >= 2 &&
           std::all_of(host.begin(), host.end(),
                       [](char c) { return HostCharacter(static_cast<unsigned char>(c)); }) &&
           std::all_of(last.begin(), last.end(), [](char c) {
               return std::isalpha(static_cast<unsigned char>(c)) ||
                      static_cast<unsigned char>(c) >= 0x80;
           });
}

std::string WithoutWww(std::string host) {
    return host.starts_with("www.") ? host.substr(4) : host;
}

// The host of "scheme://user@host:port/path", "host/path" or "host".
std::string HostOf(std::string_view address) {
    if (const size_t scheme = address.find("://"); scheme != std::string_view::npos) {
        address.remove_prefix(scheme + 3);
    }
    address = address.substr(0, address.find_first_of("/?#"));
    if (const size_t at = address.rfind('@'); at != std::string_view::npos) {
        address.remove_prefix(at + 1);
    }
    if (!address.empty() && address.front() == '[') {
        // Keeps an IPv6 address whole, since its colons are not a port. Without a closing bracket
        // npos + 1 wraps to 0 and the host is empty.
        return std::string(address.substr(0, address.find(']') + 1));
    }
    return std::string(address.substr(0, address.find(':')));
}

bool LooksLikeMailbox(std::string_view text) {
    const size_t at = text.find('@');
    return at != std::string_view::npos && at > 0 &&
           text.find('@', at + 1) == std::string_view::npos && LooksLikeHost(text.substr(at + 1));
}

}  // namespace

std::string LinkCheck::ShownAddress(std::u16string_view text) {
    const std::string shown = Trimmed(quorlen::ToUtf8(text));
    // Text with a blank inside, such as "Click here", is wording and not an address.
    if (shown.empty() || shown.find_first_of(" \t\r\n") != std::string::npos) {
        return {};
    }
    const std::string lower = Lower(shown);
    if (lower.starts_with("mailto:")) {
        return lower;
    }
    // Has to come before HostOf, which would drop the part before the "@" and leave only the host.
    if (lower.find("://") == std::string::npos && LooksLikeMailbox(lower)) {
        return "mailto:" + lower;
    }
    const std::string host = HostOf(lower);
    const bool hasScheme = lower.find("://") != std::string::npos;
    return (hasScheme ? !host.empty() : LooksLikeHost(host)) ? WithoutWww(host) : std::string();
}

std::string LinkCheck::TargetAddress(std::u16string_view target) {
    const std::string lower = Lower(Trimmed(quorlen::ToUtf8(target)));
    if (lower.starts_with("mailto:")) {
        return lower.substr(0, lower.find('?'));
    }
    // Relative links and other targets without "://" have no host to give, and the empty result
    // differs from any shown address.
    if (lower.find("://") == std::string::npos) {
        return {};
    }
    return WithoutWww(HostOf(lower));
}

bool LinkCheck::Misleading(std::u16string_view text, std::u16string_view target) {
    using quorlen::analysis::LinkFinder;
    // HostOf discards what stands before the "@", so the comparison below could not notice a host
    // placed there.
    if (!LinkFinder::HostInUserinfo(quorlen::ToUtf8(text)).empty() ||
        !LinkFinder::HostInUserinfo(quorlen::ToUtf8(target)).empty()) {
        return true;
    }
    const std::string shown = ShownAddress(text);
    return !shown.empty() && shown != TargetAddress(target);
}
