/*
 * Turns sheets of an .xls workbook into lists of text through the FreeXL library. Open keeps one
 * workbook handle that the other methods share until Close, the destructor or the next Open
 * releases it. ReadSheet looks the name up in the list of SheetNames, makes that sheet the active
 * one of the handle and fetches it cell by cell, with the first row going to the column names.
 */
#include "platform/xlsreader/xlsreader.h"

#include <freexl.h>

#include <QFile>

namespace {
QString cellText(const FreeXL_CellValue& v) {
    switch (v.type) {
        case FREEXL_CELL_INT: return QString::number(v.value.int_value);
        // Fifteen significant digits hide binary noise (0.1 + 0.2 reads 0.3) and 'g' drops
        // trailing zeros; from 1e15 on the text has an exponent.
        case FREEXL_CELL_DOUBLE: return QString::number(v.value.double_value, 'g', 15);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return QString::fromUtf8(v.value.text_value);
        default: return {};
    }
}
}  // namespace

int TWorkbookSheet::Column(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TWorkbook::~TWorkbook() { Close(); }

bool TWorkbook::Open(const QString& path, QString& error) {
    // The previous workbook is given up even when the new one then fails to open.
    Close();
    const QByteArray name = QFile::encodeName(path);
    const void* h = nullptr;
    const int rc = freexl_open(name.constData(), &h);
    if (rc != FREEXL_OK) {
        if (h) freexl_close(h);
        error = QStringLiteral("无法打开工作簿“%1”(错误 %2)").arg(path).arg(rc);
        return false;
    }
    handle_ = h;
    return true;
}

void TWorkbook::Close() {
    if (handle_) freexl_close(handle_);
    handle_ = nullptr;
}

QStringList TWorkbook::SheetNames() const {
    QStringList out;
    unsigned int count = 0;
    if (!handle_ || freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return out;
    for (unsigned short i = 0; i < count; ++i) {
        const char* n = nullptr;
        if (freexl_get_worksheet_name(handle_, i, &n) == FREEXL_OK && n) out << QString::fromUtf8(n);
    }
    return out;
}

bool TWorkbook::ReadSheet(const QString& name, TWorkbookSheet& sheet, QString& error) const {
    sheet = {};
    // Without an open workbook the list is empty, so that case ends here too. The name must match
    // exactly, letter case included.
    const qsizetype index = SheetNames().indexOf(name);
    if (index < 0) {
        error = QStringLiteral("工作簿中没有工作表“%1”").arg(name);
        return false;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle_, &rows, &cols) != FREEXL_OK) {
        error = QStringLiteral("无法读取工作表“%1”").arg(name);
        return false;
    }
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList line;
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            // A cell that cannot be read becomes an empty text, so later cells keep their column.
            line << (freexl_get_cell_value(handle_, r, c, &v) == FREEXL_OK ? cellText(v) : QString());
        }
        if (r == 0) {
            for (QString& t : line) t = t.trimmed();
            sheet.columns = line;
        } else {
            sheet.rows << line;
        }
    }
    return true;
}
