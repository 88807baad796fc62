// quorlen-dump: opens message files as the viewer does and prints what its panes show.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/indicator_text.h"
#include "analysis/message_analysis.h"
#include "analysis/raw_header.h"
#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "foundation/utf8.h"
#include "mail/attachment_extractor.h"
#include "mailbox/mailbox_walker.h"
#include "mailbox/mbox_reader.h"
#include "platform/code_page.h"
#include "platform/file_api.h"
#include "platform/memory_advice.h"
#include "tools/analysis_json.h"
#include "tools/batch_progress.h"
#include "tools/collected_status.h"
#include "tools/dump_command_line.h"
#include "tools/input_file.h"
#include "tools/json_message.h"
#include "tools/memory_input.h"
#include "tools/message_containers.h"
#include "tools/message_info.h"
#include "tools/message_source.h"
#include "tools/ordered_pool.h"
#include "tools/recorded_text_pane.h"
#include "tools/recorded_tree.h"
#include "tools/visible_text.h"
#include "tools/whole_write.h"
#include "viewer/body_view_logic.h"
#include "viewer/quorlen_doc.h"
#include "viewer/tree_builder.h"

#ifndef QUORLEN_VERSION
#define QUORLEN_VERSION "unknown"
#endif

namespace {

using dump::Request;
using dump::Section;

constexpr int kExitOk = 0;
constexpr int kExitCannotOpen = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCannotWrite = 3;

// Not an exit status: DumpFile found an mbox and went through its messages.
constexpr int kMboxRead = -1;

constexpr char kProgram[] = "quorlen-dump";

void WriteBytes(std::FILE* stream, std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

// Standard output, remembering why it first failed: a full disk or a closed pipe must not end
// in a success.
class Output {
  public:
    void Write(std::string_view bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
            Remember();
        }
    }
    // Hands over what is held; false once anything could not be written.
    bool Flush() {
        if (std::fflush(stdout) != 0) {
            Remember();
        }
        return error_ == 0;
    }
    int Error() const { return error_; }

  private:
    void Remember() {
        if (error_ == 0) {
            error_ = errno != 0 ? errno : EIO;
        }
    }
    int error_ = 0;
};

// Large texts go out in slices, so that a 50 MB raw text needs no second copy of its own size.
template <typename Sink>
void WriteUtf8(std::u16string_view text, Sink&& sink) {
    constexpr size_t kSlice = 1 << 16;
    std::string bytes;
    while (!text.empty()) {
        size_t take = std::min(kSlice, text.size());
        // Keep a surrogate pair together.
        if (take < text.size() && text[take - 1] >= 0xD800 && text[take - 1] <= 0xDBFF) {
            ++take;
        }
        bytes.clear();
        quorlen::AppendUtf8(text.substr(0, take), bytes);
        sink(std::string_view(bytes));
        text.remove_prefix(take);
    }
}

// "quorlen-dump: NAME: reason" on standard error.
void ReportFile(std::string_view name, std::string_view reason) {
    std::fflush(stdout);
    std::string line = std::string(kProgram) + ": ";
    line.append(name).append(": ").append(reason).push_back('\n');
    WriteBytes(stderr, line);
    std::fflush(stderr);
}

// "quorlen-dump: reason" on standard error.
void ReportFailure(std::string_view reason) {
    std::fflush(stdout);
    WriteBytes(stderr, std::string(kProgram) + ": " + std::string(reason) + "\n");
    std::fflush(stderr);
}

// Pane 0 of the status line: each text goes to standard error as a line of its own.
class StderrStatusLine : public StatusLine {
  public:
    explicit StderrStatusLine(Output& output) : output_(output) {}

    void SetPaneText(int32_t pane, std::u16string_view text) override {
        if (pane != 0) {
            return;
        }
        output_.Flush();
        WriteUtf8(text, [](std::string_view bytes) { WriteBytes(stderr, bytes); });
        WriteBytes(stderr, "\n");
        std::fflush(stderr);
    }

  private:
    Output& output_;
};

// One extractor per folder for the whole run: the names it hands out stay apart across files,
// so that a second message's "notes.txt" is told from the first one's as a second attachment
// of one message would be.
class Extractors {
  public:
    AttachmentExtractor& For(const std::string& directory, const CQuorlenDoc& document) {
        auto& extractor = byDirectory_[directory];
        if (extractor == nullptr) {
            extractor = std::make_unique<AttachmentExtractor>(directory, document.fileIdentity);
        }
        extractor->SetMessageFile(document.fileIdentity);
        extractor->SetSourceCheck([&document] { return document.FileChanged(); });
        return *extractor;
    }

  private:
    std::map<std::string, std::unique_ptr<AttachmentExtractor>> byDirectory_;
};

// Why an attachment is not in the folder whole, and whether its cut file was taken away again.
std::string FailureText(const AttachmentExtractor::Outcome& outcome) {
    return outcome.failure + (outcome.removed ? " (the cut file was removed)" : "");
}

// False when an attachment could not be written whole; each such one is reported.
bool ExtractAll(CQuorlenDoc& document, AttachmentExtractor& extractor, Output& output) {
    CKV_Encode* codec = document.message.AttachmentCodec();
    if (codec == nullptr) {
        return true;
    }
    bool complete = true;
    const int32_t count = codec->AttachmentCount();
    for (int32_t i = 0; i < count; ++i) {
        const AttachmentExtractor::Outcome outcome = extractor.Extract(*codec, i);
        output.Write(outcome.line);
        if (!outcome.failure.empty()) {
            output.Flush();
            ReportFailure(FailureText(outcome));
            complete = false;
        }
    }
    return complete;
}

// A UTF-8 text the program made, as the panes' wide text.
std::u16string Wide(std::string_view utf8) {
    std::u16string wide;
    platform::AppendMultiByteAsWide(platform::kCpUtf8, utf8, wide);
    return wide;
}

// A body text: exactly as it is into a pipe or a file, with its control characters shown
// visibly on a terminal, where they would act.
void WriteBody(std::u16string_view text, Output& output) {
    auto sink = [&output](std::string_view bytes) { output.Write(bytes); };
    if (::isatty(STDOUT_FILENO) == 1) {
        WriteUtf8(dump::VisibleControls(text), sink);
    } else {
        WriteUtf8(text, sink);
    }
}

// The sections asked for, in their order, from the panes after the initial update; false when
// an attachment could not be written.
bool PrintSections(const dump::DumpCommandLine& commandLine, Extractors& extractors,
                   CQuorlenDoc& document, const dump::RecordedTree& tree, BodyViewLogic& body,
                   const dump::RecordedTextPane& pane, const dump::MessageContainers& containers,
                   Output& output) {
    bool extracted = true;
    for (const Request& request : commandLine.Requests()) {
        switch (request.section) {
            case Section::Tree:
                tree.RenderTo([&output](std::string_view lines) { output.Write(lines); });
                break;
            case Section::Text:
                body.ShowTextBody();
                // The body pane's text alone, as scripts and the other sections expect it (what
                // the viewer says above the body is --json's "statement"); a message wrapped
                // whole reads as the text of the message inside.
                if (const std::optional<std::string>& inside = containers.ContainedText()) {
                    WriteBody(Wide(*inside), output);
                } else {
                    WriteBody(pane.Text(), output);
                }
                break;
            case Section::Html:
                body.ShowHtmlBody();
                WriteBody(pane.Text(), output);
                break;
            case Section::Raw:
                body.ShowRaw();
                WriteBody(pane.Text(), output);
                break;
            case Section::Info:
                output.Write(dump::MessageInfo(document.message).Lines());
                break;
            case Section::Extract:
                output.Flush();
                extracted =
                    ExtractAll(document, extractors.For(request.directory, document), output) &&
                    extracted;
                break;
        }
    }
    return extracted;
}

enum class Opened { Failed, Mbox, Message };

// From about this size on, reading a file touches more fresh heap than clearing one large page
// costs (a message of 128 KiB touches some 900 KiB: its records, texts and tree).
constexpr off_t kLargePageFileBytes = 64 << 10;

void PrepareHeapFor(const dump::InputFile& input) {
    struct stat status {};
    if (::fstat(input.Descriptor(), &status) == 0 && status.st_size >= kLargePageFileBytes) {
        platform::GrowHeapInLargePages();
    }
}

// Opens a file for the document and tells what it holds; for a message, where it came from.
Opened OpenFile(const std::string& argument, dump::MessageSource::Format format,
                const std::string& flags, dump::InputFile& input, dump::MessageSource& source,
                std::string& reason) {
    if (!input.Open(argument)) {
        reason = input.Reason();
        return Opened::Failed;
    }
    // An mbox is told by its content, whatever its name; a Maildir holds messages only.
    if (format == dump::MessageSource::Format::File &&
        argument != dump::InputFile::kStandardInput &&
        dump::MemoryInput::IsMbox(input.Descriptor())) {
        return Opened::Mbox;
    }
    source.path = argument == dump::InputFile::kStandardInput
                      ? argument
                      : dump::InputFile::DisplayName(argument);
    source.format = format;
    source.flags = flags;
    return Opened::Message;
}

struct MessageJob;

// How a walk through an mbox ended.
enum class MboxWalk { Done, Failed, Stopped };

// A run over every message the command line names: message files, mboxes, Maildirs and, with
// -r, folder trees. A message that cannot be read does not stop the others; the progress line
// (on a terminal) is cleared before anything else goes to standard error.
class Batch {
  public:
    explicit Batch(const dump::DumpCommandLine& commandLine)
        : commandLine_(commandLine),
          smime_(commandLine.Smime()),
          progress_(::isatty(STDERR_FILENO) == 1) {}

    int Run();

  private:
    int DumpSource(const quorlen::mailbox::MailboxSource& source);
    void RunParallel(const std::vector<quorlen::mailbox::MailboxSource>& sources, unsigned jobs);
    int DumpFile(const std::string& argument, dump::MessageSource::Format format,
                 const std::string& flags);
    int DumpMbox(const std::string& path);
    // The exit status of an mbox walk: a walk that could not read the mbox is reported and
    // counted; `stopped` says the output refused a line after a finished walk.
    int EndOfMbox(MboxWalk walk, bool stopped, const std::string& name, const std::string& reason);
    // The JSON or analysis lines of a large mbox's messages, made on `jobs` threads a batch of
    // messages at a time and written in their order.
    int DumpMboxParallel(const std::string& path, unsigned jobs);
    // Writes, or reports, a message's line made on another thread; false when the run ends.
    bool TakeMessage(MessageJob& message);
    int DumpDocument(const std::u16string& documentPath, const std::string& name,
                     const dump::MessageSource& source);
    int DumpJson(const std::u16string& documentPath, const std::string& name,
                 const dump::MessageSource& source);
    // Writes the attachments into every --extract folder for the JSON form: the path each
    // attachment was written to, by index, from the last folder; false when one was not
    // written whole.
    bool ExtractForJson(CQuorlenDoc& document, std::vector<std::string>& paths);
    // Writes the JSON lines held; false, reported, when standard output refuses them.
    bool WriteLines();
    // Adds a line built elsewhere to those held; a long one goes out from where it was built,
    // after those held, rather than being copied. False, reported, when standard output
    // refuses it.
    bool AddLine(std::string_view line);
    // Writes `bytes` whole; false, reported once, when standard output refuses them.
    bool WriteOut(std::string_view bytes);
    void Report(std::string_view name, std::string_view reason) {
        WriteLines();
        progress_.Clear();
        progress_.Fail(std::string(name), std::string(reason));
        ReportFile(name, reason);
    }
    // The heading before a message's sections when several are printed.
    std::string Heading(const std::string& name);
    // Counts one message; a status that says the output is gone ends the run.
    bool Counted(int messageStatus);
    // The --dkim-key files, read once for the run; false, with the file named, when one
    // cannot be read.
    bool ReadDkimKeys();
    // The --analysis line or the --iocs lines of an opened message.
    int PrintAnalysis(CQuorlenDoc& document, const std::string& name,
                      const dump::MessageSource& source);

    const dump::DumpCommandLine& commandLine_;
    // What the JSON form reads signed and encrypted messages with, shared by every message.
    const quorlen::containers::SmimeReader smime_;
    // The user's own keyring (GNUPGHOME when set), also for the text inside an encrypted message.
    const quorlen::containers::OpenPgpReader openPgp_;
    Output output_;
    Extractors extractors_;
    dump::BatchProgress progress_;
    dump::MemoryInput memory_;
    // JSON lines not yet written. They go out together, whole lines in one write, so that
    // runs appending to one file keep every line whole; the room is kept for the next ones.
    static constexpr size_t kLinesHeld = 256 * 1024;
    std::string lines_;
    bool linesFailed_ = false;
    // The mbox message being shown and the one read after it; their room is kept for the next.
    std::string mboxBytes_;
    std::string nextBytes_;
    // The message last printed, taken apart when the next one is read: the last one is left to
    // the end of the process (EndRun).
    std::unique_ptr<CQuorlenDoc> printed_;
    bool headed_ = false;
    // Whether a mailbox or folder was read: a run of many messages, not only the files named.
    bool expanded_ = false;
    bool first_ = true;
    int status_ = kExitOk;
    quorlen::analysis::DkimKeys keys_;  // by DNS name, lower case
};

bool Batch::ReadDkimKeys() {
    for (const auto& key : commandLine_.DkimKeys()) {
        std::ifstream stream(key.file, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        if (!stream) {
            Report(dump::InputFile::DisplayName(key.file), std::strerror(errno));
            return false;
        }
        keys_[quorlen::analysis::LowerAscii(key.name)] = text.str();
    }
    return true;
}

namespace {

// The --analysis line of a message: its analysis, named by the file it came from.
std::string AnalysisLine(const quorlen::analysis::MessageAnalysis& analysis,
                         const std::string& path) {
    std::string line;
    dump::AppendAnalysisJson(analysis, line, &path);
    line.push_back('\n');
    return line;
}

}  // namespace

int Batch::PrintAnalysis(CQuorlenDoc& document, const std::string& name,
                         const dump::MessageSource& source) {
    const quorlen::analysis::MessageAnalysis analysis =
        quorlen::analysis::MessageAnalyzer::Analyze(document.FileBytes(), document.message, keys_);
    const std::string text =
        commandLine_.Analysis()
            ? AnalysisLine(analysis, source.path)
            : Heading(name) + quorlen::analysis::IndicatorLines(analysis, commandLine_.Defang());
    // Held with the lines of a parallel run, so that an mbox read on this thread keeps its
    // place among them; each line goes out whole.
    output_.Flush();
    return AddLine(text) ? kExitOk : kExitCannotWrite;
}

std::string Batch::Heading(const std::string& name) {
    if (!headed_) {
        return {};
    }
    // As head(1) does: a blank line between files, then the name between arrows.
    return std::string(first_ ? "" : "\n") + "==> " + name + " <==\n";
}

bool Batch::WriteLines() {
    const bool written = WriteOut(lines_);
    lines_.clear();
    return written;
}

bool Batch::AddLine(std::string_view line) {
    if (lines_.size() + line.size() < kLinesHeld) {
        lines_.append(line);
        return !linesFailed_;
    }
    return WriteLines() && WriteOut(line);
}

bool Batch::WriteOut(std::string_view bytes) {
    if (bytes.empty() || linesFailed_) {
        return !linesFailed_;
    }
    const bool written = dump::WriteWhole(STDOUT_FILENO, bytes);
    if (!written) {
        linesFailed_ = true;
        const int error = errno;
        progress_.Clear();
        ReportFile("standard output", std::strerror(error));
        status_ = std::max(status_, kExitCannotWrite);
    }
    return written;
}

bool Batch::Counted(int messageStatus) {
    progress_.Count(messageStatus != kExitOk);
    if (messageStatus == kExitOk) {
        first_ = false;
    }
    status_ = std::max(status_, messageStatus);
    // The messages after it would meet the same output.
    return !(messageStatus == kExitCannotWrite && (output_.Error() != 0 || linesFailed_));
}

bool Batch::ExtractForJson(CQuorlenDoc& document, std::vector<std::string>& paths) {
    CKV_Encode* codec = document.message.AttachmentCodec();
    bool complete = true;
    for (const Request& request : commandLine_.Requests()) {
        if (request.section != Section::Extract || codec == nullptr) {
            continue;
        }
        AttachmentExtractor& extractor = extractors_.For(request.directory, document);
        const int32_t count = std::max(codec->AttachmentCount(), 0);
        paths.assign(static_cast<size_t>(count), std::string());
        for (int32_t i = 0; i < count; ++i) {
            AttachmentExtractor::Outcome outcome = extractor.Extract(*codec, i);
            if (!outcome.failure.empty()) {
                WriteLines();
                progress_.Clear();
                ReportFailure(FailureText(outcome));
                complete = false;
            }
            if (outcome.failure.empty()) {
                paths[static_cast<size_t>(i)] = std::move(outcome.path);
            }
        }
    }
    return complete;
}

// Opens one message as a document window does, then prints it; the exit status it calls for.
int Batch::DumpDocument(const std::u16string& documentPath, const std::string& name,
                        const dump::MessageSource& source) {
    if (commandLine_.Json()) {
        return DumpJson(documentPath, name, source);
    }
    printed_.reset();
    auto document = std::make_unique<CQuorlenDoc>();
    document->message.unnamedTextCodePage = commandLine_.UnnamedTextCodePage();
    dump::CollectedStatus openStatus;
    if (!document->OnOpenDocument(documentPath.c_str(), &openStatus)) {
        const std::u16string_view reason =
            openStatus.Texts().empty()
                ? std::u16string_view(CKV_ERR::GetErrorString(quorlen::kCantOpenMessageSource))
                : std::u16string_view(openStatus.Texts().front());
        Report(name, quorlen::ToUtf8(reason));
        return kExitCannotOpen;
    }
    if (commandLine_.Analysis() || commandLine_.Iocs()) {
        return PrintAnalysis(*document, name, source);
    }

    // The initial update of both views, then the body pane becomes the active view. The tree
    // is built straight into the model of the form that prints it: no other window will ask
    // for it, so it is not recorded for one.
    dump::RecordedTree tree;
    TreeBuilder::Options treeOptions;
    treeOptions.smime = &smime_;  // the trust file and key of the command line
    TreeBuilder::Build(document->message, tree, treeOptions);
    dump::RecordedTextPane pane(*document);
    StderrStatusLine toStderr(output_);
    ViewModeFlags flags;
    BodyViewLogic body(*document, pane, toStderr, flags);
    body.OnInitialUpdate();
    body.OnActivateView(true);

    output_.Write(Heading(name));
    bool printsText = false;
    for (const dump::Request& request : commandLine_.Requests()) {
        printsText = printsText || request.section == dump::Section::Text;
    }
    const dump::MessageContainers containers =
        printsText ? dump::MessageContainers(*document, smime_, openPgp_)
                   : dump::MessageContainers();
    const bool extracted =
        PrintSections(commandLine_, extractors_, *document, tree, body, pane, containers, output_);
    if (!output_.Flush()) {
        progress_.Clear();
        ReportFailure("cannot write the output: " + platform::ErrorText(output_.Error()));
        return kExitCannotWrite;
    }
    // What was printed after the change may be cut: the run says so rather than pass it off
    // as the message.
    if (document->FileChanged()) {
        Report(name, quorlen::ToUtf8(CQuorlenDoc::kChangedText));
        return kExitCannotOpen;
    }
    printed_ = std::move(document);
    return extracted ? kExitOk : kExitCannotWrite;
}

int Batch::DumpJson(const std::u16string& documentPath, const std::string& name,
                    const dump::MessageSource& source) {
    dump::JsonMessage message(commandLine_.UnnamedTextCodePage(), smime_, openPgp_, keys_,
                              commandLine_.Analysis());
    std::string reason;
    if (!message.Open(documentPath, source, reason)) {
        Report(name, reason);
        return kExitCannotOpen;
    }
    std::vector<std::string> paths;
    const bool extracted = ExtractForJson(message.Document(), paths);
    if (commandLine_.Extracts()) {
        message.SetExtractedPaths(std::move(paths));
    }
    message.AppendLine(lines_, source.path);
    if (lines_.size() >= kLinesHeld && !WriteLines()) {
        return kExitCannotWrite;
    }
    return extracted ? kExitOk : kExitCannotWrite;
}

int Batch::DumpFile(const std::string& argument, dump::MessageSource::Format format,
                    const std::string& flags) {
    dump::InputFile input;
    dump::MessageSource source;
    std::string reason;
    switch (OpenFile(argument, format, flags, input, source, reason)) {
        case Opened::Failed:
            Report(dump::InputFile::DisplayName(argument), reason);
            return kExitCannotOpen;
        case Opened::Mbox:
            PrepareHeapFor(input);
            DumpMbox(argument);  // each message counted as it goes
            return kMboxRead;
        case Opened::Message:
            break;
    }
    PrepareHeapFor(input);
    return DumpDocument(input.DocumentPath(), dump::InputFile::DisplayName(argument), source);
}

// A message of a parallel run, read on a worker thread: its line, or why it has none.
struct MessageJob {
    int status = kExitOk;
    std::string name;
    std::string reason;
    std::string line;
};

// One file of a parallel run: the lines of its messages (one, or an mbox's), or, for an mbox
// too large to hold the lines of, that it is read on the taking thread when its turn comes.
struct FileJob {
    std::vector<MessageJob> messages;
    bool mboxOnTaker = false;
    // An mbox of more than one message: a run of many messages.
    bool expanded = false;
};

// What the JSON lines of a run are read with, shared by its threads.
struct JsonSetting {
    uint32_t unnamedTextCodePage = 0;
    const quorlen::containers::SmimeReader& smime;
    const quorlen::containers::OpenPgpReader& openPgp;
    const quorlen::analysis::DkimKeys& keys;
    bool withAnalysis = false;
    bool analysisOnly = false;  // --analysis without --json: the analysis line alone
};

// The --analysis line of a message, opened as a document window opens it.
MessageJob AnalysisMessageJob(const JsonSetting& setting, const std::u16string& documentPath,
                              const dump::MessageSource& source, std::string name) {
    MessageJob job;
    job.name = std::move(name);
    auto document = std::make_unique<CQuorlenDoc>();
    document->message.unnamedTextCodePage = setting.unnamedTextCodePage;
    dump::CollectedStatus openStatus;
    if (!document->OnOpenDocument(documentPath.c_str(), &openStatus)) {
        job.reason = quorlen::ToUtf8(
            openStatus.Texts().empty()
                ? std::u16string_view(CKV_ERR::GetErrorString(quorlen::kCantOpenMessageSource))
                : std::u16string_view(openStatus.Texts().front()));
        job.status = kExitCannotOpen;
        return job;
    }
    job.line = AnalysisLine(quorlen::analysis::MessageAnalyzer::Analyze(
                                document->FileBytes(), document->message, setting.keys),
                            source.path);
    return job;
}

MessageJob JsonMessageJob(const JsonSetting& setting, const std::u16string& documentPath,
                          const dump::MessageSource& source, std::string name) {
    if (setting.analysisOnly) {
        return AnalysisMessageJob(setting, documentPath, source, std::move(name));
    }
    MessageJob job;
    job.name = std::move(name);
    dump::JsonMessage message(setting.unnamedTextCodePage, setting.smime, setting.openPgp,
                              setting.keys, setting.withAnalysis);
    if (!message.Open(documentPath, source, job.reason)) {
        job.status = kExitCannotOpen;
        return job;
    }
    message.AppendLine(job.line, source.path);
    return job;
}

// Every message of the mbox at `path` in turn, each in `bytes`, with whether it is the file's
// only message; `nextBytes` holds the one read ahead, so that a file of a single message (a
// message saved with its envelope line) is shown as that file would be. `each(message,
// single)` answers false to stop. Failed, with the reason, when the mbox cannot be read.
template <typename Each>
MboxWalk WalkMbox(const std::string& path, std::string& bytes, std::string& nextBytes,
                  std::string& reason, Each&& each) {
    quorlen::mailbox::MboxReader reader;
    if (!reader.Open(path)) {
        reason = reader.Reason();
        return MboxWalk::Failed;
    }
    quorlen::mailbox::MboxMessage message;
    quorlen::mailbox::MboxMessage next;
    bool more = reader.Next(bytes, message);
    while (more) {
        const bool followed = reader.Next(nextBytes, next);
        if (!each(message, !followed && message.number == 0)) {
            return MboxWalk::Stopped;
        }
        std::swap(bytes, nextBytes);
        std::swap(message, next);
        more = followed;
    }
    if (reader.Failed()) {
        reason = reader.Reason();
        return MboxWalk::Failed;
    }
    return MboxWalk::Done;
}

// Where a message of an mbox came from, and the name it is reported under.
dump::MessageSource MboxSource(const std::string& name,
                               const quorlen::mailbox::MboxMessage& message) {
    dump::MessageSource source;
    source.path = name;
    source.format = dump::MessageSource::Format::Mbox;
    source.offset = message.offset;
    source.length = message.length;
    source.number = message.number;
    return source;
}

std::string MboxMessageName(const std::string& name, const quorlen::mailbox::MboxMessage& message,
                            bool single) {
    return single ? name : name + "@" + std::to_string(message.offset);
}

// An mbox up to this size has the lines of all its messages read on one worker thread and
// held until taken; a larger one is read message by message when its turn comes.
constexpr int64_t kMboxOnWorker = int64_t{8} << 20;

void ReadMboxJob(const JsonSetting& setting, const std::string& path, const std::string& name,
                 FileJob& job) {
    // Kept by each thread from one mbox to the next: the memory file, and the room of the
    // messages read, which new room would be paged in again for.
    thread_local dump::MemoryInput memory;
    thread_local std::string bytes;
    thread_local std::string nextBytes;
    std::string reason;
    const MboxWalk walk = WalkMbox(
        path, bytes, nextBytes, reason,
        [&](const quorlen::mailbox::MboxMessage& message, bool single) {
            job.expanded = job.expanded || !single;
            std::string messageName = MboxMessageName(name, message, single);
            if (!memory.Load(bytes)) {
                job.messages.push_back(
                    {kExitCannotOpen, std::move(messageName), memory.Reason(), {}});
                return true;
            }
            job.messages.push_back(JsonMessageJob(
                setting, memory.DocumentPath(), MboxSource(name, message), std::move(messageName)));
            return true;
        });
    if (walk == MboxWalk::Failed) {
        job.messages.push_back({kExitCannotOpen, name, reason, {}});
    }
}

FileJob JsonFileJob(const JsonSetting& setting, const quorlen::mailbox::MailboxSource& item) {
    FileJob job;
    const std::string name = dump::InputFile::DisplayName(item.path);
    try {
        dump::InputFile input;
        dump::MessageSource source;
        std::string reason;
        const Opened opened = OpenFile(item.path,
                                       item.inMaildir ? dump::MessageSource::Format::Maildir
                                                      : dump::MessageSource::Format::File,
                                       item.maildirFlags, input, source, reason);
        if (opened == Opened::Failed) {
            job.messages.push_back({kExitCannotOpen, name, reason, {}});
        } else if (opened == Opened::Mbox) {
            struct stat status {};
            if (::fstat(input.Descriptor(), &status) != 0 || status.st_size > kMboxOnWorker) {
                job.mboxOnTaker = true;
            } else {
                ReadMboxJob(setting, item.path, name, job);
            }
        } else {
            job.messages.push_back(JsonMessageJob(setting, input.DocumentPath(), source, name));
        }
    } catch (const std::exception& error) {
        job.messages.push_back({kExitCannotOpen, name, error.what(), {}});
    }
    return job;
}

// What a message is guessed to cost to read, known before it is read: the order of magnitude
// of its size. The largest start first, so that no long one is left to hold the end of a run;
// those of like size start in their own order, so that the first lines are written while the
// later ones are read (ordered by the exact size, a mailbox of like messages started its first
// ones last, and the lines were all written once the reading was done).
uint64_t SizeCost(uint64_t size) {
    return static_cast<uint64_t>(std::bit_width(size));
}

uint64_t FileCost(const quorlen::mailbox::MailboxSource& item) {
    struct stat status {};
    if (item.path == dump::InputFile::kStandardInput || ::stat(item.path.c_str(), &status) != 0) {
        return 0;
    }
    return SizeCost(static_cast<uint64_t>(std::max<off_t>(status.st_size, 0)));
}

// The JSON lines of many files, read on `jobs` threads and written in the order of the files.
void Batch::RunParallel(const std::vector<quorlen::mailbox::MailboxSource>& sources,
                        unsigned jobs) {
    const JsonSetting setting{commandLine_.UnnamedTextCodePage(),
                              smime_,
                              openPgp_,
                              keys_,
                              commandLine_.Analysis(),
                              commandLine_.Analysis() && !commandLine_.Json()};
    constexpr size_t kAheadPerThread = 64;
    dump::RunOrdered<FileJob>(
        sources.size(), jobs, size_t{jobs} * kAheadPerThread,
        [&](size_t i) { return JsonFileJob(setting, sources[i]); },
        [&](size_t i, FileJob& job) {
            if (job.mboxOnTaker) {
                DumpMbox(sources[i].path);
                return !linesFailed_;
            }
            expanded_ = expanded_ || job.expanded;
            for (MessageJob& message : job.messages) {
                if (!TakeMessage(message)) {
                    return false;
                }
            }
            return !linesFailed_;
        },
        [&](size_t i) { return FileCost(sources[i]); });
}

bool Batch::TakeMessage(MessageJob& message) {
    if (message.status != kExitOk) {
        Report(message.name, message.reason);
    } else if (!AddLine(message.line)) {
        message.status = kExitCannotWrite;
    }
    return Counted(message.status) && !linesFailed_;
}

// A message of an mbox read ahead for the threads, with where it came from.
struct MboxItem {
    std::string bytes;
    quorlen::mailbox::MboxMessage message;
    bool single = false;
};

int Batch::DumpMboxParallel(const std::string& path, unsigned jobs) {
    // A batch is read, then made into lines on the threads while the reading waits: reading
    // is many times faster than making the lines, and a batch bounds what is held.
    constexpr size_t kBatchMessages = 2048;
    constexpr size_t kBatchBytes = size_t{16} << 20;
    const std::string name = dump::InputFile::DisplayName(path);
    const JsonSetting setting{commandLine_.UnnamedTextCodePage(),
                              smime_,
                              openPgp_,
                              keys_,
                              commandLine_.Analysis(),
                              commandLine_.Analysis() && !commandLine_.Json()};
    std::vector<MboxItem> batch;
    size_t batchBytes = 0;
    bool stopped = false;
    const auto makeLines = [&] {
        dump::RunOrdered<MessageJob>(
            batch.size(), jobs, batch.size(),
            [&](size_t i) {
                const MboxItem& item = batch[i];
                std::string messageName = MboxMessageName(name, item.message, item.single);
                thread_local dump::MemoryInput memory;
                if (!memory.Load(item.bytes)) {
                    return MessageJob{kExitCannotOpen, std::move(messageName), memory.Reason(), {}};
                }
                try {
                    return JsonMessageJob(setting, memory.DocumentPath(),
                                          MboxSource(name, item.message), std::move(messageName));
                } catch (const std::exception& error) {
                    return MessageJob{kExitCannotOpen, std::move(messageName), error.what(), {}};
                }
            },
            [&](size_t, MessageJob& job) {
                stopped = !TakeMessage(job);
                return !stopped;
            },
            [&](size_t i) { return SizeCost(batch[i].bytes.size()); });
        batch.clear();
        batchBytes = 0;
        return !stopped;
    };
    std::string reason;
    const MboxWalk walk = WalkMbox(
        path, mboxBytes_, nextBytes_, reason,
        [&](const quorlen::mailbox::MboxMessage& message, bool single) {
            expanded_ = expanded_ || !single;
            batch.push_back({mboxBytes_, message, single});
            batchBytes += mboxBytes_.size();
            return (batch.size() < kBatchMessages && batchBytes < kBatchBytes) || makeLines();
        });
    if (walk != MboxWalk::Stopped && !batch.empty() && !makeLines()) {
        return kExitCannotWrite;
    }
    return EndOfMbox(walk, stopped, name, reason);
}

int Batch::EndOfMbox(MboxWalk walk, bool stopped, const std::string& name,
                     const std::string& reason) {
    switch (walk) {
        case MboxWalk::Done:
            return stopped ? kExitCannotWrite : kExitOk;
        case MboxWalk::Stopped:
            return kExitCannotWrite;
        case MboxWalk::Failed:
            break;
    }
    Report(name, reason);
    Counted(kExitCannotOpen);
    return kExitCannotOpen;
}

// Every message of an mbox in turn, each handed to the document from memory.
int Batch::DumpMbox(const std::string& path) {
    if ((commandLine_.Json() || commandLine_.Analysis()) && !commandLine_.Extracts() &&
        commandLine_.Jobs() > 1) {
        return DumpMboxParallel(path, commandLine_.Jobs());
    }
    const std::string name = dump::InputFile::DisplayName(path);
    std::string reason;
    const MboxWalk walk =
        WalkMbox(path, mboxBytes_, nextBytes_, reason,
                 [&](const quorlen::mailbox::MboxMessage& message, bool single) {
                     if (!single) {
                         headed_ = !commandLine_.Json() && !commandLine_.Analysis();
                         expanded_ = true;
                     }
                     const std::string messageName = MboxMessageName(name, message, single);
                     int messageStatus = kExitCannotOpen;
                     if (!memory_.Load(mboxBytes_)) {
                         Report(messageName, memory_.Reason());
                     } else {
                         messageStatus = DumpDocument(memory_.DocumentPath(), messageName,
                                                      MboxSource(name, message));
                     }
                     return Counted(messageStatus);
                 });
    return EndOfMbox(walk, false, name, reason);
}

int Batch::DumpSource(const quorlen::mailbox::MailboxSource& source) {
    const int fileStatus = DumpFile(
        source.path,
        source.inMaildir ? dump::MessageSource::Format::Maildir : dump::MessageSource::Format::File,
        source.maildirFlags);
    if (fileStatus != kMboxRead) {
        Counted(fileStatus);
    }
    return fileStatus == kMboxRead ? kExitOk : fileStatus;
}

int Batch::Run() {
    if (!ReadDkimKeys()) {
        return kExitCannotOpen;
    }
    const auto& files = commandLine_.Files();
    quorlen::mailbox::MailboxWalker walker(commandLine_.Recursive());
    for (const std::string& file : files) {
        std::string reason;
        if (file == dump::InputFile::kStandardInput) {
            // Standard input is read as it comes, never as a folder.
            walker.AddAsIs(file);
        } else if (!walker.Add(file, reason)) {
            Report(dump::InputFile::DisplayName(file), reason);
            Counted(kExitCannotOpen);
        }
    }
    for (const quorlen::mailbox::WalkProblem& problem : walker.Problems()) {
        Report(dump::InputFile::DisplayName(problem.path), problem.reason);
        Counted(kExitCannotOpen);
    }
    expanded_ = walker.ReadFolders();
    headed_ = !commandLine_.Json() && !commandLine_.Analysis() &&
              (walker.Sources().size() > 1 || expanded_);
    // The JSON and analysis lines of many files are read in parallel; what writes attachments,
    // or prints sections or indicators, goes one message after another.
    const unsigned jobs = commandLine_.Jobs();
    if ((commandLine_.Json() || commandLine_.Analysis()) && !commandLine_.Extracts() && jobs > 1 &&
        walker.Sources().size() > 1) {
        RunParallel(walker.Sources(), jobs);
    } else {
        for (const quorlen::mailbox::MailboxSource& source : walker.Sources()) {
            const int sourceStatus = DumpSource(source);
            if (sourceStatus == kExitCannotWrite && (output_.Error() != 0 || linesFailed_)) {
                break;
            }
        }
    }
    WriteLines();
    progress_.Clear();
    // A summary where single reports could scroll by: a run through mailboxes or folders.
    if (expanded_) {
        const std::string summary = progress_.Summary(walker.Skipped());
        if (!summary.empty()) {
            std::fflush(stdout);
            WriteBytes(stderr, summary);
        }
    }
    return status_;
}

// Ends the process once its run is over: what it holds (the last message's records, the
// readers' tables) is the system's to take back, and taking it apart took as long as reading
// the header of a message of 1 400 fields. A sanitizer build takes it apart, so that the leak
// check sees everything freed.
void EndRun(int status) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORLEN_CHECKS_LEAKS 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(QUORLEN_CHECKS_LEAKS)
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
#else
    (void)status;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    dump::DumpCommandLine commandLine;
    switch (commandLine.Parse(argc, argv)) {
        case dump::DumpCommandLine::Outcome::Usage:
            WriteBytes(stderr, std::string(kProgram) + ": " + commandLine.Problem() + "\n");
            WriteBytes(stderr, dump::DumpCommandLine::UsageLine());
            WriteBytes(stderr, "Try 'quorlen-dump --help' for more information.\n");
            return kExitUsage;
        case dump::DumpCommandLine::Outcome::Help:
            WriteBytes(stdout, dump::DumpCommandLine::HelpText());
            return kExitOk;
        case dump::DumpCommandLine::Outcome::Version:
            WriteBytes(stdout, std::string(kProgram) + " (Quorlen) " + QUORLEN_VERSION + "\n");
            return kExitOk;
        case dump::DumpCommandLine::Outcome::Run:
            break;
    }
    platform::KeepFreedMemory();
    try {
        Batch batch(commandLine);
        const int status = batch.Run();
        EndRun(status);
        return status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return kExitCannotOpen;
    }
}
