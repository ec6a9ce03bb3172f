// Layout rows checked against the controls of a window.
#include "layout_checks.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

void VerifyControlLayout(std::initializer_list<NamedControl> controls, const QString& name,
                         const QRect& geometry, const QString& caption) {
    QWidget* control = nullptr;
    for (const NamedControl& candidate : controls)
        if (name == QLatin1String(candidate.name))
            control = candidate.control;
    QVERIFY2(control, qPrintable(QStringLiteral("no control named ") + name));
    QCOMPARE(control->geometry(), geometry);
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), caption);
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), caption);
}
