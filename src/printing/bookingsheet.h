#pragma once
// "公医记帐单": the booking sheet of a public-medical account sheet. The server counts the sheet
// per group and invoice item (SP_SF_GYJZDZBBT); the window shows the rows in a grid and prints the
// grid as a list.
#include <QDialog>
#include <QList>
#include <QStringList>

class QPushButton;
class QTableWidget;

struct TBookingSheetData {
    QStringList columns;   // FZHMC0, SFXM50, XMHJ00, YPHJ00, SJJZ00, SFXM01 … SFXM20
    QStringList headings;  // "" for an item column whose item has no name
    QList<QStringList> rows;
    QList<bool> visible;   // no heading, or empty in the first row: not shown
    QString message, detail;  // the procedure's refusal
    bool ok() const { return message.isEmpty(); }
};

// The statistics of a sheet, read in one report run on the main server that leaves no rows behind.
TBookingSheetData LoadBookingSheet(qint64 sheet);

class TfrmMZSF_GYFZJZD_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_GYFZJZD_Preview(QWidget* parent = nullptr);
    qint64 JZDH00 = 0;
    QTableWidget* DBGridEh1;
    QPushButton *BtnPrint, *BtnExit;
    // Fills the grid from the sheet's statistics; false after the refusal was shown.
    bool FormActivate();
    void BtnPrintClick();
    TBookingSheetData Data;
};

// Shows the booking sheet of the sheet and prints it through the grid print window; returns when
// that is closed.
void PrintPublicBookingSheet(qint64 sheet);
