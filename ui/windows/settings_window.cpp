// Form2: layout, load from the store, OK and Cancel, and the four picker buttons.
#include "ui/windows/settings_window.h"

#include "core/store/store.h"
#include "platform/desktop.h"
#include "platform/program_facts.h"
#include "platform/settings_backend.h"
#include "platform/widgets/window_rules.h"
#include "resources/texts.h"
#include "ui/list_box.h"
#include "ui/main_window.h"
#include "ui/show_front.h"
#include "ui/title_strip.h"
#include "ui/window_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

namespace {

using windowlayout::japaneseFont;
using windowlayout::Place;
using windowlayout::place;

constexpr Place kFrame2{120, 120, 2535, 2055};
constexpr Place kExText{120, 240, 2295, 1095};
constexpr Place kLabel5{240, 1440, 2175, 855};
constexpr Place kFrame1{120, 2280, 2535, 1335};
constexpr Place kOption3{120, 360, 1575, 255};
constexpr Place kOption2{120, 840, 2175, 255};
constexpr Place kFrame4{2760, 120, 2535, 2655};
constexpr Place kFrame5{120, 360, 2295, 855};
constexpr Place kCommand3{120, 360, 1095, 375};
constexpr Place kCommand4{1320, 360, 855, 375};
constexpr Place kFrame6{120, 1320, 2295, 855};
constexpr Place kCommand5{120, 360, 1095, 375};
constexpr Place kCommand6{1320, 360, 855, 375};
constexpr Place kShowFront{120, 2280, 1815, 255};
constexpr Place kCommand1{2760, 3120, 1095, 375};
constexpr Place kCommand2{4080, 3120, 1095, 375};

// The size limits of the two font pickers, in points.
constexpr float kStripMinSize = 11.0f;
constexpr float kStripMaxSize = 16.0f;
constexpr float kListMinSize = 8.0f;
constexpr float kListMaxSize = 13.0f;

// The multi-line extension box. Enter goes on to the window, which presses its default button;
// Ctrl+Enter types a line break; Tab moves the focus on.
// The extension list's box. It takes no more than the store keeps: a longer list would be read
// back as the default one (platform::SettingsBackend::kMaxValueLength), so, as a text box with a
// maximum length does, a key that would pass it beeps and a paste or drop is cut to what fits
// (which also spares the box laying out a huge pasted word).
class ExtensionBox final : public QPlainTextEdit {
  public:
    explicit ExtensionBox(QWidget* parent) : QPlainTextEdit(parent) {
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    // Characters as stored: a line break is CR LF, and OK may add the final space.
    static constexpr qsizetype kRoom = platform::SettingsBackend::kMaxValueLength - 1;
    static qsizetype StoredLength(QStringView text) {
        qsizetype length = text.size();
        for (const QChar c : text) {
            if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
                ++length;
        }
        return length;
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (event->modifiers() & Qt::ControlModifier) {
                if (roomLeft() >= 2)
                    insertPlainText(QStringLiteral("\n"));
                else
                    platform::Beep();
                event->accept();
            } else {
                event->ignore();
            }
            return;
        }
        const QString typed = event->text();
        if (!typed.isEmpty() && typed.at(0).isPrint() && StoredLength(typed) > roomLeft()) {
            platform::Beep();
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void insertFromMimeData(const QMimeData* source) override {
        if (!source->hasText())
            return;
        QString text = source->text();
        qsizetype room = roomLeft();
        qsizetype taken = 0;
        for (; taken < text.size(); ++taken) {
            room -= StoredLength(QStringView(text).mid(taken, 1));
            if (room < 0)
                break;
        }
        if (taken < text.size()) {
            platform::Beep();
            if (taken > 0 && text.at(taken - 1).isHighSurrogate())
                --taken; // never half a character
            text.truncate(taken);
        }
        insertPlainText(text);
    }

  private:
    // What may still be typed in place of the selection.
    qsizetype roomLeft() const {
        return kRoom - StoredLength(document()->toRawText()) + StoredLength(textCursor().selectedText());
    }
};

} // namespace

std::unique_ptr<Form2> Form2::Load(Main& main, std::function<void()> unload) {
    std::unique_ptr<Form2> window(new Form2(main, std::move(unload)));
    window->Form_Load();
    platform::BringToFront(window.get());
    window->Command1->setFocus();
    return window;
}

Form2::Form2(Main& main, std::function<void()> unload)
    : QDialog(&main), main_(main), unload_(std::move(unload)) {
    setWindowTitle(texts::kSettingsCaption);
    windowlayout::dressAsFixedDialog(*this, main_);
    buildLayout();
}

Form2::~Form2() = default;

void Form2::buildLayout() {
    Frame2 = place(new QGroupBox(texts::kFileTypesFrame, this), kFrame2);
    ExText = place(new ExtensionBox(Frame2), kExText);
    Label5 = place(new QLabel(texts::kExtensionHelp, Frame2), kLabel5);
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Frame1 = place(new QGroupBox(texts::kSaveTypeFrame, this), kFrame1);
    Option3 = place(new QRadioButton(texts::kAbsolutePaths, Frame1), kOption3);
    Option2 = place(new QRadioButton(texts::kRelativePaths, Frame1), kOption2);
    Option2->setEnabled(false); // relative paths are not offered

    Frame4 = place(new QGroupBox(texts::kDisplayFrame, this), kFrame4);
    Frame5 = place(new QGroupBox(texts::kStripFrame, Frame4), kFrame5);
    Command3 = place(new QPushButton(texts::kFontButton, Frame5), kCommand3);
    Command4 = place(new QPushButton(texts::kBackgroundButton, Frame5), kCommand4);
    Frame6 = place(new QGroupBox(texts::kListFrame, Frame4), kFrame6);
    Command5 = place(new QPushButton(texts::kFontButton, Frame6), kCommand5);
    Command6 = place(new QPushButton(texts::kBackgroundButton, Frame6), kCommand6);
    ShowFront = place(new QCheckBox(texts::kShowFront, Frame4), kShowFront);
    // A frame inside a frame would be read by the outer frame's caption (Qt names a control by
    // the frame it lies in), so both inner frames read as 表示設定 and their buttons could not be
    // told apart: each frame is named by its own caption.
    for (QGroupBox* frame : {Frame2, Frame1, Frame4, Frame5, Frame6})
        frame->setAccessibleName(frame->title());

    Command1 = place(new QPushButton(texts::kOk, this), kCommand1);
    Command2 = place(new QPushButton(texts::kCancelLatin, this), kCommand2);
    Command1->setFont(japaneseFont(Command1->font(), 11.25));
    Command2->setFont(japaneseFont(Command2->font(), 11.25));
    for (QPushButton* button : {Command1, Command2, Command3, Command4, Command5, Command6})
        button->setAutoDefault(true); // Enter presses the button that has the focus
    Command1->setDefault(true);

    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command4);
    setTabOrder(Command4, Command3);
    setTabOrder(Command3, Command5);
    setTabOrder(Command5, Command6);
    setTabOrder(Command6, Option2);
    setTabOrder(Option2, Option3);
    setTabOrder(Option3, ExText);
    setTabOrder(ExText, ShowFront);

    setFixedSize(platform::TwipsToPixels(kClientWidthTwips, kClientHeightTwips));

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form2::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form2::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form2::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &Form2::Command6_Click);
}

QString Form2::ExTextText() const {
    // The raw text keeps every character as typed (the plain-text form would turn a no-break
    // space into a space); blocks and line separators become CR LF.
    QString text = ExText->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

void Form2::SetExTextText(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ExText->setPlainText(shown);
}

void Form2::Form_Load() {
    platform::PlaceWindowTwips(this, main_.LeftTwips() - 250, main_.TopTwips() + 500);
    platform::SettingsBackend& store = main_.Shared().settings;
    ApplyShowFront(store, this);

    using namespace settings;
    // Only 1 means checked, as only 1 makes a window topmost.
    ShowFront->setChecked(Read(store, key::ShowFront) == 1);
    if (Read(store, key::FullPath))
        Option3->setChecked(true);
    if (Read(store, key::OptionCheck2))
        Option2->setChecked(true);
    SetExTextText(Read(store, key::ExTextForSettings));
}

void Form2::Command1_Click() {
    // The list must end in a space: drops only recognise extensions followed by one.
    if (!ExTextText().endsWith(QLatin1Char(' '))) {
        ExText->moveCursor(QTextCursor::End);
        ExText->insertPlainText(QStringLiteral(" "));
    }
    platform::SettingsBackend& store = main_.Shared().settings;
    using namespace settings;
    Write(store, key::FullPath, Option3->isChecked());
    Write(store, key::OptionCheck2, Option2->isChecked());
    Write(store, key::ExTextForSettings, ExTextText());
    Write(store, key::ShowFront, ShowFront->isChecked() ? 1 : 0);
    ApplyShowFront(store, &main_);
    Unload();
}

void Form2::Command2_Click() {
    Unload();
}

// A cancelled picker keeps its preset, which was taken from the target: the target stays as it
// was, so only a confirmed pick is copied back.
void Form2::Command3_Click() {
    TitleStrip& pic = *main_.Pic;
    CDL1.maxSize = kStripMaxSize;
    CDL1.minSize = kStripMinSize;
    CDL1.name = pic.FontName();
    CDL1.size = pic.FontSize();
    CDL1.colour = pic.ForeColor();
    CDL1.bold = pic.FontBold();
    CDL1.italic = pic.FontItalic();
    if (!platform::desktop().pickFont(this, CDL1))
        return;
    pic.SetFontName(CDL1.name);
    pic.SetFontSize(CDL1.size);
    pic.SetForeColor(CDL1.colour);
    pic.SetFontBold(CDL1.bold);
    pic.SetFontItalic(CDL1.italic);
}

void Form2::Command4_Click() {
    TitleStrip& pic = *main_.Pic;
    CDL1.colour = pic.BackColor();
    if (platform::desktop().pickColour(this, CDL1.colour))
        pic.SetBackColor(CDL1.colour);
}

// The list picker presets neither bold nor italic and copies neither back: it shows what the
// picker last held.
void Form2::Command5_Click() {
    ListBox& list = *main_.List1;
    CDL1.maxSize = kListMaxSize;
    CDL1.minSize = kListMinSize;
    CDL1.name = list.FontName();
    CDL1.size = list.FontSize();
    CDL1.colour = list.ForeColor();
    if (!platform::desktop().pickFont(this, CDL1))
        return;
    list.SetFontName(CDL1.name);
    list.SetFontSize(CDL1.size);
    list.SetForeColor(CDL1.colour);
}

void Form2::Command6_Click() {
    ListBox& list = *main_.List1;
    CDL1.colour = list.BackColor();
    if (platform::desktop().pickColour(this, CDL1.colour))
        list.SetBackColor(CDL1.colour);
}

void Form2::closeEvent(QCloseEvent* event) {
    // The close box is Cancel: nothing is written.
    event->accept();
    Unload();
}

void Form2::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept(); // no cancel key
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form2::Unload() {
    unload_.run(*this); // destroys this window
}
