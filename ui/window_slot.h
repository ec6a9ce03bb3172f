// How the program owns a secondary window: loaded on first use, destroyed synchronously when
// unloaded, the same for every window.
#pragma once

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
