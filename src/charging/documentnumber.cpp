/*
 * Turns document numbers typed by the user into a filled fee-entry window. The dialog takes either
 * a comma-separated list of prescription numbers or one medical-technology order number, and
 * checks it against the database. From the accepted rows it looks up the visit, fills the window
 * from that visit or, without one, from the document itself, and then imports the numbers. The
 * window must have its patient and fee-class fields before the import, because the import reads
 * them. A refusal shows a message and leaves the dialog open for another try.
 */
#include "charging/documentnumber.h"

#include "cards/cardcheck.h"
#include "charging/feeentrywindow.h"
#include "charging/openvisit.h"
#include "foundation/db/datamodule.h"
#include "foundation/text/dates.h"
#include "foundation/ui/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Copies in a single pass, so text put in by a replacement is not searched again. With "12，34" the
// match is at 2, "12," is appended, at becomes 3 and the tail "34" follows. An empty from would
// match without moving at forward and loop forever, hence the early return.
QString ReplaceAllText(const QString& text, const QString& from, const QString& to) {
    if (from.isEmpty()) return text;
    QString out;
    int at = 0;
    for (int i = text.indexOf(from, at); i >= 0; i = text.indexOf(from, at)) {
        out += text.mid(at, i - at) + to;
        at = i + int(from.size());
    }
    return out + text.mid(at);
}

TfrmZYSF_SelectDJH000::TfrmZYSF_SelectDJH000(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmZYSF_SelectDJH000"));
    setWindowTitle(QStringLiteral("选择新的单据号"));
    auto* top = new QVBoxLayout(this);
    auto* radios = new QHBoxLayout;
    rbPrescription = new QRadioButton(QStringLiteral("按处方单号(&F)"), this);
    rbPrescription->setObjectName(QStringLiteral("rbPrescription"));
    rbOrder = new QRadioButton(QStringLiteral("按医技单号(&Y)"), this);
    rbOrder->setObjectName(QStringLiteral("rbOrder"));
    radios->addWidget(rbPrescription);
    radios->addWidget(rbOrder);
    top->addLayout(radios);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("单据号"), this));
    edCFDJH0 = new QLineEdit(this);
    edCFDJH0->setObjectName(QStringLiteral("edCFDJH0"));
    edYJDJH0 = new QLineEdit(this);
    edYJDJH0->setObjectName(QStringLiteral("edYJDJH0"));
    edCFDJH0->setMinimumWidth(240);
    edYJDJH0->setMinimumWidth(240);
    row->addWidget(edCFDJH0);
    row->addWidget(edYJDJH0);
    top->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnConfirm = new QPushButton(QStringLiteral("确定(&Q)"), this);
    BtnConfirm->setObjectName(QStringLiteral("BtnConfirm"));
    BtnConfirm->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnConfirm);
    buttons->addWidget(BtnCancel);
    top->addLayout(buttons);
    // Both edits sit in the same row and just one is visible. The two radio buttons exclude each
    // other, so the toggled signal of rbPrescription alone reports a switch in either direction.
    auto choose = [this] {
        const bool byPrescription = rbPrescription->isChecked();
        edCFDJH0->setVisible(byPrescription);
        edYJDJH0->setVisible(!byPrescription);
        (byPrescription ? edCFDJH0 : edYJDJH0)->setFocus();
    };
    connect(rbPrescription, &QRadioButton::toggled, this, choose);
    rbPrescription->setChecked(true);
    // Sets the first state directly, so that hiding the order edit does not depend on setChecked
    // having emitted a signal.
    choose();
    connect(BtnConfirm, &QPushButton::clicked, this, [this] { BtnConfirmClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

namespace {

// One row of either query, kept as text. An order has no reversal column in its query and leaves
// that field empty.
struct TDocRow {
    QString number, name, regNo, sex, birth, reversal;
};

}  // namespace

void TfrmZYSF_SelectDJH000::BtnConfirmClick() {
    QList<TDocRow> docs;
    QString kind;
    QStringList numbers;
    try {
        DbQuery q(&dm().DBHis);
        if (rbPrescription->isChecked()) {
            const QString entry = edCFDJH0->text();
            if (entry.trimmed().isEmpty()) {
                ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("请输入门诊处方单号!"), IconInformation);
                edCFDJH0->setFocus();
                return;
            }
            // The pieces between commas, trimmed; each must name an open prescription.
            QList<qlonglong> wanted;
            // Chinese input methods produce the full-width comma, so it is turned into the plain
            // one before splitting. "12，,15, 12" gives the pieces 12, empty, 15 and 12, and ends
            // as the list 12, 15.
            for (const QString& piece : ReplaceAllText(entry, QStringLiteral("，"), QStringLiteral(",")).split(u',')) {
                const QString t = piece.trimmed();
                if (t.isEmpty()) continue;
                bool ok = false;
                const qlonglong n = t.toLongLong(&ok);
                if (!ok) {
                    ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("处方单号%1不是有效的处方单号!").arg(t), IconWarning);
                    edCFDJH0->setFocus();
                    return;
                }
                // Duplicates are compared as numbers, so "007" and "7" count as one prescription
                // and are imported once.
                if (!wanted.contains(n)) wanted.append(n);
            }
            // Reached when the entry holds nothing but commas and blanks, which passes the first
            // empty check.
            if (wanted.isEmpty()) {
                ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("请输入门诊处方单号!"), IconInformation);
                edCFDJH0->setFocus();
                return;
            }
            QStringList marks;
            // Builds one placeholder per number, for example ":n0,:n1,:n2" for three, and the loop
            // below binds the same names without the colon.
            for (int i = 0; i < wanted.size(); ++i) marks << QStringLiteral(":n%1").arg(i);
            q.SetSql(QStringLiteral("select CFLSH0, BRXM00, GHH000, XB0000, CSRQ00, BCCFH0 from VW_SF_YFMZCF"
                                     " where CFZT00 = '0' and DJH000 = 0 and CFLSH0 in (%1) order by CFLSH0")
                         .arg(marks.join(u',')));
            for (int i = 0; i < wanted.size(); ++i) q.Bind(QStringLiteral("n%1").arg(i), wanted[i]);
            q.Open();
            // Keyed by number so that the documents can be taken in the order typed, whatever
            // order the query returns.
            QMap<qlonglong, TDocRow> found;
            for (; !q.Eof(); q.Next())
                found.insert(q.Field(0).AsInt64(), {q.Field(0).AsString(), q.Field(1).AsString(), q.Field(2).AsString(),
                                                    q.Field(3).AsString(), q.Field(4).AsString(), q.Field(5).AsString()});
            q.Close();
            if (found.isEmpty()) {
                ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("系统查找不到满足条件的处方信息!"), IconInformation);
                edCFDJH0->setFocus();
                return;
            }
            // A single missing number refuses the whole list. A number that does not exist and one
            // that fails the query's status conditions look the same here: neither has a row.
            for (qlonglong n : wanted) {
                if (!found.contains(n)) {
                    ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("处方单号%1不是未收费的处方,不能记账!").arg(n), IconWarning);
                    edCFDJH0->setFocus();
                    return;
                }
                docs.append(found.value(n));
            }
            for (int i = 0; i < docs.size(); ++i) {
                // The first document is compared with itself, so only the reversal check can
                // refuse it. Comparing neighbours is enough for the whole list: with names A, A, B
                // the third differs from the second and is refused.
                const TDocRow& before = docs[i == 0 ? 0 : i - 1];
                QString refusal;
                if (!docs[i].reversal.trimmed().isEmpty()) refusal = QStringLiteral("该处方是冲销处方,不能直接记账,入口不对!");
                else if (docs[i].name != before.name) refusal = QStringLiteral("不是同一个病人的处方，不能一起记账！");
                else if (docs[i].regNo != before.regNo) refusal = QStringLiteral("不是同一次挂号的处方，不能一起记帐！");
                if (!refusal.isEmpty()) {
                    ShowCaptionedBox(QStringLiteral("信息提示"), refusal, IconWarning);
                    edCFDJH0->setFocus();
                    return;
                }
            }
            kind = QStringLiteral("0");
            for (const TDocRow& d : docs) numbers << d.number;
        } else {
            const QString entry = edYJDJH0->text().trimmed();
            if (entry.isEmpty()) {
                ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("请输入要收费的医技单号!"), IconInformation);
                edYJDJH0->setFocus();
                return;
            }
            bool ok = false;
            const qlonglong n = entry.toLongLong(&ok);
            // Text that is not a number skips the query and leaves docs empty, so it ends in the
            // same message as an order that was not found.
            if (ok) {
                // Only an order still to be charged: not reversed, not billed, still ordered.
                q.SetSql(QStringLiteral("select YJDJH0, BRXM00, GHH000, XB0000, CSRQ00 from VW_SF_YJYW00"
                                        " where YJDJH0 = :n and CXDJH0 is null and SFDJH0 = 0 and XMZT00 = '1'"));
                q.Bind(QStringLiteral("n"), n);
                q.Open();
                for (; !q.Eof(); q.Next())
                    docs.append({q.Field(0).AsString(), q.Field(1).AsString(), q.Field(2).AsString(), q.Field(3).AsString(),
                                 q.Field(4).AsString(), QString()});
                q.Close();
            }
            if (docs.isEmpty()) {
                ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("系统查找不到满足条件的要收费的医技单信息!"), IconInformation);
                edYJDJH0->setFocus();
                return;
            }
            kind = QStringLiteral("1");
            // The query matches a single order number, so further rows would only repeat it.
            numbers << docs.first().number;
        }

        q.SetSql(QStringLiteral("select * from VW_SF_BRGH00 where SFYY00 = 'N' and GHH000 = :g"));
        // For prescriptions any document would do here, since the checks above made the
        // registration number the same in all of them.
        q.Bind(QStringLiteral("g"), docs.last().regNo);
        q.Open();
        const bool visit = !q.IsEmpty();
        // The patient id is read only when there is a row, so the order of the two conditions
        // matters.
        if (visit && !GetPatientCardNo(q.FieldByName(QStringLiteral("BRID00")).AsInt64()).isEmpty()) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人是持卡病人,不能在该处操作,程序入口不对!"), IconInformation);
            return;
        }
        auto* w = new TfrmMZSF_FYXX00_REG000;
        w->SetMode(QStringLiteral("收费登记"));
        auto set = [w](const char* name, const QString& text) { SetFeeEntryField(w, QString::fromLatin1(name), text); };
        const TDocRow& d = docs.last();
        int category = 0;
        // Without a visit the patient is a walk-in: zero ids, self-pay fee class "1", and name,
        // sex and birth date from the document.
        if (!visit) {
            w->VisitId = 0;
            w->PatientId = 0;
            w->InsuranceRegNo = QStringLiteral("0");
            set("edMZH000", QString());
            set("edBRXM00", d.name);
            set("edXB0000", d.sex);
            set("edFBBH00", QStringLiteral("1"));
            set("edFBMC00", QStringLiteral("自费"));
            set("edBRBLH0", QString());
            set("edGHKS00", QString());
            set("edGHLB00", QStringLiteral("未挂号"));
            set("edBRLB00", QStringLiteral("现金结算"));
            set("edCSRQ00", FormatChineseDate(d.birth));
            set("edJZKS00", QString());
            set("edJZYS00", QString());
        } else {
            // Reads the query's current row, so the query has to stay open until the last field is
            // copied.
            auto f = [&q](const char* n) { return q.FieldByName(QString::fromLatin1(n)).AsString(); };
            w->VisitId = f("GHID00").toLongLong();
            w->PatientId = f("BRID00").toLongLong();
            w->InsuranceRegNo = f("YBGHH0");
            set("edMZH000", f("GHH000"));
            set("edBRXM00", f("XM0000"));
            set("edXB0000", f("XB0000"));
            set("edFBBH00", f("FBBH00"));
            set("edFBMC00", f("FBMC00"));
            set("edBRBLH0", f("BRBLH0"));
            set("edGHKS00", f("GHKSMC"));
            set("edGHLB00", f("GHLBMC"));
            set("edBRLB00", f("JFLBMC"));
            set("edJZKS00", f("JZKS00"));
            set("edJZYS00", f("JZYS00"));
            set("edCSRQ00", FormatChineseDate(f("CSRQ00")));
            // Stays 0 for a walk-in, and also when the text is not a number.
            category = f("LBBH00").toInt();
        }
        q.Close();
        w->LoadVisit(category);
        // A name or sex the documents lack is typed here.
        const bool noName = w->Edit(QStringLiteral("edBRXM00"))->text().trimmed().isEmpty();
        auto* sex = w->findChild<QComboBox*>(QStringLiteral("edXB0000"));
        // Sex entry is opened only if the combo box exists and is blank.
        w->OpenNameAndSexEntry(noName, sex && sex->currentText().trimmed().isEmpty());
        // The numbers go in one at a time, in typed order, all with the same kind.
        for (const QString& n : numbers) w->ImportDocument(n, kind);
        w->show();
        accept();
    } catch (const EDatabaseError& e) {
        // A database error skips accept(), so the dialog stays open with the entry intact.
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查找单据失败"), e.message());
    }
}
