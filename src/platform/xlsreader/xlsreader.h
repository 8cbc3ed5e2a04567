#pragma once
// Excel 97-2003 workbooks (.xls), read-only: a sheet by its name, its first row as the column
// names, every cell as text. Numbers come in their shortest form ("2021001", not "2021001.0"),
// dates as "yyyy-mm-dd". Other formats (.xlsx among them) fail to open.
#include <QList>
#include <QString>
#include <QStringList>

struct TWorkbookSheet {
    QStringList columns;      // the first row, trimmed
    QList<QStringList> rows;  // every further row, as many cells as columns
    int Column(const QString& name) const;  // -1 when there is none (letter case ignored)
};

class TWorkbook {
public:
    TWorkbook() = default;
    ~TWorkbook();
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    // False with `error` set when the file is no readable .xls workbook.
    bool Open(const QString& path, QString& error);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    QStringList SheetNames() const;
    // False with `error` when the workbook has no sheet of that name.
    bool ReadSheet(const QString& name, TWorkbookSheet& sheet, QString& error) const;

private:
    const void* handle_ = nullptr;
};
