// Form3, the progress window of a playlist import, and the progress view over it that the
// importer and drop processing drive.
#pragma once

#include "core/main_host.h"
#include "ui/window_slot.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;

// The progress bar as the importer uses it: Value and Max are single-precision numbers that
// read back exactly as they were set; the minimum stays 0. The bar shows no text of its own.
class ProgressBarControl final : public QProgressBar {
    Q_OBJECT
  public:
    explicit ProgressBarControl(QWidget* parent = nullptr);
    float Value() const { return value_; }
    float Max() const { return max_; }
    void SetValue(float value);
    void SetMax(float max);

  private:
    void showValue();
    float value_ = 0.0f;
    float max_ = 100.0f;
    int shownPixel_ = 0;
};

class Form3 final : public QWidget {
    Q_OBJECT
  public:
    // Builds the window and runs its load step: the main window is hidden, the window placed
    // beside it. The window is not shown. 中止 sets the shared state's ImportCancelled.
    Form3(QWidget& mainWindow, SharedState& shared);
    ~Form3() override;

    // The controls, by their names.
    ProgressBarControl* ProgBar = nullptr;
    QLabel* perc = nullptr;
    QPushButton* Canbtm = nullptr;

    // Handlers.
    void Form_Load();
    void Canbtm_Click();

    // Client area, in twips.
    static constexpr int kClientWidthTwips = 2370;
    static constexpr int kClientHeightTwips = 510;
    static constexpr int kFrameIntervalMs = 16;

  protected:
    // The window has no close box; a close asked for by the window manager is refused, so the
    // import stays in view until it ends (中止 stops it).
    void closeEvent(QCloseEvent* event) override;
    // Draws at most one frame every kFrameIntervalMs: the label changes a hundred times and the
    // bar a pixel at a time during an import of a tenth of a second, and every drawing is sent
    // to the display. Measured in the benchmark (32767 lines, median of 15, three runs each):
    // import_absolute 8.9-9.1 ms with it, 39-41 ms without (2.7 against 13-14 floors).
    bool event(QEvent* event) override;

  private:
    void buildLayout();
    QWidget& main_;
    SharedState& shared_;
    QElapsedTimer sinceDrawn_;
    bool drawingDeferred_ = false;
};

// The progress view over Form3: its window slot loads the window on first use and destroys it
// on Unload.
class ProgressWindowHost final : public ProgressView {
  public:
    ProgressWindowHost(QWidget& mainWindow, SharedState& shared);
    ~ProgressWindowHost() override;

    void Reset() override;
    void Show() override;
    float Value() const override;
    void SetValue(float value) override;
    void SetMax(float max) override;
    void SetPercText(const QString& text) override;
    void Unload() override;

    // The window when it is loaded, else nullptr (tests, the benchmark).
    Form3* Window() const { return window_.ifLoaded(); }

  private:
    Form3& form() { return *window_.get(); }
    // A child of the main window; the main window owns this view, so it never outlives it.
    WindowSlot<Form3> window_;
};

// The progress view the main window owns.
std::unique_ptr<ProgressView> MakeProgressWindowHost(QWidget* mainWindow, SharedState& shared);
