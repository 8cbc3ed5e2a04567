/*
 * Prints a patient's outpatient papers: the record booklet, the numbered treatment sheets of a fee
 * document and the record's front page. Booklet and sheets share one path: a Make function builds
 * a form with placeholder labels, the labels are filled by name, and PreviewFormPages shows the
 * result. The front page instead hands a map of column values to a report template. Reads go
 * through the shared query dm().qryGeneral, so each one closes it before setting new SQL and again
 * when done. Sheet numbers and void records are written in short transactions of their own, in a
 * fixed order: take the number, preview, then record it as void if nothing was printed.
 */
#include "printing/recorddocs.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/reportlayer.h"
#include "printing/reportpreview.h"


namespace {

ReportFontSpec song(double pt) {
    ReportFontSpec f;
    f.family = QStringLiteral("宋体");
    f.pointSize = pt;
    return f;
}

// The height follows from the font's line height, so callers give only position and width. A fixed
// label keeps that width; the others size themselves to their text. The reference returned is
// whatever the band's add gives back.
ReportItem& label(ReportBand& band, const QString& name, double top, double left, double width, const QString& text,
                  const ReportFontSpec& f, bool fixed) {
    ReportItem it = ReportItem::MakeLabel(name, QRectF(left, top, width, ReportLineHeightMm(f)), text, f);
    it.autoSize = !fixed;
    return band.add(it);
}

// The rows of the treatment sheets of one fee document: its own lines and those of the documents
// its pharmacy prescriptions were handed over on.
const char* const kSheetRows =
    "from vw_sf_yyhsxm where brid00 = :brid and (sfdjh0 = :djh or sfdjh0 in"
    " (select fjfdjh from yf_mzcf00 where djh000 = :djh and fjfdjh is not null))";

// Takes the item's number and advances it in one statement on the short connection, so two desks
// never print one number and the charge's own unit is never committed for it.
int takeSheetNumber(const QString& code) {
    int number = 0;
    dm().RunShortTransaction([&](DbQuery& q) {
        // Returns the value from before the increase: a stored 57 becomes 58 and the sheet gets
        // 57. A code without a row updates nothing and yields 0.
        q.SetSql(QStringLiteral("update bm_yyhsxm set xmxlh0 = xmxlh0 + 1 where BH0000 = :code returning xmxlh0 - 1 as N"));
        q.Bind(QStringLiteral("code"), code);
        q.Open();
        number = q.IsEmpty() ? 0 : q.Field(0).AsInteger();
        q.Close();
    });
    return number;
}

// Keeps a trace of a number that was taken but not printed, so the gap in the sequence can be
// explained. Date and time are set by the database, not by this desk's clock, and a row that
// already exists is left as it is without an error.
void recordVoidSheet(const QString& code, int number, qint64 feeDocumentNo) {
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral(
            "insert into SF_ZLDZF0 (BH0000, xmxlh0, DJH000, ZFYY00, CZY000, ZFRQ00, ZFSJ00)"
            " values (:code, :no, :djh, '诊疗单未打印', :czy, to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'HH24:MI:SS'))"
            " on conflict do nothing"));
        q.Bind(QStringLiteral("code"), code);
        q.Bind(QStringLiteral("no"), number);
        q.Bind(QStringLiteral("djh"), feeDocumentNo);
        q.Bind(QStringLiteral("czy"), LoginSession.OperatorId);
        q.ExecSQL();
    });
}

}  // namespace

// Each data label starts with its own name as text, and PrintRecordBooklet does not clear them
// first. A data label added here must also be set there, or its name ends up on the paper.
std::unique_ptr<ReportForm> MakeRecordBookletForm() {
    auto form = std::make_unique<ReportForm>();
    form->title = QStringLiteral("打印门诊病历本");
    form->pageWidthMm = 187.06;
    form->pageHeightMm = 67.73;
    form->printIfEmpty = true;
    ReportBand& band = form->addBand(ReportBand::Title, 40, QStringLiteral("TitleBand1"));
    const ReportFontSpec f = song(9);
    label(band, "qrlb_BRBLH0", 6.9, 5.3, 40, "qrlb_BRBLH0", f, false);
    label(band, "qrlb_XM0000", 6.9, 50.3, 20.6, "qrlb_XM0000", f, true);
    label(band, "qrlb_XB0000", 6.9, 92.9, 8.7, "qrlb_XB0000", f, true);
    label(band, "qrlb_CSRQ00", 6.9, 125.4, 20, "qrlb_CSRQ00", f, false);
    label(band, "QRLabel1", 6.9, 147.6, 9, "婚否:", f, false);
    label(band, "qrlb_FE0000", 6.9, 156.6, 14.6, "qrlb_FE0000", f, true);
    label(band, "qrlb_DH0000", 14.0, 15.1, 40, "qrlb_DH0000", f, false);
    return form;
}

// The 30 mm top margin and the 60 mm band take up 90 of the page's 102 mm, which leaves 12 mm for
// anything added below.
std::unique_ptr<ReportForm> MakeTreatmentSheetForm() {
    auto form = std::make_unique<ReportForm>();
    form->title = QStringLiteral("诊疗单");
    form->pageWidthMm = 75;
    form->pageHeightMm = 102;
    form->marginTopMm = 30;
    form->marginLeftMm = form->marginRightMm = form->marginBottomMm = 0;
    form->printIfEmpty = true;
    ReportBand& band = form->addBand(ReportBand::Title, 60, QStringLiteral("TitleBand1"));
    const double tops[7] = {3.2, 10.3, 17.5, 25.1, 33.1, 40.7, 48.4};
    for (int i = 0; i < 7; ++i) {
        // Gives hsxm01 to hsxm07 from top to bottom. PrintTreatmentSheets fills them by the same
        // numbering, so the count and order of its lines must match the seven tops.
        const QString name = QStringLiteral("hsxm0%1").arg(i + 1);
        label(band, name, tops[i], 14.6, 47.1, name, song(14), true);
    }
    return form;
}

// Reads "top,left" in millimetres: "12.5, 8" gives top 12.5 and left 8. An empty parameter keeps
// the defaults of BookletMargins, while a missing comma or a part that is no number throws.
BookletMargins ParseBookletMargins(const QString& parameter) {
    BookletMargins m;
    const QString s = parameter.trimmed();
    if (s.isEmpty()) return m;
    const qsizetype comma = s.indexOf(u',');
    if (comma < 0) throw std::runtime_error("SF_DYBRXX_TOPLEFT has no comma");
    bool okTop = false, okLeft = false;
    m.top = s.left(comma).trimmed().toDouble(&okTop);
    // Looks at no more than ten characters after the comma. A second comma within them makes the
    // conversion fail, so "12,8,3" is refused.
    m.left = s.mid(comma + 1, 10).trimmed().toDouble(&okLeft);
    if (!okTop || !okLeft) throw std::runtime_error("SF_DYBRXX_TOPLEFT is no number");
    return m;
}

// All six data labels are filled before the layout is adjusted, because the shift depends on how
// wide the birth date turns out. Any exception, a malformed margin parameter included, ends in the
// message box and does not reach the caller.
void PrintRecordBooklet(const QString& name, const QString& sex, const QString& birthDate, const QString& recordNo,
                        const QString& maritalStatus, const QString& phone) {
    try {
        auto form = MakeRecordBookletForm();
        const BookletMargins m = ParseBookletMargins(LoadedParameters.SF_DYBRXX_TOPLEFT);
        form->marginTopMm = m.top;
        form->marginLeftMm = m.left;
        SetDataLabel(*form, QStringLiteral("qrlb_XM0000"), name);
        SetDataLabel(*form, QStringLiteral("qrlb_XB0000"), sex);
        SetDataLabel(*form, QStringLiteral("qrlb_CSRQ00"), birthDate);
        SetDataLabel(*form, QStringLiteral("qrlb_BRBLH0"), recordNo);
        SetDataLabel(*form, QStringLiteral("qrlb_FE0000"), maritalStatus);
        SetDataLabel(*form, QStringLiteral("qrlb_DH0000"), phone);
        // The long date the card windows give ("1980年01月15日") would run into "婚否:": the caption
        // and the marital status make room for it.
        const ReportItem* birth = form->item(QStringLiteral("qrlb_CSRQ00"));
        ReportItem* caption = form->item(QStringLiteral("QRLabel1"));
        // Right edge of the date plus a 1.5 mm gap, measured against the caption's left edge. With
        // the designed positions this is 125.4 + width + 1.5 - 147.6, so a date 30 mm wide gives
        // 9.3 mm and moves the caption to 156.9.
        const double overrun = birth->rect.left() + ReportTextWidthMm(birthDate, birth->font) + 1.5 - caption->rect.left();
        // A short date gives zero or less and leaves the design as it is. Caption and status move
        // by the same distance, which keeps them side by side.
        if (overrun > 0) {
            caption->rect.translate(overrun, 0);
            form->item(QStringLiteral("qrlb_FE0000"))->rect.translate(overrun, 0);
        }
        PreviewFormPages(*form, QStringLiteral("9"), recordNo, QString());
    } catch (...) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("打印门诊病历本操作失败,请稍候再试!"), IconQuestion);
    }
}

// Prints one sheet per item code on the fee document. It does nothing unless the parameter is "Y"
// in either case and the document number is not 0. An exception ends the whole run: later codes
// get no sheet and the caller is not told.
void PrintTreatmentSheets(qint64 feeDocumentNo, qint64 patientId) {
    if (LoadedParameters.SF_SFDYZLD.trimmed().toUpper() != QLatin1String("Y") || feeDocumentNo == 0) return;
    try {
        QStringList codes;
        {
            DbQuery& q = dm().qryGeneral;
            q.Close();
            // One row per code, however many fee lines carry it, ordered by the highest XMID00
            // among them.
            q.SetSql(QStringLiteral("select BH0000, max(xmid00) as XMID00 ") + QString::fromUtf8(kSheetRows) +
                     QStringLiteral(" group by BH0000 order by max(xmid00)"));
            q.Bind(QStringLiteral("brid"), patientId);
            q.Bind(QStringLiteral("djh"), feeDocumentNo);
            q.Open();
            // The codes are copied out first because the loop below reuses the same query object,
            // which would lose this result set.
            for (; !q.Eof(); q.Next()) codes << q.FieldByName(QStringLiteral("BH0000")).AsString();
            q.Close();
        }
        if (codes.isEmpty()) return;
        // Comes after the check for an empty list, so a document without sheets shows no message,
        // and before the first number is taken.
        ShowInfoBox(QStringLiteral("请准备好打印机,放入诊疗单打印!"));
        for (const QString& code : codes) {
            // Skipped before a number is taken, so a blank code uses none up.
            if (code.trimmed().isEmpty()) continue;
            DbQuery& q = dm().qryGeneral;
            q.Close();
            // Lines of the code that agree in item name, patient and registration are added up:
            // 30.00 and 20.00 print as 50.00.
            q.SetSql(QStringLiteral("select hxxmmc, brxm00, ghh000, sum(je0000) as JE0000 ") + QString::fromUtf8(kSheetRows) +
                     QStringLiteral(" and BH0000 = :code group by hxxmmc, brxm00, ghh000"));
            q.Bind(QStringLiteral("brid"), patientId);
            q.Bind(QStringLiteral("djh"), feeDocumentNo);
            q.Bind(QStringLiteral("code"), code);
            q.Open();
            const QString item = q.FieldByName(QStringLiteral("HXXMMC")).AsString();
            const QString patient = q.FieldByName(QStringLiteral("BRXM00")).AsString();
            const QString registration = q.FieldByName(QStringLiteral("GHH000")).AsString();
            const Money amount = Money::fromDbText(q.FieldByName(QStringLiteral("JE0000")).AsString());
            q.Close();
            // Taken before the preview because the sheet shows it. From here on the number is
            // spent, whatever the user does in the preview.
            const int number = takeSheetNumber(code);
            auto form = MakeTreatmentSheetForm();
            ClearDataLabels(*form);
            // The order is the print order: entry 0 goes to hsxm01 and entry 6 to hsxm07.
            const QStringList lines = {QStringLiteral("序列号:") + QString::number(number),
                                       QStringLiteral("日期： ") + AppClock::now().toString(QStringLiteral("yyyy-MM-dd")),
                                       QStringLiteral("挂号号:") + registration,
                                       QStringLiteral("姓名： ") + patient,
                                       QStringLiteral("项目:  ") + item,
                                       QStringLiteral("金额:  ") + amount.toString(2),
                                       QStringLiteral("操作员:") + LoginSession.LoginId};
            for (int i = 0; i < 7; ++i) SetDataLabel(*form, QStringLiteral("hsxm0%1").arg(i + 1), lines[i]);
            // Stays false unless the preview reports a printout, so closing it without printing
            // leads to the void record.
            bool printed = false;
            PreviewFormPages(*form, QStringLiteral("20"), QString::number(feeDocumentNo), QString::number(number), &printed);
            if (!printed) recordVoidSheet(code, number, feeDocumentNo);
        }
    } catch (...) {
        // The charge stands; numbers already taken stay taken.
    }
}

// Passes every column of the view to the template under its column name, so a column added to the
// view reaches the template without a change here. An unknown record number leaves the map empty
// and the template is still run. Unlike the two functions above, this one catches nothing, so a
// database error goes on to the caller.
void PrintRecordFrontPage(const QString& recordNo) {
    QMap<QString, QString> memos;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select * from vw_sf_blsyxx where brblh0 = :lvBRBLH"));
    q.Bind(QStringLiteral("lvBRBLH"), recordNo.trimmed());
    q.Open();
    if (!q.IsEmpty())
        for (int i = 0; i < q.FieldCount(); ++i) memos.insert(q.FieldName(i), q.Field(i).AsString());
    q.Close();
    RunTemplateDocument(QStringLiteral("MZBLSY.fr3"), QStringLiteral("门诊病历首页模板不存在，请和管理员联系！"),
                        LoginIniSettings.InvoicePrinter, LoadedParameters.SF_MZBLDY, memos);
}

ReportDocument RecordFrontPageDefaultTemplate() {
    ReportDocument doc;
    doc.title = QStringLiteral("门诊病历首页");
    ReportPage page;
    page.widthMm = 210;
    page.heightMm = 148;
    auto text = [&](const QString& name, double left, double top, double width, const QString& caption, double pt = 11,
                    bool bold = false) { page.ops << TemplateTextOp(name, QRectF(left, top, width, 7), caption, pt, bold); };
    text(QStringLiteral("Memo1"), 0, 10, 210, QStringLiteral("门诊病历首页"), 16, true);
    // Works on the last op added, so it has to follow the title's text call directly.
    page.ops.last().align = Qt::AlignHCenter | Qt::AlignVCenter;
    const struct {
        const char* caption;
        const char* field;
        double left, top;
    } rows[] = {
        {"病历号:", "BRBLH0", 15, 28},  {"姓名:", "BRXM00", 110, 28},    {"性别:", "BRXB00", 15, 40},
        {"年龄:", "BRNL00", 110, 40},   {"出生日期:", "BRCSRQ", 15, 52}, {"费别:", "FBMC00", 110, 52},
        {"身份证号:", "BRZJBH", 15, 64}, {"电话:", "BRDH00", 110, 64},   {"职业:", "BRZY00", 15, 76},
        {"民族:", "BRMZ00", 110, 76},   {"住址:", "BRJTDZ", 15, 88},     {"最近挂号:", "GHH000", 15, 100},
        {"挂号日期:", "GHRQ00", 110, 100}, {"科室:", "GHKSMC", 15, 112},
    };
    // Memo1 is the title, so the 14 captions become Memo2 to Memo15.
    int n = 2;
    for (const auto& r : rows) {
        text(QStringLiteral("Memo%1").arg(n++), r.left, r.top, 22, QString::fromUtf8(r.caption));
        // The value starts where its 22 mm caption ends. In the left column that is 37 to 107 mm,
        // just short of the right column at 110; there it ends at 202 on a page 210 wide.
        text(QString::fromUtf8(r.field), r.left + 22, r.top, 70, QString());
    }
    doc.pages << page;
    return doc;
}
