// frmAbout: layout, load and the OK button.
#include "ui/windows/about_window.h"

#include "platform/program_facts.h"
#include "platform/widgets/window_rules.h"
#include "resources/texts.h"
#include "ui/show_front.h"
#include "ui/window_layout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace {

using windowlayout::japaneseFont;
using windowlayout::Place;
using windowlayout::place;

constexpr Place kFrame1{54, 0, 2655, 1455};
constexpr Place kPicIcon{180, 300, 480, 480};
constexpr Place kLblTitle{810, 240, 1485, 480};
constexpr Place kLblVersion{960, 480, 1365, 225};
constexpr Place kLabel1{1080, 720, 1095, 255};
constexpr Place kLabel2{120, 1080, 615, 255};
constexpr Place kText1{720, 1080, 1815, 255};
constexpr Place kCmdOK{780, 1560, 1140, 345};

// A label as the window shows its texts: from the top-left corner, on a transparent ground.
QLabel* makeLabel(QWidget* parent, const QString& text, const Place& at) {
    auto* label = place(new QLabel(text, parent), at);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A label whose text is wider than its place (the drawing font may be wider than the one the
// layout was made for) grows to the right, up to the inner edge of its frame, so that no text is
// cut off.
void fitToText(QLabel* label) {
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    if (needed <= label->width() || !label->parentWidget())
        return;
    const int room = label->parentWidget()->width() - label->x() - 2;
    label->resize(std::max(label->width(), std::min(needed, room)), label->height());
}

} // namespace

std::unique_ptr<frmAbout> frmAbout::Load(QWidget& mainWindow, platform::SettingsBackend& store,
                                         std::function<void()> unload) {
    std::unique_ptr<frmAbout> window(new frmAbout(mainWindow, store, std::move(unload)));
    window->Form_Load();
    platform::BringToFront(window.get());
    window->cmdOK->setFocus();
    return window;
}

frmAbout::frmAbout(QWidget& mainWindow, platform::SettingsBackend& store, std::function<void()> unload)
    : QDialog(&mainWindow), main_(mainWindow), store_(store), unload_(std::move(unload)) {
    windowlayout::dressAsFixedDialog(*this, main_);
    buildLayout();
}

frmAbout::~frmAbout() = default;

void frmAbout::buildLayout() {
    Frame1 = place(new QGroupBox(this), kFrame1);

    picIcon = place(new QLabel(Frame1), kPicIcon);
    const QPixmap icon = windowIcon().pixmap(32, 32);
    picIcon->setPixmap(icon);
    if (!icon.isNull())
        picIcon->resize(icon.size()); // sizes itself to its picture

    lblTitle = makeLabel(Frame1, QString(), kLblTitle);
    lblTitle->setFont(japaneseFont(lblTitle->font(), 12.0));
    QPalette titlePalette = lblTitle->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::black);
    lblTitle->setPalette(titlePalette);

    lblVersion = makeLabel(Frame1, QString(), kLblVersion);
    lblVersion->setFont(japaneseFont(lblVersion->font(), 11.25));

    Label1 = makeLabel(Frame1, texts::kAboutAuthor, kLabel1);
    Label1->setFont(japaneseFont(Label1->font(), 11.25));
    fitToText(Label1);

    Label2 = makeLabel(Frame1, texts::kMailLabel, kLabel2);

    Text1 = place(new QLineEdit(texts::kAboutContact, Frame1), kText1);
    Text1->setReadOnly(true); // can be selected and copied, not changed
    Text1->setFrame(false);
    Text1->setCursorPosition(0);
    // No ground of its own: the frame's shows through, so the address reads as part of the frame
    // (the frame's style darkens the window colour a little, so no palette colour matches it).
    QPalette textPalette = Text1->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        textPalette.setColor(group, QPalette::Base, Qt::transparent);
    Text1->setPalette(textPalette);
    Text1->setAutoFillBackground(false);
    Label2->setBuddy(Text1); // the address box is read by its label

    cmdOK = place(new QPushButton(texts::kOk, this), kCmdOK);
    cmdOK->setAutoDefault(true);
    cmdOK->setDefault(true);

    setFixedSize(platform::TwipsToPixels(kClientWidthTwips, kClientHeightTwips));
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
}

QString frmAbout::VersionText() {
    const platform::Version version = platform::ProgramVersion();
    return texts::kVersionPrefix + QString::number(version.major) + QLatin1Char('.') +
           QString::number(version.minor) + QLatin1Char('.') + QString::number(version.revision);
}

void frmAbout::Form_Load() {
    const QPoint mainAt = platform::WindowPositionTwips(&main_);
    platform::PlaceWindowTwips(this, mainAt.x() + 1000, mainAt.y() + 1400);
    platform::PinInPlace(this);
    ApplyShowFront(store_, this);
    setWindowTitle(texts::kAboutCaption);
    lblVersion->setText(VersionText());
    // The caption as it reads now; the title does not follow later changes.
    lblTitle->setText(main_.windowTitle());
    fitToText(lblVersion);
    fitToText(lblTitle);
}

void frmAbout::cmdOK_Click() {
    Unload();
}

void frmAbout::reject() {
    cmdOK->click();
}

void frmAbout::closeEvent(QCloseEvent* event) {
    event->accept();
    Unload();
}

void frmAbout::Unload() {
    unload_.run(*this); // destroys this window
}
