/*
 * Holds one statement with its named values, runs it on a connection and turns the cells of the
 * in-memory result into text, numbers or dates. Setting a new text drops the old values, so
 * binding comes after it. Running again keeps text and values but first discards the previous
 * result.
 */
#include "foundation/db/dbquery.h"

#include "foundation/text/money.h"

namespace {
// Trailing zeros go only behind a decimal point, so "12.500" gives "12.5" and "3.00" gives "3",
// while "100" and exponent forms stay whole.
QString shortestDecimal(QString s) {
    if (s.contains(u'.') && !s.contains(u'e') && !s.contains(u'E')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    // "-0.00" has been cut to "-0" by now.
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}
}  // namespace

QString DbField::AsString() const {
    if (v_.isNull()) return {};
    if (numeric_) return shortestDecimal(v_.toString());
    if (v_.typeId() == QMetaType::Bool) return v_.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v_.toString();
}

QString DbField::DisplayText() const {
    if (numeric_ && v_.typeId() == QMetaType::QString && !v_.isNull()) return DecimalDisplayText(v_.toString());
    return AsString();
}

// NULL and unreadable text give 0. Text such as "12.7" fails the integer conversion and goes
// through double, which truncates it to 12.
int DbField::AsInteger() const {
    if (v_.isNull()) return 0;
    bool ok = false;
    int n = v_.toInt(&ok);
    if (ok) return n;
    double d = v_.toString().trimmed().toDouble(&ok);
    return ok ? static_cast<int>(d) : 0;
}

qint64 DbField::AsInt64() const {
    if (v_.isNull()) return 0;
    bool ok = false;
    qint64 n = v_.toLongLong(&ok);
    if (ok) return n;
    double d = v_.toString().trimmed().toDouble(&ok);
    return ok ? static_cast<qint64>(d) : 0;
}

double DbField::AsFloat() const {
    if (v_.isNull()) return 0;
    bool ok = false;
    double d = v_.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

QDateTime DbField::AsDateTime() const { return v_.toDateTime(); }

void DbQuery::Close() {
    active_ = false;
    result_ = {};
    row_ = 0;
}

void DbQuery::SetSql(const QString& sql) {
    Close();
    sql_ = sql;
    binds_.clear();
}

// ":Id" and "id" name the same bind: a second call replaces the value instead of adding an entry.
DbQuery& DbQuery::Bind(const QString& name, const QVariant& value) {
    QString n = name.startsWith(u':') ? name : u':' + name;
    for (auto& b : binds_) {
        if (b.first.compare(n, Qt::CaseInsensitive) == 0) {
            b.second = value;
            return *this;
        }
    }
    binds_.append({n, value});
    return *this;
}

void DbQuery::Open() {
    // Closing first means a failed run leaves no old rows behind.
    Close();
    if (!conn_) throw EDatabaseError(QStringLiteral("ERROR:  查询没有数据库连接"));
    result_ = conn_->execute(sql_, binds_, true);
    active_ = true;
    row_ = 0;
}

void DbQuery::ExecSQL() {
    Close();
    if (!conn_) throw EDatabaseError(QStringLiteral("ERROR:  查询没有数据库连接"));
    // active_ stays false here; only Open sets it.
    result_ = conn_->execute(sql_, binds_, false);
}

DbField DbQuery::Field(int index) const {
    // Checked before the row, so a wrong index throws even on an empty result.
    if (index < 0 || index >= result_.columns.size())
        throw EDatabaseError(QStringLiteral("ERROR:  字段 %1 不存在").arg(index));
    if (Eof()) return DbField(QVariant(), result_.numericColumn.value(index));  // no current row reads as NULL
    return DbField(result_.rows[row_][index], result_.numericColumn.value(index));
}

QList<QList<QVariant>> DbQuery::TakeRows() {
    // Must precede Close, which clears result_.
    QList<QList<QVariant>> rows = std::move(result_.rows);
    Close();
    return rows;
}

DbField DbQuery::FieldByName(const QString& name) const {
    // Column names are held in upper case; with duplicates the first one wins.
    qsizetype i = result_.columns.indexOf(name.trimmed().toUpper());
    if (i < 0) throw EDatabaseError(QStringLiteral("ERROR:  字段 %1 不存在").arg(name));
    return Field(static_cast<int>(i));
}
