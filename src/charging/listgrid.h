#pragma once
// The read-only lists of the charging windows: whole rows chosen one at a time, no row numbers,
// the last column taking the width that is left.
#include <QStringList>

class QTableWidget;
class QTableWidgetItem;
class QWidget;

QTableWidget* MakeListGrid(QWidget* parent, const char* name, const QStringList& headers);
// A cell of such a list; amounts are right-aligned.
QTableWidgetItem* ListCell(const QString& text, bool amount = false);
