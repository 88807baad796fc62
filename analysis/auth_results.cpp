/*
 * Turns the text of Authentication-Results, ARC-Authentication-Results and Received-SPF header
 * fields into structs. Both parsers first cut the value at ";" with SplitOutside, which removes
 * comments and quote marks, then break the pieces into words and divide each pair at its first
 * "=". Names, methods and results are lowercased on the way, while property values keep their
 * case. Malformed pieces are skipped rather than reported, so a caller sees empty fields, not an
 * error.
 */
#include "analysis/auth_results.h"

#include "analysis/raw_header.h"

namespace quorlen::analysis {

namespace {

// Splits at `separator` outside comments and quoted strings; comments are left out.
std::vector<std::string> SplitOutside(std::string_view text, char separator,
                                      std::string* comments = nullptr) {
    // Starts with one empty part, so even empty text gives a part and back() is valid throughout.
    std::vector<std::string> parts(1);
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // string. One at the very end of the text is kept as it is.
            if (c == '\\' && i + 1 < text.size()) {
                parts.back().push_back(text[++i]);
            } else if (c == '"') {
                quoted = false;
            } else {
                parts.back().push_back(c);
            }
        } else if (depth > 0) {
            // Comments nest, so depth counts the open parentheses; with "(a (b) c)" the text
            // outside resumes only after the second ")". A comment left open swallows the rest of
            // the text, separators included.
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            } else if (c == '\\') {
                ++i;
            } else if (comments != nullptr) {
                comments->push_back(c);
            }
            // True only when the outermost comment has just closed. The space keeps its neighbours
            // apart: "pass(ok)a=1" becomes "pass a=1", not "passa=1".
            if (depth == 0) {
                parts.back().push_back(' ');
                if (comments != nullptr) {
                    comments->push_back(' ');
                }
            }
        } else if (c == '(') {
            depth = 1;
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    return parts;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) {
                words.push_back(std::move(word));
                // A moved-from string has no guaranteed content, so it is emptied before the next
                // word.
                word.clear();
            }
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

// "method=result reason=… ptype.property=value …" with spaces around "=" allowed.
AuthResult ParseResult(std::string_view text) {
    std::vector<std::string> words = Words(text);
    // Join "a = b" and "a= b" into "a=b".
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        // For "spf", "=", "pass", the next word's leading "=" gives "spf=", whose trailing "="
        // then pulls in "pass". The bound on i keeps a final "spf=" from reading past the end.
        while ((word.ends_with("=") || (i + 1 < words.size() && words[i + 1].starts_with("="))) &&
               i + 1 < words.size()) {
            word += words[++i];
        }
        joined.push_back(std::move(word));
    }
    AuthResult result;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        const std::string& word = joined[i];
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string name = LowerAscii(word.substr(0, equals));
        std::string value = word.substr(equals + 1);
        // Only the first word can name the method, and a version is cut off: "dkim/1=pass" gives
        // method "dkim" and result "pass". If that word has no "=", the method stays empty and
        // ParseAuthResults drops the result.
        if (i == 0) {
            const std::size_t slash = name.find('/');
            result.method = name.substr(0, slash);
            result.result = LowerAscii(value);
        } else if (name == "reason") {
            result.reason = value;
        } else {
            result.properties.emplace_back(std::move(name), std::move(value));
        }
    }
    return result;
}

}  // namespace

// Returns the first match when a key is repeated. The comparison is exact and the parsers store
// keys in lower case, so `name` must be lower case too. A missing key and an empty value look the
// same.
std::string Property(const AuthResult& result, std::string_view name) {
    for (const auto& [key, value] : result.properties) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

AuthResultsField ParseAuthResults(std::string_view value, bool arc) {
    AuthResultsField field;
    field.fieldName = arc ? "ARC-Authentication-Results" : "Authentication-Results";
    std::vector<std::string> parts = SplitOutside(value, ';');
    std::size_t first = 0;
    if (arc && !parts.empty()) {
        const std::string instance(TrimWhite(parts[0]));
        if (instance.starts_with("i=")) {
            // An ARC value puts its instance before the server's id: "i=2; mx; spf=pass" gives
            // instance 2 and moves `first` to "mx". Without it, `first` stays 0 and the id is
            // looked for in the first part.
            field.arcInstance = std::atoi(instance.c_str() + 2);
            first = 1;
        }
    }
    if (first < parts.size()) {
        const std::vector<std::string> words = Words(parts[first]);
        if (!words.empty()) {
            // Just the first word is the id; anything after it in this part, such as a version, is
            // ignored.
            field.authservId = words.front();
        }
    }
    for (std::size_t i = first + 1; i < parts.size(); ++i) {
        // A trailing ";" leaves an empty part, and "none" says that no check was made; neither
        // yields a result.
        if (TrimWhite(parts[i]).empty() || EqualsIgnoringCase(TrimWhite(parts[i]), "none")) {
            continue;
        }
        AuthResult result = ParseResult(parts[i]);
        if (!result.method.empty()) {
            field.results.push_back(std::move(result));
        }
    }
    return field;
}

ReceivedSpf ParseReceivedSpf(std::string_view value) {
    ReceivedSpf spf;
    std::string comments;
    std::vector<std::string> parts = SplitOutside(value, ';', &comments);
    spf.comment = std::string(TrimWhite(comments));
    if (parts.empty()) {
        return spf;
    }
    std::vector<std::string> words = Words(parts[0]);
    if (!words.empty()) {
        spf.result = LowerAscii(words[0]);
        words.erase(words.begin());
    }
    // key=value pairs follow the result, separated by ";".
    std::vector<std::string> pairs(words.begin(), words.end());
    for (std::size_t i = 1; i < parts.size(); ++i) {
        for (std::string& word : Words(parts[i])) {
            pairs.push_back(std::move(word));
        }
    }
    for (const std::string& pair : pairs) {
        const std::size_t equals = pair.find('=');
        if (equals != std::string::npos) {
            spf.properties.emplace_back(LowerAscii(pair.substr(0, equals)),
                                        pair.substr(equals + 1));
        }
    }
    return spf;
}

}  // namespace quorlen::analysis
