// The font picker dialog and the real desktop's font and colour pickers: the presets shown, the
// size limits, what a confirmed or cancelled picker hands back.
#include "platform/appearance.h"
#include "platform/widgets/font_picker_dialog.h"
#include "platform/widgets/qt_desktop.h"
#include "resources/texts.h"
#include "support/fake_desktop.h"
#include "support/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>

using platform::FontChoice;
using platform::FontPickerDialog;

// Drives the font picker's widgets directly and checks what the dialog shows, refuses and hands
// back, then does the same through the real desktop's modal calls. Most tests build a dialog from
// one shared preset, click OK without running the dialog modally, and read result() and choice().
// A FakeDesktop created beforehand collects the message boxes. The two desktop tests block inside
// the picker call, so they queue their action before making it. The declaration here lets a list
// of floats serve as a test column.
Q_DECLARE_METATYPE(QList<float>)

namespace {

// A system colour reference, not a red, green and blue value. The literal is too large for a
// signed 32-bit number, hence the unsigned suffix and the cast; the stored value is negative.
constexpr qint32 kMenuText = qint32(0x80000007u);

// The size of 15.75 lies within the limits but is not one of the sizes offered for them (11, 12,
// 14, 16), so a dialog that snapped to its list would be caught. Several tests spell out these
// values again, among them 15.75, 11 and 16, and must change along with them.
FontChoice stripPreset() {
    FontChoice preset;
    preset.name = QStringLiteral("ＭＳ Ｐゴシック");
    preset.size = 15.75f;
    preset.bold = false;
    preset.italic = true;
    preset.colour = kMenuText;
    preset.minSize = 11.0f;
    preset.maxSize = 16.0f;
    return preset;
}

// Runs `act` on the modal dialog of type Dialog as soon as it is open.
template <class Dialog> void whenOpen(std::function<void(Dialog*)> act) {
    // A zero timer fires once an event loop runs, and here that is the loop of the modal call
    // itself. So whenOpen must come before the call that blocks, and the action must close the
    // dialog or that call does not return. The action is copied into the timer, so the caller's
    // object need not outlive this function.
    QTimer::singleShot(0, qApp, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(dialog);
    });
}

} // namespace

class TestFontPicker : public QObject {
    Q_OBJECT
  private slots:
    void offeredSizes_data() {
        QTest::addColumn<float>("minSize");
        QTest::addColumn<float>("maxSize");
        QTest::addColumn<QList<float>>("sizes");
        QTest::newRow("strip 11-16") << 11.0f << 16.0f << QList<float>{11, 12, 14, 16};
        // The upper limit is offered only if it is one of the dialog's steps: 16 appears in the
        // row above, while 13 appears in neither row.
        QTest::newRow("list 8-13") << 8.0f << 13.0f << QList<float>{8, 9, 10, 11, 12};
    }
    void offeredSizes() {
        QFETCH(float, minSize);
        QFETCH(float, maxSize);
        QFETCH(QList<float>, sizes);
        QCOMPARE(FontPickerDialog::OfferedSizes(minSize, maxSize), sizes);
        // The preset keeps its size of 15.75 even for the 8 to 13 row, where it is out of range.
        // That does no harm, as only the rows of the size list are compared.
        FontChoice preset = stripPreset();
        preset.minSize = minSize;
        preset.maxSize = maxSize;
        FontPickerDialog dialog(preset);
        QStringList shown;
        for (int row = 0; row < dialog.sizeList->count(); ++row)
            shown << dialog.sizeList->item(row)->text();
        QStringList expected;
        for (float size : sizes)
            expected << FontPickerDialog::SizeText(size);
        QCOMPARE(shown, expected);
    }

    // The preset as shown, and confirmed unchanged it comes back as it went in: the Windows name
    // that is only drawn through a substitute, the fractional size and the system colour.
    void presetShownAndHandedBackUnchanged() {
        FakeDesktop fake;
        FontChoice preset = stripPreset();
        // With strikeout on and underline off, a mix-up of the two boxes would show.
        preset.strikeout = true;
        FontPickerDialog dialog(preset);
        QCOMPARE(dialog.familyEdit->text(), preset.name);
        // currentItem() is null when no row is selected, so this check has to come before the text
        // is read.
        QVERIFY(dialog.familyList->currentItem());
        QCOMPARE(dialog.familyList->currentItem()->text(), preset.name);
        QCOMPARE(dialog.styleList->currentItem()->text(), texts::kFontStyleItalic);
        QCOMPARE(dialog.sizeEdit->text(), QStringLiteral("15.75"));
        QVERIFY(dialog.strikeoutBox->isChecked());
        QVERIFY(!dialog.underlineBox->isChecked());
        QCOMPARE(dialog.colourBox->currentText(), texts::kColourSystem);

        // click() runs the connected handlers before it returns, so the result can be read on the
        // next line without an event loop.
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(fake.messages.isEmpty());
        const FontChoice back = dialog.choice();
        QCOMPARE(back.name, preset.name);
        QCOMPARE(back.size, preset.size);
        QCOMPARE(back.bold, preset.bold);
        QCOMPARE(back.italic, preset.italic);
        QCOMPARE(back.strikeout, true);
        QCOMPARE(back.underline, false);
        QCOMPARE(back.colour, kMenuText);
        QCOMPARE(back.minSize, 11.0f);
        QCOMPARE(back.maxSize, 16.0f);
    }

    // Each family is offered once, by its plain name; symbol fonts are not offered.
    void familiesListedOnce() {
        FontPickerDialog dialog(stripPreset());
        QSet<QString> seen;
        for (int row = 0; row < dialog.familyList->count(); ++row) {
            const QString family = dialog.familyList->item(row)->text();
            // Qt adds the foundry in brackets, as in "Name [Foundry]", when several foundries
            // supply one family; the list must show the bare name.
            QVERIFY2(!family.contains(QLatin1String(" [")), qPrintable(family));
            // Names are compared case-folded, so two that differ only in case count as duplicates.
            QVERIFY2(!seen.contains(family.toCaseFolded()), qPrintable(family));
            QVERIFY2(!QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol),
                     qPrintable(family));
            seen.insert(family.toCaseFolded());
        }
        QVERIFY(seen.contains(QStringLiteral("ＭＳ Ｐゴシック").toCaseFolded()));
    }

    void sizeLimits_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // Both limits are themselves accepted, as this row and the next show.
        QTest::newRow("smallest") << "11" << true;
        QTest::newRow("largest") << "16" << true;
        QTest::newRow("fraction inside") << "13.5" << true;
        QTest::newRow("below") << "10" << false;
        // Rounding to a whole number before the check would turn 10.99 into 11 and let it through.
        QTest::newRow("just below") << "10.99" << false;
        QTest::newRow("above") << "17" << false;
        QTest::newRow("not a number") << "abc" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("negative") << "-12" << false;
    }
    void sizeLimits() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        FakeDesktop fake;
        FontPickerDialog dialog(stripPreset());
        dialog.sizeEdit->setText(typed);
        dialog.okButton->click();
        // A new QDialog's result is 0, the same as Rejected, so a refused OK simply leaves it
        // there.
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        if (accepted) {
            QVERIFY(fake.messages.isEmpty());
            QCOMPARE(dialog.choice().size, typed.toFloat());
        } else {
            QCOMPARE(fake.messages.size(), 1);
            // The limits in this text come from the preset and are written without decimals, as 11
            // and not 11.0.
            QCOMPARE(fake.messages[0].text,
                     QStringLiteral("サイズは 11 から 16 ポイントの間で指定してください。"));
            QCOMPARE(fake.messages[0].title, texts::kFontPickerCaption);
            QCOMPARE(dialog.choice().size, 15.75f); // still the preset
        }
    }

    // A refused name gives one message and leaves choice() on the preset's family, so the typed
    // text does not leak into the result.
    void unknownFamilyRefused() {
        FakeDesktop fake;
        FontPickerDialog dialog(stripPreset());
        dialog.familyEdit->setText(QStringLiteral("No Such Family 12345"));
        dialog.okButton->click();
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(fake.messages.size(), 1);
        QCOMPARE(fake.messages[0].text, texts::kFontNameUnknown);
        QCOMPARE(dialog.choice().name, QStringLiteral("ＭＳ Ｐゴシック"));
    }

    // What the user changes is what comes back; the colour as a colour reference, red lowest.
    void changesHandedBack() {
        FakeDesktop fake;
        FontPickerDialog dialog(stripPreset());
        // A second family is needed, since the test must pick one that differs from the preset.
        QVERIFY(dialog.familyList->count() > 1);
        const QString other = dialog.familyList->item(0)->text() == QStringLiteral("ＭＳ Ｐゴシック")
                                  ? dialog.familyList->item(1)->text()
                                  : dialog.familyList->item(0)->text();
        // Key clicks insert into the existing text, so the preset's name has to go first.
        dialog.familyEdit->clear();
        QTest::keyClicks(dialog.familyEdit, other); // typing selects the family in the list
        QCOMPARE(dialog.familyList->currentItem()->text(), other);
        dialog.styleList->setCurrentRow(3);
        // Row 1 of the sizes 11, 12, 14 and 16 is 12, which is expected below; row 3 of the styles
        // is likewise bold italic.
        dialog.sizeList->setCurrentRow(1);
        dialog.underlineBox->setChecked(true);
        dialog.colourBox->setCurrentIndex(dialog.colourBox->findText(texts::kColourRed));
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const FontChoice back = dialog.choice();
        QCOMPARE(back.name, other);
        QCOMPARE(back.size, 12.0f);
        QVERIFY(back.bold && back.italic);
        QVERIFY(back.underline && !back.strikeout);
        QCOMPARE(back.colour, qint32(0x0000FF));
    }

    void pickFontThroughTheDesktop_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    void pickFontThroughTheDesktop() {
        QFETCH(bool, confirm);
        FakeDesktop messages; // only for a message box the dialog might show
        platform::QtDesktop real;
        FontChoice choice = stripPreset();
        whenOpen<FontPickerDialog>([confirm](FontPickerDialog* dialog) {
            dialog->sizeEdit->setText(QStringLiteral("12"));
            (confirm ? dialog->okButton : dialog->cancelButton)->click();
        });
        QCOMPARE(real.pickFont(nullptr, choice), confirm);
        // The dialog was set to 12 in both cases, so a cancelled picker must leave the caller's
        // choice untouched at 15.75.
        QCOMPARE(choice.size, confirm ? 12.0f : 15.75f);
        QCOMPARE(choice.name, QStringLiteral("ＭＳ Ｐゴシック"));
        QVERIFY(messages.messages.isEmpty());
    }

    void pickColourThroughTheDesktop_data() {
        QTest::addColumn<qint32>("preset");
        QTest::addColumn<QColor>("set"); // invalid: left as opened
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("result");
        QTest::addColumn<qint32>("colour");
        const qint32 captionText = qint32(0x80000009u);
        QTest::newRow("cancelled") << captionText << QColor(Qt::red) << false << false << captionText;
        // The dialog shows a resolved colour, but confirming it unchanged must return the system
        // reference and not the red, green and blue it was drawn with.
        QTest::newRow("system colour confirmed unchanged")
            << captionText << QColor() << true << true << captionText;
        QTest::newRow("picked") << captionText << QColor(Qt::red) << true << true << qint32(0x0000FF);
        // Blue goes into the third byte: 255 * 65536 is 0xFF0000.
        QTest::newRow("reference preset")
            << qint32(0x00FF00) << QColor(0, 0, 255) << true << true << qint32(0xFF0000);
    }
    void pickColourThroughTheDesktop() {
        QFETCH(qint32, preset);
        QFETCH(QColor, set);
        QFETCH(bool, confirm);
        QFETCH(bool, result);
        QFETCH(qint32, colour);
        platform::QtDesktop real;
        qint32 value = preset;
        QColor opened;
        whenOpen<QColorDialog>([&opened, set, confirm](QColorDialog* dialog) {
            // Read before the new colour is set, or the last check would compare the picked colour
            // instead of the one the dialog opened on.
            opened = dialog->currentColor();
            if (set.isValid())
                dialog->setCurrentColor(set);
            if (confirm)
                dialog->accept();
            else
                dialog->reject();
        });
        QCOMPARE(real.pickColour(nullptr, value), result);
        QCOMPARE(value, colour);
        QCOMPARE(opened, platform::ResolveColour(preset)); // opened on the preset colour
    }
};

LYSTREL_TEST_MAIN(TestFontPicker)
#include "tst_font_picker.moc"
