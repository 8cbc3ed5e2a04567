#include "shell/mainwindow.h"

#include "foundation/session.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("frmMain"));
    mdi_->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(mdi_);
    setWindowTitle(TitleFor(LoginSession.HospitalShortName));
    auto* who = new QLabel(this);
    who->setObjectName(QStringLiteral("lblSession"));
    who->setText(QStringLiteral("%1  %2").arg(LoginSession.HospitalName, LoginSession.DbHostName));
    statusBar()->addWidget(who);
    resize(1024, 700);
}

QString TfrmMain::TitleFor(const QString& hospitalShortName) {
    return hospitalShortName + QStringLiteral("--") + QCoreApplication::applicationName();
}
