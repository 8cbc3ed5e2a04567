#pragma once
// A component that turns Enter and the arrow keys into focus moves on its form.
#include "foundation/ui/basewindows.h"

#include <QObject>
#include <stdexcept>

class QKeyEvent;
class QWidget;

// A component placed where it cannot stand.
class EComponentError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class TFormKey : public QObject {
    Q_OBJECT
public:
    enum TMoveOption { moEnter = 0x1, moUpDn = 0x2 };
    Q_DECLARE_FLAGS(TMoveOptions, TMoveOption)

    // The owner must be a form without a TFormKey yet (EComponentError otherwise). Switches the
    // form's key preview on; the form's own key handling runs after this component's, and an
    // edit still gets its Enter: only its passing on to the form (the default button) is stopped.
    explicit TFormKey(QWidget* form);
    ~TFormKey() override;

    bool Active() const { return active_; }
    void setActive(bool on) { active_ = on; }
    TMoveOptions Options() const { return options_; }
    void setOptions(TMoveOptions o) { options_ = o; }
    bool EditNoBeep() const { return editNoBeep_; }
    void setEditNoBeep(bool on) { editNoBeep_ = on; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QObject* receiver, QKeyEvent* e);

    QWidget* form_;
    bool active_ = false;
    TMoveOptions options_ = TMoveOptions(moEnter | moUpDn);
    bool editNoBeep_ = true;
    KeyDeliveryTracker keys_;
    // The Enter given to an edit, stopped when the edit hands it on.
    const QEvent* swallowing_ = nullptr;
    quint64 swallowingStamp_ = 0;
    // The press last handled, so that a second run of the filters over it changes nothing.
    const QEvent* handled_ = nullptr;
    const QObject* handledReceiver_ = nullptr;
    quint64 handledStamp_ = 0;
    int handledKey_ = 0;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TFormKey::TMoveOptions)
