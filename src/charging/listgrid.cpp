/*
 * Builds the empty tables of the charging windows and the cells put into them; the caller adds the
 * rows.
 */
#include "charging/listgrid.h"

#include <QHeaderView>
#include <QTableWidget>

QTableWidget* MakeListGrid(QWidget* parent, const char* name, const QStringList& headers) {
    // Starts with no rows and one column per header, so the header list alone fixes the column
    // count.
    auto* g = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

QTableWidgetItem* ListCell(const QString& text, bool amount) {
    auto* i = new QTableWidgetItem(text);
    if (amount) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}
