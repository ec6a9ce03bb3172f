// saved, the save confirmation: asked when the main window closes with a changed list. "はい"
// saves (and the save ends the program), "いいえ" ends the program, "キャンセル" and the close box
// go back to the running program.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class MainHost;
class QLabel;
class QPushButton;

class saved final : public QDialog {
    Q_OBJECT
  public:
    // Creates the window and runs its load. `host` is the main window's list and busy state,
    // which "はい" saves. The buttons and the close box unload the window by calling `unload`,
    // which destroys it at once (its window slot does that).
    static std::unique_ptr<saved> Load(QWidget& mainWindow, MainHost& host, std::function<void()> unload);
    ~saved() override;

    // The controls, by their names.
    QLabel* Label1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* NoButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Handlers.
    // Placed beside the main window, brought in front, a beep, and the end requested after the save.
    void Form_Load();
    void OKButton_Click();
    void NoButton_Click();
    void CancelButton_Click();

    // Client area, in twips.
    static constexpr int kClientWidthTwips = 3615;
    static constexpr int kClientHeightTwips = 930;

  public slots:
    // No button answers Escape.
    void reject() override;

  protected:
    // The close box: as "キャンセル".
    void closeEvent(QCloseEvent* event) override;

  private:
    saved(QWidget& mainWindow, MainHost& host, std::function<void()> unload);
    void buildLayout();

    QWidget& main_;
    MainHost& host_;
    std::function<void()> unload_;
};
