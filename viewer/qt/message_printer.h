// Printing of a document window: a From / To / Subject / Date block, then what the body pane
// shows (the text, the HTML source, the raw file or the rendered page).
#pragma once

#include <memory>

#include <QString>

class CChildFrame;
class QPrinter;
class QTextDocument;
class QTreeWidget;

class MessagePrinter {
  public:
    explicit MessagePrinter(const CChildFrame& frame) : frame_(frame) {}

    // The pages' content; it reads no resource from outside the message.
    std::unique_ptr<QTextDocument> BuildDocument() const;
    void Print(QPrinter& printer) const;

    // The values of the header item `name` ("Subject:") of the tree, joined by blanks; empty
    // where the message lacks the field.
    static QString HeaderValue(const QTreeWidget& tree, const QString& name);

  private:
    const CChildFrame& frame_;
};
