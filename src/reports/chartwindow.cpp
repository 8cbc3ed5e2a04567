#include "reports/chartwindow.h"

#include "foundation/text/money.h"
#include "foundation/ui/dbgrid.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
double numberOf(const QString& text) {
    if (const auto m = Money::tryParse(text.trimmed())) return m->toDouble();
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

// The last series of the window, drawn in the widget's rectangle.
class ChartView : public QWidget {
public:
    explicit ChartView(const QList<TFrmMZSF_Chart::Series>& series, QWidget* parent) : QWidget(parent), series_(series) {
        setMinimumSize(480, 320);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (series_.isEmpty()) return;
        const TFrmMZSF_Chart::Series& s = series_.last();
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics fm(font());
        QRect area = rect().adjusted(10, 10, -10, -10);
        g.drawText(area, Qt::AlignHCenter | Qt::AlignTop, s.title);
        area.setTop(area.top() + fm.height() + 6);
        if (s.points.isEmpty()) return;
        static const QColor palette[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0), QColor(0, 0, 255),
                                         QColor(255, 0, 255), QColor(0, 255, 255), QColor(128, 0, 0), QColor(0, 128, 128)};
        const int n = static_cast<int>(s.points.size());
        if (s.kind == TFrmMZSF_Chart::Pie) {
            double total = 0;
            for (const auto& p : s.points) total += std::max(p.y, 0.0);
            const int d = std::min(area.width() / 2, area.height());
            const QRect circle(area.left(), area.top(), d, d);
            int angle = 90 * 16;
            for (int i = 0; i < n; ++i) {
                const int span = total > 0 ? static_cast<int>(std::lround(std::max(s.points[i].y, 0.0) / total * 5760)) : 0;
                g.setBrush(palette[i % 8]);
                g.drawPie(circle, angle, span);
                angle += span;
                const QRect key(circle.right() + 16, area.top() + i * (fm.height() + 2), area.width() - d - 16, fm.height());
                g.fillRect(QRect(key.left(), key.top() + 2, fm.height() - 4, fm.height() - 4), palette[i % 8]);
                g.drawText(key.adjusted(fm.height() + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                           s.points[i].label + QStringLiteral("  ") + QString::number(s.points[i].y, 'f', 2));
            }
            return;
        }
        double top = 0, bottom = 0;
        for (const auto& p : s.points) top = std::max(top, p.y), bottom = std::min(bottom, p.y);
        if (top == bottom) top = bottom + 1;
        const bool across = s.kind == TFrmMZSF_Chart::HorizBar;
        const QRect plot = area.adjusted(across ? fm.horizontalAdvance(QStringLiteral("0000000000")) : 40, 0, -10,
                                         across ? 0 : -fm.height() - 4);
        g.drawRect(plot);
        const auto value = [&](double v) {  // along the value axis
            return across ? plot.left() + (v - bottom) / (top - bottom) * plot.width()
                          : plot.bottom() - (v - bottom) / (top - bottom) * plot.height();
        };
        const double step = (across ? plot.height() : plot.width()) / double(n);
        QPolygonF line;
        for (int i = 0; i < n; ++i) {
            const double mid = (across ? plot.top() : plot.left()) + step * (i + 0.5);
            const double v = value(s.points[i].y), zero = value(0);
            const QRectF cell = across ? QRectF(plot.left() - fm.horizontalAdvance(QStringLiteral("0000000000")), mid - step / 2,
                                                fm.horizontalAdvance(QStringLiteral("0000000000")) - 4, step)
                                       : QRectF(mid - step / 2, plot.bottom() + 2, step, fm.height());
            g.drawText(cell, (across ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter,
                       fm.elidedText(s.points[i].label, Qt::ElideRight, int(cell.width())));
            if (s.kind == TFrmMZSF_Chart::Bar || across) {
                g.setBrush(palette[0]);
                g.drawRect(across ? QRectF(std::min(zero, v), mid - step * 0.35, std::abs(v - zero), step * 0.7)
                                  : QRectF(mid - step * 0.35, std::min(zero, v), step * 0.7, std::abs(v - zero)));
            } else {
                line << QPointF(mid, v);
            }
        }
        if (line.isEmpty()) return;
        g.setPen(QPen(palette[0], 2));
        if (s.kind == TFrmMZSF_Chart::Area) {
            QPolygonF fill = line;
            fill << QPointF(line.last().x(), value(0)) << QPointF(line.first().x(), value(0));
            g.setBrush(palette[0].lighter(150));
            g.drawPolygon(fill);
        } else if (s.kind != TFrmMZSF_Chart::Point) {
            g.drawPolyline(line);
        }
        if (s.kind == TFrmMZSF_Chart::Line || s.kind == TFrmMZSF_Chart::Point) {
            g.setBrush(palette[0]);
            for (const QPointF& p : line) g.drawEllipse(p, 3, 3);
        }
    }

private:
    const QList<TFrmMZSF_Chart::Series>& series_;
};
}  // namespace

TFrmMZSF_Chart::TFrmMZSF_Chart(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmMZSF_Chart"));
    setWindowTitle(QStringLiteral("图表显示"));
    Chart1 = new ChartView(series_, this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Chart1);
    resize(640, 420);
}

void TFrmMZSF_Chart::SetDataSet(TGridQuery* rows, const QString& labelField, const QString& xField, const QString& yField) {
    rows_ = rows;
    labelField_ = labelField, xField_ = xField, yField_ = yField;
}

bool TFrmMZSF_Chart::AddSeries(int kind, const QString& name, const QString& title) {
    static const QList<int> kinds = {Pie, Bar, HorizBar, Line, FastLine, Point, Area};
    if (!kinds.contains(kind)) return false;
    Series s;
    s.kind = kind, s.name = name, s.title = title;
    if (rows_ && rows_->Active()) {
        rows_->FetchAll();
        const int label = rows_->FieldIndex(labelField_), x = rows_->FieldIndex(xField_), y = rows_->FieldIndex(yField_);
        for (int r = 0; r < rows_->RecordCount(); ++r) {
            ChartPoint p;
            p.label = label >= 0 ? rows_->Field(r, label).AsString().trimmed() : QString();
            p.x = x >= 0 ? numberOf(rows_->Field(r, x).AsString()) : r;
            p.y = y >= 0 ? numberOf(rows_->Field(r, y).AsString()) : 0;
            s.points << p;
        }
    }
    series_ << s;
    Chart1->update();
    return true;
}
