/*
 * Reads vCard text in steps: folded lines are joined, each line is split into name, parameters and
 * value, and the value is stored in the card being built. One open card and the name assembled
 * from its N line are carried from line to line until an END, a new BEGIN or the end of the text
 * closes the card. Structured values are split before their escapes are undone, because an escaped
 * semicolon is text while a bare one separates. Lines outside a card and properties not handled
 * here are ignored.
 */
#include "containers/card_reader.h"

#include "containers/transfer_decoding.h"
#include "foundation/text_helpers.h"

namespace quorlen::containers {

namespace {

// The content lines with their folds joined (a line end then a blank continues the line).
std::vector<std::string> UnfoldedLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    // Without a further line end, `end` becomes the text's size and `at` moves one past it, which
    // stops the loop. If the text ends in a line end, one last round sees an empty piece and adds
    // nothing.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view piece = text.substr(at, end - at);
        if (!piece.empty() && piece.back() == '\r') {
            piece.remove_suffix(1);
        }
        // Only the first blank belongs to the fold: "NOTE:ab" followed by a line of two blanks and
        // "cd" gives "NOTE:ab cd". With no line before it, such a piece stands as a line of its
        // own.
        if (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t') && !lines.empty()) {
            lines.back().append(piece.substr(1));
        } else if (!piece.empty()) {
            lines.emplace_back(piece);
        }
        at = end + 1;
    }
    return lines;
}

// A text value's escapes undone (RFC 6350 §3.4).
std::string Unescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out.push_back(next == 'n' || next == 'N' ? '\n' : next);
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

// The components of a structured value (N, ADR, ORG): split at unescaped ";", empty ones left
// out, joined by `separator`.
std::string JoinedComponents(std::string_view value, std::string_view separator) {
    std::string out;
    std::string component;
    auto flush = [&] {
        const std::string text = Unescaped(component);
        if (!text.empty()) {
            out += (out.empty() ? "" : std::string(separator)) + text;
        }
        component.clear();
    };
    for (size_t i = 0; i < value.size(); ++i) {
        // Both characters are kept, so an escaped ";" does not split and flush can undo the pair
        // exactly once.
        if (value[i] == '\\' && i + 1 < value.size()) {
            component.push_back(value[i]);
            component.push_back(value[++i]);
        } else if (value[i] == ';') {
            flush();
        } else {
            component.push_back(value[i]);
        }
    }
    // The last component has no ";" after it. With ", " as separator, ";;1 Main St;Town" becomes
    // "1 Main St, Town".
    flush();
    return out;
}

struct ContentLine {
    std::string name;        // upper case, without its group
    std::string parameters;  // as written, upper case
    std::string value;
};

// "item1.tel;type=home:123" gives the name "TEL", the parameters "TYPE=HOME" and the value "123".
// A line without a colon outside quotes gives three empty strings, which match no property.
ContentLine Split(const std::string& line) {
    ContentLine read;
    // The colon after the name and parameters: one inside a quoted parameter does not count.
    bool quoted = false;
    size_t colon = std::string::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos) {
        return read;
    }
    std::string head = AsciiUppered(std::string_view(line).substr(0, colon));
    read.value = line.substr(colon + 1);
    const size_t semicolon = head.find(';');
    read.name = head.substr(0, semicolon);
    if (semicolon != std::string::npos) {
        read.parameters = head.substr(semicolon + 1);
    }
    const size_t dot = read.name.rfind('.');
    if (dot != std::string::npos) {
        read.name.erase(0, dot + 1);
    }
    // The parameters are already in upper case, so one search finds the word in any spelling, with
    // or without "ENCODING=" before it.
    if (read.parameters.find("QUOTED-PRINTABLE") != std::string::npos) {
        read.value = DecodeQuotedPrintable(read.value);
    }
    return read;
}

void Add(std::vector<std::string>& values, std::string value) {
    if (!value.empty() && values.size() < CardReader::kMaxValues) {
        values.push_back(std::move(value));
    }
}

// For fields with a single value a later line replaces an earlier one, while emails, phones and
// addresses collect. The name from N is kept apart so that FN wins whichever comes first.
void Apply(const ContentLine& line, ContactCard& card, std::string& structuredName) {
    if (line.name == "FN") {
        card.name = Unescaped(line.value);
    } else if (line.name == "N") {
        // Family; given; additional; prefixes; suffixes: shown given name first.
        std::string rest = line.value;
        structuredName = JoinedComponents(line.value, " ");
        // "Family;Given" becomes "Given Family". A value without ";" keeps the joined form set
        // above.
        const size_t first = rest.find(';');
        if (first != std::string::npos) {
            const std::string family = Unescaped(rest.substr(0, first));
            const std::string others = JoinedComponents(rest.substr(first + 1), " ");
            structuredName = others.empty() ? family : others + " " + family;
        }
    } else if (line.name == "ORG") {
        card.organization = JoinedComponents(line.value, ", ");
    } else if (line.name == "TITLE") {
        card.title = Unescaped(line.value);
    } else if (line.name == "EMAIL") {
        Add(card.emails, Unescaped(line.value));
    } else if (line.name == "TEL") {
        Add(card.phones, Unescaped(line.value));
    } else if (line.name == "ADR") {
        Add(card.addresses, JoinedComponents(line.value, ", "));
    } else if (line.name == "URL") {
        card.url = Unescaped(line.value);
    } else if (line.name == "BDAY") {
        card.birthday = Unescaped(line.value);
    } else if (line.name == "NOTE") {
        card.note = Unescaped(line.value);
    }
}

}  // namespace

std::vector<ContactCard> CardReader::Read(std::string_view text) {
    std::vector<ContactCard> cards;
    if (text.size() > kMaxSize) {
        return cards;
    }
    bool inside = false;
    ContactCard card;
    std::string structuredName;
    // The new ContactCard is needed because a moved-from card has unspecified contents that could
    // leak into the next one.
    auto finish = [&] {
        if (card.name.empty()) {
            card.name = structuredName;
        }
        cards.push_back(std::move(card));
        card = ContactCard();
        structuredName.clear();
    };
    for (const std::string& raw : UnfoldedLines(text)) {
        const ContentLine line = Split(raw);
        const std::string value = AsciiUppered(line.value);
        if (line.name == "BEGIN" && value == "VCARD") {
            if (inside) {
                finish();  // a card without its END
            }
            // Tested only when another card begins, so a text with exactly kMaxCards cards is read
            // to its end.
            if (cards.size() == kMaxCards) {
                return cards;
            }
            inside = true;
        } else if (line.name == "END" && value == "VCARD" && inside) {
            finish();
            inside = false;
        } else if (inside) {
            Apply(line, card, structuredName);
        }
    }
    if (inside && cards.size() < kMaxCards) {
        finish();
    }
    return cards;
}

}  // namespace quorlen::containers
