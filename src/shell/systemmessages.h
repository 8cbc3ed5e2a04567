#pragma once
// System messages: the notice board (vw_bm_SystemMessage) shown after login and from the help
// menu, and the prompts (vw_ht_xttsxx) that a periodic check announces in the notification area
// and that are logged in XT_YHXXRZ once the operator has read them.
#include "foundation/db/dbquery.h"

#include <QDate>
#include <QDialog>
#include <QFont>
#include <QString>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLabel;
class QSystemTrayIcon;
class QTextEdit;
class QTimer;
class QToolButton;
class TExpandComboBox;

// After login and after each unlock or user switch: the board when valid messages exist.
void ShowUnreadSystemMessages(const QString& systemCode);
// Starts (or restarts with the current interval) the one prompt check when HT_SFQYXTXXTSGN is "Y".
void StartMessageTimer();
// The check's timer; it lives until the program ends.
QTimer* MessageTimer();
void PollUserMessages();
// The help menu's "消息查询".
void ShowSystemMessageForm();

// The department-match condition on JSKSBH for the bound value :dept.
QString MessageDeptMatchSql(const QString& column = QStringLiteral("JSKSBH"));

// "name,size号[,style]" applied to a font; the defaults "宋体" 11 first.
QFont MessageFontFromText(const QString& fontText);
// A colour in the standard colour-name form ("clBlack", "clRed", "$00BBGGRR"); black when unknown.
QColor MessageColourFromName(const QString& name);

class TFrmXT_Message : public QDialog {
    Q_OBJECT
public:
    explicit TFrmXT_Message(QWidget* parent = nullptr);
    void LoadMessages(const QString& systemCode, bool expired);
    void ApplyFontConfig(QTextEdit* box, const QString& fontText);
    QCheckBox* chkExpired;   // "过期消息"
    QCheckBox* chkDate;      // "分布日期"
    QDateEdit* dtpStart;
    QDateEdit* dtpEnd;
    TExpandComboBox* cmbDept;
    QTextEdit* memMessage;
    int MessageCount() const { return count_; }
private:
    void reload();
    int count_ = 0;
    bool newestFirst_ = false;
    bool formatted_ = false;
    QColor colour_;
};

// The pop-up in the bottom-right corner; hidden between readings.
class TFrmUserMessage : public QWidget {
    Q_OBJECT
public:
    explicit TFrmUserMessage(QWidget* parent = nullptr);
    ~TFrmUserMessage() override;
    DbQuery qryMsg;
    QLabel* lblTitle;
    QLabel* lblSender;
    QLabel* lblMessage;
    QToolButton* ImgNext;
    QToolButton* ImgNextDisable;
    QToolButton* ImgClose;
    int Remaining() const { return remaining_; }
    bool TrayIconOn() const { return trayOn_; }
    void SetTrayIcon(bool on);
    // The tray icon's double-click.
    void TrayDoubleClicked();
    void ReadMsgWriteLog();
    void ReadMessage();
    void WriteMessageLog(const QString& number, const QString& systemCode);
protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
private:
    QSystemTrayIcon* tray_ = nullptr;
    QTimer* blink_ = nullptr;
    int frame_ = 0;
    int remaining_ = 0;
    bool trayOn_ = false;
};
// The pop-up once the first check has made it, else null.
TFrmUserMessage* UserMessageForm();
