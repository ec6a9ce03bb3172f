// Pic, the title strip: a picture box that prints text and keeps what was printed on it when the
// window is covered and repainted. Positions are in twips.
#pragma once

#include "platform/appearance.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

class TitleStrip : public QWidget, public platform::AppearanceProperties {
    Q_OBJECT
  public:
    explicit TitleStrip(QWidget* parent = nullptr);

    struct Printed {
        QString text;
        double x; // twips
        double y;
    };

    // Prints at the print position in the strip's font and text colour; the position moves to the
    // start of the next line.
    void Print(const QString& text);
    // Clears to the background colour and puts the print position back to 0, 0.
    void Cls();
    void SetCurrentX(double twips) { currentX_ = twips; }
    void SetCurrentY(double twips) { currentY_ = twips; }
    // Width in twips.
    double ScaleWidth() const;
    // What was printed since the last clear, in order.
    const std::vector<Printed>& PrintedSinceClear() const { return printed_; }

    // The strip's font with the appearance's font.
    QFont DrawingFont() const { return appearance().FontFrom(font()); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A new font is measured again at the next print; a new text colour is the next print's; a
    // new background colour clears what was printed, as a picture box does.
    void appearanceChanged(Changed part) override;

  private:
    // One text as it is drawn: the canvas is the background and these, in order.
    struct Drawn {
        QString text; // shared with what was printed; only its first `length` are drawn
        qsizetype length;
        QFont font;
        QColor colour;
        QPoint at; // pixels, the baseline's left end
        bool operator==(const Drawn& other) const;
    };
    bool canvasFits() const;
    void clearTo(qint32 colour);
    // Prints and clears are collected and drawn at once, after the handler that made them has
    // returned (or at the next paint): a clear and a print that give what the strip already
    // shows change nothing, and the strip is not repainted.
    void scheduleFlush();
    // True when a flush now would leave the strip as it is.
    bool pendingChangesNothing() const;
    void flush();
    void render(const std::vector<Drawn>& texts, bool fresh);
    // The drawing font and its line measures, made again only after one of them changed.
    struct Measured {
        QFont font;
        int ascent = 0;
        int height = 0;
    };
    const Measured& measured();
    void fontChanged() { measuredValid_ = false; }

    QPixmap canvas_;
    QColor shownBackground_;
    std::vector<Drawn> shown_; // what the canvas shows since its last clear
    bool pendingClear_ = false;
    QColor pendingBackground_;
    std::vector<Drawn> pending_; // printed since the last flush
    bool flushScheduled_ = false;
    // Runs the flush at the next pass of the event loop (a zero-interval single shot).
    QTimer flushTimer_;
    Measured measured_;
    bool measuredValid_ = false;
    double currentX_ = 0.0;
    double currentY_ = 0.0;
    std::vector<Printed> printed_;
};
