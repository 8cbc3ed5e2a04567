/*
 * Fills two read-only grids with a patient's payments and pending charges, and checks an
 * operator's badge number and password. The constructors build empty windows; a load method,
 * called afterwards with the patient's id, runs one query and writes its rows plus a total line
 * through the shared grid helpers. The loads and the badge look-up all borrow dm().qryGeneral, so
 * each closes it before setting new SQL and again once its values are taken. A passed check leaves
 * the operator's number in the global VerifiedOperatorId and accepts the dialog.
 */
#include "accounts/prepaydialogs.h"

#include "foundation/db/datamodule.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/ui/messages.h"
#include "foundation/userpassword.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// btnOKClick sets it just before accept(). A failed or cancelled check leaves the earlier number
// standing, so read it only after the dialog was accepted.
int VerifiedOperatorId = 0;

namespace {

// A read-only grid with a footer row: `sumColumn` is added up, `footerColumn` says "合计".
QTableWidget* makeGrid(QWidget* owner, const QStringList& captions) {
    // One column per caption and no rows yet. Cells are later placed by position, so the captions
    // must stand in the same order as the field list given to fillGrid. The owner widget deletes
    // the grid.
    auto* g = new QTableWidget(0, captions.size(), owner);
    g->setObjectName(QStringLiteral("DBGrid1"));
    g->setHorizontalHeaderLabels(captions);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->hide();
    return g;
}

// Expects q open on its first row and reads it to the end; the caller closes it. Both column
// numbers are zero-based positions in `fields`. The footer row is added even when no row came,
// with a zero total.
void fillGrid(QTableWidget* g, DbQuery& q, const QStringList& fields, int footerColumn, const QString& footerText,
              int sumColumn) {
    g->setRowCount(0);
    Money sum;
    for (; !q.Eof(); q.Next()) {
        const int row = g->rowCount();
        g->insertRow(row);
        for (int c = 0; c < fields.size(); ++c) {
            QString text = q.FieldByName(fields[c]).AsString();
            if (c == sumColumn) {
                // The sum takes the amount as parsed from the database text; the two-decimal form
                // is only for the cell.
                const Money m = Money::fromDbText(text);
                sum += m;
                text = m.toString(2);
            }
            g->setItem(row, c, new QTableWidgetItem(text));
        }
    }
    // Taken after the loop, so it is the index behind the last data row: three payments fill rows
    // 0 to 2 and the footer becomes row 3.
    const int footer = g->rowCount();
    g->insertRow(footer);
    g->setItem(footer, footerColumn, new QTableWidgetItem(footerText));
    g->setItem(footer, sumColumn, new QTableWidgetItem(sum.toString(2)));
}

QPushButton* exitButton(QDialog* d) {
    auto* b = new QPushButton(QStringLiteral("退出(&X)"), d);
    b->setObjectName(QStringLiteral("BtnExit"));
    QObject::connect(b, &QPushButton::clicked, d, &QDialog::reject);
    return b;
}

}  // namespace

// A number in the parameter replaces the registration's own validity: with "7" on the 20th,
// registrations dated the 13th or later count, and with "0" those from today on. "N" or a text
// that is no number falls through to the validity rule.
QString PendingRegistrationCondition() {
    const QString days = GetCS(QStringLiteral("SF_MZYJJJKJMHQDJZJETS"), QStringLiteral("N")).trimmed();
    bool ok = false;
    const int n = days.toInt(&ok);
    if (days != QLatin1String("N") && ok)
        return QStringLiteral("to_date(g.GHRQ00, 'YYYYMMDD') >= current_date - %1").arg(n);
    // An empty GHYXTS counts as one day, so such a registration still passes on the day after its
    // date.
    return QStringLiteral("to_date(g.GHRQ00, 'YYYYMMDD') + coalesce(g.GHYXTS, 1) >= current_date");
}

TfrmMZSF_SFYYJS_SHOW00::TfrmMZSF_SFYYJS_SHOW00(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_SFYYJS_SHOW00"));
    setWindowTitle(QStringLiteral("门诊病人交款明细信息"));
    auto* lay = new QVBoxLayout(this);
    DBGrid1 = makeGrid(this, {"流水号", "姓名", "病历号", "交款日期", "交款时间", "支付方式", "金额", "操作员"});
    lay->addWidget(DBGrid1);
    BtnExit = exitButton(this);
    lay->addWidget(BtnExit, 0, Qt::AlignRight);
    resize(760, 420);
}

void TfrmMZSF_SFYYJS_SHOW00::LoadPayments(qint64 patientId) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select a.DJH000, b.BRXM00, b.BRBLH0, a.JFRQ00, a.JFSJ00, a.ZFFSMC, a.JFJE00, a.CZYXM0"
                            " from sf_brjfb0 a join bm_brxxb0 b on b.BRID00 = a.BRID00 where a.BRID00 = :brid"
                            " order by a.jfrq00 desc, a.jfsj00 desc"));
    q.Bind(QStringLiteral("brid"), patientId);
    q.Open();
    // Kept in a variable because the query is closed before the message appears; the shared query
    // is not held open while the box waits.
    const bool none = q.IsEmpty();
    // Position 5 (ZFFSMC) carries the label and position 6 (JFJE00) the total; both shift if the
    // field list changes.
    fillGrid(DBGrid1, q, {"DJH000", "BRXM00", "BRBLH0", "JFRQ00", "JFSJ00", "ZFFSMC", "JFJE00", "CZYXM0"}, 5,
             QStringLiteral("合计:"), 6);
    q.Close();
    if (none) ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统未找到满足条件的病人交款信息！"), IconInformation);
}

TFrmMZSF_DJZMXB::TFrmMZSF_DJZMXB(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("FrmMZSF_DJZMXB"));
    setWindowTitle(QStringLiteral("待记账明细"));
    auto* lay = new QVBoxLayout(this);
    DBGrid1 = makeGrid(this, {"单号", "药品名称", "规格", "金额"});
    lay->addWidget(DBGrid1);
    BtnExit = exitButton(this);
    lay->addWidget(BtnExit, 0, Qt::AlignRight);
    resize(560, 380);
}

void TFrmMZSF_DJZMXB::LoadPendingCharges(qint64 patientId) {
    // The visits whose charges count, as a subselect. Its alias must be "g", which
    // PendingRegistrationCondition relies on. The text goes into the statement at three places,
    // each with the same :brid, so one Bind serves them all.
    const QString visits =
        QStringLiteral("(select g.GHH000 from SF_BRXXB0 g where g.BRID00 = :brid and ") + PendingRegistrationCondition() + u')';
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // Three sources in one list: prescription lines, one summed decoction fee, and the rows of
    // VW_SF_YJYW00. Each prescription line is rounded by itself, 1.236 times 3 giving 3.71, so the
    // total adds rounded amounts. The HAVING is needed because a sum without GROUP BY returns a
    // row even when nothing matched.
    q.SetSql(QStringLiteral(
                 "select * from ("
                 " select m.CFLSH0::text as CFLSH0, m.YPMC00, m.YPGG00, m.LSDJ00, m.YPZSL0, round(m.LSDJ00 * m.YPZSL0, 2) as ZFJE00"
                 "   from yf_mzcfmx m join yf_mzcf00 c on c.CFLSH0 = m.CFLSH0"
                 "  where c.BCCFH0 is null and c.CFZT00 = '0' and coalesce(m.SFZBY0, 'N') <> 'Y' and c.GHH000 in %1"
                 " union all"
                 " select '', '中药待煎费', '', 0, 0, sum(c.ZYDJFY) from VW_SF_YFMZCF c"
                 "  where c.BCCFH0 is null and c.CFZT00 = '0' and c.GHH000 in %1 having coalesce(sum(c.ZYDJFY), 0) <> 0"
                 " union all"
                 " select y.YJDJH0::text, y.ZLXMJC, '', 0, 1, y.ZJE000 from VW_SF_YJYW00 y"
                 "  where y.CXDJH0 is null and y.SFDJH0 = 0 and y.XMZT00 = '1' and y.GHH000 in %1) t")
                 .arg(visits));
    q.Bind(QStringLiteral("brid"), patientId);
    q.Open();
    fillGrid(DBGrid1, q, {"CFLSH0", "YPMC00", "YPGG00", "ZFJE00"}, 0, QStringLiteral("合计"), 3);
    q.Close();
}

TfrmMZSF_MMHD::TfrmMZSF_MMHD(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_MMHD"));
    setWindowTitle(QStringLiteral("密码核对"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("请输入有效的胸卡号与口令"), this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("胸卡号"), this), 1, 0);
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    grid->addWidget(edtUser, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("口  令"), this), 2, 0);
    edtPasswd = new QLineEdit(this);
    edtPasswd->setObjectName(QStringLiteral("edtPasswd"));
    edtPasswd->setEchoMode(QLineEdit::Password);
    grid->addWidget(edtPasswd, 2, 1);
    btnOK = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    grid->addWidget(btnOK, 3, 0);
    grid->addWidget(btnExit, 3, 1);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_MMHD::btnOKClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    edtUser->installEventFilter(this);
    edtPasswd->installEventFilter(this);
}

// Done at each showing, so a dialog used again also starts in the badge field.
void TfrmMZSF_MMHD::showEvent(QShowEvent* e) {
    TfrmRootModel::showEvent(e);
    edtUser->setFocus();
}

// Enter and the arrows walk through the fields. The key is swallowed, as QDialog would otherwise
// take Enter as a click on its default button; from the password field Enter thus moves on and
// does not submit yet.
bool TfrmMZSF_MMHD::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == edtUser || watched == edtPasswd)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        if (key == Qt::Key_Up) {
            focusPreviousChild();
            return true;
        }
    }
    return TfrmRootModel::eventFilter(watched, event);
}

// Two steps: the badge gives the employee number, then VerifyUserPassword must return that same
// number. An unknown badge and a wrong password get different messages.
void TfrmMZSF_MMHD::btnOKClick() {
    const QString badge = edtUser->text().trimmed();
    if (badge.isEmpty()) {
        ShowErrorBox(QStringLiteral("请输入用户名（胸卡号）！"));
        return;
    }
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // the stored badge is compared upper-cased; the typed one as typed
    q.SetSql(QStringLiteral("select YGBH00, ZWXM00 from BM_YGBM00 where upper(XKH000) = :badge"));
    q.Bind(QStringLiteral("badge"), badge);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        ShowErrorBox(QStringLiteral("胸卡号错误，请重新输入"));
        edtUser->setFocus();
        edtUser->selectAll();
        return;
    }
    // Copied out before the close, since the field can't be read from a closed query.
    const int operatorNo = q.FieldByName(QStringLiteral("YGBH00")).AsInteger();
    q.Close();
    // The password check gets a query object of its own and leaves the shared one alone.
    DbQuery check(&dm().DBHis);
    if (VerifyUserPassword(check, LoginSession.SystemCode, badge, edtPasswd->text().trimmed()) == operatorNo) {
        VerifiedOperatorId = operatorNo;
        accept();
        return;
    }
    // Only the password is emptied; the badge stays for another try.
    ShowErrorBox(QStringLiteral("密码错误!"));
    edtPasswd->clear();
    edtPasswd->setFocus();
}
