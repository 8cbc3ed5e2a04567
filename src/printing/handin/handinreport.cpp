/*
 * Reads a cashier's hand-in sheet from the database, turns it into named label texts and formatted
 * rows, and lays these out as report pages to preview or print. ReadHandInReportData takes the
 * format from a system parameter and gathers the figures in a HandInReportData; OutputHandInReport
 * then sends them to a built layout, the audit window or the template report. Fillers and layouts
 * meet in the label names, so a name changed on one side must change on the other. The booking
 * lists, the voided-invoice list and the low-income split go through similar read, make and output
 * steps. RegisterHandInReportPrinters hands the routines to the hand-in windows as hooks.
 */
#include "printing/handin/handinreport.h"

#include "charging/gfsummary.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/gbk.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "printing/gridreport.h"
#include "printing/printframe.h"
#include "printing/reportform.h"
#include "printing/reportpreview.h"
#include "printing/templatebands.h"
#include "receipts/handin.h"
#include "shell/windowregistry.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <stdexcept>

// Period text of the last sheet read in format "2", "4", "5" or "6". ReadHandInReportData writes
// it after filling the labels; the other formats leave the earlier value standing.
QString LastHandInPeriodText;

// Looks a value up by column name. The name is upper-cased before the search, so `fields` must
// hold upper-case names. An unknown column, a row outside the list and a row shorter than the
// column list give an empty text.
QString HandInRows::text(int row, const QString& field) const {
    const qsizetype c = fields.indexOf(field.toUpper());
    return c < 0 || row < 0 || row >= rows.size() ? QString() : rows[row].value(c);
}

namespace {

// Rows as the database gave them: upper-case field names, each value in its database text.
struct hrRawRows {
    // The columns in query order. The rows are hashes and have lost that order, so code that needs
    // the columns in sequence walks this list. It is filled even when the query returns no row.
    QStringList fields;
    QList<QHash<QString, QString>> rows;
    // Adds a column over the rows as Money, so the totals come from the database values and not
    // from texts already rounded for print. The name may be given in lower case, since the keys
    // are upper case.
    Money sum(const QString& f) const {
        Money s;
        for (const auto& r : rows) s += Money::fromDbText(r.value(f.toUpper()));
        return s;
    }
    // The whole-number counterpart of sum() for count columns. A value that is empty or is not a
    // whole number adds 0.
    qint64 count(const QString& f) const {
        qint64 s = 0;
        for (const auto& r : rows) s += r.value(f.toUpper()).toLongLong();
        return s;
    }
};

// Drains an opened query into memory and closes it. The column names are taken before the loop, so
// an empty result still tells its columns. Keys are upper-cased here once, and the lookups
// elsewhere in the code rely on that.
hrRawRows hrReadRows(DbQuery& q) {
    hrRawRows r;
    for (int i = 0; i < q.FieldCount(); ++i) r.fields << q.FieldName(i).toUpper();
    for (; !q.Eof(); q.Next()) {
        QHash<QString, QString> row;
        for (int i = 0; i < q.FieldCount(); ++i) row.insert(r.fields[i], q.Field(i).AsString());
        r.rows << row;
    }
    q.Close();
    return r;
}

// One bound read on the main connection: it sees what the caller's unit sees (a preview's
// savepoint) and leaves the unit to its owner.
hrRawRows hrRead(const QString& sql, const QList<QPair<QString, QVariant>>& binds) {
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    // Binding is by name, so a statement may use the same placeholder more than once with a single
    // entry in `binds`; the voided-invoice and booking queries do so with :s.
    for (const auto& [name, value] : binds) q.Bind(name, value);
    q.Open();
    return hrReadRows(q);
}

QString hrU8(const char* s) { return QString::fromUtf8(s); }

void hrTell(const QString& text) { ShowCaptionedBox(QStringLiteral("提示"), text, IconInformation); }

// A detail cell printing its text as the read formatted it (a data field would format it again).
ReportItem hrCell(const QString& name, QRectF r, const QString& field, const ReportFontSpec& f, int align) {
    // The lambda runs while the band prints, once per row, and reads the row the data source
    // stands on. It holds its own copy of the field name because the item outlives this call.
    // Without a data source the cell prints empty.
    return ReportItem::MakeCalc(name, r, [field](ReportContext& c) { return c.data ? c.data->Value(field).toString() : QString(); }, f,
                                align);
}

// Writes an amount twice, first in Chinese capital numerals and then in figures within brackets.
// With the mask "0.00" an amount of 12.5 ends in "(￥12.50)". The mask affects the figures alone.
QString hrCapital(Money m, const QString& mask) { return MoneyToChinese(m) + QStringLiteral("(￥") + m.format(mask) + u')'; }

// A switch is on for "Y" or "y", with blanks around it allowed. An empty or different text counts
// as off.
bool hrFlagOn(const QString& v) { return v.trimmed().toUpper() == u"Y"; }

// ---------------------------------------------------------------------------------------------
// The grid layouts C to G: columns, totals and the lines below them

struct hrCol {
    // One grid column, described once for the heading, the detail cell and the total cell. `kind`
    // decides the alignment in hrGridLayout and whether hrFillGrid adds up Money or whole numbers.
    // `total` is the complete label name, suffix included, because nothing is appended to it
    // later.
    const char* caption;
    const char* field;  // detail field
    double width;
    char kind;          // 't' text, 'a' amount, 'c' count
    const char* total;  // total label, "" none
};
// A heading that spans neighbouring columns. Both indexes count from 0 in hrLayout::cols, so
// inserting a column means shifting the groups behind it. Columns in no group get a caption as
// high as both heading rows.
struct hrGroup {
    const char* caption;
    int from, to;  // column indexes, inclusive
};
// A line below the totals, its caption followed by an amount in capitals. hrFillGrid sets the
// labels by their literal names plus the suffix, so a new entry here prints empty until it is
// filled there too.
struct hrDue {
    const char* caption;
    const char* label;
};
struct hrLayout {
    QString format;
    // Appended to the names of the labels that several layouts share, for example "qrlbPJH000"
    // becomes "qrlbPJH000_2" in format "6". hrFillCommon, hrFillGrid and hrGridLayout must all use
    // it, or the value finds no label.
    QString suffix;
    QString formName, repName;
    // Page width and height, then the left, top, right and bottom margins, in millimetres. The
    // order matters because the layouts below are filled by position.
    double pw, ph, ml, mt, mr, mb;
    QString titleCaption;
    double textPt;
    QList<hrGroup> groups;
    QList<hrCol> cols;
    int gap;  // blanks between "合" and "计"
    QList<hrDue> due;
    QString note;
    bool range;   // the invoice-range label
    bool texts;   // the voided-receipt texts and the category note
    QStringList notes;  // layout C's three note labels
};

// Finds the description of a grid format. The list is built on the first call and lives until the
// program ends, so the returned reference may be kept. Callers compare `format` exactly, without
// trimming.
const hrLayout& hrLayoutOf(const QString& format) {
    static const QList<hrLayout> layouts = [] {
        QList<hrLayout> l;
        // Format "1" has the three note labels instead of a formula note, and neither the range
        // label nor the voided texts. Its columns add up to 186 mm. Index 2 to 7 is the amount
        // group, 8 and 9 the voided papers, 10 and 11 the refunds.
        l << hrLayout{QStringLiteral("1"), QString(), QStringLiteral("TfrmMZSF_PrintJKDSheet_Pirn"), QStringLiteral("QuickRep"),
                    210.1, 120.7, 8, 10, 8, 10, hrU8("收费员交款日报表(门诊)"), 9,
                    {{"票  据  金  额", 2, 7}, {"作废", 8, 9}, {"退费", 10, 11}},
                    {{"票据类别名称", "PJMC00", 24, 't', ""}, {"起屹号", "PJQYH0", 30, 't', ""},
                     {"小计\n(1)", "PJHJJE", 14, 'a', "qrlbHJJE"}, {"现金\n(2)", "XJJE00", 14, 'a', "qrlbXJJE"},
                     {"转账\n(3)", "ZZJE00", 14, 'a', "qrlbZZJE"}, {"银行卡\n(4)", "YHKJE0", 14, 'a', "qrlbYHK0"},
                     {"电子钱包", "DZQBJE", 14, 'a', "qrlbDZQB"}, {"医保\n(5)", "YBZF00", 14, 'a', "qrlbYB00"},
                     {"张数", "PJZFH0", 10, 'c', "qrlbZFZS"}, {"金额", "PJZFJE", 14, 'a', "qrlbZFJE"},
                     {"张数", "HSZFH0", 10, 'c', "qrlbHSZS"}, {"金额\n(6)", "HSZFJE", 14, 'a', "qrlbHSJE"}},
                    25, {{"应缴现金金额(7):", "qrlbXJJE00"}}, QString(), false, false,
                    {hrU8("(1) = (2)+(3)+(4)+(5); (7)=(2)+(6)"), hrU8("票据类别名称一栏所显示的票据不包含预交金结算的票据;"),
                     hrU8("票据金额一栏所显示的金额是有效的现金结算票据金额,不包含作废的票据金额;")}};
        // Format "2" also serves the low-income split, which fills these labels from a stored
        // procedure instead of the view. A change to its columns or label names therefore has to
        // suit ReadLowIncomeHandInReports as well.
        l << hrLayout{QStringLiteral("2"), QString(), QStringLiteral("TfrmMZSF_PrintJKDSheet_Pirn_NEW"), QStringLiteral("QuickRep"),
                    227.5, 137.8, 5, 10, 3, 10, hrU8("收费员交款日报表(门诊)"), 9,
                    {{"收   款   金   额", 2, 8}, {"退  费", 9, 11}},
                    {{"票据类别", "PJMC00", 22, 't', ""}, {"起  止  号", "PJQYH0", 32, 't', ""},
                     {"小计(1)", "PJHJJE", 15, 'a', "qrlbHJJE"}, {"现金(2)", "XJJE00", 15, 'a', "qrlbXJJE"},
                     {"转账(3)", "ZZJE00", 15, 'a', "qrlbZZJE"}, {"银行卡(4)", "YHKJE0", 15, 'a', "qrlbYHK0"},
                     {"记账(5)", "JZJE00", 15, 'a', "qrlbJZJE"}, {"其他(6)", "GFJE00", 15, 'a', "qrlbGFJE"},
                     {"电子包(0)", "DZQBJE", 15, 'a', "qrlbDZQB"}, {"张数", "HSZFH0", 10, 'c', "qrlbHSZS"},
                     {"现金(7)", "HSZFJE", 15, 'a', "qrlbHSJE"}, {"银行卡(8)", "HSYHK0", 15, 'a', "qrlbHSYHKJE"},
                     {"应缴现 金(9)", "JKJE00", 19.5, 'a', "qrlbJKJE00"}},
                    21, {{"应缴现金(9):", "qrlbXJJE00"}, {"应缴银行卡(10):", "qrlbYHKJE00"}, {"应缴支票(11):", "qrlbZZJE00"}},
                    hrU8("(1) = (2)+(3)+(4)+(5)+(6)+(0); (9) = (2)+(7); (10)=(4)+(8)"), true, true, {}};
        l << hrLayout{QStringLiteral("5"), QStringLiteral("_1"), QStringLiteral("TfrmMZSF_PrintJKDSheet_Pirn_NEW"),
                    QStringLiteral("QuickRep2"), 182.8, 122.8, 5, 10, 3, 10, hrU8("收费员交款日报表(门诊)"), 9,
                    {{"收   款   金   额", 2, 5}, {"退  费", 6, 7}},
                    {{"票据类别", "PJMC00", 22, 't', ""}, {"起  止  号", "PJQYH0", 32, 't', ""},
                     {"小计(1)", "PJHJ00", 17, 'a', "qrlbHJJE_1"}, {"现金(2)", "XJJE00", 17, 'a', "qrlbXJJE_1"},
                     {"公费(3)", "JZJE00", 17, 'a', "qrlbJZJE_1"}, {"医保(4)", "YBZF00", 17, 'a', "ybzf00"},
                     {"张数", "HSZFH0", 12, 'c', "qrlbHSZS_1"}, {"现金(7)", "HSZFJE", 17, 'a', "qrlbHSJE_1"},
                     {"应缴现 金(9)", "JKJE00", 23.8, 'a', "qrlbJKJE00_1"}},
                    20, {{"应缴现金(9):", "qrlbXJJE00_1"}}, hrU8("(1)=(2)+(3)+(4);(9)=(2)+(7); "), true, true, {}};
        // Format "6" prints three fields in two columns each: ZZJE00, SKJZJE and GFJE00 stand
        // under the receipts and again under the amounts due. Each of the two columns has a total
        // label of its own, while d.sums keeps a single sum per field.
        l << hrLayout{QStringLiteral("6"), QStringLiteral("_2"), QStringLiteral("TfrmMZSF_PrintJKDSheet_Pirn_NEW"),
                    QStringLiteral("QuickRep3"), 298.4, 137.8, 5, 10, 3, 10, hrU8("收费员交款日报表(门诊)"), 8,
                    {{"收   款   金   额", 2, 7}, {"退  费", 8, 12}, {"应缴金额", 13, 18}},
                    {{"类型", "PJMC00", 18, 't', ""}, {"起  止  号", "PJQYH0", 28, 't', ""},
                     {"小  计\n(1)", "SKPJHJ", 14.3, 'a', "qrlbHJJE_2"}, {"现  金\n(2)", "XJJE00", 14.3, 'a', "qrlbXJJE_2"},
                     {"转  账\n(3)", "ZZJE00", 14.3, 'a', "qrlbZZJE_2"}, {"银行卡\n(4)", "YHKJE0", 14.3, 'a', "qrlbYHK0_2"},
                     {"记  账\n(5)", "SKJZJE", 14.3, 'a', "qrlbJZJE_2"}, {"其它\n(6)", "GFJE00", 14.3, 'a', "qrlbGFJE_2"},
                     {"张数\n(7)", "HSZFH0", 10, 'c', "qrlbHSZS_2"}, {"小 计\n(8)", "TKXJ00", 14.3, 'a', "HSHJJE_2"},
                     {"现  金\n(9)", "HSZFJE", 14.3, 'a', "qrlbHSJE_2"}, {"银行卡\n(10)", "HSYHK0", 14.3, 'a', "qrlbHSYHKJE_2"},
                     {"记 账\n(11)", "TKJZJE", 14.3, 'a', "HSJZ00_2"}, {"小 计\n(12)", "YJZHJ0", 14.3, 'a', "YJZJ00_2"},
                     {"现 金\n(13)", "JKJE00", 14.3, 'a', "qrlbJKJE00_2"}, {"转 帐\n(14)", "ZZJE00", 14.3, 'a', "ZZZJE0_2"},
                     {"银行卡\n(15)", "YJYKH0", 14.3, 'a', "YJYKH0_2"}, {"记 账\n(16)", "SKJZJE", 14.3, 'a', "JZZJE0_2"},
                     {"其它\n(17)", "GFJE00", 14.3, 'a', "QTJE00_2"}},
                    21,
                    {{"应缴现金(9):", "qrlbXJJE00_2"}, {"应缴银行卡(10):", "qrlbYHKJE00_2"}, {"应缴支票(11):", "qrlbZZJE00_2"}},
                    hrU8("(1)=(2)+(3)+(4)+(5)+(6);(8)=(9)+(10)+(11);(12)=(13)+(14)+(15)+(16)+(17);(12)=(1)-(8);(13)=(2)-(9);"
                       "(3)=(14);(15)=(4)-(10);(16)=(5)-(11)"),
                    true, true, {}};
        // Format "4" sits behind "6" in the list; the lookup goes by the format text, so the
        // sequence matters just for the fallback below.
        l << hrLayout{QStringLiteral("4"), QString(), QStringLiteral("TfrmMZSF_PrintJKDSheet_Wyvo"), QStringLiteral("QuickRep"),
                    195.0, 135.0, 5, 5, 3, 5, hrU8("收费员交款日报表(门诊)"), 8,
                    {{"收   款   金   额", 2, 6}, {"退  费", 7, 9}},
                    {{"票据类别", "PJMC00", 20, 't', ""}, {"起  止  号", "PJQYH0", 28, 't', ""},
                     {"小计(1)", "PJHJJE", 15.5, 'a', "qrlbHJJE"}, {"现金(2)", "XJJE00", 15.5, 'a', "qrlbXJJE"},
                     {"银行卡(3)", "YHKJE0", 15.5, 'a', "qrlbYHK0"}, {"电子钱包9", "DZQBJE", 15.5, 'a', "qrlbDZQB"},
                     {"记账(4)", "JZJE00", 15.5, 'a', "qrlbJZJE"}, {"张数", "HSZFH0", 10, 'c', "qrlbHSZS"},
                     {"现金(5)", "HSZFJE", 15.5, 'a', "qrlbHSJE"}, {"银行卡(6)", "HSYHK0", 15.5, 'a', "qrlbHSYHKJE"},
                     {"应缴现 金(7)", "JKJE00", 20.5, 'a', "qrlbJKJE00"}},
                    21, {{"应缴现金金额(7):", "qrlbXJJE00"}, {"银行卡金额(8):", "qrlbYHKJE00"}},
                    hrU8("(1) = (2)+(3)+(4)+(9); (7) = (2)+(5); (8)=(3)+(6)"), false, true, {}};
        return l;
    }();
    for (const hrLayout& l : layouts)
        if (l.format == format) return l;
    // An unknown format falls back to the second entry, format "2". This is by position, so an
    // entry put in front of it would change the fallback.
    return layouts[1];
}

// Per format: the display format of each detail amount, of each total, the labels whose zero is
// printed blank, and the title text.
QString hrDetailMask(const QString& format, const QString& field) {
    // Gives the display format of one detail amount. The two masks differ in the thousands
    // separator: 1234.5 becomes "1,234.50" with "#,##0.00" and "1234.50" with "###0.00". Format
    // "0" has no branch of its own and takes the last line.
    const QString f = field.toUpper();
    static const QStringList two = {"PJHJJE", "XJJE00", "ZZJE00", "YHKJE0", "YBZF00", "PJZFJE", "HSZFJE", "HSYHK0", "JZJE00", "GFJE00"};
    if (format == u"1") return QStringLiteral("#,##0.00");
    if (format == u"2") return f == u"DZQBJE" ? QStringLiteral("#,##0.00") : QStringLiteral("###0.00");
    if (format == u"4") return f == u"JKJE00" ? QStringLiteral("###0.00") : QStringLiteral("#,##0.00");
    return QStringLiteral("###0.00");
}

// The totals are chosen by label name and not by field, and may differ from their column: in
// format "1" the cells have thousands separators and the totals do not.
QString hrTotalMask(const QString& format, const QString& label) {
    if (format == u"1") return QStringLiteral("0.00");
    if (format == u"2") return label == u"qrlbDZQB" ? QStringLiteral("0.00") : QStringLiteral("###0.00");
    if (format == u"4") return label == u"qrlbJKJE00" ? QStringLiteral("###0.00") : QStringLiteral("#,##0.00");
    return QStringLiteral("###0.00");
}

// Lists total labels that stay blank instead of showing a zero. Format "4" has no entry, so its
// zero totals print as "0.00". The names carry the layout's suffix and must be totals of a column,
// since hrFillGrid finds the value to test through the column.
QStringList hrZeroCleared(const QString& format) {
    if (format == u"1")
        return {"qrlbHJJE", "qrlbXJJE", "qrlbZZJE", "qrlbYHK0", "qrlbYB00", "qrlbZFJE", "qrlbHSJE", "qrlbDZQB"};
    if (format == u"2") return {"qrlbHJJE", "qrlbXJJE", "qrlbZZJE", "qrlbYHK0", "qrlbHSJE", "qrlbJKJE00", "qrlbDZQB"};
    if (format == u"5") return {"qrlbHJJE_1", "qrlbXJJE_1", "qrlbHSJE_1", "qrlbJKJE00_1"};
    if (format == u"6")
        return {"qrlbHJJE_2", "qrlbXJJE_2", "qrlbZZJE_2", "qrlbYHK0_2", "qrlbHSJE_2", "qrlbJKJE00_2", "qrlbHSYHKJE_2"};
    return {};
}

QString hrTitleText(const QString& format) {
    return format == u"1" ? hrU8("收费员日报表(门诊)") : hrU8("门诊收费员交款日报表");
}

// Whatever is in neither list counts as an amount and is put through Money. A new text or count
// column must be added here, or hrFormatRows would print it as a decimal amount. The comparison is
// case-sensitive and expects upper-case names.
bool hrIsAmountField(const QString& f) {
    static const QStringList counts = {"PJZFH0", "HSZFH0", "JLS000", "PJBH00"};
    static const QStringList texts = {"PJMC00", "PJQYH0", "PJQSH0", "PJZZH0"};
    return !counts.contains(f) && !texts.contains(f);
}

// The rows as the detail band prints them, each amount formatted once from its value.
HandInRows hrFormatRows(const hrRawRows& raw, const QString& format, const QStringList& fields) {
    // Builds the rows in the order of `fields`, which need not be the order of the query. Counts
    // and texts are merely trimmed. The result is final text: hrCell prints it unchanged, so the
    // masks must be applied here.
    HandInRows out;
    for (const QString& f : fields) out.fields << f.toUpper();
    for (const auto& r : raw.rows) {
        QStringList row;
        for (const QString& f : out.fields) {
            const QString v = r.value(f);
            row << (hrIsAmountField(f) ? Money::fromDbText(v).format(hrDetailMask(format, f)) : v.trimmed());
        }
        out.rows << row;
    }
    return out;
}


QString hrVoidedTexts(const QString& sheet, QString* invoices, const QString& extraCondition = {}) {
    // Reads the voided papers of the sheet with PLBH00 0 or 1. Leading minus signs are stripped
    // from the number, and the amount is selected with its sign turned, so a paper worth 12.5 is
    // listed with minus 12.5. The sort keeps the numbers of each kind in sequence.
    const hrRawRows v = hrRead(QStringLiteral("select q.PLBH00, ltrim(q.PJXH00, '-') as PJXH00, -SF_PJ_PJJE00(q) as JE0000"
                                          " from SF_PJSYQK q where q.JKDID0 = :s and q.PJZT00 = '1' and q.PLBH00 in (0, 1)"
                                          " and SF_PJ_PJJE00(q) >= 0") +
                               extraCondition + QStringLiteral(" order by q.PLBH00, q.PJXH00"),
                           {{QStringLiteral("s"), sheet.trimmed().toLongLong()}});
    QString slips;
    // `invoices` is written unconditionally and must not be null. It is emptied first, so that
    // nothing the caller had in it is kept.
    invoices->clear();
    for (const auto& r : v.rows) {
        const QString part = QStringLiteral("票据序号:") + r.value("PJXH00").trimmed() + u'(' +
                             PlainAmountText(Money::fromDbText(r.value("JE0000"))) + QStringLiteral("元);");
        // One read feeds both texts: PLBH00 "0" goes to the returned slips, the rest to
        // `invoices`. The reference lets the next line append to whichever was chosen.
        QString& t = r.value("PLBH00").trimmed() == u"0" ? slips : *invoices;
        t = t.trimmed() + part;
    }
    return slips;
}

QString hrCategoryNote(const QString& sheet) {
    // Without the switch there is no query and the note stays empty; its label is still set, so
    // the space on the sheet is blank.
    if (!hrFlagOn(LoadedParameters.SF_SFDYTSJKD)) return QString();
    const hrRawRows c = hrRead(QStringLiteral("select brlb00, brrc00, JE0000 from VW_SF_JKBBBZ where jkbid0 = :s order by brlb00"),
                           {{QStringLiteral("s"), sheet.trimmed().toLongLong()}});
    QString note;
    for (const auto& r : c.rows) {
        const QString kind = r.value("BRLB00").trimmed();
        // Kinds other than 1 to 4 have no heading and are skipped. Kinds 1 and 4 are worded as
        // booked amounts, 2 and 3 as received ones. Kind 1 with 3 visits and 120 gives "公医病人次:3人/次
        // 记账金额:120.00元;".
        const char* head = kind == u"1" ? "公医病人次:" : kind == u"2" ? "医保病人次:" : kind == u"3" ? "低保病人次:" : kind == u"4" ? "特殊医保病人次:" : nullptr;
        if (!head) continue;
        const char* amount = (kind == u"1" || kind == u"4") ? " 记账金额:" : " 实收金额:";
        note = note.trimmed() + hrU8(head) + r.value("BRRC00").trimmed() + QStringLiteral("人/次") + hrU8(amount) +
               Money::fromDbText(r.value("JE0000")).format(QStringLiteral("0.00")) + QStringLiteral("元;");
    }
    return note;
}

// The grid layouts' labels from the rows and the sheet's texts.
void hrFillGrid(HandInReportData& d, const hrRawRows& raw) {
    // Fills the rows, sums and total labels of a grid format; it needs d.format and nothing else
    // from `d`. The steps build on each other: the column totals come first, format "6" then
    // replaces some of them, and zeros are blanked last. The low-income split calls it without
    // hrFillCommon, so the header labels do not belong here.
    const hrLayout& l = hrLayoutOf(d.format);
    const QString& s = l.suffix;
    QStringList fields;
    for (const hrCol& c : l.cols) fields << QString::fromLatin1(c.field);
    d.detail = hrFormatRows(raw, d.format, fields);
    // the totals: each sum once, from the values
    for (const hrCol& c : l.cols) {
        // Text columns carry an empty total name and are passed over, otherwise a label without a
        // name would be created.
        if (!*c.total) continue;
        const QString label = QString::fromLatin1(c.total), f = QString::fromLatin1(c.field);
        if (c.kind == 'c') {
            d.labels[label] = QString::number(raw.count(f));
        } else {
            const Money m = raw.sum(f);
            d.sums[f] = m;
            d.labels[label] = m.format(hrTotalMask(d.format, label));
        }
    }
    // These sums are stored for every grid format, even where the layout does not show the field,
    // because the amounts due below are taken from them. Fields of the layout were stored by the
    // loop above and get the same value again.
    for (const char* f : {"JKJE00", "XJJE00", "ZZJE00", "YHKJE0", "HSYHK0", "HSZFJE", "PJHJJE", "TKXJ00", "DZQBJE"})
        d.sums[QString::fromLatin1(f)] = raw.sum(QString::fromLatin1(f));
    const Money due = d.sums["JKJE00"], bank = d.sums["YHKJE0"] + d.sums["HSYHK0"], transfer = d.sums["ZZJE00"];
    if (d.format == u"1") {
        // Format "1" works its cash due out itself as cash taken plus cash refunded, as its note
        // "(7)=(2)+(6)" says. The refund is added with its own sign: 500 and -20 give 480. The
        // other formats take the view's JKJE00 column instead.
        d.labels["qrlbXJJE00"] = hrCapital(d.sums["XJJE00"] + d.sums["HSZFJE"], QStringLiteral("0.00"));
        // These empty entries matter: hrSetLabels writes them over the three note captions of the
        // format "1" layout, which would otherwise show their design texts.
        for (const char* n : {"QRLabel28", "QRLabel29", "QRLabel31"}) d.labels[QString::fromLatin1(n)] = QString();
    } else {
        // Each format gets the due lines its layout has: cash in all of them, bank card except in
        // "5", transfer in "2" and "6". The card amount is receipts plus refunds, matching
        // "(10)=(4)+(8)" in the note of format "2".
        d.labels["qrlbXJJE00" + s] = hrCapital(due, QStringLiteral("#,##0.00"));
        if (d.format != u"5") d.labels["qrlbYHKJE00" + s] = hrCapital(bank, QStringLiteral("#,##0.00"));
        if (d.format == u"2" || d.format == u"6") d.labels["qrlbZZJE00" + s] = hrCapital(transfer, QStringLiteral("#,##0.00"));
    }
    if (d.format == u"6") {
        // the extra totals: sums of the values, the general number form where the labels were added
        d.labels["YJZJ00_2"] = PlainAmountText(raw.sum("SKPJHJ") + raw.sum("TKXJ00"));
        d.labels["QTJE00_2"] = d.labels.value("qrlbGFJE_2");
        d.labels["YJYKH0_2"] = PlainAmountText(raw.sum("YHKJE0") + raw.sum("HSYHK0"));
        // Copied before the zero clearing below. With no transfers the receipt total qrlbZZJE_2 is
        // blanked, while this copy keeps its "0.00".
        d.labels["ZZZJE0_2"] = d.labels.value("qrlbZZJE_2");
    }
    // Runs last so that no later step writes into a blanked label. The sum is tested and not the
    // text, so the outcome does not depend on the mask. A total made up of 50 and -50 is blanked
    // too.
    for (const QString& label : hrZeroCleared(d.format)) {
        // compared as numbers: the total column's value is zero
        for (const hrCol& c : l.cols)
            if (QString::fromLatin1(c.total) == label && raw.sum(QString::fromLatin1(c.field)).isZero()) d.labels[label].clear();
    }
}

// Fills the labels the grid formats share. The caller must have set format, sheet, serial and
// period, because they are copied from `d`. `raw` holds the sheet's rows, `head` the sheet record,
// used here for the paper kind alone.
void hrFillCommon(HandInReportData& d, const hrRawRows& raw, const hrRawRows& head) {
    const hrLayout& l = hrLayoutOf(d.format);
    const QString& s = l.suffix;
    d.labels["qrlbRBB_NAME" + s] = LoginSession.HospitalShortName + hrTitleText(d.format);
    d.labels["qrlbPJH000" + s] = d.sheet;
    d.labels["qrlbJKDNO0" + s] = d.serial;
    d.labels["qrlbCZRQ00" + s] = d.period;
    // Emptied first, so a sheet without rows in the view still has these labels set and prints
    // blanks instead of a date, cashier and preparer.
    d.labels["qrlbZBSJ00" + s] = d.labels["qrlbSFY000" + s] = d.labels["qrlbCZY000" + s] = QString();
    if (!raw.rows.isEmpty()) {
        // Date, time and names are read from the first row; the query is restricted to one sheet,
        // and the code takes them as equal in its rows.
        const auto& r = raw.rows.first();
        d.labels["qrlbZBSJ00" + s] = FormatChineseDate(r.value("JKRQ00")) + u' ' + r.value("JKSJ00");
        d.labels["qrlbSFY000" + s] = r.value("SFYXM0").trimmed();
        d.labels["qrlbCZY000" + s] = r.value("CZYXM0").trimmed();
    }
    hrFillGrid(d, raw);
    if (l.texts) {
        QString invoices;
        const QString slips = hrVoidedTexts(d.sheet, &invoices);
        // The caption goes into the label together with the text, so a sheet without voided slips
        // shows no lonely caption. The invoices on the next line are handled alike.
        d.labels["qrlbZFGHD0" + s] = slips.trimmed().isEmpty() ? QString() : QStringLiteral("作废的挂号单：") + slips;
        d.labels["qrlbZFFPD0" + s] = invoices.trimmed().isEmpty() ? QString() : QStringLiteral("作废的发票:   ") + invoices;
        d.labels["bz001" + s] = hrCategoryNote(d.sheet);
    }
    if (l.range) {
        QString range;
        // The invoice range is asked from the database function unless the sheet's PJBH00 is "1".
        // In that case, and when the function returns nothing, the label is emptied together with
        // its caption.
        if (!head.rows.isEmpty() && head.rows.first().value("PJBH00").trimmed() != u"1") {
            const hrRawRows r = hrRead(QStringLiteral("select SF_SF_GETJKDYPJXH(:s, 2) as fpqzbh"),
                                   {{QStringLiteral("s"), d.sheet.trimmed().toLongLong()}});
            range = r.rows.isEmpty() ? QString() : r.rows.first().value("FPQZBH").trimmed();
        }
        d.labels["qrlabfpqzh" + s] = range.isEmpty() ? QString() : QStringLiteral("发票起止号：") + range;
    }
}

// ---------------------------------------------------------------------------------------------
// Format "0"

void hrFillFormat0(HandInReportData& d, const hrRawRows& raw) {
    // Fills format "0", which has named cells instead of a total row. The same labels serve the
    // preview form and the stationery form, so some values are stored under two names and others
    // find a label on one of the two forms alone.
    const qint64 no = d.sheet.trimmed().toLongLong();
    d.labels["qrlbRBB_NAME"] = LoginSession.HospitalShortName + hrU8("收费员日报表(门诊)");
    d.labels["qrlbPJH000"] = d.sheet;
    d.labels["qrlbJKDNO0"] = d.serial;
    d.labels["qrlbCZRQ00"] = d.period;
    // returned papers: what they were worth, every method
    const hrRawRows back = hrRead(QStringLiteral("select count(*) as NUM, coalesce(sum(SF_PJ_PJJE00(q)), 0) as AMOUNT from SF_PJSYQK q"
                                             " where q.JKDID0 = :s and q.PJZT00 = '1'"),
                              {{QStringLiteral("s"), no}});
    // The aggregate returns one row even when no paper was voided, so the count and not the number
    // of rows decides whether the text appears. value(0) still guards against an empty list.
    const qint64 num = back.rows.value(0).value("NUM").toLongLong();
    d.labels["qrlbYJJHSXX"] = num > 0 ? QStringLiteral("回收的挂号单票据总额:") + PlainAmountText(Money::fromDbText(back.rows[0].value("AMOUNT"))) +
                                            QStringLiteral("元,票据数:") + QString::number(num)
                                      : QString();
    // The sheet's extra name and amount pairs in their stored order. Their number is open; the
    // layouts hold twenty to a page and HandInLayoutPages adds pages for the rest.
    const hrRawRows items = hrRead(QStringLiteral("select XMMC00, XMJE00 from BM_JKMXB0 where JKDH00 = :s and BZ0000 = '0' order by XH0000"),
                               {{QStringLiteral("s"), no}});
    for (const auto& r : items.rows)
        d.items << qMakePair(r.value("XMMC00").trimmed(), Money::fromDbText(r.value("XMJE00")).format(QStringLiteral("0.00")));
    // The order of these fields is relied on further down: the amounts start at index 4, and
    // hrMakeLayout picks the stationery columns by number. A field inserted here shifts both.
    d.detail = hrFormatRows(raw, QStringLiteral("0"), {"PJMC00", "PJQSH0", "PJZZH0", "PJZFH0", "XJJE00", "ZZJE00", "GRZHZF", "TJJJZF"});
    // The first four columns are texts and a count and stay as they are. The amounts are read
    // back, with any separators removed, and written as plain "0.00". That exact spelling is what
    // the stationery code compares with to blank a zero.
    for (auto& row : d.detail.rows)
        for (int c = 4; c < row.size(); ++c) row[c] = Money::parse(row[c].remove(u',')).format(QStringLiteral("0.00"));
    d.kinds = d.detail;
    if (!raw.rows.isEmpty()) {
        const auto& r = raw.rows.first();
        // The preview form has the label qrlbZBSJ00 and the stationery form qrlb_ZBSJ, so the
        // print time is stored under both.
        d.labels["qrlbZBSJ00"] = d.labels["qrlb_ZBSJ"] = FormatChineseDate(r.value("JKRQ00")) + u' ' + r.value("JKSJ00");
        d.labels["qrlbSFY000"] = r.value("SFYXM0").trimmed();
        d.labels["qrlbCZY000"] = r.value("CZYXM0").trimmed();
    }
    // the income table: the records once each, with the kind of their paper
    const hrRawRows g = hrRead(QStringLiteral("select a.JFLBID, a.ZFFS00, a.JFBZ00, coalesce(q.PLBH00, -1) as PLBH00, sum(a.JFJE00) as JE"
                                          " from SF_BRJFB0 a left join SF_PJSYQK q on q.PJH000 = kv_pjh_id(a.PJH000)"
                                          " where a.JKBID0 = :s group by a.JFLBID, a.ZFFS00, a.JFBZ00, coalesce(q.PLBH00, -1)"),
                           {{QStringLiteral("s"), no}});
    QMap<QString, Money> cell;
    QSet<QString> written;
    // Cash refunds are held apart from the cells until the switch further down decides whether the
    // registration slips get a column of their own. Fee is category 0, pre category 1.
    Money refundFee, refundFeeSlip, refundPre, refundPreSlip;
    for (const auto& r : g.rows) {
        const int cat = r.value("JFLBID").toInt(), way = r.value("ZFFS00").toInt();
        if (cat != 0 && cat != 1) continue;
        // ZFFS00 1 is cash and 2 to 4 are counted together as transfer. Other ways of payment, and
        // categories other than 0 and 1, do not enter the income table or its totals.
        const bool cash = way == 1, transfer = way >= 2 && way <= 4;
        if (!cash && !transfer) continue;
        const bool taken = r.value("JFBZ00").trimmed() == u"0";
        const Money je = Money::fromDbText(r.value("JE"));
        const QString row = cat == 0 ? QStringLiteral("X") : QStringLiteral("Y");
        if (cash && !taken) {
            const bool slip = r.value("PLBH00").toInt() == 0;
            (cat == 0 ? (slip ? refundFeeSlip : refundFee) : (slip ? refundPreSlip : refundPre)) += je;
            continue;
        }
        // Builds the cell name from its parts: X for category 0 and Y for category 1, S for taken
        // and T for refunded, and qrZZ_ instead of qbZZ_ for a refunded transfer. A refund by way
        // 3 in category 1 thus lands in "qrZZ_YT".
        const QString name = (cash ? QStringLiteral("qbXJ_") : taken ? QStringLiteral("qbZZ_") : QStringLiteral("qrZZ_")) + row +
                             (taken ? u'S' : u'T');
        // Several groups may fall into one cell, such as ways 2, 3 and 4, so the amount is added
        // and not assigned. `written` records which cells had any record, even if they add up to
        // zero.
        cell[name] += je;
        written << name;
    }
    const bool regColumn = LoadedParameters.SF_JKRBBSFXSGHF.trimmed() == u"Y";
    // Without the registration column the slip refunds are counted in the ordinary refund cells,
    // and the extra heading and both its cells are emptied. With it the slips move to the cells
    // ending in 01. Either way each refund is counted once.
    if (!regColumn) {
        cell["qrXJ_YT"] += refundPre + refundPreSlip;
        cell["qrXJ_XT"] += refundFee + refundFeeSlip;
        // The cash refund cells count as written whether or not there was a refund, so they show
        // "0.00" and not "0".
        written << "qrXJ_YT" << "qrXJ_XT";
        d.labels["LBXJ_XT01"] = d.labels["qrXJ_YT01"] = d.labels["qrXJ_XT01"] = QString();
    } else {
        cell["qrXJ_YT01"] += refundPreSlip;
        cell["qrXJ_XT01"] += refundFeeSlip;
        cell["qrXJ_YT"] += refundPre;
        cell["qrXJ_XT"] += refundFee;
        written << "qrXJ_YT01" << "qrXJ_XT01" << "qrXJ_YT" << "qrXJ_XT";
        d.labels["LBXJ_XT01"] = QStringLiteral("挂号");
    }
    // The amounts due per category. Refunds are added as they stand, with no sign turned here.
    // Slip refunds are included in both modes, so the switch changes the split but never the
    // totals.
    const Money yh = cell["qbXJ_YS"] + refundPre + refundPreSlip, zyh = cell["qbZZ_YS"] + cell["qrZZ_YT"];
    const Money xh = cell["qbXJ_XS"] + refundFee + refundFeeSlip, zxh = cell["qbZZ_XS"] + cell["qrZZ_XT"];
    // The prefixes follow no rule: the cash cell is qbXJ_ in the Y row and qrXJ_ in the X row.
    // They have to match the names in hrLayoutA and hrLayoutB. A zero is not marked as written and
    // therefore prints blank.
    const QList<QPair<QString, Money>> due = {{"qbXJ_YH", yh}, {"qrZZ_YH", zyh}, {"qrXJ_XH", xh}, {"qrZZ_XH", zxh}};
    for (const auto& [name, m] : due) {
        cell[name] = m;
        if (!m.isZero()) written << name;
    }
    for (const char* n : {"qbXJ_XS", "qrXJ_XT", "qbZZ_XS", "qrZZ_XT", "qbXJ_YS", "qrXJ_YT", "qbZZ_YS", "qrZZ_YT", "qrXJ_XH",
                          "qbXJ_YH", "qrZZ_XH", "qrZZ_YH", "qrXJ_XT01", "qrXJ_YT01"}) {
        const QString name = QString::fromLatin1(n);
        // The extra refund cells were emptied above when the switch is off; skipping them keeps
        // the loop from writing "0" into them.
        if (name.endsWith(u"01") && !regColumn) continue;
        // Three outcomes: a written cell shows its amount, an untouched one "0", and an untouched
        // amount due nothing. The difference between "0" and "0.00" is kept on purpose for the
        // stationery, where hrMakeLayout removes the plain "0" and leaves "0.00".
        if (written.contains(name)) d.labels[name] = cell[name].format(QStringLiteral("0.00"));
        else d.labels[name] = name.endsWith(u"H") ? QString() : QStringLiteral("0");
        d.sums[name] = cell[name];
    }
    d.labels["qrlbXJJE00"] = (yh + xh).isZero() ? QString() : hrCapital(yh + xh, QStringLiteral("0.00"));
    d.labels["qrlbZZJE00"] = (zyh + zxh).isZero() ? QString() : hrCapital(zyh + zxh, QStringLiteral("0.00"));
    // The overall cash and transfer sums are stored under the field names the grid formats use, so
    // readers of d.sums find them by the same keys.
    d.sums["XJJE00"] = yh + xh;
    d.sums["ZZJE00"] = zyh + zxh;
}

// ---------------------------------------------------------------------------------------------
// Formats "3" and "7"

void hrFillAudit(HandInReportData& d) {
    // Date and time are joined with the date in front, so the smallest and largest text are the
    // first and last moment. If several cashiers have records on the sheet, the one whose name and
    // number sort last is passed on.
    const hrRawRows r = hrRead(QStringLiteral("select min(concat(a.JFRQ00, a.JFSJ00)) as KS, max(concat(a.JFRQ00, a.JFSJ00)) as JS,"
                                          " max(concat(b.ZWXM00, '_', b.XKH000)) as CZY from SF_BRJFB0 a"
                                          " join BM_YGBM00 b on b.YGBH00 = a.JFCZY0 where a.JKBID0 = :s"),
                           {{QStringLiteral("s"), d.sheet.trimmed().toLongLong()}});
    const auto& row = r.rows.value(0);
    const QString ks = row.value("KS"), js = row.value("JS");
    // The text must hold eight characters of date and eight of time before it is cut up:
    // "2024010508:30:00" gives "20240105" and "08:30:00". If it is shorter, d.audit stays empty,
    // and hrOpenAudit tests for that.
    if (ks.size() < 16 || js.size() < 16) return;  // no records: the output says so
    d.audit = {{"edFromDate", ks.left(8)}, {"edFromTime", ks.mid(8, 8)}, {"edToDate", js.left(8)},
               {"edToTime", js.mid(8, 8)}, {"edCZY000", row.value("CZY").trimmed()}};
}

}  // namespace

namespace {
// The sheet view's amounts: plain two-decimal texts in the template's data set, summed exactly there.
const QStringList kMoneyColumns = {"PJHJJE", "XJJE00", "ZZJE00", "YHKJE0", "JZJE00", "GFJE00", "YBZF00", "DZQBJE", "HSZFJE",
                                   "HSYHK0", "JKJE00", "PJZFJE", "PJHJ00", "SKPJHJ", "SKJZJE", "TKXJ00", "TKJZJE", "YJZHJ0",
                                   "YJYKH0", "GRZHZF", "TJJJZF", "YHKJK0", "ZJJE00"};
}  // namespace

QString HandInRangeText(const QString& kind, const QString& range) {
    // Cuts the range at its first opening bracket, so "100-120(3)" of kind "发票" becomes "发票
    // 100-120". A range without a bracket is used whole.
    return kind + u' ' + (range.contains(u'(') ? range.left(range.indexOf(u'(')) : range);
}

// Makes the four texts of the template report, keyed by the names of its text objects. `rowsOut`
// is optional; when given it is reset and receives the sheet's rows as the data set.
// PrintHandInFastReport checks the template against these keys, so the names must exist there.
QMap<QString, QString> HandInFastReportMemos(const QString& sheet, const QString& trailing, HandInRows* rowsOut) {
    const qint64 no = sheet.trimmed().toLongLong();
    const hrRawRows t = hrRead(QStringLiteral("select min(JFRQ00 || ' ' || JFSJ00) as KSSJ, max(JFRQ00 || ' ' || JFSJ00) as JSSJ"
                                          " from SF_BRJFB0 where JKBID0 = :s"),
                           {{QStringLiteral("s"), no}});
    const hrRawRows rows = hrRead(QStringLiteral("select * from VW_SF_JKB000 where JKDH00 = :s order by PJMC00"), {{QStringLiteral("s"), no}});
    Money cash;
    QString invoice, prepay, refund;
    for (const auto& r : rows.rows) {
        // The cash handed in is cash taken plus cash refunded, the refund entering with its own
        // sign, summed over the rows as exact amounts.
        cash += Money::fromDbText(r.value("XJJE00")) + Money::fromDbText(r.value("HSZFJE"));
        const QString text = HandInRangeText(r.value("PJMC00"), r.value("PJQYH0"));
        const QString kind = r.value("PJBH00").trimmed();
        // Three kinds of paper go into the remark. With several rows of one kind the last in name
        // order wins, and a kind not on the sheet leaves its place empty.
        if (kind == u"1") invoice = text;
        else if (kind == u"7") prepay = text;
        else if (kind == u"2") refund = text;
    }
    if (rowsOut) {
        *rowsOut = HandInRows();
        for (const QString& f : rows.fields) rowsOut->fields << f;
        for (const auto& r : rows.rows) {
            QStringList row;
            // The money columns become plain texts with two decimals, since the template sums them
            // and separators would be in the way. The other columns keep their database text, so a
            // money column missing from kMoneyColumns is passed on as read.
            for (const QString& f : rows.fields) row << (kMoneyColumns.contains(f) ? Money::fromDbText(r.value(f)).toString(2) : r.value(f));
            rowsOut->rows << row;
        }
    }
    const auto& tr = t.rows.value(0);
    return {{"M_title", LoginSession.HospitalShortName + hrU8("门诊收费员缴款日报表")},
            {"M_tjsj", QStringLiteral("收款时间: ") + tr.value("KSSJ") + QStringLiteral(" 至 ") + tr.value("JSSJ") +
                           QStringLiteral("      ") + trailing},
            {"Memo_dxje", QStringLiteral("实缴现金: ") + MoneyToChinese(cash) + QStringLiteral("(￥") + cash.format(QStringLiteral("0.00")) + u')'},
            {"Memo_pjqshm", QStringLiteral("备注: ") + invoice + u' ' + prepay + u' ' + refund}};
}

// Does the reading for a report and shows nothing, so the result can be carried to a later output.
// The early returns leave the remaining members at their defaults, and OutputHandInReport tells
// the operator what is wrong.
HandInReportData ReadHandInReportData(const QString& sheet, const QString& serial) {
    HandInReportData d;
    d.format = LoadedParameters.SF_MZJKDGS0.trimmed();
    // A blank parameter means format "0". Another unknown value is kept as it is, so that the
    // message can quote it.
    if (d.format.isEmpty()) d.format = QStringLiteral("0");
    d.sheet = sheet.trimmed();
    d.serial = serial;
    const qint64 no = d.sheet.toLongLong();
    static const QStringList known = {"0", "1", "2", "3", "4", "5", "6", "7"};
    if (!known.contains(d.format)) return d;
    // the sheet, its period and its records' first and last time in one read
    const hrRawRows head = hrRead(QStringLiteral("select h.SFY000, h.PJBH00, p.FROM00, p.TO0000,"
                                             " (select min(concat(a.JFRQ00, ' ', a.JFSJ00)) from SF_BRJFB0 a where a.JKBID0 = h.JKDH00) as FIRST0,"
                                             " (select max(concat(a.JFRQ00, ' ', a.JFSJ00)) from SF_BRJFB0 a where a.JKBID0 = h.JKDH00) as LAST00"
                                             " from BM_JKB000 h cross join lateral kv_sf_jkb_period(h.JKDH00) p where h.JKDH00 = :s"),
                              {{QStringLiteral("s"), no}});
    // The period function is joined laterally, so the sheet counts as found only if that function
    // returns a row for it as well. The two subqueries may be null for a sheet without records,
    // and hasRecords is derived from that.
    d.sheetFound = !head.rows.isEmpty();
    if (!d.sheetFound) return d;
    const auto& h = head.rows.first();
    d.cashierNo = h.value("SFY000").trimmed();
    d.hasRecords = !h.value("FIRST0").trimmed().isEmpty();
    // Formats "7" and "3" leave here, before the period and the labels are made, because they use
    // neither. For "7" the memos and rows are gathered now, but PrintHandInFastReport reads the
    // sheet again when it runs.
    if (d.format == u"7") {
        d.memos = HandInFastReportMemos(d.sheet, serial, &d.detail);
        return d;
    }
    if (d.format == u"3") {
        hrFillAudit(d);
        return d;
    }
    // P1: the records' first and last time; P2 and P3: the sheet's period
    const bool p1 = d.format == u"1" || (d.format == u"0" && GetCS(QStringLiteral("SF_JKRBBSJXS"), QStringLiteral("N")) != u"Y");
    // Format "1" shows the records' first and last time; format "0" does so unless SF_JKRBBSJXS is
    // "Y". The rest show the period of the sheet.
    if (p1) d.period = h.value("FIRST0") + QStringLiteral("至") + h.value("LAST00");
    else if (d.format == u"0") d.period = h.value("FROM00") + QStringLiteral("至") + h.value("TO0000");
    else d.period = h.value("FROM00") + QStringLiteral("至 ") + h.value("TO0000");
    const hrRawRows raw = hrRead(QStringLiteral("select * from VW_SF_JKB000 where JKDH00 = :s order by pjmc00"), {{QStringLiteral("s"), no}});
    if (!raw.rows.isEmpty()) d.cashierName = raw.rows.first().value("SFYXM0").trimmed();
    if (d.format == u"0") {
        hrFillFormat0(d, raw);
        return d;
    }
    hrFillCommon(d, raw, head);
    if (d.format != u"1") LastHandInPeriodText = d.period;
    // The booking lists of format "6" are read here together with the sheet, so the output needs
    // no further query for them. The fee list is added only with its switch on, and the flag is
    // stored because an empty list and an unwanted one look the same.
    if (d.format == u"6") {
        const bool fee = LoadedParameters.SF_SFDYGEDZBB.trimmed() == u"Y";
        const BookingLists b = ReadPublicMedicalBookingLists(d.sheet, d.cashierNo, d.cashierName, fee);
        d.bookingPublic = b.publicText;
        d.bookingInsured = b.insuredText;
        d.feeList = fee;
        d.feeRows = b.fee;
    }
    return d;
}

// ---------------------------------------------------------------------------------------------
// The layouts

namespace {

ReportFontSpec hrFont(double pt, bool bold = false) {
    ReportFontSpec f;
    f.pointSize = pt;
    f.bold = bold;
    return f;
}

const int hrKRight = Qt::AlignRight | Qt::AlignVCenter;
const int hrKLeft = Qt::AlignLeft | Qt::AlignVCenter;

// A fixed caption in a ruled box.
void hrBoxed(ReportBand& b, const QString& name, QRectF r, const QString& text, double pt, int align) {
    ReportItem it = ReportItem::MakeLabel(name, r, text, hrFont(pt), align);
    it.withFrame();
    // Wrapping is turned on for captions that hold a line break, such as "小计\n(1)". A one-line
    // caption stays on its line even when it is wider than the box.
    it.wordWrap = text.contains(u'\n');
    b.add(it);
}

// A text the code fills: its design caption is its name (cleared before filling).
ReportItem& hrData(ReportBand& b, const QString& name, QRectF r, double pt, int align = hrKLeft, bool bold = false) {
    // Using the name as the text marks the label as one to be filled: hrClearNamed finds it by
    // that equality and empties it. A label with no value then prints blank and not its own name.
    // The returned reference lets callers add a frame or wrapping.
    return b.add(ReportItem::MakeLabel(name, r, name, hrFont(pt, bold), align));
}

// Draws the grid formats other than "0" from their hrLayout entry. It places empty labels and
// cells; the values come later from hrMakeLayout. `d` is read for the format alone, so the
// geometry does not depend on the figures.
std::unique_ptr<ReportForm> hrGridLayout(const HandInReportData& d) {
    const hrLayout& l = hrLayoutOf(d.format);
    const QString& s = l.suffix;
    auto f = std::make_unique<ReportForm>();
    f->title = l.formName + u'.' + l.repName;
    f->pageWidthMm = l.pw;
    f->pageHeightMm = l.ph;
    f->marginLeftMm = l.ml, f->marginTopMm = l.mt, f->marginRightMm = l.mr, f->marginBottomMm = l.mb;
    f->printIfEmpty = true;
    const double W = f->printableWidth();
    QList<double> x;
    double at = 0;
    for (const hrCol& c : l.cols) x << at, at += c.width;
    const double total = at;
    // The columns are narrowed when they exceed the printable width and never widened. Columns of
    // 200 mm on a width of 180 get the factor 0.9, so one of 15 mm becomes 13.5. Left edges and
    // widths must use the same factor to stay joined.
    const double scale = total > W ? W / total : 1;
    for (double& v : x) v *= scale;
    const auto width = [&](int i) { return l.cols[i].width * scale; };
    const double pt = l.textPt;
    // Formats "1" and "6" have captions with a line break and get a heading row of 8 mm, the
    // others 5.5 mm.
    const bool twoLine = d.format == u"6" || d.format == u"1";
    const double hh = twoLine ? 8 : 5.5;

    ReportBand& t = f->addBand(ReportBand::Title, 19 + hh, QStringLiteral("TitleBand1"));
    hrData(t, "qrlbRBB_NAME" + s, QRectF(0, 0, W, 7), 12, Qt::AlignCenter, true);
    hrData(t, "qrlbPJH000" + s, QRectF(W - 50, 1, 50, 5), 10.5, hrKRight);
    t.add(ReportItem::MakeLabel(QStringLiteral("QRLabelSKSJ"), QRectF(0, 8, 18, 5), QStringLiteral("收款时间:"), hrFont(10.5)));
    hrData(t, "qrlbCZRQ00" + s, QRectF(18, 8, W - 80, 5), 10.5);
    hrData(t, "qrlbJKDNO0" + s, QRectF(W - 60, 8, 60, 5), 10.5, hrKRight, d.format != u"1");
    // the heading: groups over their columns, then each column's caption
    const double top = 14;
    QSet<int> grouped;
    for (const hrGroup& g : l.groups) {
        // Remembers which columns stand under a group heading. They get their caption in the lower
        // row, while the others use the height of both rows and start at the top.
        for (int i = g.from; i <= g.to; ++i) grouped << i;
        // A group reaches from the left edge of its first column to the right edge of its last, so
        // it stays flush with the scaled columns below.
        const double gx = x[g.from], gw = x[g.to] + width(g.to) - x[g.from];
        hrBoxed(t, QStringLiteral("Group%1").arg(g.from), QRectF(gx, top, gw, 5), hrU8(g.caption), pt, Qt::AlignCenter);
    }
    for (int i = 0; i < l.cols.size(); ++i) {
        const bool g = grouped.contains(i);
        hrBoxed(t, QStringLiteral("Head%1").arg(i), QRectF(x[i], g ? top + 5 : top, width(i), g ? hh : hh + 5), hrU8(l.cols[i].caption),
              pt, Qt::AlignCenter);
    }
    t.height = top + 5 + hh;

    ReportBand& det = f->addBand(ReportBand::Detail, 5.5, QStringLiteral("DetailBand1"));
    for (int i = 0; i < l.cols.size(); ++i) {
        const hrCol& c = l.cols[i];
        // The column index is part of the item name because format "6" shows a field twice: ZZJE00
        // gives fld4_ZZJE00 and fld15_ZZJE00. The field alone would give two items the same name.
        ReportItem it = hrCell(QStringLiteral("fld%1_%2").arg(i).arg(QString::fromLatin1(c.field)),
                                              QRectF(x[i], 0, width(i), 5.5), QString::fromLatin1(c.field).toUpper(), hrFont(pt),
                                              c.kind == 'a' ? hrKRight : c.kind == 'c' ? Qt::AlignCenter : hrKLeft);
        it.withFrame();
        det.add(it);
    }

    ReportBand& sum = f->addBand(ReportBand::Summary, 60, QStringLiteral("SummaryBand1"));
    // The caption of the total row covers the first two columns and the totals begin at index 2.
    // Each layout must therefore start with exactly two text columns, and the rest need a total
    // label.
    const double nameW = x[2];
    hrBoxed(sum, QStringLiteral("QRLabelHJ"), QRectF(0, 0, nameW, 5.5), hrU8("合") + QString(l.gap, u' ') + hrU8("计"), 8, Qt::AlignCenter);
    for (int i = 2; i < l.cols.size(); ++i) {
        const hrCol& c = l.cols[i];
        ReportItem it = ReportItem::MakeLabel(QString::fromLatin1(c.total), QRectF(x[i], 0, width(i), 5.5), QString::fromLatin1(c.total),
                                              hrFont(8), c.kind == 'c' ? Qt::AlignCenter : hrKRight);
        it.withFrame();
        sum.add(it);
    }
    // From here `y` runs down the band. Each block moves it on by its own height, so blocks a
    // format does not have leave no gap, and the band height is taken from it at the end.
    double y = 7;
    for (const hrDue& due : l.due) {
        sum.add(ReportItem::MakeLabel(QStringLiteral("Cap_") + QString::fromLatin1(due.label), QRectF(0, y, 34, 5), hrU8(due.caption),
                                      hrFont(10.5, d.format != u"1")));
        hrData(sum, QString::fromLatin1(due.label), QRectF(34, y, W - 34, 5), 10.5);
        y += 5.5;
    }
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabelBZ"), QRectF(0, y, 10, 5), QStringLiteral("备注:"), hrFont(9)));
    if (!l.note.isEmpty()) {
        // Where the invoice range shares the line, the note gives up 60 mm more, keeping clear of
        // the range label that starts at W - 60.
        ReportItem note = ReportItem::MakeLabel(QStringLiteral("QRLabelNote"), QRectF(10, y, l.range ? W - 70 : W - 10, 5), l.note, hrFont(8));
        note.withWrap();
        sum.add(note);
    }
    if (l.range) hrData(sum, "qrlabfpqzh" + s, QRectF(W - 60, y, 60, 5), 9);
    // The names for the note labels, taken by position. A layout may have at most three notes, and
    // hrFillGrid addresses them by the same names.
    const char* const cn[] = {"QRLabel28", "QRLabel29", "QRLabel31"};
    for (int i = 0; i < l.notes.size(); ++i) {
        sum.add(ReportItem::MakeLabel(QString::fromLatin1(cn[i]), QRectF(10, y, W - 10, 5), l.notes[i], hrFont(8)));
        y += 4.5;
    }
    // The notes have already moved the position on line by line. Without them the remark line has
    // to be stepped over here.
    if (l.notes.isEmpty()) y += 5.5;
    if (l.texts) {
        for (const QString& n : {"qrlbZFGHD0" + s, "qrlbZFFPD0" + s, "bz001" + s}) {
            // the category note may take two lines
            const double h = n.startsWith(u"bz001") ? 9 : 5;
            hrData(sum, n, QRectF(0, y, W, h), 9).withWrap();
            y += h + 0.5;
        }
    }
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabelSFY"), QRectF(0, y, 14, 5), QStringLiteral("收费员:"), hrFont(10.5)));
    hrData(sum, "qrlbSFY000" + s, QRectF(14, y, 30, 5), 10.5);
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabelSHR"), QRectF(W * 0.27, y, 30, 5), QStringLiteral("审核人:"), hrFont(10.5)));
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabelZBR"), QRectF(W * 0.44, y, 14, 5), QStringLiteral("制表人:"), hrFont(10.5)));
    hrData(sum, "qrlbCZY000" + s, QRectF(W * 0.44 + 14, y, 26, 5), 10.5);
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabelZBSJ"), QRectF(W - 66, y, 18, 5), QStringLiteral("制表时间:"), hrFont(10.5)));
    hrData(sum, "qrlbZBSJ00" + s, QRectF(W - 48, y, 48, 5), 10.5);
    // The height given when the band was added was provisional. It is set to the end of the
    // signature line, so the page holds no unused space or cut-off text.
    sum.height = y + 6;
    return f;
}

// Layout A: format "0" previewed.
std::unique_ptr<ReportForm> hrLayoutA() {
    auto f = std::make_unique<ReportForm>();
    f->title = QStringLiteral("TfrmMZSF_PrintJKDSheet.QuickRep");
    f->pageWidthMm = 205.1, f->pageHeightMm = 131.2;
    f->printIfEmpty = true;
    const double W = f->printableWidth();
    ReportBand& t = f->addBand(ReportBand::Title, 19, QStringLiteral("TitleBand1"));
    hrData(t, "qrlbRBB_NAME", QRectF(0, 0, W, 6), 12, Qt::AlignCenter, true);
    hrData(t, "qrlbPJH000", QRectF(W - 40, 0.5, 40, 5), 10.5, hrKRight);
    t.add(ReportItem::MakeLabel(QStringLiteral("QRLabelSKSJ"), QRectF(0, 7, 18, 5), QStringLiteral("收款时间:"), hrFont(10.5)));
    hrData(t, "qrlbCZRQ00", QRectF(18, 7, 110, 5), 10.5);
    hrData(t, "qrlbJKDNO0", QRectF(W - 55, 7, 55, 5), 10.5, hrKRight);
    const QStringList heads = {hrU8("票据类别名称"), hrU8("起始号"), hrU8("终止号"), hrU8("作废数"), hrU8("现金金额"), hrU8("转账金额"), hrU8("个人账户"), hrU8("统筹基金")};
    const double w[] = {35, 25, 25, 15, 21.5, 21.5, 21.5, 20};
    // These must be the upper-case names that hrFillFormat0 formats, in the order of the headings
    // and widths; the three lists are read with one index. The widths are fixed and not fitted to
    // the page.
    const QStringList fields = {"PJMC00", "PJQSH0", "PJZZH0", "PJZFH0", "XJJE00", "ZZJE00", "GRZHZF", "TJJJZF"};
    ReportBand& det = f->addBand(ReportBand::Detail, 5.8, QStringLiteral("DetailBand1"));
    double at = 0;
    for (int i = 0; i < 8; ++i) {
        hrBoxed(t, QStringLiteral("Head%1").arg(i), QRectF(at, 13, w[i], 6), heads[i], 10.5, hrKLeft);
        ReportItem it = hrCell(QStringLiteral("fld_") + fields[i], QRectF(at, 0, w[i], 5.8), fields[i], hrFont(10.5),
                                              i == 3 ? Qt::AlignCenter : hrKLeft);
        it.withFrame();
        det.add(it);
        at += w[i];
    }
    ReportBand& s = f->addBand(ReportBand::Summary, 75.4, QStringLiteral("SummaryBand1"));
    s.add(ReportItem::MakeFrame(QStringLiteral("QRShapeAll"), QRectF(0, 0, W, 75.4)));
    hrData(s, "qrlbYJJHSXX", QRectF(1, 1, W - 2, 4.5), 9, hrKLeft, true);
    for (int n = 1; n <= 20; ++n) {
        const int line = (n - 1) / 4, pair = (n - 1) % 4;
        hrData(s, QStringLiteral("qrlb_FP%1").arg(n), QRectF(1 + pair * 46.3, 6 + line * 5, 26, 4.8), 10.5);
        hrData(s, QStringLiteral("qrlb_VU%1").arg(n), QRectF(27 + pair * 46.3, 6 + line * 5, 19, 4.8), 10.5);
    }
    // the income table
    const double ty = 32, cw = W / 8;
    hrBoxed(s, QStringLiteral("H1_0"), QRectF(0, ty, cw, 5), QString(), 10.5, hrKLeft);
    hrBoxed(s, QStringLiteral("H1_1"), QRectF(cw, ty, cw * 2, 5), QStringLiteral("收款小计"), 10.5, Qt::AlignCenter);
    hrBoxed(s, QStringLiteral("H1_2"), QRectF(cw * 3, ty, cw * 3, 5), QStringLiteral("退款小计"), 10.5, Qt::AlignCenter);
    hrBoxed(s, QStringLiteral("H1_3"), QRectF(cw * 6, ty, cw * 2, 5), QStringLiteral("应收小计"), 10.5, Qt::AlignCenter);
    const QStringList h2 = {hrU8("收入类别"), hrU8("现金"), hrU8("转账"), hrU8("现金"), hrU8("转账"), QString(), hrU8("现金"), hrU8("转账")};
    for (int i = 0; i < 8; ++i)
        if (i == 5) {
            // This heading is a named label, unlike its neighbours, because hrFillFormat0 sets it:
            // "挂号" when registration refunds have their own column, empty otherwise. Its text
            // differs from its name, so hrClearNamed leaves it alone.
            ReportItem it = ReportItem::MakeLabel(QStringLiteral("LBXJ_XT01"), QRectF(cw * i, ty + 5, cw, 5), QStringLiteral("挂号"), hrFont(10.5));
            it.withFrame();
            s.add(it);
        } else {
            hrBoxed(s, QStringLiteral("H2_%1").arg(i), QRectF(cw * i, ty + 5, cw, 5), h2[i], 10.5, hrKLeft);
        }
    // The cell names by column, behind the row's caption. Position decides where an amount prints,
    // and the names must be those hrFillFormat0 writes; note that the two rows differ in the
    // prefix of the due cash cell.
    const QStringList rowY = {hrU8("预交金收入"), "qbXJ_YS", "qbZZ_YS", "qrXJ_YT", "qrZZ_YT", "qrXJ_YT01", "qbXJ_YH", "qrZZ_YH"};
    const QStringList rowX = {hrU8("现金收入"), "qbXJ_XS", "qbZZ_XS", "qrXJ_XT", "qrZZ_XT", "qrXJ_XT01", "qrXJ_XH", "qrZZ_XH"};
    int r = 0;
    for (const QStringList& row : {rowY, rowX}) {
        for (int i = 0; i < 8; ++i) {
            const QRectF cell(cw * i, ty + 10 + r * 5, cw, 5);
            if (i == 0) hrBoxed(s, QStringLiteral("RowName%1").arg(r), cell, row[0], 10.5, hrKLeft);
            else hrData(s, row[i], cell, 10.5).withFrame();
        }
        ++r;
    }
    hrBoxed(s, QStringLiteral("QRLabelXJZJ"), QRectF(0, ty + 21, 20, 5.5), QStringLiteral("现金总计:"), 10.5, hrKLeft);
    hrData(s, "qrlbXJJE00", QRectF(20, ty + 21, W / 2 - 20, 5.5), 10.5).withFrame();
    hrBoxed(s, QStringLiteral("QRLabelZZZJ"), QRectF(W / 2, ty + 21, 20, 5.5), QStringLiteral("转账总计:"), 10.5, hrKLeft);
    hrData(s, "qrlbZZJE00", QRectF(W / 2 + 20, ty + 21, W / 2 - 20, 5.5), 10.5).withFrame();
    s.add(ReportItem::MakeLabel(QStringLiteral("QRLabelSFY"), QRectF(1, 62, 14, 5), QStringLiteral("收费员:"), hrFont(10.5)));
    hrData(s, "qrlbSFY000", QRectF(15, 62, 35, 5), 10.5);
    s.add(ReportItem::MakeLabel(QStringLiteral("QRLabelSKY"), QRectF(60, 62, 14, 5), QStringLiteral("收款员:"), hrFont(10.5)));
    hrData(s, "qrlbCZY000", QRectF(74, 62, 35, 5), 10.5);
    s.add(ReportItem::MakeLabel(QStringLiteral("QRLabelZBSJ"), QRectF(115, 62, 18, 5), QStringLiteral("制表时间:"), hrFont(10.5)));
    hrData(s, "qrlbZBSJ00", QRectF(133, 62, W - 133, 5), 10.5);
    return f;
}

// Layout B: the data-only stationery layout, every field at its place.
std::unique_ptr<ReportForm> hrLayoutB() {
    auto f = std::make_unique<ReportForm>();
    f->title = QStringLiteral("TfrmJKD_PrintSheet_Krelv.QuickRep");
    f->pageWidthMm = 209.6, f->pageHeightMm = 140.0;
    f->printIfEmpty = true;
    ReportBand& t = f->addBand(ReportBand::Title, 110.9, QStringLiteral("TitleBand1"));
    // Places one field on the form. For a right-aligned field `x` is its right edge and the box
    // extends to the left; otherwise it is the left edge. Positions are absolute within the one
    // tall band, and no frames or captions are drawn.
    const auto at = [&](const QString& name, double x, double y, double w, double pt, int align = hrKLeft) {
        // a right-aligned field ends at its column
        const QRectF r = align == hrKRight ? QRectF(x - w, y, w, 4.5) : QRectF(x, y, w, 4.5);
        hrData(t, name, r, pt, align);
    };
    at("qrlbPJH000", 150.5, 0.5, 38, 11);
    at("qrlbCZRQ00", 20.1, 4.2, 120, 11);
    at("qrlbJKDNO0", 156.4, 5.0, 33, 11);
    // Measured places of the preprinted table, four rows of seven columns. The last column ends at
    // 197 mm. Moving one number moves the left edge of that column and the right limit of the one
    // before it.
    const double cols[] = {2.1, 40.2, 73.6, 108.7, 129.6, 151.6, 173.3};
    const double rows[] = {16.9, 23.3, 29.1, 34.9};
    const char* const names[] = {"qrlb_PJ", "qrlb_PJQSH", "qrlb_PJZZH", "qrlb_ZFS", "qrlb_XJJE", "qrlb_grzh", "qrlb_TJ"};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 7; ++c) {
            const double next = c < 6 ? cols[c + 1] : 197;
            // The amount columns end 1 mm before the next column. For column 4 the right edge is
            // 151.6 - 1 = 150.6 and the width 21, so the box starts at 129.6, the column's own
            // place.
            if (c >= 4) at(QString::fromLatin1(names[c]) + QString::number(r + 1), next - 1, rows[r], next - cols[c] - 1, 10, hrKRight);
            else at(QString::fromLatin1(names[c]) + QString::number(r + 1), cols[c], rows[r], next - cols[c] - 1, 10);
        }
    at("qrlbYJJHSXX", 2.4, 40.2, 180, 9);
    const double nameX[] = {2.1, 48.7, 95.5, 142.3}, amountX[] = {28, 75, 121, 168};
    const double lineY[] = {45.5, 51.1, 56.6, 61.9, 67.2};
    // The same twenty name and amount pairs as on the preview form, at the places of the
    // stationery. hrMakeLayout fills both forms through these shared names.
    for (int n = 1; n <= 20; ++n) {
        const int line = (n - 1) / 4, pair = (n - 1) % 4;
        at(QStringLiteral("qrlb_FP%1").arg(n), nameX[pair], lineY[line], amountX[pair] - nameX[pair] - 1, 10);
        at(QStringLiteral("qrlb_VU%1").arg(n), amountX[pair] + 18, lineY[line], 18, 10, hrKRight);
    }
    const double tx[] = {33.6, 55.6, 79.6, 101.1, 124.6, 159.3};
    const char* const r1[] = {"qbXJ_YS", "qbZZ_YS", "qrXJ_YT", "qrZZ_YT", "qbXJ_YH", "qrZZ_YH"};
    const char* const r2[] = {"qbXJ_XS", "qbZZ_XS", "qrXJ_XT", "qrZZ_XT", "qrXJ_XH", "qrZZ_XH"};
    for (int i = 0; i < 6; ++i) {
        // the income cells are right-aligned at their column
        at(QString::fromLatin1(r1[i]), tx[i] + 18, 85.5, 18, 10, hrKRight);
        at(QString::fromLatin1(r2[i]), tx[i] + 18, 90.8, 18, 10, hrKRight);
    }
    at("qrlbXJJE00", 43.9, 96.0, 76, 11);
    at("qrlbZZJE00", 121.2, 96.0, 76, 11);
    at("qrlbSFY000", 20.4, 102.7, 50, 11);
    at("qrlbCZY000", 77.5, 102.7, 45, 11);
    at("qrlb_ZBSJ", 124.4, 103.5, 70, 11);
    return f;
}

void hrSetLabels(ReportForm& f, const QMap<QString, QString>& labels) {
    // The map may hold names this form does not have, since one set of labels serves several
    // forms. Those are skipped, so a misspelt name shows as a blank on paper and not as an error.
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        if (f.item(it.key())) SetDataLabel(f, it.key(), it.value());
}

void hrClearNamed(ReportForm& f) {
    // every label the code fills starts empty: its design caption is its name
    for (ReportBand& b : f.bands)
        for (ReportItem& i : b.items)
            if (i.kind == ReportItem::Label && i.text == i.name) i.text.clear();
}

// Feeds ready-made text rows to a report. The values of a row must stand in the order of the field
// list. The rows are copied, so the source may go away, but the form points to this object, which
// must outlive the printing.
struct hrRowsData : ReportRows {
    explicit hrRowsData(const HandInRows& r) : ReportRows(r.fields) {
        for (const QStringList& row : r.rows) {
            QVariantList v;
            for (const QString& t : row) v << t;
            append(v);
        }
    }
};

}  // namespace

int HandInLayoutPages(const HandInReportData& d) {
    if (d.format != u"0") return 1;
    // Rounds up to whole pages: 21 items give (21 + 19) / 20 = 2 pages, 5 paper kinds give (5 + 3)
    // / 4 = 2. The larger number wins, and an empty sheet still gets one page. The other formats
    // are rendered from a single form.
    const int items = static_cast<int>((d.items.size() + 19) / 20), kinds = static_cast<int>((d.kinds.rows.size() + 3) / 4);
    return std::max({1, items, kinds});
}

namespace {

// Builds one form and fills it. `rows` receives the data the form points to; the caller must keep
// it until the form has been rendered. `direct` and `page` matter to format "0" alone. For the
// stationery `rows` is left untouched, as that form has no detail band.
std::unique_ptr<ReportForm> hrMakeLayout(const HandInReportData& d, bool direct, int page, std::unique_ptr<hrRowsData>* rows) {
    std::unique_ptr<ReportForm> f;
    if (d.format == u"0") {
        f = direct ? hrLayoutB() : hrLayoutA();
        // Clearing comes before filling. In the opposite order the pass could empty a label whose
        // value happens to equal its name.
        hrClearNamed(*f);
        QMap<QString, QString> labels = d.labels;
        for (int n = 0; n < 20; ++n) {
            // The item slots of this page: page 1 starts at item 20. Slots behind the last item
            // are set to empty.
            const qsizetype i = page * 20 + n;
            labels[QStringLiteral("qrlb_FP%1").arg(n + 1)] = i < d.items.size() ? d.items[i].first : QString();
            labels[QStringLiteral("qrlb_VU%1").arg(n + 1)] = i < d.items.size() ? d.items[i].second : QString();
        }
        if (direct) {
            const char* const names[] = {"qrlb_PJ", "qrlb_PJQSH", "qrlb_PJZZH", "qrlb_ZFS", "qrlb_XJJE", "qrlb_grzh", "qrlb_TJ"};
            // Maps the seven stationery columns to columns of the formatted rows. Number 5, the
            // transfer amount ZZJE00, is left out because the stationery form has no place for it.
            // Zero amounts are blanked, other columns are printed as they are.
            const int cols[] = {0, 1, 2, 3, 4, 6, 7};
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 7; ++c) {
                    const qsizetype i = page * 4 + r;
                    QString v = i < d.kinds.rows.size() ? d.kinds.rows[i].value(cols[c]) : QString();
                    if (c >= 4 && v == u"0.00") v.clear();
                    labels[QString::fromLatin1(names[c]) + QString::number(r + 1)] = v;
                }
            // the cells still at "0" print nothing on the stationery
            for (auto it = labels.begin(); it != labels.end(); ++it)
                if ((it.key().startsWith(u"qb") || it.key().startsWith(u"qr")) && !it.key().startsWith(u"qrlb") && it.value() == u"0")
                    it.value().clear();
        }
        hrSetLabels(*f, labels);
        if (!direct) {
            HandInRows part = d.detail;
            // The detail rows belong to the first page. Later pages carry further items and keep
            // an empty row set, which still prints because the form is set to print when empty.
            if (page > 0) part.rows.clear();
            *rows = std::make_unique<hrRowsData>(part);
            f->data = rows->get();
        }
        return f;
    }
    f = hrGridLayout(d);
    hrClearNamed(*f);
    hrSetLabels(*f, d.labels);
    *rows = std::make_unique<hrRowsData>(d.detail);
    f->data = rows->get();
    return f;
}

ReportDocument hrRender(const HandInReportData& d, bool direct) {
    // Joins the pages into one document, so a sheet of several pages is previewed or printed as a
    // single job. Properties of the document come from the first form.
    ReportDocument doc;
    for (int p = 0; p < HandInLayoutPages(d); ++p) {
        // Declared before the form so that it is destroyed after it; the form holds a bare pointer
        // to these rows while RenderReport runs.
        std::unique_ptr<hrRowsData> rows;
        auto f = hrMakeLayout(d, direct, p, &rows);
        ReportDocument part = RenderReport(*f);
        if (p == 0) doc = part;
        else doc.pages << part.pages;
    }
    return doc;
}

void hrPreviewDocument(const ReportDocument& doc, const QString& kind, const QString& no, const QString& serial,
                     const QVariantHash& captured) {
    PreviewDocumentPages(doc, kind, no, serial, captured);
}

void hrShowBookingLists(const BookingLists& b);

void hrPrintDocument(const ReportDocument& doc) {
    // Turns a failed print into an exception, so callers need not test a result and nothing after
    // the call runs as if the paper had come out.
    if (!PrintReportDocument(doc, QString())) throw EPrintFrameError(QStringLiteral("打印机不能打印"));
}

// Format "3" is not a printed sheet: it opens another window with the cashier and time span of the
// records. "Locked" is passed along with them. The window is made by its class name through the
// registry, so a missing window is reported instead of failing.
void hrOpenAudit(const HandInReportData& d) {
    if (d.audit.isEmpty()) {
        hrTell(QStringLiteral("缴款单[%1]没有收费记录，不能统计收费员现金收入审核表!").arg(d.sheet));
        return;
    }
    TWindowRequest r;
    r.className = QStringLiteral("TfrmZYSF_XJSRRBB_KJPZ00");
    for (auto it = d.audit.cbegin(); it != d.audit.cend(); ++it) r.args << qMakePair(it.key(), it.value());
    r.args << qMakePair(QStringLiteral("Locked"), QStringLiteral("Y"));
    if (!IsWindowClassRegistered(r.className)) {
        hrTell(QStringLiteral("收费员现金收入审核表尚未安装，请和管理员联系！"));
        return;
    }
    if (QWidget* w = CreateRegisteredWindow(r)) w->show();
}

}  // namespace

// Builds the first page alone. The form points into the static rows, so a later call that makes
// new rows leaves the earlier form without valid data; render one form before making the next.
// MakeLowIncomeLayout goes through the same static.
std::unique_ptr<ReportForm> MakeHandInLayout(const HandInReportData& d, bool direct) {
    static std::unique_ptr<hrRowsData> keep;  // the rows of the last form made (tests read it at once)
    return hrMakeLayout(d, direct, 0, &keep);
}

ReportDocument RenderHandInReport(const HandInReportData& d, bool direct) { return hrRender(d, direct); }

void OutputHandInReport(const HandInReportData& d, bool direct) {
    // The format is tested first, because reading stops before looking for the sheet when the
    // format is unknown. Testing sheetFound first would then report a missing sheet for what is a
    // wrong parameter.
    if (d.format.size() != 1 || d.format < u"0" || d.format > u"7") {
        hrTell(QStringLiteral("缴款报表格式[%1]不能识别，请检查系统参数SF_MZJKDGS0!").arg(d.format));
        return;
    }
    if (!d.sheetFound) {
        hrTell(QStringLiteral("缴款单[%1]不存在，不能打印缴款报表!").arg(d.sheet));
        return;
    }
    // Formats "7" and "3" ignore `direct`: the template output and the audit window go their own
    // ways.
    if (d.format == u"7") {
        PrintHandInFastReport(d.sheet, d.serial);
        return;
    }
    if (d.format == u"3") {
        hrOpenAudit(d);
        return;
    }
    // formats "5" and "6" preview in both modes
    const bool print = direct && d.format != u"5" && d.format != u"6";
    // The same flag picks the layout and the destination, so format "0" uses the stationery form
    // only when it really goes to the printer. The preview is given the data along with the pages,
    // under the key the direct-print handler looks for.
    const ReportDocument doc = hrRender(d, print);
    if (print) hrPrintDocument(doc);
    else hrPreviewDocument(doc, QStringLiteral("3"), d.sheet, d.serial, {{QStringLiteral("handin"), QVariant::fromValue(d)}});
    // The lists follow the sheet itself. They are rebuilt from what was read with it, so the
    // figures belong to the same moment.
    if (d.format == u"6") {
        BookingLists b;
        b.publicText = d.bookingPublic, b.insuredText = d.bookingInsured, b.cashierName = d.cashierName;
        b.fee = d.feeRows, b.feeList = d.feeList;
        hrShowBookingLists(b);
    }
}

void PrintHandInReportDirect(const QString& sheet, const QString& serial) {
    OutputHandInReport(ReadHandInReportData(sheet, serial), true);
}

// ---------------------------------------------------------------------------------------------
// The booking lists

QString PadGbk(const QString& text, int width) {
    // Pads to a width counted in bytes of the GBK code page, where a Chinese character takes two.
    // "合计:" has 5 bytes and gets 13 blanks at width 18. A text already as wide comes back uncut,
    // so callers must shorten it themselves.
    const int n = gbk::byteLength(text);
    return n >= width ? text : text + QString(width - n, u' ');
}

// Puts the blanks in front, which lines up amounts at the right: "120.00" at width 10 gets four
// blanks.
QString PadGbkLeft(const QString& text, int width) {
    const int n = gbk::byteLength(text);
    return n >= width ? text : QString(width - n, u' ') + text;
}

namespace {

// One scheme kind's box: its heading, the total and one line per method and category.
QString hrBookingText(const QString& sheet, const QString& cashierNo, const QString& kind) {
    // the sheet's records of the receipts it took in, each once: the receipts are a set
    const hrRawRows g = hrRead(QStringLiteral(
        "select a.ZFFS00, c.YBLB00, c.YBMC00, c.PXH000,"
        "       sum(case when a.ZFFS00 = 4 and a.JFBZ00 = '1' then 0 else a.JFJE00 end) as JE"
        "  from SF_BRJFB0 a"
        "  join SF_JZB000 j on j.BRID00 = a.BRID00 and j.PJH000 = kv_pjh_id(a.PJH000)"
        "  join IC_YBBRLB c on c.YBLB00 = j.YBLB00 and c.FBBH00 = j.FBBH00"
        " where a.JKBID0 = :s and a.JFCZY0 = :czy and a.ZFFS00 in (4, 7)"
        "   and c.GYYB00 = :kind and coalesce(c.PXH000, 0) <> 0"
        "   and kv_pjh_id(a.PJH000) in (select q.FZPJH0 from SF_PJSYQK q"
        "                                where q.PJH000 in (select kv_pjh_id(b.PJH000) from SF_BRJFB0 b where b.JKBID0 = :s))"
        " group by a.ZFFS00, c.YBLB00, c.YBMC00, c.PXH000"
        " having sum(case when a.ZFFS00 = 4 and a.JFBZ00 = '1' then 0 else a.JFJE00 end) <> 0"
        " order by c.PXH000, a.ZFFS00"),
                           {{QStringLiteral("s"), sheet.trimmed().toLongLong()}, {QStringLiteral("czy"), cashierNo.trimmed().toLongLong()},
                            {QStringLiteral("kind"), kind}});
    // The total is added from the rows listed below it, so the box always adds up. Records of way
    // 4 marked as refunds count as 0 in the query, and groups that come to zero are dropped there.
    Money total;
    for (const auto& r : g.rows) total += Money::fromDbText(r.value("JE"));
    QStringList lines;
    lines << (kind == u"0" ? QStringLiteral("公医记账明细(单位:元)") : QStringLiteral("医保记账明细(单位:元)"));
    lines << QStringLiteral("1. ") + PadGbk(QStringLiteral("合计:"), 18) + PadGbkLeft(total.format(QStringLiteral("0.00")), 10);
    int n = 2;
    for (const auto& r : g.rows) {
        // a long name is cut so the amounts stay in their column
        const QString name = gbk::leftBytes(r.value("YBMC00").trimmed(), 17) + u':';
        lines << PadGbk(QString::number(n++) + u'.', 3) + PadGbk(name, 18) +
                     PadGbkLeft(Money::fromDbText(r.value("JE")).format(QStringLiteral("0.00")), 10);
    }
    return lines.join(u'\n');
}

}  // namespace

BookingLists ReadPublicMedicalBookingLists(const QString& sheet, const QString& cashierNo, const QString& cashierName,
                                           bool feeList) {
    BookingLists b;
    b.cashierName = cashierName.trimmed();
    b.publicText = hrBookingText(sheet, cashierNo, QStringLiteral("0"));
    b.insuredText = hrBookingText(sheet, cashierNo, QStringLiteral("1"));
    b.feeList = feeList;
    // The fee list is a query of its own and is run only on request; otherwise b.fee stays empty.
    // The column aliases in the statement become the field names that MakePublicMedicalFeeList
    // prints by, so the two must agree.
    if (feeList) {
        const hrRawRows r = hrRead(QStringLiteral(
            "select YYBH00, SXH000, RQ0000, XM0000, YLZH00, JZDM00, ZYF000, XYF000, ZLF000, JCF000, CWF000, HLF000, SSF000,"
            " SXF000, GJF000, HYF000, ZCF000, zd0000, JZHJ00 as JZJE00, ZFBL00, GFZFJE as GYZFJE, GFJZJE as GYJZJE, GRZFJE, HJJE00"
            " from (select g.*, g.GYZH00 as YLZH00 from SF_GYBB00 g) x where JKDH00 = :lvJKDH00 order by RQ0000, SXH000"),
                               {{QStringLiteral("lvJKDH00"), sheet.trimmed().toLongLong()}});
        b.fee.fields = r.fields;
        for (const auto& row : r.rows) {
            QStringList t;
            for (const QString& f : r.fields) {
                const QString v = row.value(f);
                // The named columns are codes, dates and texts and are trimmed; any other column
                // is taken as an amount. An amount the database left empty stays empty instead of
                // turning into "0.00". A new text column has to be added to this condition.
                t << (f == u"ZFBL00" || f == u"SXH000" || f == u"YYBH00" || f == u"RQ0000" || f == u"XM0000" || f == u"YLZH00" ||
                              f == u"JZDM00" || f == u"ZD0000"
                          ? v.trimmed()
                          : (v.isEmpty() ? QString() : Money::fromDbText(v).format(QStringLiteral("0.00"))));
            }
            b.fee.rows << t;
        }
    }
    return b;
}

std::unique_ptr<ReportForm> MakeBookingDetails(const BookingLists& b) {
    auto f = std::make_unique<ReportForm>();
    f->title = QStringLiteral("TfrmMZSF_JZGYYBMX_Preview.QuickRep1");
    f->pageWidthMm = 210, f->pageHeightMm = 297;
    f->printIfEmpty = true;
    const double W = f->printableWidth();
    // The whole page is one summary band with fixed places. The report has no rows, so it needs
    // printIfEmpty to come out at all.
    ReportBand& s = f->addBand(ReportBand::Summary, 172, QStringLiteral("SummaryBand1"));
    ReportFontSpec title = hrFont(19);
    title.underline = true;
    s.add(ReportItem::MakeLabel(QStringLiteral("QRLabelTitle"), QRectF(0, 0, W, 10), QStringLiteral("公医医保记账明细报表"), title,
                                Qt::AlignCenter));
    s.add(ReportItem::MakeLine(QStringLiteral("QRShapeTitle"), QPointF(40, 11), QPointF(W - 40, 11)));
    s.add(ReportItem::MakeLabel(QStringLiteral("QRLabel1"), QRectF(0, 14, 80, 6), QStringLiteral("收费员:") + b.cashierName, hrFont(10.5)));
    s.add(ReportItem::MakeLabel(QStringLiteral("QRLabelDate"), QRectF(W - 80, 14, 80, 6),
                                QStringLiteral("打印日期:") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                hrFont(10.5), hrKRight));
    s.add(ReportItem::MakeLine(QStringLiteral("QRShapeRule"), QPointF(0, 21), QPointF(W, 21)));
    // monospaced: the lines are padded in bytes of the double-byte code page
    ReportFontSpec mono = hrFont(10);
    mono.family = QStringLiteral("宋体");
    const auto box = [&](const QString& name, double x, const QString& text) {
        ReportItem it = ReportItem::MakeLabel(name, QRectF(x, 24, 74, 143), text, mono, Qt::AlignLeft | Qt::AlignTop);
        it.wordWrap = true;
        it.withFrame();
        s.add(it);
    };
    // Two boxes of 74 mm with equal gaps left, between and right. With a printable width of 190
    // the gap is (190 - 148) / 3 = 14, which puts the boxes at 14 and 102.
    box(QStringLiteral("GYJZ00"), (W - 148) / 3, b.publicText);
    box(QStringLiteral("YBJZ00"), (W - 148) / 3 * 2 + 74, b.insuredText);
    return f;
}

std::unique_ptr<ReportForm> MakePublicMedicalFeeList(const BookingLists& b) {
    auto f = std::make_unique<ReportForm>();
    f->title = QStringLiteral("TFrmMzsf_GZMZJKYLFY.QuickRep1");
    f->pageWidthMm = 385.8, f->pageHeightMm = 295.0;
    f->printIfEmpty = true;
    // The operator's page size is tried first. ApplyUserPageSettings throws for a blank or
    // non-numeric size; that is an ordinary case here and must not stop the list.
    try {
        ApplyUserPageSettings(*f);
    } catch (const std::exception&) {
        // no usable page size of the operator: the list keeps its design size, across the page
        // unless the operator asks for portrait
        const bool across = LoadedParameters.SF_USER_PageDirect.trimmed() != u"0";
        // All three page members are set again, so the result does not depend on how far the
        // failed call got. Width and height are already given the right way round, which is why
        // the landscape flag is off.
        f->pageWidthMm = across ? 385.8 : 295.0, f->pageHeightMm = across ? 295.0 : 385.8;
        f->landscape = false;
    }
    const double W = f->printableWidth();
    const QStringList heads = {"医院编号", "顺 序 号", "时 间", "姓 名", "医疗证号码", "就诊类型编码   ", "中药费", "西药费", "治疗费",
                               "检查费", "床位费", "护理费", "手术费", "输血费", "高检费", "化验费", "诊  金", "诊    断",
                               "记账合计", "自付比例", "公费自付金额", "公费记账金额", "个人自费金额", "合   计", "说明"};
    // Headings, fields and widths run in parallel, 25 each; a column must be added to all three at
    // the same place. The empty last field stands for a column that has a heading but no data.
    const QStringList fields = {"YYBH00", "SXH000", "RQ0000", "XM0000", "YLZH00", "JZDM00", "ZYF000", "XYF000", "ZLF000",
                                "JCF000", "CWF000", "HLF000", "SSF000", "SXF000", "GJF000", "HYF000", "ZCF000", "ZD0000",
                                "JZJE00", "ZFBL00", "GYZFJE", "GYJZJE", "GRZFJE", "HJJE00", ""};
    QList<double> w = {16, 26, 15, 14, 20, 16, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 24, 14, 12, 16, 16, 16, 14, 12};
    double total = 0;
    for (double v : w) total += v;
    // The widths are proportions: they add up to 363 and are scaled to the page in both
    // directions, so the table fills whatever paper the operator chose. On a width of 181.5 the
    // column of 26 becomes 13.
    for (double& v : w) v *= W / total;
    ReportBand& t = f->addBand(ReportBand::Title, 18, QStringLiteral("TitleBand1"));
    t.add(ReportItem::MakeLabel(QStringLiteral("QRLabel1"), QRectF(0, 0, W, 8), QStringLiteral("市公医病人医疗费用"), hrFont(15), Qt::AlignCenter));
    ReportBand& d = f->addBand(ReportBand::Detail, 5, QStringLiteral("DetailBand1"));
    double x = 0;
    for (int i = 0; i < heads.size(); ++i) {
        ReportItem h = ReportItem::MakeLabel(QStringLiteral("Head%1").arg(i), QRectF(x, 9, w[i], 9), heads[i], hrFont(8), Qt::AlignCenter);
        h.wordWrap = true;
        h.withFrame();
        t.add(h);
        // The column without a field gets an empty framed cell, keeping the grid closed. Alignment
        // goes by index: the amounts start at 6, and 17 is the diagnosis text among them.
        ReportItem c = fields[i].isEmpty() ? ReportItem::MakeLabel(QStringLiteral("fld_SM"), QRectF(x, 0, w[i], 5), QString(), hrFont(8))
                                           : hrCell(QStringLiteral("fld_") + fields[i], QRectF(x, 0, w[i], 5), fields[i], hrFont(8),
                                                    i >= 6 && i != 17 ? hrKRight : hrKLeft);
        c.withFrame();
        d.add(c);
        x += w[i];
    }
    ReportBand& s = f->addBand(ReportBand::Summary, 8, QStringLiteral("SummaryBand1"));
    s.add(ReportItem::MakeLabel(QStringLiteral("QRLabelDate"), QRectF(W - 90, 1, 90, 5),
                                QStringLiteral("打印日期:") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                hrFont(9), hrKRight));
    // The form keeps a bare pointer to these rows, so they live on in the static after the return.
    // The next call replaces them; an earlier form must not be rendered after that.
    static std::unique_ptr<hrRowsData> keep;
    keep = std::make_unique<hrRowsData>(b.fee);
    f->data = keep.get();
    return f;
}

namespace {

void hrShowBookingLists(const BookingLists& b) {
    // the lists show in the preview whatever the preview flag says; the operator prints from there
    auto details = MakeBookingDetails(b);
    // Both reports are complete documents by the time they reach the preview, so the static rows
    // behind the fee list may be replaced later without harm to the pages shown.
    PreviewDocumentPages(RenderReport(*details), QStringLiteral("9"), QString(), QString());
    if (b.feeList) {
        auto fee = MakePublicMedicalFeeList(b);
        PreviewDocumentPages(RenderReport(*fee), QStringLiteral("9"), QString(), QString());
    }
}

QString hrSheetCashier(const QString& sheet) {
    const hrRawRows r = hrRead(QStringLiteral("select h.SFY000, s.ZWXM00 from BM_JKB000 h left join BM_YGBM00 s on s.YGBH00 = h.SFY000"
                                          " where h.JKDH00 = :s"),
                           {{QStringLiteral("s"), sheet.trimmed().toLongLong()}});
    // Number and name travel in one text, parted by a tab. A sheet that does not exist gives an
    // empty text, and a number without a staff record still comes back with an empty name.
    return r.rows.isEmpty() ? QString() : r.rows.first().value("SFY000").trimmed() + u'\t' + r.rows.first().value("ZWXM00").trimmed();
}

}  // namespace

void PrintPublicMedicalBookingDetails(const QString& sheet, const QString& cashierNo, const QString& cashierName) {
    hrShowBookingLists(ReadPublicMedicalBookingLists(sheet, cashierNo, cashierName, false));
}

void PrintPublicMedicalFeeList(const QString& sheet) {
    // The booking query needs the cashier, who is looked up from the sheet. Splitting an empty
    // text leaves no second part; value() then gives empty texts and no index error.
    const QStringList c = hrSheetCashier(sheet).split(u'\t');
    const BookingLists b = ReadPublicMedicalBookingLists(sheet, c.value(0), c.value(1), true);
    auto fee = MakePublicMedicalFeeList(b);
    PreviewDocumentPages(RenderReport(*fee), QStringLiteral("9"), QString(), QString());
}

// ---------------------------------------------------------------------------------------------
// The voided-invoice list

VoidedInvoiceListData ReadVoidedInvoiceListData(const QString& preparer, const QString& sheet) {
    VoidedInvoiceListData d;
    d.sheet = sheet.trimmed();
    const qint64 no = d.sheet.toLongLong();
    d.title = LoginSession.HospitalShortName + QStringLiteral("作废发票清单(门诊)");
    const hrRawRows p = hrRead(QStringLiteral("select FROM00, TO0000 from kv_sf_jkb_period(:s)"), {{QStringLiteral("s"), no}});
    d.period = QStringLiteral("交款日期:") + p.rows.value(0).value("FROM00") + QStringLiteral("至 ") + p.rows.value(0).value("TO0000");
    // The total is fetched as one more row, marked px 1 so that it sorts behind the invoices. With
    // no voided invoices the total row still comes back, its sums null and therefore printed
    // blank. PX itself serves the sorting and is taken out of the fields below.
    const hrRawRows r = hrRead(QStringLiteral(
        "select plmc00, pjxh00, xm0000, xjje00, zzje00, yhkje0, tczfje, tcjzje, tcyhk0, dyrq00, czyxm0, hsrq00, hsczxm, 0 as px"
        "  from VW_SF_ZFFPQD where JKID00 = :s"
        " union all"
        " select '合计', '', '', sum(xjje00), sum(zzje00), sum(yhkje0), sum(tczfje), sum(tcjzje), sum(tcyhk0), '', '', '', '', 1"
        "  from VW_SF_ZFFPQD where JKID00 = :s"
        " order by px, dyrq00 desc, pjxh00"),
                           {{QStringLiteral("s"), no}});
    static const QStringList amounts = {"XJJE00", "ZZJE00", "YHKJE0", "TCZFJE", "TCJZJE", "TCYHK0"};
    d.rows.fields = r.fields;
    d.rows.fields.removeAll(QStringLiteral("PX"));
    for (const auto& row : r.rows) {
        QStringList t;
        for (const QString& f : d.rows.fields) {
            const QString v = row.value(f);
            t << (amounts.contains(f) && !v.isEmpty() ? Money::fromDbText(v).format(QStringLiteral("0.00")) : v.trimmed());
        }
        d.rows.rows << t;
    }
    // Relies on the sort above: the last row is the total row. Changing the order of the query
    // would put a single invoice's amounts into the sums.
    for (const QString& f : amounts) d.sums[f] = Money::fromDbText(r.rows.isEmpty() ? QString() : r.rows.last().value(f));
    // A blank preparer is replaced by the operator who is logged in.
    d.preparer = preparer.trimmed().isEmpty() ? LoginSession.OperatorName : preparer;
    d.printedAt = QStringLiteral("打印日期:") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return d;
}

std::unique_ptr<ReportForm> MakeVoidedInvoiceList(const VoidedInvoiceListData& d) {
    auto f = std::make_unique<ReportForm>();
    f->title = QStringLiteral("TfrmMZSF_PrintJKDSheet_Pirn_NEW.QuickRep1");
    f->pageWidthMm = 211.7, f->pageHeightMm = 279.9;
    f->printIfEmpty = true;
    const double W = f->printableWidth();
    ReportBand& t = f->addBand(ReportBand::Title, 32.3, QStringLiteral("TitleBand1"));
    t.add(ReportItem::MakeLabel(QStringLiteral("fpqd00"), QRectF(0, 2, W, 8), d.title, hrFont(15), Qt::AlignCenter));
    t.add(ReportItem::MakeLabel(QStringLiteral("jkrq00"), QRectF(0, 14, W, 5), d.period, hrFont(9)));
    const QStringList heads = {"类型", "票据号", "姓名", "现金", "记账", "银行卡", "退现金", "退记账", "退银行卡", "打印日期", "打印人", "作废日期", "作废人"};
    // Thirteen columns in three parallel lists, as with the headings and widths. Index 3 to 8
    // holds the amounts, which the loop aligns to the right. The total arrives as the last data
    // row, so the summary band has signatures but no sums.
    const QStringList fields = {"PLMC00", "PJXH00", "XM0000", "XJJE00", "ZZJE00", "YHKJE0", "TCZFJE", "TCJZJE", "TCYHK0",
                                "DYRQ00", "CZYXM0", "HSRQ00", "HSCZXM"};
    QList<double> w = {14, 15, 12, 11, 11, 11, 11, 11, 12, 25, 11, 25, 11};
    double total = 0;
    for (double v : w) total += v;
    // The widths add up to 180 and are stretched or shrunk in proportion to fill the printable
    // width.
    for (double& v : w) v *= W / total;
    ReportBand& det = f->addBand(ReportBand::Detail, 7.4, QStringLiteral("DetailBand1"));
    double x = 0;
    for (int i = 0; i < heads.size(); ++i) {
        ReportItem h = ReportItem::MakeLabel(QStringLiteral("Head%1").arg(i), QRectF(x, 24, w[i], 8.3), heads[i], hrFont(9), Qt::AlignCenter);
        h.withFrame();
        t.add(h);
        ReportItem c = hrCell(QStringLiteral("fld_") + fields[i], QRectF(x, 0, w[i], 7.4), fields[i], hrFont(8),
                                             i >= 3 && i <= 8 ? hrKRight : hrKLeft);
        c.withFrame();
        det.add(c);
        x += w[i];
    }
    ReportBand& s = f->addBand(ReportBand::Summary, 24.1, QStringLiteral("SummaryBand1"));
    s.add(ReportItem::MakeLabel(QStringLiteral("QRLabelSign"), QRectF(0, 4, 130, 5),
                                QStringLiteral("收费员:_______________         审核人:__________      制表人:"), hrFont(10.5)));
    s.add(ReportItem::MakeLabel(QStringLiteral("zbr000"), QRectF(130, 4, W - 130, 5), d.preparer, hrFont(10.5)));
    s.add(ReportItem::MakeLabel(QStringLiteral("dyrq01"), QRectF(W - 80, 12, 80, 5), d.printedAt, hrFont(10.5), hrKRight));
    // Keeps the rows alive for the returned form. As with the fee list, the next call replaces
    // them, so render each form before making another.
    static std::unique_ptr<hrRowsData> keep;
    keep = std::make_unique<hrRowsData>(d.rows);
    f->data = keep.get();
    return f;
}

void OutputVoidedInvoiceList(const VoidedInvoiceListData& d) {
    auto f = MakeVoidedInvoiceList(d);
    const ReportDocument doc = RenderReport(*f);
    // The preview flag is read at the moment of output. The hook in RegisterHandInReportPrinters
    // reads it earlier instead, together with the data.
    if (PreviewFlagSaysPreview(LoadedParameters.MZRQD0)) PreviewDocumentPages(doc, QStringLiteral("9"), QString(), QString());
    else hrPrintDocument(doc);
}

// ---------------------------------------------------------------------------------------------
// The low-income split

LowIncomeData ReadLowIncomeHandInReports(const QString& sheet, const QString& period, const QString& cashier,
                                         const QString& operatorName) {
    // Splits a sheet into low-income patients and the others by calling one procedure twice. Both
    // parts are returned, also one that failed, which carries its message and no rows. With the
    // switch off `parts` stays empty and `on` tells why.
    LowIncomeData d;
    d.sheet = sheet.trimmed();
    d.on = hrFlagOn(LoadedParameters.SF_SFDYTSJKD);
    if (!d.on) return d;
    for (const QString& part : {QStringLiteral("0"), QStringLiteral("1")}) {
        LowIncomePart p;
        p.name = part == u"0" ? QStringLiteral("低保病人") : QStringLiteral("非低保病人");
        StoredProc sp(QStringLiteral("SP_SF_SFYJK0_RBB001"));
        // The sheet number, the part and the two result sets, which come back as JSON texts. The
        // two message values read below belong to the call as well; a user message means the part
        // could not be made.
        sp.InOut(QStringLiteral("AD_JKDH00"), d.sheet.toLongLong())
            .In(QStringLiteral("AS_SFDB00"), part)
            .Messages()
            .Out(QStringLiteral("AS_ROWS0"))
            .Out(QStringLiteral("AS_ZFPJ00"));
        dm().ExecProc(sp);
        p.message = sp.Value(QStringLiteral("AS_YHMSG0")).toString().trimmed();
        p.detail = sp.Value(QStringLiteral("AS_SYSMSG")).toString();
        if (p.message.isEmpty()) {
            // `raw.fields` is left empty: hrFillGrid takes its columns from the layout and looks
            // at the rows alone.
            hrRawRows raw;
            const QJsonArray rows = QJsonDocument::fromJson(sp.Value(QStringLiteral("AS_ROWS0")).toString().toUtf8()).array();
            for (const QJsonValue& v : rows) {
                QHash<QString, QString> row;
                const QJsonObject o = v.toObject();
                // Keys are upper-cased to match the lookups. JSON numbers arrive as doubles, so
                // amounts go through Money to regain exact decimals, while the other numbers are
                // rounded to whole ones and written without decimals. Strings are taken over
                // unchanged.
                for (auto it = o.begin(); it != o.end(); ++it)
                    row.insert(it.key().toUpper(), !it.value().isDouble() ? it.value().toString()
                                                   : hrIsAmountField(it.key().toUpper())
                                                       ? Money::fromDouble(it.value().toDouble()).toDbText()
                                                       : QString::number(qRound64(it.value().toDouble())));
                const QString from = row.value("PJQSH0");
                // The layout prints the range as one column, but the rows bring its two ends:
                // "100" and "120" become "100-120". A row without a first number has no range at
                // all, so no stray hyphen appears.
                row.insert("PJQYH0", from.isEmpty() ? QString() : from + u'-' + row.value("PJZZH0"));
                raw.rows << row;
            }
            HandInReportData& h = p.data;
            // The split is laid out in format "2" whatever the system parameter says. That format
            // has no suffix, which is why the label names below are written without one.
            h.format = QStringLiteral("2");
            h.sheet = d.sheet;
            h.sheetFound = true;
            h.period = period;
            // Fills the rows and totals; the header labels are set here because hrFillCommon would
            // read the sheet's own texts from the database.
            hrFillGrid(h, raw);
            h.labels["qrlbRBB_NAME"] = LoginSession.HospitalShortName + QStringLiteral("门诊收费员交款日报表(") + p.name + u')';
            h.labels["qrlbPJH000"] = h.labels["qrlbJKDNO0"] = QString();
            h.labels["qrlbCZRQ00"] = period;
            h.labels["qrlbZBSJ00"] = FormatChineseDate(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))) + u' ' +
                                     QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
            h.labels["qrlbSFY000"] = cashier;
            h.labels["qrlbCZY000"] = operatorName;
            QString slips, invoices;
            const QJsonArray voided = QJsonDocument::fromJson(sp.Value(QStringLiteral("AS_ZFPJ00")).toString().toUtf8()).array();
            for (const QJsonValue& v : voided) {
                const QJsonObject o = v.toObject();
                const QString partText = QStringLiteral("票据序号:") + o.value("PJXH00").toString().trimmed() + u'(' +
                                         PlainAmountText(Money::fromDouble(o.value("JE0000").toDouble())) + QStringLiteral("元);");
                // PLBH00 0 means a slip and anything else an invoice. The amount is printed with
                // the sign the procedure gives it.
                QString& t = o.value("PLBH00").toInt() == 0 ? slips : invoices;
                t = t.trimmed() + partText;
            }
            h.labels["qrlbZFGHD0"] = slips.isEmpty() ? QString() : QStringLiteral("作废的挂号单：") + slips;
            h.labels["qrlbZFFPD0"] = invoices.isEmpty() ? QString() : QStringLiteral("作废的发票:   ") + invoices;
            // These labels exist in the layout but have no counterpart for a part of a sheet, so
            // they are set empty explicitly.
            h.labels["bz001"] = QString();
            h.labels["qrlabfpqzh"] = QString();
            p.sums = h.sums;
        }
        d.parts << p;
    }
    return d;
}

std::unique_ptr<ReportForm> MakeLowIncomeLayout(const LowIncomePart& part) { return MakeHandInLayout(part.data, false); }

void OutputLowIncomeHandInReports(const LowIncomeData& d) {
    if (!d.on) return;
    // One question covers both parts. It is asked before the parts are looked at, so it also
    // appears when neither has rows.
    if (!AskYesNo(QStringLiteral("是否打印低保缴款报表?"), QStringLiteral("缴款报表打印"))) return;
    for (const LowIncomePart& p : d.parts) {
        if (!p.message.isEmpty()) {
            // a part that could not be made is told; the other part still follows
            ShowDetailMessage(QStringLiteral("低保缴款报表打印失败"), p.message, p.detail);
            continue;
        }
        if (p.data.detail.rows.isEmpty()) continue;  // nothing of this part on the sheet
        PreviewDocumentPages(hrRender(p.data, false), QStringLiteral("9"), QString(), QString());
    }
}

// ---------------------------------------------------------------------------------------------
// Format "7"

bool PrintHandInFastReport(const QString& sheet, const QString& trailing) {
    ReportDocument tpl;
    // Without a template there is nothing to print and the sheet is not read. The message text is
    // handed to the loader.
    if (!LoadTemplateDocument(QString::fromUtf8(kHandInDailyTemplate), QStringLiteral("门诊收费员缴款日报表 打印模板不存在，请和管理员联系！"), tpl))
        return false;
    HandInRows rows;
    const QMap<QString, QString> memos = HandInFastReportMemos(sheet, trailing, &rows);
    // The template is checked against the data set and the names of the four texts before it is
    // filled. The data set name "jkxx" must be the same in the check, in the filling and in the
    // template's fields.
    const QString fault = CheckTemplate(tpl, {TemplateDataSet{QStringLiteral("jkxx"), rows.fields, rows.rows, {}, {}}},
                                        memos.keys());
    if (!fault.isEmpty()) {
        hrTell(QStringLiteral("门诊收费员缴款日报表 打印模板有误：") + fault);
        return false;
    }
    // Two stages: the bands are filled with rows and sums here, and the four named texts are put
    // in by the output call. The result is false when nothing was put out.
    const ReportDocument doc = FillTemplateBands(tpl, {TemplateDataSet{QStringLiteral("jkxx"), rows.fields, rows.rows, {}, {}}});
    return OutputTemplateDocument(doc, QStringLiteral("N"), memos) != TemplateOutput::Nothing;
}

// ---------------------------------------------------------------------------------------------
// The hooks of the hand-in windows

void RegisterHandInReportPrinters() {
    // The hooks work in two steps: the call itself reads the data, on the main connection and so
    // within the caller's unit, and returns a function that shows them later. The functions hold
    // their own copies. Format "7" is the exception, as its sheet is read again when shown.
    THandInPrinters p;
    p.handInReport = [](const QString& sheet, const QString& serial) -> THandInShow {
        // The flag is taken when the data are read and kept with them, so a change before the
        // report is shown has no effect on it.
        const bool direct = !PreviewFlagSaysPreview(LoadedParameters.MZRQD0);
        HandInReportData d = ReadHandInReportData(sheet, serial);
        return [d, direct] { OutputHandInReport(d, direct); };
    };
    p.previewHandInReport = [](const QString& sheet, const QString& mark) -> THandInShow {
        HandInReportData d = ReadHandInReportData(sheet, mark);
        return [d] { OutputHandInReport(d, false); };
    };
    p.voidedInvoiceList = [](const QString& preparer, const QString& sheet) -> THandInShow {
        VoidedInvoiceListData d = ReadVoidedInvoiceListData(preparer, sheet);
        const bool preview = PreviewFlagSaysPreview(LoadedParameters.MZRQD0);
        return [d, preview] {
            auto f = MakeVoidedInvoiceList(d);
            const ReportDocument doc = RenderReport(*f);
            if (preview) PreviewDocumentPages(doc, QStringLiteral("9"), QString(), QString());
            else hrPrintDocument(doc);
        };
    };
    p.lowIncome = [](const QString& sheet) -> THandInShow {
        // With the split switched off an empty THandInShow is returned, and no query is made.
        if (!hrFlagOn(LoadedParameters.SF_SFDYTSJKD)) return {};
        // the sheet's own period, cashier and operator
        const hrRawRows h = hrRead(QStringLiteral("select p.FROM00, p.TO0000, v.SFYXM0, v.CZYXM0 from kv_sf_jkb_period(:s) p"
                                              " left join (select SFYXM0, CZYXM0 from VW_SF_JKB000 where JKDH00 = :s limit 1) v on true"),
                               {{QStringLiteral("s"), sheet.trimmed().toLongLong()}});
        // The left join keeps the period even if the view has no row for the sheet; cashier and
        // operator are then empty.
        const auto& r = h.rows.value(0);
        LowIncomeData d = ReadLowIncomeHandInReports(sheet, r.value("FROM00") + QStringLiteral("至 ") + r.value("TO0000"),
                                                     r.value("SFYXM0").trimmed(), r.value("CZYXM0").trimmed());
        return [d] { OutputLowIncomeHandInReports(d); };
    };
    SetHandInPrinters(p);
    // 套打 from the preview: the previewed figures on the stationery, never read again
    RegisterDirectPrint(QStringLiteral("3"), [](const DirectPrintRequest& r) {
        const QVariant kept = r.captured.value(QStringLiteral("handin"));
        if (!kept.canConvert<HandInReportData>()) return false;
        const HandInReportData d = kept.value<HandInReportData>();
        hrPrintDocument(hrRender(d, true));
        return true;
    });
}

// The shipped "门诊收费员缴款日报表.fr3": the four texts the routine fills, the data set jkxx in the
// columns of the hand-in sheet and its total row summed from the rows.
ReportDocument HandInDailyReportDefaultTemplate() {
    ReportDocument doc;
    doc.title = QStringLiteral("门诊收费员缴款日报表");
    ReportPage page;
    page.widthMm = 297;
    page.heightMm = 210;
    const auto text = [](const QString& name, double left, double top, double width, const QString& caption, double pt = 9,
                         int align = Qt::AlignLeft | Qt::AlignVCenter, bool bold = false, double height = 5) {
        return TemplateCellOp(name, QRectF(left, top, width, height), caption, pt, align, bold);
    };
    const auto line = [](double x1, double y1, double x2, double y2) { return TemplateLineOp(x1, y1, x2, y2); };
    const double L = 12, R = 285;
    // The field names are used twice, as text references to the data set and in the sums, and
    // share their index with the headings and widths. Index 9 is the count column and is treated
    // apart below.
    const char* const fields[] = {"PJMC00", "PJQYH0", "PJHJJE", "XJJE00", "ZZJE00", "YHKJE0", "JZJE00", "GFJE00", "DZQBJE",
                                  "HSZFH0", "HSZFJE", "hsyhk0", "JKJE00"};
    const char* const heads[] = {"票据类别", "起止号", "小计(1)", "现金(2)", "转账(3)", "银行卡(4)", "记账(5)", "其他(6)",
                                 "电子包(0)", "张数", "现金(7)", "银行卡(8)", "应缴现金(9)"};
    const double widths[] = {28, 44, 19, 19, 19, 19, 19, 19, 19, 12, 19, 19, 19};
    double lefts[13];
    double at = L;
    // After the loop `at` is the right edge of the table: 12 plus widths of 274 gives 286 mm. The
    // rules below use it, so they follow when a width is changed.
    for (int i = 0; i < 13; ++i) lefts[i] = at, at += widths[i];
    // The two texts are named like the keys HandInFastReportMemos returns; that is how their
    // contents are found. The captions are placeholders.
    page.ops << text(QStringLiteral("M_title"), L, 8, R - L, QStringLiteral("M_title"), 14, Qt::AlignCenter, true, 8)
             << text(QStringLiteral("M_tjsj"), L, 18, R - L, QStringLiteral("M_tjsj"));
    const double h1 = 25, h2 = 32;
    page.ops << line(L, h1, at, h1) << line(L, h2, at, h2);
    for (int i = 0; i < 13; ++i) {
        page.ops << text(QStringLiteral("Head%1").arg(i), lefts[i], h1 + 1, widths[i], QString::fromUtf8(heads[i]), 9, Qt::AlignCenter);
        page.ops << line(lefts[i], h1, lefts[i], h2);
    }
    page.ops << line(at, h1, at, h2);
    // The page line stands at 198 mm, below the end of the band area, so rows never run into it.
    // The flag marks the text as holding page variables.
    ReportOp no = text(QStringLiteral("MemoPage"), L, 198, R - L, QStringLiteral("第 %PAGE% 页"), 9, Qt::AlignCenter);
    no.flags |= ReportOp::PageVars;
    page.ops << no;
    doc.pages << page;
    // The rows flow between these two heights: they start right under the heading's lower rule and
    // stop at 195 mm.
    doc.bandsTopMm = h2;
    doc.bandsBottomMm = 195;

    ReportDataBand rows;
    rows.name = QStringLiteral("MasterData1");
    rows.dataset = QStringLiteral("jkxx");
    rows.heightMm = 6;
    for (int i = 0; i < 13; ++i) {
        // The bracketed text names the data set and the column. The cells are drawn 1 mm in from
        // the vertical rules on both sides, so figures do not touch them.
        rows.ops << text(QStringLiteral("jkxx%1").arg(QString::fromLatin1(fields[i])), lefts[i] + 1, 0.5, widths[i] - 2,
                         QStringLiteral("[jkxx.%1]").arg(QString::fromLatin1(fields[i])), 9,
                         (i < 2 ? Qt::AlignLeft : i == 9 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
        rows.ops << line(lefts[i], 0, lefts[i], 6);
    }
    rows.ops << line(L, 6, at, 6) << line(at, 0, at, 6);
    doc.bands << rows;

    ReportDataBand sums;
    sums.kind = ReportDataBand::Footer;
    sums.name = QStringLiteral("Footer1");
    // Ties the footer to the row band by its name; the two strings must stay equal.
    sums.master = QStringLiteral("MasterData1");
    sums.heightMm = 30;
    sums.ops << text(QStringLiteral("MemoHJ"), lefts[0], 0.5, widths[0] + widths[1], QStringLiteral("合           计"), 9, Qt::AlignCenter);
    // The totals are expressions worked out from the rows on filling. The count column is summed
    // without a format, the amounts with two decimals; the first two columns hold texts and are
    // covered by the caption.
    for (int i = 2; i < 13; ++i)
        sums.ops << text(QStringLiteral("Sum%1").arg(QString::fromLatin1(fields[i])), lefts[i] + 1, 0.5, widths[i] - 2,
                         (i == 9 ? QStringLiteral("[SUM(jkxx.%1)]") : QStringLiteral("[SUM(jkxx.%1):0.00]")).arg(QString::fromLatin1(fields[i])),
                         9, (i == 9 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
    sums.ops << line(L, 6, at, 6) << line(L, 0, L, 6) << line(at, 0, at, 6);
    // The cash in capitals and the remark stand in the footer band, so they follow the last row
    // instead of having a fixed place on the page.
    sums.ops << text(QStringLiteral("Memo_dxje"), L, 9, R - L, QStringLiteral("Memo_dxje"), 10.5)
             << text(QStringLiteral("Memo_pjqshm"), L, 16, R - L, QStringLiteral("Memo_pjqshm"), 9);
    doc.bands << sums;
    return doc;
}
