#pragma once
// 核算项目次序设置: an administrator puts the accounting items in the order the statistics lay
// out their columns, and saves it.
#include "foundation/ui/basewindows.h"

#include <QList>
#include <QString>

class QListWidget;
class QPushButton;

// The list as the window moves it: entries (shown text and code) and the selected places.
class TAccountingOrderList {
public:
    struct Entry {
        QString text, code;
        bool selected = false;
    };
    QList<Entry> Entries;

    void MoveUp();      // each selected entry, top down, one place up (not past the first)
    void MoveDown();    // each selected entry, bottom up, one place down (not past the last)
    void MoveToTop();   // together, by the topmost one's distance from the top
    void MoveToBottom();
    void DropOn(int target);  // each selected entry, from the last to the first, to place `target`
    QStringList Codes() const;
};

class TFormZYSF_SetParams : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TFormZYSF_SetParams(QWidget* parent = nullptr);

    TAccountingOrderList Order;
    QListWidget *ListBox1 = nullptr, *ListBox2 = nullptr, *ListBox3 = nullptr, *ListBox4 = nullptr;
    QPushButton *btnUp, *btnDown, *btnTop, *btnBottom, *btnOK, *btnCancel;
    QPushButton *btnAdd, *btnAddAll, *btnDelete, *btnDeleteAll;

    // Reads BM_PARAMS (rebuilt first when out of step) in its saved order.
    void Load();
    // 确定(&Q): the order saved as one unit; the window closes when it is saved.
    bool SaveOrder();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Apply(void (TAccountingOrderList::*move)());
    void TakeSelection();
    void Show();
    bool loaded_ = false;
};
