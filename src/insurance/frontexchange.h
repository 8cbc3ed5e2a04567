#pragma once
// The statements this system issues on the scheme's front database, each standing alone on the
// data module's ADOConnection1 (QryAdo for reads, AdoQryCmd for changes); every value is bound.
// Failures arrive as EDatabaseError for the caller to compensate.
#include "foundation/text/money.h"

#include <QList>
#include <QString>
#include <functional>

// The front-server names of one Guangzhou window.
struct TFrontServerTableSet {
    QString code;  // "MZ" outpatient, "MT" special outpatient: the hospital's records of the set
    QString visits, items, procedure, settlements;
    static const TFrontServerTableSet& Outpatient();         // HIS_MZDJ, HIS_MZXM, SP_SF_GDYB_HIS_MZXM, HIS_MZJS
    static const TFrontServerTableSet& SpecialOutpatient();  // HIS_ZYDJ, HIS_CFXM, SP_SF_GDYB_HIS_CFXM, HIS_FYJS
};

struct TFrontVisit {
    QString JYDJH, XM, XB, RYLB, BQDM, RYRQ, GMSFHM, DWMC, JZLB, BZ2;
    int DRBZ = 0;
};

struct TFrontItem {
    int XMXH = 0;
    QString XMBH, XMMC, YPGG;
    QString JG, MCYL;  // decimal texts: price to 4 places, quantity to 2
    Money JE;
};

struct TFrontSettlement {
    bool found = false;
    qint64 FYPC = 0;
    Money ZYZJE, SBZFJE, GRZFJE3, YYFDJE;
    QString JSRQ;  // "YYYYMMDD"
};

// The front link as the simulator plays it: `before` runs ahead of each statement (its number as
// the table of statements counts them; the item's place in its upload for statement 7, else 0) and
// may throw to play a server that is down or raising, or settle in the client meanwhile; each
// statement waits `delayMs` first (a slow link). Unset, the link is the server's own.
struct TFrontServerSimulation {
    std::function<void(int statement, int item)> before;
    int delayMs = 0;
};
extern TFrontServerSimulation FrontServerSimulation;

namespace frontdb {

// 1: the visit row of a number, in any state; false when there is none.
bool ReadVisit(const TFrontServerTableSet& t, const QString& jydjh, TFrontVisit& out);
// 2 and 15: the visits in state 0 or 2 of a name registered within the dates ("YYYY.MM.DD" or
// "YYYY-MM-DD", both days included); by JYDJH (2) or by XM, JYDJH (15).
QList<TFrontVisit> VisitsByName(const TFrontServerTableSet& t, const QString& name, const QString& fromDate,
                                const QString& toDate, bool pickerOrder);
// 3 (state 1) and 4 (state 2): the visit marked with the operator's name.
void MarkVisit(const TFrontServerTableSet& t, const QString& jydjh, int state, const QString& operatorName);
// 5: the linked visit (state 1); false when there is none.
bool LinkedVisit(const TFrontServerTableSet& t, const QString& jydjh, TFrontVisit& out);
// 6: the highest item number of the visit, every state; 0 when none.
int HighestItemNo(const TFrontServerTableSet& t, const QString& jydjh);
// 7: one item through the set's item procedure; `place` is its place in the upload (from 1).
void AddItem(const TFrontServerTableSet& t, const QString& jydjh, const TFrontItem& item, int place);
// 8: the rows of one upload (XMXH from..to) still in 0 marked 2.
int MarkUploadFailed(const TFrontServerTableSet& t, const QString& jydjh, int from, int to);
// 9: the rows of one upload in 0 or 2 deleted; the client's (state 1) stay.
int WithdrawItems(const TFrontServerTableSet& t, const QString& jydjh, int from, int to);
// The rows of one upload the client has taken (state 1).
int TakenItems(const TFrontServerTableSet& t, const QString& jydjh, int from, int to);
// 10: the open settlements (0 or 2) of the visit.
int OpenSettlements(const TFrontServerTableSet& t, const QString& jydjh);
// 11: the newest open settlement.
TFrontSettlement NewestOpenSettlement(const TFrontServerTableSet& t, const QString& jydjh);
// 12: the batch a charge booked marked taken (0 or 2 to 1).
int MarkSettlementTaken(const TFrontServerTableSet& t, const QString& jydjh, qint64 fypc);
// 13: a batch marked 1 released to 2.
int ReleaseSettlement(const TFrontServerTableSet& t, const QString& jydjh, qint64 fypc);

}  // namespace frontdb

// The batches the hospital booked whose front row is not marked yet (of one visit, or every one
// when jydjh is empty) are marked taken on the set's settlement table and flagged; a failure
// leaves them for the next time. Needs the front connection.
void MarkBookedSettlements(const TFrontServerTableSet& t, const QString& jydjh);
