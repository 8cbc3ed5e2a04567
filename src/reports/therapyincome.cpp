/*
 * Shows the therapy income per department from the figures kept in SF_ZYTSLF, and has the server
 * compute them on request. The query button leads to Compute, which looks for kept figures, asks
 * before replacing them, runs the procedure in its own transaction and then calls RunQuery for the
 * list declared in therapyDeclaration. The radio buttons choose which side is computed and how the
 * list print lies; the list itself shows both sides. BranchValue and Period feed the computation
 * and the list alike, so both speak of the same hospital and dates.
 */
#include "reports/therapyincome.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString kTherapyMoney = QStringLiteral("#,##0.00");

// Pixels for a column of that many characters: 20 give 148, 10 give 78.
int therapyWidth(int characters) { return characters * 7 + 8; }

// The computation stores under this value and the list filters on it, so both must keep using the
// same trimmed form.
QString therapyHospital(const ReportWindow& w) { return w.BranchValue().trimmed(); }
}  // namespace

// Called while the base class is still being constructed, when no member of `self` is set yet. Its
// members may therefore be read only inside the lambdas, which run later.
TReportSpec therapyDeclaration(TFrmMZSF_ZYTSSRBB* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("FrmMZSF_ZYTSSRBB");
    s.caption = QStringLiteral("中医特殊收入报表");
    s.rule = TPeriodRule::C;
    s.cutoffKind = QStringLiteral("1");
    s.otherwise = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("统计日期:");
    s.branchAll = QStringLiteral("全部");
    s.branchCaption = QStringLiteral("分院：");
    s.orientation = false;
    s.columns = {{QStringLiteral("YYMC00"), QStringLiteral("医院"), therapyWidth(20)},
                 {QStringLiteral("KSMC00"), QStringLiteral("科室"), therapyWidth(20)},
                 {QStringLiteral("KDJE00"), QStringLiteral("开单金额"), therapyWidth(10), kTherapyMoney},
                 {QStringLiteral("ZXJE00"), QStringLiteral("执行金额"), therapyWidth(10), kTherapyMoney}};
    // what is kept for exactly this period and hospital, both columns
    s.list = [self](const ReportWindow& w) {
        const TReportPeriod p = w.Period();
        return TReportSql{QStringLiteral("select cast(:yymc as varchar(60)) as YYMC00, KSMC00,"
                                         " sum(case when KDZXBZ = '0' then HJJE00 else 0 end) as KDJE00,"
                                         " sum(case when KDZXBZ = '1' then HJJE00 else 0 end) as ZXJE00"
                                         " from SF_ZYTSLF where KSRQ00 = :ksrq and JZRQ00 = :jzrq and YYID00 = :yyid"
                                         " group by KSBH00, KSMC00 order by KSMC00"),
                          {{QStringLiteral("yymc"), self->HospitalText()},
                           {QStringLiteral("ksrq"), p.fromDate},
                           {QStringLiteral("jzrq"), p.toDate},
                           {QStringLiteral("yyid"), therapyHospital(w)}}};
    };
    s.listTitle = [](const ReportWindow& w) { return LoginSession.HospitalShortName + w.Spec().caption; };
    s.listLabels = [self](const ReportWindow& w, TGridReportHost& host) {
        ReportForm& f = host.Report;
        // by ordering department the page lies across (the operator's width and length exchanged),
        // by executing department it stands upright
        f.landscape = self->rbKD->isChecked();
        // A QFrame has no text of its own, so the text travels in a dynamic property of P_TS.
        host.SetCaption(QStringLiteral("qrlbHJ"), self->P_TS->property("text").toString());
        // Blank captions alone would leave the items their space, so the width goes to 0 too; a
        // form without these items is accepted.
        for (const char* name : {"lblSFY", "lblFHY"}) {
            host.SetCaption(QLatin1String(name), QString());
            if (ReportItem* item = f.item(QLatin1String(name))) item->rect.setWidth(0);
        }
        host.SetCaption(QStringLiteral("QRLabel10"), QString());
        host.SetCaption(QStringLiteral("QRLabel9"), QStringLiteral("制单：         出纳：          会计：      \t复核:"));
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + w.edFromDate->date().toString(QStringLiteral("yyyy-MM-dd")) +
                                                     QStringLiteral(" 至 ") + w.edToDate->date().toString(QStringLiteral("yyyy-MM-dd")));
    };
    s.specialTitle = [self](const ReportWindow&) { return self->HospitalText() + QStringLiteral("各科中医特色收入报表"); };
    s.specialPeriod = [](const ReportWindow& w) {
        return QStringLiteral("统计时间:") + w.edFromDate->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") +
               w.edToDate->date().toString(QStringLiteral("yyyy-MM-dd"));
    };
    s.specialNote = [](const ReportWindow&) {
        return QStringLiteral("制单：         出纳：          会计：      \t复核:           ") + LoginSession.OperatorName +
               QStringLiteral("   打印时间:") + AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    };
    return s;
}

TFrmMZSF_ZYTSSRBB::TFrmMZSF_ZYTSSRBB(QMdiArea* area) : ReportWindow(therapyDeclaration(this), area) {
    // Radio buttons with the same parent exclude each other, so checking rbKD here makes ModeFlag
    // start at "0".
    rbKD = new QRadioButton(QStringLiteral("按开单"), this);
    rbKD->setObjectName(QStringLiteral("rbKD"));
    rbKD->setChecked(true);
    rbZX = new QRadioButton(QStringLiteral("按执行"), this);
    rbZX->setObjectName(QStringLiteral("rbZX"));
    ExtraRow()->addWidget(rbKD);
    ExtraRow()->addWidget(rbZX);
    ExtraRow()->addStretch();
    P_TS = new QFrame(this);
    P_TS->setObjectName(QStringLiteral("P_TS"));
    P_TS->setFrameShape(QFrame::NoFrame);
    P_TS->setProperty("text", QString());
    P_TS->setFixedHeight(8);
    BottomRow()->addWidget(P_TS, 1);
    // a changed date leaves the result open; its prints go off
    for (QDateEdit* d : {edFromDate, edToDate}) {
        // The base's handlers on this window must go before the new one is connected; the other
        // way round this call would remove the new one as well.
        disconnect(d, &QDateEdit::dateChanged, this, nullptr);
        connect(d, &QDateEdit::dateChanged, this, [this] {
            BtnPrint->setEnabled(false);
            BtnTSDY->setEnabled(false);
        });
    }
    // The null receiver drops every connection of the click, so a click starts Compute alone and
    // the list is not run twice.
    disconnect(BtnQuery, &QPushButton::clicked, nullptr, nullptr);
    connect(BtnQuery, &QPushButton::clicked, this, [this] { Compute(); });
}

QString TFrmMZSF_ZYTSSRBB::ModeFlag() const { return rbZX->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

QString TFrmMZSF_ZYTSSRBB::HospitalText() const {
    return BranchValue() == u"0" ? LoginSession.HospitalShortName + QStringLiteral("(全部)") : edYYJC00->currentText().trimmed();
}

// A failure at any step returns before RunQuery, so no list is read after an error. computed_ is
// cleared first, so it cannot keep the answer of an earlier run.
void TFrmMZSF_ZYTSSRBB::Compute() {
    computed_ = false;
    const TReportPeriod p = Period();
    const QString hospital = therapyHospital(*this);
    bool kept = false;
    try {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select count(*) from SF_ZYTSLF where jzrq00>=:ls_JZRQ00 and KDZXBZ=:ls_KDZXBZ and YYID00=:ls_YYID00"));
            q.Bind(QStringLiteral("ls_JZRQ00"), p.toDate);
            q.Bind(QStringLiteral("ls_KDZXBZ"), ModeFlag());
            q.Bind(QStringLiteral("ls_YYID00"), hospital);
            q.Open();
            kept = q.Field(0).AsInteger() > 0;
            q.Close();
        });
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询统计记录失败!"), e.message());
        return;
    }
    // The question comes only when figures were found. Answering no skips the computation but
    // still reaches RunQuery, which lists what is stored.
    const bool compute = !kept || AskYesNo(QStringLiteral("已存在统计记录，是否重新统计?"), QStringLiteral("确认"));
    if (compute) {
        // the month's delete and the new figures are one unit, under the server's lock of the month
        try {
            StoredProc proc(QStringLiteral("SP_SF_ZYTSSR_TJ0000"));
            proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
                .In(QStringLiteral("AS_JSRQ00"), p.toDate)
                .In(QStringLiteral("AS_YYID00"), hospital)
                .In(QStringLiteral("AS_KDZXBZ"), ModeFlag())
                .In(QStringLiteral("AS_CXTJ00"), kept ? QStringLiteral("1") : QStringLiteral("0"))
                .Messages();
            dm().ExecProc(proc);
            // The procedure can report failure without an exception, so this path needs its own
            // rollback beside the one in the catch.
            if (proc.Failed()) {
                RollBackQuietly();
                ShowDetailMessage(QStringLiteral("操作失败"), proc.YHMSG0(), proc.SYSMSG());
                return;
            }
            // The commit precedes the list, so the figures stay stored even if the list then
            // fails. computed_ is set after it, because a database error here still leads to the
            // rollback.
            ExecSql(QStringLiteral("Commit"));
            computed_ = true;
        } catch (const EDatabaseError& e) {
            RollBackQuietly();
            ShowDbError(QStringLiteral("错误"), QStringLiteral("中医特色疗法收入统计失败!"), e.message());
            return;
        }
    }
    RunQuery();
}

KAVREL_REGISTER_WINDOW(TFrmMZSF_ZYTSSRBB, [](const TWindowRequest&) {
    auto* w = new TFrmMZSF_ZYTSSRBB;
    w->SetUpDefaults();
    return static_cast<QWidget*>(w);
});
