// Our report template and prepared-report files: any bytes load or are refused, and a loaded
// document reads out as text.
#include "fuzzsupport.h"
#include "printing/reportlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::writeFile(QStringLiteral("template.fr3"),
                                         QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    ReportDocument doc;
    if (doc.load(path)) {
        doc.plainText();
        doc.csvText();
        for (int p = 0; p < doc.pageCount(); ++p) doc.textsNamed(p, QString());
    } else {
        fuzz::check(doc.pages.isEmpty() && doc.title.isEmpty(), "a refused file loads nothing");
    }
    return 0;
}
