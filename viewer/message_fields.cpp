/*
 * Collects a message's header fields as name and value pairs, in the order they are visited. The
 * decoded value is the default; when a code page is chosen, the stored lines are read as well, and
 * a value with bare 8-bit text is converted from them instead.
 */
#include "viewer/message_fields.h"

#include <algorithm>

#include "foundation/utf8.h"
#include "message/whole_field.h"
#include "platform/code_page.h"
#include "platform/crt.h"

namespace {

bool HasEightBit(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The field's stored lines unfolded, its name and colon left out: the value's own bytes.
std::string StoredValue(const quorlen::message::WholeField& field) {
    std::string value;
    for (size_t i = 0; i < field.lines.size(); ++i) {
        std::string_view line = field.lines[i];
        if (i == 0) {
            // Only the first line carries the name; without a colon the line is kept whole.
            const size_t colon = line.find(':');
            line.remove_prefix(colon == std::string_view::npos ? 0 : colon + 1);
        }
        value.append(line);
    }
    // Blanks are trimmed at both ends only, after joining, so those that begin a continuation line
    // stay as the separator. A value of blanks alone becomes empty.
    const size_t start = value.find_first_not_of(" \t");
    const size_t end = value.find_last_not_of(" \t");
    return start == std::string::npos ? std::string() : value.substr(start, end - start + 1);
}

}  // namespace

HeaderSummary::FieldList MessageFields::Read(const CKV_Msg& message,
                                             std::optional<uint32_t> codePage,
                                             std::span<const std::string_view> names) {
    HeaderSummary::FieldList fields;
    const auto wanted = [names](std::string_view name) {
        return names.empty() || std::any_of(names.begin(), names.end(), [name](auto kept) {
                   return platform::EqualsIgnoreCase(name, kept);
               });
    };
    // The stored lines are read only for a value read in the chosen code page.
    quorlen::message::VisitWholeFields(
        message,
        [&](quorlen::message::WholeField& field) {
            if (field.name.empty() || !wanted(field.name)) {
                return;
            }
            std::string value = std::move(field.value);
            if (codePage) {
                const std::string stored = StoredValue(field);
                // Encoded words name their own charset; only bare 8-bit text follows the choice.
                std::u16string wide;
                // The order matters: conversion is tried only for 8-bit text without an encoded
                // word, and if it fails the value decoded by the visitor stays in place.
                if (HasEightBit(stored) && stored.find("=?") == std::string::npos &&
                    platform::AppendMultiByteAsWide(*codePage, stored, wide)) {
                    value = quorlen::ToUtf8(wide);
                }
            }
            fields.emplace_back(std::move(field.name), std::move(value));
        },
        codePage.has_value());
    return fields;
}
