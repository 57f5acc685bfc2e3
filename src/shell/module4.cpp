#include "shell/module4.h"

#include <QFrame>
#include <QGroupBox>
#include <QLayout>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace Module4 {
namespace {

const char *const TagProperty = "Tag";
const char *const DesignWidthProperty = "DesignScaleWidth";
const char *const DesignHeightProperty = "DesignScaleHeight";

bool isPlainContainer(const QWidget *w)
{
    const QMetaObject *meta = w->metaObject();
    return meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject
        || qobject_cast<const QGroupBox *>(w) != nullptr;
}

bool placedByLayout(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget *>(w)) >= 0;
}

// The form's hand-placed controls in creation order, frames before their contents.
void collectControls(QWidget *container, QList<QWidget *> &out)
{
    for (QObject *child : container->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || w->isWindow() || placedByLayout(w) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        out << w;
        if (isPlainContainer(w))
            collectControls(w, out);
    }
}

int scaleWidth(const QWidget *form) { return form->width() * TwipsPerPixel; }
int scaleHeight(const QWidget *form) { return form->height() * TwipsPerPixel; }

} // namespace

void SaveControlLayout(QWidget *form)
{
    form->setProperty(DesignWidthProperty, scaleWidth(form));
    form->setProperty(DesignHeightProperty, scaleHeight(form));
    QList<QWidget *> controls;
    collectControls(form, controls);
    for (QWidget *c : controls) {
        const QRect g = c->geometry();
        QString tag;
        for (int v : {g.x(), g.y(), g.width(), g.height()})
            tag += QString::number(v * TwipsPerPixel) + QLatin1Char(' ');
        c->setProperty(TagProperty, tag);
    }
}

void ScaleControlLayout(QWidget *form)
{
    const int designWidth = form->property(DesignWidthProperty).toInt();
    const int designHeight = form->property(DesignHeightProperty).toInt();
    if (designWidth == 0 || designHeight == 0)
        return; // nothing saved yet: there is no size to scale from
    const double rx = double(scaleWidth(form)) / designWidth;
    const double ry = double(scaleHeight(form)) / designHeight;

    QList<QWidget *> controls;
    collectControls(form, controls);
    // One array for the whole pass: a number that does not convert keeps the previous control's value.
    double numbers[5] = {0, 0, 0, 0, 0};
    for (QWidget *c : controls) {
        const QString tag = c->property(TagProperty).toString();
        int start = 0;
        for (double &number : numbers) {
            const int space = tag.indexOf(QLatin1Char(' '), start);
            if (space < 0) {
                number = 0;
                continue;
            }
            bool ok = false;
            const double value = QStringView(tag).mid(start, space - start).toDouble(&ok);
            if (ok)
                number = value;
            start = space + 1;
        }
        const auto px = [](double twips) { return int(std::lround(twips / TwipsPerPixel)); };
        c->setGeometry(px(numbers[0] * rx), px(numbers[1] * ry), px(numbers[2] * rx), px(numbers[3] * ry));
    }
}

} // namespace Module4
