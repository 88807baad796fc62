/*
 * Reduces header fields to a subject, a date and lists of mailboxes. FromFields walks the fields
 * once and sends the address fields to ParseAddresses, which cuts the value at its separators and
 * gives each piece to ParseMailbox. Both parsers handle quotes, comments, backslashes and angle
 * brackets, so a change to that syntax in one needs a matching change in the other.
 */
#include "viewer/header_summary.h"

#include <algorithm>

#include "foundation/text_helpers.h"

namespace {

// Folds only A to Z, so the result does not depend on the locale.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

std::string Trim(std::string_view text) {
    return std::string(quorlen::TrimmedWhite(text));
}

// Blanks run together into one space, as a display name reads.
std::string Squeezed(std::string_view text) {
    std::string out;
    bool blank = false;
    for (const char c : text) {
        const bool isBlank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (isBlank) {
            // A blank is only remembered here and written before the next visible character.
            // Leading and trailing blanks therefore vanish: " Ann \t Lee " gives "Ann Lee".
            blank = !out.empty();
            continue;
        }
        if (blank) {
            out += ' ';
            blank = false;
        }
        out += c;
    }
    return out;
}

// One mailbox: "name <addr>", "addr (comment)", "addr". Quotes and backslashes of the name's
// quoted strings go; what is in angle brackets is the address.
Mailbox ParseMailbox(std::string_view text) {
    Mailbox mailbox;
    std::string outside;  // the text outside quotes, comments and brackets
    std::string name;     // the phrase, unquoted
    std::string comment;
    bool angled = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // The escaped character is taken as it is, so \" does not end the string.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    ++i;
                }
                name += text[i];
            }
        } else if (c == '(') {
            int depth = 1;
            std::string inner;
            for (++i; i < text.size() && depth > 0; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    inner += text[++i];
                    continue;
                }
                // Inner parentheses are kept and the closing outer one is not: "(a (b) c)" gives
                // "a (b) c".
                depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
                if (depth > 0) {
                    inner += text[i];
                }
            }
            // The loop stops one past the closing parenthesis; stepping back lets the outer loop's
            // increment land on the character after it.
            --i;
            if (comment.empty()) {
                comment = Squeezed(inner);
            }
        } else if (c == '<') {
            // Without a closing bracket the rest of the text is the address and parsing ends.
            const size_t end = text.find('>', i);
            mailbox.address =
                Trim(text.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
            angled = true;
            i = end == std::string_view::npos ? text.size() : end;
        } else {
            name += c;
            outside += c;
        }
    }
    if (!angled) {
        // No brackets: the text is the address itself, a comment may name its owner.
        const std::string bare = Trim(outside);
        if (bare.find('@') != std::string::npos) {
            mailbox.address = Squeezed(bare);
            mailbox.name = comment;
            return mailbox;
        }
    }
    mailbox.name = Squeezed(name);
    if (mailbox.name.empty()) {
        mailbox.name = comment;
    }
    return mailbox;
}

}  // namespace

std::vector<Mailbox> HeaderSummary::ParseAddresses(std::string_view value) {
    std::vector<Mailbox> mailboxes;
    size_t start = 0;
    bool quoted = false;
    bool angled = false;
    int comment = 0;
    // Handles the piece from start up to, but not including, end, then moves start past the
    // separator.
    const auto take = [&](size_t end) {
        std::string_view part = value.substr(start, end - start);
        // "Group: a, b;" keeps a and b: the group's name before the colon goes.
        if (const size_t colon = part.find(':');
            colon != std::string_view::npos &&
            part.substr(0, colon).find_first_of("\"<@(") == std::string_view::npos) {
            part.remove_prefix(colon + 1);
        }
        if (!part.empty() && part.back() == ';') {
            part.remove_suffix(1);
        }
        Mailbox mailbox = ParseMailbox(part);
        // Drops empty pieces, as left by doubled commas or by an empty group such as
        // "undisclosed-recipients:;".
        if (!mailbox.name.empty() || !mailbox.address.empty()) {
            mailboxes.push_back(std::move(mailbox));
        }
        start = end + 1;
    };
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Skips the escaped character, so that it can neither close the quoted string or comment
        // nor split the list.
        if (c == '\\' && (quoted || comment > 0)) {
            ++i;
        } else if (quoted) {
            quoted = c != '"';
        } else if (comment > 0) {
            comment += c == '(' ? 1 : c == ')' ? -1 : 0;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            comment = 1;
        } else if (c == '<') {
            angled = true;
        } else if (c == '>') {
            angled = false;
        } else if ((c == ',' || c == ';') && !angled) {
            take(i);
        }
    }
    // The last mailbox usually has no separator after it. An unclosed quote or comment also ends
    // up here, with the rest of the value as one piece.
    if (start < value.size()) {
        take(value.size());
    }
    return mailboxes;
}

HeaderSummary HeaderSummary::FromFields(FieldList fields) {
    HeaderSummary summary;
    bool haveSubject = false;
    bool haveFrom = false;
    bool haveDate = false;
    for (auto& [name, value] : fields) {
        // The flag, not an empty subject, marks the first field as seen, so an empty first Subject
        // still wins over a later one.
        if (!haveSubject && SameName(name, "Subject")) {
            const std::string_view trimmed = quorlen::TrimmedWhite(value);
            // Trims in place to avoid a second copy. For "  Hi " the offset is 2 and the length 2:
            // the value is cut to 4 characters, then loses the first 2. The trimmed view must
            // point into value, and must not be used after the resize.
            const auto from = static_cast<size_t>(trimmed.data() - value.data());
            value.resize(from + trimmed.size());
            value.erase(0, from);
            summary.subject = std::move(value);
            haveSubject = true;
        } else if (!haveFrom && SameName(name, "From")) {
            summary.from = ParseAddresses(value);
            haveFrom = true;
        } else if (!haveDate && SameName(name, "Date")) {
            summary.date = Trim(value);
            haveDate = true;
        } else if (SameName(name, "To") || SameName(name, "Cc")) {
            std::vector<Mailbox>& list = SameName(name, "To") ? summary.to : summary.cc;
            for (Mailbox& mailbox : ParseAddresses(value)) {
                list.push_back(std::move(mailbox));
            }
        }
    }
    return summary;
}
