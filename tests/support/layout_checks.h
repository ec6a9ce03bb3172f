// The check of a window's layout table: one control, found by its name, in its place and size
// and with its caption.
#pragma once

#include <QRect>
#include <QString>
#include <initializer_list>

class QWidget;

struct NamedControl {
    const char* name;
    QWidget* control;
};

// Finds `name` among `controls` and compares its geometry, and its text when it is a button or
// a label, with the row's. Records a failure when no control has the name.
void VerifyControlLayout(std::initializer_list<NamedControl> controls, const QString& name,
                         const QRect& geometry, const QString& caption);
