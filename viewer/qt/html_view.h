// The rendered view of the HTML body: a page without scripts and without remote content.
#pragma once

#include <functional>

#include <QByteArray>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

class QNetworkAccessManager;

class HtmlView : public QTextBrowser {
    Q_OBJECT

  public:
    // The decoded bytes of the message's part with a Content-ID; empty when there is none.
    using PartLoader = std::function<QByteArray(const QString& contentId)>;

    explicit HtmlView(QWidget* parent = nullptr);

    // Where cid: addresses are answered from: the parts of the message the page belongs to.
    void SetPartLoader(PartLoader loader) { partLoader_ = std::move(loader); }

    // The pixels the pictures of one page may take once decoded, over all of them (32 bits
    // each: 128 MB). A part is decoded once however many addresses name it; a picture that
    // would go past what is left shows as a placeholder.
    static constexpr qint64 kMaxPagePixels = qint64{32} << 20;
    void SetPixelBudget(qint64 pixels) { pixelBudget_ = pixels; }
    // The pixels the pictures of the page shown take.
    qint64 PixelsShown() const { return pixelsShown_; }

    // Shows a page; a new one has its remote content blocked until AllowRemoteContent.
    void ShowHtml(const QString& html);
    // Fetches the page's blocked http and https images once and shows the page with them; the
    // permission lasts until a different page is shown.
    void AllowRemoteContent();
    bool RemoteContentAllowed() const { return remoteAllowed_; }
    // The addresses the page asked for and did not get.
    const QSet<QUrl>& BlockedResources() const { return blocked_; }

    // Nothing is read from outside the message: no file, no network, no other scheme. A cid:
    // address gets its part's picture, a data: address the picture it carries; anything else
    // an empty picture, since a document that gets no picture reads the name as a file.
    QVariant loadResource(int type, const QUrl& name) override;

    // The targets of the page's links whose text shows another address.
    const QSet<QString>& MisleadingLinks() const { return misleading_; }
    // What the status bar says of a link: its target, and a warning where its text shows
    // another address; empty for no link.
    QString LinkDescription(const QUrl& url) const;

  signals:
    // Sent once a page has asked for content that was refused.
    void remoteContentBlocked();
    // The pointer is over a link (the text to show of it), or has left it (an empty text).
    void linkHovered(const QString& description);

  private:
    void LoadEveryResource();
    // Marks the links whose text shows another address than their target.
    void MarkMisleadingLinks();
    // The picture for the address `key` (every address of one part shares one key), decoded
    // once for the page from `bytes`; the one-pixel stand-in when there are no bytes.
    QVariant Picture(const QString& key, const std::function<QByteArray()>& bytes);
    // `bytes` decoded, when the picture fits in what is left of the budget; the placeholder
    // when it does not; a null picture when the bytes are no picture.
    QPixmap DecodedWithinBudget(const QByteArray& bytes);
    void OnAnchorClicked(const QUrl& url);
    void FetchBlocked();
    void ShowFetched();

    QString html_;
    QSet<QUrl> blocked_;
    QSet<QString> misleading_;
    QHash<QUrl, QByteArray> fetched_;
    bool remoteAllowed_ = false;
    int pendingFetches_ = 0;
    // Counts the pages shown, so that a late answer for an earlier page is dropped.
    int page_ = 0;
    QNetworkAccessManager* network_ = nullptr;
    PartLoader partLoader_;
    QHash<QString, QVariant> pictures_;
    qint64 pixelBudget_ = kMaxPagePixels;
    qint64 pixelsShown_ = 0;
};
