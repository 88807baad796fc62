#include "viewer/qt/recent_file_list.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kSection = QStringLiteral("Recent File List");

QString EntryKey(int index) {
    return QStringLiteral("File%1").arg(index + 1);
}

// A long path is shortened in its middle so that the menu keeps a sensible width.
constexpr int kMaxDisplayLength = 60;

QString DisplayPath(const QString& path) {
    QString shown = QDir::toNativeSeparators(path);
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QLatin1String("/") &&
        shown.startsWith(home + QLatin1Char('/'))) {
        shown = QLatin1Char('~') + shown.mid(home.size());
    }
    if (shown.size() > kMaxDisplayLength) {
        const int keep = (kMaxDisplayLength - 3) / 2;
        shown = shown.left(keep) + QStringLiteral("...") + shown.right(keep);
    }
    // A '&' in the path would otherwise turn into a mnemonic.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return shown;
}

}  // namespace

CRecentFileList::CRecentFileList(int size) : size_(size) {
    QSettings settings;
    settings.beginGroup(kSection);
    for (int i = 0; i < size_; ++i) {
        const QString path = settings.value(EntryKey(i)).toString();
        if (!path.isEmpty() && !files_.contains(path)) {
            files_.append(path);
        }
    }
}

void CRecentFileList::Add(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    files_.removeAll(absolute);
    files_.prepend(absolute);
    while (files_.size() > size_) {
        files_.removeLast();
    }
    WriteList();
}

void CRecentFileList::Remove(int index) {
    if (index < 0 || index >= files_.size()) {
        return;
    }
    files_.removeAt(index);
    WriteList();
}

QString CRecentFileList::MenuText(int index) const {
    if (index < 0 || index >= files_.size()) {
        return {};
    }
    // Entries 1 to 9 take their digit as mnemonic, entry 10 its zero; later ones have none.
    QString number;
    if (index < 9) {
        number = QStringLiteral("&%1").arg(index + 1);
    } else if (index == 9) {
        number = QStringLiteral("1&0");
    } else {
        number = QString::number(index + 1);
    }
    return number + QLatin1Char(' ') + DisplayPath(files_.at(index));
}

// Written at once, so that a crash or a second session never loses an entry.
void CRecentFileList::WriteList() const {
    QSettings settings;
    settings.beginGroup(kSection);
    for (int i = 0; i < size_; ++i) {
        if (i < files_.size()) {
            settings.setValue(EntryKey(i), files_.at(i));
        } else {
            settings.remove(EntryKey(i));
        }
    }
}
