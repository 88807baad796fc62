/*
 * Turns a command line into a request and prints one message file through a frame that is never
 * shown. Run calls Parse first and goes on to Write only when the request is complete. Write loads
 * the message, builds a frame on it, switches the view if one was named, and has MessagePrinter
 * draw that frame into a PDF writer. Each step stops at its first failure and hands the reason
 * back in `error`, which Run prints.
 */
#include "viewer/qt/pdf_export.h"

#include <cstdio>

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "viewer/qt/body_pane.h"
#include "viewer/qt/child_frame.h"
#include "viewer/qt/message_printer.h"
#include "viewer/qt/open_document.h"
#include "viewer/qt/quorlen_view.h"
#include "viewer/status_line.h"
#include "viewer/view_mode_flags.h"

namespace {

const char* const kOption = "--print-to-pdf";
// Must agree with the names ShowView compares against: a name added only here would pass Parse,
// match no branch there and leave the view unchanged.
const char* const kViews[] = {"text", "html", "rendered", "raw"};

// Keeps the last text the reader reports, for the reason of a failure.
class LastStatus : public StatusLine {
  public:
    void SetPaneText(int32_t /*pane*/, std::u16string_view text) override {
        // Makes a copy, since the view's characters need not outlive this call.
        last = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    }
    QString last;
};

// Raw, text and html share the text pane, so ShowText comes before the call that fills it;
// rendered uses the page pane instead. False leaves the reason in `error`, without the file's
// name, which Write puts in front.
bool ShowView(CChildFrame& frame, const QString& view, QString& error) {
    BodyViewLogic& logic = frame.BodyView()->Logic();
    const CKV_Msg& message = frame.Document().document.message;
    if (view == QLatin1String("raw")) {
        frame.Body()->ShowText();
        logic.ShowRaw();
    } else if (view == QLatin1String("text")) {
        frame.Body()->ShowText();
        logic.ShowTextBody();
    } else if (view == QLatin1String("html") || view == QLatin1String("rendered")) {
        // Refused only if there are no HTML bytes and the flag is unset too; either one alone lets
        // the request through.
        if (message.HtmlBodyBytes().empty() && message.hasHtmlBody == 0) {
            error = QStringLiteral("the message has no HTML body");
            return false;
        }
        if (view == QLatin1String("html")) {
            frame.Body()->ShowText();
            logic.ShowHtmlBody();
            return true;
        }
        std::u16string html;
        const int32_t result = logic.HtmlBodyText(html);
        if (result != quorlen::kSuccess) {
            error = QString::fromStdU16String(std::u16string(CKV_ERR::GetErrorString(result)));
            return false;
        }
        // No window waits on the layout here, so a page of any size is laid out.
        frame.Body()->ShowRendered(QString::fromStdU16String(html), /*force=*/true);
    }
    return true;
}

}  // namespace

bool PdfExport::Wanted(const QStringList& arguments) {
    return arguments.contains(QLatin1String(kOption));
}

bool PdfExport::Parse(const QStringList& arguments, Request& request, QString& error) {
    request = Request{};
    QStringList files;
    bool switchesEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const bool takesValue =
            argument == QLatin1String(kOption) || argument == QLatin1String("--view");
        // The next argument is taken as the value whatever it looks like: "--view --all-headers"
        // makes "--all-headers" the view, which the name check below then refuses. A repeated
        // option keeps its last value.
        if (!switchesEnded && takesValue) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("%1 needs a value").arg(argument);
                return false;
            }
            (argument == QLatin1String("--view") ? request.view : request.output) =
                arguments.at(++i);
        } else if (!switchesEnded && argument == QLatin1String("--all-headers")) {
            request.allHeaderFields = true;
        } else if (!switchesEnded && argument == QLatin1String("--")) {
            // From here on a name such as "-note.eml" counts as a file.
            switchesEnded = true;
        } else if (!switchesEnded && argument.startsWith(QLatin1Char('-'))) {
            error = QStringLiteral("unknown option %1").arg(argument);
            return false;
        } else {
            files << argument;
        }
    }
    if (request.output.isEmpty()) {
        error = QStringLiteral("%1 needs the name of the PDF to write").arg(QLatin1String(kOption));
        return false;
    }
    if (!request.view.isEmpty()) {
        bool known = false;
        for (const char* view : kViews) {
            known = known || request.view == QLatin1String(view);
        }
        if (!known) {
            error = QStringLiteral("--view is one of text, html, rendered, raw, not \u201C%1\u201D")
                        .arg(request.view);
            return false;
        }
    }
    if (files.size() != 1) {
        error = QStringLiteral("give one message file to print");
        return false;
    }
    request.file = files.constFirst();
    return true;
}

int PdfExport::Write(const Request& request, QString& error) {
    const QFileInfo info(request.file);
    if (!info.exists()) {
        error = QStringLiteral("%1: no such file").arg(request.file);
        return kFailed;
    }
    // Stops folders and FIFOs before the open; opening a FIFO would wait for a writer.
    if (!info.isFile()) {
        error = QStringLiteral("%1: not a regular file").arg(request.file);
        return kFailed;
    }
    auto document = std::make_shared<OpenDocument>();
    document->pathName = info.absoluteFilePath();
    document->title = info.fileName();
    // Declared ahead of the frame, as `flags` is, so both outlive it. It gathers the reader's
    // texts first and then stands in for the main window as the frame's status line.
    LastStatus status;
    const std::u16string path = document->pathName.toStdU16String();
    if (!document->document.OnOpenDocument(path.c_str(), &status)) {
        error =
            QStringLiteral("%1: cannot be read as a message%2")
                .arg(request.file,
                     status.last.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(status.last));
        return kFailed;
    }
    ViewModeFlags flags;
    CChildFrame frame(document, status, flags);
    frame.OnCreateClient();
    frame.InitialUpdateFrame();
    if (!request.view.isEmpty() && !ShowView(frame, request.view, error)) {
        // Both values go in with one arg call, so a "%2" within the file name is not taken for a
        // placeholder.
        error = QStringLiteral("%1: %2").arg(request.file, error);
        return kFailed;
    }

    // The PDF is written beside its name and put in place whole, so a failure leaves no half file.
    QSaveFile out(request.output);
    if (!out.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("%1: %2").arg(request.output, out.errorString());
        return kFailed;
    }
    {
        // The inner block destroys the writer before commit closes the device it writes to.
        QPdfWriter pdf(&out);
        pdf.setTitle(document->title);
        pdf.setCreator(QStringLiteral("Quorlen"));
        // Margins run left, top, right, bottom: of 210 by 297 mm, 174 by 265 mm remain for the
        // page content.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(18, 18, 18, 14), QPageLayout::Millimeter));
        if (!MessagePrinter(frame, {request.allHeaderFields}).Print(pdf)) {
            out.cancelWriting();
            error = QStringLiteral("%1: the pages could not be drawn").arg(request.output);
            return kFailed;
        }
    }
    // An earlier write error, such as a full disk, also surfaces here.
    if (!out.commit()) {
        error = QStringLiteral("%1: %2").arg(request.output, out.errorString());
        return kFailed;
    }
    return kWritten;
}

int PdfExport::Run(const QStringList& arguments) {
    Request request;
    QString error;
    // Only a wrong command line gets the usage text and status 2; a failure in Write prints its
    // reason alone and gives 1.
    if (!Parse(arguments, request, error)) {
        std::fprintf(stderr,
                     "quorlen: %s\nusage: quorlen --print-to-pdf OUT.pdf [--view "
                     "text|html|rendered|raw] [--all-headers] FILE\n",
                     qPrintable(error));
        return kWrongUsage;
    }
    const int status = Write(request, error);
    if (status != kWritten) {
        std::fprintf(stderr, "quorlen: %s\n", qPrintable(error));
    }
    return status;
}
