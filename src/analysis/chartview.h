#pragma once

#include <QChartView>
#include <QString>

// The chart of an analysis window: a chart replaced as a whole whenever the window shows other figures,
// saved as a PNG image as large as it is on screen.
class AnalysisChartView : public QChartView {
    Q_OBJECT
public:
    explicit AnalysisChartView(QWidget *parent = nullptr);

    // Shows chart in place of the one shown, which is deleted.
    void replaceChart(QChart *chart);

    // The chart as a PNG image, as large as it is on screen.
    QByteArray png();

    // "保存图表…": asks for a file through the Ui file dialog (suggestedName in the home folder, ".png" added
    // when the name has no suffix), writes it and tells a failure. Returns whether a file was written.
    bool saveAs(QWidget *parent, const QString &suggestedName);
};
