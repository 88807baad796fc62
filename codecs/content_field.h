// Structured header values: the first word of a Content-Type or Content-Disposition field and
// its parameters, read as RFC 2045 writes them and RFC 2231 extends them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ContentField {
  public:
    // `value`: the field's value after the colon, unfolded or with its folds; comments allowed.
    explicit ContentField(std::string_view value);

    // The first word, trimmed, as written (e.g. "text/plain", "attachment"); empty if none.
    std::string_view Token() const { return token_; }

    // The parameter `name` (any letter case): quotes and escapes removed, RFC 2231 continuations
    // joined and percent escapes decoded. For an RFC 2231 value with a charset, `charset` (when
    // given) receives it; otherwise it is left empty. False when the parameter is absent.
    bool Find(std::string_view name, std::string& value, std::string* charset = nullptr) const;
    // Where the parameter `name`, in any of its spellings, last stands among the parameters;
    // -1 when it is absent. Tells which of two parameters was written later.
    int32_t LastIndex(std::string_view name) const;
    // True when the plain parameter `name` was written as a quoted string.
    bool IsQuoted(std::string_view name) const;

  private:
    struct Parameter {
        std::string name;  // lower-cased, with any "*0", "*" suffix as written
        std::string value;
        bool quoted = false;
    };

    void ReadParameters(std::string_view text);
    bool FindExtended(std::string_view name, std::string& value, std::string* charset) const;
    bool FindContinued(std::string_view name, std::string& value, std::string* charset) const;
    const Parameter* Named(std::string_view name) const;

    std::string token_;
    std::vector<Parameter> parameters_;
    bool starred_ = false;  // some parameter's name holds a '*' (an RFC 2231 form)
};
