// The gridMembers of the inline-grid dictionary pattern: the eight code tables and the registration
// fees, each a declaration.
#include "dictionaries/dictionarygrid.h"

#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QMap>

namespace {
using F = TGridField;
using P = TGridParam;
using C = TGridCheck;

const QString kGridPrompt = QStringLiteral("系统提示");

TGridField gridField(const char* name, const char* column, const char* label, F::Kind kind = F::Line, int maxLength = 0) {
    return {QString::fromLatin1(name), QString::fromLatin1(column), QString::fromUtf8(label), kind, maxLength};
}
const TGridField kGridPinyin = gridField("edPY0000", "PY0000", "拼音编码");
const TGridField kGridWubi = gridField("edWB0000", "WB0000", "五笔编码");

TGridParam procParam(const char* name, P::Source source, const char* fieldName = "") {
    return {QString::fromLatin1(name), source, QString::fromLatin1(fieldName)};
}
QList<TGridParam> procOutputs() { return {procParam("AS_YHMSG0", P::Output), procParam("AS_SYSMSG", P::Output)}; }

// A plainMember member: a name and its two codes.
TDictionaryGridMember plainMember(const char* cls, const char* caption, const char* list, const char* key, const char* nameField,
                            const char* nameColumn, const char* label, const char* blankMessage, const char* procedure,
                            const char* keyParam, const char* nameParam) {
    TDictionaryGridMember m;
    m.className = QString::fromLatin1(cls);
    m.caption = QString::fromUtf8(caption);
    m.listSql = QStringLiteral("select * from %1 order by %2").arg(QString::fromLatin1(list), QString::fromLatin1(key));
    m.key = QString::fromLatin1(key);
    m.fields = {gridField(nameField, nameColumn, label), kGridPinyin, kGridWubi};
    m.columns = {{QString::fromLatin1(nameColumn), QString::fromUtf8(label), 160},
                 {QStringLiteral("PY0000"), QStringLiteral("拼音编码"), 100},
                 {QStringLiteral("WB0000"), QStringLiteral("五笔编码"), 100}};
    m.procedure = QString::fromLatin1(procedure);
    m.params = {procParam(keyParam, P::Key), procParam(nameParam, P::Trimmed, nameField), procParam("AS_PY0000", P::Trimmed, "edPY0000"),
                procParam("AS_WB0000", P::Trimmed, "edWB0000")};
    m.params += procOutputs();
    m.params += procParam("AS_CZBZ00", P::Flag);
    m.nameField = QString::fromLatin1(nameField);
    m.checks = {{C::Blank, m.nameField, QString::fromUtf8(blankMessage), kGridPrompt}};
    m.enterChain = {m.nameField, QStringLiteral("edPY0000"), QStringLiteral("edWB0000")};
    m.compared = m.enterChain;
    m.arrowControls = {QStringLiteral("grid")};
    m.gridEnterToName = true;
    m.print = true;
    return m;
}

TDictionaryGridMember accountCategories() {
    TDictionaryGridMember m = plainMember("TfrmMZSF_BRJFLB", "病人交费类别维护", "VW_BM_BRJFLB", "JFLBID", "edJFLBMC", "JFLBMC", "交费类别",
                                    "请先输入交费类别!", "SP_SF_BRJFLB_EDIT00", "AD_JFLBID", "AS_JFLBMC");
    m.fields = {gridField("edJFLBMC", "JFLBMC", "交费类别"), gridField("edJFCKXX", "SYBZ00", "使用标志", F::Line, 1),
                gridField("edSFMZ00", "SFMZ00", "是否门诊", F::YesNo), kGridPinyin, kGridWubi};
    m.columns = {{QStringLiteral("JFLBID"), QStringLiteral("交费ID"), 60},   {QStringLiteral("JFLBMC"), QStringLiteral("交费类别"), 140},
                 {QStringLiteral("SYBZ00"), QStringLiteral("使用标志"), 70}, {QStringLiteral("SFMZ00"), QStringLiteral("是否门诊"), 70},
                 {QStringLiteral("PY0000"), QStringLiteral("拼音编码"), 90},  {QStringLiteral("WB0000"), QStringLiteral("五笔编码"), 90}};
    m.params = {procParam("AD_JFLBID", P::Key),          procParam("AS_JFLBMC", P::Typed, "edJFLBMC"),
                procParam("AS_SYBZ00", P::Typed, "edJFCKXX"), procParam("AS_SFMZ00", P::Typed, "edSFMZ00"),
                procParam("AS_PY0000", P::Typed, "edPY0000"), procParam("AS_WB0000", P::Typed, "edWB0000")};
    m.params += procOutputs();
    m.params += procParam("AS_CZBZ00", P::Flag);
    m.useFlagField = QStringLiteral("edJFCKXX");
    m.checks += {C::YesNoTrimmed, QStringLiteral("edSFMZ00"),
                 QStringLiteral("请先输入是否门诊使用的标志,并且值只能是\"Y\" 或者\"N\"!"), kGridPrompt};
    m.enterChain = {QStringLiteral("edJFLBMC"), QStringLiteral("edJFCKXX"), QStringLiteral("edSFMZ00"), QStringLiteral("edPY0000"),
                    QStringLiteral("edWB0000")};
    m.compared = {QStringLiteral("edJFLBMC"), QStringLiteral("edJFCKXX"), QStringLiteral("edPY0000"), QStringLiteral("edWB0000"),
                  QStringLiteral("edSFMZ00")};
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
    m.fields += gridField("edSFDYFP", "SFDYFP", "打印发票", F::YesNo);
    m.columns += {QStringLiteral("SFDYFP"), QStringLiteral("打印发票"), 70};
    const P::Source text = trimmed ? P::Trimmed : P::Typed;
    m.params = {procParam(keyParam, P::Key), procParam(nameParam, text, nameField), procParam("AS_SFDYFP", P::Typed, "edSFDYFP"),
                procParam("AS_PY0000", text, "edPY0000"), procParam("AS_WB0000", text, "edWB0000")};
    m.params += procOutputs();
    m.params += procParam("AS_CZBZ00", P::Flag);
    m.checks += {C::YesNoBlankIsY, QStringLiteral("edSFDYFP"), QStringLiteral("你所输入的是否打印发票的值不合法，请重新输入！"),
                 QStringLiteral("错误输入")};
    m.enterChain += QStringLiteral("edSFDYFP");
    m.compared = m.enterChain;
    m.arrowControls = {QStringLiteral("grid"), QStringLiteral("edSFDYFP")};
    return m;
}

TDictionaryGridMember feeCategories() {
    TDictionaryGridMember m = invoiceFlagged("TfrmMZSF_BRFB00", "病人费别字典表", "VW_BM_BRFBB0", "FBBH00", "edFBMC00", "FBMC00", "费别名称",
                          "请先输入费别名称!", "SP_SF_BRFBB0_EDIT00", "AD_FBBH00", "AS_FBMC00", true);
    m.outOfUseRed = true;
    return m;
}

TDictionaryGridMember paymentMethods() {
    TDictionaryGridMember m =
        invoiceFlagged("TfrmMZSF_BRZFFS", "病人支付方式维护", "VW_BM_ZFFS00", "ZFFSBH", "edZFFSMC", "ZFFSMC", "支付方式",
                       "请先输入支付方式!", "SP_SF_BRZFFS_EDIT00", "AD_ZFFSBH", "AS_ZFFSMC", false);
    m.arrowControls = {QStringLiteral("edSFDYFP")};
    m.gridEnterToName = false;
    m.print = false;
    return m;
}

TDictionaryGridMember registrationCategories() {
    TDictionaryGridMember m = plainMember("TfrmMZSF_GHLB00", "挂号类别字典表", "vw_bm_ghlbb0", "LBBH00", "edLBMC00", "LBMC00", "挂号类别",
                                    "请先输入挂号类别!", "SP_SF_GHLBB0_EDIT00", "AD_LBBH00", "AS_LBMC00");
    m.fields += gridField("edGHQXBZ", "GHQXBZ", "号别权限：", F::Rights);
    m.params = {procParam("AD_LBBH00", P::Key), procParam("AS_LBMC00", P::Trimmed, "edLBMC00"), procParam("AS_PY0000", P::Trimmed, "edPY0000"),
                procParam("AS_WB0000", P::Trimmed, "edWB0000"), procParam("AS_QXBZ00", P::RightsValue, "edGHQXBZ"),
                procParam("AS_CZBZ00", P::Flag)};
    m.params += procOutputs();
    m.checks += {C::Rights, QStringLiteral("edGHQXBZ"),
                 QStringLiteral("号别权限只能是\"都可以\"、\"不能开处方\"、\"不能开项目\"或者\"都不能\"!"), kGridPrompt};
    m.updateButton = true;
    return m;
}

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
    m.codes = false;
    m.nameEnterNeedsText = true;
    m.enterChain = {QStringLiteral("edMZSJ00"), QStringLiteral("edKSSJ00"), QStringLiteral("edJSSJ00")};
    m.compared = m.enterChain;
    m.arrowControls = {QStringLiteral("grid")};
    m.gridEnterToName = true;
    m.print = true;
    m.addAskAlways = true;
    m.addValues = {{QStringLiteral("edKSSJ00"), QStringLiteral("00:00:01")}, {QStringLiteral("edJSSJ00"), QStringLiteral("00:00:01")}};
    return m;
}

TDictionaryGridMember specialties() {
    TDictionaryGridMember m = plainMember("TfrmMZSF_ZKMC00", "专科名称字典表", "VW_BM_ZKMC00", "ZKBM00", "edZKMC00", "ZKMC00", "专科名称",
                                    "请先输入专科名称！", "SP_SF_ZKMC00_EDIT00", "AD_ZKBM00", "AS_ZKMC00");
    m.textKey = true;
    m.params = {procParam("AD_ZKBM00", P::Key), procParam("AS_ZKMC00", P::Trimmed, "edZKMC00"), procParam("AS_PY0000", P::Trimmed, "edPY0000"),
                procParam("AS_WB0000", P::Trimmed, "edWB0000"), procParam("AS_CZBZ00", P::Flag)};
    m.params += procOutputs();
    return m;
}

// ---- registration fees ----

TInputEditBDE* itemLookup(const TDictionaryGridRules& r) {
    auto* form = dynamic_cast<TDictionaryGridForm*>(&r.Panel());
    return form ? qobject_cast<TInputEditBDE*>(form->Field(QStringLiteral("edXMMC00"))) : nullptr;
}

// The id and the price of the row last picked in the look-up, when it holds one.
bool takePick(TDictionaryGridRules& r) {
    TInputEditBDE* e = itemLookup(r);
    if (!e || e->SelectedValues().size() < 6) return false;
    r.Panel().SetText(QStringLiteral("edSFXMID"), e->SelectedValues().value(5));
    const QString price = e->SelectedValues().value(4).trimmed();
    r.Panel().SetText(QStringLiteral("edSFJE00"), price.isEmpty() ? price : QString::number(price.toDouble(), 'f', 2));
    return true;
}

void forgetPick(TDictionaryGridRules& r) {
    if (TInputEditBDE* e = itemLookup(r)) e->ForgetChoice();
}

bool feeChecks(TDictionaryGridRules& r) {
    TDictionaryPanel& p = r.Panel();
    const auto refuse = [&](const char* caption, const char* text, const char* focus) {
        ShowCaptionedBox(QString::fromUtf8(caption), QString::fromUtf8(text), IconQuestion);
        p.Focus(QString::fromLatin1(focus));
        return false;
    };
    if (p.Text(QStringLiteral("edSFXMID")).trimmed().isEmpty()) takePick(r);
    if (p.Text(QStringLiteral("edSFJE00")).trimmed().isEmpty())
        return refuse("提示", "该收费项目没有金额,系统操作非法!", "edLBMC00");
    if (p.Text(QStringLiteral("edLBMC00")).isEmpty() || p.Text(QStringLiteral("edXMMC00")).isEmpty() ||
        p.Text(QStringLiteral("edSFYY00")).isEmpty())
        return refuse("提示", "你所输入的数据不完整,请重新输入!", "edLBMC00");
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
    m.fields = {gridField("edLBMC00", "GHLBMC", "挂号类别", F::Category), gridField("edXMMC00", "XMMC00", "收费项目", F::Lookup),
                gridField("edSFXMID", "SFXMID", "", F::Hidden),           gridField("edSFJE00", "SFJE00", "单价", F::ReadOnly),
                gridField("edSFYY00", "SFYY00", "预约使用", F::YesNo),    gridField("edYDJM00", "YDJM00", "优待减免", F::YesNo)};
    m.columns = {{QStringLiteral("GHLBMC"), QStringLiteral("挂号类别"), 120}, {QStringLiteral("XMMC00"), QStringLiteral("收费项目"), 160},
                 {QStringLiteral("YDJM00"), QStringLiteral("优待减免"), 70},  {QStringLiteral("SFYY00"), QStringLiteral("预约使用"), 70},
                 {QStringLiteral("SFJE00"), QStringLiteral("单价"), 80}};
    m.procedure = QStringLiteral("SP_SF_GHF000_EDIT00");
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
    m.addValues = {{QStringLiteral("edSFYY00"), QStringLiteral("N")}, {QStringLiteral("edYDJM00"), QStringLiteral("N")}};
    m.extraChecks = feeChecks;
    m.afterAdd = forgetPick;
    m.afterRowChange = forgetPick;
    m.lookupLeft = [](TDictionaryGridRules& r) { takePick(r); };
    m.addQuestionText = [](const TDictionaryGridRules& r) { return r.Panel().Text(QStringLiteral("edLBMC00")).trimmed(); };
    return m;
}

const QMap<QString, TDictionaryGridMember>& gridMembers() {
    static const QMap<QString, TDictionaryGridMember> all = [] {
        QMap<QString, TDictionaryGridMember> m;
        for (TDictionaryGridMember d :
             {accountCategories(), feeCategories(), paymentMethods(), registrationCategories(),
              plainMember("TfrmMZSF_BRZT00", "病人职退字典表", "VW_BM_BRZTB0", "ZTBH00", "edZTMC00", "ZTMC00", "职退名称", "请先输入职退名称！",
                    "SP_SF_BRZTB0_EDIT00", "AD_ZTBH00", "AS_ZTMC00"),
              [] {
                  TDictionaryGridMember r = plainMember("TfrmMZSF_PJLX00", "票据类型维护", "VW_BM_PJLXB0", "PLBH00", "edPLMC00", "PLMC00",
                                                  "票据类型", "请先输入票据类型！", "SP_SF_PJLXB0_EDIT00", "AD_PLBH00", "AS_PLMC00");
                  r.arrowControls = {};
                  r.gridEnterToName = false;
                  r.print = false;
                  return r;
              }(),
              clinicPeriods(), specialties(), registrationFees()})
            m.insert(d.className, d);
        return m;
    }();
    return all;
}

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
    auto it = gridMembers().find(className);
    return it == gridMembers().end() ? nullptr : &it.value();
}

QStringList DictionaryGridMembers() { return gridMembers().keys(); }
