#include "pdftext.h"

#include <QProcess>
#include <QXmlStreamReader>

namespace PdfText {
namespace {

QByteArray run(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("pdftotext %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
               process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

} // namespace

QList<QStringList> pages(const QString &pdfPath)
{
    const QString text = QString::fromUtf8(run({QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")}))
                             .normalized(QString::NormalizationForm_KC);
    QStringList rawPages = text.split(QLatin1Char('\f'));
    if (!rawPages.isEmpty() && rawPages.last().trimmed().isEmpty())
        rawPages.removeLast();
    QList<QStringList> result;
    for (const QString &page : rawPages) {
        QStringList lines;
        for (const QString &line : page.split(QLatin1Char('\n'))) {
            const QString simple = line.simplified();
            if (!simple.isEmpty())
                lines << simple;
        }
        result << lines;
    }
    return result;
}

QString joined(const QList<QStringList> &pages)
{
    QStringList lines;
    for (int i = 0; i < pages.size(); ++i) {
        lines << QStringLiteral("[page %1]").arg(i + 1);
        lines << pages[i];
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QList<Word> words(const QString &pdfPath)
{
    QXmlStreamReader xml(run({QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath,
                              QStringLiteral("-")}));
    QList<Word> result;
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            const QRectF box(QPointF(a.value(QLatin1String("xMin")).toDouble(), a.value(QLatin1String("yMin")).toDouble()),
                             QPointF(a.value(QLatin1String("xMax")).toDouble(), a.value(QLatin1String("yMax")).toDouble()));
            result.append({page, xml.readElementText().normalized(QString::NormalizationForm_KC), box});
        }
    }
    return result;
}

} // namespace PdfText
