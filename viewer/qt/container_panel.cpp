/*
 * Shows what a scan of the message's containers found: a coloured statement, cards for calendar
 * items and contacts, cards of inner files with Save buttons, and the text of contained content.
 * Show with bytes keeps them, scans, and hands the findings to the other Show, which rebuilds the
 * panel. DecryptWithKey scans the kept bytes again with the user's key and takes the same path.
 * fileLists_ holds the inner files, and a Save button knows its file only by two indexes into it.
 * Message text is escaped before it goes into a rich-text card.
 */
#include "viewer/qt/container_panel.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "containers/contained_message.h"
#include "containers/message_statement.h"
#include "viewer/qt/smime_key_dialog.h"

namespace {

using quorlen::containers::CalendarItem;
using quorlen::containers::CalendarPerson;
using quorlen::containers::ContactCard;
using quorlen::containers::SecurityReport;

QString Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// "Tuesday, 5 January 2027 15:00:00 CET" in the user's locale and zone; the time as written
// when it has no moment (a date, a floating time) or does not read.
QString WhenText(const std::string& local, const std::string& written) {
    const QDateTime moment = QDateTime::fromString(QString::fromStdString(local), Qt::ISODate);
    if (!moment.isValid()) {
        return Escaped(written);
    }
    // A local value with an offset, such as 2027-01-05T14:00:00Z, is moved to the user's zone,
    // 15:00 in CET, before the locale formats it.
    return QLocale().toString(moment.toLocalTime(), QLocale::LongFormat).toHtmlEscaped();
}

// `value` goes in as HTML, so the caller must have escaped it; only the caption is escaped here.
// An empty value gives no row at all, which lets the card builders pass absent fields without
// testing them.
QString Row(const QString& caption, const QString& value) {
    return value.isEmpty() ? QString()
                           : QStringLiteral("<tr><td><b>%1</b>&nbsp;</td><td>%2</td></tr>")
                                 .arg(caption.toHtmlEscaped(), value);
}

QString MethodTitle(const std::string& method) {
    if (method == "REQUEST") {
        return QStringLiteral("Invitation");
    }
    if (method == "CANCEL") {
        return QStringLiteral("Cancelled");
    }
    if (method == "REPLY") {
        return QStringLiteral("Reply");
    }
    if (method == "COUNTER") {
        return QStringLiteral("Counter-proposal");
    }
    return QStringLiteral("Calendar item");
}

QString StatusWords(const std::string& status) {
    if (status == "ACCEPTED") {
        return QStringLiteral("accepted");
    }
    if (status == "DECLINED") {
        return QStringLiteral("declined");
    }
    if (status == "TENTATIVE") {
        return QStringLiteral("tentative");
    }
    if (status == "DELEGATED") {
        return QStringLiteral("delegated");
    }
    // An unknown status is passed on in lower case, COMPLETED as completed, so the result can hold
    // message text and the caller has to escape it.
    return status.empty() || status == "NEEDS-ACTION" ? QStringLiteral("no answer yet")
                                                      : QString::fromStdString(status).toLower();
}

// Escapes each value before joining, so the line breaks stay markup while the values do not. No
// values give an empty string, and Row then drops the line.
QString Joined(const std::vector<std::string>& values) {
    QStringList escaped;
    for (const std::string& value : values) {
        escaped << Escaped(value);
    }
    return escaped.join(QStringLiteral("<br>"));
}

const char* ToneStyle(ContainerPanel::Tone tone) {
    switch (tone) {
        case ContainerPanel::Tone::Good:
            return "QLabel { background: #e3f4e1; color: #1d4d1a; padding: 6px; }";
        case ContainerPanel::Tone::Caution:
            return "QLabel { background: #fdf3d8; color: #5c4300; padding: 6px; }";
        case ContainerPanel::Tone::Bad:
            return "QLabel { background: #fbe1df; color: #7a1712; padding: 6px; }";
        case ContainerPanel::Tone::Plain:
            break;
    }
    return "QLabel { background: #e8eef7; color: #1b2f4d; padding: 6px; }";
}

}  // namespace

ContainerPanel::ContainerPanel(QWidget* parent) : QFrame(parent) {
    askKey = [this]() -> std::optional<quorlen::containers::SmimeReader::DecryptionKey> {
        SmimeKeyDialog dialog(this);
        if (dialog.exec() != QDialog::Accepted || dialog.KeyFile()->text().isEmpty()) {
            return std::nullopt;
        }
        quorlen::containers::SmimeReader::DecryptionKey key;
        key.keyFile = QFile::encodeName(dialog.KeyFile()->text()).toStdString();
        key.password = dialog.TakePassword();
        return key;
    };
    askSavePath = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save the file"), suggested);
    };
    setObjectName(QStringLiteral("containerPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    statement_ = new QLabel(this);
    statement_->setObjectName(QStringLiteral("securityStatement"));
    statement_->setWordWrap(true);
    // A summary or a certificate's name is the sender's text, never markup.
    statement_->setTextFormat(Qt::PlainText);
    statement_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(statement_);
    decrypt_ = new QPushButton(QStringLiteral("Decrypt with Key…"), this);
    decrypt_->setObjectName(QStringLiteral("decryptWithKey"));
    decrypt_->hide();
    connect(decrypt_, &QPushButton::clicked, this, [this] { DecryptWithKey(); });
    layout->addWidget(decrypt_, 0, Qt::AlignLeft);
    // The cards have a layout of their own, so ClearCards can empty it without touching the
    // statement, the Decrypt button or the contained text.
    cards_ = new QVBoxLayout;
    cards_->setSpacing(4);
    layout->addLayout(cards_);
    contained_ = new QPlainTextEdit(this);
    contained_->setObjectName(QStringLiteral("containedText"));
    contained_->setReadOnly(true);
    contained_->setMaximumHeight(220);
    layout->addWidget(contained_);
    hide();
}

// Picks the tone of the statement. A bad signature is Bad whatever its chain; a good one is Good
// only with the chain "trusted", otherwise Caution. Another non-empty result is Caution too, and a
// report with no signature result is Plain.
ContainerPanel::Tone ContainerPanel::ToneOf(const SecurityReport& report) {
    if (report.signature == "bad") {
        return Tone::Bad;
    }
    if (report.signature == "good") {
        return report.chain == "trusted" ? Tone::Good : Tone::Caution;
    }
    return report.signature.empty() ? Tone::Plain : Tone::Caution;
}

QString ContainerPanel::CalendarHtml(const CalendarItem& item) {
    QString rows;
    rows += Row(QStringLiteral("When"),
                WhenText(item.startLocal, item.start) +
                    (item.end.empty() ? QString()
                                      : QStringLiteral(" – ") + WhenText(item.endLocal, item.end)));
    // The When row shows the user's time where it can, so the sender's own time and zone are added
    // when a zone was given.
    if (!item.zone.empty()) {
        rows += Row(QStringLiteral("As written"), Escaped(item.start) + QStringLiteral(" (") +
                                                      Escaped(item.zone) + QStringLiteral(")"));
    }
    rows += Row(QStringLiteral("Where"), Escaped(item.location));
    rows += Row(QStringLiteral("Repeats"), Escaped(item.recurrence));
    rows += Row(QStringLiteral("Organizer"), Escaped(item.organizer.Display()));
    QStringList attendees;
    for (const CalendarPerson& attendee : item.attendees) {
        attendees << Escaped(attendee.Display()) + QStringLiteral(" — ") +
                         StatusWords(attendee.status).toHtmlEscaped();
    }
    rows += Row(QStringLiteral("Attendees"), attendees.join(QStringLiteral("<br>")));
    // One arg call with three strings replaces them in a single pass, so a summary containing %3
    // is shown as it stands; chained calls would put the rows into it.
    return QStringLiteral("<b>%1: %2</b><table>%3</table>")
        .arg(MethodTitle(item.method), Escaped(item.summary.empty() ? "(no title)" : item.summary),
             rows);
}

QString ContainerPanel::ContactHtml(const ContactCard& card) {
    QString rows;
    // With one part empty the sum is just the other one; the comma comes in only when both exist,
    // as in "Engineer, Sales".
    const std::string role = card.title.empty() || card.organization.empty()
                                 ? card.title + card.organization
                                 : card.title + ", " + card.organization;
    rows += Row(QStringLiteral("Work"), Escaped(role));
    rows += Row(QStringLiteral("E-mail"), Joined(card.emails));
    rows += Row(QStringLiteral("Phone"), Joined(card.phones));
    rows += Row(QStringLiteral("Address"), Joined(card.addresses));
    rows += Row(QStringLiteral("Web"), Escaped(card.url));
    rows += Row(QStringLiteral("Birthday"), Escaped(card.birthday));
    rows += Row(QStringLiteral("Note"), Escaped(card.note).replace('\n', QStringLiteral("<br>")));
    return QStringLiteral("<b>Contact: %1</b><table>%2</table>")
        .arg(Escaped(card.name.empty() ? "(no name)" : card.name), rows);
}

void ContainerPanel::Show(std::string_view messageBytes, bool outlookItem) {
    // Kept for DecryptWithKey, which has to scan the same message again.
    bytes_ = messageBytes;
    outlookItem_ = outlookItem;
    const quorlen::containers::SmimeReader reader;
    const quorlen::containers::OpenPgpReader openPgp;
    Show(quorlen::containers::ContainerScan(reader, &openPgp).Scan(messageBytes), outlookItem);
}

// Asks for a key and scans the kept bytes once more with it. A cancelled dialog leaves the panel
// untouched; a key that does not fit still rebuilds it, and the button is offered again while the
// S/MIME report stays encrypted. The reader is local, so each try asks for the key anew. True
// means the report now says decrypted.
bool ContainerPanel::DecryptWithKey() {
    std::optional<quorlen::containers::SmimeReader::DecryptionKey> key = askKey();
    if (!key) {
        return false;
    }
    quorlen::containers::SmimeReader reader;
    reader.SetDecryptionKey(std::move(*key));  // overwritten when the reader goes
    const quorlen::containers::OpenPgpReader openPgp;
    const quorlen::containers::ContainerFindings findings =
        quorlen::containers::ContainerScan(reader, &openPgp).Scan(bytes_);
    Show(findings, outlookItem_);
    return findings.security && findings.security->decrypted;
}

// Rebuilds the whole panel from one set of findings. It leaves bytes_ and outlookItem_ alone, so
// DecryptWithKey goes back to the last message given as bytes.
void ContainerPanel::Show(const quorlen::containers::ContainerFindings& findings,
                          bool outlookItem) {
    // Old cards go first: their Save buttons carry indexes into fileLists_, which is filled anew
    // further down.
    ClearCards();
    // The same words quorlen-dump prints above --text.
    const std::string statement = quorlen::containers::MessageStatement::Of(findings, outlookItem);
    if (!statement.empty()) {
        statement_->setText(QString::fromStdString(statement));
        statement_->setStyleSheet(QString::fromLatin1(
            ToneStyle(findings.security ? ToneOf(*findings.security) : Tone::Plain)));
        statement_->show();
    } else {
        statement_->clear();
        statement_->hide();
    }
    for (const CalendarItem& item : findings.calendars) {
        AddCard(CalendarHtml(item));
    }
    for (const ContactCard& card : findings.cards) {
        AddCard(ContactHtml(card));
    }
    fileLists_.clear();
    for (const quorlen::containers::FoundTnef& found : findings.tnef) {
        FileList list;
        list.title = QStringLiteral("<b>Outlook message (%1)</b>")
                         .arg(Escaped(found.partName.empty() ? "winmail.dat" : found.partName));
        if (!found.content.subject.empty()) {
            list.title += QStringLiteral(": ") + Escaped(found.content.subject);
        }
        if (found.content.truncated) {
            list.title += QStringLiteral(" (cut off: the rest could not be read)");
        }
        for (const quorlen::containers::TnefFile& file : found.content.files) {
            list.files.push_back({file.name, file.bytes});
        }
        fileLists_.push_back(std::move(list));
    }
    for (const quorlen::containers::FoundOutlook& found : findings.outlook) {
        FileList list;
        const auto& item = found.message;
        list.title = QStringLiteral("<b>Outlook item (%1)</b>: %2")
                         .arg(Escaped(found.partName), Escaped(item.subject));
        if (!item.senderAddress.empty() || !item.senderName.empty()) {
            list.title +=
                QStringLiteral(" — from ") +
                Escaped(CalendarPerson{item.senderName, item.senderAddress, "", ""}.Display());
        }
        for (const quorlen::containers::OutlookFile& file : item.files) {
            list.files.push_back({file.name, file.bytes});
        }
        fileLists_.push_back(std::move(list));
    }
    // Runs after both loops, so an index counts through both kinds: with one TNEF part and two
    // Outlook items, the items are containers 1 and 2.
    for (size_t i = 0; i < fileLists_.size(); ++i) {
        AddFilesCard(i, fileLists_[i]);
    }
    contained_->clear();
    contained_->hide();
    if (findings.content) {
        quorlen::containers::ContainedMessage message(*findings.content);
        const std::u16string text = message.TextBody();
        if (!text.empty()) {
            contained_->setPlainText(QString::fromStdU16String(text));
            contained_->show();
        }
    }
    // Only S/MIME takes a key from a file; OpenPGP keys live in the user's keyring.
    decrypt_->setVisible(findings.security && findings.security->kind == "smime" &&
                         findings.security->encrypted && !findings.security->decrypted);
    // An Outlook item is enough by itself, even with the empty findings CChildFrame passes for a
    // message it does not scan.
    setVisible(outlookItem || findings.security || !findings.calendars.empty() ||
               !findings.cards.empty() || !findings.tnef.empty() || !findings.outlook.empty());
}

// Makes a name from the message into a single path component to suggest in the save dialog.
// Slashes, backslashes and control characters become underscores, so ../a.txt gives .._a.txt and
// does not lead to another folder. After trimming, an empty name, "." and ".." become
// "attachment", as none of them can name a file.
QString ContainerPanel::SafeFileName(const std::string& name) {
    QString safe;
    for (const QChar c : QString::fromStdString(name)) {
        safe += c == u'/' || c == u'\\' || c.category() == QChar::Other_Control ? u'_' : c;
    }
    safe = safe.trimmed();
    if (safe.isEmpty() || safe == u'.' || safe == QStringLiteral("..")) {
        return QStringLiteral("attachment");
    }
    return safe;
}

bool ContainerPanel::SaveInnerFile(size_t container, size_t file) {
    // The indexes come from a button made earlier, so both are checked against the present lists.
    if (container >= fileLists_.size() || file >= fileLists_[container].files.size()) {
        return false;
    }
    const InnerFile& inner = fileLists_[container].files[file];
    const QString path = askSavePath(SafeFileName(inner.name));
    if (path.isEmpty()) {
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed or
    // short write leaves an existing file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(inner.bytes.data(), static_cast<qint64>(inner.bytes.size())) !=
            static_cast<qint64>(inner.bytes.size())) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

void ContainerPanel::AddFilesCard(size_t index, const FileList& list) {
    const size_t count = list.files.size();
    // The count is put into the literal before the title is joined on, so a %1 in the sender's
    // part name or subject is not taken for a placeholder.
    const QString title =
        list.title + QStringLiteral(" — %1 %2")
                         .arg(count)
                         .arg(count == 1 ? QStringLiteral("file") : QStringLiteral("files"));
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("containerFiles"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(8, 6, 8, 6);
    auto* heading = new QLabel(title, card);
    heading->setTextFormat(Qt::RichText);
    heading->setWordWrap(true);
    rows->addWidget(heading);
    for (size_t i = 0; i < count; ++i) {
        auto* row = new QHBoxLayout;
        const QString name = QString::fromStdString(list.files[i].name);
        auto* label = new QLabel(card);
        // The name is put in unescaped, so the format is fixed; by default QLabel would guess
        // whether the text is rich.
        label->setTextFormat(Qt::PlainText);
        label->setText(
            name + QStringLiteral(" (") +
            QLocale().formattedDataSize(static_cast<qint64>(list.files[i].bytes.size())) +
            QStringLiteral(")"));
        row->addWidget(label);
        auto* save = new QPushButton(QStringLiteral("Save…"), card);
        save->setObjectName(QStringLiteral("innerSave"));
        connect(save, &QPushButton::clicked, this, [this, index, i] { SaveInnerFile(index, i); });
        row->addWidget(save);
        row->addStretch(1);
        rows->addLayout(row);
    }
    cards_->addWidget(card);
}

int ContainerPanel::CardCount() const {
    return cards_->count();
}

// Null for an index out of range and also for a card of files, which is a QFrame and not a QLabel,
// so a caller counting up to CardCount has to expect nulls.
QLabel* ContainerPanel::Card(int index) const {
    QLayoutItem* item = cards_->itemAt(index);
    return item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

// takeAt only detaches the item; the widget still belongs to the panel and must be deleted too, or
// the old card would stay on screen. Deletion is immediate, so this must not run from a card's own
// Save click. The Decrypt button lies outside cards_, so its click may lead here.
void ContainerPanel::ClearCards() {
    while (QLayoutItem* item = cards_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// `html` is shown as markup, so message text in it must already be escaped, as CalendarHtml and
// ContactHtml do.
QLabel* ContainerPanel::AddCard(const QString& html) {
    auto* card = new QLabel(this);
    card->setObjectName(QStringLiteral("containerCard"));
    card->setTextFormat(Qt::RichText);
    card->setText(html);
    card->setWordWrap(true);
    card->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->setFrameShape(QFrame::StyledPanel);
    card->setStyleSheet(QStringLiteral("QLabel { background: palette(base); padding: 6px; }"));
    cards_->addWidget(card);
    return card;
}
