#include "ui/title_strip.h"

#include "platform/appearance.h"
#include "platform/program_facts.h"
#include "resources/texts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {
// Far more than the strip can show; drawing millions of characters took seconds.
constexpr qsizetype kDrawnCharacters = 4096;
} // namespace

// Characters past the drawn length don't count: two texts that differ from character 4097 on are
// equal, as they look the same.
bool TitleStrip::Drawn::operator==(const Drawn& other) const {
    return at == other.at && colour == other.colour && length == other.length &&
           QStringView(text).left(length) == QStringView(other.text).left(other.length) && font == other.font;
}

TitleStrip::TitleStrip(QWidget* parent)
    : QWidget(parent), AppearanceProperties({QString::fromUtf16(texts::kMaruGothicFont), 15.75f, false, false,
                                             0x00FFFFFF, qint32(0x80000009u)}) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
    shownBackground_ = platform::ResolveColour(BackColor());
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(0);
    connect(&flushTimer_, &QTimer::timeout, this, &TitleStrip::flush);
}

double TitleStrip::ScaleWidth() const {
    return platform::PixelsToTwipsX(width());
}

bool TitleStrip::canvasFits() const {
    // In device pixels: 200 x 20 at a ratio of 1.5 wants 300 x 30. The minimum of 1 x 1 avoids a
    // null pixmap, which can't be painted on.
    const QSize wanted = (size() * devicePixelRatioF()).expandedTo(QSize(1, 1));
    return !canvas_.isNull() && canvas_.size() == wanted;
}

// With fresh set, texts must be the full list, since the fill wipes the canvas; otherwise they are
// drawn over what is there.
void TitleStrip::render(const std::vector<Drawn>& texts, bool fresh) {
    if (fresh) {
        const qreal ratio = devicePixelRatioF();
        if (!canvasFits()) {
            canvas_ = QPixmap((size() * ratio).expandedTo(QSize(1, 1)));
            canvas_.setDevicePixelRatio(ratio);
        }
        canvas_.fill(shownBackground_);
    }
    QPainter p(&canvas_);
    for (const Drawn& d : texts) {
        p.setFont(d.font);
        p.setPen(d.colour);
        p.drawText(d.at, d.text.left(d.length));
    }
}

void TitleStrip::scheduleFlush() {
    // The display tick clears the strip and prints the same name ten times a second: a clear
    // and a print that give what the strip shows are dropped here, before the event loop is
    // woken for them (a zero timer that is stopped again wakes nothing; the queued call this
    // used woke the loop once more at every tick). Idle with 3 entries on the real display, 80
    // ticks: 209 polls, 80 writes and 80 reads before, 129 polls after; e2e drop_timing's idle
    // share, median of 5 interleaved runs: 0.096 % of a core before, 0.084 % after (a window
    // with a bare 100 ms timer beside it: 0.045-0.073 %).
    if (pendingChangesNothing()) {
        pendingClear_ = false;
        pending_.clear();
        flushScheduled_ = false;
        flushTimer_.stop();
        return;
    }
    if (flushScheduled_)
        return;
    flushScheduled_ = true;
    flushTimer_.start();
}

bool TitleStrip::pendingChangesNothing() const {
    if (!canvasFits())
        return false;
    if (pendingClear_)
        return pendingBackground_ == shownBackground_ && pending_ == shown_;
    return pending_.empty();
}

const TitleStrip::Measured& TitleStrip::measured() {
    if (!measuredValid_) {
        measured_.font = DrawingFont();
        const QFontMetrics metrics(measured_.font);
        measured_.ascent = metrics.ascent();
        measured_.height = metrics.height();
        measuredValid_ = true;
    }
    return measured_;
}

void TitleStrip::flush() {
    if (!flushScheduled_)
        return; // already flushed by a paint
    flushScheduled_ = false;
    flushTimer_.stop();
    std::vector<Drawn> result;
    QColor background = shownBackground_;
    if (pendingClear_) {
        background = pendingBackground_;
        result = std::move(pending_);
    } else {
        result = shown_;
        result.insert(result.end(), pending_.begin(), pending_.end());
    }
    const bool cleared = pendingClear_;
    pendingClear_ = false;
    pending_.clear();
    if (canvasFits() && background == shownBackground_ && result == shown_)
        return; // the strip would show exactly what it shows
    const std::vector<Drawn> added(result.begin() + qsizetype(cleared ? 0 : shown_.size()), result.end());
    const bool fresh = cleared || !canvasFits();
    shownBackground_ = background;
    shown_ = std::move(result);
    render(fresh ? shown_ : added, fresh);
    update();
}

void TitleStrip::clearTo(qint32 colour) {
    pendingClear_ = true;
    pendingBackground_ = platform::ResolveColour(colour);
    // Texts still waiting would be covered by the clear, so they are dropped.
    pending_.clear();
    printed_.clear();
    scheduleFlush();
}

void TitleStrip::Print(const QString& text) {
    const Measured& m = measured();
    const int x = platform::TwipsToPixelsX(currentX_);
    const int y = platform::TwipsToPixelsY(currentY_);
    pending_.push_back({text, qMin(text.size(), kDrawnCharacters), m.font,
                        platform::ResolveColour(ForeColor()), QPoint(x, y + m.ascent)});
    printed_.push_back({text, currentX_, currentY_});
    currentX_ = 0.0;
    currentY_ += platform::PixelsToTwipsY(m.height);
    scheduleFlush();
}

void TitleStrip::Cls() {
    clearTo(BackColor());
    currentX_ = 0.0;
    currentY_ = 0.0;
}

void TitleStrip::appearanceChanged(Changed part) {
    if (part == Changed::Font)
        fontChanged();
    else if (part == Changed::BackColor)
        clearTo(BackColor());
}

void TitleStrip::paintEvent(QPaintEvent*) {
    flush(); // a paint shows what was printed up to now
    if (!canvasFits())
        render(shown_, true);
    QPainter p(this);
    p.drawPixmap(0, 0, canvas_);
}

void TitleStrip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The widget's font is the base of the drawing font; the screen gives its resolution.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ScreenChangeInternal)
        fontChanged();
}

void TitleStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A null canvas is left to the first flush or paint.
    if (!canvas_.isNull() && !canvasFits())
        render(shown_, true);
}
