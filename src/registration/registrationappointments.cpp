// The registration window's two ways from a booking: an appointment taken over from the
// appointment list, and an online appointment picked for the card holder.
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"
#include "registration/appointmentwindows.h"
#include "registration/registrationchecks.h"
#include "registration/registrationrules.h"
#include "registration/registrationwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>

namespace {
// A line edit becomes read-only, so code can still set its text and the clerk can still select it;
// any other widget is disabled. The Base colour is taken from Window so that a locked field looks
// like the form behind it.
void lockField(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    w->setPalette(p);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(true);
    else w->setEnabled(false);
}
}  // namespace

// False means the window has already been hidden and queued for deletion, so a caller must drop
// its pointer then and not go on filling fields. True means the booking's card, category,
// department and doctor are on the form and the fees have been refreshed.
bool TfrmMZSF_BRGH00::TakeOverAppointment(qint64 visitId) {
    State.TakeOverVisitId = visitId;
    setWindowTitle(QStringLiteral("接收预约病人 -> 预约病人挂号登记"));
    PageControl1->setCurrentWidget(TabSheet1);
    // what the appointment fixes
    TabSheet2->setEnabled(false);
    rbFYBGH0->setEnabled(false);
    rbYBBRGH->setEnabled(false);
    btnGHSK->hide();
    BitBtn1->hide();
    edICKH00->setFixedWidth(122);
    for (QWidget* w : std::initializer_list<QWidget*>{edGHCS00, edICKMM0, edGHKSMC, edYSXM00}) lockField(w);
    // A read-only line edit still takes the focus, so these two are disabled as well as locked.
    for (QWidget* w : std::initializer_list<QWidget*>{ckGetBLF000, edGHLBMC}) {
        lockField(w);
        w->setEnabled(false);
    }
    QString card, category, deptId, deptName, doctorId, doctorName;
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // The card is the lowest ICKH00 among the patient's cards with ZT0000 '1'. The left joins
        // keep the registration's row even when its category or department has no match; those
        // names then come back blank and only a missing card stops the takeover.
        q.SetSql(QStringLiteral(
            "select (select c.ICKH00 from IC_YHXX00 c where c.BRID00 = r.BRID00 and c.ZT0000 = '1' order by c.ICKH00 limit 1), "
            "       l.LBMC00, r.GHKS00, d.BMMC00, r.JZYS00, r.JZYSXM "
            "  from SF_BRXXB0 r left join BM_GHLBB0 l on l.LBBH00::text = r.GHLB00 left join BM_BMBM00 d on d.BMBH00 = r.GHKS00 "
            " where r.GHID00 = :id"));
        q.Bind(QStringLiteral("id"), visitId);
        q.Open();
        if (!q.IsEmpty()) {
            card = q.Field(0).AsString().trimmed();
            category = q.Field(1).AsString();
            deptId = q.Field(2).AsString();
            deptName = q.Field(3).AsString();
            doctorId = q.Field(4).AsString();
            doctorName = q.Field(5).AsString();
        }
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        // An error may come after the card was read, so it is emptied here to send a failed query
        // down the same path as a patient without a card.
        card.clear();
    }
    // The takeover mark and visit id are taken back before the window goes. deleteLater is used
    // because this method is still running on the object; the deletion waits for the event loop.
    if (card.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统没有找到该病人对应的就诊卡信息!"), IconInformation);
        AppointmentTakeOverFlag = QStringLiteral("N");
        State.TakeOverVisitId = 0;
        hide();
        deleteLater();
        return false;
    }
    // The fields are filled before LoadCardHolder and RefreshFeesCard are called, so both run with
    // the booking's values in place.
    edICKH00->setText(card);
    edGHLBMC->setText(category);
    edGHKSBH->setText(deptId);
    edGHKSMC->setText(deptName);
    edYSXKH0->setText(doctorId);
    edYSXM00->setText(doctorName);
    LoadCardHolder();
    RefreshFeesCard();
    return true;
}

// With a card number, the bookings are counted first: a card match wins over a name match, and
// with neither the list opens only when forced. A blank card number skips the counting and opens
// the list unfiltered, whatever forced says.
void TfrmMZSF_BRGH00::PickOnlineAppointment(const QString& cardNo, const QString& name, bool forced) {
    // The texts of an earlier pick never carry over; the date and table are only overwritten.
    OnlineAppointment.manid.clear();
    OnlineAppointment.zwxm00.clear();
    OnlineAppointment.yspysm.clear();
    OnlineAppointment.yswbsm.clear();
    OnlineAppointment.xkh000.clear();
    OnlineAppointment.yyid00.clear();
    enum { None, ByCard, ByName } filter = None;
    try {
        if (!cardNo.trimmed().isEmpty()) {
            // The column name is spliced into the SQL, as a column cannot be bound, so pass
            // literals only; the value itself is bound.
            const auto count = [](const char* column, const QString& value) {
                DbQuery& q = dm().qryGeneral;
                q.Close();
                q.SetSql(QStringLiteral("select count(*) from vw_ik_yybrb0 where %1 = :v").arg(QLatin1String(column)));
                q.Bind(QStringLiteral("v"), value);
                q.Open();
                const int n = q.Field(0).AsInteger();
                q.Close();
                return n;
            };
            if (count("MID", edICKH00->text().trimmed()) > 0) filter = ByCard;
            else if (count("NAMES", name.trimmed()) > 0) filter = ByName;
            else if (!forced) return;
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return;
    }
    TfrmMZSF_IKYYGHHB list(this);
    list.Picker = true;
    if (filter == ByName) {
        list.rbName->setChecked(true);
        list.SetNameFilter(name);
    } else if (filter == ByCard) {
        list.SetCardFilter(cardNo);
    }
    list.CheckBox1->setChecked(filter == ByCard);
    if (RunModal(list) != QDialog::Accepted) return;
    const QVariantMap row = list.CurrentRow();
    const auto v = [&](const char* n) { return row.value(QLatin1String(n)).toString(); };
    // Nineteen characters cover the date and time to the second, so "2024-05-06 08:30:00.0" loses
    // its fraction. The second format is tried when the ISO reading gives no valid time.
    OnlineAppointment.regdate = QDateTime::fromString(v("REGDATE").left(19), Qt::ISODate);
    if (!OnlineAppointment.regdate.isValid())
        OnlineAppointment.regdate = QDateTime::fromString(v("REGDATE").left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    OnlineAppointment.manid = v("MANID").trimmed();
    OnlineAppointment.zwxm00 = v("ZWXM00").trimmed();
    OnlineAppointment.yspysm = v("YSPYSM").trimmed();
    OnlineAppointment.yswbsm = v("YSWBSM").trimmed();
    OnlineAppointment.xkh000 = v("XKH000").trimmed();
    OnlineAppointment.yyid00 = v("YYID00").trimmed();
    OnlineAppointment.GHHBID = v("GHHBID").trimmed();
    edYXJB00->setCurrentText(v("ORDERFLAG").trimmed() == QLatin1String("1") ? QStringLiteral("预约") : QStringLiteral("提前"));
    CheckBox1->setChecked(true);
    JZSJ01->setTime(OnlineAppointment.regdate.time());
    edYSXM00->setText(OnlineAppointment.zwxm00);
    edYSXKH0->setText(OnlineAppointment.xkh000);
    // Without a number table (blank or "0") the doctor's name and number set just above stay. With
    // one, the table's own category, department and doctor replace them, and its counters go into
    // State before the fees are refreshed.
    if (!OnlineAppointment.GHHBID.isEmpty() && OnlineAppointment.GHHBID != QLatin1String("0")) {
        edGHLBMC->setText(v("GHLBMC"));
        edGHKSMC->setText(v("BMMC00"));
        // The department can be edited when the booking brings none, or when the parameter is "Y".
        const bool editable = v("BMMC00").trimmed().isEmpty() || LoadedParameters.SF_YSXDHGHKSSFYXXG == QLatin1String("Y");
        edGHKSMC->setEnabled(editable);
        edGHKSBH->setText(v("GHKSBH"));
        edYSXM00->setText(v("ZWXM00"));
        edYSXKH0->setText(v("GHYSBH"));
        TNumberTableChoice t;
        t.id = OnlineAppointment.GHHBID.toLongLong();
        t.mrxhs0 = v("MRXHS0").toLongLong();
        t.yyxhs0 = v("YYXHS0").toLongLong();
        t.ghyghs = v("GHYGHS").toLongLong();
        t.ghyyhs = v("GHYYHS").toLongLong();
        t.addOn = v("SFZJGH");
        t.certNo = v("YSZJHM");
        t.applyTo(State, true, true);
        RefreshFeesCard();
    }
    // The check runs only for a known patient and a readable booking date other than the server's
    // today. A stop clears the form for the next patient, which also drops the values just filled
    // in.
    const QDate booked = QDate::fromString(v("GHRQ00").trimmed(), QStringLiteral("yyyyMMdd"));
    if (State.PatientIdCard > 0 && booked.isValid() && booked != GetServerDateTime().date()) {
        const TSameDayResult r = CheckSameDayVisits(booked, GetServerDateTime().date(), State.PatientIdCard);
        if (r.stop) ResetForNextPatient();
    }
}
