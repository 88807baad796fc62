// The panel between the header pane and the body that says what the message arrived in (signed
// by whom and whether it holds, encrypted to how many) and shows its invitations and contact
// cards as read-only cards. A message wrapped whole (opaque signed) shows the text inside it.
// Hidden for a message with none of these.
#pragma once

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "containers/container_scan.h"

class QLabel;
class QPushButton;
class QPlainTextEdit;
class QVBoxLayout;

class ContainerPanel : public QFrame {
    Q_OBJECT

  public:
    // How the statement reads: a signature that holds by a trusted certificate, one that holds
    // by a certificate not trusted, one that does not hold, or a plain fact (encryption).
    enum class Tone { Good, Caution, Bad, Plain };

    explicit ContainerPanel(QWidget* parent = nullptr);

    // Scans the message's bytes and shows what it found; hides when there is nothing.
    // `outlookItem`: the file was an Outlook item, which the statement says first.
    void Show(std::string_view messageBytes, bool outlookItem = false);
    void Show(const quorlen::containers::ContainerFindings& findings, bool outlookItem = false);

    static Tone ToneOf(const quorlen::containers::SecurityReport& report);
    // A card's rich text (every value escaped).
    static QString CalendarHtml(const quorlen::containers::CalendarItem& item);
    static QString ContactHtml(const quorlen::containers::ContactCard& card);

    // A name a file from inside a container may be saved under: no folders, no control
    // characters, never empty or a dot name.
    static QString SafeFileName(const std::string& name);

    // Asks where to save a file (the suggested name given); empty for "cancelled". A file
    // dialog unless replaced (the tests replace it).
    std::function<QString(const QString& suggested)> askSavePath;

    // Asks for the key of an encrypted message (key file, password); none for "cancelled".
    // The key dialog unless replaced (the tests replace it).
    std::function<std::optional<quorlen::containers::SmimeReader::DecryptionKey>()> askKey;
    // Asks for the key and opens the encrypted message with it in place: the statement and the
    // text inside are shown as decrypted. False when it was cancelled or did not open.
    bool DecryptWithKey();
    QPushButton* DecryptButton() const { return decrypt_; }

    // Saves inner file `file` of container `container` (winmail.dat and attached Outlook items
    // in message order); false when it was not written whole.
    bool SaveInnerFile(size_t container, size_t file);

    QLabel* Statement() const { return statement_; }
    int CardCount() const;
    QLabel* Card(int index) const;
    // The text of the message a wrapper carries; hidden when there is none.
    QPlainTextEdit* ContainedText() const { return contained_; }

  private:
    void ClearCards();
    // A file inside a container, and the containers whose files the Save buttons write.
    struct InnerFile {
        std::string name;
        std::string bytes;
    };
    struct FileList {
        QString title;
        std::vector<InnerFile> files;
    };
    void AddFilesCard(size_t index, const FileList& list);
    QLabel* AddCard(const QString& html);

    QLabel* statement_ = nullptr;
    QPushButton* decrypt_ = nullptr;
    // The message last shown from its bytes (the document's, which outlive the panel) and
    // whether it was an Outlook item: what a decryption scans again.
    std::string_view bytes_;
    bool outlookItem_ = false;
    QVBoxLayout* cards_ = nullptr;
    QPlainTextEdit* contained_ = nullptr;
    std::vector<FileList> fileLists_;
};
