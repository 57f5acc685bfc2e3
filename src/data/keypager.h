#pragma once

#include "data/gateway.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QTimer;
#include <map>
#include <memory>
#include <optional>
#include <utility>

// The rows of one table in a fixed order ("order by <column>, <ID>"), read by position a page at a time,
// so that a list of a million records opens as fast as one of a hundred and holds no more memory.
//
// The count comes first, so the list knows its length at once. A page is found by the key (order value,
// ID) of a row next to it, never by skipping rows: the page after a known key is
// "where (<column>, <ID>) > (?, ?) order by <column>, <ID> limit ?", the page before one the same with
// "<" and "desc", and the last pages are read backwards from the end. A page far from any known key is
// reached by reading only the keys from the nearest one; every page boundary passed is remembered. A few
// pages are kept, the least recently used given up first.
//
// A row comparison with a NULL is never true, so rows whose order value is NULL are kept apart, ordered by
// their ID, where the engine's "order by" puts NULLs (SQLite first, PostgreSQL last). The comparisons are
// made on the columns themselves, so they use the columns' collation, as the order does (names compare
// without regard to letter case on both engines).
//
// Once a page has been read, the pager reads the keys of the whole list in the background, in slices of a
// few milliseconds run from the event loop, and keeps the key ending each page, so that a jump anywhere
// (a scroll bar dragged) soon reads that one page only. Should the pass meet fewer or more rows than were
// counted, the list has changed: the keys it kept are dropped and the pass stops.
class KeyPager {
public:
    struct Source {
        QString table;                          // as the schema names it
        QString columns = QStringLiteral("*");  // the select list
        QVariantList columnValues;              // values bound in the select list, before the filter's
        QString filter;                         // a condition without "where"; empty for every row
        QVariantList filterValues;
        QString orderColumn;                    // the column the list is ordered by
        int orderPosition = -1;                 // its position in the selected row
        QString idColumn;                       // the table's ID, which breaks ties
        int idPosition = 0;
    };

    // How much each kind of statement was run, so that a caller can see what a jump cost.
    struct Reads {
        int counts = 0;  // count statements
        int pages = 0;   // page statements
        int keyScans = 0; // statements reading keys only
        int keysRead = 0; // keys those read
        // The background pass over the keys.
        int anchorSlices = 0;
        int anchorKeys = 0;
        double longestSliceMs = 0;
    };

    static constexpr int DefaultPageSize = 200;
    // The page size the program's lists use; settable so that tests can cross pages with few records.
    static int listPageSize();
    static void setListPageSize(int rows);
    // The keys the first slice of the background pass reads (later ones as many as fit its time); settable
    // so that tests can stop a pass halfway through a few records.
    static constexpr int DefaultFirstSlice = 2000;
    static int firstSliceKeys();
    static void setFirstSliceKeys(int keys);

    explicit KeyPager(Source source, int pageSize = listPageSize());
    ~KeyPager();
    KeyPager(const KeyPager &) = delete;
    KeyPager &operator=(const KeyPager &) = delete;

    // Counts the rows. False when the statement failed (the gateway has reported it); the pager then
    // holds no rows.
    bool count();
    int rowCount() const { return m_total; }
    const Source &source() const { return m_source; }
    int pageSize() const { return m_pageSize; }

    // A cell of a row, its page read when it is not held. Null when the page could not be read (the
    // gateway has reported it once; the page is not asked for again) or the column is out of range.
    QVariant value(int row, int column);
    // The column names of the rows (known once a page has been read).
    QStringList columnNames() const { return m_columnNames; }

    // The position the record with this order value and ID has in the list (or would have): the count
    // of rows before it. -1 when the statement failed.
    int positionOf(const QVariant &orderValue, const QVariant &id);

    const Reads &reads() const { return m_reads; }

    // The background pass: whether it is under way, whether it has been over every row, and one slice of it
    // run at once (the timer runs the same). A pass stops at count() and with the pager.
    bool fillingAnchors() const;
    bool anchorsComplete() const { return m_fill.done && !m_fill.dropped; }
    void fillAnchorSlice();

private:
    using Key = std::pair<QVariant, QVariant>; // order value, ID
    struct Segment {
        bool nulls = false; // the rows whose order value is NULL
        int first = 0;      // position of its first row in the list
        int count = 0;
        std::map<int, Key> keys; // known keys, by place in the segment
        std::map<int, Key> anchors; // from the background pass: the key ending each page
    };
    // Where the background pass has got to.
    struct Fill {
        bool started = false;
        bool done = false;
        bool dropped = false; // the list changed under the pass
        int segment = 0;
        int place = -1; // the last place read in the segment
        Key key;
        int slice = DefaultFirstSlice; // keys per statement, adjusted to the time one takes
    };
    struct Located {
        int segment = -1;
        int place = 0;
    };

    Located locate(int row) const;
    const RecordSet *page(int segment, int number);
    std::optional<RecordSet> readPage(Segment &segment, int start, int end);
    bool scanKeys(Segment &segment, int start, int end);
    static const Key *keyAt(const Segment &segment, int place);
    void startFilling();
    void stopFilling();
    QString select(const Segment &segment, const QString &columns, const Key *key, const char *comparison,
                   bool descending, QVariantList *values, bool withColumnValues, bool ordered = true) const;
    void remember(Segment &segment, int place, const RecordSet &rows, int row, int keyOrder, int keyId);

    Source m_source;
    int m_pageSize;
    int m_total = 0;
    QList<Segment> m_segments;
    QStringList m_columnNames;
    // The pages held: by segment and number, and the order they were last used in (most recent last).
    QHash<quint64, RecordSet> m_pages;
    QList<quint64> m_recent;
    Reads m_reads;
    Fill m_fill;
    std::unique_ptr<QTimer> m_filler;
};
