#include "platform/widgets/window_rules.h"

#include "platform/desktop.h"
#include "platform/program_facts.h"
#include "platform/widgets/window_manager_keeper.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

QPoint screenOrigin() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().topLeft() : QPoint();
}

// Puts the window's frame at `target`. A shown window is moved by its frame through its native
// window: Qt then goes on telling the window manager, as it did when the window was first placed,
// that the window's position is its frame's (on X11 NorthWestGravity in WM_NORMAL_HINTS).
// QWidget::move on a shown window tells it that the position is the client area's
// (StaticGravity) instead. A window manager keeps a managed window's reference point under the
// gravity it was framed with: openbox took the new gravity and ignored the move when it asked
// for the point where the client already stood, so at the next hide it left the client where
// the frame had been and at the next show framed it from there, a frame's size up and left (a
// correction made while Qt still held the position the window manager gave at the hide before).
// A window not shown is moved as a widget, so that its own geometry follows; Qt places its
// frame when it first shows it.
void moveFrameTo(QWidget* window, QPoint target) {
    QWindow* native = window->windowHandle();
    if (native && window->isVisible())
        native->setFramePosition(target);
    else
        window->move(target);
}

// Watches a freshly placed window until its frame stands where it was placed: a window manager
// that adds its frame after the first show may have shifted it.
class PlacementKeeper : public QObject {
  public:
    PlacementKeeper(QWidget* window, QPoint target) : QObject(window), window_(window), target_(target) {
        window->installEventFilter(this);
        clock_.start();
    }
    void retarget(QPoint target) {
        target_ = target;
        clock_.restart();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::Move)) {
            // Only the first moments after placing: later moves are the user's.
            if (clock_.elapsed() < 2000)
                QTimer::singleShot(0, this, [this] { check(); });
        }
        return false;
    }

  private:
    void check() {
        if (!window_ || !window_->isVisible())
            return;
        if (window_->frameGeometry().topLeft() != target_)
            moveFrameTo(window_, target_);
    }
    QPointer<QWidget> window_;
    QPoint target_;
    QElapsedTimer clock_;
};

class StickyRule : public QObject {
  public:
    StickyRule(QWidget* secondary, QWidget* mainWindow)
        : QObject(secondary), secondary_(secondary), main_(mainWindow) {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &StickyRule::onFocusWindowChanged);
    }

  private:
    void onFocusWindowChanged(QWindow* focus) {
        if (!focus || !secondary_ || !main_ || !secondary_->isVisible())
            return;
        if (focus != main_->windowHandle())
            return;
        Beep();
        BringToFront(secondary_);
    }
    QPointer<QWidget> secondary_;
    QPointer<QWidget> main_;
};

class PinRule : public QObject {
  public:
    explicit PinRule(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Move && window_->isVisible()) {
            const QVariant placed = window_->property("lystrelPlacedAt");
            if (placed.isValid() && window_->frameGeometry().topLeft() != placed.toPoint()) {
                const QPoint target = placed.toPoint();
                QTimer::singleShot(0, window_, [w = window_, target] {
                    if (w && w->frameGeometry().topLeft() != target)
                        moveFrameTo(w, target);
                });
            }
        }
        return false;
    }

  private:
    QPointer<QWidget> window_;
};

} // namespace

QPoint WindowPositionTwips(const QWidget* window) {
    const QPoint px = window->frameGeometry().topLeft() - screenOrigin();
    return {qRound(PixelsToTwipsX(px.x())), qRound(PixelsToTwipsY(px.y()))};
}

void PlaceWindowTwips(QWidget* window, double leftTwips, double topTwips) {
    const QPoint target = screenOrigin() + QPoint(TwipsToPixelsX(leftTwips), TwipsToPixelsY(topTwips));
    window->setProperty("lystrelPlacedAt", target);
    moveFrameTo(window, target);
    // The keeper has no meta-object of its own, so findChild<PlacementKeeper*> would match any
    // child object: look for it by its real type.
    for (QObject* child : window->children()) {
        if (auto* keeper = dynamic_cast<PlacementKeeper*>(child)) {
            keeper->retarget(target);
            return;
        }
    }
    new PlacementKeeper(window, target);
}

void KeepInFrontOf(QWidget* secondary, QWidget* mainWindow) {
    new StickyRule(secondary, mainWindow);
}

void PinInPlace(QWidget* window) {
    new PinRule(window);
}

void KeepOutOfTaskbar(QWidget* window) {
    KeepWindowManagerState(window, WindowManagerState::SkipTaskbar, true);
}

void BringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace platform
