// Table rows of parameterised tests printed as a person reads them, in the test names of the ctest
// log and in failure messages: a row shows its label, its name or its first text, escaped and
// cut short, instead of its raw bytes. A test file opts in with `using quorlen::test::PrintTo;`
// in the namespace of its rows.
#pragma once

#include <concepts>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

namespace quorlen::test {

// `text` with control and 8-bit bytes as \xNN, cut to `limit` characters with "..." after.
inline std::string ShortText(const char* text, std::size_t limit = 40) {
    if (text == nullptr) {
        return "(null)";
    }
    std::string out;
    const std::string_view view(text);
    for (std::size_t i = 0; i < view.size() && out.size() < limit; ++i) {
        const auto byte = static_cast<unsigned char>(view[i]);
        if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out.push_back(static_cast<char>(byte));
        }
        if (i + 1 < view.size() && out.size() >= limit) {
            out += "...";
        }
    }
    return "\"" + out + "\"";
}

template <typename Row>
concept LabelledRow = requires(const Row& row) {
    { row.label } -> std::convertible_to<const char*>;
};
template <typename Row>
concept NamedRow = !LabelledRow<Row> && requires(const Row& row) {
    { row.name } -> std::convertible_to<const char*>;
};
template <typename Row>
concept TextRow = !LabelledRow<Row> && !NamedRow<Row> && requires(const Row& row) {
    { row.text } -> std::convertible_to<const char*>;
};

template <typename Row>
requires LabelledRow<Row> || NamedRow<Row> || TextRow<Row>
void PrintTo(const Row& row, std::ostream* out) {
    if constexpr (LabelledRow<Row>) {
        *out << ShortText(row.label);
    } else if constexpr (NamedRow<Row>) {
        *out << ShortText(row.name);
    } else {
        *out << ShortText(row.text);
    }
}

}  // namespace quorlen::test
