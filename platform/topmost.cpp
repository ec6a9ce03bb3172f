#include "platform/topmost.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// Sends the flags to the window manager even when the native window already holds them: the
// platform window skips a change to the flags it has, so the state is switched off and on.
void sendTopmost(QWindow* native, bool topmost) {
    Qt::WindowFlags flags = native->flags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    if (flags == native->flags()) {
        Qt::WindowFlags other = flags;
        other.setFlag(Qt::WindowStaysOnTopHint, !topmost);
        native->setFlags(other);
    }
    native->setFlags(flags);
}

// Asks for the topmost state again once a topmost window is mapped after a show. Under X11 a
// hide and a show in quick succession can reach the window manager in such an order that it
// clears _NET_WM_STATE while it finishes the unmap, after the platform had set it for the map.
class TopmostKeeper : public QObject {
  public:
    explicit TopmostKeeper(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
        watchNative();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            if (event->type() == QEvent::Show) {
                watchNative(); // a hide and show may have given the widget another native window
                pending_ = true;
            }
        } else if (watched == native_ && event->type() == QEvent::Expose && pending_ &&
                   native_->isExposed()) {
            pending_ = false;
            if (native_->flags().testFlag(Qt::WindowStaysOnTopHint))
                sendTopmost(native_, true);
        }
        return false;
    }

  private:
    void watchNative() {
        QWindow* native = window_ ? window_->windowHandle() : nullptr;
        if (native == native_)
            return;
        if (native_)
            native_->removeEventFilter(this);
        native_ = native;
        if (native_)
            native_->installEventFilter(this);
    }

    QPointer<QWidget> window_;
    QPointer<QWindow> native_;
    bool pending_ = false;
};

void keepTopmostAcrossShows(QWidget* window) {
    for (QObject* child : window->children()) {
        if (dynamic_cast<TopmostKeeper*>(child))
            return;
    }
    new TopmostKeeper(window);
}

} // namespace

void SetTopmost(QWidget* window, bool topmost) {
    if (!window)
        return;
    window->winId(); // make sure the native window exists
    QWindow* native = window->windowHandle();
    if (!native)
        return;
    keepTopmostAcrossShows(window);
    sendTopmost(native, topmost);
}

bool IsTopmost(const QWidget* window) {
    const QWindow* native = window ? window->windowHandle() : nullptr;
    return native && native->flags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace platform
