#pragma once
// The re-charge after a partial refund of an insured settlement: the scheme's whole charge is
// reversed, and the items that remain are charged again with this request, written from the rows
// the refund prepared, in the charge request's layout.
#include "foundation/text/money.h"

#include <QDate>
#include <QString>
#include <QStringList>

// What the refund window lends its re-charge request; the window implements it, tests stand in.
class IRefundRequestWindow {
public:
    virtual ~IRefundRequestWindow() = default;
    virtual double PatientId() const = 0;
    virtual QString RegistrationNo() const = 0;         // edMZH000
    virtual QString RegistrationSearch() const = 0;     // edMZH001
    virtual QString RegistrationDept() const = 0;       // edGHKS00
    virtual QString RegistrationKind() const = 0;       // edGHLB00
    virtual bool OverLimit() const = 0;                 // chkcxzbox1
    virtual QString CardNo() const = 0;
    virtual QString PersonNo() const = 0;
    virtual QString RuralCoopFlag() const = 0;          // SFXNH0
    virtual QString InsuranceRegSerial() const = 0;
    virtual qint64 SettlementNo() const = 0;            // of the re-charge
    virtual qint64 TempId() const = 0;                  // the remaining rows
    virtual QDate FromDate() const = 0;                 // edFromDate
    virtual QDate ToDate() const = 0;                   // edToDate
    virtual QStringList& RequestLines() = 0;
    virtual void SetRowCount(int rows) = 0;
    virtual void SetAmountSum(const Money& sum) = 0;    // 0: nothing to re-charge
};

class TRechargeRequest {
public:
    explicit TRechargeRequest(IRefundRequestWindow& window) : w_(window) {}
    // False only when the remaining rows carry an amount but no row (or the request could not be
    // saved); true otherwise, also when nothing remains: then no request is written.
    bool WriteRechargeRequest();
    // The request's lines into the window's RequestLines without the file, for an exchange that
    // saves them (SaveRechargeRequest) once its pending row is kept. False as WriteRechargeRequest.
    bool BuildRechargeRequest();
    bool SaveRechargeRequest() const;
    // The operation the waiting window waits for; empty when nothing was written.
    QString Operation() const { return operation_; }

private:
    IRefundRequestWindow& w_;
    QString operation_;
    bool coop_ = false;
};
