// The visit-card statistics: the card-business list, the cards sold per cashier and the card
// business per cashier, each one statement over the card-business journal with its values bound.
#include "cards/cardcheck.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/parametercache.h"
#include "reports/cashierreports.h"
#include "shell/windowregistry.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QString ckShortName() { return LoginSession.HospitalShortName.trimmed(); }

// The period and the operator name of the three windows: " and ..." on the journal's columns.
QString ckPeriodAndOperator(const ReportWindow& w, const QString& alias, const QString& nameColumn, DbBinds& binds) {
    // Builds the condition text and adds its values to the caller's bind list in one go. The
    // caller must therefore put the text into the statement that runs with that same list, or
    // placeholders and values no longer match.
    const TReportPeriod p = w.Period();
    // The row comparison cuts only the first and last day by time. With a period from day 1 08:00
    // to day 3 12:00, a record on day 2 at 23:00 passes on its date alone, while one on day 3 at
    // 13:00 fails. The plain date range excludes nothing more than that. `arg` replaces every %1
    // with the alias.
    QString sql = QStringLiteral(" %1.CZRQ00 between :ksrq and :jsrq and (%1.CZRQ00, %1.CZSJ00) between (:ksrq, :kssj) and (:jsrq, :jssj)")
                      .arg(alias);
    // Each name is bound once although ksrq and jsrq occur twice in the text; the values go by
    // name, not by position.
    binds << qMakePair(QStringLiteral("ksrq"), QVariant(p.fromDate)) << qMakePair(QStringLiteral("jsrq"), QVariant(p.toDate))
          << qMakePair(QStringLiteral("kssj"), QVariant(p.fromTime)) << qMakePair(QStringLiteral("jssj"), QVariant(p.toTime));
    const QString op = w.OperatorText().trimmed();
    // A blank operator adds neither condition nor bind, so the list covers all operators.
    // Otherwise the name must equal the column exactly, apart from outer blanks in the typed text.
    if (!op.isEmpty()) {
        sql += QStringLiteral(" and %1 = :czy").arg(nameColumn);
        binds << qMakePair(QStringLiteral("czy"), QVariant(op));
    }
    return sql;
}

// What the three share: the group "统计条件(&S)", the operator look-up, the buttons and the list label.
TReportSpec ckReport(const QString& objectName, const QString& caption, const QString& pickerCaption) {
    // Callers take this as a base and then set grid name, columns and statement. Whatever they
    // assign afterwards replaces the value set here, as the card-business list does with its list
    // title.
    TReportSpec s;
    s.objectName = objectName;
    s.caption = caption;
    s.rule = TPeriodRule::S;
    s.periodGroup = QStringLiteral("统计条件(&S)");
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = pickerCaption;
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.specialName = QStringLiteral("btnTSPrint");
    // The caption is captured by value because the title functions outlive this call. The
    // hospital's short name is read each time a title is asked for, not when the spec is built.
    s.listTitle = [caption](const ReportWindow&) { return ckShortName() + caption; };
    s.specialTitle = [caption](const ReportWindow&) { return ckShortName() + caption; };
    return s;
}

// The grid print's caption, and the list label over the grid.
void ckSetUp(ReportWindow& w, QVBoxLayout* rows) {
    w.BtnTSDY->setText(QStringLiteral("特殊打印(&V)"));
    // indexOf gives -1 when the grid is not directly in this layout. The label then goes to the
    // top, where a negative index would make Qt append it at the end.
    rows->insertWidget(std::max(0, rows->indexOf(w.grid)), new QLabel(QStringLiteral("统计信息列表:"), &w));
}

// Applies the defaults once the window's constructor has finished, so the extra edits a window
// makes for itself already exist by then.
QWidget* ckOpen(ReportWindow* w) {
    w->SetUpDefaults();
    return w;
}
}  // namespace

// ---------------------------------------------------------------- the card-business list

TReportSpec cardBusinessReport(TfrmMZSF_CardTJ* self) {
    // `self` is still under construction when this runs, as the spec is an argument to its base
    // constructor. It may only be captured here; its edits are read later, when the list function
    // is called.
    TReportSpec s = ckReport(QStringLiteral("frmMZSF_CardTJ"), QStringLiteral("就诊卡业务信息统计"), QStringLiteral("操 作 员"));
    s.gridName = QStringLiteral("DBGridEh1");
    // The footer row shows the word "合计:" under the card number, the number of records under the
    // card face number and the sum of the amounts under FSJE00.
    s.columns = {{QStringLiteral("ICKH00"), QStringLiteral("就诊卡号"), 110, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计:")},
                 {QStringLiteral("KMH000"), QStringLiteral("卡面号"), 100, {}, true, TColumnFooter::fvCount},
                 {QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 90},
                 {QStringLiteral("XM0000"), QStringLiteral("姓名"), 70},
                 {QStringLiteral("CZRQ00"), QStringLiteral("操作日期"), 70},
                 {QStringLiteral("CZSJ00"), QStringLiteral("操作时间"), 70},
                 {QStringLiteral("ZWXM00"), QStringLiteral("操作员"), 70},
                 {QStringLiteral("FSJE00"), QStringLiteral("金额"), 70, {}, true, TColumnFooter::fvSum},
                 {QStringLiteral("YWCZBZ"), QStringLiteral("操作类别"), 80}};
    s.list = [self](const ReportWindow& w) {
        TReportSql r;
        // Returns before the other filters as well: operator, kind, fee type and card type are
        // ignored for a card read, and so is the site's sort order.
        if (self->readRun_) {
            // a card read: every record of that card, whatever the period
            r.sql = QStringLiteral("select * from VW_SF_ICYWLS where ickh00 = :ickh00");
            r.binds.append({QStringLiteral("ickh00"), self->card_});
            return r;
        }
        r.sql = QStringLiteral("select * from VW_SF_ICYWLS a where") + ckPeriodAndOperator(w, QStringLiteral("a"), QStringLiteral("a.ZWXM00"), r.binds);
        // the kind as the combo shows it, unchanged (a trailing blank included)
        const QString kind = self->edCZLB00->currentText();
        // Only the blank test trims. The combo is editable, so text typed by hand is also compared
        // exactly as it stands, and clearing it lists all kinds.
        if (!kind.trimmed().isEmpty()) {
            r.sql += QStringLiteral(" and a.YWCZBZ = :ywczbz");
            r.binds.append({QStringLiteral("ywczbz"), kind});
        }
        // Index 1 is the number because FBBH00 is the second AddField of this look-up; reordering
        // those calls means changing the index here. Without a second selected value no condition
        // is added, and a value that is not a number would be compared as 0.
        if (!self->InputED_FBBH->text().trimmed().isEmpty() && self->InputED_FBBH->SelectedValues().size() > 1) {
            r.sql += QStringLiteral(" and a.FBBH00 = :fbbh00");
            r.binds.append({QStringLiteral("fbbh00"), self->InputED_FBBH->SelectedValues().value(1).trimmed().toLongLong()});
        }
        const QString kl = self->CardKindValue();
        if (!kl.isEmpty()) {
            r.sql += QStringLiteral(" and a.KLDH00 = :kldh00");
            r.binds.append({QStringLiteral("kldh00"), kl});
        }
        // Newest first applies only when the configured site code is set and equals the login's
        // hospital id. Elsewhere the statement has no "order by", so the row order is up to the
        // database.
        const QString site = GetCS(QStringLiteral("CardListNewestFirstSiteCode"), QString()).trimmed();
        if (!site.isEmpty() && site == LoginSession.DeptHospitalId.trimmed())
            r.sql += QStringLiteral(" order by a.CZRQ00 desc, a.CZSJ00 desc");
        return r;
    };
    // Replaces the shared list title with one ending in "表"; the special print keeps the shared
    // title without it.
    s.listTitle = [](const ReportWindow&) { return ckShortName() + QStringLiteral("就诊卡业务信息统计表"); };
    return s;
}

TfrmMZSF_CardTJ::TfrmMZSF_CardTJ(QMdiArea* area) : ReportWindow(cardBusinessReport(this), area) {
    ckSetUp(*this, TopRows());
    edCZLB00 = new TExpandComboBox(this);
    edCZLB00->setObjectName(QStringLiteral("edCZLB00"));
    edCZLB00->setEditable(true);
    edCZLB00->setInsertPolicy(QComboBox::NoInsert);
    // "外院卡登记 " ends in a blank on purpose of the comparison: the text goes into the statement
    // unchanged, so trimming it here would change which records match.
    edCZLB00->addItems({QStringLiteral("售病人卡"), QStringLiteral("售员工卡"), QStringLiteral("挂失"), QStringLiteral("作废"),
                        QStringLiteral("退卡"), QStringLiteral("换卡退卡"), QStringLiteral("取消挂失"), QStringLiteral("入库"),
                        QStringLiteral("重制空白卡"), QStringLiteral("医保卡登记"), QStringLiteral("外院卡登记 "),
                        QStringLiteral("失效卡回收")});
    // Preselects "售病人卡", which makes the kind condition part of the list until the text is changed
    // or cleared.
    edCZLB00->setCurrentIndex(0);

    InputED_FBBH = new TInputEditBDE(this);
    InputED_FBBH->setObjectName(QStringLiteral("InputED_FBBH"));
    {
        TQueryOption& o = InputED_FBBH->QueryOption();
        o.TableName = QStringLiteral("BM_BRFBB0");
        // The order of these fields matters: the name comes first because the event filter writes
        // value 0 into the edit, and the number second because the list binds value 1.
        o.AddField(QStringLiteral("FBMC00"), QStringLiteral("费别名称"), 100);
        o.AddField(QStringLiteral("FBBH00"), QStringLiteral("编号"), 40, false);
        o.AddField(QStringLiteral("PY0000"), QStringLiteral("拼音"), 60);
        o.AddField(QStringLiteral("WB0000"), QStringLiteral("五笔"), 60);
        o.InputFieldBM = QStringLiteral("FBBH00");
        o.InputFieldMC = QStringLiteral("FBMC00");
        o.InputFieldPYM = QStringLiteral("PY0000");
        o.InputFieldWBM = QStringLiteral("WB0000");
        InputED_FBBH->setOrderField(QStringLiteral("XH0000"));
        InputED_FBBH->setInputFieldIndex(svPYM);
        InputED_FBBH->setDataBaseName(QStringLiteral("His_DB"));
    }
    InputED_KLDM = new TInputEditBDE(this);
    InputED_KLDM->setObjectName(QStringLiteral("InputED_KLDM"));
    {
        TQueryOption& o = InputED_KLDM->QueryOption();
        o.TableName = QStringLiteral("IC_KLDM00");
        o.RecordNumber = 100;
        // Same order as in the fee type look-up: name at 0 for the edit's text, code at 1 for
        // CardKindValue.
        o.AddField(QStringLiteral("KLWBMC"), QStringLiteral("名称"), 120);
        o.AddField(QStringLiteral("KLDH00"), QStringLiteral("代号"), 60, false);
        o.InputFieldBM = QStringLiteral("KLDH00");
        o.InputFieldMC = QStringLiteral("KLWBMC");
        // The pinyin and wubi fields both point to the name column, so no separate spelling
        // columns are read for card types.
        o.InputFieldPYM = QStringLiteral("KLWBMC");
        o.InputFieldWBM = QStringLiteral("KLWBMC");
        InputED_KLDM->setOrderField(QStringLiteral("KLWBMC"));
        InputED_KLDM->setInputFieldIndex(svMC);
        InputED_KLDM->setDataBaseName(QStringLiteral("His_DB"));
    }
    BitBtn1 = new QPushButton(QStringLiteral("读卡(&R)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Click focus keeps the button out of the Tab chain, so Enter in the last edit does not land
    // on it.
    BitBtn1->setFocusPolicy(Qt::ClickFocus);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ReadCard(); });
    ExtraRow()->addWidget(new QLabel(QStringLiteral("操作类别"), this));
    ExtraRow()->addWidget(edCZLB00);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("费 别"), this));
    ExtraRow()->addWidget(InputED_FBBH);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("卡类型"), this));
    ExtraRow()->addWidget(InputED_KLDM);
    ExtraRow()->addWidget(BitBtn1);
    ExtraRow()->addStretch();
    // The casts give the differing edit types one common type for the loop's list. The same six
    // edits are named in eventFilter; an edit added to one place needs adding to the other.
    for (QWidget* e : {static_cast<QWidget*>(edFromDate), static_cast<QWidget*>(edToDate), static_cast<QWidget*>(picker),
                       static_cast<QWidget*>(edCZLB00), static_cast<QWidget*>(InputED_FBBH), static_cast<QWidget*>(InputED_KLDM)})
        e->installEventFilter(this);
}

// The card type's code for the list's condition, or empty for no condition: when the text is
// blank, when no code is selected, or when the code is "ALL" in any letter case.
QString TfrmMZSF_CardTJ::CardKindValue() const {
    if (InputED_KLDM->text().trimmed().isEmpty() || InputED_KLDM->SelectedValues().size() < 2) return {};
    const QString code = InputED_KLDM->SelectedValues().value(1);
    if (code.trimmed().compare(QStringLiteral("ALL"), Qt::CaseInsensitive) == 0) return {};
    // Pads the code with blanks to 20 characters, so a two-character code gets 18 blanks behind
    // it. A longer code is kept whole.
    return code.leftJustified(20, u' ');
}

bool TfrmMZSF_CardTJ::eventFilter(QObject* watched, QEvent* event) {
    const QList<QObject*> mine = {edFromDate, edToDate, picker, edCZLB00, InputED_FBBH, InputED_KLDM};
    // Leaves the event to the frame while the last look-up does not exist yet, and for objects
    // other than these six edits.
    if (!InputED_KLDM || !mine.contains(watched)) return ReportWindow::eventFilter(watched, event);
    // Null for the date edits and the kind combo, so the look-up steps below skip them while Enter
    // still moves on from them.
    auto* lookup = qobject_cast<TInputEditBDE*>(watched);
    // Happens when focus leaves any of the three look-ups, not just the operator's. A blank
    // operator text stays blank, even if an earlier pick is still held.
    if (event->type() == QEvent::FocusOut && lookup && !picker->text().trimmed().isEmpty() && !picker->SelectedValues().isEmpty())
        picker->setText(picker->SelectedValues().first());  // the operator's picked name
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // While a look-up's list is open, Enter is passed on to the look-up instead of moving the
        // focus.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(lookup && lookup->Popup() && lookup->Popup()->isVisible())) {
            if ((lookup == InputED_FBBH || lookup == InputED_KLDM) && !lookup->SelectedValues().isEmpty())
                lookup->setText(lookup->SelectedValues().first());
            // Returning true after the move keeps the edit itself from seeing the Enter key.
            focusNextChild();
            return true;
        }
    }
    return ReportWindow::eventFilter(watched, event);
}

void TfrmMZSF_CardTJ::ReadCard() {
    QString no;
    const QString card = ReadCardChecked(QStringLiteral("1"), no);
    // a card refused or unread lists nothing (the routine has said why)
    card_ = card;
    // Card and flag must be set before RunQuery, since the list function reads both while the
    // statement is built. `Back` clears the flag on every way out, an exception included, so the
    // next ordinary run uses the period and filters again; the card number left in card_ is then
    // ignored.
    readRun_ = true;
    struct Back {
        bool& flag;
        ~Back() { flag = false; }
    } back{readRun_};
    RunQuery();
}

// ---------------------------------------------------------------- cards sold per cashier

namespace {
// One row per cashier from the sale records (YWCZ00 '1'). Grouping by staff number as well as name
// keeps two cashiers of the same name apart.
TReportSpec cardSalesPerCashierReport() {
    TReportSpec s = ckReport(QStringLiteral("frmMZSF_ICKH00_HZTJ00"), QStringLiteral("门诊就诊卡汇总统计"), QStringLiteral("操作员"));
    s.gridName = QStringLiteral("DBGrid1");
    s.columns = {{QStringLiteral("ZWXM00"), QStringLiteral("收费员"), 100, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计")},
                 {QStringLiteral("MFZS00"), QStringLiteral("免费卡(张数)"), 90, {}, true, TColumnFooter::fvSum},
                 {QStringLiteral("SFZS00"), QStringLiteral("收费卡(张数)"), 90, {}, true, TColumnFooter::fvSum},
                 {QStringLiteral("HJZS00"), QStringLiteral("合计(张数)"), 90, {}, true, TColumnFooter::fvSum},
                 {QStringLiteral("BGKS00"), QStringLiteral("补购卡(张数)"), 90, {}, true, TColumnFooter::fvSum}};
    s.list = [](const ReportWindow& w) {
        TReportSql r;
        // The aliases passed must match the statement below: A is the journal, C the staff table.
        // The left joins keep sales of cards without a patient, which count as sold but never as
        // bought again. The "having" drops a cashier whose cards all begin with "TJ", yet does not
        // take such cards out of the counts: three of them and one other still give a total of 4.
        const QString salesPeriod = ckPeriodAndOperator(w, QStringLiteral("A"), QStringLiteral("C.ZWXM00"), r.binds);
        // a card bought again: its patient's record made at another moment than the sale
        r.sql = QStringLiteral(
                    "select C.ZWXM00, C.YGBH00,"
                    " count(*) filter (where A.FSJE00 = 0) as MFZS00, count(*) filter (where A.FSJE00 <> 0) as SFZS00,"
                    " count(*) as HJZS00,"
                    " count(*) filter (where P.BRID00 is not null and concat(A.CZRQ00, A.CZSJ00) <> concat(P.JKRQ00, P.JKSJ00)) as BGKS00"
                    " from IC_YWLS00 A join BM_YGBM00 C on C.YGBH00 = A.YGBH00"
                    " left join IC_YHXX00 I on I.ICKH00 = A.ICKH00 left join BM_BRXXB0 P on P.BRID00 = I.BRID00"
                    " where A.YWCZ00 = '1' and") +
                salesPeriod +
                QStringLiteral(" group by C.YGBH00, C.ZWXM00"
                               " having count(*) filter (where A.ICKH00 not like 'TJ%') > 0"
                               " order by C.ZWXM00, C.YGBH00");
        return r;
    };
    return s;
}

TReportSpec cardBusinessPerCashierReport() {
    TReportSpec s = ckReport(QStringLiteral("frmMZSF_ICKH00_QKTJ00"), QStringLiteral("门诊就诊卡汇总统计"), QStringLiteral("操作员"));
    s.gridName = QStringLiteral("DBGrid1");
    s.plainGridPrint = true;
    // No footers here, because the total comes as a row of the statement itself.
    s.columns = {{QStringLiteral("SFYXM0"), QStringLiteral("收费员"), 100},
                 {QStringLiteral("SCSL"), QStringLiteral("院内IC卡售出(张数)"), 120},
                 {QStringLiteral("SYBK"), QStringLiteral("医保卡售出(张数)"), 110},
                 {QStringLiteral("HSSL"), QStringLiteral("IC卡回收(张数)"), 100},
                 {QStringLiteral("GSSL"), QStringLiteral("IC卡挂失(张数)"), 100},
                 {QStringLiteral("ZFSL"), QStringLiteral("IC卡作废(张数)"), 100}};
    s.list = [](const ReportWindow& w) {
        TReportSql r;
        // The period text is used in both halves of the union, but its values are bound just once,
        // by name.
        const QString businessPeriod = ckPeriodAndOperator(w, QStringLiteral("A"), QStringLiteral("Y.ZWXM00"), r.binds);
        // Shared by the cashier rows and the total row, so both count by the same rules. A sale on
        // a card whose ICKLB0 is neither '0' nor '2' appears in neither sales column, and a
        // cashier with only such business still gets a row of zeros.
        const QString counts = QStringLiteral(
            " count(*) filter (where I.ICKLB0 = '0' and A.YWCZ00 = '1') as SCSL,"
            " count(*) filter (where I.ICKLB0 = '2' and A.YWCZ00 = '1') as SYBK,"
            " count(*) filter (where A.YWCZ00 in ('5', 'C', 'D')) as HSSL,"
            " count(*) filter (where A.YWCZ00 = '3') as GSSL, count(*) filter (where A.YWCZ00 = '4') as ZFSL");
        // The inner join on IC_YHXX00 leaves out business on cards that have no record there,
        // unlike the sales statistics, which keep them.
        const QString businessFrom = QStringLiteral(" from IC_YWLS00 A join BM_YGBM00 Y on Y.YGBH00 = A.YGBH00"
                                                    " join IC_YHXX00 I on I.ICKH00 = A.ICKH00 where") + businessPeriod;
        // K is 0 for cashiers and 1 for the total. Rows are grouped by name alone, so cashiers
        // sharing a name fall into one row.
        r.sql = QStringLiteral("select SFYXM0, SCSL, SYBK, HSSL, GSSL, ZFSL from (select 0 as K, Y.ZWXM00 as SFYXM0,") + counts +
                businessFrom + QStringLiteral(" group by Y.ZWXM00");
        // the total only over all operators
        if (w.OperatorText().trimmed().isEmpty())
            r.sql += QStringLiteral(" union all select 1, '合  计',") + counts + businessFrom;
        // Sorting by K first keeps the total last however its caption would sort among the names.
        // Having no "group by", the total half yields a row even when nothing matches, so an empty
        // period shows one line of zeros.
        r.sql += QStringLiteral(") t order by K, SFYXM0");
        return r;
    };
    // Relabels one caption of the list print and blanks two others.
    s.listLabels = [](const ReportWindow&, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("QRLabel9"), QStringLiteral("打 印 人："));
        host.SetCaption(QStringLiteral("QRLabel10"), QString());
        host.SetCaption(QStringLiteral("lblFHY"), QString());
    };
    // Operator and date are read when the note is asked for, so a window left open overnight
    // prints the new day's date.
    s.specialNote = [](const ReportWindow&) {
        return QStringLiteral("打 印 人: ") + LoginSession.OperatorName + QStringLiteral("   打印时间:") +
               AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    };
    return s;
}
}  // namespace

// Needs no `this` for its spec, unlike the card-business list: period and operator, both read from
// the frame, are its only filters.
TfrmMZSF_ICKH00_HZTJ00::TfrmMZSF_ICKH00_HZTJ00(QMdiArea* area) : ReportWindow(cardSalesPerCashierReport(), area) {
    ckSetUp(*this, TopRows());
}

TfrmMZSF_ICKH00_QKTJ00::TfrmMZSF_ICKH00_QKTJ00(QMdiArea* area) : ReportWindow(cardBusinessPerCashierReport(), area) {
    ckSetUp(*this, TopRows());
}

// The request's contents are not used. Each opening creates a new window without an MDI area and
// applies its defaults before handing it over.
KAVREL_REGISTER_WINDOW(TfrmMZSF_CardTJ, [](const TWindowRequest&) { return ckOpen(new TfrmMZSF_CardTJ); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_ICKH00_HZTJ00, [](const TWindowRequest&) { return ckOpen(new TfrmMZSF_ICKH00_HZTJ00); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_ICKH00_QKTJ00, [](const TWindowRequest&) { return ckOpen(new TfrmMZSF_ICKH00_QKTJ00); });
