#pragma once
// The chart window of the reports ("图表显示"): the caller hands it an open result, the names of its
// label field and of its x and y value fields, adds series of a kind and shows it modally. The
// chart is drawn by the window itself, sized as a page of the current printer at a scale, with
// margins, orientation, printer set-up, a bitmap save and a print.
#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>

class QComboBox;
class QImage;
class QPushButton;
class QScrollArea;
class QSpinBox;
class TGridQuery;

// One series the window added: its name and kind.
struct CSeriesRecord {
    QString Name;
    quint8 Kind = 0;
};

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
    ~TFrmMZSF_Chart() override;
    // The result the series read (every row of it, also those a grid has not scrolled to).
    void SetDataSet(TGridQuery* rows, const QString& labelField, const QString& xField, const QString& yField);
    // Whether the x or y values are date-times (false unless set before AddSeries).
    bool XDateTime = false, YDateTime = false;
    // One series of the kind with a point per row of the result; an unknown kind adds nothing (false).
    bool AddSeries(int kind, const QString& name, const QString& title);
    const QList<Series>& SeriesList() const { return series_; }
    const QList<CSeriesRecord>& SeriesRecords() const { return records_; }

    // The page of the current printer in screen pixels (300 dpi printer pixels at the screen's
    // resolution), the scale in percent and the chart's size: the page at the scale.
    QSize PageSize() const { return page_; }
    int Scale() const { return scale_; }
    void SetScale(int percent);
    // The scale list's items: "25%" ... "100%", "窗口宽", "窗口高".
    void ChooseScale(const QString& item);
    // 0 portrait, 1 landscape; choosing the printer's own orientation changes nothing.
    void ChooseOrientation(int landscape);
    // The chart's margins in percent (left, top, right, bottom).
    int Margin(int side) const { return margins_[side]; }
    void SetMargin(int side, int percent);
    // Re-reads the printer's page (after its set-up).
    void ComputePageSize();
    void PrinterSetup();             // "打印机设置"
    // The chart as drawn at its size.
    QImage ChartImage() const;
    // Saves the chart as a bitmap; false (and a box) when the file cannot be written.
    bool SaveBitmap(const QString& fileName);
    void SaveClick();                // "保存(*.bmp)"
    // Prints the chart on the current printer; false (and a box) without a printer.
    bool PrintChart();

    QWidget* Chart1;
    QScrollArea* ScrollBox1;
    QComboBox *cbScale, *cbOrientation;
    QSpinBox* seMargins[4];
    QPushButton *btnPrinterSetup, *btnSave, *btnPrint, *btnClose, *btnType, *btnSetup;
    int ScreenDpiX = 96, ScreenDpiY = 96;

private:
    void resizeChart();
    TGridQuery* rows_ = nullptr;
    QString labelField_, xField_, yField_;
    QList<Series> series_;
    QList<CSeriesRecord> records_;
    QSize page_;
    int scale_ = 50;
    int margins_[4] = {15, 15, 15, 15};
};
