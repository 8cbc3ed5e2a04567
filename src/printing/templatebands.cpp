/*
 * Expands a report template into pages and checks beforehand whether that can be done.
 * FillTemplateBands indexes linked detail sets by their key values, then a Filler walks the bands:
 * run loops over a band's rows and recurses into its details, place prints one band and breaks the
 * page when it no longer fits, and resolve puts values into the texts. The row each set stands on
 * is shared state that nested bands, lookups and fixed objects read. The checks find references
 * with the same pattern as the filling and should run first, since faults are only reported there.
 */
#include "printing/templatebands.h"

#include "foundation/text/money.h"

#include <QRegularExpression>

int TemplateDataSet::field(const QString& n) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {

// Group 1 is "SUM(", 2 the set, 3 the field, 4 the closing parenthesis, 5 the mask. The pattern
// alone also accepts a lone "SUM(" or a lone ")", so callers compare groups 1 and 4 before using a
// match.
const QRegularExpression& RefPattern() {
    static const QRegularExpression re(QStringLiteral(
        R"re(\[\s*(SUM\s*\(\s*)?([\p{L}_][\p{L}\p{N}_]*)\s*\.\s*"?([\p{L}_][\p{L}\p{N}_]*)"?\s*(\))?\s*(?::([^\]]*))?\])re"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// An unknown or empty mask passes the value through untouched. With "%" the units are multiplied
// by 100, so 0.13 shows as 13 percent, while an empty value stays empty.
QString Masked(const QString& value, const QString& mask) {
    const QString m = mask.trimmed();
    if (m == u"0.00") return Money::parse(value).toString(2);
    if (m == u"%") {
        if (value.trimmed().isEmpty()) return {};
        return Quantity::fromUnits(Quantity::parse(value).units() * 100).toString() + u'%';
    }
    if (m == u"年月日") {
        const QString d = value.trimmed();
        // Cut by position from eight packed digits: 20240315 gives 2024年03月15日. Anything shorter
        // is shown as it stands.
        if (d.size() < 8) return d;
        return d.left(4) + QStringLiteral("年") + d.mid(4, 2) + QStringLiteral("月") + d.mid(6, 2) + QStringLiteral("日");
    }
    return value;
}

// Holds references and pointers into the caller's template, sets and callback, so it must not
// outlive the FillTemplateBands call. That function initialises it by position, so the order of
// the members matters.
struct Filler {
    const ReportDocument& tpl;
    QHash<QString, const TemplateDataSet*> sets;  // by upper-case name
    QHash<QString, QHash<QString, QList<int>>> index;  // detail set -> key -> rows
    const std::function<bool(const ReportDocument&, int)>& onPage;
    ReportDocument doc;
    QHash<QString, int> current;  // set -> row of the band printing
    double y = 0;
    bool stopped = false;
    // How many objects at the head of the last page came from the template page; band objects are
    // appended behind them.
    int fixedCount = 0;
    bool fixedResolved = false;
    struct Open {
        const ReportDataBand* band;
        QHash<QString, int> rows;
    };
    // Bands to print again at the top of a new page, outermost first, each with the rows that were
    // current when it was printed.
    QList<Open> reprints;

    const TemplateDataSet* set(const QString& name) const { return sets.value(name.toUpper()); }

    // The separator keeps neighbouring parts apart: keys 1 and 23 would otherwise equal 12 and 3.
    // A field the set lacks adds an empty part.
    QString keyOf(const TemplateDataSet& s, int row, const QStringList& keys) const {
        QStringList parts;
        for (const QString& k : keys) {
            const int c = s.field(k);
            parts << (c >= 0 ? s.rows[row].value(c).trimmed() : QString());
        }
        return parts.join(QChar(0x1f));
    }

    QString value(const QString& setName, const QString& field, const QHash<QString, int>& rows) const {
        const TemplateDataSet* s = set(setName);
        if (!s) return {};
        const int row = rows.value(s->name.toUpper(), -1), c = s->field(field);
        if (row < 0 || row >= s->rows.size() || c < 0) return {};
        return s->rows[row].value(c);
    }

    // Copies the text between matches and puts values in place of references in one pass, so a
    // value that itself contains brackets is not expanded again. Where sumRows is null, a sum
    // totals zero.
    QString resolve(const QString& text, const QHash<QString, int>& rows, const QList<int>* sumRows) const {
        if (!text.contains(u'[')) return text;
        QString out;
        qsizetype at = 0;
        auto it = RefPattern().globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            const bool sum = !m.captured(1).isEmpty();
            // Skipping does not advance the copy position, so an unbalanced reference stays in the
            // output literally.
            if (sum == m.captured(4).isEmpty()) continue;  // "SUM(" needs its ")", a field none
            out += text.mid(at, m.capturedStart() - at);
            at = m.capturedEnd();
            if (sum) {
                Quantity total;
                const TemplateDataSet* s = set(m.captured(2));
                const int c = s ? s->field(m.captured(3)) : -1;
                if (s && c >= 0 && sumRows)
                    for (int r : *sumRows) total = Quantity::fromUnits(total.units() + Quantity::parse(s->rows[r].value(c)).units());
                // A sum honours only the 0.00 mask. The quantity's units go to Money as they are,
                // so both types must count in the same unit.
                out += m.captured(5).trimmed() == u"0.00" ? Money::fromUnits(total.units()).toString(2) : total.toString();
            } else {
                out += Masked(value(m.captured(2), m.captured(3), rows), m.captured(5));
            }
        }
        return out + text.mid(at);
    }

    // The fixed objects of a page show the rows of its first band.
    void resolveFixed(const QHash<QString, int>& rows) {
        if (fixedResolved || doc.pages.isEmpty()) return;
        fixedResolved = true;
        QList<ReportOp>& ops = doc.pages.last().ops;
        for (int i = 0; i < fixedCount && i < ops.size(); ++i) ops[i].text = resolve(ops[i].text, rows, nullptr);
    }

    void finishPage() {
        if (doc.pages.isEmpty() || stopped) return;
        resolveFixed(current);
        if (onPage && !onPage(doc, doc.pageCount() - 1)) stopped = true;
    }

    void startPage() {
        doc.pages << (tpl.pages.isEmpty() ? ReportPage{} : tpl.pages.first());
        fixedCount = int(doc.pages.last().ops.size());
        fixedResolved = false;
        y = tpl.bandsTopMm;
    }

    void breakPage() {
        finishPage();
        if (stopped) return;
        startPage();
        const QList<Open> again = reprints;
        // Page breaks are turned off here, since a reprint that broke the page would come back to
        // this loop.
        for (const Open& o : again) place(*o.band, o.rows, nullptr, false);
    }

    void place(const ReportDataBand& b, const QHash<QString, int>& rows, const QList<int>* sumRows, bool mayBreak = true) {
        if (stopped) return;
        // With an area from 20 to 270, a band 8 high at 265 would end at 273, so it moves to a new
        // page. The tolerance lets a band ending exactly on the bottom stay, and the second test
        // keeps an oversized band from leaving an empty page before it.
        if (mayBreak && y + b.heightMm > tpl.bandsBottomMm + 1e-6 && y > tpl.bandsTopMm + 1e-6) breakPage();
        if (stopped) return;
        resolveFixed(rows);
        for (ReportOp op : b.ops) {
            op.rect.translate(0, y);
            op.text = resolve(op.text, rows, sumRows);
            doc.pages.last().ops << op;
        }
        y += b.heightMm;
    }

    QList<int> rowsOf(const ReportDataBand& b) const {
        QList<int> out;
        const TemplateDataSet* s = set(b.dataset);
        if (!s) return out;
        const TemplateDataSet* m = s->master.isEmpty() || s->keys.isEmpty() ? nullptr : set(s->master);
        const int masterRow = m ? current.value(m->name.toUpper(), -1) : -1;
        // Only here are rows narrowed to the master's, and a key without an entry yields none. In
        // the other cases the band gets all rows of its set.
        if (!b.master.isEmpty() && m && masterRow >= 0) return index.value(s->name.toUpper()).value(keyOf(*m, masterRow, s->keys));
        for (int i = 0; i < s->rows.size(); ++i) out << i;
        return out;
    }

    void run(const ReportDataBand& b, bool topLevel) {
        if (!set(b.dataset)) return;  // an unchecked template: a band without its set prints nothing
        const QList<int> rows = rowsOf(b);
        const QString key = set(b.dataset)->name.toUpper();
        const int saved = current.value(key, -1);
        bool first = true;
        for (int r : rows) {
            if (stopped) return;
            current[key] = r;
            if (topLevel && b.newPage && !first) breakPage();
            first = false;
            place(b, current, nullptr);
            // Pushed after printing, so a break caused by this row itself does not print it twice,
            // while breaks in its details repeat it.
            if (b.reprint) reprints << Open{&b, current};
            for (const ReportDataBand& c : tpl.bands)
                if (c.kind == ReportDataBand::Data && c.master == b.name) run(c, false);
            if (b.reprint) reprints.removeLast();
        }
        // The outer row is put back before the footers, so in a top-level band's footer a plain
        // field of this set comes out empty and only SUM sees the rows. Footers print even when
        // there were no rows, with a zero sum.
        current[key] = saved;
        for (const ReportDataBand& f : tpl.bands)
            if (f.kind == ReportDataBand::Footer && f.master == b.name) place(f, current, &rows);
    }
};

}  // namespace

QList<TemplateFieldRef> TemplateFieldRefs(const QString& text) {
    QList<TemplateFieldRef> out;
    if (!text.contains(u'[')) return out;
    auto it = RefPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const bool sum = !m.captured(1).isEmpty();
        if (sum == m.captured(4).isEmpty()) continue;
        out << TemplateFieldRef{m.captured(2), m.captured(3), m.captured(5).trimmed(), sum};
    }
    return out;
}

QString CheckTemplateBands(const ReportDocument& tpl, const QList<TemplateDataSet>& sets) {
    auto findSet = [&](const QString& n) -> const TemplateDataSet* {
        for (const TemplateDataSet& s : sets)
            if (s.name.compare(n, Qt::CaseInsensitive) == 0) return &s;
        return nullptr;
    };
    auto findBand = [&](const QString& n) -> const ReportDataBand* {
        for (const ReportDataBand& b : tpl.bands)
            if (b.kind == ReportDataBand::Data && b.name == n) return &b;
        return nullptr;
    };
    QStringList faults;
    // closes is the data band a footer sums up. It is null for page objects and data bands, which
    // makes every SUM there a fault.
    auto checkTexts = [&](const QString& where, const QList<ReportOp>& ops, const ReportDataBand* closes) {
        for (const ReportOp& op : ops)
            for (const TemplateFieldRef& r : TemplateFieldRefs(op.text)) {
                const QString obj = op.name.isEmpty() ? where : where + QStringLiteral("的") + op.name;
                const TemplateDataSet* s = findSet(r.set);
                if (!s) faults << QStringLiteral("%1引用的数据集%2不存在").arg(obj, r.set);
                else if (s->field(r.field) < 0) faults << QStringLiteral("%1引用的字段%2.%3不存在").arg(obj, r.set, r.field);
                else if (r.sum && (!closes || closes->dataset.compare(r.set, Qt::CaseInsensitive) != 0))
                    faults << QStringLiteral("%1的合计SUM(%2.%3)不在所合计数据带的页脚中").arg(obj, r.set, r.field);
            }
    };
    if (!tpl.pages.isEmpty()) checkTexts(QStringLiteral("页面"), tpl.pages.first().ops, nullptr);
    for (const ReportDataBand& b : tpl.bands) {
        const QString where = QStringLiteral("数据带%1").arg(b.name);
        const ReportDataBand* closes = nullptr;
        if (b.kind == ReportDataBand::Data) {
            if (!findSet(b.dataset)) faults << QStringLiteral("%1的数据集%2不存在").arg(where, b.dataset);
            if (!b.master.isEmpty() && !findBand(b.master)) faults << QStringLiteral("%1的主数据带%2不存在").arg(where, b.master);
        } else {
            closes = findBand(b.master);
            if (!closes) faults << QStringLiteral("%1所合计的数据带%2不存在").arg(where, b.master);
        }
        if (b.heightMm <= 0 || b.heightMm > tpl.bandsBottomMm - tpl.bandsTopMm)
            faults << QStringLiteral("%1的高度%2毫米放不进数据区").arg(where).arg(b.heightMm);
        checkTexts(where, b.ops, closes);
    }
    // a master chain that loops would never end
    for (const ReportDataBand& b : tpl.bands) {
        const ReportDataBand* at = &b;
        for (int depth = 0; at && !at->master.isEmpty(); ++depth) {
            // A chain without a loop cannot be longer than the number of bands. With A under B and
            // B under A, depth reaches 3 against two bands and the fault is noted.
            if (depth > tpl.bands.size()) {
                faults << QStringLiteral("数据带%1的主从关系成环").arg(b.name);
                break;
            }
            at = findBand(at->master);
        }
    }
    faults.removeDuplicates();
    return faults.join(QStringLiteral("；"));
}

QString CheckTemplate(const ReportDocument& tpl, const QList<TemplateDataSet>& sets, const QStringList& objects,
                      const QString& separator) {
    QStringList faults;
    if (tpl.bands.isEmpty()) faults << QStringLiteral("模板没有数据带");
    const QString bands = CheckTemplateBands(tpl, sets);
    // Split again so that the caller's separator also stands between the band faults.
    if (!bands.isEmpty()) faults << bands.split(QStringLiteral("；"));
    QStringList missing;
    for (const QString& name : objects) {
        bool found = false;
        for (const ReportOp& op : tpl.pages.isEmpty() ? QList<ReportOp>() : tpl.pages.first().ops) found = found || op.name == name;
        for (const ReportDataBand& b : tpl.bands)
            for (const ReportOp& op : b.ops) found = found || op.name == name;
        if (!found) missing << name;
    }
    if (!missing.isEmpty()) faults << QStringLiteral("缺少对象%1").arg(missing.join(QStringLiteral("、")));
    return faults.join(separator);
}

ReportDocument FillTemplateBands(const ReportDocument& tpl, const QList<TemplateDataSet>& sets,
                                 const std::function<bool(const ReportDocument&, int)>& onPage) {
    if (tpl.bands.isEmpty()) return tpl;
    Filler f{tpl, {}, {}, onPage, {}, {}, 0, false, 0, false, {}};
    f.doc.title = tpl.title;
    f.doc.finished = false;
    for (const TemplateDataSet& s : sets) f.sets.insert(s.name.toUpper(), &s);
    // A second pass, because a set may be listed before its master and the lookup must already
    // find both.
    for (const TemplateDataSet& s : sets) {
        const TemplateDataSet* m = s.master.isEmpty() || s.keys.isEmpty() ? nullptr : f.set(s.master);
        if (!m) continue;
        QHash<QString, QList<int>>& ix = f.index[s.name.toUpper()];
        for (int r = 0; r < s.rows.size(); ++r) ix[f.keyOf(s, r, s.keys)] << r;
    }
    f.startPage();
    for (const ReportDataBand& b : tpl.bands)
        if (b.kind == ReportDataBand::Data && b.master.isEmpty() && f.set(b.dataset)) f.run(b, true);
    f.finishPage();
    f.doc.finished = true;
    return f.doc;
}
