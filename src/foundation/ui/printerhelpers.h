#pragma once
// The program's printers. The original switched the Windows default printer in Win.Ini; here the
// program keeps its own current default printer (at start the system's default) and never edits
// a system file. Document printers print on CurrentPrinter(), which follows that choice.
#include <QString>
#include <QStringList>

class QPrinter;

// The printers the program can print on: the system's printers and the simulated PDF printers.
QStringList PrinterNames();
// A simulated printer that writes every job to a PDF file (tests, workstations without devices);
// a name ending in "/" is a folder that gets one file per job. With defaultWhenNone it becomes the
// default (and startup) printer of a workstation that has no default printer.
void AddPdfPrinter(const QString& name, const QString& pdfFile, bool defaultWhenNone = false);
void RemovePdfPrinters();

// The current default printer; empty when the workstation has none.
QString CurrentDefaultPrinterName();
// The printer that was the default when the program started: every document that switches the
// printer puts this one back at its end.
extern QString StartupDefaultPrinter;
// The program's printer object, pointed at the current default printer.
QPrinter& CurrentPrinter();
// Points a printer object at the named printer; false when there is no printer of that name.
bool ConfigurePrinter(QPrinter& printer, const QString& name);

// Makes the named printer the current default when LoadedParameters.SF_SFYDDYJ is on; the name
// counts up to its first "cn". An unknown printer leaves the default as it is. Never fails.
void SetDefaultPrinter(const QString& name);
// Sets the paper of the current printer, in tenths of a millimetre. Without a printer device the
// detail message "获取打印设备时出错!" (titled "打印设置") is shown and nothing is set.
void SetPrinterPaperSize(int width, int length);
