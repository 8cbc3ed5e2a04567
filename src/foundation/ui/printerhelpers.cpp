/*
 * Keeps one lazily filled state: the current printer's name, whether the shared QPrinter points at
 * it, and the PDF printers by name. Changes of the current printer pass through SwitchTo, which
 * records the name and reconfigures the shared object if it exists; otherwise CurrentPrinter
 * configures it on creation. ConfigurePrinter does the pointing for both and looks among the PDF
 * printers first.
 */
#include "foundation/ui/printerhelpers.h"

#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

QString StartupDefaultPrinter;

namespace {

struct PrinterState {
    bool started = false;
    QString current;
    bool ready = false;                  // CurrentPrinter() is pointed at an existing printer
    QMap<QString, QString> pdfPrinters;  // name -> output file
};

// The system default is read on first use. A StartupDefaultPrinter that is already set is kept.
PrinterState& State() {
    static PrinterState s;
    if (!s.started) {
        s.started = true;
        s.current = QPrinterInfo::defaultPrinterName();
        if (StartupDefaultPrinter.isEmpty()) StartupDefaultPrinter = s.current;
    }
    return s;
}

QPrinter*& PrinterObject() {
    static QPrinter* printer = nullptr;  // lives until the program ends
    return printer;
}

// The name is recorded even when ConfigurePrinter fails; ready then stays false and
// SetPrinterPaperSize tries again.
void SwitchTo(const QString& name) {
    PrinterState& s = State();
    s.current = name;
    if (QPrinter* p = PrinterObject()) s.ready = ConfigurePrinter(*p, name);
}

}  // namespace

QStringList PrinterNames() {
    QStringList names = QPrinterInfo::availablePrinterNames();
    for (const QString& n : State().pdfPrinters.keys())
        if (!names.contains(n)) names << n;
    return names;
}

void AddPdfPrinter(const QString& name, const QString& pdfFile, bool defaultWhenNone) {
    PrinterState& s = State();
    // Must come before SwitchTo, because ConfigurePrinter finds the name in this map. Adding a
    // name twice replaces its file.
    s.pdfPrinters.insert(name, pdfFile);
    if (defaultWhenNone && s.current.isEmpty()) {
        SwitchTo(name);
        StartupDefaultPrinter = name;
    }
}

void RemovePdfPrinters() {
    PrinterState& s = State();
    // Checked before the map is cleared, since afterwards the current name could no longer be
    // recognised as a PDF printer.
    const bool currentGone = s.pdfPrinters.contains(s.current);
    s.pdfPrinters.clear();
    if (currentGone) SwitchTo(QPrinterInfo::defaultPrinterName());  // back to the system's default
}

QString CurrentDefaultPrinterName() { return State().current; }

QPrinter& CurrentPrinter() {
    QPrinter*& p = PrinterObject();
    if (!p) {
        p = new QPrinter(QPrinter::HighResolution);
        State().ready = ConfigurePrinter(*p, State().current);
    }
    return *p;
}

bool ConfigurePrinter(QPrinter& printer, const QString& name) {
    const PrinterState& s = State();
    if (name.isEmpty()) return false;
    if (s.pdfPrinters.contains(name)) {
        QString file = s.pdfPrinters.value(name);
        if (file.endsWith(u'/')) {
            // a folder: each job gets a file of its own, named by the printer and the time
            if (!QDir().mkpath(file)) return false;
            static int job = 0;
            const QString stem = file + name + QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-hhmmss"));
            // The counter runs on across calls and printers; numbers whose file already exists are
            // skipped, so no earlier output is overwritten.
            do {
                file = stem + QStringLiteral("-%1.pdf").arg(++job);
            } while (QFile::exists(file));
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    }
    if (QPrinterInfo::printerInfo(name).isNull()) return false;
    // The object may have been a PDF printer before; the empty name ends its output to a file.
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    return true;
}

void SetDefaultPrinter(const QString& name) {
    if (LoadedParameters.SF_SFYDDYJ != QLatin1String("Y") || name.trimmed().isEmpty()) return;
    // The search is case-sensitive: "Lasercn2" gives "Laser", while "LaserCN2" stays whole.
    const qsizetype cn = name.indexOf(QLatin1String("cn"));
    const QString printer = cn < 0 ? name : name.left(cn);
    if (PrinterNames().contains(printer)) SwitchTo(printer);
}

void SetPrinterPaperSize(int width, int length) {
    // Fetched first, because creating the object also sets ready.
    QPrinter& printer = CurrentPrinter();
    PrinterState& s = State();
    if (!s.ready) {  // select the printer again: it may have come up since
        if (s.current.isEmpty()) s.current = QPrinterInfo::defaultPrinterName();
        s.ready = ConfigurePrinter(printer, s.current);
    }
    if (!s.ready) {
        ShowDetailMessage(QStringLiteral("打印设置"), QStringLiteral("获取打印设备时出错!"), QString());
        return;
    }
    // Tenths become millimetres: 2100 by 2970 gives 210 by 297. ExactMatch keeps odd form sizes
    // from snapping to a near standard one.
    printer.setPageSize(QPageSize(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter, QString(),
                                  QPageSize::ExactMatch));
}
