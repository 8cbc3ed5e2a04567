/*
 * A picker dialog that searches the charge items of VW_SF_YYSFXM and hands the row the user takes
 * back to the caller as a map of field texts. The inherited Search draws on Source,
 * ExtraConditions and FetchKeys, which this class supplies. LoadItems runs the opening search with
 * baseList_ on; later searches go through SearchItems with it off, which brings in the category
 * box and the material restriction. That restriction is built on showing, from what the visit was
 * already charged and the rows in Context, so Context has to be filled beforehand. After the
 * dialog is accepted, the caller reads ChosenItem.
 */
#include "charging/chargeitempicker.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Entry 0 of the category box, meaning no category filter; ExtraConditions tests both the index
// and this text before it filters.
const QString kAllItemCategories = QStringLiteral("所有类别");

// The keys of the map ChosenItem returns. Each name must also be in the select list of Source.
const char* const kChargeItemFields[] = {"SFXMID", "YBXMBH", "YBSFSX", "YBFPMC", "SFYBXM", "YBFPXM", "XMMC00",
                                         "GG0000", "DW0000", "SFJE00", "ZFJE00", "JMJE00", "SCZFJE", "ZFBL00",
                                         "JMBL00", "GJBM00", "LSCL00", "JSXM00", "BH0000", "XH0000"};

// Insurance items in red.
class ChargeItemRedRows : public QStyledItemDelegate {
public:
    ChargeItemRedRows(TGridQuery* q, QObject* parent) : QStyledItemDelegate(parent), q_(q) {}
    // The base call comes first because it fills the option from the index and would overwrite
    // colours set earlier. A selected insurance row gets pale red text, so it still stands out
    // against the highlight.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (q_->DisplayText(index.row(), QStringLiteral("SFYBXM")) == QLatin1String("Y")) {
            option->palette.setColor(QPalette::Text, Qt::red);
            option->palette.setColor(QPalette::HighlightedText, QColor(255, 200, 200));
        }
    }

private:
    TGridQuery* q_;
};

}  // namespace

TfrmMZSF_ShowAllSFXMMC::TfrmMZSF_ShowAllSFXMMC(QWidget* parent)
    : TLookupPicker(QStringLiteral("frmMZSF_ShowAllSFXMMC"), QStringLiteral("选择收费项目名称"),
                    {{QStringLiteral("按编码(&B)"), QStringLiteral("BH0000")},
                     {QStringLiteral("按拼音码(&P)"), QStringLiteral("PYSM00")},
                     {QStringLiteral("按五笔码(&N)"), QStringLiteral("WBSM00")},
                     {QStringLiteral("序号(&X)"), QStringLiteral("XH0000")}},
                    1,
                    {{"XH0000", "序号", 40}, {"BH0000", "编码", 70}, {"XMMC00", "名称", 150},
                     {"BZ0000", "说明/规格", 80}, {"SFJE00", "单价", 60}, {"DW0000", "单位", 40},
                     {"ZFBL00", "自付比例", 60}, {"PYSM00", "拼音码", 70}, {"WBSM00", "五笔码", 60},
                     {"JMBL00", "公费比例", 60}, {"YBFPMC", "发票项目", 70}},
                    parent) {
    // The object outlives its closing, so the caller can still read ChosenItem afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    grid_->Columns(0)->SetVisible(false);
    grid_->setItemDelegate(new ChargeItemRedRows(query_, grid_));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 0, 4, 4);
    row->addWidget(new QLabel(QStringLiteral("类别:"), this));
    cbLB_ = new QComboBox(this);
    cbLB_->setObjectName(QStringLiteral("cbLB"));
    cbLB_->setMaxVisibleItems(20);
    cbLB_->addItem(kAllItemCategories);
    row->addWidget(cbLB_, 1);
    // The cast relies on the base dialog having a QVBoxLayout as its top layout; position 1 puts
    // the category row below the first entry.
    static_cast<QVBoxLayout*>(layout())->insertLayout(1, row);
    cbLB_->installEventFilter(this);
    // Until LoadItems has set loaded_, a change of category starts no query.
    connect(cbLB_, &QComboBox::currentIndexChanged, this, [this] {
        if (loaded_) SearchItems();
    });
    edSRM_->setFocus();
}

// Rebuilds the box from the database and goes back to the first entry. If the query fails, a
// message is shown and the box gets whatever names were read so far, at the least the entry for
// all categories.
void TfrmMZSF_ShowAllSFXMMC::FillCategories() {
    QStringList names{kAllItemCategories};
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select XMMC00 from VW_BM_SFXMLB order by BH0000"));
        for (q.Open(); !q.Eof(); q.Next()) names << q.Field(0).AsString();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
    }
    // Clearing, filling and selecting would each be able to emit currentIndexChanged and start a
    // search. The caller searches once itself afterwards.
    const QSignalBlocker block(cbLB_);
    cbLB_->clear();
    cbLB_->addItems(names);
    cbLB_->setCurrentIndex(0);
}

// Only stores the value; it takes effect with the next search, where blank counts as "0".
void TfrmMZSF_ShowAllSFXMMC::SetYBBRLB(const QString& category) { patientCategory_ = category; }

void TfrmMZSF_ShowAllSFXMMC::SetSearchText(const QString& text) { edSRM_->setText(text); }

// Ticks the search field named by FZSRF0, the indexes of modes matching the order of the radio
// buttons, and runs the opening search. A blank insurance category becomes "0". baseList_ is on
// just for this one Search, which makes ExtraConditions demand an exact patient category and leave
// out the category and material filters.
void TfrmMZSF_ShowAllSFXMMC::LoadItems(const QString& insuranceCategory) {
    static const char* const modes[] = {"编码", "拼音码", "五笔码"};
    int checked = 3;  // any other field: by sequence number
    for (int i = 0; i < 3; ++i)
        if (LoadedParameters.FZSRF0 == QString::fromUtf8(modes[i])) checked = i;
    radios_[checked]->setChecked(true);
    const QString c = insuranceCategory.trimmed();
    insuranceCategory_ = (c.isEmpty() || c == QLatin1String("0")) ? QStringLiteral("0") : insuranceCategory;
    loaded_ = true;
    baseList_ = true;
    Search();
    baseList_ = false;
}

void TfrmMZSF_ShowAllSFXMMC::SearchItems() {
    if (insuranceCategory_.trimmed().isEmpty()) insuranceCategory_ = QStringLiteral("0");
    if (patientCategory_.trimmed().isEmpty()) patientCategory_ = QStringLiteral("0");
    Search();
}

QString TfrmMZSF_ShowAllSFXMMC::Source() const {
    return QStringLiteral(
        "select XH0000, BH0000, XMMC00, BZ0000, SFJE00, DW0000, ZFBL00, PYSM00, WBSM00, JMBL00, YBFPMC, SFXMID, "
        "YBXMBH, YBSFSX, SFYBXM, YBFPXM, GG0000, ZFJE00, JMJE00, SCZFJE, GJBM00, LSCL00, JSXM00, YBBRLB, FBBH00 from VW_SF_YYSFXM");
}

// Every named placeholder put into a condition needs its bind appended in the same step, so change
// the two together.
QStringList TfrmMZSF_ShowAllSFXMMC::ExtraConditions(DbBinds& binds) const {
    QStringList c;
    c << QStringLiteral("YBZXLB = :YBZXLB");
    binds.append({QStringLiteral("YBZXLB"), insuranceCategory_});
    const QString patient = patientCategory_.trimmed();
    if (baseList_) {
        c << QStringLiteral("YBBRLB = :YBBRLB");
        binds.append({QStringLiteral("YBBRLB"), patient.isEmpty() ? QStringLiteral("0") : patient});
    } else {
        // Any category that contains the patient's ("1" admits "11" and "21").
        c << QStringLiteral("strpos(YBBRLB, :YBBRLB) > 0");
        binds.append({QStringLiteral("YBBRLB"), patient.isEmpty() ? QStringLiteral("0") : patient});
    }
    // A blank fee class sets no filter, so an item can then appear once per fee class. The text is
    // cast to integer in SQL, so a value that is not a number makes the query fail.
    if (!FeeClass.trimmed().isEmpty()) {
        c << QStringLiteral("FBBH00 = cast(:FBBH00 as integer)");
        binds.append({QStringLiteral("FBBH00"), FeeClass.trimmed()});
    }
    QString special = LoadedParameters.SF_TSBRFYDJXMWH.trimmed();
    if (special.isEmpty()) special = QStringLiteral("0");
    // With an item id in the parameter and the entry marked "Y", the list narrows to that single
    // item. A blank parameter counts as "0", which turns this off.
    if (special != QLatin1String("0") && SpecialPatientEntry == QLatin1String("Y")) {
        c << QStringLiteral("cast(SFXMID as text) = :TSXMID");
        binds.append({QStringLiteral("TSXMID"), special});
    }
    if (!baseList_) {
        if (cbLB_->currentIndex() > 0 && cbLB_->currentText() != kAllItemCategories) {
            // Items belong to a category when their code begins with the category's code.
            // Wildcards in that code are escaped, the backslash first so that the added ones are
            // not doubled: "A_1" becomes "a\_1%", which matches "a_105" but not "ab105". The limit
            // keeps the subquery to one value when names repeat.
            c << QStringLiteral("lower(BH0000) like (select lower(replace(replace(replace(BH0000, '\\', '\\\\'), '%', '\\%'), '_', '\\_')) || '%' "
                                "from VW_BM_SFXMLB where XMMC00 = :LBMC00 order by BH0000 limit 1) escape '\\'");
            binds.append({QStringLiteral("LBMC00"), cbLB_->currentText()});
        }
        if (!materialCondition_.isEmpty()) {
            c << materialCondition_;
            binds.append(materialBinds_);
        }
    }
    return c;
}

QStringList TfrmMZSF_ShowAllSFXMMC::FetchKeys() const {
    // In code order, so a code and Enter always take the same item. The list on opening holds one
    // row per item (one patient category and fee class), so the item master's own index serves
    // every batch; other lists have one row per item, patient category and fee class.
    if (OneRowPerItem()) return {QStringLiteral("BH0000"), QStringLiteral("SFXMID")};
    return {QStringLiteral("BH0000"), QStringLiteral("SFXMID"), QStringLiteral("YBBRLB"), QStringLiteral("FBBH00")};
}

// Returns the first column of the first row, "0" when there is no row and "-1" when the query
// fails; a failure shows no message.
QString TfrmMZSF_ShowAllSFXMMC::FirstValueOf(const QString& sql, const DbBinds& binds) {
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(sql);
        for (const auto& b : binds) q.Bind(b.first, b.second);
        q.Open();
        if (q.IsEmpty()) return QStringLiteral("0");
        return q.Field(0).AsString();
    } catch (const EDatabaseError&) {
        return QStringLiteral("-1");
    }
}

// An entry is dropped when it occurs anywhere inside the text kept so far: "123,12" gives "123",
// while "12,123" stays whole. For the strpos search made on the result this loses nothing, since
// the dropped text is still contained in it.
QString TfrmMZSF_ShowAllSFXMMC::DistinctCommaList(const QString& list) {
    QString kept;
    for (const QString& entry : list.split(u',')) {
        if (!kept.isEmpty() && kept.contains(entry)) continue;
        kept = kept.isEmpty() ? entry : kept + u',' + entry;
    }
    return kept;
}

// Builds one condition that decides by JSXM00: "0" is admitted outright, "1" by national code and
// "2" by class. With nothing charged and no rows in Context, only "0" remains. The values go into
// binds under numbered names such as GJ0 and LS0, which the returned text refers to.
QString TfrmMZSF_ShowAllSFXMMC::BuildMaterialRestriction(DbBinds& binds) {
    QStringList nationalCodes;
    QStringList chargedClasses;
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral(
            "select distinct LSCL00, GJBM00 from VW_BM_YYSFXM where coalesce(GJBM00, '') <> '' and JSXM00 = '0' "
            "and SFXMID in (select m.XMBH00 from sf_fymx00 m join sf_brfy00 f on f.DJH000 = m.DJH000 "
            "where f.MZID00 = cast(:MZID00 as numeric) and m.CXBZ00 = 'Z') order by GJBM00, LSCL00"));
        q.Bind(QStringLiteral("MZID00"), Context.visitId);
        for (q.Open(); !q.Eof(); q.Next()) {
            nationalCodes << q.Field(1).AsString();
            const QString cls = q.Field(0).AsString();
            if (!cls.isEmpty() && cls != QLatin1String("0")) chargedClasses << cls;
        }
    } catch (const EDatabaseError& e) {
        // The method carries on after the message, with the rows read so far and those in Context.
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
    }
    QStringList gridClasses;
    for (const FeeRowMaterial& m : Context.rows) {
        if (m.kind != QLatin1String("0")) continue;
        nationalCodes << m.nationalCode;
        gridClasses << FirstValueOf(QStringLiteral("select LSCL00 from bm_yysfxm where sfxmid = cast(:id as integer)"),
                                    {{QStringLiteral("id"), m.itemId}});
    }
    QStringList admit{QStringLiteral("JSXM00 = '0'")};
    QStringList byCode;
    for (int i = 0; i < nationalCodes.size(); ++i) {
        const QString name = QStringLiteral("GJ%1").arg(i);
        // The charged code must begin with the listed item's code: a charged "C14051" admits an
        // item coded "C14". An empty GJBM00 would be a prefix of everything, hence the test for
        // blank where these terms are joined.
        byCode << QStringLiteral("starts_with(cast(:%1 as text), GJBM00)").arg(name);
        binds.append({name, nationalCodes[i]});
    }
    if (!byCode.isEmpty())
        admit << QStringLiteral("(JSXM00 = '1' and coalesce(GJBM00, '') <> '' and (%1))").arg(byCode.join(QStringLiteral(" or ")));
    QStringList byClass;
    if (!chargedClasses.isEmpty()) {
        // The first six characters of the item's code are looked for in the joined classes:
        // "C1405199" is found in "C14051,C14052". Without the blank test an empty code would
        // match, as strpos finds an empty string at position 1.
        byClass << QStringLiteral("(coalesce(GJBM00, '') <> '' and strpos(cast(:LSCLLB as text), left(GJBM00, 6)) > 0)");
        binds.append({QStringLiteral("LSCLLB"), DistinctCommaList(chargedClasses.join(u','))});
    }
    for (int i = 0; i < gridClasses.size(); ++i) {
        const QString name = QStringLiteral("LS%1").arg(i);
        byClass << QStringLiteral("(coalesce(BH0000, '') <> '' and strpos(cast(:%1 as text), left(BH0000, 6)) > 0)").arg(name);
        binds.append({name, gridClasses[i]});
    }
    if (!byClass.isEmpty()) admit << QStringLiteral("(JSXM00 = '2' and (%1))").arg(byClass.join(QStringLiteral(" or ")));
    // The outer parentheses keep the alternatives a single term when other conditions are combined
    // with it.
    return u'(' + admit.join(QStringLiteral(" or ")) + u')';
}

FeeItemValues TfrmMZSF_ShowAllSFXMMC::ChosenItem() const {
    FeeItemValues v;
    for (const char* f : kChargeItemFields) v.insert(QString::fromLatin1(f), FieldText(QString::fromLatin1(f)));
    return v;
}

bool TfrmMZSF_ShowAllSFXMMC::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbLB_ && event->type() == QEvent::FocusIn) {
        const QSignalBlocker block(cbLB_);
        FillCategories();
        if (loaded_) SearchItems();
    }
    if (event->type() == QEvent::KeyPress && (watched == edSRM_ || watched == grid_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // OK whether or not the list has a row: the caller then reads blank values.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            // The key is consumed here, so Space takes the item and cannot be typed into the
            // search text.
            accept();
            return true;
        }
        // Typing goes after the text the caller put there, never over it.
        if (watched == edSRM_ && edSRM_->hasSelectedText() && !static_cast<QKeyEvent*>(event)->text().isEmpty()) {
            // With "A12" selected, typing 3 gives "A123" instead of "3". The event is passed on
            // afterwards, and the edit inserts at the new cursor position. Keys without text, such
            // as the arrows, leave the selection alone.
            edSRM_->deselect();
            edSRM_->end(false);
        }
    }
    return TLookupPicker::eventFilter(watched, event);
}

void TfrmMZSF_ShowAllSFXMMC::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (insuranceCategory_.trimmed().isEmpty()) insuranceCategory_ = QStringLiteral("0");
    // Without this parameter the list stays as LoadItems left it. With it, a second search is
    // needed because the opening one ran without the material condition.
    if (LoadedParameters.SF_LSCLSFXZ == QLatin1String("Y")) {
        // The material data is read once per opening.
        if (!materialRead_) {
            // BuildMaterialRestriction appends to the binds, so old ones must go first; text and
            // binds are only valid as a pair.
            materialBinds_.clear();
            materialCondition_ = BuildMaterialRestriction(materialBinds_);
            materialRead_ = true;
        }
        SearchItems();
    }
    edSRM_->setFocus();
    edSRM_->end(false);
}
