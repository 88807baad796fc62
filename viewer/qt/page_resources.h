// The answers a page document gets when it asks for a picture or a style sheet. Only what the
// message carries (cid: parts, data: addresses) becomes a picture; anything else is answered
// with an empty picture, never with nothing, since a document that gets nothing goes on to read
// the name as a file.
#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QUrl>
#include <QVariant>

class PageResources {
  public:
    // A data: address larger than this is not decoded.
    static constexpr qsizetype kMaxDataBytes = 16 * 1024 * 1024;

    // The bytes a data: address carries (base64 or %-escaped); nothing for any other address,
    // or for one too large or malformed.
    static std::optional<QByteArray> DataBytes(const QUrl& url);
    static bool IsDataAddress(const QUrl& url);
    static bool IsPartAddress(const QUrl& url);

    // The answer for a request of `type` (a QTextDocument resource type) whose bytes are
    // `bytes`: a picture for an image request (an empty one where the bytes are none), the
    // bytes for anything else.
    static QVariant Answer(int type, const QByteArray& bytes);
    // A transparent one-pixel picture: the stand-in for what is not shown.
    static QImage Placeholder();
};
