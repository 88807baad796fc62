#include "viewer/qt/quorlen_view.h"

#include <algorithm>

#include <QFont>
#include <QTextCursor>

#include "viewer/qt/large_text_view.h"
#include "viewer/qt/viewer_fonts.h"

CQuorlenView::CQuorlenView(CQuorlenDoc& document, StatusLine& status, ViewModeFlags& flags,
                           QWidget* parent)
    : QPlainTextEdit(parent), logic_(document, *this, status, flags) {
    // An edit view scrolls sideways rather than wrapping its lines.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // The message is read, not edited: what is printed or copied is what the file holds.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAccessibleName(QStringLiteral("Message text"));
    // Files dropped on the pane go on to the main window, which opens them.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
}

void CQuorlenView::SetText(std::u16string_view text) {
    rawLines_ = LongText();
    if (large_ != nullptr && text.size() > kLargeText) {
        ownedText_.assign(text);
        ShowLarge(LongText::OfWide(ownedText_));
        return;
    }
    LeaveLarge();
    setPlainText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

void CQuorlenView::TakeText(std::u16string&& text) {
    if (large_ == nullptr || text.size() <= kLargeText) {
        SetText(text);
        return;
    }
    rawLines_ = LongText();
    ownedText_ = std::move(text);
    ShowLarge(LongText::OfWide(ownedText_));
}

void CQuorlenView::SetStableText(std::u16string_view text) {
    if (large_ != nullptr && text.size() > kLargeText) {
        rawLines_ = LongText();
        ShowLarge(LongText::OfWide(text));
        ownedText_ = std::u16string();
        return;
    }
    SetText(text);
}

bool CQuorlenView::SetStableBytes(std::string_view bytes, uint32_t codePage) {
    if (!LongText::ReadsBytesIn(codePage) || (large_ == nullptr && bytes.size() > kLargeText)) {
        return false;
    }
    LongText lines = LongText::OfBytes(bytes, codePage);
    ownedText_ = std::u16string();
    if (bytes.size() > kLargeText) {
        rawLines_ = LongText();
        ShowLarge(std::move(lines));
        showsFileBytes_ = true;
        return true;
    }
    LeaveLarge();
    const std::u16string text = lines.Decode(0, lines.Size());
    setPlainText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    rawLines_ = std::move(lines);
    return true;
}

bool CQuorlenView::SetStableBodyBytes(std::string_view bytes, uint32_t codePage) {
    if (large_ == nullptr || bytes.size() <= kLargeText || !LongText::ReadsBytesIn(codePage)) {
        return false;
    }
    rawLines_ = LongText();
    ownedText_ = std::u16string();
    ShowLarge(LongText::OfBytes(bytes, codePage));
    return true;
}

bool CQuorlenView::SelectFileBytes(size_t offset, size_t length) {
    if (showsLarge_ && showsFileBytes_ && large_->Text().IsBytes()) {
        large_->SelectRange(offset, offset + length);
        return true;
    }
    if (!rawLines_.IsBytes()) {
        return false;
    }
    // The caret at the range's start, in the middle of the pane, the anchor at its end.
    QTextCursor cursor(document());
    cursor.setPosition(static_cast<int>(rawLines_.DecodedPosition(offset + length)));
    cursor.setPosition(static_cast<int>(rawLines_.DecodedPosition(offset)),
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    centerCursor();
    return true;
}

// The edit view gives up its copy, so that the text is held once.
void CQuorlenView::ShowLarge(LongText text) {
    clear();
    showsFileBytes_ = false;
    large_->SetText(std::move(text));
    const bool changed = !showsLarge_;
    showsLarge_ = true;
    ApplyFont();
    if (changed) {
        emit largeTextShown(true);
    }
}

void CQuorlenView::LeaveLarge() {
    if (!showsLarge_) {
        return;
    }
    showsLarge_ = false;
    large_->Clear();
    ownedText_ = std::u16string();
    emit largeTextShown(false);
}

QString CQuorlenView::ShownText() const {
    return showsLarge_ ? large_->ToPlainText() : toPlainText();
}

// The height is the font's pixel size. Qt picks glyphs by the text's own characters, so the
// character set needs no counterpart here.
void CQuorlenView::SetFont(int32_t height, int32_t weight, int32_t /*gdiCharset*/,
                           std::u16string_view face) {
    QFont font(QString::fromUtf16(face.data(), static_cast<qsizetype>(face.size())));
    font.setStyleHint(QFont::SansSerif);
    if (height > 0) {
        font.setPixelSize(height);
    }
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    textFont_ = ViewerFonts::WithFallbacks(font);
    ApplyFont();
}

void CQuorlenView::SetSourceText(bool source) {
    if (source != source_) {
        source_ = source;
        ApplyFont();
    }
}

void CQuorlenView::SetZoomSteps(int steps) {
    zoomSteps_ = steps;
    ApplyFont();
}

void CQuorlenView::ApplyFont() {
    const QFont face = source_ ? ViewerFonts::Monospace(textFont_) : textFont_;
    setFont(ViewerFonts::Zoomed(face, zoomSteps_));
    if (large_ != nullptr) {
        // The large-text view counts in columns, so its face is always fixed-pitch.
        large_->setFont(ViewerFonts::Zoomed(ViewerFonts::Monospace(textFont_), zoomSteps_));
    }
}
