/*
 * Turns what a document window shows into one text document and sends it to a printer. Print has
 * BuildDocument make a fresh page: a table of header fields first, then the body as formatted
 * content or plain text. The header values come from the tree pane's items, so the tree has to be
 * filled beforehand. A page built from the rendered view keeps a plain pointer to that view's
 * document for its images and must not outlive it.
 */
#include "viewer/qt/message_printer.h"

#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QTreeWidget>

#include "viewer/qt/body_pane.h"
#include "viewer/qt/child_frame.h"
#include "viewer/qt/html_view.h"
#include "viewer/qt/left_view.h"
#include "viewer/qt/quorlen_view.h"

namespace {

// This has to equal the tree item's label exactly, case included; otherwise the header block is
// left out without notice.
const char* const kHeaderGroup = "Message headers";
// The order here is the order of the printed rows. The colon belongs to the name, since
// HeaderValue compares whole labels.
const char* const kPrintedFields[] = {"From:", "To:", "Subject:", "Date:"};

// A page document that takes its images from the rendered view, which holds only what the
// message itself gave or the user let in; it never reads a file or an address on its own.
class PrintDocument : public QTextDocument {
  public:
    explicit PrintDocument(const QTextDocument* images) : images_(images) {}

  protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (images_ != nullptr && type == QTextDocument::ImageResource) {
            return images_->resource(type, name);
        }
        // The base class is not called because it would try to read a local file named by the URL.
        return QVariant(QByteArray());
    }

  private:
    const QTextDocument* images_;
};

const QTreeWidgetItem* HeaderGroup(const QTreeWidget& tree) {
    // Only children of the top-level items are searched, and the first match wins.
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* root = tree.topLevelItem(i);
        for (int k = 0; k < root->childCount(); ++k) {
            if (root->child(k)->text(0) == QLatin1String(kHeaderGroup)) {
                return root->child(k);
            }
        }
    }
    return nullptr;
}

void InsertHeaderBlock(QTextCursor& cursor, const QTreeWidget& tree) {
    QStringList names;
    QStringList values;
    for (const char* field : kPrintedFields) {
        const QString value = MessagePrinter::HeaderValue(tree, QString::fromLatin1(field));
        if (!value.isEmpty()) {
            names << QString::fromLatin1(field);
            values << value;
        }
    }
    // Absent fields take no row: with only From and Subject present the table has two rows, and
    // with none there is no table.
    if (names.isEmpty()) {
        return;
    }
    QTextTableFormat format;
    format.setBorder(0);
    format.setCellPadding(2);
    format.setBottomMargin(12);
    QTextTable* table = cursor.insertTable(static_cast<int>(names.size()), 2, format);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int row = 0; row < names.size(); ++row) {
        table->cellAt(row, 0).firstCursorPosition().insertText(names.at(row), bold);
        table->cellAt(row, 1).firstCursorPosition().insertText(values.at(row));
    }
    // insertTable leaves the cursor in the first cell; without this move the body would be
    // inserted into the table.
    cursor.movePosition(QTextCursor::End);
}

}  // namespace

QString MessagePrinter::HeaderValue(const QTreeWidget& tree, const QString& name) {
    const QTreeWidgetItem* group = HeaderGroup(tree);
    if (group == nullptr) {
        return {};
    }
    QStringList parts;
    for (int i = 0; i < group->childCount(); ++i) {
        const QTreeWidgetItem* field = group->child(i);
        if (field->text(0).compare(name, Qt::CaseInsensitive) != 0) {
            continue;
        }
        // Values are the field's child items. Repeated fields add up: two "To:" items holding "a"
        // and "b" give "a b".
        for (int k = 0; k < field->childCount(); ++k) {
            parts << field->child(k)->text(0).trimmed();
        }
    }
    return parts.join(QLatin1Char(' '));
}

std::unique_ptr<QTextDocument> MessagePrinter::BuildDocument() const {
    const BodyPane* body = frame_.Body();
    const bool rendered = body->ShowsRendered();
    auto page = std::make_unique<PrintDocument>(rendered ? body->Rendered()->document() : nullptr);
    page->setDefaultFont(rendered ? body->Rendered()->font() : body->TextView()->font());
    QTextCursor cursor(page.get());
    InsertHeaderBlock(cursor, *frame_.LeftView());
    if (rendered) {
        // The whole document is copied, whatever is selected in the view.
        cursor.insertFragment(QTextDocumentFragment(body->Rendered()->document()));
    } else {
        cursor.insertText(body->TextView()->toPlainText());
    }
    return page;
}

void MessagePrinter::Print(QPrinter& printer) const {
    BuildDocument()->print(&printer);
}
