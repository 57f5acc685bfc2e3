#include "shell/background.h"

#include <QPainter>

// The pictures are compiled into the program's static library, which must register them itself.
static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

BackgroundPicture::BackgroundPicture(QWidget *parent)
    : QWidget(parent)
{
    registerResources();
    m_picture.load(QStringLiteral(":/background.png"));
    setObjectName(QStringLiteral("BackgroundPicture"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark); // the desktop's application-workspace colour
}

void BackgroundPicture::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize size = m_picture.size();
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawPixmap(target, m_picture);
}
