// Opening a message file: the raw text through Serialize, then the message through a data source.
#include "viewer/quorlen_doc.h"

#include "containers/outlook_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "datasource/file_data_source.h"
#include "datasource/file_image.h"
#include "datasource/loadable_image.h"
#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "platform/code_page.h"
#include "platform/file_api.h"
#include "platform/memory_advice.h"

namespace {

using quorlen::ResultCode;

// The loading archive over the file's bytes as read: fills each request as far as the bytes
// allow, so that the chunks are those of the file.
class ImageByteReader : public ByteReader {
  public:
    explicit ImageByteReader(const FileImage& image) : image_(image) {}

    uint32_t Read(void* buffer, uint32_t count) override {
        const size_t copied = image_.Copy(offset_, static_cast<char*>(buffer), count);
        offset_ += copied;
        return static_cast<uint32_t>(copied);
    }

  private:
    const FileImage& image_;
    size_t offset_ = 0;
};

// Room for the raw text of the file: a byte gives at most one UTF-16 unit, and the bytes of a
// chunk after a NUL give none, so only the bytes that reach the text are counted. The text is
// written from front to back at once, so large pages are asked for behind it.
void ReserveRawText(std::u16string& rawText, const FileImage& image) {
    constexpr size_t kSlack = 64;
    const std::string_view bytes = image.Bytes();
    size_t units = 0;
    for (size_t offset = 0; offset < bytes.size(); offset += CQuorlenDoc::kSerializeChunk) {
        const size_t count = std::min<size_t>(CQuorlenDoc::kSerializeChunk, bytes.size() - offset);
        units += strnlen(bytes.data() + offset, count);
    }
    if (units == 0) {
        return;
    }
    rawText.reserve(units + kSlack);
    platform::AdviseLargePages(rawText.data(), rawText.capacity() * sizeof(char16_t));
}

// Closes the file however the reading ends.
class FileCloser {
  public:
    explicit FileCloser(platform::FileHandle handle) : handle_(handle) {}
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;
    ~FileCloser() { platform::CloseFile(handle_); }

  private:
    platform::FileHandle handle_;
};

void ReportCode(StatusLine* status, ResultCode code) {
    if (status != nullptr) {
        status->SetPaneText(0, CKV_ERR::GetErrorString(code));
    }
}

// The loader and the codecs read the bytes already read, through a file source as they would
// read the file, so that every view shows one and the same file.
// `widened`: the bytes are the copy with every bare LF made CR LF.
ResultCode LoadFromImage(CKV_Msg& message, std::u16string_view path,
                         std::shared_ptr<const FileImage> image, bool widened) {
    // The data source keeps a fixed-size copy of the name; a longer path would name another file.
    if (path.size() >= static_cast<size_t>(CKV_FileDataSource::kFileNameSize)) {
        return quorlen::kCantOpenMessageSource;
    }
    std::u16string name(path);
    CKV_FileDataSource source(name.c_str(), CQuorlenDoc::kReadAhead, std::move(image));
    if (widened) {
        source.MarkWidenedFromBareLf();
    }
    return message.LoadMessage(&source);
}

// The file's bytes, read once; null when the file cannot be opened or read. `identity` tells
// which file it was.
std::shared_ptr<const FileImage> ReadFileOnce(std::u16string_view path,
                                              std::optional<platform::FileIdentity>& identity) {
    const platform::FileHandle handle =
        platform::OpenFile(path, platform::kGenericRead, platform::kOpenExisting);
    if (handle == platform::kInvalidFileHandle) {
        return nullptr;
    }
    FileCloser closer(handle);
    platform::FileIdentity known;
    if (platform::IdentifyFile(handle, known)) {
        identity = known;
    }
    return FileImage::Open(handle);
}

// True when the file starts as an Outlook item does; only its first bytes are read.
bool StartsAsOutlookItem(const FileImage& image) {
    char start[16] = {};
    const size_t got = image.Copy(0, start, sizeof start);
    return quorlen::containers::OutlookReader::IsCompoundFile(std::string_view(start, got));
}

}  // namespace

std::u16string& CQuorlenDoc::RawText() {
    // Pending bytes come only from an open, which leaves the text empty before them.
    if (rawBytes_) {
        try {
            ImageByteReader reader(*rawBytes_);
            ReserveRawText(rawText_, *rawBytes_);
            AppendChunks(reader);
        } catch (const std::bad_alloc&) {
            std::u16string().swap(rawText_);
            throw;
        }
        rawBytes_.reset();
    }
    return rawText_;
}

void CQuorlenDoc::Serialize(ByteReader& archive) {
    RawText();
    AppendChunks(archive);
}

void CQuorlenDoc::AppendChunks(ByteReader& archive) {
    char buffer[kSerializeChunk + 2] = {};
    for (;;) {
        uint32_t count = archive.Read(buffer, kSerializeChunk);
        if (count == 0) {
            return;
        }
        if (count > kSerializeChunk) {
            count = kSerializeChunk;
        }
        buffer[count] = '\0';
        // The chunk is appended as a NUL-terminated text: a NUL byte ends what it adds.
        std::string_view text(buffer, std::strlen(buffer));
        platform::AppendMultiByteAsWide(platform::kCpAcp, text, rawText_);
    }
}

bool CQuorlenDoc::RawTextAs(uint32_t codePage, std::u16string& out) const {
    out.clear();
    if (fileBytes_ == nullptr) {
        return false;
    }
    std::string bytes;
    try {
        const std::string_view text = fileBytes_->Bytes();
        bytes.reserve(text.size());
        for (size_t at = 0; at < text.size();) {
            const size_t nul = std::min(text.find('\0', at), text.size());
            bytes.append(text.substr(at, nul - at));
            at = nul + 1;
        }
        if (!platform::AppendMultiByteAsWide(codePage, bytes, out)) {
            out.clear();
            return false;
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    return true;
}

bool CQuorlenDoc::OnNewDocument() {
    return true;
}

bool CQuorlenDoc::OnOpenDocument(const char16_t* path, StatusLine* status) {
    if (path == nullptr) {
        ReportCode(status, quorlen::kCantOpenMessageSource);
        return false;
    }
    std::u16string_view pathView(path);
    ResultCode code = quorlen::kSuccess;
    try {
        std::shared_ptr<const FileImage> image = ReadFileOnce(pathView, fileIdentity);
        if (!image) {
            ReportCode(status, quorlen::kCantOpenMessageSource);
            return false;
        }
        // An Outlook item opens as the message it holds: its MIME form stands in for the
        // file's bytes, so the raw view, the attachments and the containers read the same.
        if (StartsAsOutlookItem(*image)) {
            if (const auto mime = quorlen::containers::OutlookReader::MimeOf(image->Bytes())) {
                if (auto converted = FileImage::Of(mime->data(), mime->size())) {
                    image = std::move(converted);
                    openedOutlookItem_ = true;
                }
            }
        }
        fileBytes_ = image;
        rawText_.clear();
        rawBytes_ = image->Size() > 0 ? image : nullptr;
        bool widened = false;
        image = LoadableImage(std::move(image), widened);
        // Without the copy the loader would read the file by name, its LF lines unread, as if
        // converted: a failure said as such is better than a message read wrong.
        if (!image) {
            ReportCode(status, quorlen::kOutOfMemory);
            return false;
        }
        code = LoadFromImage(message, pathView, std::move(image), widened);
    } catch (const std::bad_alloc&) {
        code = quorlen::kOutOfMemory;
    }
    if (FileChanged()) {
        if (status != nullptr) {
            status->SetPaneText(0, kChangedText);
        }
        return false;
    }
    if (code != quorlen::kSuccess) {
        ReportCode(status, code);
        return false;
    }
    return true;
}
