// frmAbout, the About window: the program's title as the main window shows it, its version,
// the icon, the author credit and the contact address.
#pragma once

#include "ui/window_slot.h"

#include <QDialog>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class SettingsBackend;
}

class frmAbout final : public QDialog {
    Q_OBJECT
  public:
    // Creates the window and runs its load: placed beside the main window, shown, the title and
    // the version read afresh. It stays until it unloads itself (OK, Enter, Esc or the close
    // box) by calling `unload`, which destroys it at once (its window slot does that).
    // `store` is the settings store that ApplyShowFront reads.
    static std::unique_ptr<frmAbout> Load(QWidget& mainWindow, platform::SettingsBackend& store,
                                          std::function<void()> unload);
    ~frmAbout() override;

    // The controls, by their names.
    QGroupBox* Frame1 = nullptr;
    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* cmdOK = nullptr;

    // "Version " and the program's major, minor and revision numbers.
    static QString VersionText();

    // Handlers.
    void Form_Load();
    void cmdOK_Click();

    // Client area, in twips.
    static constexpr int kClientWidthTwips = 2775;
    static constexpr int kClientHeightTwips = 2010;

  public slots:
    // Esc presses cmdOK, the cancel button.
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    frmAbout(QWidget& mainWindow, platform::SettingsBackend& store, std::function<void()> unload);
    void buildLayout();
    void Unload();

    QWidget& main_;
    platform::SettingsBackend& store_;
    UnloadStep unload_;
};
