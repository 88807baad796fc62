// quorlen-dump: opens message files as the viewer does and prints what its panes show.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
#include "platform/file_api.h"
#include "tools/analysis_json.h"
#include "tools/batch_progress.h"
#include "tools/collected_status.h"
#include "tools/dump_command_line.h"
#include "tools/input_file.h"
#include "tools/json_report.h"
#include "tools/json_tree.h"
#include "tools/memory_input.h"
#include "tools/message_info.h"
#include "tools/message_source.h"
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
                   const dump::RecordedTextPane& pane, Output& output) {
    bool extracted = true;
    for (const Request& request : commandLine.Requests()) {
        switch (request.section) {
            case Section::Tree:
                tree.RenderTo([&output](std::string_view lines) { output.Write(lines); });
                break;
            case Section::Text:
                body.ShowTextBody();
                WriteBody(pane.Text(), output);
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

// A run over every message the command line names: message files, mboxes, Maildirs and, with
// -r, folder trees. A message that cannot be read does not stop the others; the progress line
// (on a terminal) is cleared before anything else goes to standard error.
class Batch {
  public:
    explicit Batch(const dump::DumpCommandLine& commandLine)
        : commandLine_(commandLine), progress_(::isatty(STDERR_FILENO) == 1) {}

    int Run();

  private:
    int DumpSource(const quorlen::mailbox::MailboxSource& source);
    int DumpFile(const std::string& argument, dump::MessageSource::Format format,
                 const std::string& flags);
    int DumpMbox(const std::string& path);
    int DumpDocument(const std::u16string& documentPath, const std::string& name,
                     const dump::MessageSource& source);
    // Writes the attachments into every --extract folder for the JSON form: the path each
    // attachment was written to, by index, from the last folder; false when one was not
    // written whole.
    bool ExtractForJson(CQuorlenDoc& document, std::vector<std::string>& paths);
    void Report(std::string_view name, std::string_view reason) {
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
    Output output_;
    Extractors extractors_;
    dump::BatchProgress progress_;
    dump::MemoryInput memory_;
    // The mbox message being shown and the one read after it; their room is kept for the next.
    std::string mboxBytes_;
    std::string nextBytes_;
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

int Batch::PrintAnalysis(CQuorlenDoc& document, const std::string& name,
                         const dump::MessageSource& source) {
    const quorlen::analysis::MessageAnalysis analysis =
        quorlen::analysis::MessageAnalyzer::Analyze(document.FileBytes(), document.message, keys_);
    std::string text;
    if (commandLine_.Analysis()) {
        nlohmann::ordered_json object = dump::AnalysisJson(analysis);
        object["name"] = source.path;
        text = object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        text.push_back('\n');
    } else {
        text = Heading(name) + quorlen::analysis::IndicatorLines(analysis, commandLine_.Defang());
    }
    // One write for the line, so that parallel runs appending to one file keep it whole.
    output_.Flush();
    if (!dump::WriteWhole(STDOUT_FILENO, text)) {
        Report("standard output", std::strerror(errno));
        return kExitCannotWrite;
    }
    return kExitOk;
}

std::string Batch::Heading(const std::string& name) {
    if (!headed_) {
        return {};
    }
    // As head(1) does: a blank line between files, then the name between arrows.
    return std::string(first_ ? "" : "\n") + "==> " + name + " <==\n";
}

bool Batch::Counted(int messageStatus) {
    progress_.Count(messageStatus != kExitOk);
    if (messageStatus == kExitOk) {
        first_ = false;
    }
    status_ = std::max(status_, messageStatus);
    // The messages after it would meet the same output.
    return !(messageStatus == kExitCannotWrite && output_.Error() != 0);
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
    std::unique_ptr<dump::JsonReport> report;
    const quorlen::containers::SmimeReader smime = commandLine_.Smime();
    if (commandLine_.Json()) {
        report = std::make_unique<dump::JsonReport>(document->message, smime);
        report->SetAnalysis(
            dump::AnalysisJson(quorlen::analysis::MessageAnalyzer::Analyze(
                                   document->FileBytes(), document->message, keys_))
                .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        dump::MessageSource where = source;
        if (where.format != dump::MessageSource::Format::Mbox) {
            where.length = document->RawTextSizeBound();
        }
        report->SetSource(where);
    }

    // The initial update of both views, then the body pane becomes the active view. The tree
    // is built straight into the model of the form that prints it: no other window will ask
    // for it, so it is not recorded for one.
    dump::RecordedTree tree;
    dump::JsonTree jsonTree;
    TreeBuilder::Build(document->message, report ? static_cast<TreeSink&>(jsonTree) : tree);
    dump::RecordedTextPane pane(*document);
    dump::CollectedStatus collected;
    StderrStatusLine toStderr(output_);
    StatusLine& status = report ? static_cast<StatusLine&>(collected) : toStderr;
    ViewModeFlags flags;
    BodyViewLogic body(*document, pane, status, flags);
    body.OnInitialUpdate();
    body.OnActivateView(true);

    if (report) {
        std::vector<std::string> paths;
        const bool extracted = ExtractForJson(*document, paths);
        if (commandLine_.Extracts()) {
            report->SetExtractedPaths(std::move(paths));
        }
        // One write for the line, so that parallel runs appending to one file keep it whole.
        output_.Flush();
        if (!dump::WriteWhole(STDOUT_FILENO, report->Line(source.path, *document, jsonTree, body,
                                                          pane, collected))) {
            Report("standard output", std::strerror(errno));
            return kExitCannotWrite;
        }
        return extracted ? kExitOk : kExitCannotWrite;
    }
    output_.Write(Heading(name));
    const bool extracted =
        PrintSections(commandLine_, extractors_, *document, tree, body, pane, output_);
    if (!output_.Flush()) {
        progress_.Clear();
        ReportFailure("cannot write the output: " + platform::ErrorText(output_.Error()));
        return kExitCannotWrite;
    }
    return extracted ? kExitOk : kExitCannotWrite;
}

int Batch::DumpFile(const std::string& argument, dump::MessageSource::Format format,
                    const std::string& flags) {
    const std::string name = dump::InputFile::DisplayName(argument);
    dump::InputFile input;
    if (!input.Open(argument)) {
        Report(name, input.Reason());
        return kExitCannotOpen;
    }
    dump::MessageSource source;
    source.path = argument == dump::InputFile::kStandardInput ? argument : name;
    source.format = format;
    source.flags = flags;
    return DumpDocument(input.DocumentPath(), name, source);
}

// Every message of an mbox in turn, each handed to the document from memory. One message is
// read ahead, so that a file of a single message (a message saved with its envelope line) is
// shown as that file would be, without a heading or a place in its name.
int Batch::DumpMbox(const std::string& path) {
    const std::string name = dump::InputFile::DisplayName(path);
    quorlen::mailbox::MboxReader reader;
    if (!reader.Open(path)) {
        Report(name, reader.Reason());
        Counted(kExitCannotOpen);
        return kExitCannotOpen;
    }
    quorlen::mailbox::MboxMessage message;
    quorlen::mailbox::MboxMessage next;
    bool more = reader.Next(mboxBytes_, message);
    while (more) {
        const bool followed = reader.Next(nextBytes_, next);
        const bool single = !followed && message.number == 0;
        if (!single) {
            headed_ = !commandLine_.Json() && !commandLine_.Analysis();
            expanded_ = true;
        }
        const std::string messageName = single ? name : name + "@" + std::to_string(message.offset);
        dump::MessageSource source;
        source.path = name;
        source.format = dump::MessageSource::Format::Mbox;
        source.offset = message.offset;
        source.length = message.length;
        source.number = message.number;
        int messageStatus = kExitCannotOpen;
        if (!memory_.Load(mboxBytes_)) {
            Report(messageName, memory_.Reason());
        } else {
            messageStatus = DumpDocument(memory_.DocumentPath(), messageName, source);
        }
        if (!Counted(messageStatus)) {
            return kExitCannotWrite;
        }
        std::swap(mboxBytes_, nextBytes_);
        std::swap(message, next);
        more = followed;
    }
    if (reader.Failed()) {
        Report(name, reader.Reason());
        Counted(kExitCannotOpen);
        return kExitCannotOpen;
    }
    return kExitOk;
}

int Batch::DumpSource(const quorlen::mailbox::MailboxSource& source) {
    if (source.path != dump::InputFile::kStandardInput && !source.inMaildir &&
        dump::MemoryInput::IsMbox(source.path)) {
        return DumpMbox(source.path);  // each message counted as it goes
    }
    const int fileStatus = DumpFile(
        source.path,
        source.inMaildir ? dump::MessageSource::Format::Maildir : dump::MessageSource::Format::File,
        source.maildirFlags);
    Counted(fileStatus);
    return fileStatus;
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
    expanded_ =
        walker.Sources().size() > files.size() || walker.Skipped() > 0 ||
        std::any_of(walker.Sources().begin(), walker.Sources().end(),
                    [](const quorlen::mailbox::MailboxSource& source) { return source.inMaildir; });
    headed_ = !commandLine_.Json() && !commandLine_.Analysis() &&
              (walker.Sources().size() > 1 || expanded_);
    for (const quorlen::mailbox::MailboxSource& source : walker.Sources()) {
        const int sourceStatus = DumpSource(source);
        if (sourceStatus == kExitCannotWrite && output_.Error() != 0) {
            break;
        }
    }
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
    try {
        Batch batch(commandLine);
        return batch.Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return kExitCannotOpen;
    }
}
