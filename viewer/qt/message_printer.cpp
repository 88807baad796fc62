#include "viewer/qt/message_printer.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QTreeWidget>

#include "viewer/attachment_summary.h"
#include "viewer/message_fields.h"
#include "viewer/qt/body_pane.h"
#include "viewer/qt/child_frame.h"
#include "viewer/qt/html_view.h"
#include "viewer/qt/left_view.h"
#include "viewer/qt/page_resources.h"
#include "viewer/qt/quorlen_view.h"
#include "viewer/qt/viewer_fonts.h"

namespace {

const char* const kPrintedFields[] = {"From:", "To:", "Cc:", "Subject:", "Date:"};
// The screen's type is sized for 96 pixels to the inch; paper is measured in points.
constexpr double kPointsPerScreenPixel = 72.0 / 96.0;
constexpr double kFooterPoints = 8.0;
constexpr double kSmallPoints = 8.5;

// A page document that takes its pictures from the rendered view, which holds only what the
// message itself gave or the user let in; anything else is an empty picture, so that it never
// reads a file or an address on its own.
class PrintDocument : public QTextDocument {
  public:
    explicit PrintDocument(const QTextDocument* images) : images_(images) {}

  protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (images_ != nullptr && type == QTextDocument::ImageResource) {
            const QVariant image = images_->resource(type, name);
            if (image.isValid() && !image.isNull()) {
                return image;
            }
        }
        return PageResources::Answer(type, QByteArray());
    }

  private:
    const QTextDocument* images_;
};

// The font as printed: its size in points, however the screen gave it, and never smaller than
// `minimum` (a screen font in pixels printed at the printer's resolution would be a speck).
QFont PaperFont(QFont font, double minimum) {
    double points = font.pointSizeF();
    if (font.pixelSize() > 0) {
        points = font.pixelSize() * kPointsPerScreenPixel;
    }
    font.setPointSizeF(std::clamp(points > 0 ? points : 10.0, minimum, 28.0));
    return ViewerFonts::ForPaper(font);
}

// Every field of the message, in its order, in the character set the window reads it in.
QList<QPair<QString, QString>> AllFields(const CChildFrame& frame) {
    QList<QPair<QString, QString>> fields;
    for (const auto& [name, value] : MessageFields::Read(
             frame.Document().document.message, frame.BodyView()->Logic().CodePageOverride())) {
        fields.append(
            {QString::fromStdString(name) + QLatin1Char(':'), QString::fromStdString(value)});
    }
    return fields;
}

QTextTableFormat PlainTable(double bottomMargin) {
    QTextTableFormat format;
    format.setBorder(0);
    format.setCellPadding(1.5);
    format.setCellSpacing(0);
    format.setBottomMargin(bottomMargin);
    return format;
}

void InsertHeaderBlock(QTextCursor& cursor, const QList<QPair<QString, QString>>& fields,
                       const QFont& font) {
    if (fields.isEmpty()) {
        return;
    }
    QTextTable* table = cursor.insertTable(static_cast<int>(fields.size()), 2, PlainTable(10));
    QTextCharFormat name;
    name.setFont(font);
    name.setFontWeight(QFont::Bold);
    QTextCharFormat value;
    value.setFont(font);
    for (int row = 0; row < fields.size(); ++row) {
        table->cellAt(row, 0).firstCursorPosition().insertText(fields.at(row).first, name);
        table->cellAt(row, 1).firstCursorPosition().insertText(fields.at(row).second, value);
    }
    cursor.movePosition(QTextCursor::End);
}

// Each attachment on two lines: name, type and size, then its SHA-256 whole on a line of its
// own, so that it can be read back and compared.
void InsertAttachments(QTextCursor& cursor, const std::vector<AttachmentSummary>& attachments,
                       const QFont& font) {
    if (attachments.empty()) {
        return;
    }
    QTextBlockFormat spaced;
    spaced.setTopMargin(14);
    QTextCharFormat heading;
    heading.setFont(font);
    heading.setFontWeight(QFont::Bold);
    cursor.insertBlock(spaced, heading);
    cursor.insertText(QStringLiteral("Attachments (%1)").arg(attachments.size()), heading);
    QTextCharFormat text;
    text.setFont(font);
    QFont mono = ViewerFonts::ForPaper(ViewerFonts::Monospace(font));
    mono.setPointSizeF(kSmallPoints);
    QTextCharFormat digest;
    digest.setFont(mono);
    for (const AttachmentSummary& entry : attachments) {
        cursor.insertBlock(spaced, text);
        const QString name = entry.name.empty() ? QStringLiteral("(no name)")
                                                : QString::fromStdU16String(entry.name);
        cursor.insertText(name, heading);
        cursor.insertText(
            QStringLiteral("   %1, %2")
                .arg(QString::fromStdU16String(entry.type),
                     QString::fromStdString(AttachmentSummary::ReadableSize(entry.size))),
            text);
        if (entry.size >= 0) {
            cursor.insertText(QStringLiteral(" (%1 bytes)").arg(entry.size), text);
        }
        cursor.insertBlock(QTextBlockFormat(), digest);
        cursor.insertText(
            entry.sha256.empty()
                ? QStringLiteral("SHA-256 not known: the attachment cannot be decoded")
                : QStringLiteral("SHA-256 %1").arg(QString::fromStdString(entry.sha256)),
            digest);
    }
}

}  // namespace

QString MessagePrinter::HeaderValue(const CChildFrame& frame, const QString& name) {
    QStringList parts;
    for (const auto& [field, value] : AllFields(frame)) {
        if (field.compare(name, Qt::CaseInsensitive) == 0 && !value.isEmpty()) {
            parts << value;
        }
    }
    return parts.join(QLatin1Char(' '));
}

std::unique_ptr<QTextDocument> MessagePrinter::BuildDocument() const {
    const BodyPane* body = frame_.Body();
    const bool rendered = body->ShowsRendered();
    auto page = std::make_unique<PrintDocument>(rendered ? body->Rendered()->document() : nullptr);
    const QFont bodyFont =
        PaperFont(rendered ? body->Rendered()->font() : body->TextView()->font(), kMinBodyPoints);
    const QFont headerFont = PaperFont(body->TextView()->font(), kMinBodyPoints);
    page->setDefaultFont(bodyFont);
    QTextCursor cursor(page.get());

    QList<QPair<QString, QString>> fields;
    if (options_.allHeaderFields) {
        fields = AllFields(frame_);
    } else {
        for (const char* name : kPrintedFields) {
            const QString field = QString::fromLatin1(name);
            const QString value = HeaderValue(frame_, field);
            if (!value.isEmpty()) {
                fields.append({field, value});
            }
        }
    }
    InsertHeaderBlock(cursor, fields, headerFont);

    if (rendered) {
        cursor.insertFragment(QTextDocumentFragment(body->Rendered()->document()));
    } else {
        QTextCharFormat text;
        text.setFont(bodyFont);
        cursor.insertBlock(QTextBlockFormat(), text);
        cursor.insertText(body->TextView()->ShownText(), text);
    }
    cursor.movePosition(QTextCursor::End);
    InsertAttachments(cursor,
                      AttachmentSummary::Read(frame_.Document().document.message, /*digests=*/true),
                      headerFont);
    return page;
}

// The content is laid out once for the device's page, less a strip for the footer, and each
// page painted as a window on it, as QTextDocument::print does, with a footer of our own.
bool MessagePrinter::Print(QPagedPaintDevice& device) const {
    std::unique_ptr<QTextDocument> page = BuildDocument();
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    page->documentLayout()->setPaintDevice(&device);
    const double dotsPerPoint = device.logicalDpiY() / 72.0;
    const QRectF area(QPointF(0, 0), QSizeF(device.width(), device.height()));
    const double footerHeight = kFooterPoints * dotsPerPoint * 3;
    const QSizeF body(area.width(), area.height() - footerHeight);
    page->setPageSize(body);
    page->setDocumentMargin(0);
    const int pages = std::max(1, page->pageCount());

    QFont footerFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    footerFont.setPointSizeF(kFooterPoints);
    const QString fileName = frame_.Document().title;
    for (int index = 0; index < pages; ++index) {
        if (index > 0) {
            device.newPage();
        }
        painter.save();
        const QRectF view(0, index * body.height(), body.width(), body.height());
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        page->documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(QFont(footerFont, &device));
        painter.setPen(Qt::darkGray);
        const QRectF footer(0, area.height() - footerHeight * 0.6, area.width(),
                            footerHeight * 0.6);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, fileName);
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 of %2").arg(index + 1).arg(pages));
    }
    return painter.end();
}
