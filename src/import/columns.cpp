#include "import/columns.h"

#include "data/browsekinds.h"
#include "data/kinds.h"
#include "data/statskinds.h"
#include "entry/entryform_description.h"

#include <QCryptographicHash>
#include <QHash>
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
        {"电话", "phone", "phoneno", "telephone"},
    };
    return groups;
}

// Other words growers head a column with, each with the program's captions it may stand for (the first that
// the kind has wins): "手机号" is the worker's "联系电话", "收入项目" an income's "收入名称".
const QHash<QString, QStringList> &otherWords()
{
    static const QHash<QString, QStringList> words = [] {
        const QList<std::pair<QStringList, QStringList>> table{
            {{"手机", "手机号", "手机号码", "电话号码", "联系方式", "联系号码", "tel", "mobile"}, {"联系电话"}},
            {{"收入项目", "收入来源", "收入类别", "收入内容"}, {"收入名称"}},
            {{"项目", "名目"}, {"工作名称", "收入名称"}},
            {{"作业", "作业名称", "作业项目", "工作项目", "农事", "农活"}, {"工作名称"}},
            {{"作业内容", "内容", "工作描述"}, {"工作内容"}},
            {{"用工天数", "工日", "工作日"}, {"工作天数", "天数"}},
            {{"工钱", "报酬", "应付工资", "工资金额", "工资额"}, {"工资"}},
            {{"件数", "计件数", "计件"}, {"计件数量"}},
            {{"地块", "地块名称", "果园", "果园名称", "园区", "园名", "地名"}, {"园地名称"}},
            {{"面积", "亩数", "种植面积"}, {"园地面积", "种植面积"}},
            {{"棵数", "株数", "树数", "种植株数", "果树数量"}, {"种植数量"}},
            {{"土壤", "土质"}, {"土壤情况"}},
            {{"苗价", "苗木单价"}, {"购苗单价"}},
            {{"苗木金额", "购苗费用"}, {"购苗金额"}},
            {{"工人", "员工", "员工姓名", "名字", "人员"}, {"工人姓名", "姓名"}},
            {{"厂家", "厂商", "生产厂家", "生产商", "产地", "厂家产地"}, {"产地厂商"}},
            {{"类别", "种类", "类型", "分类", "肥料种类", "农药种类"}, {"所属类别"}},
            {{"地点", "购买地", "购买地址", "店铺", "商店"}, {"购买地点"}},
            {{"单位"}, {"计量单位", "计件单位"}},
            {{"级别", "品级", "果品等级"}, {"等级"}},
            {{"采摘人", "采收人", "采收人员", "采摘工"}, {"采摘人员"}},
            {{"批次", "批次号", "批号", "批次编码", "批次代码"}, {"批次编号"}},
            {{"采收量", "产量", "采摘数量", "采收重量", "重量"}, {"采收数量"}},
            {{"施肥量", "施用量", "施肥数", "肥量"}, {"施肥数量"}},
            {{"用药量", "施药量", "用药数", "药量"}, {"用药数量"}},
            {{"药名", "药品", "药品名称", "药剂", "农药品名"}, {"农药名称"}},
            {{"肥名", "肥料品名"}, {"肥料名称"}},
            {{"组别", "小组"}, {"班组"}},
            {{"在职状态", "在职"}, {"状态"}},
            {{"入职日期", "登记时间"}, {"登记日期"}},
        };
        QHash<QString, QStringList> map;
        for (const auto &[heads, captions] : table) {
            QStringList targets;
            for (const QString &c : captions)
                targets << normalise(c);
            for (const QString &h : heads)
                map.insert(normalise(h), targets);
        }
        return map;
    }();
    return words;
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
    const auto other = otherWords().constFind(header);
    if (other != otherWords().cend()) {
        for (const QString &caption : *other)
            for (int i = 0; i < list.size(); ++i)
                if (list.at(i).captions.contains(caption))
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
