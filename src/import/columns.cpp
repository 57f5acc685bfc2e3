#include "import/columns.h"

#include "data/browsekinds.h"
#include "data/kinds.h"
#include "data/statskinds.h"
#include "entry/entryform_description.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

namespace ImportColumns {
namespace {

// Words that name one thing in different sheets. A header ending in one of them ("采购日期") is matched
// to a field whose caption ends in one of the same group.
const QList<QStringList> &conceptWords()
{
    static const QList<QStringList> groups{
        {"日期", "时间", "date", "time"},
        {"金额", "总价", "总额", "费用", "amount", "total", "cost"},
        {"数量", "用量", "总量", "quantity", "qty"},
        {"名称", "品名", "name"},
        {"备注", "说明", "memo", "note", "notes", "remark", "remarks"},
        {"单价", "价格", "price"},
        {"品种", "variety"},
        {"电话", "phone"},
    };
    return groups;
}

// The group and the split "prefix + word" of a normalised caption, the longest word taken; nothing
// when it ends in none of the words.
struct ConceptSplit {
    int group = -1;
    QString prefix;
    QString word;
};

ConceptSplit splitConcept(const QString &text)
{
    ConceptSplit best;
    const QList<QStringList> &groups = conceptWords();
    for (int g = 0; g < groups.size(); ++g) {
        for (const QString &word : groups.at(g)) {
            if (text.endsWith(word) && word.size() > best.word.size())
                best = {g, text.left(text.size() - word.size()), word};
        }
    }
    return best;
}

// A label as a header would show it: "日 工 资:" → "日工资"; units stay.
QString shown(const QString &caption)
{
    static const QRegularExpression blanks(QStringLiteral("[\\s:：]+"));
    return QString(caption).remove(blanks);
}

void addCaption(QList<Field> &list, const QString &table, const QString &column, const QString &caption,
                bool copied)
{
    const QString key = normalise(caption);
    if (key.isEmpty())
        return;
    for (Field &f : list) {
        if (f.column.name.compare(column, Qt::CaseInsensitive) == 0) {
            if (f.caption.isEmpty())
                f.caption = shown(caption);
            if (!f.captions.contains(key))
                f.captions << key;
            f.copied = f.copied || copied;
            return;
        }
    }
    Field f;
    f.column = Schema::column(table, column);
    f.caption = shown(caption);
    f.captions << key;
    f.copied = copied;
    list << f;
}

// The caption label of a chooser element ("Combo1_3"), or nothing when the widget is no shown element.
std::optional<QString> chooserLabel(const Entry::EntryDescription &d, const QString &widget)
{
    const qsizetype underscore = widget.lastIndexOf(u'_');
    if (underscore < 0)
        return std::nullopt;
    const QString array = widget.left(underscore);
    bool ok = false;
    const int element = widget.mid(underscore + 1).toInt(&ok);
    if (!ok || element < 1 || element > 4)
        return std::nullopt;
    for (const auto *chooser : {&d.plot, &d.material}) {
        if (chooser->has_value() && (*chooser)->arrayName == array)
            return (*chooser)->labels[element];
    }
    return std::nullopt;
}

QList<Field> build(Kind kind)
{
    const Kinds::KindInfo &info = Kinds::info(kind);
    QList<Field> list;
    // The browse grid first: its header is the caption the program's own exports write.
    for (const BrowseKinds::GridColumn &c : BrowseKinds::describe(kind).columns) {
        if (c.width != 0 && c.tableColumn > 0)
            addCaption(list, info.table, c.column, c.header, false);
    }
    const Entry::EntryDescription &entry = Entry::description(kind);
    for (const Entry::ColumnSource &source : entry.columns) {
        if (source.column.position <= 0)
            continue;
        if (const std::optional<QString> label = chooserLabel(entry, source.widget)) {
            addCaption(list, info.table, source.column.name, *label, true);
            // "园地", "肥料", "工人" alone name the chosen record as well as "园地名称" does.
            const QString bare = shown(*label);
            for (const QString &word : {QStringLiteral("名称"), QStringLiteral("姓名")})
                if (bare.endsWith(word) && bare.size() > word.size())
                    addCaption(list, info.table, source.column.name, bare.chopped(word.size()), true);
            continue;
        }
        for (const Entry::FieldDescription &field : entry.fields) {
            if (field.name == source.widget && !field.hidden)
                addCaption(list, info.table, source.column.name, field.label, false);
        }
    }
    if (StatsKinds::kinds().contains(kind)) {
        const StatsKinds::Description &stats = StatsKinds::describe(kind);
        for (const StatsKinds::ExportColumn &c : stats.exportColumns) {
            if (c.position > 0)
                addCaption(list, info.table, info.columns.at(c.position), c.caption, false);
        }
        for (const StatsKinds::GridColumn &c : stats.gridColumns) {
            if (c.position > 0)
                addCaption(list, info.table, info.columns.at(c.position), c.caption, false);
        }
    }
    std::sort(list.begin(), list.end(),
              [](const Field &a, const Field &b) { return a.column.position < b.column.position; });
    return list;
}

// How well a field fits a header that matched no caption exactly, by the concept word they end in.
// Higher is better; 0: no fit.
int conceptScore(const Kind kind, const Field &field, const ConceptSplit &header)
{
    const Kinds::KindInfo &info = Kinds::info(kind);
    int best = 0;
    for (const QString &caption : field.captions) {
        const ConceptSplit own = splitConcept(caption);
        if (own.group != header.group)
            continue;
        int score = 1;
        if (!header.prefix.isEmpty() && header.prefix == own.prefix)
            score += 16;
        else if (!header.prefix.isEmpty())
            continue; // "采收日期" is not the date of another thing
        if (own.word == header.word)
            score += 8;
        if (!field.copied)
            score += 4;
        if (field.column.name == info.dateColumn || field.column.name == info.nameColumn)
            score += 2;
        best = std::max(best, score);
    }
    return best;
}

int matchOne(Kind kind, const QList<Field> &list, const QString &header)
{
    if (header.isEmpty())
        return -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).captions.contains(header))
            return i;
    }
    const ConceptSplit split = splitConcept(header);
    if (split.group < 0)
        return -1;
    int bestIndex = -1, bestScore = 0;
    bool tie = false;
    for (int i = 0; i < list.size(); ++i) {
        const int score = conceptScore(kind, list.at(i), split);
        if (score > bestScore) {
            bestScore = score;
            bestIndex = i;
            tie = false;
        } else if (score > 0 && score == bestScore) {
            tie = true;
        }
    }
    // Two fields that fit equally well: the user decides.
    return tie ? -1 : bestIndex;
}

} // namespace

const QList<Field> &fields(Kind kind)
{
    static const std::array<QList<Field>, KindCount> all = [] {
        std::array<QList<Field>, KindCount> a;
        for (Kind k : AllKinds)
            a[indexOf(k)] = build(k);
        return a;
    }();
    return all[indexOf(kind)];
}

QString normalise(const QString &header)
{
    // NFKC makes full-width letters, digits, brackets, colons and the ideographic space half-width.
    QString text = header.normalized(QString::NormalizationForm_KC);
    static const QRegularExpression units(QStringLiteral("\\([^()]*\\)|\\[[^\\[\\]]*\\]"));
    text.remove(units);
    static const QRegularExpression blanks(QStringLiteral("[\\s:]+"));
    text.remove(blanks);
    return text.toLower();
}

Proposal propose(Kind kind, const QStringList &headers)
{
    const QList<Field> &list = fields(kind);
    Proposal p;
    QSet<int> taken;
    for (int h = 0; h < headers.size(); ++h) {
        const QString key = normalise(headers.at(h));
        int field = matchOne(kind, list, key);
        if (field >= 0 && taken.contains(field)) {
            p.duplicates << h;
            field = -1;
        } else if (field < 0 && !key.isEmpty()) {
            p.unmatched << h;
        }
        if (field >= 0)
            taken.insert(field);
        p.fieldOf << field;
    }
    return p;
}

QString layoutKey(const QStringList &headers)
{
    QStringList keys;
    for (const QString &h : headers)
        keys << normalise(h);
    while (!keys.isEmpty() && keys.constLast().isEmpty())
        keys.removeLast();
    // A separator no header contains after normalising, so that ["ab","c"] and ["a","bc"] differ.
    const QByteArray bytes = keys.join(QChar(0x1f)).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

Mapping mappingOf(Kind kind, const Proposal &proposal)
{
    const QList<Field> &list = fields(kind);
    Mapping m;
    for (int field : proposal.fieldOf)
        m.columns << (field >= 0 ? list.at(field).column.name : QString());
    return m;
}

QString serialise(const Mapping &mapping)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(mapping.columns)).toJson(QJsonDocument::Compact));
}

std::optional<Mapping> deserialise(Kind kind, const QString &text, int headerCount)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.size() != headerCount)
        return std::nullopt;
    QSet<QString> known;
    for (const Field &f : fields(kind))
        known.insert(f.column.name);
    Mapping m;
    QSet<QString> seen;
    for (const QJsonValue &value : array) {
        if (!value.isString())
            return std::nullopt;
        const QString column = value.toString();
        if (!column.isEmpty() && (!known.contains(column) || seen.contains(column)))
            return std::nullopt;
        seen.insert(column);
        m.columns << column;
    }
    return m;
}

} // namespace ImportColumns
