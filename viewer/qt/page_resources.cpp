/*
 * Decodes the data: addresses in a page and turns bytes into the answer for a resource request,
 * with a transparent pixel where no picture can be made.
 */
#include "viewer/qt/page_resources.h"

#include <QTextDocument>

bool PageResources::IsDataAddress(const QUrl& url) {
    return url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
}

bool PageResources::IsPartAddress(const QUrl& url) {
    return url.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0;
}

// data:[<type>][;base64],<data> (RFC 2397).
std::optional<QByteArray> PageResources::DataBytes(const QUrl& url) {
    if (!IsDataAddress(url)) {
        return std::nullopt;
    }
    const QByteArray text = url.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = text.indexOf(',');
    // Measured before decoding: base64 spends 4 characters on 3 bytes, so 16 MiB allows 22369621
    // characters, plus 4 for the comma and padding.
    if (comma < 0 || text.size() - comma > kMaxDataBytes * 4 / 3 + 4) {
        return std::nullopt;
    }
    const QByteArray header = QByteArray::fromPercentEncoding(text.left(comma)).toLower();
    const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    if (!header.endsWith(";base64")) {
        return payload;
    }
    // Strict decoding: one foreign character rejects the whole payload, though blanks around it
    // are trimmed first.
    auto decoded =
        QByteArray::fromBase64Encoding(payload.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return std::move(decoded.decoded);
}

QVariant PageResources::Answer(int type, const QByteArray& bytes) {
    if (type != QTextDocument::ImageResource) {
        return QVariant(bytes);
    }
    QImage image;
    if (!bytes.isEmpty()) {
        image.loadFromData(bytes);
    }
    // Bytes that are no readable image leave it null, just as empty ones do.
    return QVariant(image.isNull() ? Placeholder() : image);
}

QImage PageResources::Placeholder() {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}
