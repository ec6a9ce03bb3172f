/*
 * Draws printed text straight into an off-screen pixmap; painting the widget only copies that
 * pixmap, so earlier output survives a repaint without being printed again. Code that draws on or
 * shows the pixmap first has it matched to the widget's size and pixel ratio. Print positions stay
 * in twips and become pixels only while drawing. Font and text colour changes affect later prints
 * only.
 */
#include "app/title_strip.h"

#include "platform/appearance.h"
#include "platform/program_facts.h"

#include <QFontMetrics>
#include <QPainter>

TitleStrip::TitleStrip(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
}

double TitleStrip::ScaleWidth() const { return platform::PixelsToTwipsX(width()); }
double TitleStrip::ScaleHeight() const { return platform::PixelsToTwipsY(height()); }

QFont TitleStrip::DrawingFont() const {
    QFont f = font();
    if (!fontName_.isEmpty())
        f.setFamily(fontName_);
    if (fontSize_ > 0.0f)
        f.setPointSizeF(double(fontSize_));
    f.setBold(bold_);
    f.setItalic(italic_);
    return f;
}

// A new canvas takes over the old picture from the top left: growth shows background, shrinking
// cuts text off for good. A 200x30 widget at ratio 1.5 needs 300x45 pixels.
void TitleStrip::ensureCanvas() {
    const qreal ratio = devicePixelRatioF();
    const QSize wanted = size() * ratio;
    if (canvas_.size() == wanted && !canvas_.isNull())
        return;
    // At least 1x1, since a painter cannot open on a null pixmap.
    QPixmap fresh(wanted.expandedTo(QSize(1, 1)));
    fresh.setDevicePixelRatio(ratio);
    fresh.fill(platform::ResolveColour(backColor_));
    if (!canvas_.isNull()) {
        QPainter p(&fresh);
        p.drawPixmap(0, 0, canvas_);
    }
    canvas_ = fresh;
}

// Leaves the print position alone; only Cls resets it.
void TitleStrip::fillBackground() {
    ensureCanvas();
    canvas_.fill(platform::ResolveColour(backColor_));
    printed_.clear();
    update();
}

void TitleStrip::Print(const QString& text) {
    ensureCanvas();
    const QFont f = DrawingFont();
    const QFontMetrics metrics(f);
    {
        QPainter p(&canvas_);
        p.setFont(f);
        p.setPen(platform::ResolveColour(foreColor_));
        const int x = platform::TwipsToPixelsX(currentX_);
        const int y = platform::TwipsToPixelsY(currentY_);
        // Far more than the strip can show; drawing millions of characters took seconds.
        constexpr qsizetype kDrawnCharacters = 4096;
        // drawText takes the baseline, so adding the ascent makes currentY_ the top of the line.
        p.drawText(x, y + metrics.ascent(), text.left(kDrawnCharacters));
    }
    // Records the whole text, even when the drawing was cut.
    printed_.push_back({text, currentX_, currentY_});
    currentX_ = 0.0;
    currentY_ += platform::PixelsToTwipsY(metrics.height());
    update();
}

void TitleStrip::Cls() {
    fillBackground();
    currentX_ = 0.0;
    currentY_ = 0.0;
}

void TitleStrip::SetFontName(const QString& name) { fontName_ = name; }
void TitleStrip::SetFontSize(float size) { fontSize_ = size; }
void TitleStrip::SetFontBold(bool bold) { bold_ = bold; }
void TitleStrip::SetFontItalic(bool italic) { italic_ = italic; }
void TitleStrip::SetForeColor(qint32 colour) { foreColor_ = colour; }
void TitleStrip::SetBackColor(qint32 colour) {
    backColor_ = colour;
    fillBackground();
}

void TitleStrip::paintEvent(QPaintEvent*) {
    ensureCanvas();
    QPainter p(this);
    p.drawPixmap(0, 0, canvas_);
}

void TitleStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ensureCanvas();
}
