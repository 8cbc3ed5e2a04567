#pragma once
// The cash-charge lock of prescriptions: while a fee-entry window charges a prescription in cash,
// no other desk may take it. Each change is a short unit of its own on the short connection,
// committed at once, so it never ends or keeps the window's own unit. The holder is this login and
// this window; a lock whose desk is gone (its database session ended) counts as free.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// The desk as other desks are told of it: the machine and its charging window's name.
QString DeskWorkstationText();

class PrescriptionLock {
public:
    PrescriptionLock();
    PrescriptionLock(const PrescriptionLock&) = delete;
    PrescriptionLock& operator=(const PrescriptionLock&) = delete;

    struct Refusal {
        QString prescription;
        QString workstation;  // the desk that holds it
    };
    // Takes the locks in one statement; returns the prescriptions another live desk holds, which
    // stay unlocked here. Database errors propagate.
    QVector<Refusal> Take(const QStringList& prescriptions);
    // Frees what this window holds of them.
    void Release(const QStringList& prescriptions);
    void ReleaseAll();
    // The workstation of another live holder, or empty when the prescription is free or ours.
    QString HolderElsewhere(const QString& prescription) const;

    bool Holds(const QString& prescription) const { return held_.contains(prescription.trimmed()); }
    QStringList Held() const;
    int WindowId() const { return windowId_; }

    static QString RefusalText(const Refusal& r);

private:
    void change(const QStringList& prescriptions, bool take, QVector<Refusal>* refused);
    int windowId_;
    QSet<QString> held_;
};
