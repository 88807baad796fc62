// Printing of a document window as evidence: a header block (From, To, Cc, Subject, Date, or
// every header field), what the body pane shows (the text, the HTML source, the raw file or the
// rendered page) in type sized for paper, the attachments with their sizes and SHA-256, and a
// footer with the file's name and the page number.
#pragma once

#include <memory>

#include <QString>

class CChildFrame;
class QPagedPaintDevice;
class QTextDocument;

class MessagePrinter {
  public:
    struct Options {
        // Every header field of the message in place of the five of the header pane.
        bool allHeaderFields = false;
    };

    // The body type is never printed smaller than this, whatever the screen's zoom.
    static constexpr double kMinBodyPoints = 9.0;

    explicit MessagePrinter(const CChildFrame& frame) : frame_(frame) {}
    MessagePrinter(const CChildFrame& frame, Options options) : frame_(frame), options_(options) {}

    // The pages' content, its type in points; it reads no resource from outside the message.
    std::unique_ptr<QTextDocument> BuildDocument() const;
    // Lays the content out on the device's pages and paints them with their footers; false when
    // the device could not be painted on.
    bool Print(QPagedPaintDevice& device) const;

    // The whole values of the fields named `name` ("Subject:"), joined by blanks; empty where
    // the message lacks the field.
    static QString HeaderValue(const CChildFrame& frame, const QString& name);

  private:
    const CChildFrame& frame_;
    Options options_;
};
