// Form3: layout, load, the 中止 button; the progress view that loads and unloads it.
#include "ui/windows/progress_window.h"

#include "core/shared.h"
#include "platform/program_facts.h"
#include "platform/widgets/window_rules.h"
#include "resources/texts.h"
#include "ui/window_layout.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace {

using windowlayout::japaneseFont;
using windowlayout::Place;
using windowlayout::place;

constexpr Place kProgBar{0, 0, 2415, 255};
constexpr Place kPerc{0, 240, 615, 375};
constexpr Place kCanbtm{1560, 240, 735, 255};

// Where Form3 stands, from the main window's top-left corner.
constexpr int kOffsetLeftTwips = 1200;
constexpr int kOffsetTopTwips = 3200;

// The bar counts in whole steps; the importer's values are whole numbers below 32768.
int barSteps(float value) {
    if (!(value > 0.0f))
        return 0;
    return int(std::min(value, 2147483520.0f));
}

} // namespace

// ---- ProgBar ---------------------------------------------------------------------------------

ProgressBarControl::ProgressBarControl(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
}

void ProgressBarControl::SetValue(float value) {
    value_ = value;
    showValue();
}

void ProgressBarControl::SetMax(float max) {
    max_ = max;
    setRange(0, std::max(1, barSteps(max)));
    shownPixel_ = -1;
    showValue();
}

void ProgressBarControl::showValue() {
    // QProgressBar::setValue emits, raises an accessibility event and formats its text at every call:
    // the bar is only told when it would grow or shrink by a pixel, and at its ends. Measured in
    // the benchmark (32767 lines, median of 15, three runs each): import_absolute 8.9-9.1 ms so,
    // 49.5-49.8 ms with every step set (2.7 against 14.5-15.8 floors).
    const int maxSteps = maximum();
    const int steps = std::min(barSteps(value_), maxSteps);
    const int pixel = int(qint64(steps) * std::max(1, width()) / std::max(1, maxSteps));
    if (steps != value() && (pixel != shownPixel_ || steps == 0 || steps == maxSteps)) {
        setValue(steps);
        shownPixel_ = pixel;
        // QProgressBar repaints only once it has grown by a whole chunk since its last paint,
        // and the label over its lower edge repaints it every per cent: left to itself the bar
        // would never show its progress. The update is drawn at the next pump.
        update();
    }
}

// ---- Form3 -----------------------------------------------------------------------------------

Form3::Form3(QWidget& mainWindow, SharedState& shared)
    : QWidget(&mainWindow), main_(mainWindow), shared_(shared) {
    // No border and so no title bar; a tool window, kept out of the taskbar below.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(texts::kProgressCaption);
    buildLayout();
    platform::KeepInFrontOf(this, &main_);
    platform::KeepOutOfTaskbar(this);
    Form_Load();
}

Form3::~Form3() = default;

void Form3::buildLayout() {
    ProgBar = place(new ProgressBarControl(this), kProgBar);
    ProgBar->setAccessibleName(texts::kProgressCaption); // the bar has no caption; the window's

    perc = place(new QLabel(this), kPerc);
    perc->setAlignment(Qt::AlignRight | Qt::AlignTop);
    perc->setFont(japaneseFont(perc->font(), 11.25));

    Canbtm = place(new QPushButton(texts::kAbortButton, this), kCanbtm);
    Canbtm->setAutoDefault(true); // Enter presses it when it has the focus

    // The bar is a little wider than the window, as laid out; the window cuts it off.
    setFixedSize(platform::TwipsToPixels(kClientWidthTwips, kClientHeightTwips));
    connect(Canbtm, &QPushButton::clicked, this, &Form3::Canbtm_Click);
}

void Form3::Form_Load() {
    main_.hide();
    perc->setText(QString());
    ProgBar->SetValue(0.0f);
    const QPoint mainAt = platform::WindowPositionTwips(&main_);
    platform::PlaceWindowTwips(this, mainAt.x() + kOffsetLeftTwips, mainAt.y() + kOffsetTopTwips);
}

void Form3::Canbtm_Click() {
    // The importer sees it before it reads its next line.
    shared_.ImportCancelled = kTrue;
}

bool Form3::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest) {
        if (sinceDrawn_.isValid() && sinceDrawn_.elapsed() < kFrameIntervalMs) {
            // The changes stay marked; they are drawn together when the frame is due.
            if (!drawingDeferred_) {
                drawingDeferred_ = true;
                QTimer::singleShot(kFrameIntervalMs - int(sinceDrawn_.elapsed()), this, [this] {
                    drawingDeferred_ = false;
                    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
                });
            }
            return true;
        }
        sinceDrawn_.start();
    }
    return QWidget::event(event);
}

void Form3::closeEvent(QCloseEvent* event) {
    event->ignore();
}

// ---- the progress view -----------------------------------------------------------------------

ProgressWindowHost::ProgressWindowHost(QWidget& mainWindow, SharedState& shared)
    : window_([&mainWindow, &shared] { return std::make_unique<Form3>(mainWindow, shared); }) {}

ProgressWindowHost::~ProgressWindowHost() {
    Unload();
}

void ProgressWindowHost::Reset() {
    Form3& window = form();
    window.ProgBar->SetValue(0.0f);
    window.perc->setText(QStringLiteral("0%"));
}

void ProgressWindowHost::Show() {
    Form3& window = form();
    platform::BringToFront(&window);
}

float ProgressWindowHost::Value() const {
    const Form3* window = window_.ifLoaded();
    return window ? window->ProgBar->Value() : 0.0f;
}

void ProgressWindowHost::SetValue(float value) {
    form().ProgBar->SetValue(value);
}

void ProgressWindowHost::SetMax(float max) {
    form().ProgBar->SetMax(max);
}

void ProgressWindowHost::SetPercText(const QString& text) {
    QLabel* label = form().perc;
    if (label->text() != text) // most lines leave the percentage as it was
        label->setText(text);
}

void ProgressWindowHost::Unload() {
    window_.unload();
}

std::unique_ptr<ProgressView> MakeProgressWindowHost(QWidget* mainWindow, SharedState& shared) {
    return std::make_unique<ProgressWindowHost>(*mainWindow, shared);
}
