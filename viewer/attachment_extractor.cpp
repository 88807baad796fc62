// Extraction of attachments into a folder, never outside it.
#include "viewer/attachment_extractor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "foundation/result_codes.h"
#include "foundation/utf8.h"
#include "platform/code_page.h"
#include "viewer/buffered_destination.h"

namespace {

constexpr int32_t kNameBufferSize = 260;

// Tab and line feed count as controls here too, so SafeName drops them from a name.
bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
// Both kinds count on every system, so SafeName cuts C:\docs\a.txt down to a.txt.
bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}
bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Bytes of UTF-8 one code unit (or a pair) takes, as AppendUtf8 writes it.
size_t Utf8Size(char16_t c, bool pair) {
    if (pair) {
        return 4;
    }
    // A lone surrogate falls into the last case, and U+FFFD takes 3 bytes as well.
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

void TrimBlanks(std::u16string& text) {
    size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos) {
        // Nothing but blanks, or nothing at all: going on would hand npos to substr as its start,
        // which throws.
        text.clear();
        return;
    }
    size_t last = text.find_last_not_of(u' ');
    text = text.substr(first, last - first + 1);
}

// Cuts at code-point boundaries to fit both limits.
void CutToFit(std::u16string& text, size_t maxUnits, size_t maxBytes) {
    size_t units = 0;
    size_t bytes = 0;
    while (units < text.size()) {
        // A pair is taken whole or not at all. With maxUnits 3, "ab" and a pair would need 2 + 2 =
        // 4 units, so the text is cut to "ab" and no half pair is left at its end.
        bool pair = IsHighSurrogate(text[units]) && units + 1 < text.size() &&
                    text[units + 1] >= 0xDC00 && text[units + 1] <= 0xDFFF;
        size_t step = pair ? 2 : 1;
        size_t size = Utf8Size(text[units], pair);
        if (units + step > maxUnits || bytes + size > maxBytes) {
            break;
        }
        units += step;
        bytes += size;
    }
    text.resize(units);
}

int64_t FileSizeOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<int64_t>(info.st_size);
}

// A file (or link) already there is removed first, so that writing replaces it instead of
// writing through a link to somewhere outside the folder.
void RemoveExisting(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        ::unlink(path.c_str());
    }
}

}  // namespace

AttachmentExtractor::AttachmentExtractor(std::string directory) : directory_(std::move(directory)) {
    prefix_ = directory_;
    if (prefix_.empty() || prefix_.back() != '/') {
        prefix_.push_back('/');
    }
    std::u16string wide;
    directoryUsable_ = quorlen::FromUtf8(prefix_, wide);
    prefixUnits_ = wide.size();
    if (directoryUsable_ && ::mkdir(directory_.c_str(), 0777) != 0 && errno != EEXIST) {
        directoryUsable_ = false;
    }
}

std::u16string AttachmentExtractor::SafeName(std::u16string_view name, size_t maxUnits) {
    std::u16string safe;
    for (char16_t c : name) {
        if (IsSeparator(c)) {
            safe.clear();  // only the last path component stays
        } else if (!IsControl(c)) {
            safe.push_back(c);
        }
    }
    size_t firstNonDot = safe.find_first_not_of(u'.');
    safe.erase(0, firstNonDot == std::u16string::npos ? safe.size() : firstNonDot);
    TrimBlanks(safe);
    CutToFit(safe, maxUnits, kMaxNameBytes);
    // The cut can leave a blank at the new end: "a b" cut to 2 units is "a ", which becomes "a".
    TrimBlanks(safe);
    return safe;
}

std::string AttachmentExtractor::ChooseName(std::u16string_view attachmentName, int32_t index,
                                            bool& fits) {
    size_t room = prefixUnits_ < kMaxPathUnits ? kMaxPathUnits - prefixUnits_ : 0;
    // With no room at all nothing is written, and the line shows the name uncut.
    std::string name = quorlen::ToUtf8(SafeName(attachmentName, room == 0 ? kMaxNameBytes : room));
    if (name.empty() || taken_.count(name) != 0) {
        std::string fallback = "attachment-" + std::to_string(index);
        name = fallback;
        for (int suffix = 2; taken_.count(name) != 0; ++suffix) {
            name = fallback + "-" + std::to_string(suffix);
        }
    }
    // The fallback names are ASCII: bytes and UTF-16 units agree.
    fits = name.size() <= room;
    if (fits) {
        taken_.insert(name);
    }
    return name;
}

std::string AttachmentExtractor::Extract(CKV_Encode& codec, int32_t index) {
    char narrowName[kNameBufferSize] = {};
    codec.AttachmentInfo(index, narrowName, kNameBufferSize, nullptr, 0, nullptr);
    // The name as the tree shows it.
    std::u16string wideName;
    platform::AppendMultiByteAsWide(platform::kCpAcp, narrowName, wideName);

    bool fits = false;
    std::string name = ChooseName(wideName, index, fits);
    std::string path = prefix_ + name;
    int32_t result = quorlen::kFailedToOpenDataSource;
    int64_t written = 0;
    std::u16string widePath;
    if (directoryUsable_ && fits && quorlen::FromUtf8(path, widePath)) {
        RemoveExisting(path);
        BufferedDestination destination(widePath.c_str());
        result = codec.ExtractAttachment(index, &destination, 0);
        // The decoder may have finished before the last block was handed over.
        const bool closed = destination.Close() == 0;
        if (result == quorlen::kSuccess && (destination.Failed() || !closed)) {
            result = quorlen::kFailedToWriteDataSource;
        }
        written = FileSizeOf(path);
    }
    return std::to_string(index) + " " + std::to_string(result) + " " + std::to_string(written) +
           " " + path + "\n";
}
