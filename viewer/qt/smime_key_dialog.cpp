/*
 * Lays out a form for a key file path and a masked password, and hands the password over as UTF-8.
 * After the dialog is accepted, the caller reads the path from its field and takes the password,
 * which empties that field. Both the hand-over and the destructor end in Wipe, so a cancelled
 * dialog has its text overwritten too.
 */
#include "viewer/qt/smime_key_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string_view>

#include "foundation/utf8.h"

SmimeKeyDialog::SmimeKeyDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("smimeKeyDialog"));
    setWindowTitle(QStringLiteral("Decrypt with Key"));
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel(
        QStringLiteral("The key that opens this message: a PEM file (the private key and its "
                       "certificate) or a PKCS#12 file (.p12, .pfx). Neither the file nor the "
                       "password is kept."),
        this));
    auto* fileRow = new QHBoxLayout;
    keyFile_ = new QLineEdit(this);
    keyFile_->setObjectName(QStringLiteral("keyFile"));
    auto* browse = new QPushButton(QStringLiteral("Browse…"), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("The Key File"), keyFile_->text(),
            QStringLiteral("Keys (*.pem *.key *.p12 *.pfx);;All files (*)"));
        // A cancelled file dialog returns an empty string; the path already in the field then
        // stays.
        if (!path.isEmpty()) {
            keyFile_->setText(path);
        }
    });
    fileRow->addWidget(keyFile_, 1);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("Key file:"), fileRow);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("keyPassword"));
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password:"), password_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Decrypt"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// The field is a child widget that the base class deletes only after this body, so it can still be
// read here.
SmimeKeyDialog::~SmimeKeyDialog() {
    // Whatever is still in the field goes with it.
    QString left = password_->text();
    password_->clear();
    Wipe(left);
}

void SmimeKeyDialog::Wipe(QString& text) {
    // data() makes the text this one's own before it is written over.
    std::fill_n(text.data(), text.size(), QChar(u'\0'));
    text.clear();
}

std::string SmimeKeyDialog::TakePassword() {
    QString text = password_->text();
    // Copies of a QString share one buffer until one changes. The field is emptied before Wipe
    // because data() on a shared string would detach and put the zeros into a fresh copy.
    password_->clear();
    // Straight into room made once, so that no other copy is made on the way.
    std::string password;
    // One UTF-16 unit becomes at most three UTF-8 bytes, and a surrogate pair four for its two
    // units: "a€" needs 1 + 3 = 4 bytes and gets room for 6.
    password.reserve(static_cast<size_t>(text.size()) * 3);
    quorlen::AppendUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()),
                                            static_cast<size_t>(text.size())),
                        password);
    Wipe(text);
    return password;
}
