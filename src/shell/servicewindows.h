#pragma once
// Two small windows of the help and public menus: the about window with the installation's identity
// and version state, and the switch between the production and the query database, which starts
// the program anew on the other database.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// What the about window shows.
struct TAboutInfo {
    QString HospitalNo;
    QString HospitalName;
    QString SystemName;
    QString ProgramVersion;        // "【...】" of the built-in version
    QString SystemVersionNote;     // "〖...〗" of the database's system version; empty when equal
    QString DatabaseVersion;       // "【...】" of the version this build requires
    QString DatabaseVersionNote;   // "〖...〗" of XT_DBMS00; empty when equal; "-1" when unreadable
    QString Tester;
    QString BuildTime;
    QString ServerName;
    QString InstanceName;
    QString BuildMarker;
};
// Reads the database version; never throws.
TAboutInfo LoadAboutInfo();

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    TAboutInfo Info;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* value(const char* name);
};

// The program the switch starts anew; the running executable unless a test sets a stand-in.
QString RestartProgram();
void SetRestartProgram(const QString& path);

// The switch itself, for the window's two buttons. True when the new start was made and the
// running program is ending; false when it only warned or failed (the program keeps running).
bool SwitchDatabase(bool production, QWidget* switchWindow);

class TFrmZSKYCXKQH : public QDialog {
    Q_OBJECT
public:
    explicit TFrmZSKYCXKQH(QWidget* parent = nullptr);
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};
