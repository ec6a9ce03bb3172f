// The font picker: family, style, a size limited to a range, strikeout and underline, a text
// colour and a sample. Qt's own font dialog can neither limit the sizes nor pick a colour.
#pragma once

#include "platform/desktop.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace platform {

class FontPickerDialog : public QDialog {
    Q_OBJECT
  public:
    // Shows the preset; the limits come from preset.minSize and preset.maxSize.
    explicit FontPickerDialog(const FontChoice& preset, QWidget* parent = nullptr);

    // What the dialog holds now. Only meaningful after it was accepted: accept() refuses a size
    // outside the limits and a family name that is not in the list.
    FontChoice choice() const { return choice_; }

    // The sizes the size list offers: the usual point sizes from min to max.
    static QList<float> OfferedSizes(float minSize, float maxSize);
    // The size as the size box shows it: the shortest text that reads back as the same float.
    static QString SizeText(float size);

    // The controls, for tests.
    QLineEdit* familyEdit = nullptr;
    QListWidget* familyList = nullptr;
    QListWidget* styleList = nullptr;
    QLineEdit* sizeEdit = nullptr;
    QListWidget* sizeList = nullptr;
    QCheckBox* strikeoutBox = nullptr;
    QCheckBox* underlineBox = nullptr;
    QComboBox* colourBox = nullptr;
    QLabel* sample = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

  public slots:
    void accept() override;

  private:
    void buildFamilyList(const QString& preset);
    void buildColourBox(qint32 preset);
    void selectFamilyFor(const QString& typed);
    void selectSizeFor(const QString& typed);
    bool readSize(float& size) const;
    QString chosenFamily() const;
    void updateSample();

    FontChoice choice_;
};

} // namespace platform
