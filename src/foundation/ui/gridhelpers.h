#pragma once
// Routines the windows share for their data grids and for the main window. The operation log of a
// charging window's state change is LogWindowStateChange (session.h).
#include <QString>
#include <QStringList>
#include <Qt>

#include <initializer_list>

class QTableWidget;
class QTableWidgetItem;
class QWidget;
class TDBGridEh;
class TGridQuery;

// Stores the grid's column layout (order, visibility, field, caption, width) for the session's
// operator and department, then commits. Database errors propagate after a rollback.
void SaveGridColumns(TDBGridEh* grid, const QString& systemName, const QString& windowName);
// Applies every stored layout of the window (by its component name) to its grids of those names.
void LoadGridColumns(const QString& systemName, QWidget* window);

// The first column of that field name, ignoring case; 0 when there is none.
int FindGridColumnIndex(const TDBGridEh* grid, const QString& fieldName);

// Rebuilds the ORDER BY of the query from the grid's sort markers and reopens it with the same
// bound values; nothing happens while the query is closed or empty. For title clicks.
void ApplyGridSortToQuery(TDBGridEh* grid, TGridQuery* query);
// Replaces the last line of the grid query's text (where those windows keep their ORDER BY) by an
// ORDER BY over the marked columns, or by nothing, and reopens the query.
void ReplaceGridOrderBy(TDBGridEh* grid);

// Sizes the visible columns to the longest of their trimmed title and cell texts.
void AutoFitGridColumns(TDBGridEh* grid);
// Right-aligns the filled cells of those columns of an item grid, so amounts line up by the cent.
void AlignMoneyColumns(QTableWidget* grid, std::initializer_list<int> columns);

// A read-only item list of whole-row selection with those column titles (and widths, when given),
// its last column stretched; and a cell of it, right-aligned for an amount.
QTableWidget* MakeListGrid(QWidget* parent, const char* name, const QStringList& headers,
                           std::initializer_list<int> widths = {});
QTableWidgetItem* MakeListCell(const QString& text, bool amount = false);

// The Tab key of a grid: the current cell moves one column right (left with Shift), wrapping to
// the next (previous) record. The key is always cleared.
void MoveGridCell(QWidget* window, TDBGridEh* grid, int& key, Qt::KeyboardModifiers shift);

// The main window (component name "frmMain"): the hint panel of its status bar (the label
// "StatusBarPanel4"; without it, the status bar's message), and whether an MDI child of that
// component name is open, ignoring case.
void SetMainStatusText(const QString& text);
bool CheckMdiChildOpen(const QString& name);
