// Opening a message file: the raw text through Serialize, then the message through a data source.
#include "viewer/quorlen_doc.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "datasource/buffer_data_source.h"
#include "datasource/file_data_source.h"
#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "platform/code_page.h"
#include "platform/file_api.h"
#include "platform/memory_advice.h"

namespace {

using quorlen::ResultCode;

// Watches the bytes of a file go by and keeps a copy with every LF made CR LF, for as long as
// the file has shown no CR LF: many stored messages end their lines in LF alone, and the
// message loader reads lines only at CR LF.
class LineEndProbe {
  public:
    void Feed(const char* bytes, size_t count) {
        if (count == 0) {
            return;
        }
        if (!sawCrLf_) {
            FindCrLf(bytes, count);
        }
        lastWasCr_ = bytes[count - 1] == '\r';
        if (sawCrLf_) {
            std::vector<char>().swap(copy_);
            return;
        }
        AppendExpanded(bytes, count);
    }

    // True when the file held an LF and not a single CR LF.
    bool NeedsCopy() const { return sawLf_ && !sawCrLf_; }

    // The copy with a terminator after it, as a buffer data source takes it; null when it is too
    // large for one.
    char* TerminatedCopy(int32_t& length) {
        if (copy_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            return nullptr;
        }
        length = static_cast<int32_t>(copy_.size());
        copy_.push_back('\0');
        return copy_.data();
    }

  private:
    void FindCrLf(const char* bytes, size_t count) {
        const char* end = bytes + count;
        for (const char* p = bytes; p < end;) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
            if (lf == nullptr) {
                return;
            }
            sawLf_ = true;
            bool crBefore = lf == bytes ? lastWasCr_ : lf[-1] == '\r';
            if (crBefore) {
                sawCrLf_ = true;
                return;
            }
            p = lf + 1;
        }
    }

    void AppendExpanded(const char* bytes, size_t count) {
        const char* end = bytes + count;
        while (bytes < end) {
            const char* lf = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
            const char* stop = lf == nullptr ? end : lf;
            copy_.insert(copy_.end(), bytes, stop);
            if (lf == nullptr) {
                break;
            }
            copy_.push_back('\r');
            copy_.push_back('\n');
            bytes = lf + 1;
        }
    }

    std::vector<char> copy_;
    bool sawLf_ = false;
    bool sawCrLf_ = false;
    bool lastWasCr_ = false;
};

// The loading archive over an open file: reads the file in large blocks and fills each request
// from them as far as the file allows, so that the chunks are those of the file, and remembers
// a failed read.
class FileByteReader : public ByteReader {
  public:
    static constexpr uint32_t kBlockSize = 64 * 1024;

    FileByteReader(platform::FileHandle handle, LineEndProbe& probe)
        : handle_(handle),
          probe_(probe),
          block_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {}

    uint32_t Read(void* buffer, uint32_t count) override {
        char* bytes = static_cast<char*>(buffer);
        uint32_t total = 0;
        while (total < count && (held_ > 0 || Refill())) {
            const uint32_t take = std::min(count - total, held_);
            std::memcpy(bytes + total, block_.get() + start_, take);
            start_ += take;
            held_ -= take;
            total += take;
        }
        return total;
    }

    bool Failed() const { return failed_; }

  private:
    // False at the end of the file or after a failed read.
    bool Refill() {
        if (failed_ || ended_) {
            return false;
        }
        const int32_t got = platform::ReadFile(handle_, block_.get(), kBlockSize);
        if (got <= 0) {
            failed_ = got < 0;
            ended_ = true;
            return false;
        }
        start_ = 0;
        held_ = static_cast<uint32_t>(got);
        probe_.Feed(block_.get(), held_);
        return true;
    }

    platform::FileHandle handle_;
    LineEndProbe& probe_;
    std::unique_ptr<char[]> block_;
    uint32_t start_ = 0;
    uint32_t held_ = 0;
    bool failed_ = false;
    bool ended_ = false;
};

// Room for the raw text of a file of `size` bytes: a byte gives at most one UTF-16 unit, and the
// conversion asks for a little more than it fills. The text is written from front to back at
// once, so large pages are asked for behind it.
void ReserveRawText(std::u16string& rawText, int32_t size) {
    constexpr size_t kSlack = 64;
    if (size <= 0) {
        return;
    }
    rawText.reserve(static_cast<size_t>(size) + kSlack);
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

ResultCode LoadFromFile(CKV_Msg& message, std::u16string_view path) {
    // The data source keeps a fixed-size copy of the name; a longer path would name another file.
    if (path.size() >= static_cast<size_t>(CKV_FileDataSource::kFileNameSize)) {
        return quorlen::kCantOpenMessageSource;
    }
    std::u16string name(path);
    CKV_FileDataSource source(name.c_str(), CQuorlenDoc::kReadAhead);
    return message.LoadMessage(&source);
}

ResultCode LoadFromCopy(CKV_Msg& message, char* block, int32_t length) {
    CKV_BufferDataSource source(block, length);
    return message.LoadMessage(&source);
}

}  // namespace

void CQuorlenDoc::Serialize(ByteReader& archive) {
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
        platform::AppendMultiByteAsWide(platform::kCpAcp, text, rawText);
    }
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
        LineEndProbe probe;
        platform::FileHandle handle =
            platform::OpenFile(pathView, platform::kGenericRead, platform::kOpenExisting);
        if (handle == platform::kInvalidFileHandle) {
            ReportCode(status, quorlen::kCantOpenMessageSource);
            return false;
        }
        platform::FileIdentity identity;
        if (platform::IdentifyFile(handle, identity)) {
            fileIdentity = identity;
        }
        bool readFailed = false;
        {
            FileCloser closer(handle);
            FileByteReader reader(handle, probe);
            rawText.clear();
            ReserveRawText(rawText, platform::FileSize(handle));
            Serialize(reader);
            readFailed = reader.Failed();
        }
        if (readFailed) {
            ReportCode(status, quorlen::kCantOpenMessageSource);
            return false;
        }
        int32_t length = 0;
        char* copy = probe.NeedsCopy() ? probe.TerminatedCopy(length) : nullptr;
        code =
            copy != nullptr ? LoadFromCopy(message, copy, length) : LoadFromFile(message, pathView);
    } catch (const std::bad_alloc&) {
        code = quorlen::kOutOfMemory;
    }
    if (code != quorlen::kSuccess) {
        ReportCode(status, code);
        return false;
    }
    return true;
}
