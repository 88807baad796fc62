// The CR LF copy of a file whose lines end in LF alone.
#include "datasource/loadable_image.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr size_t kProbeBlock = 64 * 1024;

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

    bool SawCrLf() const { return sawCrLf_; }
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

    // Gives the memory of the copy back once it has been taken.
    void DropCopy() { std::vector<char>().swap(copy_); }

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

}  // namespace

std::shared_ptr<const FileImage> LoadableImage(std::shared_ptr<const FileImage> image,
                                               bool& widened) {
    widened = false;
    if (!image) {
        return image;
    }
    LineEndProbe probe;
    if (image->Held()) {
        probe.Feed(image->Bytes().data(), image->Size());
    } else {
        // A file read where needed is looked through a block at a time; its first CR LF ends
        // the look, and most files show one in their first line.
        std::vector<char> block(kProbeBlock);
        for (size_t offset = 0; offset < image->Size() && !probe.SawCrLf();) {
            const size_t got = image->Copy(offset, block.data(), block.size());
            if (got == 0) {
                break;
            }
            probe.Feed(block.data(), got);
            offset += got;
        }
        // A file that changed meanwhile is not copied in part: its readers learn of the change.
        if (image->Changed()) {
            return image;
        }
    }
    int32_t length = 0;
    char* copy = probe.NeedsCopy() ? probe.TerminatedCopy(length) : nullptr;
    if (copy == nullptr) {
        return image;
    }
    widened = true;
    return FileImage::Of(copy, static_cast<size_t>(length));
}
