#pragma once
// The main window: an MDI frame whose children are the business windows.
#include <QMainWindow>

class QMdiArea;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return mdi_; }
    // The hospital's short name, "--" and the product name.
    static QString TitleFor(const QString& hospitalShortName);

private:
    QMdiArea* mdi_;
};
