/*
 * Copies a loaded message's charset names, codec numbers and attachment count into an object of
 * its own, and formats them as text. The constructor does all the reading of the message; Lines
 * works from the copies alone, so it needs neither the message nor its codec any more. Names are
 * held as UTF-16 and become escaped UTF-8 only on output.
 */
#include "tools/message_info.h"

#include "platform/code_page.h"
#include "tools/recorded_tree.h"

namespace dump {

std::u16string AnsiText(const char* narrow) {
    std::u16string wide;
    platform::AppendMultiByteAsWide(platform::kCpAcp, narrow, wide);
    return wide;
}

namespace {

std::string Escaped(std::u16string_view text) {
    std::string out;
    AppendEscapedUtf8(text, out);
    return out;
}

}  // namespace

MessageInfo::MessageInfo(CKV_Msg& message)
    : charsetName(AnsiText(message.charsetName)),
      textCharsetName(AnsiText(message.textCharsetName)),
      htmlCharsetName(AnsiText(message.htmlCharsetName)),
      headerCharsetName(AnsiText(message.headerCharsetName)),
      selectedCodec(message.selectedCodec),
      decodedByCodec(message.decodedByCodec),
      hasHtmlBody(message.hasHtmlBody) {
    // Without a row the optional stays empty, which keeps "no row" apart from a row whose numbers
    // are 0.
    if (const CharsetInfo* row = message.charsetInfo; row != nullptr) {
        charsetInfo = CharsetRow{AnsiText(row->name), row->codePage, row->gdiCharset};
    }
    CKV_Encode* codec = message.AttachmentCodec();
    attachmentCount = codec == nullptr ? 0 : codec->AttachmentCount();
}

std::string MessageInfo::Lines() const {
    std::string out;
    // Values go in as they are, so texts must pass through Escaped first: a raw newline in a name
    // would start a line of its own.
    auto line = [&out](const char* name, const std::string& value) {
        out.append(name).append(": ").append(value).push_back('\n');
    };
    line("charsetName", Escaped(charsetName));
    // A row named "utf-8" with code page 65001 and charset 1 gives "charsetInfo: utf-8, 65001, 1".
    line("charsetInfo", !charsetInfo ? std::string()
                                     : Escaped(charsetInfo->name) + ", " +
                                           std::to_string(charsetInfo->codePage) + ", " +
                                           std::to_string(charsetInfo->gdiCharset));
    line("textCharsetName", Escaped(textCharsetName));
    line("htmlCharsetName", Escaped(htmlCharsetName));
    line("headerCharsetName", Escaped(headerCharsetName));
    line("selectedCodec", std::to_string(selectedCodec));
    line("decodedByCodec", std::to_string(decodedByCodec));
    line("hasHtmlBody", std::to_string(hasHtmlBody));
    line("attachmentCount", std::to_string(attachmentCount));
    return out;
}

}  // namespace dump
