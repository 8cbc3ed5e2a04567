#pragma once
// A desk's server entry called as the desk calls it, from the inputs of a call that passes with
// some of them replaced: the rows of a table of bad inputs. And the row counts a refused call must
// leave as they were.
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "testdb.h"

#include <QList>
#include <functional>
#include <initializer_list>
#include <QPair>
#include <QStringList>
#include <QVariantMap>

namespace testdb {

struct EntryCall {
    QString name;
    QList<QPair<QString, QVariant>> inputs;  // a call that passes
    QStringList outputs;                     // out and in/out parameters
    StoredProc make(const QVariantMap& changes = {}) const {
        StoredProc p(name);
        for (const auto& [k, v] : inputs) p.In(k, changes.contains(k) ? changes.value(k) : v);
        for (const QString& o : outputs) p.Out(o);
        return p;
    }
};

// "t1=n1 t2=n2 …", counted outside the unit under test.
inline QString rowCounts(const QStringList& tables) {
    QStringList parts;
    for (const QString& t : tables) parts << QStringLiteral("'%1=' || (select count(*) from %1)").arg(t);
    return scalar(QStringLiteral("select ") + parts.join(QStringLiteral(" || ' ' || ")));
}

// A bad input and the message (as_YHMSG0) the entry refuses it with.
struct Refusal {
    const char* what;
    QVariantMap changes;
    const char* message;
};

// Each bad input refused with its message before the entry writes: committing the unit after the
// call leaves the tables' row counts, and what `state` reads, as they were.
inline void expectRefusedWritingNothing(const EntryCall& call, std::initializer_list<Refusal> cases,
                                        const QStringList& tables, const std::function<QString()>& state = {}) {
    const auto now = [&] { return rowCounts(tables) + (state ? QStringLiteral(" ") + state() : QString()); };
    const QString before = now();
    for (const Refusal& c : cases) {
        StoredProc p = call.make(c.changes);
        dm().ExecProc(p);
        EXPECT_EQ(p.YHMSG0(), QString::fromUtf8(c.message)) << c.what;
        ExecSql(QStringLiteral("Commit"));
        EXPECT_EQ(now(), before) << c.what;
    }
}

}  // namespace testdb
