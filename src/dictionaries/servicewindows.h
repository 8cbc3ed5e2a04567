#pragma once
// The workstation's service window: TFrmCKSZ chooses it, TFrmCKZTSZ sets its state. Each 确定 is
// one unit: the chosen window's row is read under a lock, so two workstations choosing one window
// cannot both skip the question; on a database error the session keeps its old values.
#include <QDialog>
#include <QString>

class QButtonGroup;
class QPushButton;
class QRadioButton;
class TExpandComboBox;

struct TServiceWindow {
    QString no, name, state;
};

// 窗口设置 without pixels: the windows offered, and 确定 for one of them (an empty number: none).
QList<TServiceWindow> OfferedServiceWindows();
// True when the session's window changed; false when the operator kept the old one or the unit failed.
bool ChooseServiceWindow(const QString& no, const QString& name);
// 窗口状态设置's 确定: the session's window to `state` ("0", "1", "2"); nothing with session state "3".
bool SetServiceWindowState(const QString& state);

class TFrmCKSZ : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCKSZ(QWidget* parent = nullptr);
    TExpandComboBox* EpCmbBoxCK;
    QPushButton *btnOK, *btnCancel;
    void Fill();
    void Confirm();
};

class TFrmCKZTSZ : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCKZTSZ(QWidget* parent = nullptr);
    QButtonGroup* rgZT;
    QRadioButton* rb[3];
    QPushButton *btnOK, *btnCancel;
    void Confirm();
};
