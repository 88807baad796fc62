// quorlen::Message over CKV_Msg: loading from a file's bytes read once, texts turned into UTF-8,
// attachments listed from the codec that holds them.
#include "mail/message.h"

#include <new>
#include <utility>

#include "datasource/file_data_source.h"
#include "datasource/file_image.h"
#include "datasource/loadable_image.h"
#include "datasource/write_only_destination.h"
#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "foundation/text_helpers.h"
#include "foundation/utf8.h"
#include "mail/attachment_extractor.h"
#include "message/message.h"
#include "message/whole_field.h"
#include "platform/code_page.h"
#include "platform/file_api.h"

namespace quorlen {

// Lives on the heap behind Message's unique_ptr, so its address stays put when a Message is moved.
// That matters because each Attachment in `attachments` points back at `message`.
struct MessageState {
    CKV_Msg message;
    // The bytes as they were read. Load passes them through LoadableImage first, so the parser may
    // be given a different image than this one.
    std::shared_ptr<const FileImage> image;
    std::optional<platform::FileIdentity> file;  // the file it was read from, if any
    // Fields and attachments are filled once, by Load. Fields() and Attachments() hand out
    // references to them, and a change made through Model() does not refresh either list.
    std::vector<Field> fields;
    std::vector<Attachment> attachments;
};

namespace {

// The data source reads the bytes already read; the name only labels them.
constexpr char16_t kSourceLabel[] = u"message";
constexpr int32_t kReadAhead = 4096;

class ResultCodeCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "quorlen"; }
    // The library's text goes through ToUtf8, so an error reads in the same encoding as every
    // other text of the message.
    std::string message(int code) const override { return ToUtf8(CKV_ERR::GetErrorString(code)); }
};

// Closes the file however the reading ends.
class ClosingHandle {
  public:
    // Takes over a handle that is already known to be valid. Copying is ruled out because two
    // owners would close the same handle twice.
    explicit ClosingHandle(platform::FileHandle handle) : handle_(handle) {}
    ClosingHandle(const ClosingHandle&) = delete;
    ClosingHandle& operator=(const ClosingHandle&) = delete;
    ~ClosingHandle() { platform::CloseFile(handle_); }

  private:
    platform::FileHandle handle_;
};

// Collects what an attachment decodes to, or only counts it.
class MemoryDestination : public WriteOnlyDestination {
  public:
    // A null `bytes` means count only. The string is borrowed and has to outlive the destination.
    explicit MemoryDestination(std::string* bytes) : bytes_(bytes) {}
    std::unique_ptr<CKV_DataSource> Clone() override { return nullptr; }
    int32_t Open(int32_t) override {
        // Starting again from zero keeps a second opening from adding to what an earlier pass
        // left.
        size_ = 0;
        if (bytes_ != nullptr) {
            bytes_->clear();
        }
        return 0;
    }
    int32_t Close() override { return 0; }
    // The append may throw std::bad_alloc, which Bytes turns into a result code. The total is kept
    // in 64 bits because it sums many 32-bit counts.
    int32_t Write(const char* buffer, uint32_t count) override {
        if (bytes_ != nullptr) {
            bytes_->append(buffer, count);
        }
        size_ += count;
        return static_cast<int32_t>(count);
    }
    // Output only grows at its end, so every request to move is refused.
    int32_t Seek(int32_t, int32_t) override { return -1; }
    uint64_t Size() const { return size_; }

  private:
    std::string* bytes_;
    uint64_t size_ = 0;
};

// Goes by way of UTF-16: the bytes are widened by their code page first, then written out as
// UTF-8.
std::string Widened(uint32_t codePage, std::string_view bytes) {
    std::u16string wide;
    platform::AppendMultiByteAsWide(codePage, bytes, wide);
    return ToUtf8(wide);
}

// The message's fields as the library reads them whole; the lines are copied, so that they
// stay whatever the message's records become.
std::vector<Field> WholeFieldsOf(const CKV_Msg& message) {
    std::vector<Field> fields;
    for (quorlen::message::WholeField& whole : quorlen::message::WholeFields(message)) {
        Field field;
        field.name = std::move(whole.name);
        field.value = std::move(whole.value);
        field.lines.assign(whole.lines.begin(), whole.lines.end());
        fields.push_back(std::move(field));
    }
    return fields;
}

bool SameName(std::string_view a, std::string_view b) {
    return AsciiLowered(a) == AsciiLowered(b);
}

// An attachment's name and type as its codec keeps them, asked for with room that grows until
// both are whole: the codec cuts a text to the room it is given.
void AttachmentTexts(CKV_Encode& codec, int32_t index, std::string& name, std::string& type) {
    // Bounds the growth: 1024 multiplied by 4 nine times is exactly 2^28, so the tenth round is
    // the last and `size` stays far from overflowing.
    constexpr int32_t kLargestRoom = 1 << 28;
    for (int32_t size = 1024;; size *= 4) {
        name.assign(static_cast<size_t>(size), '\0');
        type.assign(static_cast<size_t>(size), '\0');
        if (codec.AttachmentInfo(index, name.data(), size, type.data(), size, nullptr) !=
            kSuccess) {
            // A failed query leaves both texts empty, and AttachmentAt still lists the attachment,
            // only without a name and type.
            name.clear();
            type.clear();
            return;
        }
        // The room was filled with zeros, so the text ends at the first one; the rest of the room
        // is dropped here.
        name.resize(std::char_traits<char>::length(name.c_str()));
        type.resize(std::char_traits<char>::length(type.c_str()));
        const auto whole = static_cast<size_t>(size - 1);
        // A text that fills the room up to its terminator may have been cut, so it counts as cut.
        // With a room of 1024, a length of 1022 is whole, while 1023 asks again with 4096. At the
        // largest room the answer is taken as it is.
        if ((name.size() < whole && type.size() < whole) || size >= kLargestRoom) {
            return;
        }
    }
}

using BodyWide = int32_t (CKV_Msg::*)(uint32_t, char16_t*, uint32_t*);

// Asks twice: once with no room, to learn the size, and once with a string of that size to fill.
// Any other course gives an empty text, so a caller cannot tell a missing body from one that
// failed to convert.
std::u16string WideBody(CKV_Msg& message, BodyWide body) {
    uint32_t size = 0;
    // With no room given, "too short" is the answer that means there is a text to fetch; even
    // success counts as no body here.
    if ((message.*body)(0, nullptr, &size) != kBufferTooShort || size == 0) {
        return {};
    }
    std::u16string text(size, u'\0');
    if ((message.*body)(size, text.data(), &size) != kSuccess) {
        return {};
    }
    // The second call may have rewritten `size`, so the length is taken from the terminator
    // instead.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

}  // namespace

// std::error_code compares categories by address, so there has to be exactly one object. The local
// static is built on first use, safely even when threads race for it.
const std::error_category& ResultCategory() {
    static const ResultCodeCategory category;
    return category;
}

std::error_code ResultError(int32_t code) {
    return code == kSuccess ? std::error_code() : std::error_code(code, ResultCategory());
}

std::u16string Attachment::WideName() const {
    std::u16string wide;
    FromUtf8(name_, wide);
    return wide;
}

// The codec is looked up at each call rather than kept, and `index_` is a position in that codec's
// list. Bytes and Size both decode through here.
int32_t Attachment::WriteTo(CKV_DataSource& destination) const {
    CKV_Encode* codec = message_->AttachmentCodec();
    return codec != nullptr ? codec->ExtractAttachment(index_, &destination, 0)
                            : kFailedToOpenDataSource;
}

// A result other than success drops whatever was decoded up to then, so a caller never gets half
// an attachment.
Result<std::string> Attachment::Bytes() const {
    std::string bytes;
    MemoryDestination destination(&bytes);
    try {
        const int32_t result = WriteTo(destination);
        if (result != kSuccess) {
            return ResultError(result);
        }
    } catch (const std::bad_alloc&) {
        return ResultError(kOutOfMemory);
    }
    return bytes;
}

// Decodes the whole attachment to count it, at each call, but keeps none of the bytes. Ask once
// and remember the answer if it is needed often.
Result<uint64_t> Attachment::Size() const {
    MemoryDestination destination(nullptr);
    const int32_t result = WriteTo(destination);
    if (result != kSuccess) {
        return ResultError(result);
    }
    return destination.Size();
}

Result<std::string> Attachment::SaveTo(std::string_view folder) const {
    AttachmentExtractor extractor{std::string(folder), messageFile_};
    const AttachmentExtractor::Outcome outcome =
        extractor.Extract(*message_->AttachmentCodec(), index_);
    if (!outcome.failure.empty()) {
        // The code is the same whatever went wrong; the extractor's sentence in the detail carries
        // the actual reason.
        return Error{ResultError(kFailedToWriteDataSource), outcome.failure};
    }
    return outcome.path;
}

// The range check also serves AttachmentsOf as its end of list. The name is widened with a code
// page chosen from its own bytes, the type with the system's ANSI code page.
std::optional<Attachment> AttachmentAt(const CKV_Msg& message, int32_t index,
                                       std::optional<platform::FileIdentity> messageFile) {
    CKV_Encode* codec = message.AttachmentCodec();
    if (codec == nullptr || index < 0 || index >= codec->AttachmentCount()) {
        return std::nullopt;
    }
    std::string rawName;
    std::string rawType;
    AttachmentTexts(*codec, index, rawName, rawType);
    // New strings rather than the room the codec was asked with: a short name copied into it
    // would keep a kilobyte or more of it, for every attachment of a list.
    return Attachment(&message, messageFile, index,
                      Widened(CKV_Msg::AttachmentNameCodePage(rawName), rawName),
                      Widened(platform::kCpAcp, rawType));
}

std::vector<Attachment> AttachmentsOf(const CKV_Msg& message,
                                      std::optional<platform::FileIdentity> messageFile) {
    std::vector<Attachment> attachments;
    // Runs until AttachmentAt has nothing to give: with three attachments, index 3 ends the loop.
    // A message without an attachment codec ends it at index 0.
    for (int32_t i = 0;
         std::optional<Attachment> attachment = AttachmentAt(message, i, messageFile); ++i) {
        attachments.push_back(std::move(*attachment));
    }
    return attachments;
}

Message::Message(std::unique_ptr<MessageState> state) : state_(std::move(state)) {}
// These are defaulted here because destroying the unique_ptr needs MessageState to be complete,
// which it is not in the header. A Message that was moved from holds no state: it may only be
// assigned to or destroyed.
Message::Message(Message&&) noexcept = default;
Message& Message::operator=(Message&&) noexcept = default;
Message::~Message() = default;

Result<Message> Message::Open(std::string_view path) {
    int error = 0;
    const platform::FileHandle handle = platform::OpenForReading(path, error);
    if (handle == platform::kInvalidFileHandle) {
        return Error{SystemError(error), std::string(path) + ": " + platform::ErrorText(error)};
    }
    // Made only after the handle proved valid, and before the first return that would otherwise
    // leave it open.
    ClosingHandle closer(handle);
    std::unique_ptr<MessageState> state(new (std::nothrow) MessageState);
    if (!state) {
        return ResultError(kOutOfMemory);
    }
    platform::FileIdentity identity;
    // Asked of the open handle rather than the path, so it identifies the very file being read.
    // Failing to identify it is no error: the attachments then carry no message file.
    if (platform::IdentifyFile(handle, identity)) {
        state->file = identity;
    }
    state->image = FileImage::Read(handle);
    if (!state->image) {
        return Error{SystemError(EIO), std::string(path) + ": the file could not be read whole"};
    }
    return Load(std::move(state));
}

Result<Message> Message::FromBytes(std::string_view bytes) {
    std::unique_ptr<MessageState> state(new (std::nothrow) MessageState);
    // The state is tested first because the image is stored in it. `file` stays empty, since bytes
    // from memory have no file to protect.
    if (!state || !(state->image = FileImage::Of(bytes.data(), bytes.size()))) {
        return ResultError(kOutOfMemory);
    }
    return Load(std::move(state));
}

// The common end of Open and FromBytes. It expects `image` to be set, and `file` too if there is
// one, because the attachments copy it.
Result<Message> Message::Load(std::unique_ptr<MessageState> state) {
    try {
        bool widened = false;
        std::shared_ptr<const FileImage> loadable = LoadableImage(state->image, widened);
        if (!loadable) {
            return ResultError(kOutOfMemory);
        }
        CKV_FileDataSource source(kSourceLabel, kReadAhead, std::move(loadable));
        // Has to come before LoadMessage, which reads the source.
        if (widened) {
            source.MarkWidenedFromBareLf();
        }
        const int32_t code = state->message.LoadMessage(&source);
        if (code != kSuccess) {
            return ResultError(code);
        }
        // Both lists are drawn from the parsed message, so they can only follow a successful load.
        // The attachments take the address of `state->message`, which stays valid because the
        // return below moves just the pointer.
        state->fields = WholeFieldsOf(state->message);
        state->attachments = AttachmentsOf(state->message, state->file);
    } catch (const std::bad_alloc&) {
        return ResultError(kOutOfMemory);
    }
    return Message(std::move(state));
}

const std::vector<Field>& Message::Fields() const {
    return state_->fields;
}

std::optional<std::string> Message::Header(std::string_view name) const {
    for (const Field& field : state_->fields) {
        if (SameName(field.name, name)) {
            return field.value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> Message::Headers(std::string_view name) const {
    std::vector<std::string> values;
    for (const Field& field : state_->fields) {
        if (SameName(field.name, name)) {
            values.push_back(field.value);
        }
    }
    return values;
}

// A missing field and an empty one both give an empty text; Header tells them apart.
std::u16string Message::WideHeader(std::string_view name) const {
    std::u16string wide;
    FromUtf8(Header(name).value_or(std::string()), wide);
    return wide;
}

std::u16string Message::WideText() const {
    // A unique_ptr does not pass its constness on, so this const method can give WideBody the
    // non-const message it asks for. The body is converted anew at each call.
    return WideBody(state_->message, &CKV_Msg::GetTextBodyWide);
}

std::u16string Message::WideHtml() const {
    return WideBody(state_->message, &CKV_Msg::GetHtmlBodyWide);
}

std::string Message::Text() const {
    return ToUtf8(WideText());
}

std::string Message::Html() const {
    return ToUtf8(WideHtml());
}

const std::vector<Attachment>& Message::Attachments() const {
    return state_->attachments;
}

CKV_Msg& Message::Model() {
    return state_->message;
}

const CKV_Msg& Message::Model() const {
    return state_->message;
}

}  // namespace quorlen
