// The recent-file list of the File menu, kept in the application's settings.
#pragma once

#include <QString>
#include <QStringList>

class CRecentFileList {
  public:
    // Reads the list from the settings section "Recent File List" (entries File1, File2, ...).
    explicit CRecentFileList(int size);

    const QStringList& Files() const { return files_; }

    // Puts the file first; an entry for the same file moves up, and the oldest falls off the end.
    void Add(const QString& path);
    void Remove(int index);
    // The text of entry `index` in the menu: "&1 path", with the home folder shown as "~".
    QString MenuText(int index) const;

  private:
    void WriteList() const;

    int size_;
    QStringList files_;
};
