// saved: layout, load and the three buttons.
#include "ui/windows/save_confirm_window.h"

#include "core/main_host.h"
#include "core/playlist/save_playlist.h"
#include "core/shared.h"
#include "platform/desktop.h"
#include "platform/program_facts.h"
#include "platform/widgets/window_rules.h"
#include "resources/texts.h"
#include "ui/show_front.h"
#include "ui/window_layout.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace {

using windowlayout::japaneseFont;
using windowlayout::Place;
using windowlayout::place;

constexpr Place kLabel1{60, 60, 3615, 255};
constexpr Place kOKButton{180, 480, 885, 375};
constexpr Place kNoButton{1320, 480, 855, 375};
constexpr Place kCancelButton{2400, 480, 1005, 375};

// The offset of the window from the main window's top-left corner, in twips.
constexpr int kOffsetLeft = 500;
constexpr int kOffsetTop = 2000;

QPushButton* makeButton(QWidget* parent, const QString& caption, const Place& at) {
    auto* button = place(new QPushButton(caption, parent), at);
    button->setAutoDefault(true); // Enter presses the button that has the focus
    return button;
}

} // namespace

std::unique_ptr<saved> saved::Load(QWidget& mainWindow, MainHost& host, std::function<void()> unload) {
    std::unique_ptr<saved> window(new saved(mainWindow, host, std::move(unload)));
    window->Form_Load();
    return window;
}

saved::saved(QWidget& mainWindow, MainHost& host, std::function<void()> unload)
    : QDialog(&mainWindow), main_(mainWindow), host_(host), unload_(std::move(unload)) {
    // Fixed tool-window border: a small caption with only the close box; kept out of the taskbar
    // below.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(texts::kSaveConfirmCaption);
    setFont(japaneseFont(font(), 9.0));
    buildLayout();
    platform::KeepInFrontOf(this, &main_);
    platform::KeepOutOfTaskbar(this);
}

saved::~saved() = default;

void saved::buildLayout() {
    Label1 = place(new QLabel(texts::kSaveConfirmQuestion, this), kLabel1);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    OKButton = makeButton(this, texts::kYes, kOKButton);
    NoButton = makeButton(this, texts::kNo, kNoButton);
    CancelButton = makeButton(this, texts::kCancel, kCancelButton);
    CancelButton->setDefault(true);

    setTabOrder(OKButton, NoButton);
    setTabOrder(NoButton, CancelButton);

    setFixedSize(platform::TwipsToPixels(kClientWidthTwips, kClientHeightTwips));

    connect(OKButton, &QPushButton::clicked, this, &saved::OKButton_Click);
    connect(NoButton, &QPushButton::clicked, this, &saved::NoButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &saved::CancelButton_Click);
}

void saved::Form_Load() {
    const QPoint mainAt = platform::WindowPositionTwips(&main_);
    platform::PlaceWindowTwips(this, mainAt.x() + kOffsetLeft, mainAt.y() + kOffsetTop);
    ApplyShowFront(host_.Shared().settings, this); // also shows the window
    platform::BringToFront(this);
    OKButton->setFocus(); // so Enter presses "はい"
    platform::Beep();
    host_.Shared().ExitAfterSave = kTrue;
}

void saved::OKButton_Click() {
    // The window is destroyed by the unload: copy what is still needed first.
    const std::function<void()> unload = unload_;
    MainHost& host = host_;
    unload();
    SavePlaylist(host);
    // Back here only when the save did not end the program: the dialog was cancelled, the
    // replacement declined or the file could not be written. A later ordinary save must not end
    // the program by surprise.
    host.Shared().ExitAfterSave = kFalse;
}

void saved::NoButton_Click() {
    host_.Shared().EndProgram();
}

void saved::CancelButton_Click() {
    const std::function<void()> unload = unload_;
    host_.Shared().ExitAfterSave = kFalse; // the close was called off
    unload();
}

void saved::reject() {}

void saved::closeEvent(QCloseEvent* event) {
    event->ignore(); // the window goes through its unload, not through Qt's close
    CancelButton_Click();
}
