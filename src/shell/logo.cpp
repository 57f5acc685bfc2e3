#include "shell/logo.h"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace Logo {

void paint(QPainter &painter, const QRectF &bounds)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Work in a 100 × 100 square centred in the bounds.
    const qreal side = qMin(bounds.width(), bounds.height());
    painter.translate(bounds.center().x() - side / 2, bounds.center().y() - side / 2);
    painter.scale(side / 100.0, side / 100.0);

    // The tile: a green sky over two hills.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(3, 3, 94, 94), 18, 18);
    QLinearGradient sky(0, 0, 0, 100);
    sky.setColorAt(0, QColor(0x8b, 0xd1, 0x7c));
    sky.setColorAt(1, QColor(0x2e, 0x7d, 0x32));
    painter.fillPath(tile, sky);
    painter.setClipPath(tile);
    const auto hill = [&painter](qreal left, qreal c1, qreal c2, qreal right, const QColor &colour) {
        QPainterPath path;
        path.moveTo(0, left);
        path.cubicTo(30, c1, 65, c2, 100, right);
        path.lineTo(100, 100);
        path.lineTo(0, 100);
        painter.fillPath(path, colour);
    };
    hill(80, 66, 70, 76, QColor(0x1b, 0x5e, 0x20));
    hill(90, 80, 84, 92, QColor(0x14, 0x45, 0x18));
    painter.setClipping(false);

    // The apple: two lobes and a dimple at the top.
    QPainterPath apple;
    apple.moveTo(50, 34);
    apple.cubicTo(40, 24, 16, 28, 18, 52);
    apple.cubicTo(20, 74, 36, 86, 50, 80);
    apple.cubicTo(64, 86, 80, 74, 82, 52);
    apple.cubicTo(84, 28, 60, 24, 50, 34);
    QRadialGradient flesh(QPointF(38, 44), 44);
    flesh.setColorAt(0, QColor(0xff, 0x6f, 0x4f));
    flesh.setColorAt(0.6, QColor(0xd3, 0x2f, 0x2f));
    flesh.setColorAt(1, QColor(0x8e, 0x16, 0x16));
    painter.setPen(QPen(QColor(0x6d, 0x10, 0x10), 1.5));
    painter.setBrush(flesh);
    painter.drawPath(apple);
    // A shine on the left lobe.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 110));
    painter.drawEllipse(QRectF(27, 40, 9, 15));

    // Stem and leaf.
    painter.setPen(QPen(QColor(0x5d, 0x40, 0x37), 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(50, 35), QPointF(53, 18));
    QPainterPath leaf;
    leaf.moveTo(53, 24);
    leaf.cubicTo(60, 10, 76, 10, 82, 14);
    leaf.cubicTo(76, 26, 62, 30, 53, 24);
    painter.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 1.2));
    painter.setBrush(QColor(0x66, 0xbb, 0x6a));
    painter.drawPath(leaf);
    painter.drawLine(QPointF(55, 23), QPointF(77, 15));
    painter.restore();
}

QImage image(int side)
{
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(painter, QRectF(0, 0, side, side));
    return picture;
}

namespace {

// The icon of the usual sizes, drawn the first time any of it is asked for rather than when it is made:
// the program sets it before its first window, which seldom needs it at once.
class DrawnWhenAsked : public QIconEngine {
public:
    DrawnWhenAsked() = default;
    DrawnWhenAsked(const DrawnWhenAsked &other) = default;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return drawn().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().availableSizes(mode, state);
    }
    QIconEngine *clone() const override { return new DrawnWhenAsked(*this); }
    QString key() const override { return QStringLiteral("ZemvarLogo"); }
    bool isNull() override { return false; }

private:
    const QIcon &drawn()
    {
        if (m_icon.isNull())
            for (int side : {16, 24, 32, 48, 64, 128, 256})
                m_icon.addPixmap(QPixmap::fromImage(image(side)));
        return m_icon;
    }

    QIcon m_icon;
};

} // namespace

QIcon icon()
{
    return QIcon(new DrawnWhenAsked);
}

} // namespace Logo
