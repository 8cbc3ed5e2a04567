/*
 * Drives two insurance bridge libraries, one for employees and one for residents, from settings
 * files beside the program. Each scheme has one TDistrict that keeps its function table, login
 * data and diseases for the run. The function table has to be loaded before a function can be
 * called; a call then takes the guard, empties the shared tables, checks parameters, rows and
 * result names, and only after that creates a library instance. Results are collected first and
 * published together at the end, so a failed call leaves no partial rows. Failures are shown here
 * in message boxes and reported to the caller as false.
 */
#include "insurance/districtbridges.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"
#include "insurance/schemebridges.h"
#include "platform/hnbridge/hnbridge.h"
#include "platform/hnhisbridge/hnhisbridge.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <stdexcept>

namespace {

QString functionsSection() { return QStringLiteral("业务功能"); }
QString loginSection() { return QStringLiteral("LOGIN"); }

void errorBox(const QString& text) { ShowCaptionedBox(QStringLiteral("错误"), text, IconError); }
void systemErrorBox(const QString& text) { ShowCaptionedBox(QStringLiteral("系统错误"), text, IconError); }

// A check of the program's own that ends an operation before the library is asked.
class EBridgeInput : public std::runtime_error {
public:
    // The text is stored as UTF-8, which is the form errorText decodes.
    explicit EBridgeInput(const QString& m) : std::runtime_error(m.toStdString()) {}
};

// The two library and database error types carry their text as a QString and are asked for it
// directly; other exceptions go through what(), read as UTF-8.
QString errorText(const std::exception& e) {
    if (auto* b = dynamic_cast<const EBridgeLibraryError*>(&e)) return b->message();
    if (auto* d = dynamic_cast<const EDatabaseError*>(&e)) return d->message();
    return QString::fromUtf8(e.what());
}

// A settings file beside the program, parsed again only when its contents have changed: a file
// rewritten within the file system's timestamp granularity keeps its time, so the bytes decide.
// A call holds the parsed file it started with, whatever happens to the file meanwhile.
class TSettingsFile {
public:
    explicit TSettingsFile(QString name) : name_(std::move(name)) {}
    const QString& name() const { return name_; }

    // The parsed file; nullptr when there is none.
    std::shared_ptr<const IniFile> get() {
        // The file is looked up on each call without regard to case, so one that appears,
        // disappears or changes while the program runs is noticed.
        const QString path = FindFileNoCase(ProgramFolder(), name_);
        QFile file(path);
        if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            // A file that cannot be opened also drops the parsed copy, so stale settings are not
            // used and the file is parsed afresh when it returns.
            reset();
            return nullptr;
        }
        const QByteArray bytes = file.readAll();
        // Path and bytes must both match for the parsed copy to be reused. The whole file is read
        // each time, but parsing is spared.
        if (!ini_ || path != path_ || bytes != bytes_) {
            auto ini = std::make_shared<IniFile>(path);
            ini->SectionExists(functionsSection());  // parse now, once
            ini_ = std::move(ini);
            path_ = path;
            bytes_ = bytes;
            ++reads_;
        }
        return ini_;
    }
    std::shared_ptr<const IniFile> require() {
        // For callers that cannot work without the file: a missing one becomes an EBridgeInput
        // naming it, not a null pointer.
        if (auto ini = get()) return ini;
        throw EBridgeInput(QStringLiteral("找不到医保接口配置文件%1,不能连接该接口!").arg(name_));
    }
    void reset() {
        ini_.reset();
        path_.clear();
        bytes_.clear();
    }
    // Counts parses, not calls to get(); reset() leaves the count as it is.
    int reads() const { return reads_; }

private:
    QString name_, path_;
    QByteArray bytes_;
    std::shared_ptr<const IniFile> ini_;
    int reads_ = 0;
};

// A count of a settings file within 0..max; `def` empty: the key must hold an integer.
int readCount(const IniFile& ini, const QString& file, const QString& section, const QString& key, const QString& def,
              int max) {
    QString text = ini.ReadString(section, key, def).trimmed();
    bool ok = false;
    const int n = text.toInt(&ok);
    // Text that is no integer and a number out of range throw different types. For a port with max
    // 65535, "abc" gives invalid_argument and "70000" gives EBridgeInput with file, section and
    // key in its message.
    if (!ok) throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    if (n < 0 || n > max) {
        throw EBridgeInput(QStringLiteral("医保接口配置文件%1中[%2]%3的值%4超出范围(0-%5)!")
                               .arg(file, section, key, QString::number(n), QString::number(max)));
    }
    return n;
}

// One function position of a settings file. funcNo is read only for the employees' file,
// dataParamCount and dataName only for the residents'; for the other scheme they keep their
// initial values.
struct TFunctionEntry {
    QString section;
    bool defined = false;  // the settings file has the function's section
    int funcNo = 0, paramCount = 0, datasetCount = 0, returnCount = 0, dataParamCount = 0;
    QString dataName;
};

struct TDisease {
    QString code, name, checkClass;
};

// What the engine keeps of one district library for the run.
struct TDistrict {
    // The file name given here fixes which scheme the object serves; the rest is filled by the
    // load and init methods.
    explicit TDistrict(const QString& file) : settings(file) {}
    TSettingsFile settings;
    QList<TFunctionEntry> table;  // positions 1..FUNCCOUNT; entry 0 unused
    QList<TDisease> diseases;
    QString ip, user, password, hospitalNo, clientType;
    int port = 0, sendBufSize = 0, recvBufSize = 0;
    bool loginOpen = false;

    // Checked access by position: an index outside the table, or one whose section is absent,
    // throws before anything is sent. The reference points into the table and is valid only until
    // the table is loaded again or cleared.
    const TFunctionEntry& at(int index) const {
        if (index < 1 || index >= table.size() || !table[index].defined) {
            throw EBridgeInput(QStringLiteral("医保接口配置文件%1中没有第%2个业务功能,不能调用该功能!")
                                   .arg(settings.name(), QString::number(index)));
        }
        return table[index];
    }
};

TDistrict& employees() {
    // Created on first use and kept until the program ends, so the methods of one scheme work on
    // the same object.
    static TDistrict d(QStringLiteral("si.ini"));
    return d;
}
TDistrict& residents() {
    static TDistrict d(QStringLiteral("si_jm.ini"));
    return d;
}

// Reads the function list; `withInputDataset` adds the residents' DATAPARAMCOUNT and DATANAME.
bool loadFunctionTable(TDistrict& d, bool withInputDataset) {
    try {
        // Holding the shared pointer keeps this parsed copy alive for the whole load, even if the
        // file changes meanwhile.
        const auto settings = d.settings.require();
        const IniFile& ini = *settings;
        const QString file = d.settings.name();
        const int count = readCount(ini, file, functionsSection(), QStringLiteral("FUNCCOUNT"), QStringLiteral("0"),
                                    districtbridges::kMaxFunctions);
        // One entry more than the count, because positions start at 1: FUNCCOUNT 3 gives entries 0
        // to 3. The table is built locally and assigned at the end, so a faulty file leaves the
        // previous table in force.
        QList<TFunctionEntry> table(count + 1);
        for (int i = 1; i <= count; ++i) {
            TFunctionEntry& f = table[i];
            f.section = ini.ReadString(functionsSection(), QStringLiteral("FUNC%1").arg(i), QStringLiteral("0")).trimmed();
            // A position without a section stays in the table as undefined. It does not stop the
            // load; at() refuses it when it is called.
            f.defined = ini.SectionExists(f.section);
            auto n = [&](const char* key, int max) {
                return readCount(ini, file, f.section, QLatin1String(key), QStringLiteral("0"), max);
            };
            if (!withInputDataset) {
                bool ok = false;
                // The function number must be an integer but has no range check, unlike the
                // counts, which size later loops and are bounded.
                const QString no = ini.ReadString(f.section, QStringLiteral("FUNCNO"), QStringLiteral("0")).trimmed();
                f.funcNo = no.toInt(&ok);
                if (!ok) throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(no).toStdString());
            }
            f.paramCount = n("PARAMCOUNT", districtbridges::kMaxParams);
            f.datasetCount = n("DATASETCOUNT", districtbridges::kMaxDatasets);
            f.returnCount = n("RETURNCOUNT", districtbridges::kMaxParams);
            if (withInputDataset) {
                f.dataParamCount = n("DATAPARAMCOUNT", districtbridges::kMaxParams);
                f.dataName = ini.ReadString(f.section, QStringLiteral("DATANAME"), QString()).trimmed();
            }
        }
        d.table = table;
        return true;
    } catch (const std::exception& e) {
        // EBridgeInput also reports values out of range, so the file is asked for again: only when
        // it is really absent does the box become a warning.
        const bool missing = dynamic_cast<const EBridgeInput*>(&e) && !d.settings.get();
        ShowCaptionedBox(missing ? QStringLiteral("提示") : QStringLiteral("错误"), errorText(e), missing ? IconWarning : IconError);
        return false;
    }
}

// Prepares the parameter list for a call: entry 0 is the function number under the given name,
// entries 1 to paramCount follow the settings. The values are left empty for the caller to fill
// in. With paramCount 2 the list has 3 entries, and the captions run parallel to it.
void loadParamNames(ISchemeBridges& b, TDistrict& d, int index, TBridgeParams& params, const QString& first) {
    b.BridgeFunctionIndex = index;
    params = {{first, QString()}};
    b.BridgeParamCaptions = {QStringLiteral("功能号")};
    if (index < 1 || index >= d.table.size()) return;  // the call refuses the position
    const auto ini = d.settings.get();
    const TFunctionEntry& f = d.table[index];
    for (int k = 1; k <= f.paramCount; ++k) {
        // Names are read from the file as it is now, counts from the loaded table. If the file has
        // gone, the names fall back to "0" and the captions stay empty.
        params.append({ini ? ini->ReadString(f.section, QStringLiteral("PARAM%1").arg(k), QStringLiteral("0")) : QStringLiteral("0"),
                       QString()});
        b.BridgeParamCaptions.append(ini ? ini->ReadString(f.section, QStringLiteral("PARAMNAME%1").arg(k), QString()) : QString());
    }
}

void loadDiseases(TDistrict& d, const QString& table) {
    try {
        DbQuery q(&dm().DBHis);
        // A table name cannot be bound as a parameter, so it is put into the text; both callers
        // pass a fixed literal.
        q.SetSql(QStringLiteral("select * from %1").arg(table));
        q.Open();
        // An empty table, like a failed read, leaves the list loaded earlier in place. The new
        // list replaces it only once it has been read in full.
        if (q.IsEmpty()) return;
        QList<TDisease> list;
        for (; !q.Eof(); q.Next()) {
            list.append({q.FieldByName(QStringLiteral("bzdm00")).AsString().trimmed(),
                         q.FieldByName(QStringLiteral("bzmc00")).AsString().trimmed(),
                         q.FieldByName(QStringLiteral("jcxmlb")).AsString().trimmed()});
        }
        d.diseases = list;
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取医保病种失败"), e.message());
    }
}

// Exact comparison against trimmed codes, so a code passed with padding is not found. The pointer
// refers into the list and must not be kept across a reload.
const TDisease* findDisease(const TDistrict& d, const QString& code) {
    for (const TDisease& x : d.diseases)
        if (x.code == code) return &x;
    return nullptr;
}

// The texts a call sends must have a GBK form, or the library would get other characters.
void requireGbk(const QString& what, const QString& value) {
    // the encoder puts "?" for what GBK lacks: only a text with one is looked at closely
    if (gbk::encode(value).contains('?') && !gbk::representable(value))
        throw EBridgeInput(QStringLiteral("%1的值“%2”含有医保接口不能传送的字符,请修改后再试!").arg(what, value));
}

// `last` is the index of the last parameter to send, `needed` a count that includes entry 0. With
// needed 4 and last 2 the call is refused, and the message says 4 needed and 3 given. Passing this
// check means that the indexes up to needed - 1 exist, which the sending loops rely on.
void requireParams(const TBridgeParams& params, int last, int needed) {
    if (last < 0 || last >= params.size() || needed > last + 1) {
        throw EBridgeInput(QStringLiteral("医保接口参数不足:该功能需要%1个参数,只提供了%2个!")
                               .arg(needed)
                               .arg(last < 0 ? 0 : qMin<qsizetype>(last + 1, params.size())));
    }
    // Each text up to `last` is checked before an instance exists, so an unsendable character ends
    // the call with nothing sent.
    for (int k = 0; k <= last; ++k) requireGbk(params[k].first.isEmpty() ? QStringLiteral("参数") : params[k].first, params[k].second);
}

void requireRows(const QList<TBridgeItemRow>& rows, int fields) {
    for (int r = 0; r < rows.size(); ++r) {
        // A row may be longer than needed; only its first `fields` entries are checked and sent.
        // Row numbers in the message start at 1.
        if (rows[r].size() < fields) {
            throw EBridgeInput(QStringLiteral("医保接口项目数据第%1行只有%2个字段,该功能需要%3个!")
                                   .arg(r + 1)
                                   .arg(rows[r].size())
                                   .arg(fields));
        }
        for (int c = 0; c < fields; ++c) requireGbk(rows[r][c].Name, rows[r][c].Value);
    }
}

int boundedRows(int n) {
    // Limits how many rows a reply can make the program read; too many ends the call with an
    // error.
    if (n > districtbridges::kMaxRows)
        throw EBridgeInput(QStringLiteral("医保接口返回的行数%1超出范围!").arg(n));
    // A negative count is read as no rows.
    return n < 0 ? 0 : n;
}

// What one call leaves in the shared tables, published only when the call succeeds.
struct TCallResults {
    TBridgeRow returns;
    QList<TBridgeRow> rows;
    QList<int> fieldCounts;
    bool hasReturns = false, hasRows = false;
    void publish(ISchemeBridges& b) const {
        // Without returned values or rows the shared tables keep the empty state beginCall gave
        // them. The field counts are always assigned.
        if (hasReturns) b.BridgeReturnValues = returns;
        if (hasRows) b.BridgeResultTable = rows;
        b.BridgeResultFieldCounts = fieldCounts;
    }
};

// The names a call reads back, taken from its function section before the library is asked: a
// dataset section whose count is wrong ends the operation before the scheme has done anything.
struct TResultPlan {
    struct Dataset {
        // Serves both as the settings section that lists the columns and as the name the library
        // is asked for.
        QString name;
        QStringList columns;  // PARAMCOUNT of the dataset's section
    };
    QStringList returns;  // RETURN1..RETURNCOUNT
    QList<Dataset> datasets;
};

// Collects the names to read back, in settings order. Since it can throw, it has to run before an
// instance is created.
TResultPlan resultPlan(const IniFile& ini, const TDistrict& d, const TFunctionEntry& f) {
    TResultPlan plan;
    for (int k = 1; k <= f.returnCount; ++k) plan.returns.append(ini.ReadString(f.section, QStringLiteral("RETURN%1").arg(k), QString()));
    for (int ds = 1; ds <= f.datasetCount; ++ds) {
        TResultPlan::Dataset set;
        set.name = ini.ReadString(f.section, QStringLiteral("DATASET%1").arg(ds), QString()).trimmed();
        // The empty default makes PARAMCOUNT mandatory: a dataset whose section lacks it throws
        // instead of being read as having no columns.
        const int columns = readCount(ini, d.settings.name(), set.name, QStringLiteral("PARAMCOUNT"), QString(), districtbridges::kMaxParams);
        for (int c = 1; c <= columns; ++c) set.columns.append(ini.ReadString(set.name, QStringLiteral("PARAM%1").arg(c), QString()));
        plan.datasets.append(set);
    }
    return plan;
}

// The returned values and result datasets of a call; `readDataset` reads the rows of one dataset
// (name, its column names) and returns them.
template <typename ReadValue, typename ReadDataset>
TCallResults readResults(const TResultPlan& plan, ReadValue readValue, ReadDataset readDataset) {
    TCallResults out;
    out.hasReturns = !plan.returns.isEmpty();
    for (const QString& name : plan.returns) out.returns.append({name, readValue(name)});
    for (const TResultPlan::Dataset& set : plan.datasets) {
        // Added for each dataset, also for one without columns or rows, so the position in the
        // list matches the dataset's number.
        out.fieldCounts.append(int(set.columns.size()));
        if (set.columns.isEmpty()) continue;
        QList<TBridgeRow> rows = readDataset(set.name, set.columns);
        if (rows.isEmpty()) continue;
        // There is one result table, so the last dataset that has rows wins. With datasets of 3
        // and 5 columns the counts are 3 and 5; the rows are those of the second, or of the first
        // if the second is empty.
        out.rows = rows;
        out.hasRows = true;
    }
    return out;
}

// Destroys a call's instance; a library that does not say 1 gets its box.
void destroyInstance(int (*destroy)(int), int h, const QString& failed) {
    // An exception leaves r at 0 and ends in the same box as a refusal, so this can be called from
    // error paths without hiding the first error.
    int r = 0;
    try {
        r = destroy(h);
    } catch (const std::exception&) {
    }
    if (r != 1) systemErrorBox(failed);
}

// Empties what an earlier call left in the shared tables.
void beginCall(ISchemeBridges& b) {
    // Runs after the guard is taken; a refused second call therefore does not wipe the tables of
    // the one in progress.
    b.BridgeReturnValues.clear();
    b.BridgeResultTable.clear();
    b.BridgeResultFieldCounts.clear();
}

}  // namespace

// Admits one bridge call at a time, with a single flag for both schemes. The guard lives until the
// calling method returns, which includes the time its error boxes are open, so a call started
// meanwhile is refused with a message. Callers must test acquired() before going on.
TBridgeCallGuard::TBridgeCallGuard() {
    if (BridgeCallRunning()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口正在处理上一笔交易,请等它结束后再试!"), IconWarning);
        return;
    }
    BridgeCallRunning() = acquired_ = true;
}

TBridgeCallGuard::~TBridgeCallGuard() {
    // A refused guard leaves the flag alone, because it belongs to the call still running.
    if (acquired_) BridgeCallRunning() = false;
}

namespace districtbridges {
// Forgets settings, tables, diseases and the login mark of both schemes. The function tables must
// be loaded again before the next call; the library itself is not contacted.
void Reset() {
    for (TDistrict* d : {&employees(), &residents()}) {
        d->settings.reset();
        d->table.clear();
        d->diseases.clear();
        d->loginOpen = false;
    }
}
int SettingsReads(bool residentsFile) { return (residentsFile ? residents() : employees()).settings.reads(); }
QString EmployeeHospitalNo() { return employees().hospitalNo; }
}  // namespace districtbridges

// ---- Employees' bridge -------------------------------------------------------------------------

bool ISchemeBridges::LoadHnHisFunctionTable() { return loadFunctionTable(employees(), false); }

// Reads the login data and then initialises the employees' library. Faulty settings end it before
// the library is touched; a failed initialisation releases the library again.
bool ISchemeBridges::InitHnHisBridge() {
    TBridgeCallGuard guard;
    if (!guard.acquired()) return false;
    TDistrict& d = employees();
    int rc = 0;
    try {
        const auto settings = d.settings.require();
        const IniFile& ini = *settings;
        d.ip = ini.ReadString(loginSection(), QStringLiteral("IP"), QString()).trimmed();
        d.user = ini.ReadString(loginSection(), QStringLiteral("USERNAME"), QString()).trimmed();
        // Not trimmed, unlike the other entries, since spaces may belong to a password.
        d.password = ini.ReadString(loginSection(), QStringLiteral("PASSWORD"), QString());
        // The port has no default: a missing or non-numeric entry ends the initialisation.
        d.port = readCount(ini, d.settings.name(), loginSection(), QStringLiteral("PORT"), QString(), 65535);
        d.hospitalNo = ini.ReadString(loginSection(), QStringLiteral("YYBH"), QString()).trimmed();
    } catch (const std::exception& e) {
        errorBox(errorText(e));
        return false;
    }
    try {
        rc = hnhis::Initialize(d.ip, d.port, d.user, d.password);
    } catch (const std::exception& e) {
        errorBox(errorText(e));
        // An exception joins the path of a refused initialisation, so the release below happens in
        // both cases.
        rc = 0;
    }
    if (rc >= 1) return true;
    // Release is a call into the library and makes sense only if it could be loaded.
    if (HnHisBridgeLibrary().loaded()) {
        int released = 0;
        try {
            released = hnhis::Release();
        } catch (const std::exception&) {
        }
        if (released != 1) systemErrorBox(QStringLiteral("HNHISBridge释放DLL系统资源操作异常!"));
    }
    systemErrorBox(QStringLiteral("HNHISBridge初始化系统操作异常!"));
    return false;
}

void ISchemeBridges::LoadHnHisDiseaseCodes() { loadDiseases(employees(), QStringLiteral("bm_pybzbm")); }

QString ISchemeBridges::GetHnHisDiseaseName(const QString& code) {
    const TDisease* x = findDisease(employees(), code);
    return x ? x->name : QString();
}

QString ISchemeBridges::GetHnHisDiseaseCheckClass(const QString& code) {
    const TDisease* x = findDisease(employees(), code);
    return x ? x->checkClass : QString();
}

int ISchemeBridges::HnHisFunctionNo(int index) {
    const TDistrict& d = employees();
    // Gives 0 for a position outside the table instead of throwing as at() does; an undefined
    // position gives whatever the load stored.
    return index >= 1 && index < d.table.size() ? d.table[index].funcNo : 0;
}

void ISchemeBridges::LoadHnHisParamNames(int index, TBridgeParams& params) {
    loadParamNames(*this, employees(), index, params, QStringLiteral("FUNCNO"));
}

// Runs one function of the employees' scheme. `result` is "0" for a failure outside the run, the
// library's own code when the run fails, and "1" on success; the return value is true only in the
// last case.
bool ISchemeBridges::CallHnHisFunction(int index, TBridgeParams& params, int last, QString& result) {
    result = QStringLiteral("0");
    TBridgeCallGuard guard;
    if (!guard.acquired()) return false;
    beginCall(*this);
    TDistrict& d = employees();
    int h = 0;
    // Captures h by reference, so it acts on the instance created further down.
    auto destroy = [&] { destroyInstance(hnhis::DestroyInstance, h, QStringLiteral("HNHISBridge释放调用实例操作异常！")); };
    try {
        const TFunctionEntry& f = d.at(index);
        // The names read back come from the settings: without them nothing is sent.
        const TResultPlan plan = resultPlan(*d.settings.require(), d, f);
        // The function number of the table decides what goes with the parameters.
        int count = f.paramCount + 1, fields = 0;
        QString table;
        // For these three functions the fixed counts replace the settings' parameter count, and
        // item rows go along. Function 2018, for example, sends 12 parameters, entry 0 included,
        // and 15 fields per row into CFXMLR. Other functions send paramCount + 1 parameters and no
        // rows.
        switch (f.funcNo) {
            case 2004: count = 4, fields = 4, table = QStringLiteral("YBJS"); break;
            case 2018: count = 12, fields = 15, table = QStringLiteral("CFXMLR"); break;
            case 5002: count = 3, fields = 11, table = QStringLiteral("CFXMDR"); break;
            default: break;
        }
        requireParams(params, last, count);
        if (fields > 0) requireRows(BridgeItemRows, fields);

        h = hnhis::CreateInstace();
        if (h < 1) {
            const QString message = hnhis::GetSysMessage(h);
            errorBox(QStringLiteral("操作失败!,HNHISBridge释放调用实例操作异常！,详细信息:") + message);
            destroy();
            return false;
        }
        int put = hnhis::PutParam(h, params, last, count);
        // Stops at the first row the library refuses; put then carries the failure to the check
        // below. Without item rows the loop does nothing.
        for (int r = 0; put == 1 && fields > 0 && r < BridgeItemRows.size(); ++r) {
            QList<hnhis::Field> row;
            for (int c = 0; c < fields; ++c) row.append({r, BridgeItemRows[r][c].Name, BridgeItemRows[r][c].Value});
            // One blank entry follows the real fields, so a row of 4 fields has 5 entries while
            // the counts passed to PutRow stay at 4.
            row.append({r, QString(), QString()});
            put = hnhis::PutRow(h, table, row, fields, fields);
        }
        // The message is fetched while the instance still exists; destroy() comes after it.
        QString message = hnhis::GetSysMessage(h);
        if (put != 1) {
            errorBox(QStringLiteral("操作失败!,调用传参函数时错误,详细信息:") + message);
            destroy();
            return false;
        }
        const int run = hnhis::RunInstance(h);
        message = hnhis::GetSysMessage(h);
        if (run != 1) {
            // Hands the library's code to the caller, who can tell a failed run from a call that
            // was refused earlier.
            result = QString::number(run);
            errorBox(QStringLiteral("操作失败!,运行实例时错误,详细信息:") + message);
            destroy();
            return false;
        }
        // Reads everything before publishing: an exception midway leaves the shared tables empty,
        // as beginCall left them.
        const TCallResults out = readResults(
            plan, [&](const QString& name) { return hnhis::GetParam(h, name); },
            [&](const QString& dataset, const QStringList& names) {
                QList<TBridgeRow> rows;
                const int n = boundedRows(hnhis::GetRowSize(h, dataset));
                // The library numbers rows from 1, the lists here from 0.
                for (int r = 1; r <= n; ++r) {
                    TBridgeRow row;
                    for (const QString& c : names) row.append({c, hnhis::GetColData(h, dataset, r, c)});
                    rows.append(row);
                }
                return rows;
            });
        out.publish(*this);
        result = QStringLiteral("1");
        destroy();
        return true;
    } catch (const std::exception& e) {
        result = QStringLiteral("0");
        errorBox(errorText(e));
        // The exception may come from the checks made before the instance was created; then there
        // is nothing to destroy.
        if (h >= 1) destroy();
        return false;
    }
}

// ---- Residents' bridge -------------------------------------------------------------------------

bool ISchemeBridges::LoadHnBridgeFunctionTable() { return loadFunctionTable(residents(), true); }

// Initialises the residents' library and logs in. The settings are read and checked first, then
// the library is initialised, then a login instance is run; the return value reflects the login.
bool ISchemeBridges::InitHnBridge() {
    TBridgeCallGuard guard;
    if (!guard.acquired()) return false;
    TDistrict& d = residents();
    try {
        const auto settings = d.settings.require();
        const IniFile& ini = *settings;
        const QString file = d.settings.name();
        d.ip = ini.ReadString(loginSection(), QStringLiteral("IP"), QString()).trimmed();
        d.port = readCount(ini, file, loginSection(), QStringLiteral("PORT"), QString(), 65535);
        d.user = ini.ReadString(loginSection(), QStringLiteral("USERNAME"), QString()).trimmed();
        d.password = ini.ReadString(loginSection(), QStringLiteral("PASSWORD"), QString());
        d.hospitalNo = ini.ReadString(loginSection(), QStringLiteral("HOSPITAL_NO"), QString()).trimmed();
        d.clientType = ini.ReadString(loginSection(), QStringLiteral("CLIENTTYPE"), QString()).trimmed();
        // The buffer sizes may be missing and are then 0, whereas PORT must be present.
        d.sendBufSize = readCount(ini, file, loginSection(), QStringLiteral("SENDBUFSIZE"), QStringLiteral("0"), districtbridges::kMaxBufferSize);
        d.recvBufSize = readCount(ini, file, loginSection(), QStringLiteral("RECVBUFSIZE"), QStringLiteral("0"), districtbridges::kMaxBufferSize);
        // Checked here because both are sent with the login, and a character without a GBK form
        // would arrive as another.
        requireGbk(QStringLiteral("USERNAME"), d.user);
        requireGbk(QStringLiteral("HOSPITAL_NO"), d.hospitalNo);
    } catch (const std::exception& e) {
        errorBox(errorText(e));
        return false;
    }
    try {
        // A refused initialisation is reported but does not end the method; the login below
        // decides the outcome.
        if (hnbridge::Initialize(d.ip, d.port, d.sendBufSize, d.recvBufSize) < 1)
            systemErrorBox(QStringLiteral("HNBridge初始化系统操作异常!"));
    } catch (const std::exception& e) {
        errorBox(errorText(e));
        if (!HnBridgeLibrary().loaded()) return false;  // nothing to log in to
    }
    int h = 0;
    try {
        h = hnbridge::CreateInstace();
        if (h <= 0) {
            errorBox(QStringLiteral("操作失败!,调用传参函数时错误,详细信息:") + hnbridge::GetSysMessage(h));
            return false;
        }
        hnbridge::SetParam(h, QStringLiteral("FN"), QStringLiteral("1"));
        hnbridge::SetParam(h, QStringLiteral("YYBH"), d.hospitalNo);
        hnbridge::SetParam(h, QStringLiteral("USERID"), d.user);
        hnbridge::SetParam(h, QStringLiteral("PWD"), d.password);
        bool ok = false;
        // Two failures are told apart: a run that did not work is explained by the library's
        // system message, a login the scheme refused by the reply's MSG.
        if (hnbridge::Run(h) != 1) {
            errorBox(QStringLiteral("操作失败!,登陆运行时错误,详细信息:") + hnbridge::GetSysMessage(h));
        } else if (hnbridge::GetParam(h, QStringLiteral("FHZ")).left(1) == QLatin1String("1")) {
            ok = true;
        } else {
            errorBox(QStringLiteral("操作失败!,登陆运行时错误,详细信息:") + hnbridge::GetParam(h, QStringLiteral("MSG")));
        }
        // The login instance of a successful login stays open for the run; a refused one goes.
        if (!ok) hnbridge::DestroyInstance(h);
        d.loginOpen = ok;
        return ok;
    } catch (const std::exception& e) {
        errorBox(errorText(e));
        return false;
    }
}

void ISchemeBridges::LoadHnBridgeDiseaseCodes() { loadDiseases(residents(), QStringLiteral("bm_pyjmbz")); }

QString ISchemeBridges::GetHnBridgeDiseaseName(const QString& code) {
    const TDisease* x = findDisease(residents(), code);
    return x ? x->name : QString();
}

void ISchemeBridges::LoadHnBridgeParamNames(int index, TBridgeParams& params) {
    loadParamNames(*this, residents(), index, params, QStringLiteral("FN"));
}

// Runs one function of the residents' scheme, with the same order of checks as the employees'
// call. The instance is filled parameter by parameter, then with the optional item dataset.
// `result` takes the first character of the reply's FHZ, or "0" if the call got no such reply.
bool ISchemeBridges::CallHnBridgeFunction(int index, TBridgeParams& params, int last, QString& result) {
    result = QStringLiteral("0");
    TBridgeCallGuard guard;
    if (!guard.acquired()) return false;
    beginCall(*this);
    TDistrict& d = residents();
    int h = 0;
    auto destroy = [&] { destroyInstance(hnbridge::DestroyInstance, h, QStringLiteral("HNBridge释放调用实例操作异常！")); };
    try {
        const TFunctionEntry& f = d.at(index);
        // The names read back come from the settings: without them nothing is sent.
        const TResultPlan plan = resultPlan(*d.settings.require(), d, f);
        // Entry 0 holds the function number, so paramCount 5 needs 6 entries.
        requireParams(params, last, f.paramCount + 1);
        if (f.dataParamCount > 0) requireRows(BridgeItemRows, f.dataParamCount);
        // Kept for the column corrections below, which depend on the function number and compare
        // it without padding.
        const QString function = params[0].second.trimmed();

        h = hnbridge::CreateInstace();
        if (h < 1) {
            errorBox(QStringLiteral("操作失败!,Start操作异常！,详细信息:") + hnbridge::GetSysMessage(h));
            return false;
        }
        // These five go with each call; only the function number among them comes from the
        // caller's list.
        hnbridge::SetParam(h, QStringLiteral("YYBH"), d.hospitalNo);
        hnbridge::SetParam(h, QStringLiteral("FN"), params[0].second);
        hnbridge::SetParam(h, QStringLiteral("JBR"), QString::number(LoginSession.OperatorId));
        hnbridge::SetParam(h, QStringLiteral("JBRQ"), AppClock::now().date().toString(QStringLiteral("yyyyMMdd")));
        hnbridge::SetParam(h, QStringLiteral("CLIENTTYPE"), d.clientType);
        // Starts at 1 because entry 0 has gone out as FN. Entries beyond paramCount are checked
        // but not sent.
        for (int k = 1; k <= f.paramCount; ++k) {
            if (hnbridge::SetParam(h, params[k].first, params[k].second) < 0) {
                errorBox(QStringLiteral("操作失败!,调用传参函数时错误,详细信息:") + hnbridge::GetSysMessage(h));
                destroy();
                return false;
            }
        }
        if (f.dataParamCount > 0) {
            bool refused = false;
            hnbridge::InsertDataSet(h);
            // The order is fixed: open the dataset, then for each row insert it, set its fields
            // and end it with its number from 1, and finally close the dataset under its name. The
            // first negative answer skips all remaining steps.
            for (int r = 0; !refused && r < BridgeItemRows.size(); ++r) {
                hnbridge::InsertRow(h);
                for (int c = 0; !refused && c < f.dataParamCount; ++c)
                    refused = hnbridge::SetField(h, BridgeItemRows[r][c].Name, BridgeItemRows[r][c].Value) < 0;
                if (!refused) refused = hnbridge::EndRow(h, r + 1) < 0;
            }
            if (!refused) refused = hnbridge::EndDataSet(h, f.dataName) < 0;
            if (refused) {
                errorBox(QStringLiteral("操作失败!,调用数据集传参函数时错误,详细信息:") + hnbridge::GetSysMessage(h));
                destroy();
                return false;
            }
        }
        if (hnbridge::Run(h) != 1) {
            errorBox(QStringLiteral("操作失败!,运行实例时错误,详细信息:") + hnbridge::GetSysMessage(h));
            destroy();
            return false;
        }
        const QString fhz = hnbridge::GetParam(h, QStringLiteral("FHZ")).left(1);
        // An empty FHZ leaves the "0" set at the start, so the caller always finds a character
        // there.
        if (!fhz.isEmpty()) result = fhz;
        // A run that worked can still carry a refusal; the explanation is then in the reply's MSG,
        // not in the system message.
        if (fhz != QLatin1String("1")) {
            errorBox(QStringLiteral("操作失败!,登陆运行时错误,详细信息:") + hnbridge::GetParam(h, QStringLiteral("MSG")));
            destroy();
            return false;
        }
        // Columns the library tells beyond what this function's rows carry.
        auto adjusted = [&](int columns) {
            // For 4002 two columns are always taken off; for the others only at the exact count. A
            // 2202 reply telling 17 columns is read as 14, a 2203 reply telling 18 as 16, and a
            // 2202 reply telling 14 stays at 14.
            if (function == QLatin1String("4002")) return columns - 2;
            if ((function == QLatin1String("2202") || function == QLatin1String("2302")) && columns == 17) return columns - 3;
            if ((function == QLatin1String("2203") || function == QLatin1String("2303")) && columns == 18) return columns - 2;
            return columns;
        };
        const TCallResults out = readResults(
            plan, [&](const QString& name) { return hnbridge::GetParam(h, name); },
            [&](const QString& dataset, const QStringList& names) {
                QList<TBridgeRow> rows;
                // The row and column calls take no dataset name, so the dataset has to be located
                // before its size is asked.
                hnbridge::LocateDataSet(h, dataset);
                const int n = boundedRows(hnbridge::GetRowSize(h));
                for (int r = 1; r <= n; ++r) {
                    // Asked again for each row and kept between 0 and the number of configured
                    // names, so names[c] stays in range even if the library tells more columns.
                    const int columns = qBound(0, adjusted(hnbridge::GetColSize(h)), int(names.size()));
                    TBridgeRow row;
                    for (int c = 0; c < columns; ++c) row.append({names[c], hnbridge::GetFieldValue(h, names[c])});
                    rows.append(row);
                    // Values are read from the library's current row; without this step each pass
                    // would read the same row again.
                    hnbridge::NextRow(h);
                }
                return rows;
            });
        // Published before the instance is destroyed, so a box about a failed destroy does not
        // cost the caller the results.
        out.publish(*this);
        destroy();
        return true;
    } catch (const std::exception& e) {
        // An exception can come after FHZ was already taken over as "1", so the result is set back
        // to "0" to agree with the false returned.
        result = QStringLiteral("0");
        errorBox(errorText(e));
        if (h >= 1) destroy();
        return false;
    }
}
