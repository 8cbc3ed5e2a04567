#pragma once
// The cost-control comparison sheet and the settled patients' cost report. The sheet's run writes
// its batch in the frame's own run; what the clerk types into it stays in the window (never
// written back) and is recomputed in exact decimals; the cost report sorts by its titles.
#include "reports/reportwindow.h"

#include <QMap>

class QComboBox;
class QLabel;
class QRadioButton;

// An exact decimal of eight places: the sheet's sums are exact, its quotients carry eight decimals.
class CostFigure {
public:
    static constexpr qint64 kScale = 100000000;
    CostFigure() = default;
    static CostFigure Parse(const QString& text);  // blank or not a number: 0
    static CostFigure Of(qint64 whole) { return CostFigure(static_cast<__int128>(whole) * kScale); }
    CostFigure operator+(CostFigure o) const { return CostFigure(v_ + o.v_); }
    CostFigure operator-(CostFigure o) const { return CostFigure(v_ - o.v_); }
    CostFigure DividedBy(CostFigure o) const;  // by a non-zero figure, half away at the eighth decimal
    bool IsZero() const { return v_ == 0; }
    bool operator==(const CostFigure&) const = default;
    // Two decimals at least, and as many more as it has.
    QString Text() const;

private:
    explicit CostFigure(__int128 v) : v_(v) {}
    __int128 v_ = 0;
};

class TFrmMZSF_YLFYKZQK : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_YLFYKZQK(QMdiArea* area = nullptr);
    // The mode's period: the previous month (month mode) or today (day mode).
    void DefaultPeriod();
    bool MonthMode() const;
    // The rows of the sheet by their number (1 upward), the value columns 0 (period) and 1 (total).
    int RowOfNumber(int number) const;
    QString Value(int number, int column) const;
    // Recomputes the derived rows from the typed ones, both columns.
    void Recompute();
    QString PeriodLine() const { return periodLine_; }

    QRadioButton *RBMonth, *RBday;

    static const QList<int>& TypedRows();
    static const QList<int>& ComputedRows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend TReportSpec costControlDeclaration(TFrmMZSF_YLFYKZQK*);
    bool KeyPressed(int key, const QString& text);
    void FinishTyping(bool keep);
    qint64 batch_ = 0;
    QString periodLine_;
    QMap<int, CostFigure> bases_[2];  // rows 1 and 17 as loaded
    // the cell being typed into: its row, column and the text it had
    int typingRow_ = -1, typingColumn_ = -1;
    QString typingBefore_, typed_;
};

class TfrmZYSF_BB_JSBRFY : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_BB_JSBRFY(QMdiArea* area = nullptr);
    void FillLists();  // on show: the clinics and the patient categories
    bool ByAccountingItem() const;
    // The field rules of a read: hidden, captions, formats and title buttons.
    void ApplyFieldRules();
    void SortChanged();  // the titles' sort markers reorder the query

    QComboBox *edBQMC00, *EX_BRLB, *cbHSXMLB;
    QRadioButton *rbFPXM, *ckHSXM;
    QLabel* lblHSXM;

private:
    friend TReportSpec settledCostDeclaration(TfrmZYSF_BB_JSBRFY*);
    qint64 batch_ = 0;
    QMap<int, QString> captions_;  // column number -> caption
};
