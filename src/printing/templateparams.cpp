/*
 * Asks the operator for the parameter values of a print template and writes each one back as a
 * text to show and a value for the SQL. ShowTemplateParamDialog drives it: BuildParamControls
 * places the inputs, FillOtherSqls offers the alternative grid queries, and after OK
 * ReadParamValues copies the inputs back. The steps share the Controls list, whose index matches
 * the parameter list, so the same parameters in the same order must go to the build and the read.
 * Combo and look-up inputs run the SQL text stored in the parameter itself to get their rows.
 */
#include "printing/templateparams.h"

#include "foundation/db/datamodule.h"
#include "foundation/parametercache.h"
#include "foundation/appclock.h"
#include "foundation/ui/ccadvcontrols.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/formkey.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Inputs are placed by fixed coordinates and not by a layout. A column starts every 240 units, so
// the input edges stand at 100, 340, 580 and so on, and the label fills the space to the left of
// each.
constexpr int kControlWidth = 140;
constexpr int kControlHeight = 21;
constexpr int kPanelHeight = 237;
constexpr int kColumnStep = 240;

// The left argument is the edge of the input, not of the label: for an input at 100 the label
// covers 4 to 96 and its right-aligned text ends just before the input.
QLabel* NameLabel(QWidget* parent, const QString& name, int left, int top) {
    auto* l = new QLabel(name, parent);
    l->setGeometry(left - 96, top, 92, kControlHeight);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = l->font();
    f.setPointSize(9);
    l->setFont(f);
    return l;
}

// Rows of a list SQL into the combo: ids from column 1, texts from column 2.
void FillComboFromSql(TCCAdvComboBox* combo, const QString& sql) {
    QStringList ids, texts;
    // A list query with a single column serves as both id and text. One text is added for each id,
    // because ReadParamValues finds the id by the index of the chosen text.
    const auto take = [&](DbQuery& q) {
        for (; !q.Eof(); q.Next()) {
            ids << q.Field(0).AsString();
            texts << (q.FieldCount() > 1 ? q.Field(1).AsString() : q.Field(0).AsString());
        }
    };
    // When the query fails the combo stays empty, and the caller then sets index -1, which reads
    // back as an empty value.
    if (!RunTemplateSql(sql, {}, take, QStringLiteral("下拉框编辑"))) return;
    combo->ItemsId() << ids;
    combo->addItems(texts);
}

// A look-up edit over the table a list SQL reads: its columns are name, code, pinyin and wubi code,
// and the typed text is searched in the pinyin code.
void SetupLookupFromSql(TInputEditBDE* edit, const QString& sql) {
    // The query is run here for its column names; its rows are not read.
    QStringList fields;
    const auto take = [&](DbQuery& q) {
        for (int c = 0; c < q.FieldCount(); ++c) fields << q.FieldName(c);
    };
    if (!RunTemplateSql(sql, {}, take, QStringLiteral("下拉框编辑"))) return;
    // The table is the first word after "from": "select a, b from T_X order by a" gives T_X.
    // Without a "from" the name is empty, fails the pattern below, and the edit keeps no look-up.
    const qsizetype from = sql.indexOf(QLatin1String("from"));
    const QString table = from < 0 ? QString() : sql.mid(from + 4).trimmed().section(u' ', 0, 0).trimmed();
    // The table name goes into the look-up's own SQL text: only a plain (qualified) name is taken.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    if (!plainName.match(table).hasMatch()) return;
    TQueryOption& o = edit->QueryOption();
    o.TableName = table;
    static const QStringList titles{QStringLiteral("名称"), QStringLiteral("编码"), QStringLiteral("拼音码"),
                                    QStringLiteral("五笔码")};
    // Columns beyond the fourth have no title in the list, so value() gives them an empty one. The
    // first column is the wide one, 180 against 80.
    for (int c = 0; c < fields.size(); ++c) o.AddField(fields[c], titles.value(c), c == 0 ? 180 : 80, c != 4);
    // The roles go by position and not by column name, so the list SQL must select name, code,
    // pinyin and wubi code in this order. value() yields an empty name for a column the query
    // lacks.
    o.InputFieldMC = fields.value(0);
    o.InputFieldBM = fields.value(1);
    o.InputFieldPYM = fields.value(2);
    o.InputFieldWBM = fields.value(3);
    edit->setDataBaseName(QStringLiteral("His_DB"));
    edit->setInputFieldIndex(svPYM);
}

}  // namespace

TFrm_Tpl_ParamValue::TFrm_Tpl_ParamValue(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Frm_Tpl_ParamValue"));
    setWindowTitle(QStringLiteral("自定义参数"));
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    PnlCtrl = new QFrame(this);
    PnlCtrl->setObjectName(QStringLiteral("PnlCtrl"));
    PnlCtrl->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The fixed height decides how many inputs fit in a column; BuildParamControls reads it back
    // through height() while the dialog is not yet shown.
    PnlCtrl->setFixedHeight(kPanelHeight);
    PnlCtrl->setMinimumWidth(463);
    layout->addWidget(PnlCtrl);
    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(41);
    auto* row = new QHBoxLayout(bottom);
    EcmbOtherSQLs = new TExpandComboBox(bottom);
    EcmbOtherSQLs->setObjectName(QStringLiteral("EcmbOtherSQLs"));
    EcmbOtherSQLs->setMinimumWidth(200);
    // Hidden until FillOtherSqls has choices to offer; ReadParamValues takes the hidden state as
    // "no choice".
    EcmbOtherSQLs->setVisible(false);
    row->addWidget(EcmbOtherSQLs);
    row->addStretch(1);
    BtnOk = new QPushButton(QStringLiteral("确定(&O)"), bottom);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("取消(&C)"), bottom);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    row->addWidget(BtnOk);
    row->addWidget(BtnCancel);
    layout->addWidget(bottom);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* keys = new TFormKey(this);  // Enter moves to the next input
    keys->setActive(true);
}

// Both the list and the entry are wrapped in commas, so only a whole entry matches. With the list
// "A12,A13", system "A" and template 1, the text searched is ",A1," and it is not found, so the
// date is today; template 12 gives ",A12," and yesterday.
QDate TFrm_Tpl_ParamValue::defaultDate(const QString& sysId, int tempId) const {
    const QString listed = GetCS(QStringLiteral("XT_ZDYBBMRRQWQYTDDBBID"), QStringLiteral("-1"));
    const QDate today = AppClock::now().date();
    const QString entry = u',' + sysId + QString::number(tempId) + u',';
    return (u',' + listed + u',').contains(entry) ? today.addDays(-1) : today;
}

// Appends one entry to Controls for each parameter and never clears the list, so it is to be
// called once per dialog. Types 0 to 4 share the placement after the switch; types 5 and 6 place
// themselves and continue.
void TFrm_Tpl_ParamValue::BuildParamControls(const QList<TSqlParam>& params, const QString& sysId, int tempId) {
    int top = 15, left = 100, right = 0;
    auto nextColumn = [&] {
        top = 15;
        left += kColumnStep;
    };
    // Worked out once, so all date inputs of the dialog start at the same day.
    const QDate date = defaultDate(sysId, tempId);
    for (const TSqlParam& p : params) {
        QWidget* control = nullptr;
        if (IsSystemParamName(p.ParamName) || p.EditType > 6) {
            // The null keeps the later controls at the index of their parameter; without it
            // ReadParamValues would read the wrong input for every parameter that follows.
            Controls << nullptr;
            continue;
        }
        const QString name = p.ParamName;
        switch (p.EditType) {
        case 0:
        case 1: {
            auto* e = new TCCAdvEdit(PnlCtrl);
            if (p.EditType == 1) e->setEditType(TCCAdvEdit::etFloat);
            control = e;
            break;
        }
        case 2:
        case 3: {
            auto* c = new TCCAdvComboBox(PnlCtrl);
            c->setMaxVisibleItems(std::max(10, c->count()));
            if (p.EditType == 2) {
                FillComboFromSql(c, p.ComboStr);
            } else {
                // The fixed list holds ids, a double bar, then texts, each part split by single
                // bars: "1|2||Yes|No" shows Yes and No with the ids 1 and 2. Without the double
                // bar there are no texts and the combo stays empty.
                const qsizetype bar = p.ComboStr.indexOf(QLatin1String("||"));
                const QString ids = bar < 0 ? p.ComboStr : p.ComboStr.left(bar);
                const QString texts = bar < 0 ? QString() : p.ComboStr.mid(bar + 2);
                if (!texts.isEmpty()) {  // an empty list text has no items
                    c->setItemsId(ids.split(u'|'));
                    c->addItems(texts.split(u'|'));
                }
            }
            c->setMaxVisibleItems(std::max(1, c->count()));
            // The first row is preselected, so an operator who just presses OK sends its id.
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
            control = c;
            break;
        }
        case 4: {
            auto* d = new TCCAdvDatePicker(PnlCtrl);
            d->setDate(date);
            control = d;
            break;
        }
        case 5: {
            auto* panel = new QWidget(PnlCtrl);
            // The panel starts 98 left of the input edge and its editors sit at 98 inside it,
            // which lines them up with the plain inputs of the same column.
            panel->setGeometry(left - 98, top, 240, 57);
            auto* d = new TCCAdvDatePicker(panel);
            // ReadParamValues finds the two editors by the names "date" and "time"; a change here
            // has to be made there too.
            d->setObjectName(QStringLiteral("date"));
            d->setGeometry(98, 0, kControlWidth, kControlHeight);
            d->setDate(date);
            auto* t = new QTimeEdit(panel);
            t->setObjectName(QStringLiteral("time"));
            t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
            t->setGeometry(98, 21, kControlWidth, kControlHeight);
            t->setTime(QTime(0, 0, 0));
            auto* l = NameLabel(panel, name, 98, 0);
            l->setGeometry(0, 0, 94, kControlHeight);
            panel->setObjectName(name);
            Controls << panel;
            right = std::max(right, left + kControlWidth);
            // This input takes 72 units, so three fill a column: after the third top is 231, and
            // 231 + 21 exceeds the panel height of 237.
            top += 57 + 15;
            if (PnlCtrl->height() < top + 21) nextColumn();
            continue;
        }
        case 6: {
            auto* l = new QLabel(name, PnlCtrl);
            l->setGeometry(left - 48, top + 3, 40, kControlHeight);
            auto* e = new TInputEditBDE(PnlCtrl);
            if (!p.ComboStr.trimmed().isEmpty()) SetupLookupFromSql(e, p.ComboStr);
            e->setGeometry(left, top, kControlWidth, kControlHeight);
            e->setObjectName(name);
            Controls << e;
            right = std::max(right, left + kControlWidth);
            const int placedTop = top;
            top += 36;
            if (PnlCtrl->height() < placedTop + 57) nextColumn();
            continue;
        }
        }
        control->setGeometry(left, top, kControlWidth, kControlHeight);
        control->setObjectName(name);
        NameLabel(PnlCtrl, name, left, top);
        Controls << control;
        right = std::max(right, left + kControlWidth);
        const int placedTop = top;
        top += 36;
        // Rows start at 15, 51, 87, 123, 159 and 195. The sixth gives 195 + 57 = 252, more than
        // 237, so the next input opens a new column.
        if (PnlCtrl->height() < placedTop + 57) nextColumn();
    }
    // One column ends at 240 and keeps the minimum of 463; two end at 480 and widen the panel to
    // 500.
    PnlCtrl->setMinimumWidth(std::max(463, right + 20));
}

void TFrm_Tpl_ParamValue::FillOtherSqls(const QList<TTemplateSqlChoice>& choices) {
    EcmbOtherSQLs->clear();
    EcmbOtherSQLs->Values().clear();
    if (choices.isEmpty()) return;
    // The blank first row stands for "no other SQL". Values() gets an empty entry with it, so that
    // item and SQL text keep the same index.
    EcmbOtherSQLs->addItem(QString());
    EcmbOtherSQLs->Values() << QString();
    for (const TTemplateSqlChoice& c : choices) {
        EcmbOtherSQLs->addItem(c.F_NAMECN);
        EcmbOtherSQLs->Values() << c.F_SQL;
    }
    EcmbOtherSQLs->setVisible(true);
}

// The casts rely on EditType alone, so the types must not change between building and reading.
// Parameters without a control keep the texts they came with.
void TFrm_Tpl_ParamValue::ReadParamValues(QList<TSqlParam>& params, QString& otherSql) const {
    for (int i = 0; i < params.size() && i < Controls.size(); ++i) {
        QWidget* w = Controls[i];
        if (!w) continue;
        TSqlParam& p = params[i];
        switch (p.EditType) {
        case 0:
        case 1:
            p.DisplayText = p.SqlValue = static_cast<TCCAdvEdit*>(w)->text();
            break;
        case 2:
        case 3: {
            auto* c = static_cast<TCCAdvComboBox*>(w);
            const int i2 = c->currentIndex();
            p.DisplayText = i2 >= 0 ? c->itemText(i2) : QString();
            p.SqlValue = i2 >= 0 ? c->ItemsId().value(i2) : QString();
            break;
        }
        case 6: {  // the chosen row's first column is shown, its second bound
            const QStringList& row = static_cast<TInputEditBDE*>(w)->SelectedValues();
            p.DisplayText = row.isEmpty() ? QString() : row.value(0);
            // With no row chosen the value is "0" and not empty, while the shown text stays empty.
            p.SqlValue = row.isEmpty() ? QStringLiteral("0") : row.value(1);
            break;
        }
        case 4: {
            const QDate d = static_cast<TCCAdvDatePicker*>(w)->date();
            // 5 March 2024 is shown as 2024年03月05日 and sent as 20240305.
            p.DisplayText = d.toString(QStringLiteral("yyyy年MM月dd日"));
            p.SqlValue = d.toString(QStringLiteral("yyyyMMdd"));
            break;
        }
        case 5: {
            const QDate d = w->findChild<TCCAdvDatePicker*>(QStringLiteral("date"))->date();
            const QString t = w->findChild<QTimeEdit*>(QStringLiteral("time"))->time().toString(QStringLiteral("HH:mm:ss"));
            p.DisplayText = d.toString(QStringLiteral("yyyy年MM月dd日")) + u' ' + t;
            // Date and time are joined without a space in the value, as in 2024030508:30:00, but
            // with one in the shown text. The SQL of the template has to expect that form.
            p.SqlValue = d.toString(QStringLiteral("yyyyMMdd")) + t;
            break;
        }
        default: break;
        }
    }
    otherSql.clear();
    // isVisibleTo asks whether the combo would show if the dialog did. The dialog itself is
    // already hidden after OK, and was never shown on the hook path, so isVisible would be false
    // in both cases. Index 0 is the blank row and leaves otherSql empty.
    if (EcmbOtherSQLs->isVisibleTo(const_cast<TFrm_Tpl_ParamValue*>(this)) && EcmbOtherSQLs->currentIndex() > 0)
        otherSql = EcmbOtherSQLs->CurrentValue();
}

// On false neither params nor otherSql has been touched, because the values are written by
// ReadParamValues after acceptance.
bool ShowTemplateParamDialog(const QString& templateName, QList<TSqlParam>& params,
                             const QList<TTemplateSqlChoice>& choices, const QString& sysId, int tempId,
                             QString& otherSql) {
    TFrm_Tpl_ParamValue dlg;
    dlg.setWindowTitle(templateName + QStringLiteral("_参数"));
    dlg.BuildParamControls(params, sysId, tempId);
    dlg.FillOtherSqls(choices);
    // Without a person (the answering hook and no driver) the defaults are taken when an answer
    // says so; no answer is a cancel.
    if (HookAnswers({QStringLiteral("templateparams"), dlg.windowTitle(), QString(), QString(), IconNone})) {
        if (!DialogHook::takeAnswer().isValid()) return false;
        dlg.ReadParamValues(params, otherSql);
        return true;
    }
    if (RunModal(dlg) != QDialog::Accepted) return false;
    dlg.ReadParamValues(params, otherSql);
    return true;
}
