#include "foundation/db/storedproc.h"

StoredProc::Param& StoredProc::param(const QString& name) {
    for (auto& p : params_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return p;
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
        const QString n = p.name.toLower();
        if (p.in && (n == QLatin1String("as_commit") || n == QLatin1String("pcommit")) &&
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
    for (const Param& p : params_) {
        if (n > 0 || &p != &params_.first()) t += QLatin1String(", ");
        t += p.name.toLower();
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
