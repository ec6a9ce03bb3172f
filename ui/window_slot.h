// How the program owns a secondary window: loaded on first use, destroyed synchronously when
// unloaded, the same for every window.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

// A window that is loaded on first use and destroyed synchronously when unloaded, so that its
// next use loads it afresh. The factory builds the window and runs its load step.
template <class Window> class WindowSlot {
  public:
    using Factory = std::function<std::unique_ptr<Window>()>;
    explicit WindowSlot(Factory factory) : factory_(std::move(factory)) {}

    Window* get() {
        if (!window_)
            window_ = factory_();
        return window_.get();
    }
    Window* ifLoaded() const { return window_.get(); }
    // Destroys the window at once (not deleteLater: pumped events never run deferred deletes).
    void unload() {
        std::unique_ptr<Window> gone = std::move(window_);
        gone.reset();
    }

  private:
    Factory factory_;
    std::unique_ptr<Window> window_;
};

// A window's own way out of its slot: hides the window, then has the slot destroy it, once. A
// close that arrives while the window is going (its hide can send one) does nothing.
class UnloadStep {
  public:
    explicit UnloadStep(std::function<void()> unload) : unload_(std::move(unload)) {}

    // The window and this step are destroyed when this returns.
    void run(QWidget& window) {
        if (running_)
            return;
        running_ = true;
        window.hide();
        const std::function<void()> unload = unload_;
        unload();
    }

  private:
    std::function<void()> unload_;
    bool running_ = false;
};
