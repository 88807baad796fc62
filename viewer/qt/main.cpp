// The desktop viewer: one application object for the whole run, then the event loop.
#include <QApplication>

#include "viewer/qt/quorlen_app.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    CQuorlenApp theApp;
    if (!theApp.InitInstance(QCoreApplication::arguments().mid(1))) {
        // A start that handed its file to the running viewer has done its work.
        return theApp.HandedOver() ? 0 : 1;
    }
    return QApplication::exec();
}
