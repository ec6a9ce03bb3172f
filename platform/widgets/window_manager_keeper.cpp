#include "platform/widgets/window_manager_keeper.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <array>
#include <optional>

namespace platform {

namespace {

constexpr std::array<WindowManagerState, 2> kStates{WindowManagerState::Above,
                                                    WindowManagerState::SkipTaskbar};

class WindowManagerKeeper : public QObject {
  public:
    explicit WindowManagerKeeper(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

    // The window's keeper, made on first use. The keeper has no meta-object of its own, so
    // findChild would match any child object: it is looked for by its real type.
    static WindowManagerKeeper* of(const QWidget* window) {
        for (QObject* child : window->children()) {
            if (auto* keeper = dynamic_cast<WindowManagerKeeper*>(child))
                return keeper;
        }
        return nullptr;
    }

    void keep(WindowManagerState state, bool on) {
        wanted_[index(state)] = on;
        SetWindowManagerState(window_->windowHandle(), state, on);
    }

    bool kept(WindowManagerState state) const { return wanted_[index(state)].value_or(false); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            // Sent just before the window is mapped; a spontaneous one follows a map that the
            // window system made itself (the window was iconified, not withdrawn).
            if (event->type() == QEvent::Show && !event->spontaneous()) {
                watchNative(); // a hide and show may have given the widget another native window
                for (WindowManagerState state : kStates) {
                    if (const auto on = wanted_[index(state)])
                        SetWindowManagerState(native_, state, *on);
                }
                mapPending_ = true;
            }
        } else if (watched == native_ && event->type() == QEvent::Expose && mapPending_ &&
                   native_->isExposed()) {
            mapPending_ = false;
            for (WindowManagerState state : kStates) {
                if (kept(state))
                    SetWindowManagerState(native_, state, true);
            }
        }
        return false;
    }

  private:
    static size_t index(WindowManagerState state) { return size_t(state); }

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
    std::array<std::optional<bool>, kStates.size()> wanted_{}; // empty: never asked for
    bool mapPending_ = false;
};

} // namespace

void KeepWindowManagerState(QWidget* window, WindowManagerState state, bool on) {
    if (!window || !HasWindowManagerStates())
        return;
    WindowManagerKeeper* keeper = WindowManagerKeeper::of(window);
    if (!keeper)
        keeper = new WindowManagerKeeper(window);
    keeper->keep(state, on);
}

bool KeptWindowManagerState(const QWidget* window, WindowManagerState state) {
    const WindowManagerKeeper* keeper = window ? WindowManagerKeeper::of(window) : nullptr;
    return keeper && keeper->kept(state);
}

} // namespace platform
