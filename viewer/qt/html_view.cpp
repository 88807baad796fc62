#include "viewer/qt/html_view.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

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
    return url.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0;
}

bool IsInlineReference(const QUrl& url) {
    return IsPartReference(url) ||
           url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
}

}  // namespace

HtmlView::HtmlView(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("renderedView"));
    setAccessibleName(QStringLiteral("Rendered message"));
    // Links are only followed after a question, never inside the view.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlView::OnAnchorClicked);
}

// The permission to load remote content is for the message: it lasts while the view shows the
// same page again (Text, then Rendered), and a different page starts blocked with nothing kept.
void HtmlView::ShowHtml(const QString& html) {
    if (remoteAllowed_ && html == html_) {
        ShowFetched();
        return;
    }
    html_ = html;
    ++page_;
    pendingFetches_ = 0;
    blocked_.clear();
    fetched_.clear();
    remoteAllowed_ = false;
    // Setting a page keeps the images given to the last one; clearing drops them.
    document()->clear();
    setHtml(html);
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

QVariant HtmlView::loadResource(int /*type*/, const QUrl& name) {
    if (IsPartReference(name) && partLoader_) {
        // A cid: address is the Content-ID, %-escaped where it needs to be.
        return QVariant(partLoader_(name.path(QUrl::FullyDecoded)));
    }
    // Parts of the message itself (cid:) and inline data are not outside content: they are
    // answered empty too, but the bar is not about them.
    if (!name.isEmpty() && !IsInlineReference(name) && !blocked_.contains(name)) {
        const bool first = blocked_.isEmpty();
        blocked_.insert(name);
        if (first) {
            emit remoteContentBlocked();
        }
    }
    return QVariant(QByteArray());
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

// The page is laid out again with the fetched images as its own resources.
void HtmlView::ShowFetched() {
    const int scroll = verticalScrollBar()->value();
    setHtml(html_);
    for (auto it = fetched_.cbegin(); it != fetched_.cend(); ++it) {
        document()->addResource(QTextDocument::ImageResource, it.key(), it.value());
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
