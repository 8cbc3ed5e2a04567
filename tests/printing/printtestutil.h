#pragma once
// What a printed PDF holds, read back with the poppler tools the way a person would check it.
#include <QString>
#include <QStringList>
#include <vector>

struct PdfFacts {
    int pages = 0;
    double widthMm = 0, heightMm = 0;  // of the first page
    QStringList pageTexts;             // pdftotext -layout, one text per page
};

PdfFacts ReadPdf(const QString& file);
// The first line of `text` that contains `part`, empty when none.
QString LineContaining(const QString& text, const QString& part);
// With KAVREL_PRINT_OUT set to a folder, copies the file there to be looked at.
void KeepForLooking(const QString& file);
class ReportDocument;
// The modules of a Code 128 symbol as the reference encoder (libzint) makes them.
std::vector<bool> ReferenceCode128Modules(const QByteArray& data);
// The first page's text of a rendered document as pdftotext lays it out (written to `pdfFile`),
// compared with golden/<name>.txt; KAVREL_UPDATE_GOLDEN writes the file instead.
void ExpectGoldenPdfText(const ReportDocument& doc, const QString& name, const QString& pdfFile);
// The message boxes the answering hook recorded, as "caption:text".
QStringList ShownBoxes();

class QWidget;
// A dialog driver that presses Yes on the question box it is given (a driven question is a real box).
void PressYesOnBox(QWidget* dialog);
