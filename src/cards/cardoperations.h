#pragma once
// The card operations on existing patients: loss, void and restore of a visit card (one call of
// SP_SF_ICK000_REG000 each), change and re-issue through the card change dialog (SP_SF_ICK000_CHANGE,
// the card fee from the prepayment account), the restricted card change found by card read only,
// and the record-book fee charged later.
#include "foundation/db/dbconnection.h"
#include "foundation/text/money.h"

#include <QDialog>
#include <QGroupBox>
#include <QString>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDBGridEh;
class TGridQuery;
class StoredProc;

// What a mode text of the card operations window sets up.
struct TCardOperationMode {
    QString caption;       // window caption
    QString groupCaption;  // search group; empty keeps the design caption
    QString okCaption;     // OK button; empty keeps "确定(&Q)"
    QString stateFilter;   // condition appended to the card query
    QString code;          // CardOperationCode sent to SP_SF_ICK000_REG000
    bool listsPatients = false;  // "就诊卡补卡": patients without a valid or lost card
    bool changesCard = false;    // change and re-issue go to the card change dialog
};
TCardOperationMode CardOperationModeFor(const QString& mode);

// A typed prefix as the value of "like :p": "%", "_" and "\" match as themselves.
QString LikePrefixValue(const QString& typed);

// The search fields of the card operations window; texts as the edits hold them.
struct TCardSearch {
    QString name, sex, recordNo, idNo, cardNo, faceNo;
};
// Puts the mode's query with the filled fields, bound, into the grid query; rows come in batches
// keyed by the card number (patients: the patient id).
void BuildCardQuery(const TCardOperationMode& mode, const TCardSearch& search, TGridQuery& query);
// The conditions of the filled search fields in their order, with their values bound. A list of
// patients without a card finds none by card or face number.
void AppendCardSearch(const TCardSearch& search, bool listsPatients, QString& sql, DbBinds& binds);
// The columns of the card lists; `full` adds card kind, insurance number and face number.
void AddCardListColumns(TDBGridEh* grid, bool full);

// The search group of the card lists ("查询病人信息(&S)"): record number, name, sex, identity
// number, face number, "查询(&U)", "读卡(&R)" and the hidden card edit the read fills. Enter in a
// field with text asks for the query, in an empty one moves on; Enter in a watched list goes back to
// the record number; a change of the record number clears the card number.
class TCardSearchGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TCardSearchGroup(QWidget* parent);
    TCardSearch Search() const;
    void WatchList(QWidget* list);

    QLineEdit *edBRBLH0, *edBRXM00, *edSFZH00, *edKMH000, *edICKH00;
    QComboBox* edBRXB00;
    QPushButton *btnQuery, *btnRead;

signals:
    void QueryRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> lists_;
};

// The insurance card change of the insurance interface, when it is part of the build: argument
// the patient id, true when the patient's insurance card became his visit card. Unset, the
// insurance card buttons stay disabled.
using InsuranceCardChange = std::function<bool(qint64 patientId)>;
void SetInsuranceCardChange(InsuranceCardChange change);
bool InsuranceCardChangeAvailable();
bool RegisterInsuranceCardIfAvailable(qint64 patientId);

// "门诊病人补病历本": the record-book fee of an existing patient from his prepayment account.
class TfrmMZSF_BRGBF0_ADD0000 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_BRGBF0_ADD0000(QWidget* parent = nullptr);
    QLineEdit *edBRBLH0, *edBRXM00, *edBRXB00, *edBRID00;
    QPushButton *BtnConfirm, *BtnCancel;

    void BtnConfirmClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// "换卡": a new blank card for a patient in place of his card, or as a re-issue.
class TfrmMZSF_ChangeCard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_ChangeCard(QWidget* parent = nullptr);

    qint64 PatientId = 0;  // set before SetMode
    void SetMode(const QString& mode);
    bool CheckNewCard();
    void btnOKClick();
    void ReadCard();

    QLineEdit *edICKH00, *edOLDICKH, *edBRXM00, *edBRXB00, *edBRCSRQ, *edBRBLH0, *edSFZH00, *edGRZHYE;
    QCheckBox* ckSQKF;
    QPushButton *btnOK, *btnRead, *btnExit;

    const QString& Mode() const { return mode_; }
    const QString& CardFlag() const { return cardFlag_; }
    const QString& BalanceCheck() const { return balanceCheck_; }
    Money CardFee() const { return cardFee_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // settles the citizen-card number moves left pending by earlier changes
    void showEvent(QShowEvent* e) override;

private:
    bool feeCovered(Money balance) const;
    bool runChange(const QString& chargeFee, const std::function<void()>& beforeCommit);
    QString mode_;
    QString baseCardFlag_ = QStringLiteral("1");
    QString cardFlag_ = QStringLiteral("1");
    QString balanceCheck_ = QStringLiteral("Y");
    int feeClass_ = 0;
    Money cardFee_;
    bool busy_ = false;
    bool shown_ = false;
};

// Opens the card change dialog for one card row as the card windows do; true when it changed.
struct TCardRow {
    qint64 patientId = 0;
    QString cardNo, name, sex, birth, recordNo, idNo;
};
bool OpenCardChange(QWidget* parent, const QString& mode, const TCardRow& row);

// The card operations window (loss, void, restore, change, re-issue).
class TfrmMZSF_LostCardInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_LostCardInfo(QWidget* parent = nullptr);

    void SetMode(const QString& mode);
    void QueryCards();
    void ReadCard();
    void btnOKClick();
    void btnHKClick();
    void AddRecordBookFee();

    const QString& Mode() const { return mode_; }
    const TCardOperationMode& Operation() const { return op_; }

    TCardSearchGroup* gbSearch;
    QLineEdit *edBRBLH0, *edBRXM00, *edSFZH00, *edKMH000, *edICKH00;
    QComboBox* edBRXB00;
    QPushButton *btnQuery, *btnRead, *btnOK, *btnHK, *btnBLB, *btnExit;
    TDBGridEh* grdCards;
    TGridQuery* qryCards;

private:
    TCardRow currentRow() const;
    void updateButtons();
    QString mode_;
    TCardOperationMode op_;
    QString designCaption_;
};

// "就诊卡换卡登记（限制读卡）": the patient is found by reading his current card only.
class TForm_Jzkhkdj_xzdk : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Jzkhkdj_xzdk(QWidget* parent = nullptr);
    void ReadCard();
    void btnOKClick();
    // Fills the list with the valid and lost cards whose column equals the value.
    void FillList(const QString& column, const QString& value);

    QLineEdit *edICKH00, *edBRBLH0, *edBRXM00, *edBRXB00;
    QPushButton *btnRead, *btnOK, *btnExit;
    TDBGridEh* grdCards;
    TGridQuery* qryCards;
};
