/*
 * Checks a rendered report by way of its PDF: external pdfinfo and pdftotext processes read the
 * file back, and their output becomes numbers and page texts. ExpectGoldenPdfText runs that whole
 * path and then compares with a stored text or rewrites it. The other helpers press or list
 * message boxes and unpack reference barcode modules.
 */
#include "printtestutil.h"

#include "foundation/ui/messages.h"
#include "printing/reportlayer.h"

#include <gtest/gtest.h>
#include <zint.h>
#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

// A program that cannot start, or is still running after 60 seconds, gives a null string; ReadPdf
// then ends up with 0 pages and no texts.
QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

PdfFacts ReadPdf(const QString& file) {
    PdfFacts f;
    const QString info = RunTool("pdfinfo", {file});
    f.pages = QRegularExpression(R"(Pages:\s+(\d+))").match(info).captured(1).toInt();
    const auto size = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(info);
    // PDF points are 1/72 inch, so 595.28 pts becomes 210 mm.
    f.widthMm = size.captured(1).toDouble() * 25.4 / 72;
    f.heightMm = size.captured(2).toDouble() * 25.4 / 72;
    f.pageTexts = RunTool("pdftotext", {"-layout", "-enc", "UTF-8", file, "-"}).split(u'\f');
    // pdftotext ends every page with a form feed, so the split leaves an empty piece after the
    // last page.
    if (!f.pageTexts.isEmpty() && f.pageTexts.last().trimmed().isEmpty()) f.pageTexts.removeLast();
    return f;
}

QString LineContaining(const QString& text, const QString& part) {
    for (const QString& l : text.split(u'\n'))
        if (l.contains(part)) return l;
    return QString();
}

void KeepForLooking(const QString& file) {
    const QString dir = qEnvironmentVariable("KAVREL_PRINT_OUT");
    if (dir.isEmpty()) return;
    const QString target = dir + u'/' + file.section(u'/', -1);
    // QFile::copy does not overwrite, so a copy from an earlier run has to go first.
    QFile::remove(target);
    QFile::copy(file, target);
}

void PressYesOnBox(QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    // A failed ASSERT returns from this function, so the null box is not used below.
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::YesRole || box->standardButton(b) == QMessageBox::Yes) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no Yes on " << box->text().toStdString();
}

QStringList ShownBoxes() {
    QStringList out;
    for (const auto& s : DialogHook::shown())
        if (s.kind == QLatin1String("box")) out << s.title + u':' + s.text;
    return out;
}

void ExpectGoldenPdfText(const ReportDocument& doc, const QString& name, const QString& pdf) {
    ASSERT_TRUE(doc.writePdf(pdf));
    KeepForLooking(pdf);
    const PdfFacts facts = ReadPdf(pdf);
    ASSERT_EQ(facts.pages, 1);
    const QString text = facts.pageTexts.value(0);
    const QString dir = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/golden/");
    QFile f(dir + name + QStringLiteral(".txt"));
    // Being set is enough, even to an empty value; nothing is compared in such a run.
    if (qEnvironmentVariableIsSet("KAVREL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(text, QString::fromUtf8(f.readAll())) << name.toStdString();
}

std::vector<bool> ReferenceCode128Modules(const QByteArray& data) {
    zint_symbol* sym = ZBarcode_Create();
    sym->symbology = BARCODE_CODE128;
    ZBarcode_Encode(sym, reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    std::vector<bool> out;
    // Zint packs eight modules to a byte, lowest bit first: module 10 is bit 2 of byte 1.
    for (int c = 0; c < sym->width; ++c) out.push_back((sym->encoded_data[0][c >> 3] >> (c & 7)) & 1);
    ZBarcode_Delete(sym);
    return out;
}
