#pragma once
// The chart window of the reports ("图表显示"): the caller hands it an open result, the names of its
// label field and of its x and y value fields, adds series of a kind and shows it modally. The
// chart is drawn by the window itself: one series at a time is what the reports ask of it.
#include <QDialog>
#include <QList>
#include <QString>

class TGridQuery;

class TFrmMZSF_Chart : public QDialog {
    Q_OBJECT
public:
    // 0 pie, 1 bar, 2 horizontal bar, 3 line, 4 fast line, 6 point, 7 area
    enum Kind { Pie = 0, Bar = 1, HorizBar = 2, Line = 3, FastLine = 4, Point = 6, Area = 7 };
    struct ChartPoint {
        QString label;
        double x = 0, y = 0;
    };
    struct Series {
        int kind = Bar;
        QString name, title;
        QList<ChartPoint> points;
    };

    explicit TFrmMZSF_Chart(QWidget* parent = nullptr);
    // The result the series read (every row of it, also those a grid has not scrolled to).
    void SetDataSet(TGridQuery* rows, const QString& labelField, const QString& xField, const QString& yField);
    // One series of the kind with a point per row of the result; an unknown kind adds nothing (false).
    bool AddSeries(int kind, const QString& name, const QString& title);
    const QList<Series>& SeriesList() const { return series_; }

    QWidget* Chart1;

private:
    TGridQuery* rows_ = nullptr;
    QString labelField_, xField_, yField_;
    QList<Series> series_;
};
