// The registration window's field handlers.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "registration/registrationwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimeEdit>

void TfrmMZSF_BRGH00::edGHKSMCChange() {
    if (edSFCZ00->text().trimmed().isEmpty()) return;  // no patient loaded
    const QStringList& row = edGHKSMC->SelectedValues();
    // An empty selection, as while a name is still being typed, leaves department number and fees
    // alone. value(4) gives an empty text when the row has fewer columns, so a short row does not
    // clear the category.
    if (row.size() > 1) {
        if (row.value(4) == QLatin1String("1")) {
            // Blocked so that emptying the category does not signal a change of its own; the fees
            // are refreshed once below, after the department number is set.
            const QSignalBlocker block(edGHLBMC);
            edGHLBMC->clear();
        }
        edGHKSBH->setText(row.value(1));
        RefreshFeesCard();
    }
    // The number table entry was picked for the earlier department, so it is dropped with the
    // doctor. Under FreeRegistration the doctor stays.
    State.NumberTableId = 0;
    if (!State.FreeRegistration) {
        edYSXM00->clear();
        edYSXKH0->clear();
    }
}

void TfrmMZSF_BRGH00::edGHLBMCChange() {
    if (edSFCZ00->text().trimmed().isEmpty()) return;
    RefreshFeesCard();
    State.NumberTableId = 0;
    if (!State.FreeRegistration) {
        edYSXM00->clear();
        edYSXKH0->clear();
    }
}

void TfrmMZSF_BRGH00::edGHLBMC_2Change() {
    if (edBRFBMC_2->text().trimmed().isEmpty()) {
        // The prompt appears only when a category was entered, so clearing the field does not
        // bring up the message.
        if (!edGHLBMC_2->text().trimmed().isEmpty())
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先输入病人费别的值！"), 2);
        return;
    }
    RefreshFeesOther();
    State.NumberTableId = 0;
    if (!State.FreeRegistration) {
        edYSXM00_2->clear();
        edYSXKH0_2->clear();
    }
}

void TfrmMZSF_BRGH00::ClearRegistrationChoice(bool cardTab) {
    // The two blockers last to the end of the method and keep the category and department fields
    // from signalling while they are emptied. The other fields still signal.
    const QSignalBlocker a(cardTab ? edGHLBMC : edGHLBMC_2), b(cardTab ? edGHKSMC : edGHKSMC_2);
    const QList<QLineEdit*> fields = cardTab ? QList<QLineEdit*>{edGHLBMC, edGHKSMC, edGHKSBH, edYSXKH0, edYSXM00, edGHF000, edGHFJF0}
                                             : QList<QLineEdit*>{edGHLBMC_2, edGHKSMC_2, edGHKSBH_2, edYSXKH0_2, edYSXM00_2,
                                                                 edGHF000_2, edGHFJF0_2};
    for (QLineEdit* e : fields)
        e->clear();
    (cardTab ? State.FeesCard : State.FeesOther) = TTabFees();
    // NumberTableId is shared by both tabs, so clearing either one drops it.
    State.NumberTableId = 0;
}

void TfrmMZSF_BRGH00::edBRLL00_2Change() {
    const QString t = edBRLL00_2->text().trimmed();
    if (t.isEmpty()) return;
    // One to three ASCII digits: "30" passes, while "-1", "3.5" and "1000" are selected for
    // retyping and the birth date stays as it was.
    static const QRegularExpression whole(QStringLiteral("^[0-9]{1,3}$"));
    if (!whole.match(t).hasMatch()) {
        edBRLL00_2->selectAll();
        edBRLL00_2->setFocus();
        return;
    }
    const QDate today = AppClock::now().date();
    QDate birth = QDate::fromString(edBRCSRQ_2->text().trimmed(), QStringLiteral("yyyy.MM.dd"));
    // Without a readable birth date, today's month and day are used, so only the year comes from
    // the age.
    if (!birth.isValid()) birth = today;
    const int year = today.year() - t.toInt();
    QDate d(year, birth.month(), birth.day());
    // With a birth date of 1992.02.29 and an age of 31 typed in 2024, the year becomes 1993, which
    // has no 29 February, and the date is set to 1993.02.28.
    if (!d.isValid()) d = QDate(year, birth.month(), 28);  // 29 February of a common year
    // Blocked so that the new date does not write the age back while it is being typed.
    const QSignalBlocker block(edBRCSRQ_2);
    edBRCSRQ_2->setText(d.toString(QStringLiteral("yyyy.MM.dd")));
}

void TfrmMZSF_BRGH00::edBRCSRQ_2Change() {
    const QDate d = QDate::fromString(edBRCSRQ_2->text().trimmed(), QStringLiteral("yyyy.MM.dd"));
    if (!d.isValid()) return;
    const QSignalBlocker block(edBRLL00_2);
    // The age is the plain difference of years, the reverse of the step in edBRLL00_2Change: a
    // birth date of 1990.12.31 gives 34 throughout 2024, before the birthday too.
    edBRLL00_2->setText(QString::number(AppClock::now().date().year() - d.year()));
}

void TfrmMZSF_BRGH00::ckBRBGK0Click() {
    const bool ticked = ckBRBGK0->isChecked();
    edICKH00_2->setVisible(ticked);
    if (ticked && !OnCardTab()) edICKH00_2->setFocus();
    // Both values are reset first, so a patient state other than HasCard 1, or a fee item that is
    // not found, leaves a card fee of 0.
    State.CardFee = QStringLiteral("0");
    State.CardFeeItemId = QStringLiteral("0");
    if (State.HasCard == 1) {
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql(QStringLiteral("select SFJE00, SFXMID from BM_YYSFXM where SFXMID = :id"));
        q.Bind("id", static_cast<qint64>(LoadedParameters.IC_SFDM));
        q.Open();
        if (!q.IsEmpty()) {
            State.CardFee = q.Field(0).AsString();
            State.CardFeeItemId = q.Field(1).AsString();
        }
        q.Close();
    }
    const Money fee = Money::parse(State.CardFee);
    const Money now = Money::parse(edGHF000_2->text().trimmed().isEmpty() ? QStringLiteral("0.00") : edGHF000_2->text());
    // The fee is added on ticking and taken off on unticking: 10 with a card fee of 5 becomes 15,
    // then 10 again. This relies on one call per change of the tick; a second call in the same
    // state would count the fee twice.
    edGHF000_2->setText(PlainNumberText(ticked ? now + fee : now - fee));
}

// Enter in the re-issued card's edit: the card must be in stock. Its deposit is not touched here:
// it is cleared with the registration that issues the card, so an abandoned one leaves it.
void TfrmMZSF_BRGH00::CheckReissueCard() {
    const QString card = edICKH00_2->text().trimmed();
    if (card.isEmpty()) {
        edICKH00_2->setFocus();
        return;
    }
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    // State '0' is what counts as in stock here, whereas the finder's card search asks for state
    // '1'.
    q.SetSql(QStringLiteral("select coalesce(ICKJE0, 0) as ICKJE0 from IC_YHXX00 where ICKH00 = :card and ZT0000 = '0'"));
    q.Bind("card", card);
    q.Open();
    const bool inStock = !q.IsEmpty();
    // The answer is kept in inStock and the shared query closed before the message box can let
    // other code run.
    q.Close();
    if (!inStock) {
        ShowCaptionedBox(QStringLiteral("非法卡"), QStringLiteral("非法卡,该卡未在数据库中登记过。请重新输入卡号!"), 2);
        edICKH00_2->clear();
        edICKH00_2->setFocus();
        return;
    }
    edBRXM00_2->setFocus();
}

void TfrmMZSF_BRGH00::LoadDoctorInsuranceCodes() {
    // Cleared before the lookup, so a blank or non-numeric doctor number, or one that is not
    // found, leaves no codes of the previous doctor behind.
    InsuranceDeptCode.clear();
    InsuranceDoctorCertNo.clear();
    const QString doctor = (OnCardTab() ? edYSXKH0 : edYSXKH0_2)->text().trimmed();
    bool ok = false;
    const qint64 id = doctor.toLongLong(&ok);
    if (!ok) return;
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    // The left join keeps the doctor's row when no department matches, so the certificate number
    // is still found.
    q.SetSql(QStringLiteral("select y.ZJHM00, d.YYKSBM from BM_YGBM00 y left join BM_BMBM00 d on d.BMBH00 = y.BMBH00 "
                            "where y.YGBH00 = :id"));
    q.Bind("id", id);
    q.Open();
    if (!q.IsEmpty()) {
        InsuranceDoctorCertNo = q.Field(0).AsString();
        InsuranceDeptCode = q.Field(1).AsString();
    }
    q.Close();
}
