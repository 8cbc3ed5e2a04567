#pragma once
// The operator's rights as the main menu reads them, and the few helpers of its own entries.
#include <QList>
#include <QSet>
#include <QString>

// An action's rights key: its component name cut before the first "(", else before the first "&".
QString RightsKey(const QString& componentName);

// The system's modules the operator holds; operator 0 holds every module of the system. Database
// errors propagate.
struct TOperatorModules {
    QSet<QString> names;           // upper-case internal names (MKNBMC), trimmed
    QSet<QString> reportCaptions;  // captions of the held report rights (MKNBMC "REPORT"), trimmed
};
TOperatorModules LoadOperatorModules(const QString& systemCode, int operatorId);

// Whether the operator holds the action (its rights key) or the print-template report now: a window
// is opened only then, not only because its menu item was enabled when the menu was built (a right
// may have been taken away since). False when the rights cannot be read.
bool OperatorHoldsAction(const QString& componentName);
bool OperatorHoldsTemplateReport(int templateId);
// The refusal of a window the operator holds no right for.
void ShowNoRightMessage(const QString& caption);
// A window that opens another module's window asks that module's right first: true when the
// operator holds the action, else the refusal (the action's menu caption) is shown.
bool OperatorMayOpen(const QString& componentName);

// The print-template reports of the system with their menu group; empty when the template tables
// cannot be read.
struct TTemplateReport {
    int templateId;   // the number after "$" of the module code, 0 when it is none
    QString caption;  // MKWBMC
    QString typeName; // the template kind: the menu group
};
QList<TTemplateReport> LoadTemplateReports(const QString& systemCode);

// Integrated reports in use the operator may see (0 when the report tables are not there).
int CountIntegratedReports(int operatorId);

struct TModuleRow {
    QString code;          // MKDM00
    QString internalName;  // MKNBMC, trimmed
    QString caption;       // MKWBMC
};
// Every module of the public system "+", without rights.
QList<TModuleRow> LoadPublicModules();
// Internal names of the public modules the operator holds (exact, trimmed).
QSet<QString> LoadOperatorPublicModules(int operatorId);

// The calculator of the help menu: Login.INI [OTHER] CALC, a program of this workstation; empty
// when none is configured (the entry then stays disabled).
QString CalculatorProgram();
void StartCalculator();
