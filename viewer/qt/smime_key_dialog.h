// Asks for the key that opens an S/MIME encrypted message: a PEM or PKCS#12 file and its
// password. Nothing is stored: the password goes to the one decryption it is asked for, and
// the dialog's own copy is overwritten when it closes.
#pragma once

#include <QDialog>
#include <QString>

#include <string>

class QLineEdit;

class SmimeKeyDialog : public QDialog {
    Q_OBJECT

  public:
    explicit SmimeKeyDialog(QWidget* parent = nullptr);
    ~SmimeKeyDialog() override;

    QLineEdit* KeyFile() const { return keyFile_; }
    QLineEdit* Password() const { return password_; }
    // Takes the password out of the dialog: the field is emptied and the answer is the only
    // copy left. Call once, after exec() accepted.
    std::string TakePassword();
    // Overwrites the units of `text` in place and empties it.
    static void Wipe(QString& text);

  private:
    QLineEdit* keyFile_ = nullptr;
    QLineEdit* password_ = nullptr;
};
