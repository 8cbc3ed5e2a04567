/*
 * Runs small look-ups, each on a query object of its own, so they leave the result sets of the
 * data module's shared queries alone.
 */
#include "cards/cardqueries.h"

#include "foundation/db/datamodule.h"

namespace {
DbQuery openCardQuery(const QString& sql, const QString& name, const QVariant& value) {
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    // An empty name means the statement has no parameter, and the value is then ignored.
    if (!name.isEmpty()) q.Bind(name, value);
    q.Open();
    return q;
}
}  // namespace

bool CardRowExists(const QString& sql, const QString& name, const QVariant& value) {
    return !openCardQuery(sql, name, value).IsEmpty();
}

QString CardFirstValue(const QString& sql, const QString& name, const QVariant& value) {
    const DbQuery q = openCardQuery(sql, name, value);
    return q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
}

QString CardSystemParameter(const QString& name, const QString& def) {
    const DbQuery q = openCardQuery(QStringLiteral("select VALUE0 from XT_XTCS00 where NAME00 = :name limit 1"),
                                    QStringLiteral("name"), name);
    // Only a missing row or a null gives the default; a stored blank text comes back as empty.
    if (q.IsEmpty() || q.Field(0).IsNull()) return def;
    return q.Field(0).AsString().trimmed();
}
