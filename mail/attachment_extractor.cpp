// Extraction of attachments into a folder, never outside it.
#include "mail/attachment_extractor.h"

#include <algorithm>
#include <utility>

#include "datasource/buffered_destination.h"
#include "foundation/result_codes.h"
#include "foundation/text_helpers.h"
#include "foundation/utf8.h"
#include "message/message.h"
#include "platform/code_page.h"

namespace {

constexpr int32_t kNameBufferSize = 260;

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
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
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

void TrimBlanks(std::u16string& text) {
    size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos) {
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

size_t Utf8Size(std::u16string_view text) {
    std::string bytes;
    quorlen::AppendUtf8(text, bytes);
    return bytes.size();
}

std::u16string Widened(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// `before`, the number, then `after`, as wide text.
std::u16string WithNumber(std::string_view before, int64_t number, std::string_view after) {
    std::u16string text = Widened(before);
    text += Widened(std::to_string(number));
    text += Widened(after);
    return text;
}

// The usual extension of a content type, for an attachment that has no name of its own; empty
// for a type not listed.
std::string_view ExtensionForType(std::string_view type) {
    struct Known {
        std::string_view type;
        std::string_view extension;
    };
    static constexpr Known kKnown[] = {
        {"application/gzip", ".gz"},
        {"application/json", ".json"},
        {"application/msword", ".doc"},
        {"application/octet-stream", ".bin"},
        {"application/pdf", ".pdf"},
        {"application/pgp-signature", ".asc"},
        {"application/pkcs7-mime", ".p7m"},
        {"application/pkcs7-signature", ".p7s"},
        {"application/rtf", ".rtf"},
        {"application/vnd.ms-excel", ".xls"},
        {"application/vnd.ms-powerpoint", ".ppt"},
        {"application/vnd.ms-tnef", ".dat"},
        {"application/vnd.oasis.opendocument.text", ".odt"},
        {"application/vnd.openxmlformats-officedocument.presentationml.presentation", ".pptx"},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx"},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", ".docx"},
        {"application/x-pkcs7-mime", ".p7m"},
        {"application/x-pkcs7-signature", ".p7s"},
        {"application/xml", ".xml"},
        {"application/zip", ".zip"},
        {"audio/mpeg", ".mp3"},
        {"audio/wav", ".wav"},
        {"image/bmp", ".bmp"},
        {"image/gif", ".gif"},
        {"image/jpeg", ".jpg"},
        {"image/png", ".png"},
        {"image/svg+xml", ".svg"},
        {"image/tiff", ".tif"},
        {"image/webp", ".webp"},
        {"message/delivery-status", ".txt"},
        {"message/rfc822", ".eml"},
        {"text/calendar", ".ics"},
        {"text/csv", ".csv"},
        {"text/html", ".html"},
        {"text/plain", ".txt"},
        {"text/rfc822-headers", ".txt"},
        {"text/vcard", ".vcf"},
        {"text/x-vcard", ".vcf"},
        {"text/xml", ".xml"},
        {"video/mp4", ".mp4"},
    };
    // The type alone, without parameters or blanks, in lower case.
    type = type.substr(0, type.find(';'));
    const size_t first = type.find_first_not_of(" \t");
    type = first == std::string_view::npos ? std::string_view() : type.substr(first);
    type = type.substr(0, type.find_last_not_of(" \t") + 1);
    const std::string lower = quorlen::AsciiLowered(type);
    for (const Known& known : kKnown) {
        if (known.type == lower) {
            return known.extension;
        }
    }
    return {};
}

}  // namespace

AttachmentExtractor::AttachmentExtractor(std::string directory,
                                         std::optional<platform::FileIdentity> messageFile)
    : directory_(std::move(directory)), messageFile_(messageFile) {
    prefix_ = directory_;
    if (prefix_.empty() || prefix_.back() != '/') {
        prefix_.push_back('/');
    }
    std::u16string wide;
    if (!quorlen::FromUtf8(prefix_, wide)) {
        folderFailure_ = directory_ + ": not a valid UTF-8 name";
        return;
    }
    prefixUnits_ = wide.size();
    int error = 0;
    // The folder is opened once: every file is made in it by name, so a folder renamed or
    // replaced by a link during the run cannot lead the later files elsewhere.
    if (!platform::MakeFolders(directory_.empty() ? "." : directory_, error) ||
        (folder_ = platform::OpenFolder(directory_.empty() ? "." : directory_, error)) ==
            platform::kInvalidFolderHandle) {
        folderFailure_ = directory_ + ": " + platform::ErrorText(error);
    }
}

AttachmentExtractor::~AttachmentExtractor() {
    platform::CloseFolder(folder_);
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
    // Dots and blanks go together from the front: trimming blanks after dropping the dots would
    // turn " .profile" into a dot file, and dropping dots after trimming would leave ". .x".
    const size_t start = safe.find_first_not_of(u". ");
    safe.erase(0, start == std::u16string::npos ? safe.size() : start);
    TrimBlanks(safe);
    CutToFit(safe, maxUnits, kMaxNameBytes);
    TrimBlanks(safe);
    return safe;
}

std::u16string AttachmentExtractor::NumberedName(std::u16string_view name, int number,
                                                 size_t maxUnits) {
    const std::u16string suffix = WithNumber(" (", number, ")");
    const size_t dot = name.rfind(u'.');
    std::u16string extension(dot == std::u16string_view::npos || dot == 0 ? u"" : name.substr(dot));
    std::u16string stem(name.substr(0, name.size() - extension.size()));
    // An extension that leaves no room for the number belongs to the part that is cut.
    if (suffix.size() + extension.size() >= maxUnits ||
        suffix.size() + Utf8Size(extension) >= kMaxNameBytes) {
        stem.append(extension);
        extension.clear();
    }
    if (suffix.size() >= maxUnits || suffix.size() >= kMaxNameBytes) {
        return {};
    }
    CutToFit(stem, maxUnits - suffix.size() - extension.size(),
             kMaxNameBytes - suffix.size() - Utf8Size(extension));
    if (stem.empty()) {
        return {};
    }
    return stem + suffix + extension;
}

size_t AttachmentExtractor::NameRoom() const {
    return prefixUnits_ < kMaxPathUnits ? kMaxPathUnits - prefixUnits_ : 0;
}

std::u16string AttachmentExtractor::ChooseName(std::u16string_view attachmentName,
                                               std::string_view type, int32_t index, bool& fits) {
    const size_t room = NameRoom();
    // With no room at all nothing is written, and the line shows the name uncut.
    std::u16string name = FileName(attachmentName, type, index, room == 0 ? kMaxNameBytes : room);
    fits = name.size() <= room;
    return name;
}

std::u16string AttachmentExtractor::FileName(std::u16string_view name, std::string_view type,
                                             int32_t index, size_t maxUnits) {
    std::u16string safe = SafeName(name, maxUnits);
    if (safe.empty()) {
        safe = WithNumber("attachment-", index, "") + Widened(ExtensionForType(type));
    }
    return safe;
}

bool AttachmentExtractor::IsTaken(const std::u16string& candidate) const {
    return removed_.count(quorlen::ToUtf8(candidate)) != 0 ||
           platform::NameIsTakenIn(folder_, quorlen::ToUtf8(candidate));
}

int AttachmentExtractor::EndOfTakenRun(const std::u16string& name, int from) {
    auto taken = [&](int number) {
        const std::u16string candidate = NumberedName(name, number, NameRoom());
        return !candidate.empty() && IsTaken(candidate);
    };
    if (lastRunEnd_ > from && lastRunEnd_ <= kMaxNumber && taken(lastRunEnd_ - 1) &&
        !taken(lastRunEnd_)) {
        return lastRunEnd_;
    }
    int last = from - 1;  // taken
    int step = 1;
    int next = from;
    while (next <= kMaxNumber && taken(next)) {
        last = next;
        next = from + step;
        step *= 2;
    }
    next = std::min(next, kMaxNumber + 1);
    while (next - last > 1) {
        const int middle = last + (next - last) / 2;
        (taken(middle) ? last : next) = middle;
    }
    lastRunEnd_ = next;
    return next;
}

AttachmentExtractor::Created AttachmentExtractor::CreateFile(const std::u16string& name) {
    // The first numbers are tried one by one; a longer run of taken ones is skipped by looks.
    constexpr int kTriedOneByOne = 8;
    Created created;
    for (int number = 0; number <= kMaxNumber; ++number) {
        if (number == kTriedOneByOne) {
            number = EndOfTakenRun(name, number);
            if (number > kMaxNumber) {
                break;
            }
        }
        const std::u16string candidate =
            number == 0 ? name : NumberedName(name, number, NameRoom());
        if (candidate.empty()) {
            break;
        }
        created.name = quorlen::ToUtf8(candidate);
        // A name an earlier attachment of the run took stays with it, even once removed; the
        // names of the files still there the folder itself keeps.
        if (removed_.count(created.name) != 0) {
            continue;
        }
        created.path = prefix_ + created.name;
        int error = 0;
        created.handle = platform::CreateNewFileIn(folder_, created.name, error);
        if (created.handle != platform::kInvalidFileHandle) {
            return created;
        }
        if (error != platform::kNameTaken) {
            created.failure = created.path + ": " + platform::ErrorText(error);
            return created;
        }
    }
    // No free name was found: the line shows the name itself.
    created.path = prefix_ + quorlen::ToUtf8(name);
    created.failure = created.path + ": the name and every numbered form of it that fits are taken";
    return created;
}

AttachmentExtractor::Outcome AttachmentExtractor::Extract(CKV_Encode& codec, int32_t index) {
    char narrowName[kNameBufferSize] = {};
    char type[kNameBufferSize] = {};
    codec.AttachmentInfo(index, narrowName, kNameBufferSize, type, kNameBufferSize, nullptr);
    // The name as the tree shows it.
    std::u16string wideName;
    platform::AppendMultiByteAsWide(CKV_Msg::AttachmentNameCodePage(narrowName), narrowName,
                                    wideName);

    bool fits = false;
    const std::u16string name = ChooseName(wideName, type, index, fits);
    Created created;
    if (!folderFailure_.empty()) {
        created.path = prefix_ + quorlen::ToUtf8(name);
        created.failure = folderFailure_;
    } else if (!fits) {
        created.path = prefix_ + quorlen::ToUtf8(name);
        created.failure = created.path + ": the path is longer than " +
                          std::to_string(kMaxPathUnits) + " characters";
    } else {
        created = CreateFile(name);
    }
    Outcome outcome;
    int32_t result = quorlen::kFailedToOpenDataSource;
    int64_t written = 0;
    if (created.handle != platform::kInvalidFileHandle) {
        result = Write(codec, index, created, written);
    }
    outcome.failure = created.failure;
    outcome.removed = created.removed;
    outcome.path = created.path;
    outcome.line = std::to_string(index) + " " + std::to_string(result) + " " +
                   std::to_string(written) + " " + created.path + "\n";
    return outcome;
}

int32_t AttachmentExtractor::Write(CKV_Encode& codec, int32_t index, Created& created,
                                   int64_t& written) {
    platform::FileIdentity identity;
    const bool identified = platform::IdentifyFile(created.handle, identity);
    // A new file is never the message, but should a file system ever say it is, it stays as it
    // is.
    if (messageFile_ && identified && identity == *messageFile_) {
        platform::CloseFile(created.handle);
        created.failure = created.path + ": is the message file itself";
        return quorlen::kFailedToOpenDataSource;
    }
    BufferedDestination destination(created.handle);
    int32_t result = codec.ExtractAttachment(index, &destination, 0);
    // The decoder may have finished before the last block was handed over.
    const bool finished = destination.Finish();
    written = destination.Written();
    const bool sourceChanged = sourceChanged_ && sourceChanged_();
    if (!finished || sourceChanged) {
        // A cut file under the attachment's name would pass for the attachment: the file this
        // run made goes (one put in its place meanwhile stays), and the line still tells how
        // much of it had been written.
        created.removed = identified && platform::RemoveFileIn(folder_, created.name, identity);
        if (created.removed) {
            removed_.insert(created.name);
        }
        if (!finished) {
            created.failure = created.path + ": " + platform::ErrorText(destination.Error());
            if (result == quorlen::kSuccess) {
                result = quorlen::kFailedToWriteDataSource;
            }
        } else {
            created.failure = created.path + ": the message file changed while it was read";
            if (result == quorlen::kSuccess) {
                result = quorlen::kCantOpenMessageSource;
            }
        }
    }
    return result;
}
