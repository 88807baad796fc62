// The right side of a document window: the body view or the rendered HTML, the bar that tells
// of blocked remote content, and the find bar. Zoom applies to both views alike.
#pragma once

#include <QFont>
#include <QWidget>

class CQuorlenView;
class FindBar;
class HtmlView;
class LargeTextView;
class QLabel;
class QStackedWidget;

class BodyPane : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMaxZoomSteps = 20;

    // Takes `body` into the pane.
    explicit BodyPane(CQuorlenView* body, QWidget* parent = nullptr);

    CQuorlenView* TextView() const { return body_; }
    HtmlView* Rendered() const { return rendered_; }
    // Where a text too long for the body view is shown (see CQuorlenView::kLargeText).
    LargeTextView* Large() const { return large_; }
    FindBar* Finder() const { return findBar_; }
    QWidget* BlockedBar() const { return blockedBar_; }

    // The view the user reads: the body view, or the rendered HTML after ShowRendered.
    QWidget* CurrentView() const;
    bool ShowsRendered() const;
    void ShowText();
    // A page beyond PageBounds is shown as its source, with a bar that offers to lay it out
    // anyway (under a busy cursor); `force` lays it out at once.
    void ShowRendered(const QString& html, bool force = false);
    QWidget* OversizedBar() const { return oversizedBar_; }

    void OpenFind();
    // Finds the bar's text after (or before) the selection, going round the end once; false
    // when the text is nowhere in the view.
    bool FindNext(bool backward);
    bool Find(const QString& text, bool backward);

    // Steps of the text size, negative for smaller, 0 for the normal size.
    void Zoom(int steps);
    void ResetZoom() { Zoom(-zoomSteps_); }
    int ZoomSteps() const { return zoomSteps_; }

  signals:
    // What the status bar is to say of the link under the pointer; empty when it left.
    void linkHovered(const QString& description);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* CreateBlockedBar();
    QWidget* CreateOversizedBar();
    void ShowTextView(QWidget* view);
    void UpdateBlockedBar();

    CQuorlenView* body_ = nullptr;
    HtmlView* rendered_ = nullptr;
    LargeTextView* large_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* blockedBar_ = nullptr;
    QWidget* oversizedBar_ = nullptr;
    QLabel* oversizedText_ = nullptr;
    QString oversizedPage_;
    FindBar* findBar_ = nullptr;
    int zoomSteps_ = 0;
    // The rendered view's font at the normal size (the body view keeps its own).
    QFont normalRenderedFont_;
};
