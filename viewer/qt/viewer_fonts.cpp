#include "viewer/qt/viewer_fonts.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QFontInfo>

namespace {

const char* const kScreenFallbacks[] = {
    "Noto Sans",           "Noto Sans Devanagari", "Noto Sans Bengali", "Noto Sans Tamil",
    "Noto Sans Gujarati",  "Noto Sans Gurmukhi",   "Noto Sans Telugu",  "Noto Sans Kannada",
    "Noto Sans Malayalam", "Noto Sans Thai",       "Noto Sans Arabic",  "Noto Sans Hebrew",
    "Noto Sans CJK JP",    "Droid Sans Fallback",  "Noto Color Emoji",
};
// On paper the ideographs come before Noto CJK, which stays for what they lack (Hangul).
const char* const kPaperIdeographs = "Droid Sans Fallback";

// The face asked for comes first, then the face it stands for here: a list of faces is taken as
// it stands, without the aliases ("Arial", "monospace") a single face is matched through.
QFont WithFamilies(QFont font, const QStringList& fallbacks) {
    QFont single(font);
    single.setFamilies({font.family()});
    QStringList families{font.family()};
    if (const QString matched = QFontInfo(single).family(); matched != font.family()) {
        families << matched;
    }
    for (const QString& family : fallbacks) {
        if (!families.contains(family)) {
            families << family;
        }
    }
    font.setFamilies(families);
    return font;
}

}  // namespace

QStringList ViewerFonts::Fallbacks(bool paper) {
    QStringList wanted;
    for (const char* family : kScreenFallbacks) {
        const QString name = QString::fromLatin1(family);
        if (paper && name == QLatin1String("Noto Sans CJK JP")) {
            wanted << QString::fromLatin1(kPaperIdeographs);
        }
        wanted << name;
    }
    QStringList installed;
    for (const QString& family : wanted) {
        if (!installed.contains(family) && QFontDatabase::hasFamily(family)) {
            installed << family;
        }
    }
    return installed;
}

QFont ViewerFonts::WithFallbacks(QFont font) {
    return WithFamilies(std::move(font), Fallbacks(false));
}

QFont ViewerFonts::Monospace(const QFont& font) {
    // The desktop's fixed face where its theme names one; fontconfig's "monospace" otherwise
    // (a platform without a theme answers its general face for every kind).
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!QFontInfo(mono).fixedPitch()) {
        mono = QFont(QStringLiteral("monospace"));
    }
    mono.setFixedPitch(true);
    if (font.pixelSize() > 0) {
        mono.setPixelSize(font.pixelSize());
    } else if (font.pointSizeF() > 0) {
        mono.setPointSizeF(font.pointSizeF());
    }
    mono.setStyleHint(QFont::Monospace);
    return WithFamilies(mono, Fallbacks(false));
}

QFont ViewerFonts::ForPaper(QFont font) {
    return WithFamilies(std::move(font), Fallbacks(true));
}

QFont ViewerFonts::Zoomed(QFont font, int steps) {
    if (steps == 0) {
        return font;
    }
    const double factor = std::pow(1.1, steps);
    if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(4, static_cast<int>(std::lround(font.pixelSize() * factor))));
    } else if (font.pointSizeF() > 0) {
        font.setPointSizeF(std::max(3.0, font.pointSizeF() * factor));
    }
    return font;
}
