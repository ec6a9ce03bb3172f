// Main, the program's only document window: the title strip, the list, the buttons, the entry
// count, the display timer and the menu bar.
#pragma once

#include "core/main_host.h"
#include "core/shared.h"
#include "platform/dropped_files.h"
#include "ui/window_slot.h"
#include "ui/windows/about_window.h"
#include "ui/windows/save_confirm_window.h"
#include "ui/windows/settings_window.h"

#include <QMainWindow>
#include <QTimer>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class ListBox;
class TitleStrip;

class Main : public QMainWindow, public MainHost {
    Q_OBJECT
  public:
    explicit Main(QWidget* parent = nullptr);
    ~Main() override;

    // The load event: the start-up sequence. Ends the program when another instance runs.
    void Form_Load();

    // The controls, by their names.
    TitleStrip* Pic = nullptr;
    ListBox* List1 = nullptr;
    QPushButton* Save_playlist = nullptr;
    QPushButton* Del_One = nullptr;
    QPushButton* dell_all = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* closebtm = nullptr;
    QLabel* Label2 = nullptr;
    QTimer* Timer1 = nullptr;
    QAction* propaty = nullptr;
    QMenu* help = nullptr;
    QAction* ver = nullptr;

    // Handlers.
    void Timer1_Timer();
    void propaty_Click();
    void ver_Click();
    void closebtm_Click();
    void Del_One_Click();
    void dell_all_Click();
    void List1_DblClick();
    void List1_OLEDragDrop(const platform::DroppedFiles& paths);
    void Save_playlist_Click();
    void Command1_Click();
    // Writes the list to the send file; its absolute path, or nothing when it could not be
    // written (the reason has been shown).
    std::optional<QString> Create_File();
    // The unload event: a Cancel other than 0 keeps the window open.
    void Form_Unload(qint16& Cancel);

    // The session manager's request to save before the session ends (logout, shutdown, a saved
    // session): the appearance is stored as a close stores it, and a changed list is asked
    // about as 終了 asks, when the session manager lets the program talk to the user
    // (`mayInteract` is asked only then). False when the question is shown: the session's end
    // is to be cancelled, so that it can be answered. The program is not ended here; the
    // session manager ends it when the session ends.
    bool CommitSessionData(const std::function<bool()>& mayInteract);
    // SIGTERM and SIGHUP: the appearance stored as a close stores it, then the program ends
    // (status 0) without a question.
    void EndOnSignal();

    // MainHost
    SharedState& Shared() override { return shared_; }
    QWidget* Window() override { return this; }
    PlaylistModel& List() override;
    void SetBusyControlsEnabled(bool enabled) override;
    void SetTimerEnabled(bool enabled) override;
    void ShowWindow() override;
    void Later(std::function<void()> call) override;
    ProgressView& Progress() override { return *progress_; }

    // Shows the entry count in Label2, condensed when the widest counts would not fit.
    void SetCountCaption(const QString& text);

    // The main window's outer edge, in twips.
    double LeftTwips() const;
    double TopTwips() const;

    // The save question while it is loaded, else nullptr.
    saved* SaveQuestion() const { return saved_.ifLoaded(); }

    // Client area size in twips, the area below the menu bar.
    static constexpr int kClientWidthTwips = 4335;
    static constexpr int kClientHeightTwips = 4455;

  protected:
    void closeEvent(QCloseEvent* event) override;
    // A drop anywhere on the window but the list is taken and ignored (main_list_commands.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildLayout();
    // From the load event on, once this is the one instance: the session manager's request and
    // the end signals come here.
    void connectSessionEnd();
    // Step 1 of the close sequence: the appearance of the list and the strip, from the controls.
    void storeAppearance();
    // The save question: loaded and shown, or brought to the front when it is open already.
    void askToSave();

    // The file name of a current entry whose name is longer than the walk pumps for: found once
    // by a search from the end, then kept while the same entry stays current, so that an idle
    // tick costs the same whatever the entry's length (entries are never edited in place; the
    // kept copy shares the entry's characters and keeps them from being reused).
    struct LongNameScan {
        QString entry;
        qsizetype separator = -1; // the last separator, -1 when there is none
        QString name;             // the characters after it
    };
    const LongNameScan& scanLongName(const QString& entry);

    // First: the windows below and their handlers use it until they are gone.
    SharedState shared_;
    LongNameScan longName_;
    // The count the label shows, so that an unchanged count costs nothing.
    int shownCount_ = -1;
    // The timer was switched on and its first tick, due at once, has not run yet.
    bool firstTickDue_ = false;

    std::unique_ptr<ProgressView> progress_;
    // The secondary windows, each loaded on first use and destroyed when it unloads itself.
    WindowSlot<Form2> settings_{[this] { return Form2::Load(*this, [this] { settings_.unload(); }); }};
    WindowSlot<frmAbout> about_{
        [this] { return frmAbout::Load(*this, shared_.settings, [this] { about_.unload(); }); }};
    // The save question, loaded while a close asks whether to save the changed list.
    WindowSlot<saved> saved_{[this] { return saved::Load(*this, *this, [this] { saved_.unload(); }); }};
};
