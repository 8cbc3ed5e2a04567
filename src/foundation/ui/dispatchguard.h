#pragma once
// The guard at event dispatch: once the event loop runs, a failure that leaves a slot or an event
// handler is shown, the unit of work of the action it broke is rolled back and the program goes
// on. A handler still catches what it can answer better itself.
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

class QObject;

// The application object of the program and of the test programs; its windows show the program's
// icon and open whole (windowplacement.h).
class KavrelApplication : public QApplication {
public:
    KavrelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What the guard does with a failure that left a handler of `receiver`: the open unit of the main
// connection (the action's own: no written unit outlives the action) is rolled back (inside a modal
// dialog or nested handler of an action that goes on with a unit it had open, the action's further
// statements and its Commit then fail until it rolls back), a database
// error is shown by ShowDbError and any other failure in the detail message window, and a line
// naming the handler's window goes to the log. `failure` is null for an exception of no known type.
void HandleDispatchFailure(QObject* receiver, const std::exception* failure);

// The window a receiver belongs to, as the log names it: class, object name and title.
QString DispatchWindowText(QObject* receiver);

// Where the guard's log lines go: the program's log unless set (tests read them).
void SetDispatchFailureLog(std::function<void(const QString&)> log);
