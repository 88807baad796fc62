// A thin wrapper over one file handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "datasource/file_image.h"
#include "platform/file_api.h"

class CKV_File {
  public:
    platform::FileHandle handle = platform::kInvalidFileHandle;
    int32_t appendMode = 0;

    CKV_File() = default;
    CKV_File(const CKV_File&) = delete;
    CKV_File& operator=(const CKV_File&) = delete;
    virtual ~CKV_File();

    // Spaces at both ends of the path are removed first. 0, or -1 if the file cannot be opened.
    virtual int32_t Open(const char16_t* path, uint32_t access, uint32_t disposition,
                         int32_t appendMode);
    virtual void Close();
    virtual int32_t Read(void* buffer, uint32_t count);
    // While the image is open: the bytes Read would copy, as a view of the image, or of a
    // window read from it for an image not held in memory (valid until the next read, move or
    // close); fewer than `count` where the window ends.
    std::string_view ReadInPlace(uint32_t count);
    virtual int32_t Write(const void* buffer, uint32_t count);
    virtual int32_t Seek(int32_t distance, int32_t method);
    virtual int32_t Size();

    // From now on the file is `image`, the bytes it held when it was read: Open opens them for
    // reading whatever the path, and refuses to write them.
    void UseImage(std::shared_ptr<const FileImage> image);
    const std::shared_ptr<const FileImage>& Image() const { return image_; }
    // True while the image is open for reading.
    bool ImageOpen() const { return image_ && imageOpen_; }

    // The bytes an image not held in memory is read in at a time.
    static constexpr size_t kWindowSize = 256 * 1024;

  private:
    int32_t OpenImage(uint32_t access);
    // Reads the window at the image position; false at the end or when the image answers
    // nothing more.
    bool FillWindow();
    // The buffered bytes from the image position on, empty when the window does not hold it.
    std::string_view Buffered() const;

    std::shared_ptr<const FileImage> image_;
    bool imageOpen_ = false;
    int64_t imagePosition_ = 0;
    // The last window read of an image not held in memory: its bytes stay valid across closes,
    // since the image never changes.
    std::unique_ptr<char[]> window_;
    int64_t windowStart_ = 0;
    size_t windowCount_ = 0;
};
