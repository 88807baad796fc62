#include "analysis/attachment_triage.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "analysis/magic_database.h"
#include "analysis/magic_library.h"
#include "analysis/raw_header.h"
#include "analysis/triage_destination.h"
#include "foundation/shared_threads.h"
#include "foundation/utf8.h"
#include "message/message.h"

namespace quorlen::analysis {

namespace {

// The bytes kept for sniffing: the signatures of programs, documents, images and archives, and
// the first entries of an Office container, lie well inside them; libmagic's text tests read
// every byte given, so more would cost time and tell no more.
constexpr std::size_t kSniffBytes = 64 << 10;
// A text attachment is searched for links in its first bytes only.
constexpr std::size_t kTextBytes = 4 << 20;

struct ExtensionEntry {
    const char* extension;
    const char* type;
};

constexpr ExtensionEntry kExtensions[] = {
    {"7z", "application/x-7z-compressed"},
    {"apk", "application/vnd.android.package-archive"},
    {"bat", "application/x-bat"},
    {"bmp", "image/bmp"},
    {"cab", "application/vnd.ms-cab-compressed"},
    {"cmd", "application/x-bat"},
    {"com", "application/x-msdownload"},
    {"cpl", "application/x-msdownload"},
    {"csv", "text/csv"},
    {"dll", "application/x-msdownload"},
    {"dmg", "application/x-apple-diskimage"},
    {"doc", "application/msword"},
    {"docm", "application/vnd.ms-word.document.macroenabled.12"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"dot", "application/msword"},
    {"dotm", "application/vnd.ms-word.template.macroenabled.12"},
    {"eml", "message/rfc822"},
    {"exe", "application/x-msdownload"},
    {"gif", "image/gif"},
    {"gz", "application/gzip"},
    {"hta", "application/hta"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ics", "text/calendar"},
    {"img", "application/x-raw-disk-image"},
    {"iso", "application/x-iso9660-image"},
    {"jar", "application/java-archive"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"jse", "text/javascript"},
    {"json", "application/json"},
    {"lnk", "application/x-ms-shortcut"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"msg", "application/vnd.ms-outlook"},
    {"msi", "application/x-msi"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"one", "application/onenote"},
    {"pdf", "application/pdf"},
    {"pif", "application/x-msdownload"},
    {"png", "image/png"},
    {"potm", "application/vnd.ms-powerpoint.template.macroenabled.12"},
    {"ppam", "application/vnd.ms-powerpoint.addin.macroenabled.12"},
    {"ppsm", "application/vnd.ms-powerpoint.slideshow.macroenabled.12"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptm", "application/vnd.ms-powerpoint.presentation.macroenabled.12"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"ps1", "text/x-powershell"},
    {"rar", "application/vnd.rar"},
    {"reg", "text/x-ms-regedit"},
    {"rtf", "application/rtf"},
    {"scr", "application/x-msdownload"},
    {"sh", "application/x-sh"},
    {"svg", "image/svg+xml"},
    {"tar", "application/x-tar"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"txt", "text/plain"},
    {"vbe", "text/vbscript"},
    {"vbs", "text/vbscript"},
    {"wav", "audio/wav"},
    {"webp", "image/webp"},
    {"wsf", "text/xml"},
    {"xlam", "application/vnd.ms-excel.addin.macroenabled.12"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsb", "application/vnd.ms-excel.sheet.binary.macroenabled.12"},
    {"xlsm", "application/vnd.ms-excel.sheet.macroenabled.12"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xltm", "application/vnd.ms-excel.template.macroenabled.12"},
    {"xml", "text/xml"},
    {"zip", "application/zip"},
};

// Extensions that run code when opened on Windows (or mount something that may).
constexpr std::array<const char*, 26> kExecutable = {
    "exe", "scr", "com", "pif", "bat", "cmd",  "vbs", "vbe", "js",  "jse", "wsf", "wsh", "hta",
    "msi", "msp", "cpl", "jar", "ps1", "psm1", "lnk", "reg", "dll", "iso", "img", "apk", "sh"};

constexpr std::array<const char*, 11> kMacroEnabled = {
    "docm", "dotm", "xlsm", "xltm", "xlam", "xlsb", "pptm", "potm", "ppam", "ppsm", "sldm"};

bool InList(std::string_view extension, std::span<const char* const> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return extension == e; });
}

std::string BareType(std::string_view type) {
    return LowerAscii(TrimWhite(type.substr(0, type.find(';'))));
}

bool IsGeneric(const std::string& type) {
    return type.empty() || type == "application/octet-stream" || type == "application/x-empty" ||
           type == "inode/x-empty" || type == "application/unknown" ||
           type == "application/x-unknown" || type == "binary/octet-stream";
}

bool IsExecutableType(const std::string& type) {
    return type == "application/x-dosexec" || type == "application/x-msdownload" ||
           type == "application/vnd.microsoft.portable-executable" ||
           type == "application/x-msdos-program" || type == "application/x-executable" ||
           type == "application/x-sharedlib" || type == "application/x-pie-executable" ||
           type == "application/x-mach-binary" || type == "application/x-msi" ||
           type == "application/x-ms-shortcut" || type == "application/hta";
}

// Types that are one kind of thing under several names.
std::string Family(const std::string& type) {
    if (IsExecutableType(type)) {
        return "executable";
    }
    if (type.starts_with("text/") || type == "application/json" || type == "application/xml" ||
        type == "application/javascript" || type == "application/x-sh" ||
        type == "application/rtf" || type == "image/svg+xml" || type == "message/rfc822") {
        return "text";
    }
    if (type == "application/zip" || type == "application/java-archive" ||
        type.starts_with("application/vnd.openxmlformats") ||
        type.find("macroenabled") != std::string::npos ||
        type.starts_with("application/vnd.oasis.opendocument") ||
        type == "application/vnd.android.package-archive") {
        return "zip";
    }
    if (type == "application/msword" || type == "application/vnd.ms-excel" ||
        type == "application/vnd.ms-powerpoint" || type == "application/x-ole-storage" ||
        type == "application/cdfv2" || type == "application/vnd.ms-outlook" ||
        type == "application/x-msi") {
        return "ole";
    }
    if (type == "image/jpg" || type == "image/pjpeg") {
        return "image/jpeg";
    }
    return type;
}

bool IsBidiControl(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

Finding Warn(Level level, std::string rule, std::vector<std::string> values, std::string text) {
    return Finding{level, std::move(rule), std::move(values), std::move(text)};
}

}  // namespace

std::string LastExtension(std::string_view name) {
    std::string_view trimmed = name;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '.')) {
        trimmed.remove_suffix(1);
    }
    const std::size_t dot = trimmed.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == trimmed.size()) {
        return {};
    }
    return LowerAscii(trimmed.substr(dot + 1));
}

std::string AttachmentTriage::ExtensionType(std::string_view extension) {
    for (const ExtensionEntry& entry : kExtensions) {
        if (extension == entry.extension) {
            return entry.type;
        }
    }
    return {};
}

namespace {

// Only called once MagicCookie has found libmagic loaded.
const MagicLibrary& Magic() {
    return *MagicLibrary::Get();
}

// libmagic's cookies, each serving one caller at a time, kept for the whole process: a call
// takes a free one, opening one when none is, and gives it back. Threads started later (the
// next batch of a mailbox) find cookies loaded, with the expressions they have compiled, and no
// thread closes one at its end: closing frees thousands of compiled expressions, which held the
// last moments of a batch. Never destroyed, for the same reason.
class MagicCookies {
  public:
    static MagicCookies& OfProcess() {
        static MagicCookies* const cookies = new MagicCookies;
        return *cookies;
    }

    // A loaded cookie, or null when there is no library or no database.
    magic_t Take() {
        {
            const std::lock_guard lock(mutex_);
            if (missing_) {
                return nullptr;
            }
            if (!free_.empty()) {
                magic_t cookie = free_.back();
                free_.pop_back();
                return cookie;
            }
            // Room for it to come back to, so that Give never allocates.
            free_.reserve(++opened_);
        }
        magic_t cookie = Open();
        if (cookie == nullptr) {
            const std::lock_guard lock(mutex_);
            missing_ = true;
        }
        return cookie;
    }

    void Give(magic_t cookie) {
        const std::lock_guard lock(mutex_);
        free_.push_back(cookie);
    }

  private:
    MagicCookies() = default;

    static magic_t Open() {
        if (MagicLibrary::Get() == nullptr) {
            return nullptr;
        }
        magic_t cookie =
            Magic().magic_open(MAGIC_MIME_TYPE | MAGIC_NO_CHECK_COMPRESS | MAGIC_ERROR);
        if (cookie != nullptr && MagicDatabase::OfProcess().Load(cookie) != 0) {
            Magic().magic_close(cookie);
            cookie = nullptr;
        }
        return cookie;
    }

    std::mutex mutex_;
    std::vector<magic_t> free_;
    std::size_t opened_ = 0;
    bool missing_ = false;
};

// A cookie taken for one call.
class BorrowedCookie {
  public:
    BorrowedCookie() : cookie_(MagicCookies::OfProcess().Take()) {}
    ~BorrowedCookie() {
        if (cookie_ != nullptr) {
            MagicCookies::OfProcess().Give(cookie_);
        }
    }
    BorrowedCookie(const BorrowedCookie&) = delete;
    BorrowedCookie& operator=(const BorrowedCookie&) = delete;
    magic_t Get() const { return cookie_; }

  private:
    magic_t cookie_;
};

}  // namespace

std::string AttachmentTriage::Sniff(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    const BorrowedCookie cookie;
    if (cookie.Get() == nullptr) {
        return {};
    }
    const char* type = Magic().magic_buffer(cookie.Get(), bytes.data(), bytes.size());
    return type == nullptr ? std::string() : BareType(type);
}

std::vector<Finding> AttachmentTriage::NameWarnings(std::string_view name) {
    std::vector<Finding> out;
    std::u16string wide;
    quorlen::FromUtf8(name, wide);
    if (std::any_of(wide.begin(), wide.end(), IsBidiControl)) {
        out.push_back(Warn(Level::High, "name-bidi-override", {std::string(name)},
                           "the name holds a right-to-left or other direction control, which "
                           "shows its extension in the wrong place"));
    }
    const std::string last = LastExtension(name);
    // Padding: a run of spaces (or of dots and underscores) that pushes the real extension out
    // of sight, or spaces and dots after it.
    const bool padded = name.find("   ") != std::string_view::npos ||
                        name.find("....") != std::string_view::npos ||
                        name.find("____") != std::string_view::npos ||
                        (!name.empty() && (name.back() == ' ' || name.back() == '.'));
    if (padded) {
        out.push_back(Warn(Level::Medium, "name-padding", {std::string(name)},
                           "the name is padded with spaces or dots that can hide its extension"));
    }
    std::string_view stem = name.substr(0, name.size() - std::min(name.size(), last.size() + 1));
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.' || stem.back() == '_')) {
        stem.remove_suffix(1);
    }
    const std::string inner = LastExtension(stem);
    if (!inner.empty() && !ExtensionType(inner).empty() && !last.empty() &&
        InList(last, kExecutable) && !InList(inner, kExecutable)) {
        out.push_back(Warn(Level::High, "double-extension", {std::string(name), inner, last},
                           "the name shows ." + inner + " but ends in ." + last));
    }
    if (InList(last, kExecutable)) {
        out.push_back(Warn(Level::High, "executable-extension", {std::string(name), last},
                           "." + last + " runs code when opened"));
    }
    if (InList(last, kMacroEnabled)) {
        out.push_back(Warn(Level::Medium, "macro-enabled", {std::string(name), last},
                           "." + last + " is an Office type that may carry macros"));
    }
    return out;
}

std::vector<Finding> AttachmentTriage::TypeWarnings(const AttachmentReport& report) {
    std::vector<Finding> out;
    const std::string declared = BareType(report.declaredType);
    const std::string& extension = report.extensionType;
    const std::string& sniffed = report.sniffedType;
    if (IsExecutableType(sniffed)) {
        out.push_back(Warn(Level::High, "executable-content", {sniffed},
                           "the bytes are a program (" + sniffed + ")"));
    }
    if (declared.find("macroenabled") != std::string::npos) {
        out.push_back(Warn(Level::Medium, "macro-enabled", {declared},
                           "the declared type is an Office type that may carry macros"));
    }
    const auto disagree = [](const std::string& a, const std::string& b) {
        return !IsGeneric(a) && !IsGeneric(b) && Family(a) != Family(b);
    };
    if (disagree(declared, sniffed)) {
        out.push_back(Warn(IsExecutableType(sniffed) ? Level::High : Level::Medium,
                           "declared-vs-sniffed", {declared, sniffed},
                           "declared as " + declared + " but the bytes are " + sniffed));
    }
    if (disagree(extension, sniffed)) {
        out.push_back(
            Warn(IsExecutableType(sniffed) ? Level::High : Level::Medium, "extension-vs-sniffed",
                 {extension, sniffed},
                 "the extension stands for " + extension + " but the bytes are " + sniffed));
    }
    if (disagree(declared, extension)) {
        out.push_back(
            Warn(Level::Medium, "declared-vs-extension", {declared, extension},
                 "declared as " + declared + " but the extension stands for " + extension));
    }
    return out;
}

namespace {

// An attachment read from the codec, waiting to be sniffed and searched for links.
struct ReadAttachment {
    AttachmentReport report;
    std::string kept;
    bool text = false;
};

// Attachments are read one at a time (the codec serves one caller) and sniffed and searched by
// the threads of the caller's quorlen::SharedThreads set as they come, or, for a caller in no
// set, on up to kMaxTriageThreads threads of the message's own: libmagic spends a quarter of a
// millisecond on each call however small the part, so a message of hundreds of small parts would
// otherwise hold a parallel batch alone. The parts read and not yet triaged hold at most this
// many kept bytes beyond the last one, so that a message of many large text parts stays small.
constexpr std::size_t kBytesInFlight = 8 << 20;
// Below this many parts to a thread, starting a thread (and loading libmagic's database in
// it) costs more than it saves.
constexpr std::size_t kPartsPerThread = 16;
constexpr unsigned kMaxTriageThreads = 4;

ReadAttachment ReadOne(CKV_Msg& message, CKV_Encode& codec, int32_t index) {
    ReadAttachment read;
    AttachmentReport& report = read.report;
    report.index = index;
    char16_t name[CKV_Msg::kQueryBufferSize] = {};
    char16_t type[CKV_Msg::kQueryBufferSize] = {};
    message.GetAttachmentInfoWide(index, name, type, nullptr);
    report.name = quorlen::ToUtf8(name);
    report.declaredType = quorlen::ToUtf8(type);
    read.text = BareType(report.declaredType).starts_with("text/");
    TriageDestination destination(read.text ? kTextBytes : kSniffBytes);
    report.extractResult = codec.ExtractAttachment(index, &destination, 0);
    report.size = destination.Size();
    report.md5 = destination.Md5();
    report.sha1 = destination.Sha1();
    report.sha256 = destination.Sha256();
    report.extensionType = AttachmentTriage::ExtensionType(LastExtension(report.name));
    read.kept = destination.TakeKept();
    return read;
}

// libmagic's answers by the SHA-256 of the part they came from, whose first bytes are the ones
// sniffed: the same logo or signature part comes in message after message of a mailbox, and an
// answer costs about a quarter of a millisecond. Shared by the threads of a batch; forgotten
// whole when full.
class SniffMemo {
  public:
    static SniffMemo& OfProcess() {
        static SniffMemo memo;
        return memo;
    }

    std::string Sniff(const std::string& sha256, std::string_view bytes) {
        if (sha256.empty()) {
            return AttachmentTriage::Sniff(bytes);
        }
        {
            const std::lock_guard lock(mutex_);
            const auto found = types_.find(sha256);
            if (found != types_.end()) {
                return found->second;
            }
        }
        std::string type = AttachmentTriage::Sniff(bytes);
        const std::lock_guard lock(mutex_);
        if (types_.size() >= kMaxTypes) {
            types_.clear();
        }
        types_.emplace(sha256, type);
        return type;
    }

  private:
    static constexpr std::size_t kMaxTypes = 4096;
    std::mutex mutex_;
    std::unordered_map<std::string, std::string> types_;
};

// The sniffed type, the warnings and the links of a part read.
void Triage(ReadAttachment& read) {
    AttachmentReport& report = read.report;
    report.sniffedType = SniffMemo::OfProcess().Sniff(
        report.sha256, std::string_view(read.kept).substr(0, kSniffBytes));
    report.warnings = AttachmentTriage::NameWarnings(report.name);
    for (Finding& warning : AttachmentTriage::TypeWarnings(report)) {
        report.warnings.push_back(std::move(warning));
    }
    const std::string where = "attachment:" + report.name;
    if (read.text || report.sniffedType.starts_with("text/")) {
        const bool html =
            BareType(report.declaredType) == "text/html" || report.sniffedType == "text/html";
        report.links =
            html ? LinkFinder::FromHtml(read.kept, where) : LinkFinder::FromText(read.kept, where);
    }
}

// The parts of a message read on this thread and triaged by the threads of `set` (this one
// among them) as they are read; with no set, all on this thread.
class TriageQueue : public SharedThreads::Offer {
  public:
    TriageQueue(CKV_Msg& message, CKV_Encode& codec, int32_t count)
        : message_(message), codec_(codec), parts_(static_cast<std::size_t>(count)) {}

    std::vector<AttachmentReport> Run(SharedThreads* set) {
        if (set == nullptr) {
            ReadAlone();
        } else {
            set->Post(*this);
            try {
                ReadShared(*set);
            } catch (...) {
                Fail(std::current_exception());
            }
            while (RunPiece()) {
            }
            set->Withdraw(*this);
        }
        if (failed_) {
            std::rethrow_exception(failed_);
        }
        std::vector<AttachmentReport> reports;
        reports.reserve(parts_.size());
        for (ReadAttachment& part : parts_) {
            reports.push_back(std::move(part.report));
        }
        return reports;
    }

    bool RunPiece() override {
        std::size_t index = 0;
        {
            const std::lock_guard lock(mutex_);
            if (stop_ || taken_ >= read_) {
                return false;
            }
            index = taken_++;
        }
        ReadAttachment& part = parts_[index];
        try {
            Triage(part);
        } catch (...) {
            Fail(std::current_exception());
            return false;
        }
        const std::size_t kept = part.kept.size();
        std::string().swap(part.kept);
        const std::lock_guard lock(mutex_);
        bytes_ -= kept;
        room_.notify_one();
        return true;
    }

  private:
    void ReadAlone() {
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            ReadAttachment part = ReadOne(message_, codec_, static_cast<int32_t>(i));
            Triage(part);
            parts_[i].report = std::move(part.report);
        }
    }

    void ReadShared(SharedThreads& set) {
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            ReadAttachment part = ReadOne(message_, codec_, static_cast<int32_t>(i));
            {
                const std::lock_guard lock(mutex_);
                if (stop_) {
                    return;
                }
                bytes_ += part.kept.size();
                parts_[i] = std::move(part);
                ++read_;
            }
            set.Notify();
            // Over the bound, this thread triages rather than reads: the others may be busy
            // with their own items, and a part under way with one of them soon gives room.
            for (;;) {
                std::unique_lock lock(mutex_);
                if (stop_ || bytes_ < kBytesInFlight) {
                    break;
                }
                if (taken_ < read_) {
                    lock.unlock();
                    RunPiece();
                } else {
                    room_.wait(lock);
                }
            }
        }
    }

    void Fail(std::exception_ptr failure) {
        const std::lock_guard lock(mutex_);
        if (!failed_) {
            failed_ = std::move(failure);
        }
        stop_ = true;
        room_.notify_all();
    }

    CKV_Msg& message_;
    CKV_Encode& codec_;
    std::vector<ReadAttachment> parts_;
    std::mutex mutex_;
    std::condition_variable room_;  // a part's kept bytes are released
    std::size_t read_ = 0;          // parts read, in order
    std::size_t taken_ = 0;         // parts taken by a thread to triage
    std::size_t bytes_ = 0;         // kept bytes of the parts read and not yet triaged
    bool stop_ = false;
    std::exception_ptr failed_;
};

// Triages a message's parts on `threads` threads of a set of its own.
std::vector<AttachmentReport> TriageOnOwnThreads(TriageQueue& queue, unsigned threads) {
    SharedThreads set;
    bool done = false;
    const auto help = [&] {
        const SharedThreads::Membership member(set);
        std::unique_lock lock(set.Mutex());
        set.HelpUntil(lock, [&] { return done; });
    };
    std::vector<std::thread> helpers;
    try {
        for (unsigned i = 1; i < threads; ++i) {
            helpers.emplace_back(help);
        }
    } catch (const std::system_error&) {
        // Fewer threads than hoped: the ones started and this one share the parts.
    }
    const auto finish = [&] {
        {
            const std::lock_guard lock(set.Mutex());
            done = true;
        }
        set.WakeAll();
        for (std::thread& helper : helpers) {
            helper.join();
        }
    };
    try {
        std::vector<AttachmentReport> reports = queue.Run(&set);
        finish();
        return reports;
    } catch (...) {
        finish();
        throw;
    }
}

}  // namespace

std::vector<AttachmentReport> AttachmentTriage::Run(CKV_Msg& message, int32_t& omitted) {
    std::vector<AttachmentReport> reports;
    omitted = 0;
    CKV_Encode* codec = message.AttachmentCodec();
    if (codec == nullptr) {
        return reports;
    }
    const int32_t all = std::max(codec->AttachmentCount(), 0);
    const int32_t count = std::min(all, kMaxAttachments);
    omitted = all - count;
    TriageQueue queue(message, *codec, count);
    // A message of many parts shares them with the threads of the caller's set, or, for a
    // caller in none, with threads of its own.
    // Asked once: the library reads a system file for it every time.
    static const unsigned processors = std::max(std::thread::hardware_concurrency(), 1u);
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(
        {kMaxTriageThreads, processors,
         std::max<std::size_t>(static_cast<std::size_t>(count) / kPartsPerThread, 1)}));
    if (threads <= 1) {
        return queue.Run(nullptr);
    }
    SharedThreads* set = SharedThreads::OfThisThread();
    reports = set != nullptr ? queue.Run(set) : TriageOnOwnThreads(queue, threads);
    return reports;
}

}  // namespace quorlen::analysis
