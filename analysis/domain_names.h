// Domain names as an analyst compares them: the registrable domain by the public suffix list
// (libpsl, with Debian's publicsuffix list), the Unicode and ASCII forms of international names
// (libidn2), and whether one label mixes scripts as look-alike names do.
#pragma once

#include <string>
#include <string_view>

namespace quorlen::analysis {

// "mail.example.co.uk" → "example.co.uk"; the name itself when the list knows no suffix of it,
// and an empty text for an empty name or an address literal.
std::string RegistrableDomain(std::string_view domain);
// Lower case, without a trailing dot.
std::string NormalDomain(std::string_view domain);
// The Unicode form of a name with "xn--" labels; the name itself when it has none or they do not
// decode.
std::string UnicodeDomain(std::string_view domain);
// The ASCII ("xn--") form of a name with non-ASCII labels; the name itself otherwise.
std::string AsciiDomain(std::string_view domain);
// True when some label, in its Unicode form, holds letters of more than one of Latin, Greek and
// Cyrillic (or of one of them and another script).
bool MixesScripts(std::string_view domain);

// The domain of an address ("a@b.example" → "b.example"), lower case, or an empty text.
std::string AddressDomain(std::string_view address);

}  // namespace quorlen::analysis
