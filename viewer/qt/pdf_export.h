// quorlen --print-to-pdf OUT.pdf [--view text|html|rendered|raw] [--all-headers] FILE: the
// printed pages of a message written as a PDF without showing a window, for evidence and for
// batch runs.
#pragma once

#include <QString>
#include <QStringList>

class PdfExport {
  public:
    static constexpr int kWritten = 0;
    static constexpr int kFailed = 1;
    static constexpr int kWrongUsage = 2;

    struct Request {
        QString output;
        QString view;  // text, html, rendered or raw; empty for the view the window opens on
        QString file;
        bool allHeaderFields = false;
    };

    // True when the arguments ask for a PDF (--print-to-pdf is among them).
    static bool Wanted(const QStringList& arguments);
    // The request of the arguments after the program's name; false, with the reason in
    // `error`, for a wrong command line.
    static bool Parse(const QStringList& arguments, Request& request, QString& error);
    // Writes the PDF (an application object must exist); kWritten, or kFailed with the reason
    // in `error`.
    static int Write(const Request& request, QString& error);
    // Parse and Write, the reason on standard error; the exit status.
    static int Run(const QStringList& arguments);
};
