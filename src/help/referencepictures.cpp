#include "help/referencepictures.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace ReferencePictures {
namespace {

const QColor Ink(0x33, 0x33, 0x33);
const QColor Copper(0x1e, 0x88, 0xe5);
const QColor Lime(0xb0, 0xa8, 0x98);
const QColor Grid(0xdd, 0xdd, 0xdd);

QFont font(int pointSize, bool bold = false)
{
    QFont f = QApplication::font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Smooth drawing on a picture with its title centred on top.
void begin(QPainter &p, int width, const QString &title)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Ink);
    p.setFont(font(12, true));
    p.drawText(QRect(0, 8, width, 28), Qt::AlignCenter, title);
}

// Bordeaux mixture: how much copper sulphate and quicklime go into 100 kg of water in the usual formulas.
QImage bordeauxRatios()
{
    struct Formula {
        QString name;
        QString ratio;
        double copper; // kg per 100 kg of water
        double lime;
        QString use;
    };
    const Formula formulas[] = {
        {QStringLiteral("石灰半量式"), QStringLiteral("1 : 0.5 : 200"), 0.5, 0.25, QStringLiteral("葡萄等")},
        {QStringLiteral("石灰等量式"), QStringLiteral("1 : 1 : 200"), 0.5, 0.5, QStringLiteral("柑橘等多数果树")},
        {QStringLiteral("石灰倍量式"), QStringLiteral("1 : 2 : 200"), 0.5, 1.0, QStringLiteral("苹果、梨等")},
        {QStringLiteral("石灰多量式"), QStringLiteral("1 : 3 : 200"), 0.5, 1.5, QStringLiteral("对铜敏感的品种")},
    };
    const int width = 680, height = 360;
    QImage image = canvas(width, height);
    QPainter p(&image);
    begin(p, width, QStringLiteral("波尔多液常用配比（每 100 千克水的用药量）"));

    const QRect plot(110, 60, 330, 240);
    const double maxKg = 1.6;
    p.setFont(font(9));
    for (int step = 0; step <= 8; ++step) {
        const double kg = step * 0.2;
        const int x = plot.left() + int(plot.width() * kg / maxKg);
        p.setPen(QPen(Grid, 1));
        p.drawLine(x, plot.top(), x, plot.bottom());
        p.setPen(Ink);
        p.drawText(QRect(x - 20, plot.bottom() + 4, 40, 16), Qt::AlignCenter, QString::number(kg, 'g', 2));
    }
    p.drawText(QRect(plot.left(), plot.bottom() + 20, plot.width(), 18), Qt::AlignCenter, QStringLiteral("千克"));

    const int band = plot.height() / 4;
    for (int i = 0; i < 4; ++i) {
        const Formula &f = formulas[i];
        const int top = plot.top() + i * band + 10;
        const int bar = (band - 24) / 2;
        p.setPen(Ink);
        p.setFont(font(10, true));
        p.drawText(QRect(0, top - 2, plot.left() - 10, 20), Qt::AlignRight | Qt::AlignVCenter, f.name);
        p.setFont(font(9));
        p.drawText(QRect(0, top + 18, plot.left() - 10, 18), Qt::AlignRight | Qt::AlignVCenter, f.ratio);
        const auto drawBar = [&](int y, double kg, const QColor &colour) {
            const QRectF r(plot.left(), y, plot.width() * kg / maxKg, bar);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawRect(r);
            p.setPen(Ink);
            p.drawText(QRectF(r.right() + 6, y, 80, bar), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(kg, 'g', 3) + QStringLiteral(" 千克"));
        };
        drawBar(top, f.copper, Copper);
        drawBar(top + bar + 2, f.lime, Lime);
        p.setPen(QColor(0x55, 0x6b, 0x2f));
        p.drawText(QRect(plot.right() + 90, top, width - plot.right() - 96, 2 * bar + 2),
                   Qt::AlignLeft | Qt::AlignVCenter, f.use);
    }

    // Legend.
    const int ly = height - 26;
    p.setPen(Qt::NoPen);
    p.setBrush(Copper);
    p.drawRect(QRect(150, ly, 16, 12));
    p.setBrush(Lime);
    p.drawRect(QRect(330, ly, 16, 12));
    p.setPen(Ink);
    p.drawText(QRect(172, ly - 3, 150, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("硫酸铜（胆矾）"));
    p.drawText(QRect(352, ly - 3, 200, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("生石灰（块状为好）"));
    return image;
}

void drawVessel(QPainter &p, const QRectF &r, const QColor &liquid, double level, const QString &caption,
                const QString &note)
{
    // A tub, wider at the top, filled to level (0–1).
    const qreal inset = r.width() * 0.1;
    QPainterPath tub;
    tub.moveTo(r.topLeft());
    tub.lineTo(r.topRight());
    tub.lineTo(r.right() - inset, r.bottom());
    tub.lineTo(r.left() + inset, r.bottom());
    tub.closeSubpath();
    const qreal surface = r.bottom() - r.height() * level;
    const qreal t = (surface - r.top()) / r.height();
    QPainterPath fill;
    fill.moveTo(r.left() + inset * t, surface);
    fill.lineTo(r.right() - inset * t, surface);
    fill.lineTo(r.right() - inset, r.bottom());
    fill.lineTo(r.left() + inset, r.bottom());
    fill.closeSubpath();
    p.fillPath(fill, liquid);
    p.setPen(QPen(QColor(0x6d, 0x4c, 0x41), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tub);
    // Hoops of a wooden tub.
    p.setPen(QPen(QColor(0x8d, 0x6e, 0x63), 2));
    for (double h : {0.25, 0.75}) {
        const qreal y = r.top() + r.height() * h;
        p.drawLine(QPointF(r.left() + inset * h, y), QPointF(r.right() - inset * h, y));
    }
    p.setPen(Ink);
    p.setFont(font(10, true));
    p.drawText(QRectF(r.left() - 40, r.bottom() + 6, r.width() + 80, 20), Qt::AlignCenter, caption);
    p.setFont(font(9));
    p.drawText(QRectF(r.left() - 40, r.bottom() + 26, r.width() + 80, 18), Qt::AlignCenter, note);
}

void drawArrow(QPainter &p, const QPointF &from, const QPointF &to, const QColor &colour)
{
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QLineF line(to, from);
    QLineF wing = line;
    wing.setLength(12);
    for (double angle : {25.0, -25.0}) {
        QLineF w = wing;
        w.setAngle(line.angle() + angle);
        p.drawLine(w);
    }
}

// Making Bordeaux mixture: the dilute copper sulphate solution is poured slowly into the thick lime milk
// while stirring.
QImage bordeauxPreparation()
{
    const int width = 680, height = 330;
    QImage image = canvas(width, height);
    QPainter p(&image);
    begin(p, width, QStringLiteral("稀硫酸铜液倒入浓石灰乳"));

    drawVessel(p, QRectF(50, 70, 140, 130), QColor(0x42, 0xa5, 0xf5, 200), 0.75, QStringLiteral("硫酸铜溶液"),
               QStringLiteral("用全部水量的八到九成"));
    drawVessel(p, QRectF(300, 120, 170, 120), QColor(0x81, 0xd4, 0xfa), 0.5, QStringLiteral("石灰乳"),
               QStringLiteral("用一到两成水化开，滤去渣子"));

    drawArrow(p, QPointF(195, 90), QPointF(320, 140), QColor(0x15, 0x65, 0xc0));
    p.setFont(font(9));
    p.setPen(QColor(0x15, 0x65, 0xc0));
    p.drawText(QRectF(180, 50, 170, 36), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("细流慢慢倒入"));

    // The stirring stick and its circle.
    p.setPen(QPen(QColor(0x8d, 0x6e, 0x63), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(450, 70), QPointF(400, 215));
    p.setPen(QPen(QColor(0x8d, 0x6e, 0x63), 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(355, 195, 90, 28));
    p.setPen(QColor(0x6d, 0x4c, 0x41));
    p.drawText(QRectF(455, 70, 110, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("边倒边搅拌"));

    // What comes out.
    const QRectF result(510, 130, 150, 90);
    p.setPen(QPen(QColor(0x15, 0x65, 0xc0), 1.5));
    p.setBrush(QColor(0xe3, 0xf2, 0xfd));
    p.drawRoundedRect(result, 8, 8);
    p.setPen(Ink);
    p.drawText(result.adjusted(8, 6, -8, -6), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("倒完即成天蓝色、悬浮均匀的波尔多液，当天用完"));

    p.setPen(QColor(0xb7, 0x1c, 0x1c));
    p.setFont(font(9, true));
    p.drawText(QRect(0, height - 22, width, 18), Qt::AlignCenter,
               QStringLiteral("不用金属容器；不可把石灰乳倒进硫酸铜溶液；两液都要凉透再混合"));
    return image;
}

} // namespace

QStringList names()
{
    return {QStringLiteral("bordeaux-ratios"), QStringLiteral("bordeaux-preparation")};
}

QImage picture(const QString &name)
{
    if (name == QLatin1String("bordeaux-ratios"))
        return bordeauxRatios();
    if (name == QLatin1String("bordeaux-preparation"))
        return bordeauxPreparation();
    return {};
}

} // namespace ReferencePictures
