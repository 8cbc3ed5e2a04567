#pragma once
// A stored-procedure call with named inputs and outputs. Writes of the system follow one
// convention: outputs as_YHMSG0 (message for the user; not empty = failed) and as_SYSMSG
// (technical detail). The call joins the main connection's open transaction.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QList>
#include <QPair>
#include <QHash>
#include <QMap>

class StoredProc {
public:
    explicit StoredProc(QString name) : name_(std::move(name)) {}

    const QString& name() const { return name_; }
    StoredProc& In(const QString& param, const QVariant& value);
    StoredProc& Out(const QString& param);
    StoredProc& InOut(const QString& param, const QVariant& value);
    // The usual pair of message outputs.
    StoredProc& Messages() { return Out(QStringLiteral("as_YHMSG0")).Out(QStringLiteral("as_SYSMSG")); }

    // The procedure commits its own work: the data module commits right after a successful call
    // (and rolls back after a reported failure). Also on when an input as_COMMIT or PCOMMIT is "Y".
    StoredProc& SelfCommitting(bool on = true) {
        selfCommit_ = on;
        return *this;
    }
    bool commitsItself() const;

    // After the call.
    QVariant Value(const QString& param) const { return outputs_.value(param.toLower()); }
    QString Text(const QString& param) const;
    QString YHMSG0() const { return Text(QStringLiteral("as_YHMSG0")).trimmed(); }
    QString SYSMSG() const { return Text(QStringLiteral("as_SYSMSG")); }
    bool Failed() const { return !YHMSG0().isEmpty(); }

    // For the data module.
    struct Param {
        QString name;
        QVariant value;
        bool in = false;
        bool out = false;
    };
    const QList<Param>& params() const { return params_; }
    void setOutputs(QMap<QString, QVariant> v) { outputs_ = std::move(v); }
    QString callText() const;  // CALL name(p => $1, ...), inputs numbered in order

private:
    Param& param(const QString& name);
    QString name_;
    QList<Param> params_;
    QHash<QString, qsizetype> index_;  // params_ by lower-case name
    QMap<QString, QVariant> outputs_;  // by lower-case name
    bool selfCommit_ = false;
};
