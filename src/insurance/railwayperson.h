#pragma once
// The railway insured person as the bridge returns it, shown by the railway windows: the person's
// fourteen edits by result column, and the approved special diseases as check-list lines whose
// columns are cut in GBK bytes (a Chinese character counts two, never cut in half).
#include "insurance/schemebridges.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

class QGroupBox;
class QLineEdit;
class QListWidget;

// The shared insured-person list: entry 0 empty, then the name/value pairs of the last person read.
extern TBridgeRow NorvaneHISDataSet;

// The heading line of the disease check lists.
QString RailwayDiseaseListHeading();
// One disease row as a list line: per column in order "|" and the trimmed value followed by ten
// blanks, cut to 30 bytes for `disease` and to 10 for every other column; `serial_apply` adds
// nothing. `columns` limits the columns taken (the function's DSET_PARAMCOUNT); -1 takes all.
QString RailwayDiseaseListLine(const TBridgeRow& row, int columns = -1);
// Fills a check list with the heading and one checkable line per row (line n is row n).
void FillRailwayDiseaseList(QListWidget* list, const QList<TBridgeRow>& rows, int columns = -1);
// Gives a disease list the font its byte-counted columns line up in (a Chinese character as wide
// as two Latin ones).
void UseRailwayDiseaseListFont(QListWidget* list);

// The person edit a result column is shown in ("edtGMSFZH" for idcard ...); empty when none.
QString RailwayPersonEditOf(const QString& column);
// The value as that edit shows it: sex "0" is "女", any other value "男".
QString RailwayPersonShownValue(const QString& column, const QString& value);

// The group " 参保病人基本资料" with the fourteen read-only person edits, by object name.
// `chooserCaptions`: the disease chooser's captions ("姓    名", "性 别" ...), else the person
// dialog's ("姓名", "性别" ...).
QGroupBox* BuildRailwayPersonGroup(QWidget* owner, QHash<QString, QLineEdit*>& edits, bool chooserCaptions);
// Sets the edits from name/value pairs, a later pair of a column over an earlier one.
void ShowRailwayPerson(const QHash<QString, QLineEdit*>& edits, const TBridgeRow& pairs);

// "广铁医保病人信息查询": the insured person by identity card, insurance number or card, and the
// person's approved special diseases.
class TfrmMZSF_gtyb_brxxcx : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_gtyb_brxxcx(QWidget* parent = nullptr);

    void btnQueryClick();
    void BitBtn4Click();  // by the card in the reader
    void BitBtn3Click();  // the special diseases
    void BitBtn2Click() { close(); }
    // Shows what the last read left: the person, or after function 17 the disease list.
    void ShowResults();

    QLineEdit* edtBRZJBH;
    QLineEdit* edtZKBH;
    QWidget* btnQuery;
    QWidget* BitBtn4;
    QWidget* BitBtn3;
    QWidget* BitBtn2;
    QWidget* BitBtn1;
    QListWidget* ckTSBZ00;
    QHash<QString, QLineEdit*> PersonEdits;

private:
    void readPerson(const QString& result);
};
