#pragma once
// A query component as the windows use it: SQL text, bound values by name, and the rows of the last
// Open held in memory with a current row. The shared queries of the data module are of this kind;
// each user closes them and replaces the SQL text before use.
#include "foundation/db/dbconnection.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class DbField {
public:
    DbField() = default;
    DbField(QVariant v, bool numeric) : v_(std::move(v)), numeric_(numeric) {}
    bool IsNull() const { return v_.isNull(); }
    QString AsString() const;   // NULL gives ""; numbers in their shortest decimal form
    // The text a grid or a print shows: as AsString, but an amount keeps its two decimals ("12.50").
    QString DisplayText() const;
    int AsInteger() const;      // NULL or bad text gives 0
    qint64 AsInt64() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    const QVariant& Value() const { return v_; }
    bool IsNumeric() const { return numeric_; }  // an integer or decimal column

private:
    QVariant v_;
    bool numeric_ = false;
};

class DbQuery {
public:
    explicit DbQuery(DbConnection* connection = nullptr) : conn_(connection) {}

    void setConnection(DbConnection* c) { conn_ = c; }
    DbConnection* connection() const { return conn_; }

    void Close();
    void SetSql(const QString& sql);  // replaces the text and forgets earlier bound values
    const QString& Sql() const { return sql_; }
    DbQuery& Bind(const QString& name, const QVariant& value);  // ":name" or "name"

    void Open();      // a statement with rows; positioned on the first row
    void ExecSQL();   // a statement without rows
    int RowsAffected() const { return result_.rowsAffected; }

    bool Active() const { return active_; }
    bool Eof() const { return !active_ || row_ >= result_.rows.size(); }
    bool IsEmpty() const { return !active_ || result_.rows.isEmpty(); }
    int RecordCount() const { return active_ ? static_cast<int>(result_.rows.size()) : 0; }
    void First() { row_ = 0; }
    void Next() {
        if (row_ < result_.rows.size()) ++row_;
    }
    int FieldCount() const { return static_cast<int>(result_.columns.size()); }
    QString FieldName(int i) const { return result_.columns.value(i); }
    bool HasField(const QString& name) const { return result_.columns.contains(name.toUpper()); }
    // Throws EDatabaseError when the field does not exist; without a current row the value is NULL.
    DbField FieldByName(const QString& name) const;
    DbField Field(int index) const;
    // For a reader that keeps the rows: whether a field is numeric, and every row of the last Open
    // moved out as the fields' values (the query is closed after), so no value is copied twice.
    bool FieldIsNumeric(int index) const { return result_.numericColumn.value(index); }
    QList<QList<QVariant>> TakeRows();

private:
    DbConnection* conn_;
    QString sql_;
    DbBinds binds_;
    DbResult result_;
    qsizetype row_ = 0;
    bool active_ = false;
};
