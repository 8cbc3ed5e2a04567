#pragma once
// What the schedule, number-table and related maintenance windows share: the picker keys of their
// name fields, the pickers they open, the rooms of a department and the list printing.
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class QLayout;
class QLineEdit;
class QVBoxLayout;
class QPushButton;
class QObject;
class QWidget;

// A button of the windows' button rows (no default-button behaviour: Enter moves on).
QPushButton* MaintenanceButton(QWidget* parent, const char* objectName, const QString& caption);
// The body of a maintenance dialog: its form above a right-aligned row of its buttons.
QVBoxLayout* MaintenanceDialogBody(QWidget* dialog, QLayout* form, std::initializer_list<QPushButton*> buttons);
template <class W>
W* Named(W* widget, const char* objectName) {
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

// Space (and with `letters` a letter A-Z, a-z) in the edit is swallowed and calls `open`.
void InstallPickerKeys(QLineEdit* edit, bool letters, std::function<void()> open);
// The same, handing the picker the key that opened it (a letter; empty for Space).
void InstallPickerKeys(QLineEdit* edit, bool letters, std::function<void(const QString& key)> open);
// The pickers; false when cancelled. The doctor picker lists `deptName`'s doctors first when given.
bool PickRegistrationDepartment(QWidget* parent, QString& id, QString& name, const QString& search = {});
bool PickDoctor(QWidget* parent, const QString& deptName, QString& id, QString& name);
bool PickSpecialty(QWidget* parent, QString& code, QString& name);
// The first column of a statement of the program's own, for the windows' combo lists.
QStringList FirstColumnValues(const QString& sql);
// Enter on a push button presses it (the windows move on to the next control with every other
// Enter). True when the key was taken.
bool EnterOnButton(QObject* sender, int& key);
// Enter in a list window: from the list back to `back`, on a push button a press, elsewhere on to
// the next control of `form`. True when the key was taken.
bool ListWindowEnter(QWidget* form, QWidget* list, QWidget* back, QObject* sender, int& key);
// Fits a list's columns to their texts, with room for the cells' margins.
void FitListColumns(class TDBGridEh* grid);
// The consulting rooms (windows of kind "4") of a department.
QStringList RoomsOfDepartment(const QString& deptId);
