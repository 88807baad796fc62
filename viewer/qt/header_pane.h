// The header pane above the body: the subject in large type on one line, the sender as name and
// address (the address can be copied or handed to the mail program), To and Cc wrapped with long
// lists folded to "and N more", and the date in the user's time zone and locale, the date as
// written on hover.
#pragma once

#include <QWidget>

#include "viewer/header_summary.h"

class QLabel;
class QGridLayout;

class HeaderPane : public QWidget {
    Q_OBJECT

  public:
    // Lists longer than this show their first ones and "and N more".
    static constexpr int kFoldedRecipients = 5;

    explicit HeaderPane(QWidget* parent = nullptr);

    // Keeps the subject as far as the pane and its tooltip show it.
    void Show(HeaderSummary summary);

    // The date as the pane shows it: local time, the locale's long form; empty for a date that
    // cannot be read (the pane then shows it as written).
    static QString LocalDate(const QString& written);
    // "Name <address>" as rich text: the name in bold, the address a link of its own.
    static QString MailboxHtml(const Mailbox& mailbox);
    // The recipients as rich text, folded after `shown` of them ("and 3 more" opens the list).
    static QString RecipientsHtml(const std::vector<Mailbox>& list, int shown);

    QLabel* SubjectLabel() const { return subject_; }
    QLabel* FromLabel() const { return from_; }
    QLabel* ToLabel() const { return to_; }
    QLabel* CcLabel() const { return cc_; }
    QLabel* DateLabel() const { return date_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnLink(const QString& link);
    void ElideSubject();
    QLabel* AddRow(QGridLayout* grid, int row, const QString& title, QLabel*& caption);

    HeaderSummary summary_;
    QLabel* subject_ = nullptr;
    QLabel* from_ = nullptr;
    QLabel* to_ = nullptr;
    QLabel* cc_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* toCaption_ = nullptr;
    QLabel* ccCaption_ = nullptr;
    QLabel* fromCaption_ = nullptr;
    QLabel* dateCaption_ = nullptr;
};
