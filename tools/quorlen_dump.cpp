// quorlen-dump: opens a message file as the viewer does and prints what its panes show.
#include <algorithm>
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
#include "tools/recorded_tree.h"
#include "viewer/attachment_extractor.h"
#include "viewer/body_view_logic.h"
#include "viewer/quorlen_doc.h"
#include "viewer/tree_builder.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitCannotOpen = 1;
constexpr int kExitUsage = 2;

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

// Large texts go out in slices, so that a 50 MB raw text needs no second copy of its own size.
void WriteUtf8(std::FILE* stream, std::u16string_view text) {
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
        WriteBytes(stream, bytes);
        text.remove_prefix(take);
    }
}

// Pane 0 of the status line: each text goes to standard error as a line of its own.
class StderrStatusLine : public StatusLine {
  public:
    void SetPaneText(int32_t pane, std::u16string_view text) override {
        if (pane != 0) {
            return;
        }
        std::fflush(stdout);
        WriteUtf8(stderr, text);
        WriteBytes(stderr, "\n");
        std::fflush(stderr);
        wrote_ = true;
    }
    bool Wrote() const { return wrote_; }

  private:
    bool wrote_ = false;
};

// The body pane: the text it holds, replaced as a whole.
class RecordedTextPane : public TextPane {
  public:
    void SetText(std::u16string_view text) override { text_.assign(text); }
    void SetFont(int32_t, int32_t, int32_t, std::u16string_view) override {}
    const std::u16string& Text() const { return text_; }

  private:
    std::u16string text_;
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

void ExtractAll(CKV_Msg& message, const std::string& directory) {
    CKV_Encode* codec = TreeBuilder::AttachmentCodec(message);
    if (codec == nullptr) {
        return;
    }
    AttachmentExtractor extractor(directory);
    int32_t count = codec->AttachmentCount();
    for (int32_t i = 0; i < count; ++i) {
        WriteBytes(stdout, extractor.Extract(*codec, i));
    }
}

int Run(const Options& options) {
    std::u16string path;
    auto document = std::make_unique<CQuorlenDoc>();
    StderrStatusLine status;
    if (!quorlen::FromUtf8(options.file, path) ||
        !document->OnOpenDocument(path.c_str(), &status)) {
        if (!status.Wrote()) {
            status.SetPaneText(0, CKV_ERR::GetErrorString(quorlen::kCantOpenMessageSource));
        }
        return kExitCannotOpen;
    }

    // The initial update of both views, then the body pane becomes the active view.
    dump::RecordedTree tree;
    TreeBuilder::OnInitialUpdate(*document, tree);
    RecordedTextPane pane;
    ViewModeFlags flags;
    BodyViewLogic body(*document, pane, status, flags);
    body.OnInitialUpdate();
    body.OnActivateView(true);

    for (const Request& request : options.requests) {
        switch (request.section) {
            case Section::Tree:
                WriteBytes(stdout, tree.Render());
                break;
            case Section::Text:
                body.ShowTextBody();
                WriteUtf8(stdout, pane.Text());
                break;
            case Section::Html:
                body.ShowHtmlBody();
                WriteUtf8(stdout, pane.Text());
                break;
            case Section::Raw:
                body.ShowRaw();
                WriteUtf8(stdout, pane.Text());
                break;
            case Section::Info:
                WriteBytes(stdout, InfoText(document->message));
                break;
            case Section::Extract:
                std::fflush(stdout);
                ExtractAll(document->message, request.directory);
                break;
        }
    }
    std::fflush(stdout);
    return kExitOk;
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
