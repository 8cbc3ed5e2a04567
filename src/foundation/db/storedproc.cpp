/*
 * Collects a procedure's parameters in the order they are first named and writes them as one CALL
 * text with numbered placeholders. In, Out and InOut all go through param, so naming a parameter
 * again, in whatever case, changes its existing entry.
 */
#include "foundation/db/storedproc.h"

// The reference points into params_ and may dangle after the next new name is added, so use it at
// once.
StoredProc::Param& StoredProc::param(const QString& name) {
    // by lower-case name: a call sets fifty parameters, each looked up once
    const QString key = name.toLower();
    const auto known = index_.constFind(key);
    if (known != index_.constEnd()) return params_[*known];
    // The size before the append is the new entry's index, so this insert must come first.
    index_.insert(key, params_.size());
    params_.append({name, QVariant(), false, false});
    return params_.last();
}

StoredProc& StoredProc::In(const QString& p, const QVariant& value) {
    Param& x = param(p);
    x.in = true;
    x.value = value;
    return *this;
}

StoredProc& StoredProc::Out(const QString& p) {
    param(p).out = true;
    return *this;
}

StoredProc& StoredProc::InOut(const QString& p, const QVariant& value) {
    Param& x = param(p);
    x.in = x.out = true;
    x.value = value;
    return *this;
}

bool StoredProc::commitsItself() const {
    if (selfCommit_) return true;
    for (const auto& p : params_) {
        if (p.in && (p.name.compare(QLatin1String("as_commit"), Qt::CaseInsensitive) == 0 ||
                     p.name.compare(QLatin1String("pcommit"), Qt::CaseInsensitive) == 0) &&
            p.value.toString().trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString StoredProc::Text(const QString& p) const {
    QVariant v = Value(p);
    return v.isNull() ? QString() : v.toString();
}

QString StoredProc::callText() const {
    QString t;
    t.reserve(16 + name_.size() + params_.size() * 24);
    t += QLatin1String("CALL ");
    t += name_.toLower();
    t += u'(';
    int n = 0;
    // Output-only parameters take NULL and no number: In a, Out b, In c gives "a => $1, b => NULL,
    // c => $2".
    for (const Param& p : params_) {
        // n stays 0 after leading outputs, so the address test decides whether a comma is due.
        if (n > 0 || &p != &params_.first()) t += QLatin1String(", ");
        for (const QChar c : p.name) t += c.toLower();
        t += QLatin1String(" => ");
        if (p.in) {
            t += u'$';
            t += QString::number(++n);
        } else {
            t += QLatin1String("NULL");
        }
    }
    t += u')';
    return t;
}
