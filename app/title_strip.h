// Pic, the title strip: a picture box that prints text and keeps what was printed on it when the
// window is covered and repainted. Positions are in twips.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <vector>

class TitleStrip : public QWidget {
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
    double CurrentX() const { return currentX_; }
    double CurrentY() const { return currentY_; }
    void SetCurrentX(double twips) { currentX_ = twips; }
    void SetCurrentY(double twips) { currentY_ = twips; }
    // Width and height in twips.
    double ScaleWidth() const;
    double ScaleHeight() const;
    // What was printed since the last clear, in order.
    const std::vector<Printed>& PrintedSinceClear() const { return printed_; }

    QString FontName() const { return fontName_; }
    float FontSize() const { return fontSize_; }
    bool FontBold() const { return bold_; }
    bool FontItalic() const { return italic_; }
    qint32 ForeColor() const { return foreColor_; }
    qint32 BackColor() const { return backColor_; }
    void SetFontName(const QString& name);
    void SetFontSize(float size);
    void SetFontBold(bool bold);
    void SetFontItalic(bool italic);
    void SetForeColor(qint32 colour);
    // A new background colour clears what was printed, as a picture box does.
    void SetBackColor(qint32 colour);

    QFont DrawingFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ensureCanvas();
    void fillBackground();

    QPixmap canvas_;
    double currentX_ = 0.0;
    double currentY_ = 0.0;
    std::vector<Printed> printed_;

    QString fontName_ = QStringLiteral("HG丸ｺﾞｼｯｸM-PRO");
    float fontSize_ = 15.75f;
    bool bold_ = false;
    bool italic_ = false;
    qint32 foreColor_ = 0x00FFFFFF;
    qint32 backColor_ = qint32(0x80000009u);
};
