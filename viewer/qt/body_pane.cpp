/*
 * Shows a message body in a stack of three views, the text view it is given, one for large text
 * and one for rendered pages, with notice bars above and a find bar below. The stack's current
 * widget is the record of what is shown, and searching, focus and the blocked bar go by it. A page
 * is measured before it is laid out; beyond the bounds its source appears instead, with a button
 * to render it anyway. Text lands in whichever text view the body reports using. Zoom steps are
 * kept here and passed on to the views.
 */
#include "viewer/qt/body_pane.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "viewer/page_bounds.h"
#include "viewer/qt/find_bar.h"
#include "viewer/qt/html_view.h"
#include "viewer/qt/large_text_view.h"
#include "viewer/qt/quorlen_view.h"
#include "viewer/qt/viewer_fonts.h"

namespace {

// Above this many characters a page is laid out under the busy cursor.
constexpr qsizetype kBusyPageCharacters = 200 * 1024;

// Finds in a plain or rich text view from its cursor; at the end it goes round once.
template <typename TextView>
bool FindInView(TextView* view, const QString& text, bool backward) {
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (view->find(text, flags)) {
        return true;
    }
    // The wrapped search has to move the cursor, so the old one is kept and put back on a miss;
    // the reader's place and selection then survive a search that finds nothing.
    const QTextCursor keep = view->textCursor();
    view->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
    if (view->find(text, flags)) {
        return true;
    }
    view->setTextCursor(keep);
    return false;
}

}  // namespace

BodyPane::BodyPane(CQuorlenView* body, QWidget* parent) : QWidget(parent), body_(body) {
    setObjectName(QStringLiteral("bodyPane"));
    rendered_ = new HtmlView(this);
    large_ = new LargeTextView(this);
    stack_ = new QStackedWidget(this);
    stack_->addWidget(body_);
    stack_->addWidget(rendered_);
    stack_->addWidget(large_);
    body_->AttachLargeView(large_);
    // While a rendered page shows, a change of text view is ignored, so the page is not pushed
    // aside; ShowText asks the body again when text is wanted.
    connect(body_, &CQuorlenView::largeTextShown, this, [this](bool large) {
        if (!ShowsRendered()) {
            ShowTextView(large ? static_cast<QWidget*>(large_) : body_);
        }
    });
    blockedBar_ = CreateBlockedBar();
    oversizedBar_ = CreateOversizedBar();
    findBar_ = new FindBar(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(blockedBar_);
    layout->addWidget(oversizedBar_);
    layout->addWidget(stack_, 1);
    layout->addWidget(findBar_);
    setFocusProxy(body_);

    connect(rendered_, &HtmlView::remoteContentBlocked, this, &BodyPane::UpdateBlockedBar);
    connect(rendered_, &HtmlView::linkHovered, this, &BodyPane::linkHovered);
    connect(findBar_, &FindBar::findRequested, this,
            [this](const QString& text, bool backward) { Find(text, backward); });
    // Closing the find bar gives the keyboard back to the view that is current at that moment, not
    // the one that was when the bar opened.
    connect(findBar_, &FindBar::closed, this,
            [this] { CurrentView()->setFocus(Qt::OtherFocusReason); });
    // Ctrl with the wheel zooms either view by the pane's own steps.
    body_->viewport()->installEventFilter(this);
    // The filters sit on the viewports because that is where a scroll area receives its wheel
    // events.
    large_->viewport()->installEventFilter(this);
    rendered_->viewport()->installEventFilter(this);
}

// Built hidden; UpdateBlockedBar alone decides when it shows.
QWidget* BodyPane::CreateBlockedBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("blockedBar"));
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    // Both colours are set together: a dark theme's light text would be unreadable on this pale
    // background.
    palette.setColor(QPalette::Window, QColor(255, 244, 206));
    palette.setColor(QPalette::WindowText, Qt::black);
    bar->setPalette(palette);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 3, 6, 3);
    auto* label = new QLabel(QStringLiteral("Remote content blocked"), bar);
    auto* show = new QPushButton(QStringLiteral("Show Remote Content"), bar);
    show->setObjectName(QStringLiteral("showRemoteContent"));
    show->setToolTip(QStringLiteral("Load the images of this message from the network, once"));
    layout->addWidget(label, 1);
    layout->addWidget(show);
    connect(show, &QPushButton::clicked, this, [this] {
        rendered_->AllowRemoteContent();
        UpdateBlockedBar();
    });
    bar->hide();
    return bar;
}

QWidget* BodyPane::CreateOversizedBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("oversizedBar"));
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, QColor(221, 235, 255));
    palette.setColor(QPalette::WindowText, Qt::black);
    bar->setPalette(palette);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 3, 6, 3);
    // Kept as a member because ShowRendered writes the reason into it each time a page is held
    // back.
    oversizedText_ = new QLabel(bar);
    oversizedText_->setWordWrap(true);
    auto* render = new QPushButton(QStringLiteral("Render Anyway"), bar);
    render->setObjectName(QStringLiteral("renderAnyway"));
    layout->addWidget(oversizedText_, 1);
    layout->addWidget(render);
    connect(render, &QPushButton::clicked, this, [this] {
        // Takes the page out of the member, so the pane does not go on holding a large string. The
        // `true` skips the bounds check, which would otherwise only bring this bar back.
        const QString page = std::exchange(oversizedPage_, QString());
        ShowRendered(page, true);
    });
    bar->hide();
    return bar;
}

void BodyPane::UpdateBlockedBar() {
    // All three must hold: a rendered page is showing, something in it was blocked, and the user
    // has not allowed remote content.
    blockedBar_->setVisible(ShowsRendered() && !rendered_->BlockedResources().isEmpty() &&
                            !rendered_->RemoteContentAllowed());
}

QWidget* BodyPane::CurrentView() const {
    return stack_->currentWidget();
}

bool BodyPane::ShowsRendered() const {
    return stack_->currentWidget() == rendered_;
}

void BodyPane::ShowText() {
    // The cast gives both branches one pointer type, which the conditional operator needs for two
    // unrelated view classes.
    ShowTextView(body_->ShowsLargeText() ? static_cast<QWidget*>(large_) : body_);
}

void BodyPane::ShowTextView(QWidget* view) {
    oversizedBar_->hide();
    // Asked before the switch, because the view being left is hidden and loses the focus. Focus
    // moves only if the old view had it, so it is not taken from another part of the window.
    const bool hadFocus = stack_->currentWidget() != view && stack_->currentWidget()->hasFocus();
    stack_->setCurrentWidget(view);
    setFocusProxy(view);
    if (hadFocus) {
        view->setFocus(Qt::OtherFocusReason);
    }
    UpdateBlockedBar();
}

void BodyPane::ShowRendered(const QString& html, bool force) {
    const PageBounds bounds = PageBounds::Measure(std::u16string_view(
        reinterpret_cast<const char16_t*>(html.utf16()), static_cast<size_t>(html.size())));
    if (bounds.Exceeded() && !force) {
        // Laying the page out would hold the window for seconds: its source shows at once.
        oversizedPage_ = html;
        // Size is tested first, so a page that is both too large and too deep is reported as too
        // large.
        oversizedText_->setText(
            bounds.TooLarge()
                ? QStringLiteral("This page is too large to lay out quickly (%1 characters); "
                                 "it is shown as source.")
                      .arg(QLocale().toString(static_cast<qulonglong>(bounds.characters)))
                : QStringLiteral("This page is nested too deeply to lay out quickly (%1 levels); "
                                 "it is shown as source.")
                      .arg(bounds.depth));
        body_->Logic().ShowHtmlBody();
        // The source has to be in place first, since ShowText picks the view by what the body now
        // holds. ShowText also hides the oversized bar, so the bar can only be shown after it.
        ShowText();
        oversizedBar_->show();
        return;
    }
    oversizedBar_->hide();
    const bool hadFocus = body_->hasFocus() || large_->hasFocus();
    stack_->setCurrentWidget(rendered_);
    setFocusProxy(rendered_);
    {
        // A page near the bounds still takes a moment.
        const bool busy =
            html.size() > kBusyPageCharacters || bounds.depth > PageBounds::kMaxDepth / 2;
        // The limit is 204,800 characters: a shallow page of exactly that size gets no busy
        // cursor, one character more does. More than half the allowed depth is enough by itself.
        if (busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        rendered_->ShowHtml(html);
        // Override cursors stack, so each one set must be restored exactly once, under the same
        // condition.
        if (busy) {
            QApplication::restoreOverrideCursor();
        }
    }
    if (hadFocus) {
        rendered_->setFocus(Qt::OtherFocusReason);
    }
    UpdateBlockedBar();
}

void BodyPane::OpenFind() {
    findBar_->Open();
}

// With no text to look for, it opens the find bar and returns false, as nothing was searched.
bool BodyPane::FindNext(bool backward) {
    if (findBar_->Text().isEmpty()) {
        OpenFind();
        return false;
    }
    return Find(findBar_->Text(), backward);
}

// Large text has a search of its own; the other two views share FindInView. The find bar is told
// the outcome of every search, so an earlier "not found" is cleared by a hit.
bool BodyPane::Find(const QString& text, bool backward) {
    bool found = false;
    if (ShowsRendered()) {
        found = FindInView(rendered_, text, backward);
    } else if (body_->ShowsLargeText()) {
        found = large_->Find(text, backward);
    } else {
        found = FindInView(body_, text, backward);
    }
    findBar_->SetNotFound(!found);
    return found;
}

void BodyPane::Zoom(int steps) {
    const int wanted = std::clamp(zoomSteps_ + steps, -kMaxZoomSteps, kMaxZoomSteps);
    // At the limit the clamped value equals the present one, so a further step ends here without
    // touching any font.
    const int change = wanted - zoomSteps_;
    if (change == 0) {
        return;
    }
    // Taken only when leaving the normal size. Later steps are worked out from this font and not
    // from one already zoomed, so rounding does not add up.
    if (zoomSteps_ == 0) {
        normalRenderedFont_ = rendered_->font();
    }
    zoomSteps_ = wanted;
    body_->SetZoomSteps(zoomSteps_);
    rendered_->setFont(ViewerFonts::Zoomed(normalRenderedFont_, zoomSteps_));
}

bool BodyPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Only the direction counts: a delta of 120 and one of 15 are both one step.
            const int delta = wheel->angleDelta().y();
            if (delta != 0) {
                Zoom(delta > 0 ? 1 : -1);
            }
            // Swallowed even when the vertical delta is 0, so the view never adds its own handling
            // of Ctrl with the wheel to the pane's.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
