/*
 * A progress view that draws nothing and only remembers the last value set.
 */
#include "windows/progress_window.h"

namespace {
class PlaceholderProgress final : public ProgressView {
public:
    void Reset() override {}
    void Show() override {}
    float Value() const override { return value_; }
    // Kept unclamped: after SetMax(100), SetValue(150) still reads back as 150.
    void SetValue(float value) override { value_ = value; }
    void SetMax(float) override {}
    void SetPercText(const QString&) override {}
    void Unload() override {}

private:
    float value_ = 0.0f;
};
} // namespace

// The caller owns the view, which keeps no tie to the widget.
std::unique_ptr<ProgressView> MakeProgressWindowHost(QWidget*) { return std::make_unique<PlaceholderProgress>(); }
