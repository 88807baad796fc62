// Construction and destruction of the MIME codec, its boundaries and the list accessors.
#include "codecs/mime_encode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "codecs/mime_internal.h"
#include "foundation/char_tables.h"
#include "platform/clock.h"

namespace {

// Builds the codec with two generated boundaries, and gives the list code its ownership rules.
// Records hang on raw next pointers: LinkAtEnd takes a record out of its unique_ptr, and
// DestroyList deletes what is still linked. Both constructors end in the one that fills in missing
// boundary functions, copies the alphabet and then calls MakeBoundary twice.
constexpr int32_t kBoundaryBufferSize = 30;  // 29 characters and the terminator
constexpr int kBoundaryAlphabetSize = 63;    // '/' is never drawn

// Each thread draws from a generator of its own, seeded once: rand() holds one lock for the
// whole process, and every codec drew from it while other threads read their messages.
int SystemRandom() {
    thread_local std::minstd_rand engine(platform::RandomSeed());
    return static_cast<int>(engine() & 0x7FFFFFFF);
}

}  // namespace

namespace mime {

std::unique_ptr<char[]> OwnedText(std::string_view text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = 0;
    return copy;
}

std::unique_ptr<char[]> OwnedText(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    return OwnedText(std::string_view(text));
}

// Answers the address of the null pointer that ends the list: head itself when the list is empty,
// else the last record's next. Appending through it needs no case for an empty list.
MimePart** EndLink(MimePart*& head) {
    MimePart** link = &head;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    return link;
}

void LinkAtEnd(MimePart*& head, std::unique_ptr<MimePart> record) {
    *EndLink(head) = record.release();
}

// Takes the record out of the chain without deleting it, so the caller must free it, as
// DestroyRecord does. False means the list does not hold it.
bool Unlink(MimePart*& head, const MimePart* record) {
    for (MimePart** link = &head; *link != nullptr; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            return true;
        }
    }
    return false;
}

void DestroyList(MimePart*& head) {
    while (head != nullptr) {
        std::unique_ptr<MimePart> record(head);
        head = record->next;
    }
}

}  // namespace mime

CKV_MimeEncode::CKV_MimeEncode()
    : CKV_MimeEncode(BoundarySource{platform::GetSystemTime, SystemRandom}) {}

CKV_MimeEncode::CKV_MimeEncode(const BoundarySource& boundarySource)
    : boundarySource_(boundarySource) {
    if (boundarySource_.now == nullptr) {
        boundarySource_.now = platform::GetSystemTime;
    }
    if (boundarySource_.random == nullptr) {
        boundarySource_.random = SystemRandom;
    }
    // Must come before the MakeBoundary calls, which draw their characters from this copy.
    std::memcpy(base64Alphabet, quorlen::kBase64Alphabet, sizeof quorlen::kBase64Alphabet);
    MakeBoundary(outerBoundary, kBoundaryBufferSize);
    MakeBoundary(innerBoundary, kBoundaryBufferSize);
}

CKV_MimeEncode::~CKV_MimeEncode() {
    ClearAttachments();
    globalHeaders.ClearList();
    decodeSource.reset();
}

void CKV_MimeEncode::MakeBoundary(char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) {
        return;
    }
    const platform::SystemTime now = boundarySource_.now();
    const int written =
        std::snprintf(buffer, static_cast<size_t>(size), "Mark=_%d%d%d%d%d%d%d", now.year,
                      now.month, now.day, now.hour, now.minute, now.second, now.milliseconds);
    // snprintf answers the length it wanted, so a cut text counts as size - 1. For 2024-3-5
    // 7:8:9.120 the text has 18 characters, and 11 drawn ones fill it to 29.
    int32_t length = written < 0 ? 0 : (written < size ? written : size - 1);
    while (length < size - 1) {
        const int draw = boundarySource_.random() % kBoundaryAlphabetSize;
        // An injected generator may answer a negative number: -5 leaves remainder -5, which
        // becomes index 58.
        buffer[length++] = base64Alphabet[draw < 0 ? draw + kBoundaryAlphabetSize : draw];
    }
    buffer[length] = 0;
}

const char* CKV_MimeEncode::EncodingName() {
    return "Mime";
}

int32_t CKV_MimeEncode::AttachmentCount() {
    return cursor_.Count(parts);
}

void CKV_MimeEncode::ClearAttachments() {
    // The cursor and the end link can refer to records, so both are dropped before the list is
    // destroyed.
    ForgetCursor();
    scanEndLink_ = nullptr;
    mime::DestroyList(parts);
    lastAppended = nullptr;
    htmlBodyPart = nullptr;
}

int32_t CKV_MimeEncode::GlobalHeaderCount() {
    return globalHeaders.Count();
}

const char* CKV_MimeEncode::GlobalHeader(int32_t index) {
    return globalHeaders.TextAt(index);
}
