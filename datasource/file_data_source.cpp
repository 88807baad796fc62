#include "datasource/file_data_source.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace {

constexpr uint32_t kReadAccess = platform::kGenericRead;
constexpr uint32_t kReadWriteAccess = platform::kGenericRead | platform::kGenericWrite;

}  // namespace

CKV_FileDataSource::CKV_FileDataSource(const char16_t* name, int32_t size)
    : readBufferSize(std::max(size, kMinReadBufferSize)) {
    if (name != nullptr) {
        const std::u16string_view view(name);
        if (view.size() < static_cast<std::size_t>(kFileNameSize)) {
            view.copy(fileName, view.size());
            fileName[view.size()] = u'\0';
        }
    }
    // Twice the read-ahead, so that a refill mostly finds room after the buffered bytes and
    // moves them down only once per buffer-ful.
    storeSize_ = 2 * static_cast<std::size_t>(readBufferSize);
    readBuffer.reset(new (std::nothrow) char[storeSize_]);
    if (!readBuffer) {
        storeSize_ = 0;
    }
}

CKV_FileDataSource::CKV_FileDataSource(const char16_t* name, int32_t size,
                                       std::shared_ptr<const FileImage> image)
    : CKV_FileDataSource(name, size) {
    if (image) {
        file.UseImage(std::move(image));
    }
}

CKV_FileDataSource::~CKV_FileDataSource() {
    file.Close();
}

std::unique_ptr<CKV_DataSource> CKV_FileDataSource::Clone() {
    std::unique_ptr<CKV_FileDataSource> clone(
        new (std::nothrow) CKV_FileDataSource(fileName, readBufferSize, file.Image()));
    if (!clone || !clone->readBuffer) {
        return nullptr;
    }
    clone->widenedFromBareLf_ = widenedFromBareLf_;
    return clone;
}

int32_t CKV_FileDataSource::Open(int32_t mode) {
    if (fileName[0] == u'\0') {
        return -1;
    }
    DropReadAhead();
    switch (mode) {
        case ReadMode:
            return file.Open(fileName, kReadAccess, platform::kOpenExisting, 0);
        case WriteMode:
            return file.Open(fileName, kReadWriteAccess, platform::kCreateAlways, 0);
        case AppendMode:
            return file.Open(fileName, kReadWriteAccess, platform::kOpenAlways, 1);
        default:
            return -1;
    }
}

int32_t CKV_FileDataSource::Close() {
    file.Close();
    return 0;
}

void CKV_FileDataSource::DropReadAhead() {
    readCount = 0;
    readStart_ = 0;
    textLength_ = 0;
    crlfScanned_ = 0;
}

void CKV_FileDataSource::Consume(int32_t count) {
    readStart_ += count;
    readCount -= count;
    textLength_ -= count;
    crlfScanned_ = std::max(crlfScanned_ - count, 0);
    if (readCount == 0) {
        readStart_ = 0;
    }
}

void CKV_FileDataSource::Refill() {
    const int32_t wanted = readBufferSize - readCount - 1;
    if (wanted <= 0 || !readBuffer) {
        return;
    }
    char* store = readBuffer.get();
    if (static_cast<std::size_t>(readStart_) + readCount + wanted > storeSize_) {
        std::memmove(store, store + readStart_, static_cast<std::size_t>(readCount));
        readStart_ = 0;
    }
    char* tail = store + readStart_ + readCount;
    const int32_t got = file.Read(tail, static_cast<uint32_t>(wanted));
    if (got <= 0) {
        return;
    }
    // The text ends at the first NUL byte; bytes after one are never seen by ReadLine.
    if (textLength_ == readCount) {
        const void* nul = std::memchr(tail, '\0', static_cast<std::size_t>(got));
        textLength_ +=
            nul != nullptr ? static_cast<int32_t>(static_cast<const char*>(nul) - tail) : got;
    }
    readCount += got;
}

int32_t CKV_FileDataSource::FindLineEnd() {
    if (!readBuffer) {
        return -1;
    }
    const char* text = readBuffer.get() + readStart_;
    int32_t from = crlfScanned_;
    while (from + 1 < textLength_) {
        const void* cr =
            std::memchr(text + from, '\r', static_cast<std::size_t>(textLength_ - from - 1));
        if (cr == nullptr) {
            break;
        }
        const auto at = static_cast<int32_t>(static_cast<const char*>(cr) - text);
        if (text[at + 1] == '\n') {
            crlfScanned_ = at;
            return at;
        }
        from = at + 1;
    }
    // A CR as the last text byte may still meet its LF after a refill.
    crlfScanned_ = std::max(textLength_ - 1, 0);
    return -1;
}

int32_t CKV_FileDataSource::ReadLine(char* buffer, int32_t size) {
    if (buffer == nullptr) {
        return -1;
    }
    if (size <= 0) {
        return 0;
    }
    int32_t lineLength = readCount > 0 ? FindLineEnd() : -1;
    if (lineLength < 0) {
        Refill();
        if (readCount <= 0) {
            buffer[0] = '\0';
            return 0;
        }
        lineLength = FindLineEnd();
    }
    const char* text = readBuffer.get() + readStart_;
    if (lineLength >= 0 && lineLength <= size - 3) {
        std::memcpy(buffer, text, static_cast<std::size_t>(lineLength));
        buffer[lineLength] = '\r';
        buffer[lineLength + 1] = '\n';
        buffer[lineLength + 2] = '\0';
        Consume(lineLength + 2);
        return lineLength + 2;
    }
    // No whole line fits: hand out a piece of the text as it stands.
    const int32_t piece = std::min(size - 1, textLength_);
    std::memcpy(buffer, text, static_cast<std::size_t>(piece));
    buffer[piece] = '\0';
    Consume(piece);
    return piece;
}

int32_t CKV_FileDataSource::WriteLine(const char* text) {
    if (text == nullptr) {
        return -1;
    }
    const std::size_t length = std::strlen(text);
    int32_t result = 0;
    if (length > 0) {
        result = file.Write(text, static_cast<uint32_t>(std::min<std::size_t>(length, UINT32_MAX)));
    }
    const char last = length > 0 ? text[length - 1] : '\0';
    if (last != '\r' && last != '\n') {
        file.Write("\r\n", 2);
    }
    return result;
}

int32_t CKV_FileDataSource::Read(char* buffer, uint32_t count) {
    if (buffer == nullptr) {
        return -1;
    }
    DropReadAhead();
    return file.Read(buffer, count);
}

int32_t CKV_FileDataSource::Write(const char* buffer, uint32_t count) {
    if (buffer == nullptr) {
        return -1;
    }
    return file.Write(buffer, count);
}

int32_t CKV_FileDataSource::Seek(int32_t offset, int32_t origin) {
    if (origin == SeekFromCurrent && readCount > 0) {
        // The stream stands readCount bytes behind the file. The start of the file (0) is a
        // position like any other: the file is moved back there too.
        const int32_t filePosition = file.Seek(0, platform::kFileCurrent);
        if (filePosition >= readCount) {
            file.Seek(filePosition - readCount, platform::kFileBegin);
        }
    }
    DropReadAhead();
    return file.Seek(offset, origin);
}
