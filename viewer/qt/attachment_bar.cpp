/*
 * Shows a message's attachments as a row of entries, built a page at a time, and turns clicks,
 * double clicks and drags on them into signals for others to act on. Show() drops the old row,
 * takes the new message and its count, and calls ShowMore(), which the button at the row's end
 * calls again for the next page. entries_ also marks the position reached, so entry i must stand
 * for attachment i. message_ is a bare pointer, so the message must live as long as paging can go
 * on.
 */
#include "viewer/qt/attachment_bar.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "mail/attachment_extractor.h"

namespace {

// An entry passes a press and a far enough move on as a drag.
class EntryWidget : public QFrame {
  public:
    // Raises the bar's signals rather than its own, so it needs no Q_OBJECT.
    EntryWidget(int index, AttachmentBar* bar) : QFrame(bar), index_(index), bar_(bar) {
        setFrameShape(QFrame::StyledPanel);
        setObjectName(QStringLiteral("attachmentEntry"));
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            pressed_ = event->position().toPoint();
        }
        QFrame::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // The distance is horizontal plus vertical travel from the press, so with a threshold of
        // 10 a move of 6 across and 4 down starts a drag.
        if ((event->buttons() & Qt::LeftButton) &&
            (event->position().toPoint() - pressed_).manhattanLength() >=
                QApplication::startDragDistance()) {
            emit bar_->dragRequested(index_, this);
            return;
        }
        QFrame::mouseMoveEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        emit bar_->openRequested(index_);
        event->accept();
    }

  private:
    int index_;
    AttachmentBar* bar_;
    QPoint pressed_;
};

}  // namespace

AttachmentBar::AttachmentBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("attachmentBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(3);
    auto* head = new QHBoxLayout;
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    saveAll_ = new QPushButton(QStringLiteral("Save All…"), this);
    saveAll_->setObjectName(QStringLiteral("attachmentSaveAll"));
    connect(saveAll_, &QPushButton::clicked, this, &AttachmentBar::saveAllRequested);
    head->addWidget(title_, 1);
    head->addWidget(saveAll_);
    layout->addLayout(head);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget(scroll);
    auto* row = new QHBoxLayout(list_);
    row->setContentsMargins(0, 0, 0, 0);
    more_ = new QPushButton(list_);
    more_->setObjectName(QStringLiteral("attachmentMore"));
    connect(more_, &QPushButton::clicked, this, &AttachmentBar::ShowMore);
    row->addWidget(more_);
    // Takes up the space left over, keeping the entries and the button to the left.
    row->addStretch(1);
    scroll->setWidget(list_);
    layout->addWidget(scroll);
    hide();
}

QIcon AttachmentBar::TypeIcon(const QString& type, const QString& name) {
    // A session without a desktop names no theme; Adwaita's type icons stand in for one.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    }
    const QMimeDatabase types;
    // Drops the parameters, so text/plain; charset=utf-8 is looked up as text/plain.
    QMimeType mime = types.mimeTypeForName(type.section(QLatin1Char(';'), 0, 0).trimmed());
    // An unknown type or the catch-all application/octet-stream says little, so the extension
    // decides: such a part named report.pdf gets the PDF icon. MatchExtension goes by the name
    // alone and needs no file on disk.
    if (!mime.isValid() || mime.isDefault()) {
        mime = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    }
    // The icon falls back in steps: the exact type, its generic kind, plain text, and last the
    // style's own file icon.
    const QIcon generic = QIcon::fromTheme(mime.genericIconName(),
                                           QIcon::fromTheme(QStringLiteral("text-x-generic")));
    const QIcon icon = QIcon::fromTheme(mime.iconName(), generic);
    return icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileIcon) : icon;
}

QWidget* AttachmentBar::MakeEntry(int32_t index) {
    AttachmentSummary attachment;
    attachment.index = index;
    // If no summary comes back, the entry is still made from the defaults and the index, which
    // keeps entries_ in step with the attachment numbers.
    if (std::optional<AttachmentSummary> read = AttachmentSummary::At(*message_, index, false)) {
        attachment = std::move(*read);
    }
    auto* entry = new EntryWidget(index, this);
    const QString type = QString::fromStdU16String(attachment.type);
    // A nameless part shows the name a save gives it.
    const QString name =
        attachment.name.empty()
            ? QString::fromStdU16String(AttachmentExtractor::FileName(
                  {}, type.toStdString(), index, AttachmentExtractor::kMaxNameBytes))
            : QString::fromStdU16String(attachment.name);
    const QString size = QString::fromStdString(AttachmentSummary::ReadableSize(attachment.size));
    entry->setToolTip(QStringLiteral("%1\n%2, %3").arg(name, type, size));
    auto* layout = new QHBoxLayout(entry);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* icon = new QLabel(entry);
    icon->setPixmap(TypeIcon(type, name).pixmap(32, 32));
    // The label is markup, so the name is escaped; otherwise a < or & in it would be read as part
    // of the markup.
    auto* text = new QLabel(
        QStringLiteral("<b>%1</b><br><small>%2</small>").arg(name.toHtmlEscaped(), size), entry);
    text->setObjectName(QStringLiteral("attachmentLabel"));
    auto* open = new QToolButton(entry);
    open->setText(QStringLiteral("Open"));
    auto* save = new QToolButton(entry);
    save->setText(QStringLiteral("Save"));
    connect(open, &QToolButton::clicked, this, [this, index] { emit openRequested(index); });
    connect(save, &QToolButton::clicked, this, [this, index] { emit saveRequested(index); });
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addWidget(open);
    layout->addWidget(save);
    return entry;
}

void AttachmentBar::Show(CKV_Msg& message) {
    // Deleting a widget also takes it out of its layout. entries_ must be empty and count_ set
    // before ShowMore(), which starts at entries_.size().
    for (QWidget* entry : entries_) {
        delete entry;
    }
    entries_.clear();
    message_ = &message;
    count_ = static_cast<size_t>(AttachmentSummary::Count(message));
    ShowMore();
    title_->setText(count_ == 1 ? QStringLiteral("1 attachment")
                                : QStringLiteral("%1 attachments").arg(count_));
    saveAll_->setVisible(count_ > 0);
    setVisible(count_ > 0);
}

void AttachmentBar::ShowMore() {
    auto* row = static_cast<QHBoxLayout*>(list_->layout());
    // If a page held 20, 45 attachments would come as 20, 20 and 5, leaving 25, 5 and then 0. end
    // never passes count_, so the unsigned subtraction below cannot wrap.
    const size_t end = std::min(count_, entries_.size() + kEntriesPerPage);
    for (size_t i = entries_.size(); i < end; ++i) {
        QWidget* entry = MakeEntry(static_cast<int32_t>(i));
        // Each insertion moves the button along, so its position is looked up every time. The
        // layout also reparents the entry from the bar to list_.
        row->insertWidget(row->indexOf(more_), entry);
        entries_.push_back(entry);
    }
    const size_t rest = count_ - entries_.size();
    more_->setText(QStringLiteral("%1 more…").arg(rest));
    more_->setVisible(rest > 0);
}
