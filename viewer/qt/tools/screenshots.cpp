// Takes the pictures of docs/: the main window on a message, the rendered view of an HTML
// message with its blocked-content bar, and the context menu of an attachment. Runs on any Qt
// platform (offscreen too), in a settings folder of its own.
//   quorlen_screenshots OUTDIR WELCOME.eml HTML.eml ATTACHMENTS.eml
#include <cstdio>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "viewer/qt/child_frame.h"
#include "viewer/qt/left_view.h"
#include "viewer/qt/main_frame.h"
#include "viewer/qt/quorlen_app.h"

namespace {

void Settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
}

bool Save(QWidget& window, const QString& path) {
    Settle();
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

// The window with the menu painted where it opens, as a person sees the two.
bool SaveWithMenu(QWidget& window, QMenu& menu, const QString& path) {
    Settle();
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.drawPixmap(window.mapFromGlobal(menu.pos()), menu.grab());
    painter.end();
    const bool saved = picture.save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: quorlen_screenshots OUTDIR WELCOME HTML ATTACHMENTS\n");
        return 2;
    }
    QTemporaryDir home;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    const QString out = args.at(1) + QLatin1Char('/');
    CQuorlenApp app(home.filePath(QStringLiteral("socket")));
    if (!app.InitInstance({})) {
        return 1;
    }
    CMainFrame& frame = *app.MainWnd();
    frame.setGeometry(40, 40, 1000, 660);
    Settle();
    bool ok = true;

    auto open = [&app](const QString& path) {
        CChildFrame* window = app.OpenDocumentFile(path);
        if (window != nullptr) {
            window->showMaximized();
        }
        return window;
    };
    CChildFrame* welcome = open(args.at(2));
    if (welcome == nullptr) {
        return 1;
    }
    QTreeWidget* tree = welcome->LeftView();
    tree->topLevelItem(0)->child(0)->setExpanded(true);
    ok = Save(frame, out + QStringLiteral("screenshot.png")) && ok;
    welcome->close();

    CChildFrame* html = open(args.at(3));
    if (html == nullptr) {
        return 1;
    }
    ok = Save(frame, out + QStringLiteral("rendered.png")) && ok;
    html->close();

    CChildFrame* mail = open(args.at(4));
    if (mail == nullptr) {
        return 1;
    }
    CLeftView* left = mail->LeftView();
    QTreeWidgetItem* group = left->topLevelItem(0)->child(1);
    QTreeWidgetItem* item = group->child(0);
    left->setCurrentItem(item);
    Settle();
    QTimer::singleShot(300, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            ok = SaveWithMenu(frame, *menu, out + QStringLiteral("attachment-menu.png")) && ok;
            menu->close();
        } else {
            ok = false;
        }
    });
    emit left->customContextMenuRequested(left->visualItemRect(item).center() + QPoint(0, 0));
    return ok ? 0 : 1;
}
