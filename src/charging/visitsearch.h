#pragma once
// The visit search "查询": the way into fee entry, the correction of unsettled fees and the refund
// of settled ones. The cashier finds a visit by card, registration, record or invoice number within
// a range of registration dates and chooses it; the choice opens the window that takes it.
#include "foundation/db/dbconnection.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// What one list query needs; the window fills it from its controls and the server's clock.
struct TVisitSearchConditions {
    QString mode;            // "收费登记", "退费", "退款", "代办费录入"
    bool byCard = false;     // the card page with a card entered
    QString cardPatient;     // BRID00 of that card, "0" when none
    QString regNoPrefix, recordNoPrefix;  // trimmed; empty: not typed
    QString invoiceRegNo;    // GHH000 of the invoice's documents; empty: no invoice typed
    QString fromDate, toDate;  // yyyyMMdd
    QString validityDay;     // the day of (server time − 6 hours), yyyyMMdd; empty: the statement's own
    QString checkupCategory = QStringLiteral("-1");  // XT_TJGHLB
    bool listExpired = false;    // SF_FYDJSFXSGQGH "Y"
    bool reversalFilter = false; // SF_SFGLGZGHD "Y"
    bool linkColumns = false;    // the link number and the fee class, for the front-server searches
};

struct TVisitListQuery {
    QString sql;  // the program's own text, every value bound
    DbBinds binds;
    // The first listed patient's card is column KV_ICKH00 of the first row (empty on the others):
    // for a search by record-number prefix alone, where no earlier read named the patient, so the
    // card-holder check needs no read of its own.
    bool firstRowCard = false;
};
// " and ..." for a date column and a time column from fromDate + fromTime to toDate + toTime, all
// inclusive (dates "YYYYMMDD", times "HH:NN:SS"): the date range an index serves, and the time tested
// on the end days only (the same rows as comparing the texts joined). Binds d1, d2, t1 and t2.
QString DateTimeRangeCondition(const QString& dateColumn, const QString& timeColumn, DbBinds& binds,
                               const QString& fromDate, const QString& toDate, const QString& fromTime,
                               const QString& toTime);
// The list: rows of VW_SF_BRGH00 with HSBZ00 (1: insured visit with nothing left to charge, drawn
// red) and SFYJCF (the visit's unbilled prescriptions and orders), highest registration first.
TVisitListQuery BuildVisitListQuery(const TVisitSearchConditions& c);
// The visit's row as the list reads it, read again when it is chosen: empty when the registration
// was given back (or made an appointment) since the list was read.
QVariantMap ReadActiveVisit(qint64 visitId);
// Day of (server time − 6 hours): until 06:00 the previous day still counts as today.
QString VisitValidityDay(const QDateTime& serverTime);

// The clock the search takes today from; unset (the default), the server's clock, which the list
// statement reads itself rather than in a round trip of its own. Tests set it.
extern std::function<QDateTime()> VisitSearchClock;

// The menu right of the refund window the search opens: the special refund's when its flag is set.
QString RefundRightOf(const QString& specialRefundFlag);

class TfrmMZSF_FYXX00_Search : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_Search(QWidget* parent = nullptr);

    void SetMode(const QString& mode);
    void SetTKSFBXZBR_Search(const QString& flag);
    void BitBtn1Click();
    virtual void ListVisits();
    // The card's patient, "0" when none; with patientCard, also that patient's card as
    // GetPatientCardNo reads it.
    static QString FindPatientByCard(const QString& cardNo, QString* patientCard = nullptr);
    virtual void OpenSelectedVisit();
    void OpenRefundForDocument(const QVariantMap& document);

    QString Mode;
    QString SpecialRefundFlag;
    QString TypedCardNo;
    QString CardPatient = QStringLiteral("0");
    QString PatientCard;
    int RegistrationRestriction = 0;

    // The listed rows, by column name, in list order.
    const QList<QVariantMap>& Rows() const { return rows_; }
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // The colour a row is drawn in: "red", "fuchsia" or empty.
    QString RowMark(int row) const;
    // Sets the modal result to OK: ends a modal showing; shown without waiting the window stays.
    void SetModalResultOk();

    QTabWidget* PageControl1;
    QLineEdit* edICKH00;
    QPushButton* BitBtn1;  // "读卡(&R)"
    QPushButton* btnFindCard;
    QLineEdit* edGHH000;
    QLineEdit* edBRBLH0;
    QLineEdit* edFPH000;
    QLabel* lbFPH000;
    QPushButton* btnFindVisit;
    QPushButton* btnSelect;  // "选定(&S)"
    QPushButton* btnByDocument;  // "按单据号(&O)"
    QPushButton* btnExit;
    QTableWidget* DBGrid1;
    QDateEdit* dtpFrom;
    QDateEdit* dtpTo;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void CloseList();
    bool ListOpen() const { return listOpen_; }
    // the list's rows carry YBGHH0 and FBBH00 (the front-server searches' buttons and question)
    virtual bool ListsLinkColumns() const { return false; }
    // The caption a scheme's search shows whatever its mode; empty keeps the mode's caption.
    virtual QString SchemeCaption() const { return QString(); }
    // The scheme searches' own names of the controls, and their list's heading "查询列表(End):".
    void UseSchemeSearchNames();
    // The scheme searches' first steps of a choice: the chosen visit read again (given back since:
    // said so, false) and its registration restriction (3: said so, false). Database errors propagate.
    bool TakeChosenSchemeVisit(QVariantMap& visit);
    // Shows the fee window a scheme search opened in front of it; the search comes forward again
    // when that window is gone.
    void ShowSchemeWindowInFront(QWidget* w);

private:
    void FillGrid();
    static bool MarksUnbilledVisits();  // SF_FYDJSSFBSYFYGH: visits with unbilled items drawn fuchsia
    QString RowMark(int row, bool markUnbilled) const;
    void UpdateFindButtons();
    void ChooseCurrent();
    void ChooseVisit();
    void OpenByDocumentNumber();
    bool shown_ = false;
    bool listOpen_ = false;
    QList<QVariantMap> rows_;
    // The window each visit was handed to, by GHID00, while it is open; set by OpenSelectedVisit.
    QHash<qint64, QPointer<QWidget>> opened_;
};

// The prepayment window and pharmacy pricing show the search without waiting: with SF_SFSYJZK "Y"
// the card is read at once. The window frees itself when closed.
TfrmMZSF_FYXX00_Search* ShowVisitSearchWithoutWaiting(const QString& mode, QWidget* parent = nullptr);
