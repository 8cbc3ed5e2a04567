#pragma once
// "市民卡补提登记": citizen card holders' records that the citizen-card service refused, handed
// over again: registrations (SCBZ00 "0") on the first tab, changes of patient data (SCBZ00 "3") on
// the second.
#include "cards/cardoperations.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QTabWidget;

// The pending cards of a tab (0 registrations, 1 changes) with the filled search fields, bound.
void BuildPendingCitizenQuery(int mode, const TCardSearch& search, TGridQuery& query);

// What one run of resubmissions did.
struct TCitizenResubmitRun {
    int submitted = 0;       // rows handed to ResubmitCitizenRecord that answered true
    bool refused = false;    // stopped at a row that answered false
    bool cancelled = false;  // the operator stopped it before the next row
};
// Hands the cards over one after the other in their order with ResubmitCitizenRecord. `next` is
// asked before each card (cards done, all cards) and stops the run with false; it hears (all, all)
// at the end.
TCitizenResubmitRun ResubmitCitizenRecords(const QStringList& cards, int mode,
                                          const std::function<bool(int done, int total)>& next = {});

class TFrmMZSF_SMKBTDJ : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMZSF_SMKBTDJ(QWidget* parent = nullptr);
    // Wide enough for the lists' eleven columns side by side.
    QSize sizeHint() const override { return {1060, 560}; }

    void QueryPending();
    void ReadCard();
    void btnOKClick();
    // 0 on the first tab (registrations), 1 on the second (changes).
    int Mode() const;
    TDBGridEh* ActiveList() const;
    TGridQuery* ActiveQuery() const;
    const TCitizenResubmitRun& LastRun() const { return lastRun_; }

    TCardSearchGroup* gbSearch;
    QPushButton *btnOK, *btnExit;
    QTabWidget* pcPending;
    TDBGridEh *grdRegister, *grdChange;
    TGridQuery *qryRegister, *qryChange;
    QCheckBox* ckAll;

private:
    QStringList cardsToSubmit(QStringList& names);
    void runSubmissions(const QStringList& cards, const QStringList& names);
    void updateButtons();
    TCitizenResubmitRun lastRun_;
    bool running_ = false;
};
