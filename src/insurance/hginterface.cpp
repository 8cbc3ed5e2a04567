/*
 * Drives the railway insurance library through one handle: numbered functions are described in
 * gtyb.ini, called with named values and optional item rows, and their replies read back into
 * tables shared through ISchemeBridges. The function table must be loaded and the interface logged
 * in before a call can go out, and a reply must be read before the next run replaces it. Entry
 * points that reach the library take a busy guard and hand over to unguarded workers, so the
 * refund can chain several calls under one guard. Results travel as number texts, and
 * HgResultAtLeast turns them into success or failure. The refund also keeps a journal in the
 * database, so a reversal that was sent but never answered is noticed at the next attempt.
 */
#include "insurance/hginterface.h"

#include "foundation/db/datamodule.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "foundation/text/money.h"
#include "foundation/ui/messages.h"
#include "platform/hginterface/hginterface.h"

#include <QFileInfo>
#include <climits>
#include <stdexcept>

// Text that is not a whole number fails at whatever threshold, so an empty result is a failure
// even with least = 0. "0" passes at 0 but not at 1, and "-1" passes at neither.
bool HgResultAtLeast(const QString& result, int least) {
    bool ok = false;
    const int code = result.trimmed().toInt(&ok);
    return ok && code >= least;
}

// The table is loaded first because later calls look up their section and counts in it. The ready
// flag is set only after both steps succeed, so a failed start is tried again on the next use.
bool EnsureHgInterfaceReady() {
    ISchemeBridges& b = SchemeBridges();
    if (b.HgInterfaceReady) return true;
    if (!b.LoadHgFunctionTable() || !b.InitHgInterface()) return false;
    b.HgInterfaceReady = true;
    return true;
}

namespace {

const QString kSystemError = QStringLiteral("系统错误");
const QString kError = QStringLiteral("错误");
const QString kStartFailed = QStringLiteral("操作失败!,Start操作异常！,详细信息:");
const QString kPutFailed = QStringLiteral("操作失败!,调用传参函数时错误,详细信息:");
const QString kRunFailed = QStringLiteral("操作失败!,运行实例时错误,详细信息:");
const QString kReadFailed = QStringLiteral("操作失败!,取返回结果时错误,详细信息:");
const QString kSetResultFailed = QStringLiteral("操作失败!,setresultset操作异常！,详细信息:");
const QString kGetByNameFailed = QStringLiteral("操作失败!,getbyname操作异常！,详细信息:");

void box(const QString& title, const QString& text) { ShowCaptionedBox(title, text, IconError); }

// A gtyb.ini whose contents cannot be used ends the operation with this.
struct EHgConfig : std::runtime_error {
    explicit EHgConfig(const QString& m) : std::runtime_error(m.toStdString()) {}
};

// The first match wins, ignoring case. A missing column and an empty one both come back empty;
// refund relies on this when it refuses a line without money.
QString pairValue(const TBridgeRow& row, const QString& name) {
    for (const auto& p : row)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) return p.second;
    return {};
}

}  // namespace

// One bridge operation at a time, district calls included (BridgeCallRunning).
class THgInterface::TBusy {
public:
    // The flag is a reference to state outside this object, so it must outlive the guard. If it is
    // already set, the guard warns the user and the caller must check entered() and leave without
    // touching the library.
    explicit TBusy(bool& flag) : flag_(flag), entered_(!flag) {
        if (entered_) flag_ = true;
        else ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("广铁医保接口正在处理另一项操作,请等它结束后再试!"), IconWarning);
    }
    // Only the guard that set the flag clears it. A refused inner guard that cleared it would open
    // the bridge while the outer operation is still running.
    ~TBusy() {
        if (entered_) flag_ = false;
    }
    bool entered() const { return entered_; }

private:
    bool& flag_;
    bool entered_;
};

THgInterface::THgInterface(ISchemeBridges& shared) : shared_(shared) {}
THgInterface::~THgInterface() = default;

// Dropping the parsed file makes the next ini() read from the new place.
void THgInterface::SetIniPath(const QString& path) {
    iniPath_ = path;
    ini_.reset();
}

QString THgInterface::IniPath() const {
    return iniPath_.isEmpty() ? FindFileNoCase(ProgramFolder(), QStringLiteral("gtyb.ini")) : iniPath_;
}

// gtyb.ini is read again only when it changed since the last read.
const IniFile& THgInterface::ini() {
    const QString path = IniPath();
    const QFileInfo fi(path);
    if (!ini_ || ini_->path() != path || fi.lastModified() != iniStamp_ || fi.size() != iniSize_) {
        ini_ = std::make_unique<IniFile>(path);
        iniStamp_ = fi.lastModified();
        iniSize_ = fi.size();
    }
    return *ini_;
}

// Both limits are inclusive: a PORT of 70000 with limits 0 and 65535 throws EHgConfig naming the
// section, key and value. A value that cannot be read as a number ends in the same exception, so
// callers catch one type.
int THgInterface::iniInteger(const QString& section, const QString& key, int def, int low, int high) {
    int v = def;
    try {
        v = ini().ReadInteger(section, key, def);
    } catch (const std::invalid_argument& e) {
        throw EHgConfig(QStringLiteral("gtyb.ini [%1] %2: %3").arg(section, key, QString::fromUtf8(e.what())));
    }
    if (v < low || v > high)
        throw EHgConfig(QStringLiteral("gtyb.ini [%1] %2=%3 超出范围(%4到%5)").arg(section, key).arg(v).arg(low).arg(high));
    return v;
}

// The library's text belongs to its latest operation, so take it before making another call on the
// handle.
QString THgInterface::message() { return lib_ ? lib_->getmessage(handle_) : QStringLiteral("广铁医保接口尚未初始化"); }

bool THgInterface::LoadHgFunctionTable() {
    TBusy busy(BridgeCallRunning());
    if (!busy.entered()) return false;
    if (!QFileInfo(IniPath()).isFile()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("找不到医保接口配置文件gtyb.ini,不能连接该接口!"), IconWarning);
        return false;
    }
    const QString group = QStringLiteral("业务功能");
    // The table is built aside and assigned only when every section was read, so a bad setting
    // leaves the previous table in use.
    QList<THgFunction> table;
    try {
        const int count = iniInteger(group, QStringLiteral("FUNCCOUNT"), 0, 0, kMaxFunctions);
        // Entry 0 stays unused so that an index equals the number in FUNC1, FUNC2 and so on. With
        // FUNCCOUNT=3 the table has 4 entries and valid indexes are 1 to 3.
        table.resize(count + 1);
        for (int i = 1; i <= count; ++i) {
            THgFunction& f = table[i];
            f.Section = ini().ReadString(group, QStringLiteral("FUNC%1").arg(i), QStringLiteral("0"));
            f.FuncNo = iniInteger(f.Section, QStringLiteral("FUNCNO"), 0, INT_MIN, INT_MAX);
            f.ParamCount = iniInteger(f.Section, QStringLiteral("PARAMCOUNT"), 0, 0, kMaxParams);
            f.DsetParamCount = iniInteger(f.Section, QStringLiteral("DSET_PARAMCOUNT"), 0, 0, kMaxParams);
            f.Dataset = ini().ReadString(f.Section, QStringLiteral("DATASET"), QString());
        }
    } catch (const EHgConfig& e) {
        box(kError, QString::fromUtf8(e.what()));
        return false;
    }
    FunctionTable = table;
    return true;
}

// An empty failureTitle makes the lookup silent; otherwise an unknown index is reported with the
// number of functions there are. The pointer goes into FunctionTable and must not be kept across a
// reload of it.
const THgFunction* THgInterface::function(int index, const QString& failureTitle) {
    if (index >= 1 && index < FunctionTable.size()) return &FunctionTable[index];
    if (!failureTitle.isEmpty())
        box(failureTitle, QStringLiteral("gtyb.ini中没有第%1个业务功能(共%2个),请检查医保接口配置!").arg(index).arg(std::max<qsizetype>(0, FunctionTable.size() - 1)));
    return nullptr;
}

// Both lists carry a blank entry 0, so PARAM1 is at index 1. An unknown index leaves just that
// blank. The counts and section come from the loaded table while the names are read through ini(),
// so an edited name takes effect at once but a changed count needs the table loaded again.
void THgInterface::LoadHgParamNames(int index) {
    ParamNames = QStringList{QString()};
    DatasetColumnNames = QStringList{QString()};
    const THgFunction* f = function(index, QString());
    if (!f) return;
    for (int k = 1; k <= f->ParamCount; ++k) ParamNames << ini().ReadString(f->Section, QStringLiteral("PARAM%1").arg(k), QStringLiteral("0"));
    for (int k = 1; k <= f->DsetParamCount; ++k)
        DatasetColumnNames << ini().ReadString(f->Section, QStringLiteral("DSET_PARAM%1").arg(k), QStringLiteral("0"));
}

// Each start makes a new handle and logs in on it with the staff id and password from gtyb.ini.
// The return value is true only after the login run answered above 0.
bool THgInterface::InitHgInterface() {
    TBusy busy(BridgeCallRunning());
    if (!busy.entered()) return false;
    const QString server = QStringLiteral("SERVER"), parameter = QStringLiteral("PARAMETER");
    QString staffPwd;
    try {
        Server = ini().ReadString(server, QStringLiteral("SERVER"), QString());
        Servlet = ini().ReadString(server, QStringLiteral("SERVLET"), QString());
        Port = iniInteger(server, QStringLiteral("PORT"), 0, 0, 65535);
        StaffId = ini().ReadString(parameter, QStringLiteral("STAFF_ID"), QString());
        staffPwd = ini().ReadString(parameter, QStringLiteral("STAFF_PWD"), QString());
        HospitalNo = ini().ReadString(parameter, QStringLiteral("HOSPITALNO"), QString());
        HospitalName = ini().ReadString(parameter, QStringLiteral("HOSP_NAME"), QString());
        Com = iniInteger(parameter, QStringLiteral("COM"), 0, 0, 255);
    } catch (const EHgConfig& e) {
        box(kError, QString::fromUtf8(e.what()));
        return false;
    }
    // An earlier handle is given up only once the settings could be read, so a bad gtyb.ini does
    // not end a working session. The library itself is loaded once and kept for later starts.
    release();
    const QString initFailed = QStringLiteral("HG_Interface初始化系统操作异常!");
    if (!lib_) {
        try {
            lib_ = std::make_unique<HgLibrary>();
        } catch (const std::runtime_error& e) {
            box(kSystemError, initFailed + QStringLiteral("\n") + QString::fromUtf8(e.what()));
            return false;
        }
    }
    handle_ = lib_->newinterface();
    if (handle_ == 0) {
        box(kSystemError, initFailed);
        return false;
    }
    // The box comes before the release, which may show a box of its own. After any failed step no
    // handle is left, so later calls stop at their handle check.
    auto fail = [&](const QString& text) {
        box(kSystemError, text);
        release();
        return false;
    };
    // The steps do not share a failure limit: init and the login run fail at 0 or below, start
    // only below 0.
    if (lib_->init(handle_, Server, Port, Servlet) <= 0) return fail(QStringLiteral("HG_Interface初始化系统操作异常,Start失败!"));
    if (lib_->start(handle_, 0) < 0) return fail(QStringLiteral("启动登陆中心接口失败!"));
    lib_->putcol(handle_, QStringLiteral("staff_id"), StaffId);
    lib_->putcol(handle_, QStringLiteral("staff_pwd"), staffPwd);
    staffPwd.fill(QChar(u' '));
    if (lib_->run(handle_) <= 0) return fail(QStringLiteral("登陆中心失败!"));
    return true;
}

void THgInterface::ReleaseHgInterface() {
    TBusy busy(BridgeCallRunning());
    if (busy.entered()) release();
}

// Takes no guard, because InitHgInterface calls it while holding one. Without a library or handle
// it does nothing.
void THgInterface::release() {
    if (!lib_ || handle_ == 0) return;
    const long h = handle_;
    // Cleared before the library call, so a handle whose destruction fails is neither used nor
    // destroyed a second time.
    handle_ = 0;
    if (lib_->destoryinterface(h) < 0) box(kSystemError, QStringLiteral("HG_Interface释放DLL系统资源操作异常!"));
}

bool THgInterface::ReadHgInsuranceCard() {
    TBusy busy(BridgeCallRunning());
    if (!busy.entered()) return false;
    // Cleared first so that a failed read does not leave the previous patient's number behind.
    RailwayCardNumber.clear();
    auto fail = [&] {
        box(kError, QStringLiteral("读广铁医保卡失败!,详细信息:") + message());
        return false;
    };
    if (!lib_ || handle_ == 0) return fail();
    // COM=0 in gtyb.ini means the port is not set here and the library keeps its own.
    if (Com != 0 && lib_->set_ic_commport(handle_, Com) < 0) return fail();
    lib_->start(handle_, 200900);
    if (lib_->run(handle_) < 0) return fail();
    const THgText card = lib_->getbyname(handle_, QStringLiteral("card_no"));
    // A negative code is explained by the library's message. A fault carries its own text, so it
    // is shown separately below.
    if (card.Code < 0) return fail();
    if (!card.Fault.isEmpty()) {
        box(kError, QStringLiteral("读广铁医保卡失败!,详细信息:") + card.Fault);
        return false;
    }
    RailwayCardNumber = card.Text.trimmed();
    return true;
}

// Stops a value that would not survive the conversion to GBK. The box names the field and shows
// the value, and the caller gives up before the function is run.
bool THgInterface::allGbk(const QString& text, const QString& what, const QString& prefix) {
    if (gbk::representable(text)) return true;
    box(kError, prefix + QStringLiteral("%1的值“%2”含有GBK不能表示的字符").arg(what, text));
    return false;
}

// A call refused as busy returns "-1", the same text as a call that could not be run, and leaves
// the shared results untouched.
QString THgInterface::CallHgFunction(int index, const TBridgeParams& params, int last) {
    TBusy busy(BridgeCallRunning());
    if (!busy.entered()) return QStringLiteral("-1");
    return callFunction(index, params, last, 0, false);
}

QString THgInterface::CallHgFunctionWithRows(int index, const TBridgeParams& params, int last, int functionNo) {
    TBusy busy(BridgeCallRunning());
    if (!busy.entered()) return QStringLiteral("-1");
    return callFunction(index, params, last, functionNo, true);
}

// What an earlier call or read left is never taken for this one's.
void THgInterface::clearResults() {
    shared_.BridgeReturnValues.clear();
    shared_.BridgeResultTable.clear();
}

// Returns "-1" when the function was not run, otherwise the code of the run. A failed run keeps
// its negative code when rows were asked for but becomes "0" without rows, which is why the two
// kinds of call are judged against different limits.
QString THgInterface::callFunction(int index, const TBridgeParams& params, int last, int functionNo, bool withRows) {
    const QString notRun = QStringLiteral("-1");
    clearResults();
    // INT_MIN marks that no run took place. Refund reads lastRun_ to tell an answer of 0 from a
    // failure, since both can reach it as "0".
    lastRun_ = INT_MIN;
    const THgFunction* f = function(index, kError);
    if (!f) return notRun;
    // A call without rows has nothing to send when no parameters are configured, so it ends here
    // without a box. With rows it goes on, as the rows may be all there is to send.
    if (!withRows && f->ParamCount == 0) return notRun;
    if (!lib_ || handle_ == 0) {
        box(kError, kStartFailed + message());
        return notRun;
    }
    // A functionNo other than 0 replaces the number from gtyb.ini for this call; the parameter and
    // column layout still comes from the table entry.
    if (lib_->start(handle_, functionNo != 0 ? functionNo : f->FuncNo) < 0) {
        box(kError, kStartFailed + message());
        return notRun;
    }
    // Entry 0 of params is a placeholder, hence the size less one. With ParamCount 5, last 3 and 7
    // entries in params, entries 1 to 3 are sent.
    const int take = std::min<qsizetype>({f->ParamCount, last, params.size() - 1});
    for (int k = 1; k <= take; ++k) {
        if (!allGbk(params[k].second, params[k].first, kPutFailed)) return notRun;
        if (lib_->putcol(handle_, params[k].first, params[k].second) < 0) {
            box(kError, kPutFailed + message());
            return notRun;
        }
    }
    if (withRows && f->DsetParamCount > 0) {
        LoadHgParamNames(index);
        // The dataset has to be selected before its cells are put.
        if (lib_->setresultset(handle_, f->Dataset) < 0) {
            box(kError, kPutFailed + message());
            return notRun;
        }
        const QStringList columns = DatasetColumnNames;
        for (int r = 0; r < shared_.BridgeItemRows.size(); ++r) {
            const TBridgeItemRow& row = shared_.BridgeItemRows[r];
            for (int k = 1; k <= f->DsetParamCount; ++k) {
                // Values go by position: the k-th field of a row is sent under the k-th configured
                // column, whatever name the field carries. A row shorter than the column list is
                // filled up with empty values. Library rows count from 1, the list from 0.
                const QString value = k <= row.size() ? row[k - 1].Value : QString();
                if (!allGbk(value, columns.value(k), kPutFailed)) return notRun;
                if (lib_->put(handle_, r + 1, columns.value(k), value) < 0) {
                    box(kError, kPutFailed + message());
                    return notRun;
                }
            }
        }
    }
    const int code = lib_->run(handle_);
    lastRun_ = code;
    if (code < 0) {
        box(kError, kRunFailed + message());
        return withRows ? QString::number(code) : QStringLiteral("0");
    }
    return QString::number(code);
}

// A refusal as busy returns "0", like a failed read, and leaves the shared tables as they were.
QString THgInterface::ReadHgResults(int index) {
    TBusy busy(BridgeCallRunning());
    if (!busy.entered()) return QStringLiteral("0");
    return readResults(index);
}

// What the last run left, read by the names of `index`; the shared tables start empty and get
// only what was read whole.
QString THgInterface::readResults(int index) {
    const QString failed = QStringLiteral("0");
    clearResults();
    const THgFunction* f = function(index, kError);
    if (!f) return failed;
    if (!lib_ || handle_ == 0) {
        box(kError, kReadFailed + message());
        return failed;
    }
    LoadHgParamNames(index);
    const QStringList names = ParamNames, columns = DatasetColumnNames;
    int lastCode = 0;
    auto read = [&](const QString& name, const QString& title, QString& value) {
        const THgText t = lib_->getbyname(handle_, name);
        if (t.Code < 0 || !t.Fault.isEmpty()) {
            box(kError, title + (t.Code < 0 ? message() : t.Fault));
            return false;
        }
        lastCode = t.Code;
        value = t.Text;
        return true;
    };
    if (f->ParamCount >= 1) {
        TBridgeRow values;
        for (int k = 1; k <= f->ParamCount; ++k) {
            QString v;
            if (!read(names.value(k), kReadFailed, v)) return failed;
            values.append({names.value(k), v});
        }
        shared_.BridgeReturnValues = values;
    }
    if (f->DsetParamCount < 1) return QString::number(lastCode);
    if (lib_->setresultset(handle_, f->Dataset) < 0) {
        box(kError, kSetResultFailed + message());
        return failed;
    }
    const int rows = lib_->getrowcount(handle_);
    if (rows < 0) {
        box(kError, kSetResultFailed + message());
        return failed;
    }
    // No rows gives "0" without a box. Single values read before this remain in
    // BridgeReturnValues.
    if (rows == 0) return failed;
    // Too many rows refuse the whole reply; a cut-off table would look complete to the caller.
    if (rows > kMaxRows) {
        box(kError, kSetResultFailed + QStringLiteral("返回%1行,超过%2行").arg(rows).arg(kMaxRows));
        return failed;
    }
    QList<TBridgeRow> table;
    table.reserve(rows);
    for (int r = 1; r <= rows; ++r) {
        TBridgeRow row;
        for (int k = 1; k <= f->DsetParamCount; ++k) {
            QString v;
            if (!read(columns.value(k), kGetByNameFailed, v)) return failed;
            row.append({columns.value(k), v});
        }
        table.append(row);
        // Moves on only between rows, so 3 rows take 2 moves and the last row is not stepped past.
        if (r < rows) lib_->nextrow(handle_);
    }
    shared_.BridgeResultTable = table;
    return QString::number(lastCode);
}

// Returns "1" when the settlement is reversed, now or by an earlier attempt, and "0" otherwise.
// Both texts are trimmed here because refund compares them exactly and searches the database by
// them.
QString THgInterface::RefundHgSettlement(const QString& serialNo, const QString& subScheme, qint64 patientId) {
    TBusy busy(BridgeCallRunning());
    if (!busy.entered()) return QStringLiteral("0");
    try {
        return refund(serialNo.trimmed(), subScheme.trimmed(), patientId);
    } catch (const EDatabaseError& e) {
        ShowDbError(kError, QStringLiteral("广铁医保冲销时数据库操作失败!"), e.message());
        return QStringLiteral("0");
    }
}

// Runs under the guard of RefundHgSettlement, so it must call the unguarded workers; the public
// methods would be refused as busy. The order is: journal of earlier attempts, settlement at the
// scheme, its lines, the local record, a new journal row, the reversal, and its outcome.
QString THgInterface::refund(const QString& serialNo, const QString& subScheme, qint64 patientId) {
    const QString notDone = QStringLiteral("0");
    // An earlier reversal of this serial: done, or sent without an answer.
    QString earlier;
    qint64 pendingId = 0;
    {
        DbQuery q(&dm().DBShort);
        // Descending order puts a completed reversal ('1') ahead of an unanswered one ('0'), so a
        // done reversal is found even if an open row exists beside it.
        q.SetSql(QStringLiteral("select JLID00, ZT0000 from SF_GTYBCXJL where PWYXLH = :s and BRID00 = :b and ZT0000 in ('0', '1')"
                                " order by ZT0000 desc, JLID00 desc limit 1"));
        q.Bind(QStringLiteral("s"), serialNo);
        q.Bind(QStringLiteral("b"), patientId);
        q.Open();
        if (!q.IsEmpty()) {
            pendingId = q.Field(0).AsString().toLongLong();
            earlier = q.Field(1).AsString();
        }
    }
    if (earlier == QLatin1String("1")) return QStringLiteral("1");  // the scheme reversed it already

    // 19: the settlement at the scheme.
    LoadHgParamNames(19);
    // Name 1 gets the hospital number and every later name the serial. Blank entries stand at both
    // ends, hence the size less 2 as last: two names make 4 entries, and 2 values are sent.
    TBridgeParams query{{QString(), QString()}};
    for (int k = 1; k < ParamNames.size(); ++k) query.append({ParamNames[k], k == 1 ? HospitalNo : serialNo});
    query.append({QString(), QString()});
    const QString found = callFunction(19, query, int(query.size()) - 2, 0, false);
    if (!HgResultAtLeast(found, 1)) {
        // The earlier reversal may have gone through unanswered, which would explain why the
        // settlement is gone. This cannot be decided here, so the journal row stays open and the
        // operator is asked to check.
        if (!earlier.isEmpty())
            box(kError, QStringLiteral("业务序列号%1上次在广铁医保的冲销没有得到结果,该结算在广铁医保已查不到,请到广铁客户端核实后再处理!").arg(serialNo));
        else if (lastRun_ >= 0)  // the scheme answered without a box: say why nothing happens
            box(kError, QStringLiteral("广铁医保查不到业务序列号%1的结算(返回%2),不能冲销!").arg(serialNo).arg(lastRun_));
        return notDone;
    }
    // 20: its item lines. Without them there is nothing to reverse by.
    if (!HgResultAtLeast(readResults(20), 1) || shared_.BridgeResultTable.isEmpty()) {
        box(kError, QStringLiteral("读取广铁医保结算(业务序列号%1)的明细失败,不能冲销!").arg(serialNo));
        return notDone;
    }
    QList<TBridgeItemRow> items;
    int n = 0;
    for (const TBridgeRow& row : shared_.BridgeResultTable) {
        const QString money = pairValue(row, QStringLiteral("money")).trimmed();
        const std::optional<Money> amount = Money::tryParse(money);
        // One unreadable amount stops the whole refund, before anything is journalled or sent for
        // reversal.
        if (money.isEmpty() || !amount) {
            box(kError, QStringLiteral("广铁医保结算明细的金额“%1”不正确,不能冲销!").arg(money));
            return notDone;
        }
        auto field = [&](const char* name, const QString& value) { return HNHISFieldData{n, QString::fromLatin1(name), value}; };
        // The order of these fields must match the DSET_PARAM order of function 18, since the call
        // sends them by position. back_money is the amount negated: a money of 12.50 goes out with
        // -12.50.
        items.append({field("medi_item_type", pairValue(row, QStringLiteral("medi_item_type"))),
                      field("his_item_code", pairValue(row, QStringLiteral("his_item_code"))),
                      field("his_item_name", pairValue(row, QStringLiteral("his_item_name"))), field("money", money),
                      field("back_money", (-*amount).toString(2)), field("serial_fee", pairValue(row, QStringLiteral("serial_fee"))),
                      field("", QString())});
        ++n;
    }
    // Replaces whatever rows the caller had prepared. clearResults leaves these rows alone, so
    // they are still there when 18 is called.
    shared_.BridgeItemRows = items;

    // 18: the reversal, with the sub-scheme's own number for this call only.
    LoadHgParamNames(18);
    // 0 means no override, so other sub-schemes use the number gtyb.ini gives for function 18.
    const int functionNo = subScheme == QLatin1String("13") ? 130504 : subScheme == QLatin1String("16") ? 160104 : 0;
    QString personNo, account;
    {
        DbQuery q(&dm().DBHis);
        // Of several matching records the one with the largest non-negative PZJE00 supplies the
        // person number and account. Without a record the refund stops while nothing has been sent
        // yet.
        q.SetSql(QStringLiteral("select PGRBH0, PGRZH0 from SF_GTYBDJ where BRID00 = :b and PWYXLH = :s and PWYLX0 = :l"
                                " and CXZT00 in ('1', '0') and PZJE00 >= 0 order by PZJE00 desc limit 1"));
        q.Bind(QStringLiteral("b"), patientId);
        q.Bind(QStringLiteral("s"), serialNo);
        q.Bind(QStringLiteral("l"), subScheme);
        q.Open();
        if (q.IsEmpty()) {
            box(kError, QStringLiteral("没有找到该病人业务序列号为%1的广铁医保结算记录,不能冲销!").arg(serialNo));
            return notDone;
        }
        personNo = q.Field(0).AsString().trimmed();
        account = Money::fromDbText(q.Field(1).AsString()).format(QStringLiteral("0.00"));
    }
    // Matched by position to PARAM1 to PARAM10 of function 18; any further configured name is sent
    // empty. Changing the order here means changing gtyb.ini too.
    const QString values[] = {HospitalNo,
                              personNo,
                              subScheme,
                              serialNo,
                              QStringLiteral("1"),
                              LoginSession.LoginId,
                              LoginSession.OperatorName,
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                              QStringLiteral("1"),
                              account};
    TBridgeParams reverse{{QString(), QString()}};
    for (int k = 1; k < ParamNames.size(); ++k) reverse.append({ParamNames[k], k <= 10 ? values[k - 1] : QString()});
    reverse.append({QString(), QString()});

    qint64 journal = 0;
    // Written in its own transaction before the scheme is called, so an attempt broken off in
    // between leaves a row behind. Closing the old row and adding the new one belong together. The
    // insert names no ZT0000, so the new row's state comes from the table.
    dm().RunShortTransaction([&](DbQuery& q) {
        if (pendingId != 0) {
            // Sent before without an answer, and the scheme still holds the settlement: not reversed.
            q.SetSql(QStringLiteral("update SF_GTYBCXJL set ZT0000 = '2', JGXX00 = '没有得到结果,结算仍在', WCSJ00 = localtimestamp(0)"
                                    " where JLID00 = :j and ZT0000 = '0'"));
            q.Bind(QStringLiteral("j"), pendingId);
            q.ExecSQL();
        }
        q.SetSql(QStringLiteral("insert into SF_GTYBCXJL (BRID00, PWYXLH, PWYLX0, CZY000) values (:b, :s, :l, :c) returning JLID00"));
        q.Bind(QStringLiteral("b"), patientId);
        q.Bind(QStringLiteral("s"), serialNo);
        q.Bind(QStringLiteral("l"), subScheme);
        q.Bind(QStringLiteral("c"), LoginSession.OperatorId);
        q.Open();
        journal = q.Field(0).AsString().toLongLong();
    });
    const QString result = callFunction(18, reverse, int(reverse.size()) - 2, functionNo, true);
    // 0 already counts as success here: a call with rows returns a failed run as its negative
    // code, and "-1" when it was not run.
    const bool reversed = HgResultAtLeast(result, 0);
    // Fetched before the database work, while the text still belongs to the reversal.
    const QString said = lib_ ? message() : QString();
    // If this update fails, the caller of refund reports the database error and returns "0"
    // although the scheme may have reversed. A row still at '0' then leads the next attempt to the
    // check of function 19. State '2' is not looked for by the first query, so such an attempt
    // starts afresh.
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("update SF_GTYBCXJL set ZT0000 = :z, JGDM00 = :r, JGXX00 = :m, WCSJ00 = localtimestamp(0) where JLID00 = :j"));
        q.Bind(QStringLiteral("z"), reversed ? QStringLiteral("1") : QStringLiteral("2"));
        q.Bind(QStringLiteral("r"), result.left(20));
        q.Bind(QStringLiteral("m"), said.left(1024));
        q.Bind(QStringLiteral("j"), journal);
        q.ExecSQL();
    });
    return reversed ? QStringLiteral("1") : notDone;
}

// The interface's default railway bridge: the library over this object's tables.
THgInterface& ISchemeBridges::Hg() {
    if (!hg_) hg_ = std::make_shared<THgInterface>(*this);
    return *hg_;
}

bool ISchemeBridges::LoadHgFunctionTable() { return Hg().LoadHgFunctionTable(); }
bool ISchemeBridges::InitHgInterface() { return Hg().InitHgInterface(); }
void ISchemeBridges::ReleaseHgInterface() { Hg().ReleaseHgInterface(); }

// Go by the returned value, not by whether cardNo is empty.
bool ISchemeBridges::ReadHgInsuranceCard(QString& cardNo) {
    const bool ok = Hg().ReadHgInsuranceCard();
    cardNo = Hg().RailwayCardNumber;
    return ok;
}

// Prepares params in the layout the calls expect: a blank entry, one entry per name, and a blank
// at the end. Three names give 5 entries, with values to fill in at 1 to 3 and 3 passed as last.
void ISchemeBridges::LoadHgParamNames(int index, TBridgeParams& params) {
    THgInterface& hg = Hg();
    hg.BridgeFunctionIndex = index;
    hg.LoadHgParamNames(index);
    params.clear();
    for (const QString& name : hg.ParamNames) params.append({name, QString()});
    params.append({QString(), QString()});
    params[0].first.clear();
}

// Needs at least 1, because a failed run without rows arrives here as "0".
bool ISchemeBridges::CallHgFunction(int index, TBridgeParams& params, int last, QString& result) {
    result = Hg().CallHgFunction(index, params, last);
    return HgResultAtLeast(result, 1);
}

// Accepts 0, because with rows a failure keeps its negative code.
bool ISchemeBridges::CallHgFunctionWithRows(int index, TBridgeParams& params, int last, QString& result, int functionNo) {
    result = Hg().CallHgFunctionWithRows(index, params, last, functionNo);
    return HgResultAtLeast(result, 0);
}

// "0" covers both a failed read and an empty dataset, so false does not mean that a box was shown.
bool ISchemeBridges::ReadHgResults(int index, QString& result) {
    result = Hg().ReadHgResults(index);
    return HgResultAtLeast(result, 1);
}

bool ISchemeBridges::RefundHgSettlement(const QString& serialNo, const QString& subScheme, QString& result, qint64 patientId) {
    result = Hg().RefundHgSettlement(serialNo, subScheme, patientId);
    return result == QLatin1String("1");
}

// The number InitHgInterface last read from gtyb.ini, so it is of use only after the interface was
// started.
QString ISchemeBridges::HgHospitalNo() { return Hg().HospitalNo; }
