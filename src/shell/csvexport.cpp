#include "shell/csvexport.h"

#include "data/dates.h"
#include "data/numbers.h"
#include "shell/uiservices.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QTableView>

namespace Csv {
namespace {

QString textField(const QString &text)
{
    // A spreadsheet program runs a cell beginning with one of these as a formula; the apostrophe makes
    // it text there. Numbers never come this way, so a negative amount stays a number.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

} // namespace

QString fieldText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Numbers::toText(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::QDate:
        return Dates::toText(value.toDate());
    case QMetaType::QDateTime:
        return Dates::toText(value.toDateTime());
    default:
        return textField(value.toString());
    }
}

QString quoted(const QString &field)
{
    static const QString special = QStringLiteral(",\"\r\n");
    bool needs = !field.isEmpty() && (field.front().isSpace() || field.back().isSpace());
    for (qsizetype i = 0; !needs && i < field.size(); ++i)
        needs = special.contains(field[i]);
    if (!needs)
        return field;
    QString text = field;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool write(const QTableView &view, QIODevice &device)
{
    const QAbstractItemModel *model = view.model();
    const QHeaderView *header = view.horizontalHeader();
    QList<int> columns;
    for (int visual = 0; model && visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!view.isColumnHidden(logical))
            columns << logical;
    }
    // Written a line at a time: a list read page by page is never held whole, neither its rows nor its text.
    const auto line = [&device](const QStringList &fields) {
        QString text;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            text += quoted(fields[i]);
        }
        text += QStringLiteral("\r\n");
        const QByteArray bytes = text.toUtf8();
        return device.write(bytes) == bytes.size();
    };
    if (device.write("\xEF\xBB\xBF") != 3)
        return false;
    QStringList fields;
    for (int c : columns)
        fields << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    if (!line(fields))
        return false;
    for (int row = 0; model && row < model->rowCount(); ++row) {
        if (view.isRowHidden(row))
            continue;
        fields.clear();
        for (int c : columns) {
            const QModelIndex index = model->index(row, c);
            const QVariant value = model->data(index, ValueRole);
            fields << fieldText(value.isValid() ? value : model->data(index, Qt::DisplayRole));
        }
        if (!line(fields))
            return false;
    }
    return true;
}

QByteArray contents(const QTableView &view)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(view, buffer);
    return bytes;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

bool exportView(QTableView &view, const QString &suggestedName)
{
    QWidget *window = view.window();
    QString path = Ui::services().saveFileName(window, QStringLiteral("导出CSV"),
                                               QDir::home().filePath(suggestedName + QStringLiteral(".csv")),
                                               QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    QString error;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (!write(view, file)) {
        error = file.errorString();
        file.cancelWriting();
    } else if (!file.commit())
        error = file.errorString();
    if (!error.isEmpty()) {
        Ui::message(window, QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), error),
                    Ui::Icon::Critical);
        return false;
    }
    return true;
}

void attach(QTableView *view, const QString &suggestedName)
{
    auto *action = new QAction(QStringLiteral("导出CSV…"), view);
    action->setObjectName(QStringLiteral("actExportCsv"));
    action->setShortcut(QKeySequence(Shortcut));
    // A window-wide shortcut that Qt honours only while this view is visible and enabled, so a window
    // with grids on several tab pages exports the one in front.
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, view, [view, suggestedName] { exportView(*view, suggestedName); });
    view->addAction(action);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
}

} // namespace Csv
