/*
 * Carries the railway scheme's catalogue into the hospital database and the hospital's own
 * mappings out to the scheme. A download asks the scheme bridge for its rows, stores them in
 * batches and commits once. An upload records the pending mappings and commits, sends them, then
 * writes the scheme's refusals and acceptances onto those records in a second unit. The bridge
 * keeps the rows to send and the rows received in shared members, so they must be set just before
 * a call and copied out before the next read. The window's buttons start both directions, and its
 * labels show the progress.
 */
#include "insurance/railwaycatalogue.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/hginterface.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString catalogueValue(const TBridgeRow& row, const QString& name) {
    // The first match wins, whatever the case of the column name. A column the scheme did not send
    // reads like a blank one, so callers need one test for both.
    for (const auto& p : row)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) return p.second;
    return {};
}

// A price as the scheme sends it: a number, else 0 (blank or not a number).
QString cataloguePrice(const QString& text) {
    // "12.", ".5" and "-3" pass, while "1,200" and "1e5" become 0. The insert casts the text to
    // numeric, so a single malformed price would otherwise fail its whole batch.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    return number.match(t).hasMatch() && t.size() <= 20 ? t : QStringLiteral("0");
}

// One statement per batch of rows: a download of tens of thousands of rows is a few round trips.
constexpr int kCatalogueBatch = 5000;

void catalogueInsert(bool drugs, const QJsonArray& rows) {
    DbQuery q(&dm().DBHis);
    // The whole batch travels as one JSON parameter and is unfolded into rows by the database.
    // Keys that a row lacks, such as the dosage form or factory of a service item, arrive as null.
    // The field names in the column list after "as r" must match the keys
    // StoreRailwayCatalogueRows writes.
    q.SetSql(QStringLiteral(
        "insert into BM_YBSFXM_GTYB (GXXLH0, SFYP00, XMBH00, XMMC00, XMDJ00, PYSM00, WBSM00, YPDL00, YPDLMC, YPJX00,"
        " SCCJ00, YPGG00, XMDW00, YPYBLB)"
        " select nextval('SQ_BM_YBSFXM_GTYB_GXXLH0'), :SFYP00, r.c, r.n, cast(r.p as numeric), r.py, r.wb, r.t, r.tn, r.jx,"
        " r.cj, r.gg, null, r.lb"
        " from json_to_recordset(cast(:rows as json)) as r(i integer, c text, n text, p text, py text, wb text, t text,"
        " tn text, jx text, cj text, gg text, lb text) order by r.i"));
    q.Bind(QStringLiteral("SFYP00"), drugs ? QStringLiteral("Y") : QStringLiteral("N"));
    q.Bind(QStringLiteral("rows"), QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    // Nothing is committed here: the batch stays part of the caller's unit.
    q.ExecSQL();
}

// A failed unit of the window: undone, and shown as the desk shows a database error.
void catalogueUnitFailed(const EDatabaseError& e) {
    // The transaction is ended before the box opens, so no locks are held while the user reads it.
    RollBackQuietly();
    ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"), e.message());
}

QString tomorrowText() {
    // The day comes from the database server, so a workstation with a wrong clock does not shift
    // it; on 2024-01-31 this gives "2024-02-01".
    return GetServerDateTime().date().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

// Returns how many rows were handed to the database, which can be fewer than were received. The
// caller owns the transaction: it has to commit afterwards, and roll back when a batch throws.
int StoreRailwayCatalogueRows(bool drugs, const QList<TBridgeRow>& rows) {
    const QString code = drugs ? QStringLiteral("medi_code") : QStringLiteral("item_code");
    const QString name = drugs ? QStringLiteral("medi_name") : QStringLiteral("item_name");
    QJsonArray batch;
    int stored = 0;
    for (const TBridgeRow& row : rows) {
        const QString c = catalogueValue(row, code).trimmed(), n = catalogueValue(row, name).trimmed();
        // A row without a code or a name is left out and not counted.
        if (c.isEmpty() || n.isEmpty()) continue;
        QJsonObject o;
        // The position counts kept rows and runs on across batches, so it has no gaps and
        // preserves the order of arrival within each insert.
        o.insert(QStringLiteral("i"), stored);
        o.insert(QStringLiteral("c"), c);
        o.insert(QStringLiteral("n"), n);
        o.insert(QStringLiteral("p"), cataloguePrice(catalogueValue(row, QStringLiteral("price"))));
        o.insert(QStringLiteral("py"), catalogueValue(row, QStringLiteral("code_py")));
        o.insert(QStringLiteral("wb"), catalogueValue(row, QStringLiteral("code_wb")));
        if (drugs) {
            o.insert(QStringLiteral("t"), catalogueValue(row, QStringLiteral("medi_item_type")));
            o.insert(QStringLiteral("tn"), catalogueValue(row, QStringLiteral("medi_item_name")));
            o.insert(QStringLiteral("jx"), catalogueValue(row, QStringLiteral("model_name")));
            o.insert(QStringLiteral("cj"), catalogueValue(row, QStringLiteral("factory")));
            o.insert(QStringLiteral("gg"), catalogueValue(row, QStringLiteral("standard")));
            o.insert(QStringLiteral("lb"), catalogueValue(row, QStringLiteral("staple_flag")));
        } else {
            // The scheme's service rows are given a fixed type and type name, since the type
            // columns are read for drugs alone.
            o.insert(QStringLiteral("t"), QStringLiteral("0"));
            o.insert(QStringLiteral("tn"), QStringLiteral("诊疗项目"));
        }
        batch.append(o);
        ++stored;
        // Of 12000 kept rows, two batches of 5000 go out here and the last 2000 after the loop.
        // When the count is an exact multiple, the remainder is empty and the final insert is
        // skipped.
        if (batch.size() == kCatalogueBatch) {
            catalogueInsert(drugs, batch);
            batch = QJsonArray();
        }
    }
    if (!batch.isEmpty()) catalogueInsert(drugs, batch);
    return stored;
}

int CountPendingRailwayMatches(bool drugs) {
    DbQuery q(&dm().DBHis);
    // The conditions must stay the same as in the select of upload(), which uses this count to
    // decide whether there is anything to send.
    q.SetSql(QStringLiteral("select count(*) from vw_bm_ybsfdy_gtyb where YBZXLB = :zx and FBBH00 = :fb and YBXMBH is not null"
                            " and SFYP00 = :k and UPLOADED = 'N'"));
    q.Bind(QStringLiteral("zx"), QString::fromLatin1(kRailwayMappingCentre));
    q.Bind(QStringLiteral("fb"), kRailwayMappingFeeClass);
    q.Bind(QStringLiteral("k"), drugs ? QStringLiteral("Y") : QStringLiteral("N"));
    q.Open();
    return q.Field(0).AsInteger();
}

Tfrm_gtybdr::Tfrm_gtybdr(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm_gtybdr"));
    setWindowTitle(QStringLiteral("广铁医保数据下载上传"));
    // Each control is created with its page as parent, so Qt destroys it with the page and the
    // window needs no clean-up of its own.
    auto button = [](QWidget* owner, const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, owner);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(260);
        return b;
    };
    auto label = [](QWidget* owner, const char* name, const QString& caption) {
        auto* l = new QLabel(caption, owner);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("下载"));
    PageControl1->addTab(TabSheet2, QStringLiteral("上传"));

    BitBtn1 = button(TabSheet1, "BitBtn1", QStringLiteral("广铁医保诊疗项目下载(&D)"));
    BitBtn3 = button(TabSheet1, "BitBtn3", QStringLiteral("广铁医保药品目录下载(&I)"));
    Label4 = label(TabSheet1, "Label4", QStringLiteral("正在进行广铁医保数据导入,请稍侯..."));
    Label5 = label(TabSheet1, "Label5", QStringLiteral("下载成功..."));
    Label1 = label(TabSheet1, "Label1", QStringLiteral("本次新增记录数："));
    Label2 = label(TabSheet1, "Label2", QStringLiteral("原记录数:"));
    Label3 = label(TabSheet1, "Label3", QStringLiteral("下载后记录数："));
    // The progress and result labels start hidden; download() and upload() show them as their
    // steps are reached.
    Label2->hide();
    Label3->hide();
    Label4->hide();
    Label5->hide();
    auto* g1 = new QGridLayout(TabSheet1);
    g1->addWidget(BitBtn1, 0, 0);
    g1->addWidget(BitBtn3, 1, 0);
    g1->addWidget(Label4, 2, 0);
    g1->addWidget(Label5, 3, 0);
    g1->addWidget(Label1, 4, 0);
    g1->addWidget(Label2, 5, 0);
    g1->addWidget(Label3, 6, 0);
    // The empty last row and column take up the spare space, which keeps the controls together in
    // the top left corner.
    g1->setRowStretch(7, 1);
    g1->setColumnStretch(1, 1);

    BitBtn2 = button(TabSheet2, "BitBtn2", QStringLiteral("广铁（普通）诊疗项目上传(&P)"));
    BitBtn4 = button(TabSheet2, "BitBtn4", QStringLiteral("广铁（普通）药品目录上传(&Y)"));
    BitBtn5 = button(TabSheet2, "BitBtn5", QStringLiteral("广铁（特检）诊疗项目上传(&T)"));
    BitBtn6 = button(TabSheet2, "BitBtn6", QStringLiteral("广铁（特检）药品目录上传(&S)"));
    Label9 = label(TabSheet2, "Label9", QStringLiteral("正在进行广铁医保数据上传,请稍侯..."));
    Label10 = label(TabSheet2, "Label10", QStringLiteral("上传成功..."));
    Label9->hide();
    Label10->hide();
    auto* g2 = new QGridLayout(TabSheet2);
    g2->addWidget(BitBtn2, 0, 0);
    g2->addWidget(BitBtn4, 1, 0);
    g2->addWidget(BitBtn5, 2, 0);
    g2->addWidget(BitBtn6, 3, 0);
    g2->addWidget(Label9, 4, 0);
    g2->addWidget(Label10, 5, 0);
    g2->setRowStretch(6, 1);
    g2->setColumnStretch(1, 1);

    auto* top = new QVBoxLayout(this);
    top->addWidget(PageControl1);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only the interval is set here. The timer starts when the window is shown and stops when it
    // is closed.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &Tfrm_gtybdr::Timer1Timer);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_gtybdr::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &Tfrm_gtybdr::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrm_gtybdr::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &Tfrm_gtybdr::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &Tfrm_gtybdr::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &Tfrm_gtybdr::BitBtn6Click);
}

void Tfrm_gtybdr::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events can come more than once; starting a running QTimer merely restarts it, and the
    // colours begin again from the first.
    Timer1->start();
    ColourStep = 0;
}

void Tfrm_gtybdr::closeEvent(QCloseEvent* event) {
    Timer1->stop();
    event->accept();
    // Inside the MDI area the frame is deleted and takes this widget with it as its child;
    // standing alone, the widget deletes itself. deleteLater is needed because this object is
    // still handling the close event.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->deleteLater();
    else deleteLater();
}

void Tfrm_gtybdr::Timer1Timer() {
    static const char* const colours[] = {"blue", "teal", "red"};
    Label3->setStyleSheet(QStringLiteral("color: %1").arg(QString::fromLatin1(colours[ColourStep])));
    // The step runs 0, 1, 2 and back to 0, so it stays within the three colours. A new colour
    // means changing the 3 as well.
    ColourStep = (ColourStep + 1) % 3;
}

void Tfrm_gtybdr::gtyblj() {
    if (EnsureHgInterfaceReady()) return;
    Label9->hide();
    Label10->setText(QStringLiteral("连接广铁医保失败"));
    Label10->show();
}

void Tfrm_gtybdr::BitBtn1Click() { download(false); }
void Tfrm_gtybdr::BitBtn3Click() { download(true); }
void Tfrm_gtybdr::BitBtn2Click() { upload(false); }
void Tfrm_gtybdr::BitBtn4Click() { upload(true); }

void Tfrm_gtybdr::download(bool drugs) {
    Label5->hide();
    Label4->setText(QStringLiteral("正在连接广铁医保,请稍侯..."));
    Label4->show();
    gtyblj();
    Label4->setText(drugs ? QStringLiteral("正在进行广铁医保药品下载,请稍侯...") : QStringLiteral("正在进行广铁医保诊疗项目下载,请稍侯..."));
    // The bridge calls below hold up the event loop, so the label is painted at once; otherwise
    // the new text would not appear until they were over.
    Label4->repaint();
    ISchemeBridges& b = SchemeBridges();
    TBridgeParams params;
    b.LoadHgParamNames(8, params);
    // The first and the last parameter keep what was loaded, and those between them receive the
    // kind. With four parameters, last is 2 and entries 1 and 2 are set; the same number tells the
    // call how far the parameters go.
    const int last = int(params.size()) - 2;
    for (int k = 1; k <= last; ++k) params[k].second = drugs ? QStringLiteral("1") : QStringLiteral("0");
    // Rows left from an earlier upload would otherwise still be in the bridge when this call is
    // made.
    b.BridgeItemRows.clear();
    QString result;
    if (!b.CallHgFunctionWithRows(8, params, last, result) || !HgResultAtLeast(result, 1)) return;
    // Drugs and services are read back through different result functions, whose column names have
    // to be loaded before the read.
    const int index = drugs ? 10 : 9;
    TBridgeParams names;
    b.LoadHgParamNames(index, names);
    if (!b.ReadHgResults(index, result)) return;
    // The rows are taken as a list of their own, because the bridge's table is filled anew by the
    // next read.
    const QList<TBridgeRow> rows = b.BridgeResultTable;
    try {
        // the whole download or nothing of it
        StoreRailwayCatalogueRows(drugs, rows);
        // The single commit follows the last batch, so an error in the third batch also takes back
        // the first two.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        Label4->hide();
        catalogueUnitFailed(e);
        return;
    }
    Label4->hide();
    Label5->setText(drugs ? QStringLiteral("广铁医保药品下载成功！") : QStringLiteral("广铁医保诊疗项目下载成功！"));
    Label5->show();
}

// One answer of the upload: its rows when the read gave any.
bool Tfrm_gtybdr::readAnswer(int index, QList<TBridgeRow>& rows) {
    ISchemeBridges& b = SchemeBridges();
    TBridgeParams names;
    b.LoadHgParamNames(index, names);
    QString result;
    b.ReadHgResults(index, result);
    // The result text decides, not the return value of the read. On false the caller's list is
    // left untouched, so it must not be used as an answer.
    if (!HgResultAtLeast(result, 1)) return false;
    // Both answers of an upload pass through the same bridge table, so this one is copied out
    // before the next read replaces it.
    rows = b.BridgeResultTable;
    return true;
}

void Tfrm_gtybdr::upload(bool drugs) {
    Label10->hide();
    Label9->setText(QStringLiteral("正在连接广铁医保,请稍侯..."));
    Label9->show();
    gtyblj();
    Label9->setText(drugs ? QStringLiteral("正在进行广铁药品目录上传,请稍侯...") : QStringLiteral("正在进行广铁诊疗项目上传,请稍侯..."));
    Label9->repaint();
    ISchemeBridges& b = SchemeBridges();
    TBridgeParams names;
    b.LoadHgParamNames(11, names);
    const QString kind = drugs ? QStringLiteral("Y") : QStringLiteral("N");
    QList<TBridgeItemRow> items;
    try {
        // With nothing pending, the rollback ends the transaction the count began and the scheme
        // is not sent anything.
        if (CountPendingRailwayMatches(drugs) == 0) {
            ExecSql(QStringLiteral("RollBack"));
            return;
        }
        const QString tomorrow = tomorrowText();
        DbQuery q(&dm().DBHis);
        // The rows chosen here must be the ones the insert below records, so a change to the
        // mapping conditions belongs in both statements and in CountPendingRailwayMatches.
        q.SetSql(QStringLiteral("select PPLX00, XMBH00, XMMC00, JX0000, YBXMBH, YBXMMC, YBJX00 from vw_bm_ybsfdy_gtyb"
                                " where YBZXLB = :zx and FBBH00 = :fb and YBXMBH is not null and SFYP00 = :k and UPLOADED = 'N'"
                                " order by XMBH00, SFXMID"));
        q.Bind(QStringLiteral("zx"), QString::fromLatin1(kRailwayMappingCentre));
        q.Bind(QStringLiteral("fb"), kRailwayMappingFeeClass);
        q.Bind(QStringLiteral("k"), kind);
        q.Open();
        for (int n = 0; !q.Eof(); q.Next(), ++n) {
            // Fifteen values per item, in a fixed order. Each is appended with the row number and
            // a blank second part, so its place in the list is what identifies it; the blank
            // entries hold their positions and cannot be dropped. The item is sent as valid from
            // tomorrow until the end of 2099.
            const QString values[] = {b.HgHospitalNo(),      q.Field(0).AsString(),  q.Field(1).AsString(),
                                      q.Field(2).AsString(), q.Field(3).AsString(),  QString(),
                                      q.Field(4).AsString(), q.Field(5).AsString(),  q.Field(6).AsString(),
                                      tomorrow,              QStringLiteral("2099-12-31"), LoginSession.LoginId,
                                      LoginSession.OperatorName, QString(),           QString()};
            TBridgeItemRow row;
            for (const QString& v : values) row.append({n, QString(), v});
            items.append(row);
        }
        // The same query object runs the insert next, so its result is closed once the rows have
        // been copied into items.
        q.Close();
        // the record of what is sent, before it is sent; a refused one is not recorded twice
        q.SetSql(QStringLiteral(
            "insert into BM_PPXX00_GTYB (SFYP00, hosp_sfxmid, match_type, hosp_code, hosp_name, hosp_model, price, item_code,"
            " item_name, model_name, edit_staff, edit_man)"
            " select SFYP00, SFXMID, PPLX00, XMBH00, XMMC00, JX0000, XMJE00, YBXMBH, YBXMMC, YBJX00, :edit_staff, :edit_man"
            " from vw_bm_ybsfdy_gtyb where YBZXLB = :zx and FBBH00 = :fb and YBXMBH is not null and SFYP00 = :k"
            " and not RECORDED on conflict do nothing"));
        q.Bind(QStringLiteral("edit_staff"), LoginSession.LoginId);
        q.Bind(QStringLiteral("edit_man"), LoginSession.OperatorName);
        q.Bind(QStringLiteral("zx"), QString::fromLatin1(kRailwayMappingCentre));
        q.Bind(QStringLiteral("fb"), kRailwayMappingFeeClass);
        q.Bind(QStringLiteral("k"), kind);
        q.ExecSQL();
        // Committed before the call because a rollback here cannot take back what the scheme has
        // received. If the call then fails, the records stay and the next upload finds them
        // already made.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        catalogueUnitFailed(e);
        return;
    }
    // The shared rows are set only after the record is committed, directly before the call that
    // sends them.
    b.BridgeItemRows = items;
    TBridgeParams none{{QString(), QString()}, {QString(), QString()}};
    QString result;
    if (!b.CallHgFunctionWithRows(11, none, 0, result)) return;

    QList<TBridgeRow> refused, accepted;
    // The order of the reads depends on the kind: services read the refusals (13) before the
    // acceptances (12), drugs the acceptances first. Each answer is read once, so the refusal test
    // is split in two, and the half that does not apply makes no read.
    const bool anyRefused = [&] { return drugs ? false : readAnswer(13, refused); }();
    const bool anyAccepted = readAnswer(12, accepted);
    const bool drugRefused = drugs && readAnswer(13, refused);
    try {
        DbQuery q(&dm().DBHis);
        auto kindOf = [](const TBridgeRow& row) {
            // Match type "0" is a service and any other value a drug, giving the same Y or N that
            // SFYP00 holds in the records.
            return catalogueValue(row, QStringLiteral("match_type")).trimmed() == QLatin1String("0") ? QStringLiteral("N")
                                                                                                     : QStringLiteral("Y");
        };
        if (anyRefused || drugRefused)
            for (const TBridgeRow& row : refused) {
                // Without the hospital code or the match type, the record the answer belongs to
                // cannot be found, so the row is passed over.
                if (catalogueValue(row, QStringLiteral("hosp_code")).isEmpty() ||
                    catalogueValue(row, QStringLiteral("match_type")).isEmpty())
                    continue;
                q.SetSql(QStringLiteral("update BM_PPXX00_GTYB set reason = :reason where hosp_code = :hosp_code"
                                        " and trim(item_code) = :item_code and SFYP00 = :SFYP00"));
                // The reason is free text from the scheme and is cut to 500 characters before it
                // is stored.
                q.Bind(QStringLiteral("reason"), catalogueValue(row, QStringLiteral("reason")).left(500));
                q.Bind(QStringLiteral("hosp_code"), catalogueValue(row, QStringLiteral("hosp_code")));
                // Trimmed on both sides of the comparison, here and in the statement, so padding
                // in the code or the column does not hide the record.
                q.Bind(QStringLiteral("item_code"), catalogueValue(row, QStringLiteral("item_code")).trimmed());
                q.Bind(QStringLiteral("SFYP00"), kindOf(row));
                q.ExecSQL();
            }
        if (anyAccepted) {
            // Read once from the server, so all acceptances of one answer carry the same day even
            // when the loop runs past midnight.
            const QString today = GetServerDateText(QStringLiteral("YYYYMMDD"));
            for (const TBridgeRow& row : accepted) {
                // An acceptance also needs the scheme's serial, since that is the value being
                // stored.
                if (catalogueValue(row, QStringLiteral("serial_match")).isEmpty() ||
                    catalogueValue(row, QStringLiteral("hosp_code")).isEmpty() ||
                    catalogueValue(row, QStringLiteral("match_type")).isEmpty())
                    continue;
                q.SetSql(QStringLiteral("update BM_PPXX00_GTYB set effect_date = :effect_date, serial_match = :serial_match"
                                        " where hosp_code = :hosp_code and SFYP00 = :SFYP00"));
                q.Bind(QStringLiteral("effect_date"), today);
                q.Bind(QStringLiteral("serial_match"), catalogueValue(row, QStringLiteral("serial_match")));
                q.Bind(QStringLiteral("hosp_code"), catalogueValue(row, QStringLiteral("hosp_code")));
                q.Bind(QStringLiteral("SFYP00"), kindOf(row));
                q.ExecSQL();
            }
        }
        // Refusals and acceptances are kept together or not at all.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        // Only the scheme's answers are undone here; the record of what was sent was committed
        // earlier and remains.
        catalogueUnitFailed(e);
        return;
    }
    Label9->hide();
    Label10->setText(QStringLiteral("广铁医保数据上传成功！"));
    Label10->show();
}

// The window is created without a parent and is not deleted here; closeEvent takes care of that.
KAVREL_REGISTER_WINDOW(Tfrm_gtybdr, [](const TWindowRequest&) { return new Tfrm_gtybdr; });
