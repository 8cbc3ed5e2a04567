/*
 * Reads a category's appointment fee, checks a booking, sends it to the registration procedure and
 * prints the patient's notice, all without the booking window's widgets. Check and save are
 * separate steps: SaveAppointmentEntry does not call CheckAppointmentEntry, so a caller runs the
 * check first. The save fills one procedure call from the entry and ends it with a commit or a
 * rollback. The notice is laid out once in its constructor, then Fill puts text into the named
 * labels before Preview shows them.
 */
#include "registration/appointmentbooking.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "printing/printframe.h"
#include "printing/reportform.h"

#include <QTime>

// Uses the shared qryGeneral query, so it is closed before its SQL is replaced and again after
// reading. An amount read as "5.00" for category " 普通 " gives that fee and the detail "普通:5.00".
TAppointmentFee LoadAppointmentFee(const QString& category) {
    TAppointmentFee f;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // The ordering makes the choice repeatable when several rows match: the lowest GHFID0 wins.
    q.SetSql(QStringLiteral("select SFJE00 from vw_sf_ghf000 where GHLBMC = :lb and SFYY00 = 'Y' order by GHFID0 limit 1"));
    q.Bind(QStringLiteral("lb"), category.trimmed());
    q.Open();
    if (!q.IsEmpty()) {
        const QString amount = q.Field(0).AsString();
        f.fee = Money::fromDbText(amount);
        f.detail = category.trimmed() + QStringLiteral(":") + amount;
    }
    q.Close();
    return f;
}

// A ticked span from 8:00 to 9:30 becomes "08:00:00-09:30:00". Both ends have a fixed width, so
// the dash sits at the same place in each slot.
QString AppointmentSlotText(bool ticked, const QTime& from, const QTime& to) {
    if (!ticked) return QString();
    return from.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('-') + to.toString(QStringLiteral("HH:mm:ss"));
}

// Tests run in a fixed order and stop at the first failure, so the user sees one message at a
// time. The field returned is a widget's object name, which the window uses to move the focus;
// renaming that widget means changing it here too.
TAppointmentRefusal CheckAppointmentEntry(const TAppointmentEntry& e, const QStringList& elderlyList,
                                          const QStringList& priorityList, const QDate& serverToday) {
    // The trimmed text must equal a list item exactly. An empty text is refused too, unless the
    // list itself holds an empty item.
    if (!elderlyList.contains(e.elderly.trimmed()))
        return {QStringLiteral("edLNYD00_2"), QStringLiteral("提示"), QStringLiteral("老年优待的内容输入不正确,请重新输入！")};
    if (!priorityList.contains(e.priority.trimmed()))
        return {QStringLiteral("edYXJB00_2"), QStringLiteral("提示"), QStringLiteral("优先级别的内容输入不正确,请重新输入！")};
    // An empty visit kind passes, and FillAppointmentCall then sends it as "0", the same as "初诊".
    const QString kind = e.visitKind.trimmed();
    if (!kind.isEmpty() && kind != QStringLiteral("初诊") && kind != QStringLiteral("复诊"))
        return {QStringLiteral("edBRLX00"), QStringLiteral("提示"), QStringLiteral("是否初诊只能填写初诊或复诊！")};
    // a chosen table books on its own day; a typed day must not lie behind the server's
    if (e.tableId == 0 && e.clinicDate < serverToday)
        return {QStringLiteral("edGHRQ00"), QStringLiteral("提示"), QStringLiteral("挂号日期不能小于当天日期!")};
    // An empty message is what makes refused() return false.
    return {};
}

// Binds the parameters by name and runs nothing itself. Codes are derived here from the entry's
// display texts, so the entry can carry what the window shows.
void FillAppointmentCall(StoredProc& p, const TAppointmentEntry& e) {
    const QString zero = QStringLiteral("0");
    const QString doctorName = e.doctorName.trimmed();
    // The id counts only together with a name, so an id left over from an earlier choice is sent
    // as 0. Text that is not a number also turns into 0 through toLongLong.
    const qint64 doctor = doctorName.isEmpty() ? 0 : e.doctorId.trimmed().toLongLong();
    p.In("as_YBGHH0", zero)
        .In("as_ZPZH00", zero)
        .In("as_YBID00", zero)
        .In("as_YBKH00", zero)
        .In("as_BRBLH0", e.recordNo)
        .In("as_GHLBMC", e.category.trimmed())
        .In("ad_BRID00", e.patientId)
        .In("as_SFCZ00", e.visitKind.trimmed() == QStringLiteral("复诊") ? QStringLiteral("1") : zero)
        .In("as_XM0000", e.name)
        .In("as_XB0000", e.sex)
        .In("as_CSRQ00", e.birthDate)
        .In("as_FBMC00", e.feeClass)
        .In("ad_GHY000", LoginSession.OperatorId)
        .In("as_GHYXM0", LoginSession.OperatorName)
        .In("ad_CZYKS0", LoginSession.DeptId)
        .In("ad_GHKS00", e.deptId.trimmed().toLongLong())
        .In("ad_JZYS00", doctor)
        .In("as_JZYSXM", doctorName)
        .In("ad_GHHBID", e.tableId)
        .In("AS_CZBZ00", zero)
        .In("ad_GHF000", e.fee.toDbText())
        .In("as_YJJXH0", zero)
        .In("ad_GRZHZF", 0)
        .In("ad_TCJJZF", 0)
        .In("ad_ZFJE00", e.fee.toDbText())
        .In("as_GHRQ00", e.clinicDate.toString(QStringLiteral("yyyyMMdd")))
        .In("as_SFYYGH", QStringLiteral("Y"))
        .In("as_GHXZQK", QStringLiteral("Y"))
        .In("as_SFSBLF", QStringLiteral("N"))
        .In("as_BRZY00", e.occupation.trimmed())
        .In("as_BRMZ00", e.nationality.trimmed())
        .In("as_BRZJLX", e.idType.trimmed().isEmpty() ? QStringLiteral("身份证") : e.idType.trimmed())
        .In("as_BRZJBH", e.idNo.trimmed())
        .In("as_TYDWMC", e.employer.trimmed())
        .In("as_BRJTDZ", e.address.trimmed())
        .In("as_SFNLYD", e.elderly.trimmed() == QStringLiteral("是") ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("as_HZLB00", e.priority.trimmed())
        .In("as_FPXH00", zero)
        .In("as_GFZH00", zero)
        .InOut("as_GHH000", QString())
        .In("as_BRDH00", e.phone.trimmed())
        .In("as_BRHYZK", QVariant())
        .In("as_ICKH00", QVariant())
        .In("as_jzsj00", QVariant())
        .In("AS_YBZHYE", 0)
        .In("ad_jjdjh0", 0)
        .In("as_HZXH00", 0)
        .In("as_GHSJD0", e.slot)
        .Out("ad_FJJZDH")
        .Out("ad_ZFDJH0")
        .Out("ad_TJDJH0")
        .Out("ad_GRDJH0")
        .Out("ad_SBZHDH")
        .Out("ad_SBTJDH")
        .Messages();
}

// Three outcomes reach the caller: saved with a registration number, refused with the procedure's
// own texts, or databaseError with the exception text in detail.
TAppointmentSaveResult SaveAppointmentEntry(const TAppointmentEntry& e) {
    TAppointmentSaveResult r;
    try {
        StoredProc p(QStringLiteral("SP_SF_BRGHXX"));
        FillAppointmentCall(p, e);
        dm().ExecProc(p);
        // A refusal is an ordinary return of the procedure, not an exception, so it needs its own
        // rollback before leaving.
        if (p.Failed()) {
            RollBackQuietly();
            r.message = p.YHMSG0();
            r.detail = p.SYSMSG();
            return r;
        }
        // The commit stands inside the try and before saved is set, so a commit that throws is
        // reported as a database error and not as a booking.
        ExecSql(QStringLiteral("Commit"));
        r.saved = true;
        r.registrationNo = p.Text(QStringLiteral("as_GHH000")).trimmed();
    } catch (const EDatabaseError& err) {
        RollBackQuietly();
        r.databaseError = true;
        r.detail = err.message();
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// The notice

TfrmMZSF_PrintYYGHSheet::TfrmMZSF_PrintYYGHSheet() : form_(std::make_unique<ReportForm>()) {
    ReportForm& f = *form_;
    f.title = QStringLiteral("打印");
    f.pageWidthMm = 152.9;
    f.pageHeightMm = 97.6;
    f.landscape = false;
    f.marginTopMm = f.marginBottomMm = f.marginLeftMm = f.marginRightMm = 10;
    f.printIfEmpty = true;
    const double W = f.printableWidth();
    ReportBand& b = f.addBand(ReportBand::Title, 72.8, QStringLiteral("TitleBand1"));
    ReportFontSpec title;
    title.pointSize = 15;
    title.bold = true;
    ReportFontSpec text;
    text.pointSize = 10.5;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    // Labels are 6 high and the text lines from 11 to 43 are 8 apart, which leaves a gap of 2.
    // Labels whose caption repeats their own name are the ones Fill overwrites.
    auto label = [&](const char* name, double x, double y, double w, const QString& caption, const ReportFontSpec& fs,
                     int align) { b.add(ReportItem::MakeLabel(QLatin1String(name), QRectF(x, y, w, 6), caption, fs, align)); };
    label("QRLabel1", 0, 0, W, QStringLiteral("门诊预约挂号通知单"), title, Qt::AlignCenter);
    label("qrlb_XM0000", 0, 11, 24, QStringLiteral("qrlb_XM0000"), text, Qt::AlignRight | Qt::AlignVCenter);
    label("QRLabel2", 25, 11, 20, QStringLiteral("同志:"), text, left);
    label("QRLabel3", 8, 19, 22, QStringLiteral("您已预约于"), text, left);
    label("qrlb_JZRQ00", 30, 19, 32, QStringLiteral("qrlb_JZRQ00"), text, left);
    label("QRLabel4", 62, 19, 16, QStringLiteral("在本院的"), text, left);
    // Takes the space between x = 78 and the closing label, which starts at W - 10, so the two
    // never overlap when the page width changes.
    label("qrlb_GHKS00", 78, 19, W - 78 - 10, QStringLiteral("qrlb_GHKS00"), text, left);
    label("QRLabel5", W - 10, 19, 10, QStringLiteral("就诊"), text, left);
    label("QRLabel6", 0, 27, W, QStringLiteral("请您按时来本院就诊,同时,为了更好的维护您的利益,请您务必在有"), text, left);
    label("QRLabel7", 0, 35, 92, QStringLiteral("效期内来本院就诊! 您预约挂号的有效期截止到"), text, left);
    label("qrlb_JZJZRQ", 92, 35, W - 92, QStringLiteral("qrlb_JZJZRQ"), text, left);
    label("QRLabel8", 8, 43, 60, QStringLiteral("谢谢您的合作!"), text, left);
    // Hospital name and issue date are centred within the right half of the page.
    label("qrlb_YYMC00", W / 2, 54, W / 2, QStringLiteral("qrlb_YYMC00"), text, Qt::AlignCenter);
    label("qrlb_GHRQ00", W / 2, 62, W / 2, QStringLiteral("qrlb_GHRQ00"), text, Qt::AlignCenter);
}

TfrmMZSF_PrintYYGHSheet::~TfrmMZSF_PrintYYGHSheet() = default;

// Clears the data labels first, so a sheet filled twice keeps nothing from the earlier patient.
// The label names must match those given in the constructor.
void TfrmMZSF_PrintYYGHSheet::Fill(const QString& name, const QDate& clinicDate, const QString& deptName,
                                   const QString& doctorName, const QString& hospitalName, const QDate& today) {
    ReportForm& f = *form_;
    ClearDataLabels(f);
    // One text serves two labels: the day of the visit is also printed as the last day the booking
    // is valid.
    const QString clinic = FormatChineseDate(clinicDate.toString(QStringLiteral("yyyyMMdd")));
    SetDataLabel(f, QStringLiteral("qrlb_XM0000"), name);
    SetDataLabel(f, QStringLiteral("qrlb_JZRQ00"), clinic);
    // Department "内科" and doctor "王医生" print as "内科(王医生)".
    SetDataLabel(f, QStringLiteral("qrlb_GHKS00"), deptName.trimmed() + QStringLiteral("(") + doctorName.trimmed() + QStringLiteral(")"));
    SetDataLabel(f, QStringLiteral("qrlb_JZJZRQ"), clinic);
    SetDataLabel(f, QStringLiteral("qrlb_YYMC00"), hospitalName);
    SetDataLabel(f, QStringLiteral("qrlb_GHRQ00"), FormatChineseDate(today.toString(QStringLiteral("yyyyMMdd"))));
}

void TfrmMZSF_PrintYYGHSheet::Preview() { PreviewFormPages(*form_, QStringLiteral("9"), QString(), QString()); }

bool SiteAppointmentByDoctor = false;
