// The find bar under the body pane: a search text, next and previous, Escape closes it.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

class FindBar : public QWidget {
    Q_OBJECT

  public:
    explicit FindBar(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    // Shows the bar with its text selected and the focus in it.
    void Open();
    // "Not found" beside the text, or nothing.
    void SetNotFound(bool notFound);

  signals:
    void findRequested(const QString& text, bool backward);
    void closed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Request(bool backward);

    QLineEdit* edit_ = nullptr;
    QLabel* result_ = nullptr;
};
