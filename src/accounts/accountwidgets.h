#pragma once
// The named controls the account windows build (a control's name is how tests and settings find it).
#include <QLineEdit>
#include <QPushButton>
#include <QString>

inline QLineEdit* AccountEdit(QWidget* parent, const char* name, bool readOnly = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

inline QPushButton* AccountButton(QWidget* parent, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
