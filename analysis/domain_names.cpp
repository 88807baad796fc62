/*
 * Reduces domain names to forms that can be compared and looks for labels that mix alphabets.
 * Names are normalised first, then turned to Unicode for the suffix list or the script test, and
 * turned back to ASCII when the caller's name was in that form. libpsl and libidn2 may be absent
 * at run time: each function tests for its library before using it and otherwise returns the name
 * as it has it.
 */
#include "analysis/domain_names.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "analysis/idn2_library.h"
#include "analysis/psl_library.h"
#include "analysis/raw_header.h"
#include "analysis/received_chain.h"
#include "foundation/utf8.h"

namespace quorlen::analysis {

namespace {

// Only called once the callers below have found the library loaded.
const PslLibrary& Psl() {
    return *PslLibrary::Get();
}
const Idn2Library& Idn2() {
    return *Idn2Library::Get();
}

// The list is read once for the process: Debian's file when it is installed, else libpsl's own.
const psl_ctx_t* SuffixList() {
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* latest = Psl().psl_latest(nullptr);
        return latest != nullptr ? latest : Psl().psl_builtin();
    }();
    return list;
}

// libidn2 allocates the texts it returns, and they must go back through its own idn2_free.
struct FreeText {
    void operator()(char* text) const { Idn2().idn2_free(text); }
};

// None marks characters that fit any script, such as digits; Other lumps together whatever is not
// Latin, Greek or Cyrillic.
enum class Script { None, Latin, Greek, Cyrillic, Other };

Script ScriptOf(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7)) {
        return Script::Latin;
    }
    if (c >= 0x370 && c <= 0x3FF) {
        return Script::Greek;
    }
    if (c >= 0x400 && c <= 0x52F) {
        return Script::Cyrillic;
    }
    if (c < 0x80 || c == 0x2D) {
        return Script::None;  // digits, hyphen
    }
    return Script::Other;
}

}  // namespace

std::string NormalDomain(std::string_view domain) {
    std::string out = LowerAscii(TrimWhite(domain));
    while (!out.empty() && out.back() == '.') {
        out.pop_back();
    }
    return out;
}

std::string RegistrableDomain(std::string_view domain) {
    std::string name = NormalDomain(domain);
    if (name.empty() || IsIpAddress(name) || (name.front() == '[' && name.back() == ']')) {
        return {};
    }
    if (PslLibrary::Get() == nullptr) {
        return name;
    }
    const std::string unicode = UnicodeDomain(name);
    // Null means the list finds no registrable part, as for a name that is itself a public suffix;
    // the whole name is returned then.
    const char* registrable = Psl().psl_registrable_domain(SuffixList(), unicode.c_str());
    if (registrable == nullptr) {
        return name;
    }
    // The answer points into the name given; hand back the form the caller used.
    const std::size_t cut = static_cast<std::size_t>(registrable - unicode.c_str());
    // For "mail.example.co.uk" the answer starts at offset 5. That offset fits `name` only when
    // both forms are equal, since an "xn--" label has another length in Unicode; otherwise the
    // Unicode tail is converted back.
    if (unicode == name) {
        return name.substr(cut);
    }
    return AsciiDomain(unicode.substr(cut));
}

std::string UnicodeDomain(std::string_view domain) {
    const std::string name(domain);
    if (name.find("xn--") == std::string::npos || Idn2Library::Get() == nullptr) {
        return name;
    }
    char* out = nullptr;
    if (Idn2().idn2_to_unicode_8z8z(name.c_str(), &out, 0) != IDN2_OK || out == nullptr) {
        return name;
    }
    const std::unique_ptr<char, FreeText> owned(out);
    return std::string(out);
}

std::string AsciiDomain(std::string_view domain) {
    const std::string name(domain);
    // The cast matters where char is signed: a byte of 0x80 or above would be negative there and
    // pass for ASCII.
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || Idn2Library::Get() == nullptr) {
        return name;
    }
    char* out = nullptr;
    // Nontransitional processing keeps letters such as ß as themselves, where the transitional one
    // would turn ß into ss and name another domain.
    if (Idn2().idn2_to_ascii_8z(name.c_str(), &out, IDN2_NONTRANSITIONAL) != IDN2_OK ||
        out == nullptr) {
        return name;
    }
    const std::unique_ptr<char, FreeText> owned(out);
    return std::string(out);
}

// Each label is judged alone: a Cyrillic label before ".com" is fine, but a Cyrillic letter inside
// a Latin label returns true. A name that is not valid UTF-8 gives false.
bool MixesScripts(std::string_view domain) {
    std::u16string wide;
    if (!quorlen::FromUtf8(UnicodeDomain(domain), wide)) {
        return false;
    }
    Script label = Script::None;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        // Joins a surrogate pair into one code point: D835 DC00 gives 0x10000 + 0xD400 + 0 =
        // 0x1D400.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        }
        if (c == '.') {
            label = Script::None;
            continue;
        }
        const Script script = ScriptOf(c);
        if (script == Script::None) {
            continue;
        }
        if (label == Script::None) {
            label = script;
        } else if (label != script && (label != Script::Other || script != Script::Other)) {
            return true;
        }
    }
    return false;
}

std::string AddressDomain(std::string_view address) {
    // The last @ is the one that counts, since a quoted local part may hold another:
    // "a@b"@c.example gives c.example.
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos) {
        return {};
    }
    std::string_view domain = address.substr(at + 1);
    while (!domain.empty() && (domain.back() == '>' || domain.back() == ' ')) {
        domain.remove_suffix(1);
    }
    return NormalDomain(domain);
}

}  // namespace quorlen::analysis
