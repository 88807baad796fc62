// Tells a link whose text shows one address while it leads to another: the common disguise of
// phishing mail ("https://bank.example" over a link to somewhere else).
#pragma once

#include <string>
#include <string_view>

class LinkCheck {
  public:
    // The host a link's text names when the text is an address or a host name ("www.a.example",
    // "https://a.example/x", "a.example"), lower-case; for an e-mail address, the address
    // itself with "mailto:" before it. Empty when the text is not one (words, a sentence).
    static std::string ShownAddress(std::u16string_view text);
    // The same form of the link's target: "mailto:" and the address, or the host.
    static std::string TargetAddress(std::u16string_view target);
    // True when the text names an address and the target is not that address (hosts compared
    // without case and without a leading "www."), or when the text or the target shows a host
    // in the user part of a URL ("https://bank.example@evil.example" leads to evil.example).
    static bool Misleading(std::u16string_view text, std::u16string_view target);
};
