#pragma once
// The card stock windows: outside cards (insurance cards, other hospitals' IC cards) registered as
// visit cards, a blank card taken out of stock again, a void hospital card collected with its
// deposit returned to the patient's prepayment account, hospital magnetic cards stocked, and the
// card query.
#include <QDateTime>
#include <functional>
#include <QDialog>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDBGridEh;
class TGridQuery;

class StoredProc;

// One card procedure as its own unit: committed on success, rolled back with its message shown
// ("操作失败") on a reported failure or a database error. True when it succeeded. `beforeCommit`
// adds its writes to the same unit after the procedure succeeded.
bool RunCardProcUnit(StoredProc& proc, const std::function<void()>& beforeCommit = {});

// The in-use kinds of one class ('1' insurance, '0' hospital), wildcards left out.
QStringList StockCardKinds(bool insurance);
// Why an other hospital's inner number cannot be registered here; empty when it can.
QString OutsideCardRefusal(const QString& innerNo);
bool InnerNoStocked(const QString& innerNo);
bool CardNoStocked(const QString& cardNo);
// SP_SF_ICKRK0_REG000 as the stock windows call it, its unit ended: committed on success, rolled
// back with its message shown otherwise.
bool StockCard(const QString& innerNo, const QString& cardNo, const QString& operation, const QString& kind,
               const QString& faceNo);
// Taking a blank card out of stock and collecting a void card; each ends its unit the same way.
bool CancelCardStock(const QString& cardNo);
bool CollectVoidCard(const QString& cardNo);

// The swipe timing of a card-number edit: the first character's time, and on Enter whether the
// number came within 200 ms of it (a reader) or was typed.
class TCardSwipeTimer {
public:
    void KeyPressed(int key, const QString& textBefore);
    const QString& CardSwipedFlag() const { return swiped_; }
    QDateTime CardInputStartTime;

private:
    QString swiped_ = QStringLiteral("N");
};

class TfrmIC_YWKDJ : public QWidget {
    Q_OBJECT
public:
    explicit TfrmIC_YWKDJ(QWidget* parent = nullptr);
    QRadioButton* rbYBK;
    QRadioButton* rbQTYYK;
    QComboBox* cbKLDH00;
    QLineEdit* edICKH00;
    QLineEdit* edICKNBH;
    QPushButton* btnRead;
    QPushButton* btnRegister;

    void ReadCard();
    void Register();

private:
    void FillKinds();
    QString kindRead_;
};

class TfrmMZSF_YWKRK0_CANCEL : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_YWKRK0_CANCEL(QWidget* parent = nullptr);
    QLineEdit* edICKH00;
    QPushButton* btnRead;
    QPushButton* btnCancelStock;
    TCardSwipeTimer Swipe;

    void ReadCard();
    bool CheckCard();
    void CancelStock();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TfrmMZSF_CARD00_ZFKHS0 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_CARD00_ZFKHS0(QWidget* parent = nullptr);
    QLineEdit* edICKH00;
    QPushButton* btnRead;
    QPushButton* btnCollect;
    TCardSwipeTimer Swipe;

    void ReadCard();
    void Collect();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TfrmMZSF_CKRKDJ : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_CKRKDJ(QWidget* parent = nullptr);
    QLineEdit* edICKH00;
    QPushButton* btnStock;
    TCardSwipeTimer Swipe;

    void LookUp();
    void Stock();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString shownStocked_;
};

class TfrmIC_KXXXXCX : public QWidget {
    Q_OBJECT
public:
    explicit TfrmIC_KXXXXCX(QWidget* parent = nullptr);
    QLineEdit* edICKH00;
    QPushButton* btnRead;
    QPushButton* btnRefresh;
    TDBGridEh* grdCards;
    TDBGridEh* grdPatient;
    TGridQuery* qryCards;
    TGridQuery* qryPatient;

    void ReadCard();
    void Query();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CardChanged();
};
