#pragma once

#include <QList>
#include <QString>
#include <Qt>

// A printed report described as data: its bands, the boxes in them and what each box shows. Every
// distance is in twips (1/1440 inch), measured from the left edge of the report and from the top of the
// band. One renderer (reportrenderer.h) draws any of these.
namespace Reports {

// How a value is written: as the database delivers it, or as a number with a fixed count of decimals.
enum class Format { General, Decimals0, Decimals1, Decimals2, Decimals3 };

// A column of the detail band and its caption in the page header.
struct Column {
    QString caption;
    int captionLeft;
    int captionWidth;
    QString field;     // the record set's column, by name
    int valueLeft;
    int valueWidth;
    Qt::Alignment alignment;
    Format format = Format::General;
    Qt::Alignment captionAlignment = {}; // empty: aligned like the value
};

// An item of the report footer: a fixed label, or the count or sum of a column over every row.
struct FooterItem {
    enum Kind { Label, Count, Sum };
    Kind kind;
    QString text;      // the label's text, or the column counted or summed
    int left;
    int width;
    Qt::Alignment alignment = Qt::AlignLeft;
    Format format = Format::General;
};

struct ReportDefinition {
    QString name;        // "DataReportSFB": the report window's objectName
    QString caption;     // "施肥工作表": title and window caption
    QString command;     // the data environment's command that feeds it
    int titleLeft;
    int titleWidth;
    int pageHeaderHeight;
    int detailHeight;
    int footerHeight;
    QList<Column> columns;
    QList<FooterItem> footer;
    int reportWidth = 8730;

    // Fixed parts of every page header: the title, the date and time fields, the rules, the captions.
    static constexpr int TitleHeight = 465;
    static constexpr int DateLeft = 6315, DateWidth = 1500;
    static constexpr int TimeLeft = 7890, TimeWidth = 840;
    static constexpr int StampTop = 885;
    static constexpr int UpperRuleTop = 1140, LowerRuleTop = 1455;
    static constexpr int CaptionTop = 1200;
    static constexpr int BoxHeight = 240;
    static constexpr int FooterRuleTop = 15;

    // A value sits at the foot of its detail line, a total at the foot of the footer.
    int valueTop() const { return detailHeight >= 270 ? 30 : 15; }
    int totalTop() const { return footerHeight - BoxHeight; }
};

// The twelve reports, in the order of the catalogue and then of the statistics forms.
const QList<ReportDefinition> &definitions();
// The report of this name ("DataReportSFB"), or nullptr.
const ReportDefinition *definition(const QString &name);

// Point sizes of the report's two fonts, both "宋体".
inline constexpr double TitlePointSize = 21.75;
inline constexpr double TextPointSize = 10.5;

} // namespace Reports
