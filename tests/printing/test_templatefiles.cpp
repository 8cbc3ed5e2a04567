// The shipped report templates cut short, as a copy broken off or a full disk leaves them: the load
// refuses and the document keeps what it held, so nothing half of a template is printed.
#include "printing/reportlayer.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <limits>

namespace test_templatefiles {

TEST(TemplateFiles, ATemplateCutShortIsRefusedWhole) {
    TempFolder dir;
    const QStringList shipped = QDir(QStringLiteral(KAVREL_SOURCE_TEMPLATES)).entryList({"*.fr3"}, QDir::Files);
    ASSERT_FALSE(shipped.isEmpty());
    for (const QString& name : shipped) {
        SCOPED_TRACE(name.toStdString());
        QFile f(QStringLiteral(KAVREL_SOURCE_TEMPLATES "/") + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        ReportDocument held;
        held.title = "held";
        held.pages << ReportPage{};
        for (const qsizetype cut : {whole.size() / 2, whole.size() - 1, qsizetype(16), qsizetype(1)}) {
            SCOPED_TRACE(cut);
            dir.write("cut.fr3", whole.left(cut));
            ReportDocument doc = held;
            EXPECT_FALSE(doc.load(dir.file("cut.fr3")));
            EXPECT_EQ(doc.title, "held");
            EXPECT_EQ(doc.pageCount(), 1);
            EXPECT_TRUE(doc.pages[0].ops.isEmpty());
        }
        dir.write("whole.fr3", whole);
        ReportDocument doc;
        EXPECT_TRUE(doc.load(dir.file("whole.fr3")));
    }
}

// Found by the fuzz target of the template files (input kept in tests/fuzz/findings): a text item
// placed billions of millimetres to the right, or at no number at all, once made the text export
// pad the line to that column, gigabytes of blanks.
TEST(TemplateFiles, TextFarOffThePageExportsWithoutHugeLines) {
    const QString found = QStringLiteral(KAVREL_SOURCE_TEMPLATES "/../tests/fuzz/findings/report_template-oom.fr3");
    ReportDocument doc;
    ASSERT_TRUE(doc.load(found));
    EXPECT_LT(doc.plainText().size(), 1000000);
    EXPECT_LT(doc.csvText().size(), 1000000);

    ReportDocument far;
    far.pages << ReportPage{};
    for (const double left : {4.0e9, -4.0e9, std::numeric_limits<double>::quiet_NaN(), 25.4}) {
        ReportOp op;
        op.text = "far";
        op.rect = QRectF(left, 10, 20, 5);
        far.pages[0].ops << op;
    }
    // sorted by place: the one far left and the one at no number stand at the edge, the one an
    // inch in at its tenth column, the one far right at the thousandth
    const QString line = QStringLiteral("far far   far");
    EXPECT_EQ(far.plainText(), line + QString(1000 - line.size(), u' ') + QStringLiteral("far"));
}

}  // namespace test_templatefiles
