// What each attachment really is: its decoded size and digests, the type it declares, the type
// its name's extension stands for and the type its bytes show (libmagic), with warnings for the
// shapes malicious attachments take: disagreeing types, double extensions, names turned around by
// a right-to-left override or padded to hide the real extension, programs and macro documents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/finding.h"
#include "analysis/link_finder.h"

class CKV_Msg;

namespace quorlen::analysis {

struct AttachmentReport {
    int32_t index = 0;
    std::string name;  // UTF-8
    uint64_t size = 0;
    std::string md5;
    std::string sha1;
    std::string sha256;
    std::string declaredType;
    std::string extensionType;  // empty for an extension not known here
    std::string sniffedType;    // empty when the bytes tell nothing
    int32_t extractResult = 0;
    std::vector<Finding> warnings;
    std::vector<Link> links;  // of a text attachment
};

class AttachmentTriage {
  public:
    // The most attachments triaged in one message; the rest are counted, not read, so that a
    // message of a hundred thousand parts costs no more than a large one.
    static constexpr int32_t kMaxAttachments = 1000;

    // The attachments of the message's attachment codec, up to kMaxAttachments; `omitted` is
    // set to how many were left out.
    static std::vector<AttachmentReport> Run(CKV_Msg& message, int32_t& omitted);

    // The warnings for a name, its types and its first bytes; used by Run, and on their own.
    static std::vector<Finding> NameWarnings(std::string_view name);
    static std::vector<Finding> TypeWarnings(const AttachmentReport& report);
    // The type an extension stands for ("exe" → "application/x-msdownload"), or empty.
    static std::string ExtensionType(std::string_view extension);
    // The bytes' type by libmagic, or empty when it has no database or no answer. A cookie
    // serves one caller at a time: each call takes one of the process's, which open as many
    // as are wanted at once, all loaded from the one mapped database.
    static std::string Sniff(std::string_view bytes);

  private:
};

// The last extension of a name, lower case, without the dot.
std::string LastExtension(std::string_view name);

}  // namespace quorlen::analysis
