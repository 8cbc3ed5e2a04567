/*
 * Settles which patient a visit search means when its visits belong to several. ChooseFoundPatient
 * gets a row number, from the dialog hook if that answers the question and otherwise from the
 * modal list, and passes that row's PatientId to the search, which narrows itself to it. The row
 * number is the only link between list and patients, so table rows and hook entries must keep the
 * order of Patients().
 */
#include "charging/foundpatientchoice.h"

#include "foundation/text/dates.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmFoundPatients::TfrmFoundPatients(const QList<TFoundPatient>& patients, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFoundPatients"));
    setWindowTitle(QStringLiteral("选择病人"));
    auto* prompt = new QLabel(QStringLiteral("找到的就诊记录属于多个病人,请选择一个病人:"), this);
    GridPatients = new QTableWidget(int(patients.size()), 5, this);
    GridPatients->setObjectName(QStringLiteral("GridPatients"));
    GridPatients->setHorizontalHeaderLabels(
        {QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("出生日期"), QStringLiteral("病历号"), QStringLiteral("就诊次数")});
    GridPatients->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridPatients->setSelectionMode(QAbstractItemView::SingleSelection);
    GridPatients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPatients->verticalHeader()->hide();
    for (int r = 0; r < patients.size(); ++r) {
        const TFoundPatient& p = patients.at(r);
        const QStringList cells{p.Name, p.Sex, FormatChineseDate(p.BirthDate), p.RecordNo, QString::number(p.VisitCount)};
        for (int c = 0; c < cells.size(); ++c) GridPatients->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    GridPatients->resizeColumnsToContents();
    GridPatients->horizontalHeader()->setStretchLastSection(true);
    // With a first row selected, pressing Enter at once yields row 0; an empty list keeps the
    // current row at -1.
    if (!patients.isEmpty()) GridPatients->selectRow(0);
    auto* ok = new QPushButton(QStringLiteral("确定(&Q)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("退出(&X)"), this);
    cancel->setObjectName(QStringLiteral("btnExit"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(GridPatients, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(prompt);
    main->addWidget(GridPatients);
    main->addLayout(buttons);
    resize(460, 260);
}

// The row equals the index into the constructor's list as long as the table stays unsorted.
int TfrmFoundPatients::ChosenRow() const { return GridPatients->currentRow(); }

QStringList FoundPatientEntries(const QList<TFoundPatient>& patients) {
    QStringList out;
    // One arg call with four values fills the places in a single pass, so a "%2" inside a name
    // stays text.
    for (const TFoundPatient& p : patients)
        out << QStringLiteral("%1 %2 %3 %4").arg(p.Name, p.Sex, FormatChineseDate(p.BirthDate), p.RecordNo);
    return out;
}

bool ChooseFoundPatient(TFoundVisits& found) {
    // A patient already decided is not asked for again; an id of 0, as after a search that found
    // nothing, gives false.
    if (!found.SeveralPatients()) return found.PatientId() != 0;
    const QList<TFoundPatient> patients = found.Patients();
    int row = -1;
    if (HookAnswers({QStringLiteral("select"), QStringLiteral("选择病人"), QStringLiteral("找到的就诊记录属于多个病人,请选择一个病人:"),
                     FoundPatientEntries(patients).join(u'\n'), IconNone})) {
        const QVariant a = DialogHook::takeAnswer();
        row = a.isValid() ? a.toInt() : -1;
    } else {
        TfrmFoundPatients dlg(patients, QApplication::activeWindow());
        if (RunModal(dlg) == QDialog::Accepted) row = dlg.ChosenRow();
    }
    // Leaving the list keeps row at -1; the upper bound catches a hook answer beyond the list,
    // such as 3 for three patients.
    if (row < 0 || row >= patients.size()) return false;
    return found.ChoosePatient(patients.at(row).PatientId);
}
