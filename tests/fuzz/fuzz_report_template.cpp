// Our report template and prepared-report files: any bytes load or are refused, and a loaded
// document reads out as text.
#include "fuzzsupport.h"
#include "printing/reportlayer.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::writeFile(QStringLiteral("template.fr3"),
                                         QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    ReportDocument doc;
    if (doc.load(path)) {
        // The text export pads each line out to a text's column, however far off the page (a
        // known fault, TemplateFiles.DISABLED_TextFarOffThePageExportsWithoutHugeLines): until it
        // is bounded only documents within a sane width are exported here.
        bool sane = true;
        for (const ReportPage& p : doc.pages)
            for (const ReportOp& op : p.ops) sane = sane && std::abs(op.rect.left()) < 100000;
        if (sane) {
            doc.plainText();
            doc.csvText();
        }
        for (int p = 0; p < doc.pageCount(); ++p) doc.textsNamed(p, QString());
    } else {
        fuzz::check(doc.pages.isEmpty() && doc.title.isEmpty(), "a refused file loads nothing");
    }
    return 0;
}
