// Form2, the settings window: the extension list, the save type, always-on-top, and the font and
// colour pickers that change the main window's title strip and list at once.
#pragma once

#include "platform/desktop.h"
#include "ui/window_slot.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class Main;

class Form2 final : public QDialog {
    Q_OBJECT
  public:
    // Creates the window with its design values and runs its load: placed beside the main
    // window, shown, and filled from the settings store. It stays until it unloads itself (OK,
    // Cancel or the close box) by calling `unload`, which destroys it at once (its window slot
    // does that).
    static std::unique_ptr<Form2> Load(Main& main, std::function<void()> unload);
    ~Form2() override;

    // The controls, by their names.
    QGroupBox* Frame2 = nullptr;
    QPlainTextEdit* ExText = nullptr;
    QLabel* Label5 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option3 = nullptr;
    QRadioButton* Option2 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QGroupBox* Frame6 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QCheckBox* ShowFront = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    // The picker's properties, kept from one use to the next while the window is open.
    platform::FontChoice CDL1;

    // The text of ExText with its line breaks as CR LF, as the box hands it to the store.
    QString ExTextText() const;
    void SetExTextText(const QString& text);

    // Handlers.
    void Form_Load();
    void Command1_Click(); // OK
    void Command2_Click(); // Cancel
    void Command3_Click(); // strip font
    void Command4_Click(); // strip background
    void Command5_Click(); // list font
    void Command6_Click(); // list background

    // Client area, in twips.
    static constexpr int kClientWidthTwips = 5370;
    static constexpr int kClientHeightTwips = 3690;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    Form2(Main& main, std::function<void()> unload);
    void buildLayout();
    void Unload();

    Main& main_;
    UnloadStep unload_;
};
