// Writes the attachments of a message into one folder under names made safe.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "codecs/encode.h"

class AttachmentExtractor {
  public:
    // The data source keeps at most 259 wide characters of a path.
    static constexpr size_t kMaxPathUnits = 259;
    // The longest file name most Linux file systems take, in bytes.
    static constexpr size_t kMaxNameBytes = 255;

    // `directory` as the user gave it (UTF-8); it is created when it does not exist.
    explicit AttachmentExtractor(std::string directory);

    // Extracts attachment `index` of `codec` and answers its line: index, result code, bytes
    // written, path.
    std::string Extract(CKV_Encode& codec, int32_t index);

    // The attachment's name as a plain file name: no directory parts, no control characters, no
    // leading dots (so no "." or ".."), no blanks at either end, and no longer than `maxUnits`
    // UTF-16 code units nor kMaxNameBytes bytes of UTF-8. Empty when nothing is left.
    static std::u16string SafeName(std::u16string_view name, size_t maxUnits);

  private:
    // The file name for an attachment: its safe name, or attachment-N when that is empty or
    // taken; `fits` tells whether the path stays within what the data source holds.
    std::string ChooseName(std::u16string_view attachmentName, int32_t index, bool& fits);

    std::string directory_;
    std::string prefix_;  // the directory with its separator, as printed
    size_t prefixUnits_ = 0;
    bool directoryUsable_ = false;
    std::set<std::string> taken_;
};
