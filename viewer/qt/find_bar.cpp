/*
 * Lays out a search bar that does no searching itself: Return and the two direction buttons go
 * through Request, which emits findRequested. The outcome comes back through SetNotFound. The bar
 * starts hidden, Open shows it, and the Close button or Escape hides it and emits closed.
 */
#include "viewer/qt/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("findBar"));
    setAccessibleName(QStringLiteral("Find"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(QStringLiteral("Find:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("findText"));
    edit_->setClearButtonEnabled(true);
    label->setBuddy(edit_);
    auto* previous = new QToolButton(this);
    previous->setText(QStringLiteral("Previous"));
    previous->setToolTip(QStringLiteral("Find Previous (Shift+F3)"));
    auto* next = new QToolButton(this);
    next->setText(QStringLiteral("Next"));
    next->setToolTip(QStringLiteral("Find Next (F3)"));
    result_ = new QLabel(this);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close the find bar (Esc)"));
    layout->addWidget(label);
    layout->addWidget(edit_, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(result_);
    layout->addWidget(close);
    connect(edit_, &QLineEdit::returnPressed, this, [this] { Request(false); });
    connect(next, &QToolButton::clicked, this, [this] { Request(false); });
    connect(previous, &QToolButton::clicked, this, [this] { Request(true); });
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        emit closed();
    });
    // An explicitly hidden child stays hidden when its parent is shown, so the bar waits for Open.
    hide();
}

QString FindBar::Text() const {
    return edit_->text();
}

void FindBar::SetText(const QString& text) {
    edit_->setText(text);
}

void FindBar::Open() {
    // Shown first, as a hidden widget cannot hold the focus; with the old text selected, typing
    // replaces it.
    show();
    edit_->selectAll();
    edit_->setFocus(Qt::ShortcutFocusReason);
}

void FindBar::SetNotFound(bool notFound) {
    result_->setText(notFound ? QStringLiteral("Not found") : QString());
}

void FindBar::Request(bool backward) {
    // With no text nothing is emitted, and the result label keeps what it said.
    if (!edit_->text().isEmpty()) {
        emit findRequested(edit_->text(), backward);
    }
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    // Escape pressed in the text field arrives here too, because the field leaves that key to its
    // parent.
    if (event->key() == Qt::Key_Escape) {
        hide();
        emit closed();
        return;
    }
    QWidget::keyPressEvent(event);
}
