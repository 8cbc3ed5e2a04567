/*
 * Turns query results into printed pages through a configurable template. The entry points at the
 * end pick a statement, its values and a template number, then go through PrintTemplateQuery or
 * PrintTemplateMasterDetail to RunTemplate, which draws the rows and previews or prints them.
 * ShowTemplatePreview takes another path: it runs no SQL here and leaves the rendering to the
 * window. Callers must set the shared inputs first, namely the loaded parameters, the two reprint
 * flags and the registration number.
 */
#include "printing/templateprint.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

#include <QAction>
#include <QToolButton>

// Set to "Y" before PrintPrepayReceiptTemplate, which puts it back to "N" when it ends, so it
// holds for one receipt. PrepayReprintFlag is not reset here and stays as the caller left it.
QString PrepayReceiptReprintMark = QStringLiteral("N");
QString PrepayReprintFlag = QStringLiteral("N");

namespace {

void ShowModally(TFrm_Tpl_Preview& w) {
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    RunModal(w);
}

// Both preview paths show their window through this pointer, so replacing it changes how each of
// them is displayed. It must not be null.
TemplatePreviewShower g_shower = &ShowModally;

// Text that is no whole number gives 0, as does blank text; " 12 " gives 12.
int TemplateIdOf(const QString& text) {
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    return ok ? id : 0;
}

// The SQL is set before the values are bound, and each map key must be the name of a parameter in
// the statement, without its colon.
void OpenQuery(DbQuery& q, const QString& sql, const QVariantMap& values) {
    q.SetSql(sql);
    for (auto it = values.begin(); it != values.end(); ++it) q.Bind(it.key(), it.value());
    q.Open();
}

// Draws every main row into the window, then previews (mode "0") or prints at once. Errors of the
// SQL pass to the caller; the window and the queries are gone by then.
void RunTemplate(DbQuery& master, DbQuery* detail, const QString& mode, const QString& tempId) {
    TFrm_Tpl_Preview window;
    window.Template.MainData.Fill(master);
    if (detail) window.Template.GridData.Fill(*detail);
    window.LoadTemplate(LoginSession.SystemCode, TemplateIdOf(tempId));  // a missing template prints empty pages
    TPrintTemplate& t = window.Template;
    window.SetPaperSize(t.F_Width, t.F_Height);
    window.BeginDocument();
    t.CallerTexts = QStringList(5, QString());
    // DrawRecord takes both by reference, so the position reached by one row carries over to the
    // next; they must be declared outside the loop.
    int column = 0, row = 0;
    try {
        for (t.MainData.First(); !t.MainData.Eof(); t.MainData.Next()) window.DrawRecord(column, row);
    } catch (...) {
        // Closes the document opened above before the error travels on, so BeginDocument is paired
        // with EndDocument on this path too.
        window.EndDocument();
        throw;
    }
    window.SetCurrentPage(1);
    window.EndDocument();
    if (mode == QLatin1String("0")) {
        g_shower(window);
        return;
    }
    // Tested only after the preview branch: an empty result can still be previewed, but printing
    // at once stops here with a message.
    if (t.MainData.RecordCount() == 0) {  // nothing to put on paper
        ShowCaptionedBox(QStringLiteral("打印"), QStringLiteral("没有需要打印的数据！"), IconWarning);
        return;
    }
    window.PrintPages(1, 0);
}

}  // namespace

// Passing null restores the maximized modal window, which keeps g_shower callable.
void SetTemplatePreviewShower(TemplatePreviewShower shower) { g_shower = shower ? shower : &ShowModally; }

bool ShowTemplatePreview(int tempId) {
    // The inner block destroys the window before a re-query opens the next one, so previews don't
    // pile up; the flag must therefore be read out before the block ends.
    bool again = false;
    {
        TFrm_Tpl_Preview window;
        // Unlike RunTemplate, a failed load ends here with false and no window is shown. After a
        // re-query the result is that of the newest load.
        if (!window.LoadTemplate(LoginSession.SystemCode, tempId)) return false;
        window.TlBtnExport->setVisible(window.Template.F_MENUSHOW == 1);
        window.RenderAll();
        g_shower(window);
        again = window.Refreshed;
    }
    if (again) return ShowTemplatePreview(tempId);  // the re-query asks for the parameters again
    return true;
}

void PrintTemplateQuery(const QString& sql, const QVariantMap& values, const QString& mode, const QString& tempId) {
    DbQuery q(&dm().DBHis);
    OpenQuery(q, sql, values);
    RunTemplate(q, nullptr, mode, tempId);
}

void PrintTemplateMasterDetail(const QString& masterSql, const QVariantMap& masterValues, const QString& detailSql,
                               const QVariantMap& detailValues, const QString& mode, const QString& tempId) {
    DbQuery master(&dm().DBHis), detail(&dm().DBHis);
    OpenQuery(master, masterSql, masterValues);
    // The detail rows are read once; the template's master field picks each master row's rows.
    OpenQuery(detail, detailSql, detailValues);
    RunTemplate(master, &detail, mode, tempId);
}

void PrintOrderTemplateMasterDetail(const QString& masterSql, const QVariantMap& masterValues,
                                    const QString& detailSql, const QVariantMap& detailValues, const QString& mode,
                                    const QString& tempId) {
    PrintTemplateMasterDetail(masterSql, masterValues, detailSql, detailValues, mode, tempId);
}

void PrintRecordFrontPageTemplate(const QString& recordNo) {
    PrintTemplateQuery(QStringLiteral("select * from vw_sf_blsyxx where brblh0 = :brblh0"),
                       {{QStringLiteral("brblh0"), recordNo}}, QStringLiteral("0"),
                       QString::number(LoadedParameters.SF_PRINTBLSYZDY));
}

// The audit mark wins only if both its flag and the parameter are "Y"; otherwise PrepayReprintFlag
// decides, "Y" giving the reprint mark and "N" a single space. Any other value leaves the mark
// null.
void PrintPrepayReceiptTemplate(const QString& documentNo, const QString& mode, const QString& kind) {
    QString mark;
    if (PrepayReceiptReprintMark == QLatin1String("Y") && LoadedParameters.SF_PJJHPJSFYZSFPQF == QLatin1String("Y"))
        mark = QStringLiteral("稽核");
    else if (PrepayReprintFlag == QLatin1String("Y"))
        mark = QStringLiteral("补打:");
    else if (PrepayReprintFlag == QLatin1String("N"))
        mark = QStringLiteral(" ");
    const int id = kind.trimmed() == QLatin1String("0") ? LoadedParameters.SF_PRINTYJJPJZDY
                                                        : LoadedParameters.SF_PRINTYJJPJTKZDY;
    // The destructor runs on a normal return and when the query or drawing throws, so the flag
    // can't leak into the next receipt. The mark has already been chosen by then.
    struct ResetMark {
        ~ResetMark() { PrepayReceiptReprintMark = QStringLiteral("N"); }
    } reset;
    PrintTemplateQuery(QStringLiteral("select a.*, cast(:sfbd00 as varchar) as SFBD00 from VW_SF_BRJFXX a "
                                      "where a.DJH000 = :djh000"),
                       {{QStringLiteral("sfbd00"), mark}, {QStringLiteral("djh000"), documentNo.trimmed().toDouble()}},
                       mode, QString::number(id));
}

// The kind is ignored, so the template is the one PrintPrepayReceiptTemplate uses for kind "0".
void PrintPrepayBalanceTemplate(const QString& documentNo, const QString& mode, const QString& /*kind*/,
                                Money deduction, const QString& deductionSwitch) {
    // With XJJE00 500, ZZJE00 200, a deduction of 150.00 and switch "1", jcje00 reads (￥550.00).
    // Switch "0" or an empty one deducts nothing, and a null amount counts as 0.
    PrintTemplateQuery(
        QStringLiteral(
            "select a.BRID00, a.BRXM00, a.CZYXM0, a.RQNIAN, a.RQYUE0, a.RQRI00, "
            "concat(a.DXJFJE, '(￥', a.JFJE00, ')') as JFJE00, "
            "concat('(￥', coalesce(a.XJJE00, 0) + coalesce(a.ZZJE00, 0) - "
            "case when :kcbz00 <> '0' then cast(:kcje00 as numeric) else 0 end, ')') as jcje00 "
            "from VW_SF_BRJFXX a where a.DJH000 = :djh000"),
        {{QStringLiteral("kcbz00"), deductionSwitch.isEmpty() ? QStringLiteral("0") : deductionSwitch},
         {QStringLiteral("kcje00"), deduction.toString(2)},  // exact decimal text, never a binary float
         {QStringLiteral("djh000"), documentNo.trimmed().toDouble()}},
        mode, QString::number(LoadedParameters.SF_PRINTYJJPJZDY));
}

// The inner join needs the invoice in both sources; if either lacks it there are no rows, and the
// preview still opens.
void PrintCheckupUnitInvoiceTemplate(const QString& invoiceId) {
    PrintTemplateQuery(QStringLiteral("select a.*, b.* from VW_SF_FP0000 a join BM_GHKSTJ b on a.PJH000 = b.ID0000 "
                                      "where b.ID0000 = :id0000"),
                       {{QStringLiteral("id0000"), invoiceId.trimmed().toDouble()}}, QStringLiteral("0"),
                       QString::number(LoadedParameters.SF_PRINTTJDWPJZDY));
}

void PrintRegistrationSlipTemplate() {
    if (LoadedParameters.SF_PRINTGHHFZDXZDY == 0) {
        ShowCaptionedBox(QStringLiteral("模版"), QStringLiteral("没有生成相应的模版"), IconQuestion);
        return;
    }
    // Only "N" gives a preview; every other setting prints at once.
    const QString mode = LoadedParameters.MZGHD0 == QLatin1String("N") ? QStringLiteral("0") : QStringLiteral("1");
    // The pattern test guards the integer cast: unless the first four characters of csrq00 are
    // digits, the age is null. Otherwise it is the difference of calendar years, so 1985 seen in
    // 2024 gives 39 whatever the birthday. GHRQ00 is cut by position, "20240315" into 2024, 03 and
    // 15.
    PrintTemplateQuery(
        QStringLiteral("select a.*, a.XM0000 as brxm00, a.xb0000 as brxb00, "
                       "case when substr(a.csrq00, 1, 4) ~ '^[0-9]{4}$' "
                       "then extract(year from localtimestamp)::integer - substr(a.csrq00, 1, 4)::integer end as BRNL00, "
                       "substr(a.GHRQ00, 1, 4) as GHNIAN, substr(a.GHRQ00, 5, 2) as GHYUE0, "
                       "substr(a.GHRQ00, 7, 2) as GHR000 from VW_SF_BRGH00 a where a.ghh000 = :ghh000"),
        {{QStringLiteral("ghh000"), RegistrationSlipFields.RegistrationNo}}, mode,
        QString::number(LoadedParameters.SF_PRINTGHHFZDXZDY));
}
