#pragma once
// "门诊记账单管理": a month's public-medical invoices of one sheet category grouped into account
// sheets of at most SF_JZDFPS invoices. The window keeps the two lists on the screen only; a save
// is one server entry (SP_SF_GYJZD_SAVE) that writes the group as the sheet under the lock of
// category and month and refuses a sheet another desk changed since it was loaded.
#include "foundation/text/money.h"

#include <QDate>
#include <QList>
#include <QString>

struct TGfCategory {
    qint64 code = 0;
    QString name;
};

struct TGfInvoice {
    qint64 id = 0;  // PJH000
    QString serial, recordNo, regNo, name, sex, certNo, operatorName, date, time;
    Money amount;
    qint64 patientId = 0;
    bool ticked = false;
};

// What the available list is filtered by besides the category and the sheet.
struct TGfFilter {
    QDate from, to;
    QString operatorName;  // blank: every operator
    QString certPrefix;    // blank: every certificate; a trailing "*" means exactly this number
};

struct TGfSaveResult {
    bool ok = false;
    qint64 sheet = 0;
    int group = 0;
    QString message, detail;
};

class TGfSheetDesk {
public:
    static QList<TGfCategory> LoadCategories();
    // SF_JZDFPS as an integer; 50 when it cannot be read.
    static int LoadMaximum();
    // "月份无效" or "合并年月不能是未来时间" for a "YYYY-MM" merge month, "" when it can be queried.
    static QString MonthError(const QString& month, const QString& serverMonth);
    // The LIKE pattern of a certificate prefix: "%", "_" and "\" stand for themselves.
    static QString CertPattern(const QString& typed);

    int maximum = 50;
    qint64 currentSheet = -1;   // none until an open sheet is loaded
    QList<qint64> loadedIds;    // the current sheet's invoices as loaded
    qint64 queriedCategory = 0;
    QString queriedMonth;       // "YYYY-MM"
    bool unsaved = false;
    QList<TGfInvoice> group, available;

    // The open sheet of the queried category and month (the last one, while not full) into the
    // group list; none otherwise.
    void LoadOpenSheet();
    void ListAvailable(const TGfFilter& filter);
    // The largest group number of the queried category and month (0 when none).
    int LastGroupNumber() const;
    QString GroupLabel() const;  // "第 n 组"

    // Each returns the refusal to show, "" when done. `selectedCategory` is what the category list
    // shows now.
    QString AddOne(int availableRow, qint64 selectedCategory);
    QString AddTicked(qint64 selectedCategory);
    QString Remove(int groupRow, qint64 selectedCategory);

    // The group as the current sheet (or a new one) of the queried category and month, in a unit
    // of its own: committed, or rolled back with the reason.
    TGfSaveResult Save(int operatorId);

    static QString ChangedCategoryText(const QString& name);
    static QString ChangedMonthText(const QString& month);

private:
    static TGfInvoice readInvoice(class DbQuery& q);
    TGfFilter lastFilter_;
};
