#include "analysis/chartview.h"

#include "shell/csvexport.h"
#include "shell/uiservices.h"

#include <QBuffer>
#include <QChart>
#include <QDir>
#include <QFileInfo>

AnalysisChartView::AnalysisChartView(QWidget *parent)
    : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(220);
}

void AnalysisChartView::replaceChart(QChart *chart)
{
    QChart *old = this->chart();
    setChart(chart);
    delete old;
}

QByteArray AnalysisChartView::png()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    grab().save(&buffer, "PNG");
    return bytes;
}

bool AnalysisChartView::saveAs(QWidget *parent, const QString &suggestedName)
{
    QString path = Ui::services().saveFileName(parent, QStringLiteral("保存图表"), QDir::home().filePath(suggestedName),
                                               QStringLiteral("PNG 图片 (*.png)"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    const QString error = Csv::writeFile(path, png());
    if (!error.isEmpty()) {
        Ui::message(parent, QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), error),
                    Ui::Icon::Critical);
        return false;
    }
    return true;
}
