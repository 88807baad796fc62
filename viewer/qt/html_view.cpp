#include "viewer/qt/html_view.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QImageReader>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include "viewer/link_check.h"
#include "viewer/qt/page_resources.h"
#include "viewer/qt/viewer_fonts.h"

namespace {

// A remote image larger than this is dropped rather than held in memory.
constexpr qint64 kMaxFetchedBytes = 16 * 1024 * 1024;

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Links the desktop may open once the user has confirmed them.
bool IsOpenableLink(const QUrl& url) {
    return IsWebAddress(url) ||
           url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0;
}

bool IsPartReference(const QUrl& url) {
    return PageResources::IsPartAddress(url);
}

// What stands for a picture past the page's budget: a small framed box with a cross, the same
// one for every such picture.
QPixmap Placeholder() {
    static const QPixmap placeholder = [] {
        constexpr int kSide = 32;
        QPixmap box(kSide, kSide);
        box.fill(QColor(0xEE, 0xEE, 0xEE));
        QPainter painter(&box);
        painter.setPen(QColor(0x99, 0x99, 0x99));
        painter.drawRect(0, 0, kSide - 1, kSide - 1);
        painter.drawLine(0, 0, kSide - 1, kSide - 1);
        painter.drawLine(0, kSide - 1, kSide - 1, 0);
        return box;
    }();
    return placeholder;
}

}  // namespace

HtmlView::HtmlView(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("renderedView"));
    setAccessibleName(QStringLiteral("Rendered message"));
    // Links are only followed after a question, never inside the view.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlView::OnAnchorClicked);
    connect(this, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
            [this](const QUrl& url) { emit linkHovered(LinkDescription(url)); });
    setFont(ViewerFonts::WithFallbacks(font()));
}

QString HtmlView::LinkDescription(const QUrl& url) const {
    if (url.isEmpty()) {
        return {};
    }
    const QString target = url.toDisplayString();
    if (misleading_.contains(url.toString())) {
        return QStringLiteral("\u26A0 The link text shows another address than it goes to: %1")
            .arg(target);
    }
    return target;
}

void HtmlView::MarkMisleadingLinks() {
    misleading_.clear();
    QTextDocument* page = document();
    // A link's text may be cut into fragments by its formats: the runs of one target are joined.
    struct Run {
        QString href;
        QString text;
        int start = 0;
        int end = 0;
    };
    QList<Run> runs;
    for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty()) {
                continue;
            }
            const QString href = format.anchorHref();
            if (!runs.isEmpty() && runs.last().href == href &&
                runs.last().end == fragment.position()) {
                runs.last().text += fragment.text();
                runs.last().end = fragment.position() + fragment.length();
            } else {
                runs.append({href, fragment.text(), fragment.position(),
                             fragment.position() + fragment.length()});
            }
        }
    }
    for (const Run& run : std::as_const(runs)) {
        if (!LinkCheck::Misleading(run.text.toStdU16String(), run.href.toStdU16String())) {
            continue;
        }
        misleading_.insert(QUrl(run.href).toString());
        QTextCursor cursor(page);
        cursor.setPosition(run.start);
        cursor.setPosition(run.end, QTextCursor::KeepAnchor);
        QTextCharFormat mark;
        mark.setBackground(QColor(255, 221, 221));
        mark.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        mark.setUnderlineColor(Qt::red);
        mark.setToolTip(QStringLiteral("This link goes to %1, not to the address its text shows.")
                            .arg(QUrl(run.href).toDisplayString()));
        cursor.mergeCharFormat(mark);
    }
}

// The permission to load remote content is for the message: it lasts while the view shows the
// same page again (Text, then Rendered), and a different page starts blocked with nothing kept.
void HtmlView::ShowHtml(const QString& html) {
    if (html == html_ && page_ > 0) {
        // The same page again (Text, then Rendered): it is laid out already, and laying a
        // large page out again would hold the window as long as the first time did.
        return;
    }
    html_ = html;
    ++page_;
    pendingFetches_ = 0;
    blocked_.clear();
    fetched_.clear();
    pictures_.clear();
    pixelsShown_ = 0;
    remoteAllowed_ = false;
    // Setting a page keeps the images given to the last one; clearing drops them.
    document()->clear();
    setHtml(html);
    MarkMisleadingLinks();
    LoadEveryResource();
}

// The document asks for images while it lays out, which may be later or never for what is out
// of sight; asking for every one now tells at once whether the page wanted remote content.
void HtmlView::LoadEveryResource() {
    QTextDocument* page = document();
    for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                page->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
            }
        }
    }
}

QVariant HtmlView::loadResource(int type, const QUrl& name) {
    const bool picture = type == QTextDocument::ImageResource;
    if (IsPartReference(name)) {
        // A cid: address is the Content-ID, %-escaped where it needs to be; what follows it
        // (cid:pic?1, cid:pic#2) makes another address of the same part, which shares its
        // picture.
        const QString contentId = name.path(QUrl::FullyDecoded);
        const auto load = [this, &contentId] {
            return partLoader_ ? partLoader_(contentId) : QByteArray();
        };
        return picture ? Picture(QStringLiteral("cid:") + contentId, load) : QVariant(load());
    }
    QByteArray bytes;
    if (const auto data = PageResources::DataBytes(name)) {
        bytes = *data;
    } else if (!name.isEmpty() && !blocked_.contains(name)) {
        // Whatever else the page names (a file, a relative name, any address) stays outside.
        const bool first = blocked_.isEmpty();
        blocked_.insert(name);
        if (first) {
            emit remoteContentBlocked();
        }
    }
    if (const auto fetched = fetched_.constFind(name); fetched != fetched_.cend()) {
        bytes = *fetched;
    }
    return picture ? Picture(name.toString(), [&bytes] { return bytes; }) : QVariant(bytes);
}

// The page keeps what it is given for each address: a picture of its own for every one, were
// it given the bytes. The picture given here is shared by every address of the key.
QVariant HtmlView::Picture(const QString& key, const std::function<QByteArray()>& bytes) {
    if (const auto found = pictures_.constFind(key); found != pictures_.cend()) {
        return *found;
    }
    const QByteArray encoded = bytes();
    // No bytes yet (a blocked address, which may be fetched later): nothing is kept.
    if (encoded.isEmpty()) {
        return QVariant(PageResources::Placeholder());
    }
    const QPixmap decoded = DecodedWithinBudget(encoded);
    const QVariant answer =
        decoded.isNull() ? QVariant(PageResources::Placeholder()) : QVariant(decoded);
    pictures_.insert(key, answer);
    return answer;
}

// The size is read from the picture's header before anything is decoded, so a picture that
// does not fit costs nothing.
QPixmap HtmlView::DecodedWithinBudget(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return {};
    }
    const qint64 pixels = qint64{size.width()} * size.height();
    if (pixels > pixelBudget_ - pixelsShown_) {
        return Placeholder();
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    pixelsShown_ += pixels;
    return QPixmap::fromImage(std::move(image));
}

void HtmlView::AllowRemoteContent() {
    if (remoteAllowed_) {
        return;
    }
    remoteAllowed_ = true;
    FetchBlocked();
}

void HtmlView::FetchBlocked() {
    if (network_ == nullptr) {
        network_ = new QNetworkAccessManager(this);
        network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    const int page = page_;
    for (const QUrl& url : std::as_const(blocked_)) {
        if (!IsWebAddress(url)) {
            continue;
        }
        ++pendingFetches_;
        QNetworkReply* reply = network_->get(QNetworkRequest(url));
        connect(reply, &QNetworkReply::finished, this, [this, reply, url, page] {
            reply->deleteLater();
            if (page != page_) {
                return;
            }
            const QByteArray data = reply->read(kMaxFetchedBytes + 1);
            if (reply->error() == QNetworkReply::NoError && data.size() <= kMaxFetchedBytes) {
                fetched_.insert(url, data);
            }
            if (--pendingFetches_ == 0) {
                ShowFetched();
            }
        });
    }
}

// The page is laid out again with the fetched images as its own resources, which share the
// page's budget with the message's own.
void HtmlView::ShowFetched() {
    const int scroll = verticalScrollBar()->value();
    setHtml(html_);
    MarkMisleadingLinks();
    for (auto it = fetched_.cbegin(); it != fetched_.cend(); ++it) {
        const QByteArray& fetched = it.value();
        document()->addResource(QTextDocument::ImageResource, it.key(),
                                Picture(it.key().toString(), [&fetched] { return fetched; }));
    }
    document()->markContentsDirty(0, document()->characterCount());
    verticalScrollBar()->setValue(scroll);
}

void HtmlView::OnAnchorClicked(const QUrl& url) {
    if (!IsOpenableLink(url)) {
        QMessageBox::information(
            this, QStringLiteral("Quorlen"),
            QStringLiteral("This link cannot be opened:\n%1").arg(url.toDisplayString()));
        return;
    }
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Open Link"),
        QStringLiteral("Open this address in your browser?\n\n%1").arg(url.toDisplayString()));
    if (answer == QMessageBox::Yes) {
        QDesktopServices::openUrl(url);
    }
}
