/*
 * Loads a page template from its database tables, runs the template's SQL and answers the text of
 * each page item. Load is the entry: loadRows fills the item lists, the parameter dialog and
 * SystemValue supply parameter values, and OpenTemplateSql passes SQL and values through
 * RunTemplateSql into MainData and GridData. After that LabelText, EditText and CellText answer
 * for the current row, trying SystemValue first and the data second. They share ParamList,
 * CallerTexts and PageCounter, so they depend on a finished Load, and the order in which page
 * numbers are asked for matters.
 */
#include "printing/template.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/templateparams.h"
#include "shell/sqltool.h"

#include <QRegularExpression>
#include <cfenv>
#include <cmath>

namespace {

// One setting for all templates in the process; while it is null, Load falls back to
// ShowTemplateParamDialog.
TPrintTemplate::ParamDialog g_paramDialog = nullptr;

// A switch is on when its trimmed text is exactly "1"; other texts, "2" or "Y" for example, read
// as off.
bool IsOn(const DbField& f) { return f.AsString().trimmed() == QLatin1String("1"); }
int Int(const DbQuery& q, const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsInteger(); }
QString TemplateFieldText(const DbQuery& q, const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); }
bool Sw(const DbQuery& q, const char* name) { return IsOn(q.FieldByName(QString::fromLatin1(name))); }
// Goes through the text, so an empty or unreadable alignment becomes 0.
int Digit(const DbQuery& q, const char* name) { return TemplateFieldText(q, name).trimmed().toInt(); }

// Opens a template table for the template's two keys.
void OpenTable(DbQuery& q, const QString& table, const QString& sysId, int tempId, bool ordered) {
    q.Close();
    // A table name cannot be a bound value, so it goes into the text; the names come from literals
    // in loadRows. The two keys are bound.
    q.SetSql(QStringLiteral("select * from %1 where f_sysid = :sysid and f_tempid = :tempid%2")
                 .arg(table, ordered ? QStringLiteral(" order by f_sequence") : QString()));
    q.Bind(QStringLiteral("sysid"), sysId).Bind(QStringLiteral("tempid"), tempId);
    q.Open();
}

QString ChineseLongDate(const QDate& d) { return d.toString(QStringLiteral("yyyy年MM月dd日")); }

// The value of one piece of an arithmetic expression: a field's trimmed text read as a number.
bool PieceValue(const TemplateData& data, const QString& piece, double& value, bool divisor = false) {
    // A piece that names no column reports false and leaves `value` alone, so the caller can tell
    // a missing field from a field that holds 0.
    const QString name = piece.trimmed();
    if (!data.HasField(name)) return false;
    bool ok = false;
    value = data.FieldText(name).trimmed().toDouble(&ok);
    // An empty or unreadable operand counts as 0, but as a divisor it counts as 1, which leaves
    // the quotient as it was.
    if (!ok) value = divisor ? 1 : 0;  // unreadable text
    return true;
}

}  // namespace

// The length is tested before each position is read, so an empty text gives neither style and a
// lone "1" gives bold only.
TFontStyleSet ParseTemplateFontStyle(const QString& text) {
    return {text.size() > 0 && text[0] == u'1', text.size() > 1 && text[1] == u'1'};
}

// Red sits in the lowest byte: 255 gives pure red, and 0xFF0000 gives pure blue.
QColor TemplateColor(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

bool IsSystemParamName(const QString& name) {
    // A bare prefix such as "XT_" is refused, so SystemValue can count on at least one character
    // after the prefix.
    if (name.size() < 4) return false;
    const QString p = name.left(3).toUpper();
    return p == QLatin1String("XT_") || p == QLatin1String("CS_") || p == QLatin1String("DY_");
}

QString TemplateNumberText(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    // Passing through 15 significant digits removes binary noise: 0.1 + 0.2 is held as
    // 0.30000000000000004 and becomes 0.3 here.
    const double v = QString::number(value, 'g', 15).toDouble();
    // The number of decimals shrinks as the integer part grows, keeping 15 digits in all without
    // an exponent. For 1234.5 the logarithm's floor is 3, so 11 decimals are written and the zeros
    // are then cut back to "1234.5". From 1e15 upwards no decimals are written.
    QString s = QString::number(v, 'f', std::max(0, 14 - static_cast<int>(std::floor(std::log10(std::max(1.0, std::abs(v)))))));
    // Zeros are cut only behind a decimal point; without this test a large whole number would lose
    // its own trailing zeros.
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    // A tiny negative value such as -1e-20 is written as "-0.00000000000000" and trimmed to "-0",
    // which must not be printed.
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

double RoundHundredthsEven(double value) {
    // Without this step a tie can be missed: 1.005 * 100 is held just below 100.5. Twelve digits
    // restore 100.5, which goes to the even 100 and gives 1.00, while 1.015 gives 1.02.
    const double scaled = std::stod(QString::number(value * 100, 'g', 12).toStdString());  // drop binary noise
    // nearbyint follows the thread's current rounding mode, where FE_TONEAREST sends ties to even.
    // The mode is put back afterwards so that other arithmetic on the thread is not affected.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(scaled) / 100;
    std::fesetround(saved);
    return r;
}

// ---- bound parameters ------------------------------------------------------------------------

namespace {

// The placeholder names ":name" the SQL text uses outside quoted texts and comments.
QStringList PlaceholdersOf(const QString& sql) {
    // One pass over the text, with `quote` holding the open quotation mark and being null outside
    // quotes. A name used twice is listed twice.
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            // A doubled mark inside a text closes it and reopens it at the next character, so the
            // colon in 'it'':x' still counts as quoted.
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            while (i < sql.size() && sql[i] != u'\n') ++i;
        } else if (c == u':' && i + 1 < sql.size()) {
            if (sql[i + 1] == u':') {  // a cast
                // Steps over the second colon as well; otherwise `x::date` would list `date` as a
                // parameter.
                ++i;
                continue;
            }
            // Letters are meant in the Unicode sense, so Chinese parameter names are read whole.
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_')) ++j;
            if (j > i + 1) names << sql.mid(i + 1, j - i - 1);
            // The loop's own increment then lands on the first character after the name. A colon
            // with no name behind it leaves i where it was.
            i = j - 1;
        }
    }
    return names;
}

}  // namespace

// Walks the names found in the SQL rather than the parameter list, so a parameter the text does
// not mention is not bound. If two parameters share a name, the later one in the list wins.
void BindTemplateParams(DbQuery& query, const QString& sql, const QList<TSqlParam>& params) {
    const QStringList used = PlaceholdersOf(sql);
    for (const QString& name : used) {
        const TSqlParam* p = nullptr;
        for (const TSqlParam& x : params)
            if (x.ParamName == name) p = &x;  // names compare exactly
        // A name without a parameter is left unbound here.
        if (!p) continue;
        // System values are texts, dates for instance, so they are bound as text even when the
        // parameter is declared a number.
        if (p->ValueType == 1 && !IsSystemParamName(p->ParamName)) {
            bool ok = false;
            const double v = p->SqlValue.trimmed().toDouble(&ok);
            // An empty or unreadable number is bound as an empty QVariant instead of 0, so it
            // cannot pass for a zero that was entered.
            query.Bind(name, ok ? QVariant(v) : QVariant());
        } else {
            query.Bind(name, p->SqlValue);
        }
    }
}

// ---- data sets -------------------------------------------------------------------------------

void TemplateData::Fill(DbQuery& q) {
    Clear();
    // A query that is not open leaves the set closed after the Clear above.
    if (!q.Active()) return;
    for (int c = 0; c < q.FieldCount(); ++c) columns_ << q.FieldName(c);
    for (q.First(); !q.Eof(); q.Next()) {
        QVariantList row;
        row.reserve(columns_.size());
        for (int c = 0; c < columns_.size(); ++c) {
            const DbField f = q.Field(c);
            // Texts and decimal numbers as the system shows them (an amount with its two decimals).
            row << (f.IsNull() ? QVariant() : f.Value().typeId() == QMetaType::QString ? QVariant(f.DisplayText()) : f.Value());
        }
        rows_ << row;
    }
    // The first non-null value of a column decides whether it is numeric. Decimals kept above as
    // display text therefore count as text. A column holding nothing but NULL stays numeric, and
    // without rows no column is.
    for (int c = 0; c < columns_.size(); ++c) {
        bool numeric = !rows_.isEmpty();
        for (const QVariantList& r : rows_) {
            const QVariant& v = r[c];
            if (v.isNull()) continue;
            const int t = v.typeId();
            if (t != QMetaType::Double && t != QMetaType::Int && t != QMetaType::LongLong) numeric = false;
            break;
        }
        numeric_ << numeric;
    }
    // The loop above ran the query past its last row; this puts it back on the first for a caller
    // that goes on reading it.
    q.First();
    // A result without rows is still active: Eof is true at once, yet Load will not run the SQL
    // again.
    active_ = true;
    row_ = 0;
}

void TemplateData::Clear() {
    columns_.clear();
    numeric_.clear();
    rows_.clear();
    index_.clear();
    filtered_ = active_ = false;
    row_ = 0;
}

// The name is trimmed, and if two columns carry the same name the first is found.
int TemplateData::FieldIndex(const QString& name) const {
    const QString n = name.trimmed();
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].compare(n, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

bool TemplateData::IsNumericField(const QString& name) const {
    const int c = FieldIndex(name);
    return c >= 0 && numeric_.value(c);
}

// The pointer leads into rows_, so it holds only until the next Fill or Clear. It is null when the
// set is closed, past its end, or filtered down to nothing.
const QVariantList* TemplateData::current() const {
    if (Eof()) return nullptr;
    // With a filter, row_ counts positions in index_, which holds row numbers of rows_: with
    // index_ {2, 5} and row_ 1 the current row is rows_[5].
    return &rows_[filtered_ ? index_[row_] : row_];
}

// An unknown field, a missing row and NULL all give an empty text; HasField tells the first case
// from the others.
QString TemplateData::FieldText(const QString& name) const {
    const int c = FieldIndex(name);
    const QVariantList* r = current();
    if (c < 0 || !r) return QString();
    const QVariant& v = (*r)[c];
    if (v.isNull()) return QString();
    const int t = v.typeId();
    // Only doubles are shortened, 12.50 to "12.5"; an amount Fill stored as the text "12.50" keeps
    // its zeros.
    if (t == QMetaType::Double) return TemplateNumberText(v.toDouble());
    if (t == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    if (t == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyy.MM.dd"));
    return v.toString();
}

void TemplateData::SetFilter(const QString& field, const QString& value) {
    index_.clear();
    const int c = FieldIndex(field);
    bool valueIsNumber = false;
    // Each row is compared as a number when both texts read as numbers, whatever IsNumericField
    // says, so "007" matches a text "7". An empty value matches rows where the field is NULL or
    // empty.
    const double number = value.trimmed().toDouble(&valueIsNumber);
    for (int i = 0; i < rows_.size(); ++i) {
        const QVariant& v = rows_[i][c];
        // Numbers compare as numbers (1 equals 1.0), other values as text.
        bool rowIsNumber = false;
        const double n = v.toString().trimmed().toDouble(&rowIsNumber);
        const bool same = valueIsNumber && rowIsNumber ? std::abs(n - number) < 1e-9 : v.toString() == value;
        if (same) index_ << i;
    }
    // Set even when no row matched, so the set then looks empty instead of falling back to the
    // full rows.
    filtered_ = true;
    row_ = 0;
}

void TemplateData::ClearFilter() {
    filtered_ = false;
    index_.clear();
    row_ = 0;
}

// ---- the template ----------------------------------------------------------------------------

TPrintTemplate::TPrintTemplate() = default;
TPrintTemplate::~TPrintTemplate() = default;

void TPrintTemplate::SetParamDialog(ParamDialog dialog) { g_paramDialog = dialog; }

// A database error ends here as a message and a false result; other exceptions pass on to the
// caller.
bool RunTemplateSql(const QString& sql, const std::function<void(DbQuery&)>& bind,
                    const std::function<void(DbQuery&)>& take, const QString& title) {
    try {
        dm().RunReport(
            [&](DbQuery& q) {
                q.SetSql(sql);
                // `bind` may be empty for an SQL without parameters, but `take` is called untested
                // and must be given. Values are bound after SetSql because they belong to that
                // text's placeholders.
                if (bind) bind(q);
                q.Open();
                take(q);
                // `take` must have copied what it needs by now, as TemplateData::Fill does.
                q.Close();
            },
            false);
        return true;
    } catch (const EDatabaseError&) {
        ShowCaptionedBox(title,
                         OperatorHoldsSqlTool() ? QStringLiteral("无效的SQL语句：") + sql
                                                : QStringLiteral("无效的SQL语句,请与系统管理员联系!"),
                         IconWarning);
        return false;
    }
}

void TPrintTemplate::OpenTemplateSql(TemplateData& target, const QString& sql, const QList<TSqlParam>& params) {
    // Fill clears the target only once the query has opened, so after a failing SQL the rows of an
    // earlier run would remain; the Clear below closes the set in that case.
    if (!RunTemplateSql(
            sql, [&](DbQuery& q) { BindTemplateParams(q, sql, params); }, [&](DbQuery& q) { target.Fill(q); },
            QStringLiteral("报表")))
        target.Clear();
}

bool TPrintTemplate::loadRows() {
    // Each table has its own query because they stay open side by side; the column query is walked
    // again for each grid.
    DbQuery head(&dm().DBHis), labels(&dm().DBHis), edits(&dm().DBHis), dates(&dm().DBHis), lines(&dm().DBHis),
        cols(&dm().DBHis), grids(&dm().DBHis), params(&dm().DBHis), sqls(&dm().DBHis), temp1(&dm().DBHis);
    // The tables are opened before any member is filled, so a failure here leaves the page
    // settings and ParamList as they were.
    try {
        OpenTable(head, QStringLiteral("t_ctltemp"), SysId, TempId, false);
        OpenTable(temp1, QStringLiteral("t_CtlTemp1"), SysId, TempId, true);
        OpenTable(labels, QStringLiteral("t_CtlLabel"), SysId, TempId, true);
        OpenTable(edits, QStringLiteral("t_CtlEdit"), SysId, TempId, true);
        OpenTable(dates, QStringLiteral("t_CtlDate"), SysId, TempId, true);
        OpenTable(lines, QStringLiteral("t_CtlLine"), SysId, TempId, true);
        OpenTable(cols, QStringLiteral("t_CtlGridCol"), SysId, TempId, true);
        OpenTable(grids, QStringLiteral("t_CtlGrid"), SysId, TempId, true);
        // Grouping by name lets a parameter stored more than once be asked for once: rows (1, 10)
        // and (2, 11) of one name give the pair (1, 10).
        params.SetSql(QStringLiteral(
            "select p.* from t_sqlparams p where p.f_sysid = :sysid and p.f_tempid = :tempid "
            "and (p.f_sequence, p.f_paramid) in (select min(f_sequence), min(f_paramid) from t_sqlparams "
            "where f_sysid = :sysid and f_tempid = :tempid group by f_paramname) order by p.f_sequence, p.f_paramid"));
        params.Bind(QStringLiteral("sysid"), SysId).Bind(QStringLiteral("tempid"), TempId);
        params.Open();
        OpenTable(sqls, QStringLiteral("t_SQLlist"), SysId, TempId, true);
    } catch (const EDatabaseError&) {
        return false;  // no message: the caller shows nothing
    }

    // Rows a page of the first grid holds, for the total-page count.
    RowsPerPage = 20;
    if (!grids.IsEmpty()) {
        // A failure while reading these sizes costs only the page estimate; the default of 20
        // stays and loading goes on.
        try {
            const int h = Int(grids, "F_HEIGHT"), fixRows = Int(grids, "F_FIXROWS"), fixH = Int(grids, "F_FIXHEIGHT"),
                      detailH = Int(grids, "F_DETAILHEIGHT");
            // A height of 1000 with one fixed row of 80 and detail rows of 60 gives 920 / 60, so
            // 15 full rows. The test prevents a division by zero. The result can still be zero or
            // less, which SystemValue catches.
            if (detailH > 0) RowsPerPage = static_cast<int>(std::floor(double(h - fixRows * fixH) / detailH));
        } catch (const EDatabaseError&) {
        }
    }

    Found = !head.IsEmpty();
    if (Found) {
        F_Sql = TemplateFieldText(head, "F_Sql");
        F_NameCn = TemplateFieldText(head, "F_NameCn");
        F_Width = Int(head, "F_Width");
        F_Height = Int(head, "F_Height");
        F_Orientation = Int(head, "F_Orientation");
        F_DataSrc = Int(head, "F_DataSrc");
        F_Model = Int(head, "F_Model");
        F_ModelColCount = Int(head, "F_ModelColCount");
        F_ModelRowCount = Int(head, "F_ModelRowCount");
        F_MENUSHOW = Int(head, "F_MENUSHOW");
        // Kept to two decimals, so a stored 0.8499999 becomes 0.85.
        F_Zoom = std::round(head.FieldByName(QStringLiteral("F_Zoom")).AsFloat() * 100) / 100;
        F_Color = Int(head, "F_Color");
        F_BorderColor = Int(head, "F_BorderColor");
        F_Pack = Int(head, "F_Pack");
        F_ModelDirect = Int(head, "F_ModelDirect");
    }

    // ParamList and SqlChoices are emptied here, but the item lists further down are only appended
    // to and rely on Load having cleared them.
    ParamList.clear();
    for (params.First(); !params.Eof(); params.Next()) {
        TSqlParamList p;
        p.F_Sequence = Int(params, "F_Sequence");
        p.F_ParamID = Int(params, "F_ParamID");
        // Trimmed because BindTemplateParams compares names exactly; a padded name would not match
        // its placeholder.
        p.Param.ParamName = TemplateFieldText(params, "F_ParamName").trimmed();
        p.Param.ValueType = static_cast<quint8>(Int(params, "F_ValueType"));
        p.Param.EditType = static_cast<quint8>(Int(params, "F_EditType"));
        p.Param.ComboStr = TemplateFieldText(params, "F_ComboStr");
        ParamList << p;
    }
    SqlChoices.clear();
    for (sqls.First(); !sqls.Eof(); sqls.Next()) SqlChoices << TTemplateSqlChoice{TemplateFieldText(sqls, "F_NAMECN"), TemplateFieldText(sqls, "F_SQL")};

    for (labels.First(); !labels.Eof(); labels.Next()) {
        TxxLabel l;
        // Labels, lines, edits and dates get this suffix on their names, whereas grids keep the
        // stored name.
        l.F_NameEG = TemplateFieldText(labels, "F_NameEG") + QStringLiteral("Design");
        l.F_Caption = TemplateFieldText(labels, "F_Caption");
        l.F_Field = TemplateFieldText(labels, "F_Field").trimmed();
        l.F_Print = Sw(labels, "F_Print"), l.F_Visual = Sw(labels, "F_Visual");
        l.F_FontName = TemplateFieldText(labels, "F_FontName"), l.F_FontSize = Int(labels, "F_FontSize");
        l.F_FontStyle = ParseTemplateFontStyle(TemplateFieldText(labels, "F_FontStyle"));
        l.F_FontColor = Int(labels, "F_FontColor");
        l.F_HAlign = Digit(labels, "F_HAlign"), l.F_VAlign = Digit(labels, "F_VAlign");
        l.F_Disperse = Sw(labels, "F_Disperse"), l.F_MulLine = Sw(labels, "F_MulLine");
        l.F_Left = Int(labels, "F_Left"), l.F_Top = Int(labels, "F_Top");
        l.F_Height = Int(labels, "F_Height"), l.F_Width = Int(labels, "F_Width");
        Labels << l;
    }
    for (lines.First(); !lines.Eof(); lines.Next()) {
        TxxLine l;
        l.F_NameEG = TemplateFieldText(lines, "F_NameEG") + QStringLiteral("Design");
        l.F_Color = Int(lines, "F_Color");
        l.F_Print = Sw(lines, "F_Print"), l.F_Visual = Sw(lines, "F_Visual");
        l.F_Left = Int(lines, "F_Left"), l.F_Top = Int(lines, "F_Top"), l.F_Length = Int(lines, "F_Length");
        l.F_Direction = Int(lines, "F_Direction"), l.F_ThickNess = Int(lines, "F_ThickNess");
        Lines << l;
    }
    // What edits and dates share: sequence, name, field, switches, box and font.
    auto readField = [](const DbQuery& q, auto& item) {
        // `item` is a TxxEdit or a TxxDate. They share no base class, only member names, so a
        // member used here has to be renamed in both.
        item.F_Sequence = Int(q, "F_Sequence");
        item.F_NameEG = TemplateFieldText(q, "F_NameEG") + QStringLiteral("Design");
        item.F_Field = TemplateFieldText(q, "F_Field").trimmed();
        item.F_Print = Sw(q, "F_Print"), item.F_Visual = Sw(q, "F_Visual");
        item.F_Left = Int(q, "F_Left"), item.F_Top = Int(q, "F_Top");
        item.F_Width = Int(q, "F_Width"), item.F_Height = Int(q, "F_Height");
        item.F_FontName = TemplateFieldText(q, "F_FontName"), item.F_FontSize = Int(q, "F_FontSize");
        item.F_FontStyle = ParseTemplateFontStyle(TemplateFieldText(q, "F_FontStyle"));
        item.F_FontColor = Int(q, "F_FontColor");
    };
    for (edits.First(); !edits.Eof(); edits.Next()) {
        TxxEdit e;
        readField(edits, e);
        e.F_HAlign = Digit(edits, "F_HAlign"), e.F_VAlign = Digit(edits, "F_VAlign");
        e.F_Disperse = Sw(edits, "F_Disperse");
        Edits << e;
    }
    for (dates.First(); !dates.Eof(); dates.Next()) {
        TxxDate d;
        readField(dates, d);
        Dates << d;
    }
    for (grids.First(); !grids.Eof(); grids.Next()) {
        TxxGrid g;
        g.F_Sequence = Int(grids, "F_Sequence");
        g.F_NameEG = TemplateFieldText(grids, "F_NameEG");
        g.F_Sql = TemplateFieldText(grids, "F_Sql");
        g.F_MasterField = TemplateFieldText(grids, "F_MasterField").trimmed();
        g.F_FixRows = Int(grids, "F_FixRows"), g.F_Rows = Int(grids, "F_Rows"), g.F_Pack = Int(grids, "F_Pack");
        g.F_DetailColor = Int(grids, "F_DetailColor"), g.F_PrintColor = Int(grids, "F_PrintColor");
        g.F_FixColor = Int(grids, "F_FixColor"), g.F_LineColor = Int(grids, "F_LineColor");
        g.F_Visual = Sw(grids, "F_Visual");
        g.F_Left = Int(grids, "F_Left"), g.F_Top = Int(grids, "F_Top");
        g.F_Width = Int(grids, "F_Width"), g.F_Height = Int(grids, "F_Height");
        g.F_FixHeight = Int(grids, "F_FixHeight"), g.F_DetailHeight = Int(grids, "F_DetailHeight");
        g.F_FontName1 = TemplateFieldText(grids, "F_FontName1"), g.F_FontSize1 = Int(grids, "F_FontSize1");
        g.F_FontColor1 = Int(grids, "F_FontColor1"), g.F_FontStyle1 = ParseTemplateFontStyle(TemplateFieldText(grids, "F_FontStyle1"));
        g.F_FontName2 = TemplateFieldText(grids, "F_FontName2"), g.F_FontSize2 = Int(grids, "F_FontSize2");
        g.F_FontColor2 = Int(grids, "F_FontColor2"), g.F_FontStyle2 = ParseTemplateFontStyle(TemplateFieldText(grids, "F_FontStyle2"));
        g.F_PrintHeader = Sw(grids, "F_PrintHeader"), g.F_PrintDetail = Sw(grids, "F_PrintDetail");
        g.F_PrintVLine = Sw(grids, "F_PrintVLine"), g.F_PrintHLine = Sw(grids, "F_PrintHLine");
        g.F_Interval = Int(grids, "F_Interval"), g.F_BorderStyle = Int(grids, "F_BorderStyle");
        g.F_BorderColor = Int(grids, "F_BorderColor"), g.F_FillAll = Sw(grids, "F_FillAll");

        // Columns at their F_ColID; a position outside the grid's column rows is refused.
        int colRows = 0;
        // The query holds the columns of all the template's grids, so this grid's are counted
        // first to size the list and bound the positions.
        for (cols.First(); !cols.Eof(); cols.Next())
            if (Int(cols, "F_Sequence") == g.F_Sequence) ++colRows;
        g.Cols.resize(colRows);
        QList<bool> placed(colRows, false);
        for (cols.First(); !cols.Eof(); cols.Next()) {
            if (Int(cols, "F_Sequence") != g.F_Sequence) continue;
            const int id = Int(cols, "F_ColID");
            // The first row read for a position wins. With three rows at positions 0, 1 and 5, the
            // 5 is refused and slot 2 stays empty until it is removed below.
            if (id < 0 || id >= colRows || placed[id]) continue;
            placed[id] = true;
            TxxGridCol& c = g.Cols[id];
            // Each "|" starts a lower header level. split gives at least one piece even for an
            // empty caption, so Heads is never empty, which the padding loop below needs when it
            // calls last().
            for (const QString& cap : TemplateFieldText(cols, "F_ColCaption").split(u'|')) c.Heads << TGridHead{cap, false};
            c.F_ColField = TemplateFieldText(cols, "F_ColField").trimmed();
            c.F_ColAlign = Int(cols, "F_ColAlign"), c.F_ColWidth = Int(cols, "F_ColWidth");
            c.F_ColPageType = Int(cols, "F_ColPageType"), c.F_ColDataType = Int(cols, "F_ColDataType");
            // "a|b" puts "a" in the page footer and "b" in the closing total; a text without "|"
            // serves both.
            const QString names = TemplateFieldText(cols, "F_ColDataName");
            const QStringList parts = names.split(u'|');
            c.Values[0][0] = parts.size() > 1 ? parts[0] : names;
            c.Values[1][0] = parts.size() > 1 ? parts[1] : names;
            c.F_ColVisual = Sw(cols, "F_ColVisual"), c.F_ColPrint = Sw(cols, "F_ColPrint"), c.F_ColFixed = Sw(cols, "F_ColFixed");
        }
        // Runs backwards so that a removal does not shift the positions still to be compared with
        // `placed`.
        for (qsizetype i = g.Cols.size() - 1; i >= 0; --i)
            if (!placed[i]) g.Cols.removeAt(i);
        int levels = 0;
        for (const TxxGridCol& c : g.Cols) {
            levels = std::max(levels, static_cast<int>(c.Heads.size()));
            // Data types 1 and 2 need a footer row even without a footer text. Page type 0 asks
            // for the page footer, 1 for the closing total and 2 for both.
            const bool counts = c.F_ColDataType == 1 || c.F_ColDataType == 2;
            if ((c.F_ColPageType == 0 || c.F_ColPageType == 2) && (!c.Values[0][0].toString().isEmpty() || counts))
                g.HasPageFooter = true;
            if ((c.F_ColPageType == 1 || c.F_ColPageType == 2) && (!c.Values[1][0].toString().isEmpty() || counts))
                g.HasTotalFooter = true;
        }
        g.PageFooterRows = g.HasPageFooter ? 1 : 0;
        // With two levels in the grid, a column captioned "Name" ends up with "Name" twice, so
        // each column can be read at each level.
        for (TxxGridCol& c : g.Cols)  // a missing lower level repeats the caption above it
            while (c.Heads.size() < levels) c.Heads << TGridHead{c.Heads.last().Caption, false};
        Grids << g;
    }
    return true;
}

// The keys are stored first because loadRows reads them from the members. MainData and GridData
// are not cleared: rows already in them, from the caller or an earlier Load, are kept and their
// SQL is skipped.
bool TPrintTemplate::Load(const QString& sysId, int tempId) {
    SysId = sysId;
    TempId = tempId;
    Labels.clear(), Lines.clear(), Edits.clear(), Dates.clear(), Grids.clear();
    // Emptied so that an SQL chosen in an earlier dialog does not replace the grids' own SQL this
    // time.
    OtherSql.clear();
    if (!loadRows() || !Found) return false;  // a template id that names no template loads nothing

    QList<TSqlParam> params;
    if (F_DataSrc == 0 && !ParamList.isEmpty()) {
        for (const TSqlParamList& p : ParamList) params << p.Param;
        // One name that does not start with upper-case "XT" is enough to open the dialog, which
        // then receives the whole list, system parameters included.
        const bool ask = std::any_of(params.begin(), params.end(),
                                     [](const TSqlParam& p) { return !p.ParamName.startsWith(QLatin1String("XT")); });
        if (ask) {
            ParamDialog dialog = g_paramDialog ? g_paramDialog : &ShowTemplateParamDialog;
            if (!dialog(F_NameCn, params, SqlChoices, SysId, TempId, OtherSql)) return false;
        }
        // Done after the dialog, so the system's value replaces whatever the dialog left in such a
        // parameter.
        for (TSqlParam& p : params)
            if (IsSystemParamName(p.ParamName)) {
                p.SqlValue = SystemValue(p.ParamName);
                p.DisplayText = p.SqlValue;
            }
        // SystemValue looks up "CS_" names in ParamList, so the answers must go back there before
        // the page items are read. This relies on the dialog keeping the number and order of the
        // parameters.
        for (int i = 0; i < ParamList.size(); ++i) ParamList[i].Param = params[i];
    }
    // A failing SQL has shown its message by the time this returns; Load still succeeds, with the
    // data set closed.
    if (F_DataSrc == 0 && !F_Sql.trimmed().isEmpty() && !MainData.Active()) OpenTemplateSql(MainData, F_Sql, params);
    // The grids share one GridData: the first SQL that opens fills it, and later grids find it
    // active and run nothing. An SQL chosen in the dialog stands in for every grid's own, but not
    // for the main SQL.
    for (TxxGrid& g : Grids) {
        g.Sql = OtherSql.isEmpty() ? g.F_Sql : OtherSql;
        if (F_DataSrc != 0) continue;
        g.Params = params;
        if (!g.Sql.trimmed().isEmpty() && !GridData.Active()) OpenTemplateSql(GridData, g.Sql, params);
    }
    return true;
}

QString TPrintTemplate::CallerText(int n) const {
    // Numbers start at 1, so "DY_2" reads CallerTexts[1]; a number outside the list gives an empty
    // text.
    if (n < 1 || n > CallerTexts.size()) return QString();
    QString t = CallerTexts[n - 1];
    while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
    return t;
}

QString TPrintTemplate::SystemValue(const QString& name) {
    // Callers take an empty answer to mean "no system value" and go on to the data.
    if (!IsSystemParamName(name)) return QString();
    const QString prefix = name.left(3).toUpper();
    QString key = name.mid(3).toUpper();
    if (prefix == QLatin1String("CS_")) {
        // "CS_" followed by a parameter's name, in either case, gives that parameter's display
        // text and not the value bound to the SQL.
        for (const TSqlParamList& p : ParamList)
            if (p.Param.ParamName.toUpper() == key) return p.Param.DisplayText;
        return QString();
    }
    if (prefix == QLatin1String("DY_")) {
        bool ok = false;
        const int n = key.toInt(&ok);
        return ok ? CallerText(n) : QString();
    }
    int offset = 0;
    qsizetype sign = key.indexOf(u'+');
    if (sign < 0) sign = key.indexOf(u'-');
    if (sign >= 0) {
        bool ok = false;
        // The sign is read with the number: "DATE-7" gives -7 and leaves the key "DATE". A suffix
        // that is not a number stays in the key, which then matches nothing below.
        const int n = key.mid(sign).toInt(&ok);
        if (ok && n != 0) {
            offset = n;
            key = key.left(sign);
        }
    }
    // The clock is read once, so the date and time of "NOW" belong together. The offset moves only
    // the day, not the time.
    const QDateTime now = AppClock::now();
    const QDate day = now.date().addDays(offset);
    const QString time = now.toString(QStringLiteral("hh:mm:ss"));
    if (key == QLatin1String("DAY")) return ChineseLongDate(day);
    if (key == QLatin1String("DATE")) return day.toString(QStringLiteral("yyyy.MM.dd"));
    if (key == QLatin1String("TIME")) return time;
    if (key == QLatin1String("NOW")) return ChineseLongDate(day) + u' ' + time;
    if (key == QLatin1String("YGMC") || key == QLatin1String("YGXM")) return LoginSession.OperatorName;
    if (key == QLatin1String("BMMC")) return LoginSession.DeptName;
    if (key == QLatin1String("BMBM")) return QString::number(LoginSession.DeptId);
    if (key == QLatin1String("HOSNAME")) return LoginSession.HospitalShortName;
    if (key == QLatin1String("YGBM")) return QString::number(LoginSession.OperatorId);
    // Each call advances the counter, whichever item or parameter asks, so two page-number items
    // on one page get different numbers. Setting PageCounter to 0 starts again at 1.
    if (key == QLatin1String("PAGE")) return QStringLiteral("第%1页").arg(++PageCounter);
    if (key == QLatin1String("TOTALPAGE")) {
        // The grid's rows are in memory already: no second run of its SQL for the count.
        const bool hasSql = !Grids.isEmpty() && !Grids.first().Sql.trimmed().isEmpty();
        const int count = hasSql && GridData.Active() ? GridData.TotalCount() : 0;
        // A grid too low for its detail rows gives a count of zero or less, which must not reach
        // the division below.
        const int rpp = RowsPerPage > 0 ? RowsPerPage : 20;
        // Rounds up: 45 rows at 20 a page give (45 + 19) / 20 = 3, and no rows give 0. TotalCount
        // ignores a filter on the grid.
        return QStringLiteral("共%1页").arg((count + rpp - 1) / rpp);
    }
    return QString();
}

QString TPrintTemplate::EvaluateExpression(const TemplateData& data, const QString& text) const {
    if (text.contains(u'+') || text.contains(u'-') || text.contains(u'*') || (text.contains(u'/'))) {
        // One operator serves the whole text, picked in the order + - * /. This comes before the
        // field lookup, so a column name containing one of these characters is read as an
        // expression.
        const QChar op = text.contains(u'+') ? u'+' : text.contains(u'-') ? u'-' : text.contains(u'*') ? u'*' : u'/';
        const QStringList pieces = text.split(op);
        // The neutral start for each operator, so the first factor or summand passes through
        // unchanged.
        double result = op == u'*' || op == u'/' ? 1 : 0;
        bool first = true;
        for (const QString& piece : pieces) {
            double v = 0;
            const bool found = PieceValue(data, piece, v, op == u'/' && !first);
            if (op == u'+') {
                if (found) result += v;
            } else if (op == u'-') {
                // With nothing before the sign the result stays 0, so "-FEE" with a FEE of 5 gives
                // "-5".
                if (found) result = first ? v : result - v;
            } else if (op == u'*') {
                if (found) result *= v;
            } else {
                if (first) {
                    if (found) result = v;
                } else if (found && v != 0) {
                    // Every division is rounded, not just the last: 10 / 3 / 2 goes through 3.33
                    // to 1.665, a tie that ends at 1.66. A zero divisor is passed over and leaves
                    // the result as it was.
                    result = RoundHundredthsEven(result / v);
                }
            }
            first = false;
        }
        return TemplateNumberText(result);
    }
    // Pieces naming a field give its trimmed text and the others are copied with their spaces:
    // "QTY|| x ||UNIT" gives "3 x box". A literal containing + - * / does not get this far, since
    // the arithmetic branch takes the text first.
    if (text.contains(QLatin1String("||"))) {
        QString out;
        for (const QString& piece : text.split(QStringLiteral("||")))
            out += data.HasField(piece.trimmed()) ? data.FieldText(piece.trimmed()).trimmed() : piece;
        return out;
    }
    if (data.HasField(text)) {
        QString t = data.FieldText(text);
        while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
        return t;
    }
    bool ok = false;
    // A text that is no field may be the number of a caller's text, "2" for the second. Anything
    // else becomes 0, for which CallerText answers empty.
    const int n = text.trimmed().toInt(&ok);
    return CallerText(ok ? n : 0);
}

QString TPrintTemplate::LabelText(const TxxLabel& label) {
    const QString sys = SystemValue(label.F_Field);
    // An empty system value falls through, so a label on "DY_3" shows its caption when the caller
    // gave fewer than three texts.
    if (!sys.isEmpty()) return sys;
    // A field that exists but is empty prints as empty; the caption is used only when no such
    // column is there. Unlike edits and cells, labels do not evaluate expressions.
    if (MainData.Active() && MainData.HasField(label.F_Field) && !label.F_Field.isEmpty()) {
        QString t = MainData.FieldText(label.F_Field);
        while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
        return t;
    }
    return label.F_Caption;
}

QString TPrintTemplate::EditText(const TxxEdit& edit) {
    if (edit.F_Field.isEmpty()) return QString();
    const QString sys = SystemValue(edit.F_Field);
    if (!sys.isEmpty()) return sys;
    // Without an open main data set even a caller's text number gives nothing, because it is
    // resolved inside EvaluateExpression.
    return MainData.Active() ? EvaluateExpression(MainData, edit.F_Field) : QString();
}

QString TPrintTemplate::CellText(const TxxGridCol& col) {
    if (col.F_ColField.isEmpty()) return QString();
    const QString sys = SystemValue(col.F_ColField);
    if (!sys.isEmpty()) return sys;
    // The Eof test keeps rows below the data blank; without it a sum such as "A+B" would read its
    // missing values as 0 and print "0".
    return GridData.Active() && !GridData.Eof() ? EvaluateExpression(GridData, col.F_ColField) : QString();
}
