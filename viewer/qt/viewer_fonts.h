// The viewer's font set: the face a pane asks for, then faces that cover the scripts it lacks
// (Indic, Thai, Chinese, Japanese and Korean, emoji), in the order they are tried.
#pragma once

#include <QFont>
#include <QStringList>

class ViewerFonts {
  public:
    // `font` with the fallback faces that are installed after its own family.
    static QFont WithFallbacks(QFont font);
    // The desktop's fixed-pitch face with the same fallbacks, at `font`'s size: the HTML source
    // and the raw text line up in it.
    static QFont Monospace(const QFont& font);
    // `font` for paper: the same faces, except that ideographs come from a face whose glyphs
    // the PDF writer maps back to the characters they were drawn for (the Noto CJK faces share
    // each radical's glyph with a Kangxi radical code point, which a PDF's text then reads as).
    static QFont ForPaper(QFont font);

    // Each step makes the text a tenth larger or smaller than the one before.
    static QFont Zoomed(QFont font, int steps);

    // The fallback faces installed here, in order.
    static QStringList Fallbacks(bool paper);
};
