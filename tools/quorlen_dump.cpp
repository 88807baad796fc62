// quorlen-dump: opens message files as the viewer does and prints what its panes show.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "foundation/utf8.h"
#include "mail/attachment_extractor.h"
#include "platform/file_api.h"
#include "tools/collected_status.h"
#include "tools/dump_command_line.h"
#include "tools/input_file.h"
#include "tools/json_report.h"
#include "tools/json_tree.h"
#include "tools/message_info.h"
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
            ReportFailure(outcome.failure);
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

// Opens one file as a document window does, then prints it; the exit status it calls for.
// `heading` is the line that goes before the file's sections, empty for none.
int DumpFile(const dump::DumpCommandLine& commandLine, Extractors& extractors,
             std::string_view argument, std::string_view heading, Output& output) {
    const std::string name = dump::InputFile::DisplayName(argument);
    dump::InputFile input;
    if (!input.Open(argument)) {
        ReportFile(name, input.Reason());
        return kExitCannotOpen;
    }
    auto document = std::make_unique<CQuorlenDoc>();
    document->message.unnamedTextCodePage = commandLine.UnnamedTextCodePage();
    dump::CollectedStatus openStatus;
    if (!document->OnOpenDocument(input.DocumentPath().c_str(), &openStatus)) {
        const std::u16string_view reason =
            openStatus.Texts().empty()
                ? std::u16string_view(CKV_ERR::GetErrorString(quorlen::kCantOpenMessageSource))
                : std::u16string_view(openStatus.Texts().front());
        ReportFile(name, quorlen::ToUtf8(reason));
        return kExitCannotOpen;
    }
    std::unique_ptr<dump::JsonReport> report;
    if (commandLine.Json()) {
        report = std::make_unique<dump::JsonReport>(document->message);
    }

    // The initial update of both views, then the body pane becomes the active view. The tree
    // is built straight into the model of the form that prints it: no other window will ask
    // for it, so it is not recorded for one.
    dump::RecordedTree tree;
    dump::JsonTree jsonTree;
    TreeBuilder::Build(document->message, report ? static_cast<TreeSink&>(jsonTree) : tree);
    dump::RecordedTextPane pane(*document);
    dump::CollectedStatus collected;
    StderrStatusLine toStderr(output);
    StatusLine& status = report ? static_cast<StatusLine&>(collected) : toStderr;
    ViewModeFlags flags;
    BodyViewLogic body(*document, pane, status, flags);
    body.OnInitialUpdate();
    body.OnActivateView(true);

    if (report) {
        const std::string file =
            argument == dump::InputFile::kStandardInput ? std::string(argument) : name;
        // One write for the line, so that parallel runs appending to one file keep it whole.
        output.Flush();
        if (!dump::WriteWhole(STDOUT_FILENO,
                              report->Line(file, *document, jsonTree, body, pane, collected))) {
            ReportFile("standard output", std::strerror(errno));
            return kExitCannotWrite;
        }
        return kExitOk;
    }
    output.Write(heading);
    const bool extracted =
        PrintSections(commandLine, extractors, *document, tree, body, pane, output);
    if (!output.Flush()) {
        ReportFailure("cannot write the output: " + platform::ErrorText(output.Error()));
        return kExitCannotWrite;
    }
    return extracted ? kExitOk : kExitCannotWrite;
}

// Every file in turn; a file that cannot be read does not stop the others.
int Run(const dump::DumpCommandLine& commandLine) {
    const auto& files = commandLine.Files();
    const bool headed = files.size() > 1 && !commandLine.Json();
    Output output;
    Extractors extractors;
    int status = kExitOk;
    bool first = true;
    for (const std::string& file : files) {
        std::string heading;
        if (headed) {
            // As head(1) does: a blank line between files, then the name between arrows.
            heading = std::string(first ? "" : "\n") + "==> " + dump::InputFile::DisplayName(file) +
                      " <==\n";
        }
        const int fileStatus = DumpFile(commandLine, extractors, file, heading, output);
        if (fileStatus == kExitOk) {
            first = false;
        }
        if (fileStatus == kExitCannotWrite && output.Error() != 0) {
            return fileStatus;  // the files after it would meet the same output
        }
        status = std::max(status, fileStatus);
    }
    return status;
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
        return Run(commandLine);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return kExitCannotOpen;
    }
}
