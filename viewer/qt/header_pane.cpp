/*
 * Turns a message's header summary into labels: a subject cut to the pane's width and rows for
 * sender, recipients and date, each hidden when empty. Show stores the summary, and the later
 * steps read it again: a resize cuts the subject anew, and a click on a folded list builds the
 * whole one. Mailboxes become rich text whose links carry a prefix, by which OnLink tells
 * unfolding a list from the address menu.
 */
#include "viewer/qt/header_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QUrl>
#include <QVBoxLayout>

#include "viewer/qt/viewer_fonts.h"

namespace {

// RecipientsHtml and MailboxHtml write these at the start of a link and OnLink tests for them, so
// both sides must use the same constants.
const char* const kMorePrefix = "more:";
const char* const kMailPrefix = "mailbox:";

// A header value may be megabytes long; the pane shows a line of it, so only the first bytes
// (cut at a character's start) are turned into text and laid out, and "…" says it goes on.
constexpr size_t kShownBytes = 4096;
constexpr size_t kTooltipBytes = 64 * 1024;

// Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back past them. With a
// limit of 4096 and a three-byte character starting at 4095, the byte at 4096 is a continuation;
// the cut moves to 4095 and the whole character is left out.
QString Text(const std::string& utf8, size_t most = kShownBytes) {
    if (utf8.size() <= most) {
        return QString::fromStdString(utf8);
    }
    size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(cut)) + QChar(0x2026);
}

QLabel* ValueLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                   Qt::LinksAccessibleByKeyboard);
    // An ignored width hint lets a long value wrap within the pane instead of forcing the window
    // wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

}  // namespace

HeaderPane::HeaderPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("headerPane"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(4);

    subject_ = new QLabel(this);
    subject_->setObjectName(QStringLiteral("headerSubject"));
    QFont large = ViewerFonts::WithFallbacks(font());
    large.setPointSizeF(large.pointSizeF() * 1.4);
    large.setBold(true);
    subject_->setFont(large);
    subject_->setTextFormat(Qt::PlainText);
    subject_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    subject_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(subject_);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);
    from_ = AddRow(grid, 0, QStringLiteral("From"), fromCaption_);
    to_ = AddRow(grid, 1, QStringLiteral("To"), toCaption_);
    cc_ = AddRow(grid, 2, QStringLiteral("Cc"), ccCaption_);
    date_ = AddRow(grid, 3, QStringLiteral("Date"), dateCaption_);
    // The date may be shown as the message wrote it, unescaped, so this label must not read it as
    // rich text like the other rows.
    date_->setTextFormat(Qt::PlainText);
    layout->addLayout(grid);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// Hands the caption back through the reference so that Show can hide it together with its value.
QLabel* HeaderPane::AddRow(QGridLayout* grid, int row, const QString& title, QLabel*& caption) {
    caption = new QLabel(title, this);
    caption->setForegroundRole(QPalette::PlaceholderText);
    caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QLabel* value = ValueLabel(this);
    value->setObjectName(QStringLiteral("header") + title);
    value->setFont(ViewerFonts::WithFallbacks(value->font()));
    connect(value, &QLabel::linkActivated, this, &HeaderPane::OnLink);
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

QString HeaderPane::LocalDate(const QString& written) {
    QDateTime when = QDateTime::fromString(written.simplified(), Qt::RFC2822Date);
    if (!when.isValid()) {
        // A comment after the zone ("+0100 (CET)") is no part of the date.
        when = QDateTime::fromString(written.section(QLatin1Char('('), 0, 0).simplified(),
                                     Qt::RFC2822Date);
    }
    if (!when.isValid()) {
        return {};
    }
    return QLocale().toString(when.toLocalTime(), QLocale::LongFormat);
}

// Name and address come from the message and are escaped for display. In the link the address is
// percent-encoded instead, so no quote in it can end the attribute; OnLink decodes it again.
QString HeaderPane::MailboxHtml(const Mailbox& mailbox) {
    const QString name = Text(mailbox.name).toHtmlEscaped();
    const QString address = Text(mailbox.address).toHtmlEscaped();
    if (address.isEmpty()) {
        return QStringLiteral("<b>%1</b>").arg(name);
    }
    // All three values go in with one arg call: the encoded address contains "%40" for its "@",
    // which a further arg call would take for a place marker.
    const QString link =
        QStringLiteral("<a href=\"%1%2\">%3</a>")
            .arg(QLatin1String(kMailPrefix),
                 QString::fromLatin1(QUrl::toPercentEncoding(Text(mailbox.address))), address);
    if (name.isEmpty()) {
        return link;
    }
    return QStringLiteral("<b>%1</b> &lt;%2&gt;").arg(name, link);
}

QString HeaderPane::RecipientsHtml(const std::vector<Mailbox>& list, int shown) {
    QStringList parts;
    const int count = static_cast<int>(list.size());
    // A list just one longer than `shown` is not folded, since "and 1 more" would save nothing.
    // With `shown` 5, six mailboxes all appear, while seven give five and "and 2 more". Passing
    // the list's own size shows everything.
    const int visible = count > shown + 1 ? shown : count;
    for (int i = 0; i < visible; ++i) {
        parts << MailboxHtml(list[static_cast<size_t>(i)]);
    }
    QString html = parts.join(QStringLiteral(", "));
    if (visible < count) {
        html += QStringLiteral(" <a href=\"%1\">and %2 more</a>")
                    .arg(QLatin1String(kMorePrefix))
                    .arg(count - visible);
    }
    return html;
}

void HeaderPane::Show(HeaderSummary summary) {
    summary_ = std::move(summary);
    // One byte past what the tooltip shows keeps its "…".
    if (summary_.subject.size() > kTooltipBytes + 1) {
        // This may split the last character, but Text then cuts at or before the last byte kept,
        // so the broken piece is not shown.
        summary_.subject.resize(kTooltipBytes + 1);
        summary_.subject.shrink_to_fit();
    }
    ElideSubject();
    subject_->setToolTip(Text(summary_.subject, kTooltipBytes));
    const auto fill = [](QLabel* caption, QLabel* value, const QString& html) {
        caption->setVisible(!html.isEmpty());
        value->setVisible(!html.isEmpty());
        value->setText(html);
    };
    fill(fromCaption_, from_, RecipientsHtml(summary_.from, kFoldedRecipients));
    fill(toCaption_, to_, RecipientsHtml(summary_.to, kFoldedRecipients));
    fill(ccCaption_, cc_, RecipientsHtml(summary_.cc, kFoldedRecipients));
    const QString written = Text(summary_.date);
    const QString local = LocalDate(written);
    fill(dateCaption_, date_, local.isEmpty() ? written : local);
    date_->setText(local.isEmpty() ? written : local);
    date_->setToolTip(written);
}

// Starts from the stored subject, not from the label's text, so widening the pane brings back
// words cut earlier. The floor of 40 pixels leaves room for some text while the label has little
// or no width.
void HeaderPane::ElideSubject() {
    const QString subject = Text(summary_.subject);
    subject_->setText(subject_->fontMetrics().elidedText(
        subject.isEmpty() ? QStringLiteral("(no subject)") : subject, Qt::ElideRight,
        std::max(40, subject_->width())));
}

void HeaderPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ElideSubject();
}

void HeaderPane::OnLink(const QString& link) {
    if (link.startsWith(QLatin1String(kMorePrefix))) {
        // The whole list, in place of the folded one.
        auto* label = qobject_cast<QLabel*>(sender());
        // The sender tells which row was clicked, so this works only when called through a label's
        // signal. Any label other than Cc or From is taken as To. The row stays unfolded until the
        // next Show.
        const std::vector<Mailbox>& list = label == cc_     ? summary_.cc
                                           : label == from_ ? summary_.from
                                                            : summary_.to;
        label->setText(RecipientsHtml(list, static_cast<int>(list.size())));
        return;
    }
    if (!link.startsWith(QLatin1String(kMailPrefix))) {
        return;
    }
    const QString address =
        QUrl::fromPercentEncoding(link.mid(static_cast<int>(qstrlen(kMailPrefix))).toLatin1());
    // exec blocks until the menu closes, so the menu can live on the stack; the actions hold their
    // own copies of the address.
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy Address"), this,
                   [address] { QGuiApplication::clipboard()->setText(address); });
    menu.addAction(QStringLiteral("Write to %1").arg(address), this, [address] {
        // Building the URL from parts keeps the address a plain path: a "?" in it is encoded and
        // cannot begin a query that fills in other fields of the new mail.
        QUrl mail;
        mail.setScheme(QStringLiteral("mailto"));
        mail.setPath(address);
        QDesktopServices::openUrl(mail);
    });
    menu.exec(QCursor::pos());
}
