#include "import/xlsxreader.h"

#include "data/numbers.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace Import {
namespace {

const QString RelOfficeDocument = QStringLiteral("/officeDocument");
const QString RelWorksheet = QStringLiteral("/worksheet");
const QString RelSharedStrings = QStringLiteral("/sharedStrings");
const QString RelStyles = QStringLiteral("/styles");

// A part named by a relationship: relative to the folder of the part that names it, or absolute.
QString resolve(const QString &fromPart, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    const qsizetype slash = fromPart.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : fromPart.left(slash + 1);
    return QDir::cleanPath(folder + target);
}

QString relsOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Texts in the workbook's XML write control characters as _xHHHH_.
QString unescaped(QString text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString result;
    qsizetype last = 0;
    auto it = escape.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        result += QStringView(text).mid(last, m.capturedStart() - last);
        result += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// The text of an element without children, such as <v>, as readElementText gives it: one text token as a
// rule, so it is taken whole rather than appended to an empty string.
QString elementText(QXmlStreamReader &xml,
                    QXmlStreamReader::ReadElementTextBehaviour behaviour = QXmlStreamReader::ErrorOnUnexpectedElement)
{
    QString text;
    bool first = true;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters() || xml.isEntityReference()) {
            if (first)
                text = xml.text().toString();
            else
                text += xml.text();
            first = false;
        } else if (xml.isEndElement()) {
            break;
        } else if (xml.isStartElement()) {
            if (behaviour != QXmlStreamReader::IncludeChildElements) {
                xml.raiseError(QStringLiteral("Expected character data."));
                break;
            }
            text += xml.readElementText(behaviour);
            first = false;
        }
    }
    return text;
}

// The text of an <si> or <is>: its <t> and the <t> of its rich text runs, without phonetic guides. Runs past
// a cell's limit are not added: the text is then one character longer than the limit, which refuses it.
QString stringItem(QXmlStreamReader &xml)
{
    const qsizetype cap = limits().cellChars;
    const bool inlineItem = xml.name() == QLatin1String("is");
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                if (text.isEmpty())
                    text = elementText(xml, QXmlStreamReader::IncludeChildElements);
                else if (text.size() <= cap)
                    text += elementText(xml, QXmlStreamReader::IncludeChildElements);
                else
                    xml.skipCurrentElement();
                if (text.size() > cap)
                    text.truncate(cap + 1);
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == (inlineItem ? QLatin1String("is") : QLatin1String("si")))
                break;
        }
    }
    return unescaped(text);
}

// Numbers::toText, the shortest text of the number rounded to 15 significant digits, without its round
// trip through text where that changes nothing: whole numbers are their digits, and a number whose
// shortest text has at most 15 significant digits is that text already (15 digits always come back).
QString numberText(double value)
{
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    if (!std::isfinite(value))
        return Numbers::toText(value);
    const QString text = QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
    int digits = 0;
    for (const QChar c : text) {
        if (c.isDigit() && (digits > 0 || c != QLatin1Char('0')))
            ++digits;
    }
    return digits <= 15 ? text : Numbers::toText(value);
}

bool parseRange(QStringView ref, MergedRange *range)
{
    const qsizetype colon = ref.indexOf(QLatin1Char(':'));
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (colon < 0) {
        if (!parseCellReference(ref, &c1, &r1))
            return false;
        c2 = c1;
        r2 = r1;
    } else if (!parseCellReference(ref.left(colon), &c1, &r1) || !parseCellReference(ref.mid(colon + 1), &c2, &r2)) {
        return false;
    }
    *range = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    return true;
}

} // namespace

XlsxReader::XlsxReader(const QString &path) : SheetReader(path) {}

XlsxReader::~XlsxReader() = default;

std::unique_ptr<SheetReader> XlsxReader::open(const QString &path, QString *error, const ProgressFunction &progress)
{
    std::unique_ptr<XlsxReader> reader(new XlsxReader(path));
    reader->setProgress(progress);
    if (!reader->m_zip.open(path)) {
        *error = Messages::damaged(path);
        return nullptr;
    }
    if (!reader->readStructure()) {
        *error = reader->error();
        return nullptr;
    }
    return reader;
}

QString XlsxReader::partFault(const ZipEntry &part) const
{
    const QString file = QFileInfo(path()).fileName();
    const Limits &limit = limits();
    switch (part.fault()) {
    case ZipEntry::Fault::TooLarge:
        return QStringLiteral("文件“%1”中的“%2”解压后超过 %3 MB，超过了可读取的大小，不是正常的工作簿，不能导入。")
            .arg(file, part.name())
            .arg(limit.partBytes / (1024 * 1024));
    case ZipEntry::Fault::MarkupTooLong:
        return QStringLiteral("文件“%1”的“%2”中有一段连续的内容解压后超过 %3 KB（一个单元格最多 %4 个字符），"
                              "不是正常的工作簿，不能导入。")
            .arg(file, part.name())
            .arg(limit.markupBytes / 1024)
            .arg(limit.cellChars);
    case ZipEntry::Fault::TooDeep:
        return QStringLiteral("文件“%1”的“%2”中的元素嵌套超过 %3 层，不是正常的工作簿，不能导入。")
            .arg(file, part.name())
            .arg(limit.depth);
    case ZipEntry::Fault::Declaration:
        return QStringLiteral("文件“%1”的“%2”含有文档类型或实体声明（<!DOCTYPE>），工作簿中不会有；"
                              "实体可以展开成极多的文字，所以不读取含有它的文件。")
            .arg(file, part.name());
    case ZipEntry::Fault::None:
    case ZipEntry::Fault::Damaged:
        break;
    }
    return damaged();
}

QStringList XlsxReader::sheets() const
{
    QStringList names;
    for (const Sheet &s : m_sheets)
        names << s.name;
    return names;
}

QList<QPair<QString, QString>> XlsxReader::relationships(const QString &part, const QString &type)
{
    // Id and part for each relationship of the given type, in the file's order.
    QList<QPair<QString, QString>> found;
    auto file = m_zip.entry(relsOf(part));
    if (!file)
        return found;
    QXmlStreamReader xml(file.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const auto a = xml.attributes();
            if (a.value(QLatin1String("Type")).endsWith(type)
                && a.value(QLatin1String("TargetMode")) != QLatin1String("External"))
                found.append({a.value(QLatin1String("Id")).toString(),
                              resolve(part, a.value(QLatin1String("Target")).toString())});
        }
    }
    // A damaged list of relationships is read as far as it goes; a crafted one is refused.
    if (file->failed() && file->fault() != ZipEntry::Fault::Damaged)
        fail(partFault(*file));
    return found;
}

bool XlsxReader::readStructure()
{
    // The package says where its workbook is; most put it at xl/workbook.xml.
    QString workbook = QStringLiteral("xl/workbook.xml");
    const auto root = relationships(QString(), RelOfficeDocument);
    if (!error().isEmpty())
        return false;
    if (!root.isEmpty())
        workbook = root.front().second;

    auto file = m_zip.entry(workbook);
    if (!file) {
        fail(Messages::notAWorkbook(path()));
        return false;
    }
    QList<QPair<QString, QString>> named; // name, relationship id
    {
        QXmlStreamReader xml(file.get());
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                if (v == QLatin1String("1") || v == QLatin1String("true"))
                    m_dateSystem = Values::DateSystem::From1904;
            } else if (xml.name() == QLatin1String("sheet")) {
                QString id;
                for (const auto &a : xml.attributes())
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                named.append({xml.attributes().value(QLatin1String("name")).toString(), id});
            }
        }
        if (xml.hasError() || file->failed()) {
            fail(partFault(*file));
            return false;
        }
    }
    file.reset();

    const auto parts = relationships(workbook, RelWorksheet);
    if (!error().isEmpty())
        return false;
    for (const auto &[name, id] : named) {
        for (const auto &[partId, part] : parts) {
            if (partId == id) {
                m_sheets.append({name, part});
                break;
            }
        }
    }
    // Chart sheets and dialog sheets have no rows; a workbook without a worksheet is of no use here.
    if (m_sheets.isEmpty()) {
        fail(Messages::notAWorkbook(path()));
        return false;
    }
    const auto strings = relationships(workbook, RelSharedStrings);
    if (!error().isEmpty() || (!strings.isEmpty() && !readSharedStrings(strings.front().second)))
        return false;
    const auto styles = relationships(workbook, RelStyles);
    if (!error().isEmpty() || (!styles.isEmpty() && !readStyles(styles.front().second)))
        return false;
    return true;
}

bool XlsxReader::readSharedStrings(const QString &part)
{
    auto file = m_zip.entry(part);
    if (!file) {
        fail(damaged());
        return false;
    }
    // Held whole while the workbook is open, so its size and count are limited as a sheet's texts are.
    const Limits &limit = limits();
    qint64 chars = 0;
    QXmlStreamReader xml(file.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
            if (m_strings.size() >= limit.sharedStrings) {
                fail(QStringLiteral("文件“%1”的文字表超过 %2 万条，超过了可读取的条数，不能导入。")
                         .arg(QFileInfo(path()).fileName())
                         .arg(limit.sharedStrings / 10000));
                return false;
            }
            m_strings << stringItem(xml);
            chars += m_strings.last().size();
            if (m_strings.last().size() > limit.cellChars) {
                fail(QStringLiteral("文件“%1”的文字表第%2条超过 %3 个字符，超过了一个单元格的上限，不能导入。")
                         .arg(QFileInfo(path()).fileName())
                         .arg(m_strings.size())
                         .arg(limit.cellChars));
                return false;
            }
            if (chars > limit.sheetChars) {
                fail(Messages::tooMuchText(path()));
                return false;
            }
            if (m_strings.size() % 4096 == 0 && !report(file->inflated(), file->inflatedSize()))
                return false;
        }
    }
    if (xml.hasError() || file->failed()) {
        fail(partFault(*file));
        return false;
    }
    return true;
}

bool XlsxReader::readStyles(const QString &part)
{
    auto file = m_zip.entry(part);
    if (!file) {
        fail(damaged());
        return false;
    }
    QHash<int, QString> codes;
    bool inCellXfs = false;
    QXmlStreamReader xml(file.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("numFmt"))
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (xml.name() == QLatin1String("xf") && inCellXfs) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                m_styleKinds << formatKind(id, codes.value(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    if (xml.hasError() || file->failed()) {
        fail(partFault(*file));
        return false;
    }
    return true;
}

CellType XlsxReader::formatKind(int id, const QString &code)
{
    if (code.isEmpty()) {
        // The built-in formats, and those the Chinese editions of Excel and WPS number 27-36 and 50-58.
        if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57
            || id == 58)
            return CellType::Date;
        if (id == 22)
            return CellType::DateTime;
        if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
            return CellType::Time;
        return CellType::Number;
    }
    // The first section decides; quoted text, [colours and locales], escaped and padding characters say nothing.
    bool date = false, time = false, month = false;
    bool quoted = false, bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (quoted) {
            quoted = c != QLatin1Char('"');
            continue;
        }
        if (bracket) {
            // [h], [mm] and [ss] are elapsed time; colours and locales say nothing.
            if (c == QLatin1Char('h') || c == QLatin1Char('s') || (c == QLatin1Char('m') && i + 1 < code.size() && code[i + 1].toLower() == QLatin1Char('m')))
                time = true;
            bracket = c != QLatin1Char(']');
            continue;
        }
        switch (c.unicode()) {
        case '"': quoted = true; break;
        case '[': bracket = true; break;
        case '\\':
        case '_':
        case '*': ++i; break;
        case ';': i = code.size(); break;
        case 'y':
        case 'd': date = true; break;
        case 'h':
        case 's': time = true; break;
        case 'm': month = true; break;
        case 'e': // "General" and exponents are no dates
            break;
        default: break;
        }
    }
    if (code.contains(QLatin1String("general"), Qt::CaseInsensitive) && !date && !time)
        return CellType::Number;
    if (date && time)
        return CellType::DateTime;
    if (date || (month && !time))
        return CellType::Date;
    if (time)
        return CellType::Time;
    return CellType::Number;
}

bool XlsxReader::readMergedRanges(ZipArchive &zip, const QString &part, QList<MergedRange> *merged)
{
    // The merged cells follow the rows in the sheet's XML. A pass of its own inflates the sheet and looks at
    // nothing but the bytes after </sheetData>, so they are known before the first row is read.
    auto file = zip.entry(part);
    if (!file)
        return false;
    static const QByteArray closing = "sheetData>";
    QByteArray carry;
    QByteArray tail;
    bool found = false;
    for (;;) {
        const QByteArray chunk = file->read(256 * 1024);
        if (chunk.isEmpty())
            break;
        if (found) {
            tail += chunk;
            if (tail.size() > 64 * 1024 * 1024)
                return false;
            continue;
        }
        const QByteArray window = carry + chunk;
        qsizetype at = window.lastIndexOf(closing);
        while (at > 0) {
            const qsizetype open = window.lastIndexOf('<', at);
            if (open >= 0 && open + 1 < window.size() && window[open + 1] == '/') {
                found = true;
                tail = window.mid(at + closing.size());
                break;
            }
            at = window.lastIndexOf(closing, at - 1);
        }
        carry = window.right(64);
    }
    if (file->failed())
        return false;
    if (!found)
        return true;
    QXmlStreamReader xml;
    xml.addData(QByteArray("<t>") + tail.left(tail.lastIndexOf('>') + 1));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("mergeCell")) {
            MergedRange range;
            if (parseRange(xml.attributes().value(QLatin1String("ref")), &range))
                *merged << range;
        }
    }
    return true;
}

QList<MergedRange> XlsxReader::mergedRanges() const
{
    if (!m_mergedKnown && !m_sheetPart.isEmpty()) {
        m_mergedKnown = true;
        // A second handle on the file, so the rows read so far stay where they are. A sheet whose bytes
        // are damaged gives no merged cells here; reading its rows says it is damaged.
        ZipArchive zip;
        QList<MergedRange> found;
        if (zip.open(path()) && readMergedRanges(zip, m_sheetPart, &found))
            m_merged = found;
    }
    return m_merged;
}

bool XlsxReader::selectSheet(int index)
{
    clearError();
    m_sheetDone = true;
    m_xml.clear();
    m_sheetFile.reset();
    m_merged.clear();
    m_mergedKnown = false;
    m_sheetPart.clear();
    m_lastRow = 0;
    m_rowElements = 0;
    if (index < 0 || index >= m_sheets.size()) {
        fail(Messages::noSuchSheet(index));
        return false;
    }
    const QString part = m_sheets[index].part;
    m_sheetFile = m_zip.entry(part);
    if (!m_sheetFile) {
        fail(damaged());
        return false;
    }
    m_xml.setDevice(m_sheetFile.get());
    m_sheetPart = part;
    m_sheetDone = false;
    return true;
}

void XlsxReader::numberCell(Cell &cell, double value, int style) const
{
    cell.number = value;
    cell.type = CellType::Number;
    const CellType kind = style >= 0 && style < m_styleKinds.size() ? m_styleKinds[style] : CellType::Number;
    QDate date;
    QTime time;
    if (kind == CellType::Number || !Values::fromSerial(value, m_dateSystem, &date, &time)) {
        cell.text = numberText(value);
        // 60 in the 1900 system is the 29 February 1900 that spreadsheet programs show; it stays that text
        // so that the date check refuses it rather than taking the day before or after.
        if (kind != CellType::Number && m_dateSystem == Values::DateSystem::From1900 && std::floor(value) == 60) {
            cell.type = CellType::Text;
            cell.text = QStringLiteral("1900-02-29");
        }
        return;
    }
    // The serial number keeps its digits in cell.number; the text is the day (years 1899 to 9999 only, so
    // the ISO form is yyyy-MM-dd).
    const bool noDay = m_dateSystem == Values::DateSystem::From1900 && value < 1;
    if (kind == CellType::Time || noDay) {
        cell.type = CellType::Time;
        cell.time = time;
        cell.text = time.toString(Qt::ISODate);
    } else if (kind == CellType::Date) {
        cell.type = CellType::Date;
        cell.date = date;
        cell.text = date.toString(Qt::ISODate);
    } else {
        cell.type = CellType::DateTime;
        cell.date = date;
        cell.time = time;
        cell.text = date.toString(Qt::ISODate) + QLatin1Char(' ') + time.toString(Qt::ISODate);
    }
}

bool XlsxReader::readCell(Cell &cell, const QXmlStreamAttributes &attributes)
{
    // At <c>: its value from <v> or <is>, as its type attribute says. Returns false for an empty cell.
    const QStringView type = attributes.value(QLatin1String("t"));
    const int style = attributes.hasAttribute(QLatin1String("s")) ? attributes.value(QLatin1String("s")).toInt() : 0;
    QString value;
    bool hasValue = false;
    bool inlineText = false;
    while (!m_xml.atEnd()) {
        m_xml.readNext();
        if (m_xml.isStartElement()) {
            if (m_xml.name() == QLatin1String("v")) {
                value = elementText(m_xml);
                hasValue = true;
            } else if (m_xml.name() == QLatin1String("is")) {
                value = stringItem(m_xml);
                hasValue = inlineText = true;
            } else {
                m_xml.skipCurrentElement(); // formulas and extensions
            }
        } else if (m_xml.isEndElement()) {
            break;
        }
    }
    if (!hasValue)
        return false;
    cell.date = {};
    cell.time = {};
    cell.number = 0;
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int i = value.toInt(&ok);
        if (!ok || i < 0 || i >= m_strings.size()) {
            fail(damaged());
            return false;
        }
        cell.type = CellType::Text;
        cell.text = m_strings[i];
    } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str") || inlineText) {
        cell.type = CellType::Text;
        cell.text = unescaped(value);
    } else if (type == QLatin1String("b")) {
        cell.type = CellType::Boolean;
        cell.number = value.trimmed() == QLatin1String("1") ? 1 : 0;
        cell.text = cell.number ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (type == QLatin1String("e")) {
        cell.type = CellType::Error;
        cell.text = value;
    } else if (type == QLatin1String("d")) {
        const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
        const QDate d = QDate::fromString(value.trimmed(), Qt::ISODate);
        if (d.isValid()) {
            cell.type = CellType::Date;
            cell.date = d;
            cell.text = d.toString(QStringLiteral("yyyy-MM-dd"));
        } else if (dt.isValid()) {
            cell.type = CellType::DateTime;
            cell.date = dt.date();
            cell.time = dt.time();
            cell.text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        } else {
            cell.type = CellType::Text;
            cell.text = value;
        }
    } else {
        bool ok = false;
        const double number = QLocale::c().toDouble(QStringView(value).trimmed(), &ok);
        if (!ok) {
            if (value.trimmed().isEmpty())
                return false;
            fail(damaged());
            return false;
        }
        numberCell(cell, number, style);
    }
    return true;
}

bool XlsxReader::next(Row &row)
{
    if (m_sheetDone)
        return false;
    while (!m_xml.atEnd()) {
        m_xml.readNext();
        if (m_xml.isEndElement() && m_xml.name() == QLatin1String("sheetData"))
            break;
        if (!m_xml.isStartElement() || m_xml.name() != QLatin1String("row"))
            continue;
        if (++m_rowElements % 512 == 0 && !report(m_sheetFile->inflated(), m_sheetFile->inflatedSize())) {
            m_sheetDone = true;
            return false;
        }
        bool ok = false;
        int number = m_xml.attributes().value(QLatin1String("r")).toInt(&ok);
        if (!ok || number <= m_lastRow)
            number = m_lastRow + 1;
        m_lastRow = number;
        row.number = number;
        row.cells.clear();
        int lastColumn = 0;
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isEndElement())
                break; // </row>
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() != QLatin1String("c")) {
                m_xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attributes = m_xml.attributes();
            int column = 0, r = 0;
            if (!parseCellReference(attributes.value(QLatin1String("r")), &column, &r) || column <= lastColumn)
                column = lastColumn + 1;
            lastColumn = column;
            Cell cell;
            cell.column = column;
            if (readCell(cell, attributes)) {
                // Past the last column read the row is refused at once, before any more of it is read.
                if (column > limits().columns) {
                    fail(Messages::tooManyColumns(path(), number, column));
                    break;
                }
                row.cells.append(std::move(cell));
            } else if (!error().isEmpty()) {
                break;
            }
        }
        if (m_xml.hasError() || !error().isEmpty())
            break;
        if (!row.cells.isEmpty()) {
            if (withinLimits(row))
                return true;
            break;
        }
    }
    m_sheetDone = true;
    if (!m_xml.hasError() && error().isEmpty() && m_sheetFile) {
        // The archive's checksum is checked once the whole part is inflated: the bytes after the rows are
        // read too, so that a changed byte among the rows is told rather than taken.
        char rest[16 * 1024];
        while (m_sheetFile->read(rest, sizeof rest) > 0) {
        }
    }
    if (error().isEmpty() && m_sheetFile && m_sheetFile->failed())
        fail(partFault(*m_sheetFile));
    else if (m_xml.hasError() && error().isEmpty())
        fail(damaged());
    return false;
}

} // namespace Import
