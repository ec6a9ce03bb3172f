// A click on a button posted as the window system would deliver it, for the tests and the
// benchmark: a press and a release at the button's centre, handled at the next pump.
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>

inline void PostClick(QPushButton* button) {
    const QPointF at = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(at);
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}
