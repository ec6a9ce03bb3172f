// Main: layout, start-up and the menu-bar commands.
#include "ui/main_window.h"

#include "core/shared.h"
#include "core/store/store.h"
#include "platform/desktop.h"
#include "platform/end_signals.h"
#include "platform/program_facts.h"
#include "platform/startup_feedback.h"
#include "platform/widgets/window_rules.h"
#include "resources/program.h"
#include "resources/texts.h"
#include "ui/list_box.h"
#include "ui/show_front.h"
#include "ui/startup.h"
#include "ui/title_strip.h"
#include "ui/window_layout.h"
#include "ui/windows/progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSessionManager>

namespace {

using windowlayout::japaneseFont;
using windowlayout::Place;
using windowlayout::place;

constexpr Place kPic{60, 60, 4245, 375};
constexpr Place kList1{60, 450, 4245, 2985};
constexpr Place kSavePlaylist{90, 3510, 885, 375};
constexpr Place kDelOne{1140, 3510, 855, 375};
constexpr Place kDellAll{2250, 3510, 855, 375};
constexpr Place kLabel1{3480, 3570, 615, 255};
constexpr Place kCommand1{90, 3990, 1905, 375};
constexpr Place kClosebtm{2250, 3990, 855, 375};
constexpr Place kLabel2{3330, 3900, 855, 345};

QPushButton* makeButton(QWidget* parent, const QString& caption, const Place& at) {
    auto* button = place(new QPushButton(caption, parent), at);
    button->setAutoDefault(true); // Enter presses the button that has the focus
    return button;
}

} // namespace

Main::Main(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(texts::kAppTitle);
    // Fixed single border: a minimise button, no maximise button, not resizable.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true); // a drop on the window's own surface is taken and ignored
    buildLayout();
    progress_ = MakeProgressWindowHost(this, shared_);
    setWindowIcon(ProgramIcon()); // last: it may still be read on the start-up's other thread
}

Main::~Main() = default;

PlaylistModel& Main::List() {
    return List1->Model();
}

void Main::Later(std::function<void()> call) {
    QTimer::singleShot(0, this, std::move(call));
}

void Main::buildLayout() {
    auto* client = new QWidget(this);
    setFont(japaneseFont(font(), 9.0));

    Pic = new TitleStrip(client);
    place(Pic, kPic);

    List1 = new ListBox(client);
    place(List1, kList1);
    List1->setToolTip(texts::kListTooltip);
    // Neither has a caption: a screen reader reads them by the names the settings window gives
    // them.
    Pic->setAccessibleName(texts::kStripFrame);
    List1->setAccessibleName(texts::kListFrame);
    List1->SetFontName(QString::fromUtf16(texts::kPGothicFont));
    List1->SetFontSize(11.25f);

    Save_playlist = makeButton(client, texts::kSaveButton, kSavePlaylist);
    Del_One = makeButton(client, texts::kDeleteButton, kDelOne);
    dell_all = makeButton(client, texts::kDeleteAllButton, kDellAll);

    Label1 = new QLabel(texts::kCountLabel, client);
    place(Label1, kLabel1);

    Command1 = makeButton(client, texts::kSendButton, kCommand1);
    Command1->setEnabled(false);
    closebtm = makeButton(client, texts::kCloseButton, kClosebtm);

    Label2 = new QLabel(QStringLiteral("0"), client);
    place(Label2, kLabel2);
    Label2->setFrameShape(QFrame::Box);
    Label2->setFrameShadow(QFrame::Plain);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // No indent inside the border: the widest count, "32767", needs the whole width.
    Label2->setIndent(1);
    Label2->setMargin(0);
    Label2->setFont(japaneseFont(Label2->font(), 14.25));

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);

    propaty = menuBar()->addAction(texts::kSettingsMenu);
    help = menuBar()->addMenu(texts::kHelpMenu);
    ver = help->addAction(texts::kAboutMenuItem);

    // Keyboard focus order.
    setTabOrder(Del_One, dell_all);
    setTabOrder(dell_all, Save_playlist);
    setTabOrder(Save_playlist, closebtm);
    setTabOrder(closebtm, Pic);
    setTabOrder(Pic, List1);
    setTabOrder(List1, Command1);

    const QSize clientSize = platform::TwipsToPixels(kClientWidthTwips, kClientHeightTwips);
    client->setFixedSize(clientSize);
    setCentralWidget(client);
    // The client area is the area below the menu bar.
    setFixedSize(clientSize.width(), clientSize.height() + menuBar()->sizeHint().height());

    connect(Timer1, &QTimer::timeout, this, &Main::Timer1_Timer);
    connect(propaty, &QAction::triggered, this, &Main::propaty_Click);
    connect(ver, &QAction::triggered, this, &Main::ver_Click);
    connect(closebtm, &QPushButton::clicked, this, &Main::closebtm_Click);
    connect(Del_One, &QPushButton::clicked, this, &Main::Del_One_Click);
    // Delete in the list presses 削除, as a list on this desktop does.
    connect(List1, &ListBox::deletePressed, Del_One, &QPushButton::click);
    connect(dell_all, &QPushButton::clicked, this, &Main::dell_all_Click);
    connect(Save_playlist, &QPushButton::clicked, this, &Main::Save_playlist_Click);
    connect(Command1, &QPushButton::clicked, this, &Main::Command1_Click);
    connect(List1, &ListBox::listDoubleClicked, this, &Main::List1_DblClick);
    connect(List1, &ListBox::filesDropped, this, &Main::List1_OLEDragDrop);
}

void Main::Form_Load() {
    shared_.ExitAfterSave = kFalse;

    // Placed at a third of the screen (3.2 as a double; the quotient kept as a single).
    const float top = float(platform::ScreenHeightTwips() / 3.2);
    const float left = float(platform::ScreenWidthTwips() / 3.2);
    platform::PlaceWindowTwips(this, left, top);

    if (!platform::ProgramInstance().tryAcquire()) {
        // The launcher's busy feedback for this start ends here, as a shown window would end it.
        platform::EndStartupFeedback();
        shared_.EndProgram();
        return;
    }
    connectSessionEnd();

    using namespace settings;
    platform::SettingsBackend& store = shared_.settings;
    List1->SetBackColor(Read(store, key::ListBGColor));
    List1->SetFontName(Read(store, key::ListFont));
    List1->SetFontSize(Read(store, key::ListFontSize));
    List1->SetForeColor(Read(store, key::ListFontColor));
    List1->SetFontBold(Read(store, key::ListFontBold));
    List1->SetFontItalic(Read(store, key::ListFontItalic));

    Pic->SetFontSize(Read(store, key::PicFontSize));
    Pic->SetForeColor(Read(store, key::PicFontColor));
    Pic->SetBackColor(Read(store, key::PicBGColor));
    Pic->SetFontName(Read(store, key::PicFont));
    Pic->SetFontBold(Read(store, key::PicFontBold));
    Pic->SetFontItalic(Read(store, key::PicFontItalic));

    Pic->SetCurrentX(Pic->ScaleWidth() / 3.3);
    Pic->SetCurrentY(0);
    Pic->Print(texts::kBanner);

    ApplyShowFront(shared_.settings, this);
    Del_One->setFocus();
}

void Main::connectSessionEnd() {
#ifndef QT_NO_SESSIONMANAGER
    // Direct: the session manager waits for the answer while the signal is emitted.
    connect(
        qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) {
            if (!CommitSessionData([&manager] { return manager.allowsInteraction(); }))
                manager.cancel();
        },
        Qt::DirectConnection);
#endif
    platform::HandleEndSignals(this, [this] { EndOnSignal(); });
}

void Main::SetCountCaption(const QString& text) {
    // The substitute fonts of this platform are wider than the layout font: a count that would
    // not fit the label's border is drawn condensed instead of cut off at the left.
    if (text == Label2->text())
        return; // every tick sets the count: measure only when it changes
    QFont f = Label2->font();
    f.setStretch(QFont::Unstretched);
    const int available = Label2->contentsRect().width() - 2 * Label2->indent();
    const int needed = QFontMetrics(f).horizontalAdvance(text);
    if (needed > available && available > 0)
        f.setStretch(qMax(50, available * 100 / needed));
    Label2->setFont(f);
    Label2->setText(text);
}

double Main::LeftTwips() const {
    return platform::WindowPositionTwips(this).x();
}
double Main::TopTwips() const {
    return platform::WindowPositionTwips(this).y();
}

void Main::SetBusyControlsEnabled(bool enabled) {
    List1->setEnabled(enabled);
    Del_One->setEnabled(enabled);
    dell_all->setEnabled(enabled);
    closebtm->setEnabled(enabled);
    Save_playlist->setEnabled(enabled);
}

void Main::ShowWindow() {
    const bool wasHidden = !isVisible();
    if (wasHidden && firstTickDue_ && Timer1->isActive()) {
        // The first tick of a drop's end runs before the window comes back, so that its first
        // drawing shows the new count and strip; run after the show, it drew the whole window
        // with the old count and then the label and the strip again. e2e drop_timing (32767
        // entries, median of 8 drops each, interleaved runs): files 46.9 -> 44.2 ms, relative
        // playlist 19.6 -> 18.4 ms, absolute playlist unchanged (17.3 -> 17.4 ms).
        firstTickDue_ = false;
        Timer1_Timer();
    }
    show();
}

void Main::SetTimerEnabled(bool enabled) {
    if (!enabled) {
        firstTickDue_ = false;
        Timer1->stop();
        return;
    }
    Timer1->start();
    // The first tick after a drop runs at once: before the window is shown again when the drop
    // shows it (ShowWindow), else right after the drop has returned, so that the count and the
    // strip show its result in the first frame; the period follows from there. Skipped when
    // something switched the timer off again in between (a next drop).
    firstTickDue_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!firstTickDue_ || !Timer1->isActive())
            return;
        firstTickDue_ = false;
        Timer1_Timer();
    });
}

void Main::closebtm_Click() {
    close();
}

void Main::closeEvent(QCloseEvent* event) {
    qint16 cancel = 0;
    Form_Unload(cancel);
    if (cancel != 0)
        event->ignore();
    else
        event->accept();
}
