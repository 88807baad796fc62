/*
 * Builds the modal About box wholly in its constructor: each control is a child of the dialog, is
 * placed in dialog units and is freed with it. The units come from the dialog's own font, so the
 * layout grows and shrinks with the text.
 */
#include "viewer/qt/about_dlg.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {

// Dialog units in pixels: a horizontal unit is a quarter of the font's average character width,
// a vertical one an eighth of its height, so the box keeps its proportions with any font.
class DialogUnits {
  public:
    // The average is taken over the 52 letters and kept as a fraction. At 7 pixels average width
    // and a height of 16, 40 horizontal units are 70 pixels and 8 vertical units are 16.
    explicit DialogUnits(const QFontMetrics& metrics)
        : baseX_(metrics.horizontalAdvance(
                     QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                 52.0),
          baseY_(metrics.height()) {}

    QRect Rect(int x, int y, int width, int height) const {
        return {X(x), Y(y), X(width), Y(height)};
    }
    int X(int units) const { return qRound(units * baseX_ / 4.0); }
    int Y(int units) const { return qRound(units * baseY_ / 8.0); }

  private:
    double baseX_;
    int baseY_;
};

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Quorlen"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    const DialogUnits du(fontMetrics());

    auto* icon = new QLabel(this);
    const QRect iconRect = du.Rect(11, 17, 20, 20);
    // Equal units give unequal pixels, 35 by 40 with that font, so the smaller side keeps the
    // square picture inside its label.
    const int iconSide = qMin(iconRect.width(), iconRect.height());
    icon->setPixmap(QIcon(QStringLiteral(":/icons/quorlen.png")).pixmap(iconSide, iconSide));
    icon->setGeometry(iconRect);
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* version = new QLabel(QStringLiteral("Quorlen Version 1.0"), this);
    version->setObjectName(QStringLiteral("versionText"));
    version->setGeometry(du.Rect(40, 10, 119, 8));

    auto* note = new QLabel(QStringLiteral("Reads stored e-mail messages"), this);
    note->setObjectName(QStringLiteral("noteText"));
    note->setGeometry(du.Rect(40, 25, 119, 8));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(du.Rect(178, 7, 50, 16));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(du.X(235), du.Y(55));
}
