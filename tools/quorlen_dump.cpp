// quorlen-dump: opens a message file as the viewer does and prints what its panes show.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "foundation/utf8.h"
#include "platform/code_page.h"
#include "platform/file_api.h"
#include "tools/recorded_tree.h"
#include "tools/visible_text.h"
#include "viewer/attachment_extractor.h"
#include "viewer/body_view_logic.h"
#include "viewer/quorlen_doc.h"
#include "viewer/tree_builder.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitCannotOpen = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNotWritten = 3;

constexpr char kUsage[] =
    "usage: quorlen-dump [--tree] [--text] [--html] [--raw] [--info] [--extract DIR] FILE\n";

enum class Section { Tree, Text, Html, Raw, Info, Extract };

struct Request {
    Section section;
    std::string directory;  // for Extract
};

struct Options {
    std::vector<Request> requests;
    std::string file;
    bool help = false;
};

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

void ReportFailure(std::string_view reason) {
    WriteBytes(stderr, "quorlen-dump: ");
    WriteBytes(stderr, reason);
    WriteBytes(stderr, "\n");
}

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
        wrote_ = true;
    }
    bool Wrote() const { return wrote_; }

  private:
    Output& output_;
    bool wrote_ = false;
};

// The body pane: the text it holds, replaced as a whole. The raw text lives with the document,
// so the pane holds a view of it rather than a copy of its own.
class RecordedTextPane : public TextPane {
  public:
    explicit RecordedTextPane(const std::u16string& rawText) : rawText_(rawText) {}

    void SetText(std::u16string_view text) override {
        if (text.data() == rawText_.data() && text.size() == rawText_.size()) {
            std::u16string().swap(own_);
            text_ = rawText_;
            return;
        }
        own_.assign(text);
        text_ = own_;
    }
    void SetFont(int32_t, int32_t, int32_t, std::u16string_view) override {}
    std::u16string_view Text() const { return text_; }

  private:
    const std::u16string& rawText_;
    std::u16string own_;
    std::u16string_view text_;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i]);
        bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (!options.file.empty() || arg.empty()) {
                return false;
            }
            options.file = arg;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--tree") {
            options.requests.push_back({Section::Tree, {}});
        } else if (arg == "--text") {
            options.requests.push_back({Section::Text, {}});
        } else if (arg == "--html") {
            options.requests.push_back({Section::Html, {}});
        } else if (arg == "--raw") {
            options.requests.push_back({Section::Raw, {}});
        } else if (arg == "--info") {
            options.requests.push_back({Section::Info, {}});
        } else if (arg == "--extract") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                return false;
            }
            options.requests.push_back({Section::Extract, argv[++i]});
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        } else {
            return false;
        }
    }
    if (options.file.empty()) {
        return false;
    }
    if (options.requests.empty()) {
        options.requests.push_back({Section::Tree, {}});
    }
    return true;
}

// A narrow name of the message, shown as the viewer shows names: in the ANSI code page.
std::string NameText(const char* narrow) {
    std::u16string wide;
    platform::AppendMultiByteAsWide(platform::kCpAcp, narrow, wide);
    std::string out;
    dump::AppendEscapedUtf8(wide, out);
    return out;
}

std::string InfoText(CKV_Msg& message) {
    std::string out;
    auto line = [&out](const char* name, const std::string& value) {
        out.append(name).append(": ").append(value).push_back('\n');
    };
    line("charsetName", NameText(message.charsetName));
    const CharsetInfo* row = message.charsetInfo;
    line("charsetInfo", row == nullptr
                            ? std::string()
                            : NameText(row->name) + ", " + std::to_string(row->codePage) + ", " +
                                  std::to_string(row->gdiCharset));
    line("textCharsetName", NameText(message.textCharsetName));
    line("htmlCharsetName", NameText(message.htmlCharsetName));
    line("headerCharsetName", NameText(message.headerCharsetName));
    line("selectedCodec", std::to_string(message.selectedCodec));
    line("decodedByCodec", std::to_string(message.decodedByCodec));
    line("hasHtmlBody", std::to_string(message.hasHtmlBody));
    CKV_Encode* codec = TreeBuilder::AttachmentCodec(message);
    line("attachmentCount", std::to_string(codec == nullptr ? 0 : codec->AttachmentCount()));
    return out;
}

// False when an attachment could not be written whole; each such one is reported.
bool ExtractAll(CQuorlenDoc& document, const std::string& directory, Output& output) {
    CKV_Encode* codec = TreeBuilder::AttachmentCodec(document.message);
    if (codec == nullptr) {
        return true;
    }
    AttachmentExtractor extractor(directory, document.fileIdentity);
    bool complete = true;
    int32_t count = codec->AttachmentCount();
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

int Run(const Options& options) {
    std::u16string path;
    auto document = std::make_unique<CQuorlenDoc>();
    Output output;
    StderrStatusLine status(output);
    if (!quorlen::FromUtf8(options.file, path) ||
        !document->OnOpenDocument(path.c_str(), &status)) {
        if (!status.Wrote()) {
            status.SetPaneText(0, CKV_ERR::GetErrorString(quorlen::kCantOpenMessageSource));
        }
        return kExitCannotOpen;
    }

    // The initial update of both views, then the body pane becomes the active view.
    // The tree is built through the document's recording, whose texts live with the document.
    dump::RecordedTree tree(dump::RecordedTree::Texts::Borrowed);
    TreeBuilder::OnInitialUpdate(*document, tree);
    RecordedTextPane pane(document->rawText);
    ViewModeFlags flags;
    BodyViewLogic body(*document, pane, status, flags);
    body.OnInitialUpdate();
    body.OnActivateView(true);

    bool extracted = true;
    for (const Request& request : options.requests) {
        switch (request.section) {
            case Section::Tree:
                output.Write(tree.Render());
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
                output.Write(InfoText(document->message));
                break;
            case Section::Extract:
                output.Flush();
                extracted = ExtractAll(*document, request.directory, output) && extracted;
                break;
        }
    }
    if (!output.Flush()) {
        ReportFailure("cannot write the output: " + platform::ErrorText(output.Error()));
        return kExitNotWritten;
    }
    return extracted ? kExitOk : kExitNotWritten;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        WriteBytes(stderr, kUsage);
        return kExitUsage;
    }
    if (options.help) {
        WriteBytes(stdout, kUsage);
        return kExitOk;
    }
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorlen-dump: %s\n", error.what());
        return kExitCannotOpen;
    }
}
