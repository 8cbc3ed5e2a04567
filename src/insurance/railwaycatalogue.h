#pragma once
// "广铁医保数据下载上传": the railway scheme's catalogue downloaded into BM_YBSFXM_GTYB (every download
// a whole new set of rows, in one unit) and the hospital's item and drug mappings sent to the
// scheme, recorded in BM_PPXX00_GTYB with the scheme's answers (accepted serial, refusal reason).
#include "insurance/schemebridges.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

// The railway centre and fee class whose mappings are sent.
inline constexpr const char* kRailwayMappingCentre = "3";
inline constexpr int kRailwayMappingFeeClass = 3;

// Stores downloaded catalogue rows (item rows of function 9, drug rows of 10, columns by name)
// in the open unit of the main connection; rows without a code or a name are skipped. The caller
// commits. Returns the rows stored.
int StoreRailwayCatalogueRows(bool drugs, const QList<TBridgeRow>& rows);
// Mappings of the kind not yet accepted by the scheme (no match record with an accepted date on
// or before today).
int CountPendingRailwayMatches(bool drugs);

class Tfrm_gtybdr : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_gtybdr(QWidget* parent = nullptr);

    void gtyblj();
    void BitBtn1Click();  // treatment items download
    void BitBtn3Click();  // drugs download
    void BitBtn2Click();  // treatment-item mappings upload
    void BitBtn4Click();  // drug mappings upload
    void BitBtn5Click() {}  // the particular-check uploads are not offered by the scheme
    void BitBtn6Click() {}
    void Timer1Timer();

    int ColourStep = 0;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn3;
    QPushButton* BitBtn2;
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;
    QPushButton* BitBtn6;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label9;
    QLabel* Label10;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void download(bool drugs);
    void upload(bool drugs);
    bool readAnswer(int index, QList<TBridgeRow>& rows);
};
