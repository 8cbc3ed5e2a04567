// The gridMembers of the inline-grid dictionary pattern: the eight code tables and the registration
// fees, each a declaration.
#include "dictionaries/dictionarygrid.h"

#include "foundation/db/datamodule.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QMap>

namespace {
using F = TGridField;
using P = TGridParam;
using C = TGridCheck;

// This constant, kGridPinyin and kGridWubi must stay above kGridWindowsRegistrar. The registrar
// builds every member during static initialisation, and objects in one source file are initialised
// in the order they stand, so a constant moved below it would be read before it is constructed.
const QString kGridPrompt = QStringLiteral("系统提示");

// Object and column names are plain ASCII, but the label holds Chinese text and has to be decoded
// as UTF-8. An empty column marks a field that no list column feeds.
TGridField gridField(const char* name, const char* column, const char* label, F::Kind kind = F::Line, int maxLength = 0) {
    return {QString::fromLatin1(name), QString::fromLatin1(column), QString::fromUtf8(label), kind, maxLength};
}
const TGridField kGridPinyin = gridField("edPY0000", "PY0000", "拼音编码");
const TGridField kGridWubi = gridField("edWB0000", "WB0000", "五笔编码");

// fieldName stays empty for sources that read no single field, such as Key, Flag, Output and
// Custom.
TGridParam procParam(const char* name, P::Source source, const char* fieldName = "") {
    return {QString::fromLatin1(name), source, QString::fromLatin1(fieldName)};
}
// The two outputs always go in as a pair, but their place differs: some procedures take AS_CZBZ00
// after them, others before. Each member therefore appends them where its own procedure expects
// them.
QList<TGridParam> procOutputs() { return {procParam("AS_YHMSG0", P::Output), procParam("AS_SYSMSG", P::Output)}; }

// A plainMember member: a name and its two codes.
TDictionaryGridMember plainMember(const char* cls, const char* caption, const char* list, const char* key, const char* nameField,
                            const char* nameColumn, const char* label, const char* blankMessage, const char* procedure,
                            const char* keyParam, const char* nameParam) {
    // Builds a complete declaration that several members use as a starting point and then adjust.
    // Whatever a caller does not assign again stays in force, so a change here also reaches the
    // members derived from it.
    TDictionaryGridMember m;
    m.className = QString::fromLatin1(cls);
    m.caption = QString::fromUtf8(caption);
    // With the list VW_BM_BRZTB0 and the key ZTBH00 this gives "select * from VW_BM_BRZTB0 order
    // by ZTBH00". Because every column is selected, a derived member can show or use further
    // columns without touching the SQL.
    m.listSql = QStringLiteral("select * from %1 order by %2").arg(QString::fromLatin1(list), QString::fromLatin1(key));
    m.key = QString::fromLatin1(key);
    m.fields = {gridField(nameField, nameColumn, label), kGridPinyin, kGridWubi};
    m.columns = {{QString::fromLatin1(nameColumn), QString::fromUtf8(label), 160},
                 {QStringLiteral("PY0000"), QStringLiteral("拼音编码"), 100},
                 {QStringLiteral("WB0000"), QStringLiteral("五笔编码"), 100}};
    m.procedure = QString::fromLatin1(procedure);
    // The order is the procedure's: key, name, the two codes, the outputs, then the flag. A member
    // whose procedure has another order must assign the whole list again; appending to this one
    // would put the new parameter after the flag.
    m.params = {procParam(keyParam, P::Key), procParam(nameParam, P::Trimmed, nameField), procParam("AS_PY0000", P::Trimmed, "edPY0000"),
                procParam("AS_WB0000", P::Trimmed, "edWB0000")};
    m.params += procOutputs();
    m.params += procParam("AS_CZBZ00", P::Flag);
    m.nameField = QString::fromLatin1(nameField);
    m.checks = {{C::Blank, m.nameField, QString::fromUtf8(blankMessage), kGridPrompt}};
    m.enterChain = {m.nameField, QStringLiteral("edPY0000"), QStringLiteral("edWB0000")};
    // This copies the chain as it stands now. A member that extends enterChain later has to assign
    // compared again, as invoiceFlagged does, or the added field is not compared.
    m.compared = m.enterChain;
    m.arrowControls = {QStringLiteral("grid")};
    m.gridEnterToName = true;
    m.print = true;
    return m;
}

// Takes the list, key, procedure, name field and blank check from plainMember and replaces the
// fields, columns and parameters, because the two flags stand between the name and the codes.
TDictionaryGridMember accountCategories() {
    TDictionaryGridMember m = plainMember("TfrmMZSF_BRJFLB", "病人交费类别维护", "VW_BM_BRJFLB", "JFLBID", "edJFLBMC", "JFLBMC", "交费类别",
                                    "请先输入交费类别!", "SP_SF_BRJFLB_EDIT00", "AD_JFLBID", "AS_JFLBMC");
    // edJFCKXX shows and saves the column SYBZ00 although its name suggests no link to it; the
    // column given here is what counts. Its text is limited to one character.
    m.fields = {gridField("edJFLBMC", "JFLBMC", "交费类别"), gridField("edJFCKXX", "SYBZ00", "使用标志", F::Line, 1),
                gridField("edSFMZ00", "SFMZ00", "是否门诊", F::YesNo), kGridPinyin, kGridWubi};
    m.columns = {{QStringLiteral("JFLBID"), QStringLiteral("交费ID"), 60},   {QStringLiteral("JFLBMC"), QStringLiteral("交费类别"), 140},
                 {QStringLiteral("SYBZ00"), QStringLiteral("使用标志"), 70}, {QStringLiteral("SFMZ00"), QStringLiteral("是否门诊"), 70},
                 {QStringLiteral("PY0000"), QStringLiteral("拼音编码"), 90},  {QStringLiteral("WB0000"), QStringLiteral("五笔编码"), 90}};
    m.params = {procParam("AD_JFLBID", P::Key),          procParam("AS_JFLBMC", P::Typed, "edJFLBMC"),
                procParam("AS_SYBZ00", P::Typed, "edJFCKXX"), procParam("AS_SFMZ00", P::Typed, "edSFMZ00"),
                procParam("AS_PY0000", P::Typed, "edPY0000"), procParam("AS_WB0000", P::Typed, "edWB0000")};
    // The parameter list was assigned afresh above, so the outputs and the flag that plainMember
    // had appended are gone and must be added again.
    m.params += procOutputs();
    m.params += procParam("AS_CZBZ00", P::Flag);
    m.useFlagField = QStringLiteral("edJFCKXX");
    // Appended, so the blank check on the name from plainMember stays and comes first in the list.
    m.checks += {C::YesNoTrimmed, QStringLiteral("edSFMZ00"),
                 QStringLiteral("请先输入是否门诊使用的标志,并且值只能是\"Y\" 或者\"N\"!"), kGridPrompt};
    m.enterChain = {QStringLiteral("edJFLBMC"), QStringLiteral("edJFCKXX"), QStringLiteral("edSFMZ00"), QStringLiteral("edPY0000"),
                    QStringLiteral("edWB0000")};
    m.compared = {QStringLiteral("edJFLBMC"), QStringLiteral("edJFCKXX"), QStringLiteral("edPY0000"), QStringLiteral("edWB0000"),
                  QStringLiteral("edSFMZ00")};
    // Without exceptions, Up and Down step through the rows from any control of this window, the
    // list included, and so pass through the save questions there too.
    m.arrowControls = {};
    m.gridEnterToName = false;
    m.print = false;
    return m;
}

// Fee categories and payment methods: a name, the codes and the invoice flag.
TDictionaryGridMember invoiceFlagged(const char* cls, const char* caption, const char* list, const char* key, const char* nameField,
                                     const char* nameColumn, const char* label, const char* blankMessage, const char* procedure,
                                     const char* keyParam, const char* nameParam, bool trimmed) {
    TDictionaryGridMember m =
        plainMember(cls, caption, list, key, nameField, nameColumn, label, blankMessage, procedure, keyParam, nameParam);
    // The invoice flag goes to the end of the panel and of the columns, while in the parameters it
    // stands between the name and the codes. That is why params is assigned anew below and not
    // extended.
    m.fields += gridField("edSFDYFP", "SFDYFP", "打印发票", F::YesNo);
    m.columns += {QStringLiteral("SFDYFP"), QStringLiteral("打印发票"), 70};
    // Only the name and the two codes follow this choice. The invoice flag is sent as typed in
    // both cases, which fits its check: that one tests the untrimmed text, so only an exact "Y" or
    // "N" gets through.
    const P::Source text = trimmed ? P::Trimmed : P::Typed;
    m.params = {procParam(keyParam, P::Key), procParam(nameParam, text, nameField), procParam("AS_SFDYFP", P::Typed, "edSFDYFP"),
                procParam("AS_PY0000", text, "edPY0000"), procParam("AS_WB0000", text, "edWB0000")};
    m.params += procOutputs();
    m.params += procParam("AS_CZBZ00", P::Flag);
    // An empty flag is not refused but turned into "Y" before the write, so a row saved without an
    // entry here is stored with printing on. Any other text, a lower-case "y" for example, is
    // refused.
    m.checks += {C::YesNoBlankIsY, QStringLiteral("edSFDYFP"), QStringLiteral("你所输入的是否打印发票的值不合法，请重新输入！"),
                 QStringLiteral("错误输入")};
    m.enterChain += QStringLiteral("edSFDYFP");
    m.compared = m.enterChain;
    // The flag is a combo box and needs Up and Down to walk its own entries, so it keeps them just
    // as the list does.
    m.arrowControls = {QStringLiteral("grid"), QStringLiteral("edSFDYFP")};
    return m;
}

TDictionaryGridMember feeCategories() {
    TDictionaryGridMember m = invoiceFlagged("TfrmMZSF_BRFB00", "病人费别字典表", "VW_BM_BRFBB0", "FBBH00", "edFBMC00", "FBMC00", "费别名称",
                          "请先输入费别名称!", "SP_SF_BRFBB0_EDIT00", "AD_FBBH00", "AS_FBMC00", true);
    // The red rows depend on a column SFYX00 in the list. It is not named here, so the view behind
    // "select *" has to supply it.
    m.outOfUseRed = true;
    return m;
}

// Passes false for trimmed, so the name and codes reach the procedure with any leading or trailing
// blanks, although the blank check on the name looks at the trimmed text.
TDictionaryGridMember paymentMethods() {
    TDictionaryGridMember m =
        invoiceFlagged("TfrmMZSF_BRZFFS", "病人支付方式维护", "VW_BM_ZFFS00", "ZFFSBH", "edZFFSMC", "ZFFSMC", "支付方式",
                       "请先输入支付方式!", "SP_SF_BRZFFS_EDIT00", "AD_ZFFSBH", "AS_ZFFSMC", false);
    // Drops "grid" from the exceptions set by invoiceFlagged, so Up and Down pressed in the list
    // also go through the save questions. The combo box still keeps them.
    m.arrowControls = {QStringLiteral("edSFDYFP")};
    m.gridEnterToName = false;
    m.print = false;
    return m;
}

TDictionaryGridMember registrationCategories() {
    TDictionaryGridMember m = plainMember("TfrmMZSF_GHLB00", "挂号类别字典表", "vw_bm_ghlbb0", "LBBH00", "edLBMC00", "LBMC00", "挂号类别",
                                    "请先输入挂号类别!", "SP_SF_GHLBB0_EDIT00", "AD_LBBH00", "AS_LBMC00");
    // The rights box joins the panel after the name and codes but is not part of the Enter chain,
    // which stays as plainMember set it.
    m.fields += gridField("edGHQXBZ", "GHQXBZ", "号别权限：", F::Rights);
    // Here the flag comes before the outputs, the reverse of plainMember's order, so the list is
    // built again from the key on.
    m.params = {procParam("AD_LBBH00", P::Key), procParam("AS_LBMC00", P::Trimmed, "edLBMC00"), procParam("AS_PY0000", P::Trimmed, "edPY0000"),
                procParam("AS_WB0000", P::Trimmed, "edWB0000"), procParam("AS_QXBZ00", P::RightsValue, "edGHQXBZ"),
                procParam("AS_CZBZ00", P::Flag)};
    m.params += procOutputs();
    // RightsValue has to turn the box's text into a number, and RightsValueOf answers -1 for a
    // text that is no entry. This check makes 保存 stop with a message before such a value is sent.
    m.checks += {C::Rights, QStringLiteral("edGHQXBZ"),
                 QStringLiteral("号别权限只能是\"都可以\"、\"不能开处方\"、\"不能开项目\"或者\"都不能\"!"), kGridPrompt};
    m.updateButton = true;
    return m;
}

// Built from nothing, not from plainMember, because this table has no codes: the panel is a name
// and two times.
TDictionaryGridMember clinicPeriods() {
    TDictionaryGridMember m;
    m.className = QStringLiteral("TfrmMZSF_PBSJ00");
    m.caption = QStringLiteral("门诊排班时间表");
    m.listSql = QStringLiteral("select * from VW_BM_MZSJB0 order by MZSJID");
    m.key = QStringLiteral("MZSJID");
    m.fields = {gridField("edMZSJ00", "MZSJ00", "门诊时间"), gridField("edKSSJ00", "KSSJ00", "开始时间", F::Time),
                gridField("edJSSJ00", "JSSJ00", "结束时间", F::Time)};
    m.columns = {{QStringLiteral("MZSJ00"), QStringLiteral("门诊时间"), 140},
                 {QStringLiteral("KSSJ00"), QStringLiteral("开始时间"), 90},
                 {QStringLiteral("JSSJ00"), QStringLiteral("结束时间"), 90}};
    m.procedure = QStringLiteral("SP_SF_MZSJB0_EDIT00");
    m.params = {procParam("AD_MZSJID", P::Key), procParam("AS_MZSJ00", P::Typed, "edMZSJ00"), procParam("AS_KSSJ00", P::Typed, "edKSSJ00"),
                procParam("AS_JSSJ00", P::Typed, "edJSSJ00")};
    m.params += procOutputs();
    m.params += procParam("AS_CZBZ00", P::Flag);
    m.nameField = QStringLiteral("edMZSJ00");
    // The panel has no edPY0000 or edWB0000, so Enter in the name must not try to fill them.
    m.codes = false;
    m.nameEnterNeedsText = true;
    m.enterChain = {QStringLiteral("edMZSJ00"), QStringLiteral("edKSSJ00"), QStringLiteral("edJSSJ00")};
    m.compared = m.enterChain;
    m.arrowControls = {QStringLiteral("grid")};
    m.gridEnterToName = true;
    m.print = true;
    m.addAskAlways = true;
    // 增加 sets both pickers to this time in place of emptying them. The values must have the
    // "HH:NN:SS" form that a Time field uses for its text.
    m.addValues = {{QStringLiteral("edKSSJ00"), QStringLiteral("00:00:01")}, {QStringLiteral("edJSSJ00"), QStringLiteral("00:00:01")}};
    return m;
}

TDictionaryGridMember specialties() {
    TDictionaryGridMember m = plainMember("TfrmMZSF_ZKMC00", "专科名称字典表", "VW_BM_ZKMC00", "ZKBM00", "edZKMC00", "ZKMC00", "专科名称",
                                    "请先输入专科名称！", "SP_SF_ZKMC00_EDIT00", "AD_ZKBM00", "AS_ZKMC00");
    // The key is passed on as text. Read as a number, a key such as "01" would become 1 and no
    // longer match its row.
    m.textKey = true;
    m.params = {procParam("AD_ZKBM00", P::Key), procParam("AS_ZKMC00", P::Trimmed, "edZKMC00"), procParam("AS_PY0000", P::Trimmed, "edPY0000"),
                procParam("AS_WB0000", P::Trimmed, "edWB0000"), procParam("AS_CZBZ00", P::Flag)};
    m.params += procOutputs();
    return m;
}

// ---- registration fees ----

TInputEditBDE* itemLookup(const TDictionaryGridRules& r) {
    // The rules know only the abstract panel, while the pick lives in the real edit. With a panel
    // that is not a TDictionaryGridForm the result is null, so both callers test it before use.
    auto* form = dynamic_cast<TDictionaryGridForm*>(&r.Panel());
    return form ? qobject_cast<TInputEditBDE*>(form->Field(QStringLiteral("edXMMC00"))) : nullptr;
}

// The id and the price of the row last picked in the look-up, when it holds one.
bool takePick(TDictionaryGridRules& r) {
    TInputEditBDE* e = itemLookup(r);
    // Position 5 holds the item's id and position 4 its price, so fewer than six values means
    // there is no usable pick. The panel is then left untouched.
    if (!e || e->SelectedValues().size() < 6) return false;
    r.Panel().SetText(QStringLiteral("edSFXMID"), e->SelectedValues().value(5));
    const QString price = e->SelectedValues().value(4).trimmed();
    // A price of "12.5" becomes "12.50". A blank price stays blank and is not turned into "0.00",
    // because feeChecks recognises an item without a price by the empty text.
    r.Panel().SetText(QStringLiteral("edSFJE00"), price.isEmpty() ? price : QString::number(price.toDouble(), 'f', 2));
    return true;
}

// Runs after a row change and after 增加. A pick kept from the row before would otherwise be taken
// up by the next takePick, which would put the old item's id and price into the new row.
void forgetPick(TDictionaryGridRules& r) {
    if (TInputEditBDE* e = itemLookup(r)) e->ForgetChoice();
}

bool feeChecks(TDictionaryGridRules& r) {
    TDictionaryPanel& p = r.Panel();
    // Shows the message, moves the focus and yields false, so each check below can end the
    // function with a single return.
    const auto refuse = [&](const char* caption, const char* text, const char* focus) {
        ShowCaptionedBox(QString::fromUtf8(caption), QString::fromUtf8(text), IconQuestion);
        p.Focus(QString::fromLatin1(focus));
        return false;
    };
    // The pick is consulted only while the id is blank. A row loaded from the list already has its
    // id and price and keeps them.
    if (p.Text(QStringLiteral("edSFXMID")).trimmed().isEmpty()) takePick(r);
    // This comes before the test for completeness, so an entirely empty panel is answered with the
    // message about the missing price.
    if (p.Text(QStringLiteral("edSFJE00")).trimmed().isEmpty())
        return refuse("提示", "该收费项目没有金额,系统操作非法!", "edLBMC00");
    if (p.Text(QStringLiteral("edLBMC00")).isEmpty() || p.Text(QStringLiteral("edXMMC00")).isEmpty() ||
        p.Text(QStringLiteral("edSFYY00")).isEmpty())
        return refuse("提示", "你所输入的数据不完整,请重新输入!", "edLBMC00");
    // The comparison is exact, so "y" or "Y " is refused. It has to be, since both flags are sent
    // to the procedure as typed.
    const auto yn = [](const QString& t) { return t == QStringLiteral("Y") || t == QStringLiteral("N"); };
    if (!yn(p.Text(QStringLiteral("edSFYY00")))) return refuse("输入提示", "预约使用只能填写 Y 或 N !", "edSFYY00");
    if (!yn(p.Text(QStringLiteral("edYDJM00")))) return refuse("输入提示", "优待减免只能填写 Y 或 N !", "edYDJM00");
    return true;
}

TDictionaryGridMember registrationFees() {
    TDictionaryGridMember m;
    m.className = QStringLiteral("TfrmMZSF_GHF000");
    m.caption = QStringLiteral("门诊挂号费维护");
    m.status = QStringLiteral("本模块的功能是对于每个挂号类别设定其对应的收费项目");
    // the price as money, like every amount the desks show
    m.listSql = QStringLiteral("select GHFID0, GHLBMC, GHLBBH, SFXMID, XMMC00, cast(SFJE00 as numeric(14, 2)) as SFJE00, SFYY00, YDJM00"
                               "  from vw_sf_ghf000 order by GHFID0");
    m.key = QStringLiteral("GHFID0");
    // The look-up edit shows only the item's name; its id travels in the hidden edSFXMID. takePick
    // writes id and price together so that they belong to the same item.
    m.fields = {gridField("edLBMC00", "GHLBMC", "挂号类别", F::Category), gridField("edXMMC00", "XMMC00", "收费项目", F::Lookup),
                gridField("edSFXMID", "SFXMID", "", F::Hidden),           gridField("edSFJE00", "SFJE00", "单价", F::ReadOnly),
                gridField("edSFYY00", "SFYY00", "预约使用", F::YesNo),    gridField("edYDJM00", "YDJM00", "优待减免", F::YesNo)};
    m.columns = {{QStringLiteral("GHLBMC"), QStringLiteral("挂号类别"), 120}, {QStringLiteral("XMMC00"), QStringLiteral("收费项目"), 160},
                 {QStringLiteral("YDJM00"), QStringLiteral("优待减免"), 70},  {QStringLiteral("SFYY00"), QStringLiteral("预约使用"), 70},
                 {QStringLiteral("SFJE00"), QStringLiteral("单价"), 80}};
    m.procedure = QStringLiteral("SP_SF_GHF000_EDIT00");
    // The price is shown and checked but not sent: the procedure gets the item's id alone.
    m.params = {procParam("AD_GHFID0", P::Key),         procParam("AS_LBMC00", P::Typed, "edLBMC00"),
                procParam("AD_SFXMID", P::Number, "edSFXMID"), procParam("AS_SFYY00", P::Typed, "edSFYY00"),
                procParam("AS_YDJM00", P::Typed, "edYDJM00"), procParam("AS_CZBZ00", P::Flag)};
    m.params += procOutputs();
    m.nameField = QStringLiteral("edLBMC00");
    m.codes = false;  // Enter in the category moves on whenever it holds any text
    m.enterChain = {QStringLiteral("edLBMC00"), QStringLiteral("edXMMC00"), QStringLiteral("edYDJM00"), QStringLiteral("edSFYY00"),
                    QStringLiteral("grid")};
    m.arrows = false;
    m.gridEnterToName = true;
    m.print = true;
    // Both flags start as "N", which feeChecks accepts, so a new row needs no entry in them.
    m.addValues = {{QStringLiteral("edSFYY00"), QStringLiteral("N")}, {QStringLiteral("edYDJM00"), QStringLiteral("N")}};
    m.extraChecks = feeChecks;
    m.afterAdd = forgetPick;
    m.afterRowChange = forgetPick;
    // The result is dropped on purpose: without a usable pick takePick changes nothing, and the id
    // and price of the row stay.
    m.lookupLeft = [](TDictionaryGridRules& r) { takePick(r); };
    m.addQuestionText = [](const TDictionaryGridRules& r) { return r.Panel().Text(QStringLiteral("edLBMC00")).trimmed(); };
    return m;
}

// ---- departments and categories: 挂[职工]类别科室维护 and 科室挂号类别对应 ----------------------------

const QString kIncomplete = QStringLiteral("你所输入的数据不完整,请重新输入!");

// A department counts only when picked in the look-up or typed exactly as one department's name:
// the number goes with the name, never with the row that happened to be current.
void takeDepartment(TDictionaryGridRules& r, const QString& lookupTable) {
    TDictionaryPanel& p = r.Panel();
    // Positions 0 and 1 are the name and the number, matching the first two columns that
    // configureDepartments adds. Reordering those columns means changing the indexes here.
    const QStringList picked = p.Picked(QStringLiteral("edKSMC00"));
    // If the text was edited after the pick, it no longer equals the picked name, and the number
    // is looked up from the text instead.
    if (!picked.isEmpty() && picked.value(0) == p.Text(QStringLiteral("edKSMC00"))) {
        p.SetText(QStringLiteral("edBMBH00"), picked.value(1));
        return;
    }
    const QString typed = p.Text(QStringLiteral("edKSMC00")).trimmed();
    DbQuery q(&dm().DBHis);
    // A table name cannot be bound as a parameter, so it is put into the text; the callers pass
    // literals. The typed name is bound.
    q.SetSql(QStringLiteral("select BMBH00 from %1 where trim(BMMC00) = :mc").arg(lookupTable));
    q.Bind(QStringLiteral("mc"), typed);
    q.Open();
    // Exactly one match is required. With no match, or with two departments of the same name, the
    // number is emptied, and departmentChecks then refuses the save.
    p.SetText(QStringLiteral("edBMBH00"), q.RecordCount() == 1 ? q.Field(0).AsString() : QString());
}

bool departmentChecks(TDictionaryGridRules& r, const QString& lookupTable) {
    TDictionaryPanel& p = r.Panel();
    // The number is worked out again at each save, so it fits the name as it stands now and not as
    // it was when the focus last left the edit. With the category or the name blank the query is
    // skipped, as the save is refused anyway.
    if (!p.Text(QStringLiteral("edLBMC00")).isEmpty() && !p.Text(QStringLiteral("edKSMC00")).trimmed().isEmpty())
        takeDepartment(r, lookupTable);
    // The category needs both a text and a value behind it, because the value is the category
    // number that gets stored.
    if (p.Text(QStringLiteral("edLBMC00")).isEmpty() || p.Value(QStringLiteral("edLBMC00")).isEmpty() ||
        p.Text(QStringLiteral("edKSMC00")).trimmed().isEmpty() || p.Text(QStringLiteral("edBMBH00")).isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), kIncomplete, IconQuestion);
        p.Focus(QStringLiteral("edLBMC00"));
        return false;
    }
    return true;
}

void configureDepartments(TInputEditBDE* e, const QString& table, const QString& filter, int rows, int nameWidth) {
    TQueryOption& o = e->QueryOption();
    o.TableName = table;
    o.FilterStr = filter;
    o.RecordNumber = rows;
    // Name first, number second: takeDepartment reads the picked row by these positions.
    o.AddField(QStringLiteral("BMMC00"), QStringLiteral("名称"), nameWidth);
    o.AddField(QStringLiteral("BMBH00"), QStringLiteral("编码"), 80);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音编码"), 100);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔编码"), 100);
    o.InputFieldBM = QStringLiteral("BMBH00");
    o.InputFieldMC = QStringLiteral("BMMC00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
}

// Holds what the two department windows share. The caller still has to supply the list SQL, the
// category entries, the look-up's configuration, the checks, and either a procedure or its own
// write steps.
TDictionaryGridMember departmentMember(const char* cls, const char* caption, const char* status) {
    TDictionaryGridMember m;
    m.className = QString::fromLatin1(cls);
    m.caption = QString::fromUtf8(caption);
    m.status = QString::fromUtf8(status);
    m.key = QStringLiteral("KSGHID");
    m.fields = {gridField("edKSMC00", "BMMC00", "科室名称", F::DeptLookup), gridField("edBMBH00", "BMBH00", "", F::Hidden),
                gridField("edLBMC00", "LBMC00", "挂号类别", F::Pick)};
    m.columns = {{QStringLiteral("BMBH00"), QStringLiteral("科室编号"), 80}, {QStringLiteral("BMMC00"), QStringLiteral("科室名称"), 140},
                 {QStringLiteral("LBBH00"), QStringLiteral("挂号类别编号"), 90}, {QStringLiteral("LBMC00"), QStringLiteral("挂号类别名称"), 140}};
    m.nameField = QStringLiteral("edKSMC00");
    m.codes = false;
    m.enterChain = {QStringLiteral("edKSMC00"), QStringLiteral("edLBMC00"), QStringLiteral("grid")};
    m.arrows = false;
    m.gridEnterToName = true;
    m.print = true;
    m.addQuestionText = [](const TDictionaryGridRules& r) { return r.Panel().Text(QStringLiteral("edLBMC00")).trimmed(); };
    // A new row starts with the first category chosen. When the list of categories is empty,
    // value(0) gives an empty text, and departmentChecks later refuses the save.
    m.afterAdd = [](TDictionaryGridRules& r) {
        r.Panel().SetText(QStringLiteral("edLBMC00"), r.Panel().ItemTexts(QStringLiteral("edLBMC00")).value(0));
    };
    m.gridFilter = true;
    return m;
}

TDictionaryGridMember staffDepartments() {
    TDictionaryGridMember m = departmentMember("TfrmMZSF_SKYKS0_ZGLBGH", "挂[职工]类别科室维护", "\"无效\"表示已停用,\"有效\"表示已启用");
    // Any state other than '1', null included, is shown as 无效. The raw YQBZ00 is selected as well,
    // because the switch reads it to decide its caption and the new state.
    m.listSql = QStringLiteral("select KSGHID, BMBH00, BMMC00, LBBH00, LBMC00, YQBZ00,"
                               " case when YQBZ00 = '1' then '有效' else '无效' end as YQBZMC from BM_ZGLBKS order by KSGHID");
    m.columns += {QStringLiteral("YQBZMC"), QStringLiteral("有效标志"), 70};
    m.itemsSql.insert(QStringLiteral("edLBMC00"), QStringLiteral("select LBMC00, LBBH00 from vw_bm_ghlbb0"
                                                                 " where LBMC00 like '%职工%' or LBMC00 like '%续诊%' order by XSXH00, LBBH00"));
    m.switchButton = true;
    m.configureLookup = [](const QString&, TInputEditBDE* e) { configureDepartments(e, QStringLiteral("BM_BMBM00"), QString(), 30, 120); };
    m.lookupPreferences = true;
    m.lookupLeft = [](TDictionaryGridRules& r) { takeDepartment(r, QStringLiteral("BM_BMBM00")); };
    m.extraChecks = [](TDictionaryGridRules& r) { return departmentChecks(r, QStringLiteral("BM_BMBM00")); };
    // an add is one insert in a unit of its own; saving an existing row writes nothing
    m.write = [](TDictionaryGridRules& r) {
        // Returning true reports success without touching the database, so Save goes on as after a
        // real write.
        if (r.OperationFlag != QStringLiteral("1")) return true;
        TDictionaryPanel& p = r.Panel();
        try {
            DbQuery q(&dm().DBHis);
            // The key comes from the sequence and not from the panel. YQBZ00 is left out of the
            // insert, so the table's own default decides the state of a new row.
            q.SetSql(QStringLiteral("insert into BM_ZGLBKS (KSGHID, BMBH00, BMMC00, LBBH00, LBMC00)"
                                    " values (nextval('sq_BM_KSGHDY_KSGHID'), :bmbh00, :bmmc00, :lbbh00, :lbmc00)"));
            q.Bind(QStringLiteral("bmbh00"), p.Text(QStringLiteral("edBMBH00")).toLongLong());
            q.Bind(QStringLiteral("bmmc00"), p.Text(QStringLiteral("edKSMC00")).trimmed());
            q.Bind(QStringLiteral("lbbh00"), p.Value(QStringLiteral("edLBMC00")).toLongLong());
            q.Bind(QStringLiteral("lbmc00"), p.Text(QStringLiteral("edLBMC00")));
            q.ExecSQL();
            // The commit stands inside the try block, so an error in the insert or in the commit
            // itself ends in the same rollback and message.
            ExecSql(QStringLiteral("Commit"));
            return true;
        } catch (const EDatabaseError& e) {
            // The transaction is ended before the message is shown, and false then tells Save that
            // nothing was written.
            RollBackQuietly();
            ShowDbError(QStringLiteral("保存失败"), QStringLiteral("系统保存失败!"), e.message());
            return false;
        }
    };
    // 删除 and the switch: the row stopped or started again, never deleted
    m.switchCaption = [](const TDictionaryGridRules& r) {
        // The caption names what a click will do, not the present state: a row with "1" offers 停用,
        // any other row 启用.
        return r.RowText(QStringLiteral("YQBZ00")) == QStringLiteral("1") ? QStringLiteral("停用") : QStringLiteral("启用");
    };
    m.deleteStep = [](TDictionaryGridRules& r) {
        // The new state is the opposite of the current one: "1" becomes "0", and anything else, a
        // blank included, becomes "1".
        const QString to = r.RowText(QStringLiteral("YQBZ00")) == QStringLiteral("1") ? QStringLiteral("0") : QStringLiteral("1");
        // Set before Refresh is called, so the list comes back to the switched row and does not
        // lose the operator's place.
        r.Remembered = r.CurrentKey;
        try {
            DbQuery q(&dm().DBHis);
            q.SetSql(QStringLiteral("update BM_ZGLBKS set YQBZ00 = :yqbz00 where KSGHID = :ksghid"));
            q.Bind(QStringLiteral("yqbz00"), to);
            q.Bind(QStringLiteral("ksghid"), r.CurrentKey);
            q.ExecSQL();
            ExecSql(QStringLiteral("Commit"));
        } catch (const EDatabaseError& e) {
            RollBackQuietly();
            ShowDbError(QStringLiteral("保存失败"), QStringLiteral("系统保存失败!"), e.message());
        }
        // Stands after the catch block, so the list is read again after a failure too and shows
        // what the database really holds.
        r.Refresh();
    };
    return m;
}

TDictionaryGridMember departmentCategories() {
    TDictionaryGridMember m = departmentMember("TfrmMZSF_KSGHLBDY", "科室挂号类别对应", "本模块的功能是对于每个科室设定其对应的挂号类别");
    // Null or any other value than 'Y' is read as 'N', so the text always matches one of the two
    // entries of the NoYes list.
    m.listSql = QStringLiteral("select KSGHID, BMBH00, BMMC00, LBBH00, LBMC00,"
                               " case when BKSZY0 = 'Y' then 'Y' else 'N' end as BKSZY0 from BM_KSGHDY order by KSGHID");
    m.fields += gridField("edBKSZY0", "BKSZY0", "是否本科室专用", F::NoYes);
    m.columns += {QStringLiteral("BKSZY0"), QStringLiteral("本科室专用"), 80};
    m.itemsSql.insert(QStringLiteral("edLBMC00"), QStringLiteral("select LBMC00, LBBH00 from vw_bm_ghlbb0 order by XSXH00, LBBH00"));
    m.procedure = QStringLiteral("SP_SF_KSGHDY_EDIT00");
    // AD_LBBH00 takes the number behind the chosen category and AS_LBMC00 its text, both from
    // edLBMC00. as_BKSZY0 is the last parameter of this procedure, after the outputs, and so is
    // appended at the end.
    m.params = {procParam("AD_KSGHID", P::Key),           procParam("AD_BMBH00", P::Number, "edBMBH00"),
                procParam("AS_BMMC00", P::Typed, "edKSMC00"), procParam("AD_LBBH00", P::Value, "edLBMC00"),
                procParam("AS_LBMC00", P::Typed, "edLBMC00"), procParam("AS_CZBZ00", P::Flag)};
    m.params += procOutputs();
    m.params += procParam("as_BKSZY0", P::Typed, "edBKSZY0");
    m.addValues = {{QStringLiteral("edBKSZY0"), QStringLiteral("N")}};
    // The field is not in the Enter chain, so without this entry Enter would have no target there.
    m.enterTo = {{QStringLiteral("edBKSZY0"), QStringLiteral("grid")}};
    m.configureLookup = [](const QString&, TInputEditBDE* e) {
        // The view must be the same one that lookupLeft and extraChecks give to takeDepartment;
        // otherwise a name offered here might not be found when it is typed.
        configureDepartments(e, QStringLiteral("vw_sf_mzghks"), QStringLiteral("BMXZ00 in ('0', '1')"), 30, 120);
        e->setInputFieldIndex(svBM);
        e->setPPFX(pvXHPP);  // by the code, from its start
    };
    m.lookupLeft = [](TDictionaryGridRules& r) { takeDepartment(r, QStringLiteral("vw_sf_mzghks")); };
    m.extraChecks = [](TDictionaryGridRules& r) {
        // Flag "3" is a delete, which does not depend on a complete panel, so the department is
        // neither looked up nor checked.
        if (r.OperationFlag == QStringLiteral("3")) return true;
        return departmentChecks(r, QStringLiteral("vw_sf_mzghks"));
    };
    return m;
}

// ---- 病人家庭地址字典表 -----------------------------------------------------------------------------

const char* const kLevels[] = {"RB_BRSF00", "RB_BRS000", "RB_BRZ000", "RB_BRJ000"};

// The level is the position in kLevels counted from 1, the same numbering as the column ZDLB00:
// with RB_BRZ000 checked the result is 3. With none checked it is 0. The first checked button
// wins, so callers must clear the others before asking.
int checkedLevel(const TDictionaryPanel& p) {
    for (int i = 0; i < 4; ++i)
        if (p.Text(QString::fromLatin1(kLevels[i])) == QStringLiteral("1")) return i + 1;
    return 0;
}

// The parent list: an empty entry "0", then the places one level up, in the view's order.
void fillParents(TDictionaryPanel& p, int level) {
    // The two lists run in parallel, and each text must keep the index of its value. The "0"
    // behind the empty entry is the parent id of a place without a parent.
    QStringList texts{QString()}, values{QStringLiteral("0")};
    // Level 1 has nothing above it, so it gets the empty entry alone and no query is run. Level 3
    // reads the places with ZDLB00 = 2.
    if (level > 1) {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select MC0000, XXZDID from VM_BM_BRXXZD where ZDLB00 = :lb order by ZDLB00, XXZDID"));
        q.Bind(QStringLiteral("lb"), level - 1);
        q.Open();
        for (; !q.Eof(); q.Next()) texts << q.Field(0).AsString(), values << q.Field(1).AsString();
    }
    p.SetItems(QStringLiteral("ecb_ssmc"), texts, values);
    // New entries make the old choice meaningless, so the list is left on its empty entry; a
    // caller that wants a parent chosen does so afterwards.
    p.SetText(QStringLiteral("ecb_ssmc"), QString());
}

void selectParent(TDictionaryPanel& p, const QString& id) {
    // the entry whose value is the id; the empty entry when the parent is gone
    const QStringList texts = p.ItemTexts(QStringLiteral("ecb_ssmc"));
    p.SetText(QStringLiteral("ecb_ssmc"), QString());
    // The panel can choose an entry only by its text, so each one is chosen in turn and the value
    // behind it compared with the id.
    for (int i = 0; i < texts.size(); ++i) {
        p.SetText(QStringLiteral("ecb_ssmc"), texts[i]);
        if (p.Value(QStringLiteral("ecb_ssmc")) == id) return;
    }
    // Without this the last entry tried would stay chosen, and a place whose parent is gone would
    // seem to belong to it.
    p.SetText(QStringLiteral("ecb_ssmc"), QString());
}

TDictionaryGridMember addressPlaces() {
    TDictionaryGridMember m;
    m.className = QStringLiteral("TfrmMZSF_BRXXZD");
    m.caption = QStringLiteral("病人家庭地址字典表");
    m.listSql = QStringLiteral("select * from VM_BM_BRXXZD order by ZDLB00, XXZDID");
    m.key = QStringLiteral("XXZDID");
    // The radio buttons, the parent list and the check box name no column, so copying a row does
    // not fill them; afterRowChange does. A further field without a column needs a line there as
    // well.
    m.fields = {gridField("edFBMC00", "MC0000", "地址名称"), kGridPinyin, kGridWubi,
                gridField("RB_BRSF00", "", "省 份", F::Radio), gridField("RB_BRS000", "", "市(县、区)", F::Radio),
                gridField("RB_BRZ000", "", "镇（办事处）", F::Radio), gridField("RB_BRJ000", "", "街（乡）", F::Radio),
                gridField("ecb_ssmc", "", "所属地方：", F::Pick), gridField("CheckBox1", "", "默认地方", F::Check)};
    m.columns = {{QStringLiteral("MC0000"), QStringLiteral("地址名称"), 160}, {QStringLiteral("PY0000"), QStringLiteral("拼音编码"), 100},
                 {QStringLiteral("WB0000"), QStringLiteral("五笔编码"), 100}, {QStringLiteral("ZDLBMC"), QStringLiteral("地址类型"), 110}};
    m.procedure = QStringLiteral("SP_BM_BRXXZD_EDIT00");
    m.params = {procParam("AD_ZTBH00", P::Key),           procParam("AS_ZDLB00", P::Custom),
                procParam("AS_ZTMC00", P::Trimmed, "edFBMC00"), procParam("AS_PY0000", P::Trimmed, "edPY0000"),
                procParam("AS_WB0000", P::Trimmed, "edWB0000"), procParam("AS_FJDID0", P::Custom),
                procParam("AS_SFMRZ0", P::Custom),            procParam("AS_CZBZ00", P::Flag)};
    m.params += procOutputs();
    // Supplies the three Custom parameters. The last return serves whatever name was not matched
    // before it, so a new Custom parameter needs its own branch above.
    m.paramValue = [](const TDictionaryGridRules& r, const QString& name) -> QVariant {
        const TDictionaryPanel& p = r.Panel();
        if (name == QStringLiteral("AS_ZDLB00")) return checkedLevel(p);
        if (name == QStringLiteral("AS_FJDID0")) {
            bool ok = false;
            const int v = p.Value(QStringLiteral("ecb_ssmc")).toInt(&ok);
            // No chosen entry gives 0, the same id as the empty entry: a place without a parent.
            return ok ? v : 0;
        }
        // The stored flag is inverted: a checked box is written as 0 and an unchecked one as 1.
        // afterRowChange and differs read it the same way round, so the three must change
        // together.
        return p.Text(QStringLiteral("CheckBox1")) == QStringLiteral("1") ? 0 : 1;
    };
    m.nameField = QStringLiteral("edFBMC00");
    m.checks = {{C::Blank, m.nameField, QStringLiteral("请先输入地址名称！"), kGridPrompt}};
    m.enterChain = {m.nameField, QStringLiteral("edPY0000"), QStringLiteral("edWB0000")};
    m.compared = m.enterChain;
    m.codesOnLeave = true;
    // the default flag and the parent count as changes too
    m.differs = [](const TDictionaryGridRules& r) {
        const TDictionaryPanel& p = r.Panel();
        const bool isDefault = r.RowText(QStringLiteral("SFMRZ0")) != QStringLiteral("1");
        // Both sides are turned into "is the default" before they are compared. With "1" in SFMRZ0
        // and the box unchecked, both are false and nothing has changed.
        return (p.Text(QStringLiteral("CheckBox1")) == QStringLiteral("1")) != isDefault ||
               p.Value(QStringLiteral("ecb_ssmc")) != r.RowText(QStringLiteral("FJDID0"));
    };
    m.arrowControls = {QStringLiteral("grid")};
    m.gridEnterToName = true;
    m.print = true;
    m.afterRowChange = [](TDictionaryGridRules& r) {
        TDictionaryPanel& p = r.Panel();
        // With no current row there is no level or parent to read, so the panel stays as it is.
        if (r.Row() < 0) return;
        const int level = r.RowText(QStringLiteral("ZDLB00")).toInt();
        for (int i = 0; i < 4; ++i) {
            // Only the button of the row's own level stays enabled, so the level of an existing
            // place cannot be changed; 增加 enables all four again.
            p.SetText(QString::fromLatin1(kLevels[i]), i + 1 == level ? QStringLiteral("1") : QStringLiteral("0"));
            p.SetEnabled(QString::fromLatin1(kLevels[i]), i + 1 == level);
        }
        // The entries must be in place before the parent is chosen, because filling them resets
        // the choice. A row of level 3 with the parent 12 first gets all places of level 2, then
        // the one whose value is 12.
        fillParents(p, level);
        selectParent(p, r.RowText(QStringLiteral("FJDID0")));
        p.SetText(QStringLiteral("CheckBox1"), r.RowText(QStringLiteral("SFMRZ0")) != QStringLiteral("1") ? QStringLiteral("1")
                                                                                                       : QStringLiteral("0"));
    };
    m.afterAdd = [](TDictionaryGridRules& r) {
        TDictionaryPanel& p = r.Panel();
        for (int i = 0; i < 4; ++i) p.SetEnabled(QString::fromLatin1(kLevels[i]), true);
        // the level stays as it was checked (the current row's), a province when there is none
        const int level = qBound(1, r.RowText(QStringLiteral("ZDLB00")).toInt(), 4);
        // The bounds keep the index inside kLevels. Without a row the text is empty, toInt gives
        // 0, and the level becomes 1, the first button.
        p.SetText(QString::fromLatin1(kLevels[level - 1]), QStringLiteral("1"));
        fillParents(p, level);
        p.SetText(QStringLiteral("CheckBox1"), QStringLiteral("1"));
    };
    m.addValues = {{QStringLiteral("CheckBox1"), QStringLiteral("1")}};
    m.fieldClicked = [](TDictionaryGridRules& r, const QString& field) {
        // Clicks on the check box arrive here too and must not touch the level.
        if (!field.startsWith(QStringLiteral("RB_"))) return;
        TDictionaryPanel& p = r.Panel();
        // The other three buttons are cleared before checkedLevel is asked below. Were a lower
        // level still checked, it would be found first and the wrong parents loaded.
        for (const char* l : kLevels)
            if (QString::fromLatin1(l) != field) p.SetText(QString::fromLatin1(l), QStringLiteral("0"));
        // Only a new row gets a new parent list, and its chosen parent is reset, since parents of
        // one level do not suit another. An existing row keeps the list that afterRowChange
        // loaded.
        if (r.OperationFlag == QStringLiteral("1")) fillParents(p, checkedLevel(p));
    };
    return m;
}

const QMap<QString, TDictionaryGridMember>& gridMembers() {
    // Built on the first call and constant from then on, so the entries never move. Open windows
    // hold references into this map and DictionaryGridMember hands out pointers to it. Two members
    // with the same class name would leave only the later one.
    static const QMap<QString, TDictionaryGridMember> all = [] {
        QMap<QString, TDictionaryGridMember> m;
        for (TDictionaryGridMember d :
             {accountCategories(), feeCategories(), paymentMethods(), registrationCategories(),
              plainMember("TfrmMZSF_BRZT00", "病人职退字典表", "VW_BM_BRZTB0", "ZTBH00", "edZTMC00", "ZTMC00", "职退名称", "请先输入职退名称！",
                    "SP_SF_BRZTB0_EDIT00", "AD_ZTBH00", "AS_ZTMC00"),
              [] {
                  TDictionaryGridMember r = plainMember("TfrmMZSF_PJLX00", "票据类型维护", "VW_BM_PJLXB0", "PLBH00", "edPLMC00", "PLMC00",
                                                  "票据类型", "请先输入票据类型！", "SP_SF_PJLXB0_EDIT00", "AD_PLBH00", "AS_PLMC00");
                  // Otherwise a plain member, but Up and Down work from the list as well, Enter in
                  // the list does not go to the name, and there is no printing.
                  r.arrowControls = {};
                  r.gridEnterToName = false;
                  r.print = false;
                  return r;
              }(),
              clinicPeriods(), specialties(), registrationFees(), staffDepartments(), departmentCategories(), addressPlaces()})
            m.insert(d.className, d);
        return m;
    }();
    return all;
}

// Its constructor registers one factory per member before main starts. It must remain the last
// object here, after the constants that gridMembers reads.
const struct GridWindowsRegistrar {
    GridWindowsRegistrar() {
        for (const QString& cls : gridMembers().keys())
            RegisterWindowClass(cls, [cls](const TWindowRequest&) -> QWidget* {
                return new TDictionaryGridForm(*gridMembers().find(cls));  // the form keeps a reference
            });
    }
} kGridWindowsRegistrar;
}  // namespace

const TDictionaryGridMember* DictionaryGridMember(const QString& className) {
    // An unknown class name gives null, which the caller must test. The pointer stays owned by the
    // map and must not be deleted.
    auto it = gridMembers().find(className);
    return it == gridMembers().end() ? nullptr : &it.value();
}

// The names come in the map's order, sorted by class name, not in the order the members are listed
// above.
QStringList DictionaryGridMembers() { return gridMembers().keys(); }
