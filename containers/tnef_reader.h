// TNEF (winmail.dat, application/ms-tnef), the wrapper Outlook sends its rich messages in: the
// attachments with their long names from the MAPI properties, the body as plain text, as HTML
// when it carries one, and the RTF body decompressed. Every length is checked against the
// bytes that are there, and the counts are bounded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers/calendar_reader.h"

namespace quorlen::containers {

struct TnefFile {
    std::string name;  // the long name when the properties give one, else the 8.3 title
    std::string bytes;
    std::string mimeType;  // PR_ATTACH_MIME_TAG, empty when absent
};

struct TnefContent {
    bool valid = false;      // false: no TNEF signature, nothing read
    bool truncated = false;  // the stream ended or broke inside an attribute
    std::string subject;
    std::string text;          // the plain body
    std::string html;          // the HTML body, when present
    std::string rtf;           // the RTF body, decompressed
    std::string messageClass;  // e.g. "IPM.Note", "IPM.Microsoft Schedule.MtgReq"
    std::vector<TnefFile> files;
    // A meeting request, cancellation, answer or appointment: its MAPI appointment properties
    // read into the item a text/calendar part gives.
    std::optional<CalendarItem> calendar;
};

class TnefReader {
  public:
    static constexpr uint32_t kSignature = 0x223E9F78;
    static constexpr size_t kMaxAttributes = 100000;
    static constexpr size_t kMaxFiles = 10000;
    static constexpr size_t kMaxProperties = 100000;
    static constexpr size_t kMaxRtfSize = size_t{64} << 20;

    static TnefContent Read(std::string_view stream);

    // PR_RTF_COMPRESSED decompressed (LZFu or stored); empty when it does not read.
    static std::string DecompressRtf(std::string_view compressed);
    // The text of an RTF body: control words dropped, paragraphs as line ends, \'hh escapes
    // as Windows-1252, \uN as UTF-8. An RTF that wraps HTML (\fromhtml) gives that HTML.
    static std::string RtfText(std::string_view rtf, bool* wrapsHtml = nullptr);
};

}  // namespace quorlen::containers
