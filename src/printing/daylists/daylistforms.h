#pragma once
// The daily fee list forms. Ward-style forms print many lists in one run: one group per list
// (QDHZYH) with its header reprinted on each page, the list's items in a sub-detail and its
// totals in the group footer, restarting per list. The summary forms and the outpatient day-list
// forms print the items of one patient with header and footer labels the caller fills. Each form
// is made for one print; its labels carry the names the callers set.
#include "foundation/text/money.h"
#include "printing/reportform.h"

#include <QHash>
#include <functional>
#include <memory>

enum class DayListFormKind {
    WardRqd,       // TfrmBQ_PreviewRQD
    WardRqd1,      // TfrmBQ_PreviewRQD1: narrower, self-pay as amount x ratio
    WardRqdNew,    // TfrmBQ_PreviewRQD_NEW, first report
    WardRqdNew1,   // TfrmBQ_PreviewRQD_NEW, second report
    WardRqdOrfa,   // TfrmBQ_PreviewRQD_Orfa: two items to a line
    Summary,       // TfrmMZSF_HZFYMX_Preview, first report
    SummaryXp,     // TfrmMZSF_HZFYMX_Preview, second report (fee day and national code)
    SummarySmall,  // TfrmMZSF_HZFYMX_Preview_small
    OvraSmall,     // TfrmZYSF_PreviewZYRQD_Ovra_small
    Ovra,          // TfrmZYSF_PreviewZYRQD_Ovra: two items to a line
    MzRqd,         // TfrmMZSF_PreviewRQD
    MzRqdNew,      // TfrmMZSF_PreviewRQD_new, report QuickRep
    MzRqdNew1,     // TfrmMZSF_PreviewRQD_new, report QuickRep1
    MzRqdWyvo,     // TfrmMZSF_PreviewRQD_Wyvo
};

bool IsWardDayListForm(DayListFormKind kind);

// The items of many lists, read in one query ordered by list. The ward-style sub-detail shows the
// slice of the current list row, matched on QDH000, MZID00, XM0000 and GHID00 (trimmed texts).
class DayListItems : public ReportDataSource {
public:
    explicit DayListItems(QStringList fields);
    void append(const QVariantList& row);
    // Chooses the items of the list row the context stands on.
    void selectListOf(const ReportContext& listRow);
    void selectKey(const QString& key);
    static QString keyOf(const std::function<QVariant(const QString&)>& value);

    void First() override { pos_ = 0; }
    void Next() override { ++pos_; }
    bool Eof() const override { return pos_ >= selected_.size(); }
    bool HasField(const QString& name) const override { return fields_.contains(name, Qt::CaseInsensitive); }
    QVariant Value(const QString& name) const override;
    int RecordCount() const override { return static_cast<int>(selected_.size()); }
    int totalRows() const { return static_cast<int>(rows_.size()); }

private:
    QStringList fields_;
    QList<QVariantList> rows_;
    QHash<QString, QList<int>> byKey_;
    QList<int> selected_;
    qsizetype pos_ = 0;
};

// What a form reads. Ward-style forms: `lists` (rows of VW_SF_RQD000) and `listItems`; the others:
// `items`. `categoryOf` gives the two-column ward form the patient category of a list's MZID00
// (0 when the patient is not found).
struct DayListRows {
    ReportDataSource* lists = nullptr;
    DayListItems* listItems = nullptr;
    ReportDataSource* items = nullptr;
    std::function<int(const QVariant& mzid)> categoryOf;
};

// The form of `kind` over `rows` (which must outlive the form's rendering). The print-time label
// of every form ("qrlbPrintTime") holds the clock's time when the form is made.
std::unique_ptr<ReportForm> MakeDayListForm(DayListFormKind kind, const DayListRows& rows);

// The date caption "QRLabel4" set to `text`; a caption longer than the forms' "日期:" (such as
// "结算日期:") grows to the left of the date label "qrlbDate", whose place stays.
void SetDayListDateCaption(ReportForm& f, const QString& text);

// A blank after every `every` characters (a Chinese character counts as one): the fixed-size,
// wrapping fields of TfrmMZSF_PreviewRQD_new break long names and codes there.
QString InsertBreakBlanks(const QString& text, int every);
