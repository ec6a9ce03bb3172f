// The font picker dialog, laid out as the classic font dialog: name, style and size lists side by
// side, the effects with the text colour below, and a sample.
#include "platform/widgets/font_picker_dialog.h"

#include "platform/appearance.h"
#include "resources/texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace platform {

namespace {

// The point sizes the classic font dialog lists for scalable fonts.
constexpr float kUsualSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The name is held as a pointer, so the table only stores the address of each text; the text
// itself is read when the colour box is filled. The rgb value is 0xRRGGBB, without alpha.
struct NamedColour {
    const QString* name;
    QRgb rgb;
};

// The sixteen colours of the classic font dialog, in its order.
const NamedColour kTextColours[] = {
    {&texts::kColourBlack, 0x000000}, {&texts::kColourMaroon, 0x800000},  {&texts::kColourGreen, 0x008000},
    {&texts::kColourOlive, 0x808000}, {&texts::kColourNavy, 0x000080},    {&texts::kColourPurple, 0x800080},
    {&texts::kColourTeal, 0x008080},  {&texts::kColourGrey, 0x808080},    {&texts::kColourSilver, 0xC0C0C0},
    {&texts::kColourRed, 0xFF0000},   {&texts::kColourLime, 0x00FF00},    {&texts::kColourYellow, 0xFFFF00},
    {&texts::kColourBlue, 0x0000FF},  {&texts::kColourFuchsia, 0xFF00FF}, {&texts::kColourAqua, 0x00FFFF},
    {&texts::kColourWhite, 0xFFFFFF},
};

// The Japanese Windows families the settings may name; offered where a substitute is installed.
const QString kSubstitutedFamilies[] = {QString::fromUtf16(texts::kPGothicFont),
                                        QString::fromUtf16(texts::kMaruGothicFont)};

// The values are row numbers in the style list, so they must stay in the order in which the
// constructor adds the four style names.
enum StyleRow { kRegular = 0, kItalic = 1, kBold = 2, kBoldItalic = 3 };

// The outline is drawn one pixel short of the width and height because a one-pixel pen covers the
// far edge too: a rectangle of 23 by 11 fills pixels 0 to 23 and 0 to 11 of the 24 by 12 pixmap.
QIcon swatch(const QColor& colour) {
    QPixmap pixmap(24, 12);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

// A family that can show text: not one of the desktop's private fonts, not a symbol-only font.
bool isOfferedFamily(const QString& family) {
    if (QFontDatabase::isPrivateFamily(family))
        return false;
    // Symbol fonts also claim Latin; the symbol writing system is what marks them.
    return !QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol);
}

} // namespace

// Both limits are inclusive and are not themselves added: 10 to 20 gives 10, 11, 12, 14, 16, 18,
// 20, while 13 to 15 gives only 14. The result is empty when no usual size lies between them.
QList<float> FontPickerDialog::OfferedSizes(float minSize, float maxSize) {
    QList<float> sizes;
    for (float size : kUsualSizes)
        if (size >= minSize && size <= maxSize)
            sizes.append(size);
    return sizes;
}

// Gives the shortest text that reads back as the same float, with a point as the decimal sign in
// every locale: 12 becomes "12" and 10.5 becomes "10.5". readSize() parses the same form, so an
// unedited size survives the trip through the box.
QString FontPickerDialog::SizeText(float size) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, size);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// The widgets are built first, then filled from the preset, and connected last, so filling them
// runs none of the handlers; one updateSample() at the end draws the result. choice_ starts as the
// preset and supplies the size limits that accept() checks.
FontPickerDialog::FontPickerDialog(const FontChoice& preset, QWidget* parent)
    : QDialog(parent), choice_(preset) {
    setWindowTitle(texts::kFontPickerCaption);
    // CustomizeWindowHint switches off the default title bar buttons, so only the title and the
    // close button named here are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* nameLabel = new QLabel(texts::kFontNameLabel, this);
    familyEdit = new QLineEdit(this);
    familyList = new QListWidget(this);
    nameLabel->setBuddy(familyEdit);

    auto* styleLabel = new QLabel(texts::kFontStyleLabel, this);
    styleList = new QListWidget(this);
    styleList->addItems({texts::kFontStyleRegular, texts::kFontStyleItalic, texts::kFontStyleBold,
                         texts::kFontStyleBoldItalic});
    styleLabel->setBuddy(styleList);

    auto* sizeLabel = new QLabel(texts::kFontSizeLabel, this);
    sizeEdit = new QLineEdit(this);
    sizeList = new QListWidget(this);
    sizeLabel->setBuddy(sizeEdit);
    for (float size : OfferedSizes(preset.minSize, preset.maxSize)) {
        auto* item = new QListWidgetItem(SizeText(size), sizeList);
        // The number is kept beside the text so that selectSizeFor() can compare sizes as numbers.
        // Float to double and back loses nothing, which makes its exact comparison work.
        item->setData(Qt::UserRole, double(size));
    }

    auto* effects = new QGroupBox(texts::kFontEffectsFrame, this);
    strikeoutBox = new QCheckBox(texts::kFontStrikeout, effects);
    underlineBox = new QCheckBox(texts::kFontUnderline, effects);
    auto* colourLabel = new QLabel(texts::kFontColourLabel, effects);
    colourBox = new QComboBox(effects);
    colourLabel->setBuddy(colourBox);
    auto* effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(strikeoutBox);
    effectsLayout->addWidget(underlineBox);
    effectsLayout->addWidget(colourLabel);
    effectsLayout->addWidget(colourBox);
    effectsLayout->addStretch();

    auto* sampleFrame = new QGroupBox(texts::kFontSampleFrame, this);
    sample = new QLabel(texts::kFontSampleText, sampleFrame);
    sample->setAlignment(Qt::AlignCenter);
    sample->setFixedSize(220, 72);
    auto* sampleLayout = new QVBoxLayout(sampleFrame);
    sampleLayout->addWidget(sample);

    okButton = new QPushButton(texts::kOk, this);
    cancelButton = new QPushButton(texts::kCancel, this);
    okButton->setDefault(true);

    familyList->setMinimumWidth(180);
    familyList->setFixedHeight(120);
    styleList->setFixedSize(100, 120);
    sizeList->setFixedSize(60, 120);
    sizeEdit->setFixedWidth(60);

    auto* grid = new QGridLayout;
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(familyEdit, 1, 0);
    grid->addWidget(familyList, 2, 0);
    grid->addWidget(styleLabel, 0, 1);
    // The style column has no edit box, so its list starts in the edit row and spans two rows;
    // AlignTop keeps it at the top of that space.
    grid->addWidget(styleList, 1, 1, 2, 1, Qt::AlignTop);
    grid->addWidget(sizeLabel, 0, 2);
    grid->addWidget(sizeEdit, 1, 2);
    grid->addWidget(sizeList, 2, 2);
    grid->addWidget(effects, 3, 0);
    grid->addWidget(sampleFrame, 3, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Holds the dialog at the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    buildFamilyList(preset.name);
    buildColourBox(preset.colour);
    familyEdit->setText(preset.name);
    styleList->setCurrentRow(preset.bold ? (preset.italic ? kBoldItalic : kBold)
                                         : (preset.italic ? kItalic : kRegular));
    // The box takes the preset size even when the list has no such row: 10.5 stays in the box and
    // no row is selected.
    sizeEdit->setText(SizeText(preset.size));
    selectSizeFor(sizeEdit->text());
    strikeoutBox->setChecked(preset.strikeout);
    underlineBox->setChecked(preset.underline);

    // textEdited comes only from the user's typing, not from setText(). The text a list puts in
    // the box therefore does not come back here to move the list again.
    connect(familyEdit, &QLineEdit::textEdited, this, &FontPickerDialog::selectFamilyFor);
    // A click on the row that is already current changes no current item, so currentTextChanged
    // stays silent. This matters after typing: "cour" may have moved the list to a longer name,
    // and clicking that row must still complete the box.
    connect(familyList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        familyEdit->setText(item->text());
        updateSample();
    });
    // The lists change their current item on their own only when the user moves in them (the
    // dialog's own moves are made with their signals blocked): the box then follows.
    connect(familyList, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        familyEdit->setText(text);
        updateSample();
    });
    connect(sizeEdit, &QLineEdit::textEdited, this, &FontPickerDialog::selectSizeFor);
    connect(sizeList, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        sizeEdit->setText(text);
        updateSample();
    });
    // Needed for a click on the current row, as with the families: typing "12.0" selects the row
    // 12, and clicking it rewrites the box as "12".
    connect(sizeList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        sizeEdit->setText(item->text());
        updateSample();
    });
    connect(styleList, &QListWidget::currentRowChanged, this, &FontPickerDialog::updateSample);
    connect(strikeoutBox, &QCheckBox::toggled, this, &FontPickerDialog::updateSample);
    connect(underlineBox, &QCheckBox::toggled, this, &FontPickerDialog::updateSample);
    connect(colourBox, &QComboBox::currentIndexChanged, this, &FontPickerDialog::updateSample);
    // textChanged, unlike textEdited, also reports setText(), so the sample follows the box
    // whether the user or a list filled it.
    connect(sizeEdit, &QLineEdit::textChanged, this, &FontPickerDialog::updateSample);
    connect(familyEdit, &QLineEdit::textChanged, this, &FontPickerDialog::updateSample);
    connect(okButton, &QPushButton::clicked, this, &FontPickerDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &FontPickerDialog::reject);

    updateSample();
    familyEdit->setFocus();
}

// Names are compared without regard to case and the first spelling added wins, so the order of the
// sources matters: with the preset "arial" and an installed "Arial", the list has one entry,
// "arial". Empty names are dropped, which lets chosenFamily() use an empty result for "no match".
void FontPickerDialog::buildFamilyList(const QString& preset) {
    QStringList families;
    QSet<QString> seen;
    auto add = [&](const QString& family) {
        const QString folded = family.toCaseFolded();
        if (family.isEmpty() || seen.contains(folded))
            return;
        seen.insert(folded);
        families.append(family);
    };
    // The preset name is offered even where nothing of that name is installed: it is what the
    // settings hold, and confirming the picker unchanged must hand it back unchanged.
    add(preset);
    // The Windows names that are drawn through substitutes (Qt keeps those names in lower case).
    for (const QString& family : kSubstitutedFamilies)
        if (!QFont::substitutes(family).isEmpty())
            add(family);
    for (QString family : QFontDatabase::families()) {
        // A family that several foundries provide is listed once for each as "Family [Foundry]".
        const int foundry = family.indexOf(QLatin1String(" ["));
        // "Name [A]" and "Name [B]" both become "Name", and add() keeps one of them.
        if (foundry > 0)
            family.truncate(foundry);
        // Only installed families pass this filter; the preset and the substituted names are added
        // without it.
        if (isOfferedFamily(family))
            add(family);
    }
    // Sorting puts the preset among the other names, so its row has to be searched for afterwards.
    std::sort(families.begin(), families.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    familyList->addItems(families);
    selectFamilyFor(preset);
}

// Each entry carries its colour in the stored form as item data, which is what accept() returns. A
// preset that equals none of the table's values gets an entry of its own at index 0, ahead of the
// named colours, and is selected there.
void FontPickerDialog::buildColourBox(qint32 preset) {
    int presetIndex = -1;
    for (const NamedColour& colour : kTextColours) {
        const qint32 value = ColourReference(QColor::fromRgb(colour.rgb));
        colourBox->addItem(swatch(QColor::fromRgb(colour.rgb)), *colour.name, value);
        if (value == preset)
            presetIndex = colourBox->count() - 1;
    }
    if (presetIndex < 0) {
        // A system colour stays a system colour: the entry holds the stored value itself.
        colourBox->insertItem(0, swatch(ResolveColour(preset)),
                              IsSystemColour(preset) ? texts::kColourSystem : texts::kColourCustom, preset);
        presetIndex = 0;
    }
    colourBox->setCurrentIndex(presetIndex);
}

// Looks for the whole name first and only then for the first row that begins with the typed text,
// both ignoring case, so a full name is not passed over for a longer one. Without a match, or with
// an empty text, the list stays where it was.
void FontPickerDialog::selectFamilyFor(const QString& typed) {
    if (typed.isEmpty())
        return;
    QListWidgetItem* found = nullptr;
    for (int row = 0; row < familyList->count() && !found; ++row)
        if (familyList->item(row)->text().compare(typed, Qt::CaseInsensitive) == 0)
            found = familyList->item(row);
    for (int row = 0; row < familyList->count() && !found; ++row)
        if (familyList->item(row)->text().startsWith(typed, Qt::CaseInsensitive))
            found = familyList->item(row);
    if (found) {
        // Unblocked, the move would emit currentTextChanged, and its handler would replace the few
        // letters typed so far with the full family name.
        const QSignalBlocker quiet(familyList);
        familyList->setCurrentItem(found);
        familyList->scrollToItem(found, QAbstractItemView::PositionAtTop);
    }
}

void FontPickerDialog::selectSizeFor(const QString& typed) {
    Q_UNUSED(typed); // the box's text, read back as a size
    // Clearing the row would otherwise report an empty text and wipe the box. Typing "1" on the
    // way to "12" does just that: there is no row 1, so the selection is cleared.
    const QSignalBlocker quiet(sizeList);
    float size = 0.0f;
    if (!readSize(size)) {
        sizeList->setCurrentRow(-1);
        return;
    }
    for (int row = 0; row < sizeList->count(); ++row) {
        if (float(sizeList->item(row)->data(Qt::UserRole).toDouble()) == size) {
            sizeList->setCurrentRow(row);
            sizeList->scrollToItem(sizeList->item(row));
            return;
        }
    }
    sizeList->setCurrentRow(-1);
}

// Sets size only on success. The whole trimmed text must be one finite number above zero with a
// decimal point: "10.5" is read, while "10,5", "12pt", "0", "-3" and "inf" are refused. The
// dialog's limits are not checked here but in accept().
bool FontPickerDialog::readSize(float& size) const {
    const std::string text = sizeEdit->text().trimmed().toStdString();
    if (text.empty())
        return false;
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0.0f)
        return false;
    size = value;
    return true;
}

// Returns the list's spelling, not the typed one, and asks for the whole name: a beginning such as
// "cour" gives an empty result even while selectFamilyFor() has a matching row selected.
QString FontPickerDialog::chosenFamily() const {
    const QString typed = familyEdit->text().trimmed();
    for (int row = 0; row < familyList->count(); ++row)
        if (familyList->item(row)->text().compare(typed, Qt::CaseInsensitive) == 0)
            return familyList->item(row)->text();
    return {};
}

// Starts from the sample's present font, so while the name or size box holds something unusable,
// the sample keeps the last usable family or size.
void FontPickerDialog::updateSample() {
    QFont font = sample->font();
    const QString family = chosenFamily();
    if (!family.isEmpty())
        font.setFamily(family);
    float size = 0.0f;
    if (readSize(size))
        font.setPointSizeF(std::min(double(size), 48.0)); // the sample box shows at most this
    // With no row selected this is -1, which matches none of the tests below and so counts as
    // regular.
    const int style = styleList->currentRow();
    font.setBold(style == kBold || style == kBoldItalic);
    font.setItalic(style == kItalic || style == kBoldItalic);
    font.setStrikeOut(strikeoutBox->isChecked());
    font.setUnderline(underlineBox->isChecked());
    sample->setFont(font);
    QPalette palette = sample->palette();
    palette.setColor(QPalette::WindowText, ResolveColour(colourBox->currentData().toInt()));
    sample->setPalette(palette);
}

// Checks the name, then the size, and writes to choice_ only after both pass. A failed check shows
// a message, selects the text at fault and returns with the dialog still open and choice_
// unchanged.
void FontPickerDialog::accept() {
    const QString family = chosenFamily();
    if (family.isEmpty()) {
        MsgBox(this, texts::kFontNameUnknown, texts::kFontPickerCaption);
        familyEdit->setFocus();
        familyEdit->selectAll();
        return;
    }
    float size = 0.0f;
    // readSize() must come first, as it fills the value that the limits are compared with. Both
    // limits are allowed: with 8 to 72, 72 passes and 7.5 does not.
    if (!readSize(size) || size < choice_.minSize || size > choice_.maxSize) {
        MsgBox(this, texts::kFontSizeOutOfRange.arg(SizeText(choice_.minSize), SizeText(choice_.maxSize)),
               texts::kFontPickerCaption);
        sizeEdit->setFocus();
        sizeEdit->selectAll();
        return;
    }
    const int style = styleList->currentRow();
    choice_.name = family;
    // This is the size from the box, not the sample's capped one: 72 is drawn at 48 but returned
    // as 72.
    choice_.size = size;
    choice_.bold = style == kBold || style == kBoldItalic;
    choice_.italic = style == kItalic || style == kBoldItalic;
    choice_.strikeout = strikeoutBox->isChecked();
    choice_.underline = underlineBox->isChecked();
    choice_.colour = qint32(colourBox->currentData().toInt());
    // The base class call closes the dialog with the accepted result; without the qualifier the
    // method would call itself.
    QDialog::accept();
}

} // namespace platform
