#include "data/keypager.h"

#include "data/database.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace {

// Pages held at once: the screen's rows and a little either side, whatever the list's length.
constexpr int HeldPages = 8;
// Pages from the end within which a page is reached page by page from the end.
constexpr int NearEnd = 3;
// Keys read by one statement on the way to a far page.
constexpr int ScanChunk = 20000;
// The background pass: the time one slice should take, so that the window stays responsive between them,
// and the bounds of the keys one reads.
constexpr double SliceMs = 8;
constexpr int SliceMin = 200;
constexpr int SliceMax = 50000;

int &listPageSizeSetting()
{
    static int rows = KeyPager::DefaultPageSize;
    return rows;
}

int &firstSliceSetting()
{
    static int keys = KeyPager::DefaultFirstSlice;
    return keys;
}

bool nullsFirst()
{
    // Ascending, SQLite puts NULLs first and PostgreSQL last.
    return Database::engine() == Database::Engine::SQLite;
}

quint64 pageId(int segment, int number)
{
    return (quint64(quint32(segment)) << 32) | quint32(number);
}

// A key's value as it is bound: an empty text as an empty text, never as the NULL a null QString binds as.
QVariant bound(QVariant value)
{
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        value = QStringLiteral("");
    return value;
}

RecordSet reversed(const RecordSet &rows)
{
    RecordSet turned(rows.columnNames());
    for (int r = rows.RecordCount() - 1; r >= 0; --r)
        for (int c = 0; c < rows.columnCount(); ++c)
            turned.append(rows.value(r, c));
    return turned;
}

} // namespace

int KeyPager::listPageSize()
{
    return listPageSizeSetting();
}

void KeyPager::setListPageSize(int rows)
{
    listPageSizeSetting() = std::max(1, rows);
}

int KeyPager::firstSliceKeys()
{
    return firstSliceSetting();
}

void KeyPager::setFirstSliceKeys(int keys)
{
    firstSliceSetting() = std::max(1, keys);
}

KeyPager::KeyPager(Source source, int pageSize)
    : m_source(std::move(source))
    , m_pageSize(std::max(1, pageSize))
{
}

KeyPager::~KeyPager() = default;

bool KeyPager::count()
{
    const Source &s = m_source;
    stopFilling();
    m_fill = {};
    m_total = 0;
    m_segments.clear();
    m_pages.clear();
    m_recent.clear();
    // Every row and those without an order value. Without a filter each is a count of its own, which the
    // engines answer from an index; with one, both come from the one pass the filter needs.
    QString sql;
    QVariantList values;
    if (s.filter.isEmpty()) {
        sql = QStringLiteral("select (select count(*) from ") + s.table + QStringLiteral("), (select count(*) from ")
              + s.table + QStringLiteral(" where ") + s.orderColumn + QStringLiteral(" is null)");
    } else {
        sql = QStringLiteral("select count(*), count(*) - count(") + s.orderColumn + QStringLiteral(") from ") + s.table
              + QStringLiteral(" where ") + s.filter;
        values = s.filterValues;
    }
    ++m_reads.counts;
    const std::optional<RecordSet> counted = Module1::ExecuteSQL(sql, values);
    if (!counted || counted->RecordCount() != 1)
        return false;
    m_total = counted->value(0, 0).toInt();
    const int nullRows = counted->value(0, 1).toInt();
    Segment withNulls;
    withNulls.nulls = true;
    withNulls.count = nullRows;
    Segment withValues;
    withValues.count = m_total - nullRows;
    if (nullsFirst()) {
        withValues.first = nullRows;
        m_segments = {withNulls, withValues};
    } else {
        withNulls.first = withValues.count;
        m_segments = {withValues, withNulls};
    }
    return true;
}

KeyPager::Located KeyPager::locate(int row) const
{
    for (int i = 0; i < m_segments.size(); ++i) {
        const Segment &s = m_segments[i];
        if (row >= s.first && row < s.first + s.count)
            return {i, row - s.first};
    }
    return {};
}

QVariant KeyPager::value(int row, int column)
{
    const Located at = locate(row);
    if (at.segment < 0)
        return {};
    const RecordSet *rows = page(at.segment, at.place / m_pageSize);
    const int r = at.place % m_pageSize;
    if (!rows || r >= rows->RecordCount() || column < 0 || column >= rows->columnCount())
        return {};
    return rows->value(r, column);
}

const RecordSet *KeyPager::page(int segment, int number)
{
    const quint64 id = pageId(segment, number);
    const auto held = m_pages.constFind(id);
    if (held != m_pages.constEnd()) {
        if (m_recent.last() != id) {
            m_recent.removeOne(id);
            m_recent.append(id);
        }
        return &held.value();
    }
    Segment &s = m_segments[segment];
    const int start = number * m_pageSize;
    const int end = std::min(start + m_pageSize, s.count);
    // A page a little before the end (the screen shown after a jump to the end, painted from the top) is
    // reached from the end a page at a time rather than by reading keys.
    const int lastPage = (s.count - 1) / m_pageSize;
    const auto known = [&s](int place) { return keyAt(s, place) != nullptr; };
    if (number < lastPage && lastPage - number <= NearEnd && start > 0 && !known(start - 1) && !known(start)
        && !known(end) && !known(end - 1))
        page(segment, number + 1);
    // A page that could not be read is held empty, so that painting does not ask for it again.
    RecordSet rows = readPage(s, start, end).value_or(RecordSet(m_columnNames));
    if (m_columnNames.isEmpty())
        m_columnNames = rows.columnNames();
    while (m_recent.size() >= HeldPages)
        m_pages.remove(m_recent.takeFirst());
    m_recent.append(id);
    const RecordSet *stored = &m_pages.insert(id, std::move(rows)).value();
    if (!m_fill.started && stored->RecordCount() > 0)
        startFilling();
    return stored;
}

QString KeyPager::select(const Segment &segment, const QString &columns, const Key *key, const char *comparison,
                         bool descending, QVariantList *values, bool withColumnValues, bool ordered) const
{
    const Source &s = m_source;
    QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + s.table + QStringLiteral(" where ");
    if (withColumnValues)
        *values << s.columnValues;
    if (!s.filter.isEmpty()) {
        sql += QStringLiteral("(") + s.filter + QStringLiteral(") and ");
        *values << s.filterValues;
    }
    sql += s.orderColumn + (segment.nulls ? QStringLiteral(" is null") : QStringLiteral(" is not null"));
    const QString op = QLatin1Char(' ') + QLatin1String(comparison) + QLatin1Char(' ');
    if (key && segment.nulls) {
        sql += QStringLiteral(" and ") + s.idColumn + op + QStringLiteral("?");
        *values << key->second;
    } else if (key) {
        sql += QStringLiteral(" and (") + s.orderColumn + QStringLiteral(", ") + s.idColumn + QStringLiteral(")") + op
               + QStringLiteral("(?, ?)");
        *values << key->first << key->second;
    }
    if (!ordered)
        return sql;
    const QString direction = descending ? QStringLiteral(" desc") : QString();
    sql += QStringLiteral(" order by ");
    if (!segment.nulls)
        sql += s.orderColumn + direction + QStringLiteral(", ");
    sql += s.idColumn + direction + QStringLiteral(" limit ?");
    return sql;
}

void KeyPager::remember(Segment &segment, int place, const RecordSet &rows, int row, int keyOrder, int keyId)
{
    segment.keys[place] = {segment.nulls ? QVariant() : bound(rows.value(row, keyOrder)), bound(rows.value(row, keyId))};
}

std::optional<RecordSet> KeyPager::readPage(Segment &s, int start, int end)
{
    const int length = end - start;
    if (length <= 0)
        return std::nullopt;
    const auto known = [&s](int place) { return keyAt(s, place); };
    // The page's own rows read from a key beside it, forwards or backwards; which one is at hand decides.
    const auto read = [&](const Key *key, const char *comparison, bool descending) -> std::optional<RecordSet> {
        QVariantList values;
        const QString sql = select(s, m_source.columns, key, comparison, descending, &values, true);
        values << length;
        ++m_reads.pages;
        std::optional<RecordSet> rows = Module1::ExecuteSQL(sql, values);
        if (!rows)
            return std::nullopt;
        if (descending)
            rows = reversed(*rows);
        // The keys at both ends of the page, for the pages beside it. Rows added or removed since the
        // count may leave a page short: only the keys read are trusted, and only from its known end.
        const int got = rows->RecordCount();
        if (got > 0) {
            const int firstPlace = descending ? end - got : start;
            remember(s, firstPlace, *rows, 0, m_source.orderPosition, m_source.idPosition);
            remember(s, firstPlace + got - 1, *rows, got - 1, m_source.orderPosition, m_source.idPosition);
        }
        return rows;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (start == 0)
            return read(nullptr, ">", false);
        if (const Key *before = known(start - 1))
            return read(before, ">", false);
        if (const Key *first = known(start))
            return read(first, ">=", false);
        if (end == s.count)
            return read(nullptr, "<", true);
        if (const Key *after = known(end))
            return read(after, "<", true);
        if (const Key *last = known(end - 1))
            return read(last, "<=", true);
        if (attempt == 0 && !scanKeys(s, start, end))
            return std::nullopt;
    }
    return std::nullopt;
}

bool KeyPager::scanKeys(Segment &s, int start, int end)
{
    // The nearest known key on either side; the ends of the segment count as known.
    int below = -1; // read keys after this place up to start - 1
    int above = s.count; // read keys before this place down to end
    for (const std::map<int, Key> *known : {&s.keys, &s.anchors}) {
        auto after = known->lower_bound(start);
        if (after != known->begin())
            below = std::max(below, std::prev(after)->first);
        auto from = known->lower_bound(end);
        if (from != known->end())
            above = std::min(above, from->first);
    }
    const bool forwards = (start - 1 - below) <= (above - end);
    const QString keyColumns = s.nulls ? m_source.idColumn : m_source.orderColumn + QStringLiteral(", ") + m_source.idColumn;
    const int keyOrder = 0;
    const int keyId = s.nulls ? 0 : 1;
    int place = forwards ? below : above;
    const int target = forwards ? start - 1 : end;
    while (place != target) {
        const int wanted = std::min(ScanChunk, forwards ? target - place : place - target);
        QVariantList values;
        const bool edge = forwards ? place < 0 : place >= s.count;
        const Key key = edge ? Key() : *keyAt(s, place);
        const QString sql = select(s, keyColumns, edge ? nullptr : &key, forwards ? ">" : "<", !forwards, &values, false);
        values << wanted;
        ++m_reads.keyScans;
        const std::optional<RecordSet> keys = Module1::ExecuteSQL(sql, values);
        if (!keys)
            return false;
        const int got = keys->RecordCount();
        m_reads.keysRead += got;
        if (got == 0)
            return false; // fewer rows than counted: the list changed meanwhile
        for (int r = 0; r < got; ++r) {
            const int at = forwards ? place + 1 + r : place - 1 - r;
            // Every page boundary passed, and the last key of the chunk to go on from.
            const bool boundary = at % m_pageSize == 0 || at % m_pageSize == m_pageSize - 1;
            if (boundary || r == got - 1)
                remember(s, at, *keys, r, keyOrder, keyId);
        }
        place = forwards ? place + got : place - got;
        if (got < wanted)
            return false;
    }
    return true;
}

int KeyPager::positionOf(const QVariant &orderValue, const QVariant &id)
{
    for (const Segment &s : m_segments) {
        if (s.nulls != orderValue.isNull())
            continue;
        const Key key{bound(orderValue), bound(id)};
        QVariantList values;
        const QString sql = select(s, QStringLiteral("count(*)"), &key, "<", false, &values, false, false);
        ++m_reads.counts;
        const std::optional<RecordSet> counted = Module1::ExecuteSQL(sql, values);
        if (!counted || counted->RecordCount() != 1)
            return -1;
        return s.first + counted->value(0, 0).toInt();
    }
    return -1;
}

const KeyPager::Key *KeyPager::keyAt(const Segment &segment, int place)
{
    auto found = segment.keys.find(place);
    if (found != segment.keys.end())
        return &found->second;
    found = segment.anchors.find(place);
    return found != segment.anchors.end() ? &found->second : nullptr;
}

bool KeyPager::fillingAnchors() const
{
    return m_fill.started && !m_fill.done && !m_fill.dropped;
}

void KeyPager::startFilling()
{
    m_fill.started = true;
    m_fill.slice = firstSliceKeys();
    // A list of a page or two is read whole without help.
    if (m_total <= 2 * m_pageSize) {
        m_fill.done = true;
        return;
    }
    if (!m_filler) {
        m_filler = std::make_unique<QTimer>();
        m_filler->setInterval(0);
        QObject::connect(m_filler.get(), &QTimer::timeout, m_filler.get(), [this] { fillAnchorSlice(); });
    }
    m_filler->start();
}

void KeyPager::stopFilling()
{
    if (m_filler)
        m_filler->stop();
}

void KeyPager::fillAnchorSlice()
{
    if (!fillingAnchors())
        return;
    QElapsedTimer clock;
    clock.start();
    while (m_fill.segment < m_segments.size() && m_fill.place >= m_segments[m_fill.segment].count - 1) {
        ++m_fill.segment;
        m_fill.place = -1;
        m_fill.key = {};
    }
    if (m_fill.segment >= m_segments.size()) {
        m_fill.done = true;
        stopFilling();
        return;
    }
    Segment &s = m_segments[m_fill.segment];
    const int remaining = s.count - 1 - m_fill.place;
    // One key more than the rows left: a row beyond the count shows the list has changed.
    const int wanted = std::min(m_fill.slice, remaining) + 1;
    const bool edge = m_fill.place < 0;
    const QString keyColumns = s.nulls ? m_source.idColumn : m_source.orderColumn + QStringLiteral(", ") + m_source.idColumn;
    QVariantList values;
    const QString sql = select(s, keyColumns, edge ? nullptr : &m_fill.key, ">", false, &values, false);
    values << wanted;
    ++m_reads.anchorSlices;
    const std::optional<RecordSet> keys = Module1::ExecuteSQL(sql, values);
    if (!keys) {
        m_fill.dropped = true; // reported by the gateway; jumps read keys as they need them
        stopFilling();
        return;
    }
    const int got = keys->RecordCount();
    m_reads.anchorKeys += got;
    const bool changed = wanted > remaining ? got != remaining : got != wanted;
    if (changed) {
        // Rows added or removed since the count: the places of the keys kept may be wrong.
        for (Segment &each : m_segments)
            each.anchors.clear();
        m_fill.dropped = true;
        stopFilling();
        return;
    }
    const int keyId = s.nulls ? 0 : 1;
    const auto keyOf = [&](int r) {
        return Key{s.nulls ? QVariant() : bound(keys->value(r, 0)), bound(keys->value(r, keyId))};
    };
    for (int r = 0; r < got; ++r) {
        const int at = m_fill.place + 1 + r;
        if (at % m_pageSize == m_pageSize - 1)
            s.anchors[at] = keyOf(r);
    }
    m_fill.key = keyOf(got - 1);
    m_fill.place += got;
    const double spent = clock.nsecsElapsed() / 1e6;
    m_reads.longestSliceMs = std::max(m_reads.longestSliceMs, spent);
    if (spent < SliceMs / 2)
        m_fill.slice = std::min(SliceMax, m_fill.slice * 2);
    else if (spent > SliceMs * 1.5)
        m_fill.slice = std::max(SliceMin, m_fill.slice / 2);
}
