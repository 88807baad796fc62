// Outlook .msg items (a Compound File of MAPI properties, MS-OXMSG) read with libgsf: sender,
// recipients, subject, dates, transport headers, the text, HTML and RTF bodies, the attachments
// and the messages attached to it, with the code page the item was written in. MimeOf turns an
// item into an RFC 5322 message, so that it opens, saves and extracts as any other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen::containers {

struct OutlookRecipient {
    std::string name;
    std::string address;
    int kind = 1;  // 1 To, 2 Cc, 3 Bcc (PR_RECIPIENT_TYPE)
};

struct OutlookFile {
    std::string name;  // the long name, else the short one
    std::string mimeType;
    std::string bytes;
};

struct OutlookMessage {
    bool valid = false;
    std::string messageClass;
    std::string subject;
    std::string senderName;
    std::string senderAddress;
    std::string transportHeaders;  // the internet header it arrived with, when it has one
    std::string sent;              // ISO 8601 UTC, empty when absent
    std::string received;
    std::string text;       // UTF-8
    std::string html;       // UTF-8
    std::string rtf;        // decompressed
    uint32_t codePage = 0;  // of its 8-bit strings; 0 when it names none
    std::vector<OutlookRecipient> recipients;
    std::vector<OutlookFile> files;
    std::vector<OutlookMessage> attachedMessages;
};

class OutlookReader {
  public:
    static constexpr size_t kMaxSize = size_t{256} << 20;
    static constexpr int kMaxDepth = 8;           // messages attached to attached messages
    static constexpr size_t kMaxEntries = 10000;  // recipients or attachments per message

    // True when `bytes` start with the Compound File signature.
    static bool IsCompoundFile(std::string_view bytes);
    // The item in `bytes`; not valid when they are no Compound File holding a message.
    static OutlookMessage Read(std::string_view bytes);
    // The item as a MIME message (CR LF line ends); none when `bytes` are no Outlook item.
    static std::optional<std::string> MimeOf(std::string_view bytes);
    static std::string MimeOf(const OutlookMessage& message);
};

}  // namespace quorlen::containers
