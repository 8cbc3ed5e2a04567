/*
 * Prints or previews one registration slip from the shared RegistrationSlipFields, choosing the
 * route by slip type. Types "3" and "9" recompute their fees from the database first, other types
 * go to a site template or to a form that is built, sized, filled and then printed or shown. The
 * window's fields must be filled before any entry point is called, because the routines read them
 * and the recomputations overwrite some. A preview keeps a copy of the fields under its window,
 * which its own print button later looks up by registration number and serial.
 * PrintRegistrationSlip wraps this in the printer switch, gathers failures and finishes with the
 * invoice hand-over.
 */
#include "printing/regslip.h"
#include "printing/invoicingsystem.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/ui/messages.h"
#include "platform/pjdy/pjdy.h"
#include "platform/porttext/porttext.h"
#include "platform/voicecaller/voicecaller.h"
#include "printing/printframe.h"
#include "printing/reportpreview.h"
#include "printing/slipport.h"
#include "printing/templateprint.h"

#include <QHash>
#include <QPointer>

TRegistrationSlipFields RegistrationSlipFields;
int SlipPrintCounter = 1;

namespace {

QString slipPrinterName() { return LoginIniSettings.SlipPrinter; }

// Returns nullopt for text that is no number, so a caller can tell an unreadable value from a real
// 0; surrounding blanks are ignored.
std::optional<double> slipNumber(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// The copies of the slips shown in previews, so each preview's 套打 prints its own slip.
QHash<TFormRpPreview*, TRegistrationSlipFields>& slipPreviewCopies() {
    static QHash<TFormRpPreview*, TRegistrationSlipFields> copies;
    return copies;
}

// The window pointer serves only as a key and is not dereferenced in the handler. The entry goes
// when the window is destroyed, so the table does not grow and a later window at the same address
// cannot meet an old copy.
void keepPreviewCopy(TFormRpPreview* preview, const TRegistrationSlipFields& f) {
    slipPreviewCopies().insert(preview, f);
    QObject::connect(preview, &QObject::destroyed, [preview] { slipPreviewCopies().remove(preview); });
}

// Matches on registration number and serial together, since one registration can be shown with
// different serials. If no open preview matches, the current session fields are used.
TRegistrationSlipFields previewCopyFor(const DirectPrintRequest& r) {
    for (auto it = slipPreviewCopies().cbegin(); it != slipPreviewCopies().cend(); ++it)
        if (it->RegistrationNo == r.documentNo && it->SlipSerial == r.serialText) return *it;
    return RegistrationSlipFields;
}

// Fits the form to the site's paper. The size goes by layout and the margins go by type, so for
// example type "2" takes the configured size but keeps the form's own margins, while type "5" does
// the reverse.
void applySlipPage(ReportForm& form, SlipLayout layout, const QString& type) {
    const SlipPage p = SlipPageSettings();
    if (layout == SlipLayout::Default || layout == SlipLayout::Type2 || layout == SlipLayout::Type4) {
        form.pageWidthMm = p.width;
        form.pageHeightMm = p.height;
    } else if (layout == SlipLayout::Type7) {
        // The defaults are the three-part slip's; the 220 x 152 mm sheet keeps its size unless the
        // site sets the parameters for it.
        if (!GetCS(QStringLiteral("SF_GHDWidth"), QString()).trimmed().isEmpty()) form.pageWidthMm = p.width;
        if (!GetCS(QStringLiteral("SF_GHDHeigh"), QString()).trimmed().isEmpty()) form.pageHeightMm = p.height;
    }
    if (type == QLatin1String("4") || type == QLatin1String("5") || type == QLatin1String("6") ||
        type == QLatin1String("7")) {
        form.marginTopMm = p.top;
        form.marginLeftMm = p.left;
    }
    // Must come after the size and margin changes, as the band fills what they leave: 85.73 high
    // with 10 on top and, say, 5 at the bottom gives 70.73. Oversized margins still leave a band
    // of 10 mm.
    ReportBand& band = form.bands.first();
    band.height = qMax(10.0, form.pageHeightMm - form.marginTopMm - form.marginBottomMm);
}

SlipExtras slipExtras(const TRegistrationSlipFields& f, SlipLayout layout) {
    SlipExtras x;
    // One clock reading serves both texts, so time and date cannot fall on different sides of
    // midnight.
    const QDateTime now = AppClock::now();
    x.HospitalShortName = LoginSession.HospitalShortName;
    x.TimeNow = now.toString(QStringLiteral("hh:mm:ss"));
    x.PrintDate = now.toString(QStringLiteral("yyyy-MM-dd"));
    x.ValidDays = QString::number(LoadedParameters.GHYXTS);
    // The count costs a database query, so it is run for the one layout that gets it here.
    if (layout == SlipLayout::Type7) x.VisitCount = SlipVisitCount(f);
    return x;
}

// The texts go to the library by position, so their order must not change. Room and registration
// class are passed for kind 9 and left empty for other kinds. The counter grows after the call, so
// a caller passing SlipPrintCounter as value hands over the number before the increase: 1 first,
// then 2.
void callSlipLibrary(int kind, const TRegistrationSlipFields& f, const QString& room, int value) {
    const bool k9 = kind == 9;
    pjdy::Print_MZGHD(kind,
                      {f.PatientName, f.SlipSerial, f.OperatorText, f.RegistrationFee, f.ConsultationFee, f.FeeText,
                       f.ClinicName, k9 ? room : QString(), k9 ? f.RegistrationClass : QString(), f.BookletFeeLine,
                       f.DoctorName, f.QueueTime, f.VisitDate, f.RegistrationNo, f.OtherFee},
                      value);
    ++SlipPrintCounter;
}

// The listed types have their own layout or library route and never use the template, whatever the
// parameter says. Another type, such as "1" or blank, uses it when the parameter is 1 or more and
// otherwise falls to the default layout.
bool templateSlip(const QString& type) {
    static const QStringList own = {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                    QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("9")};
    return !own.contains(type) && LoadedParameters.SF_PRINTGHHFZDXZDY >= 1;
}

// The library types are tested first, then the template, and what remains is built as a form. For
// types "3" and "9" the recomputed fees are written into f, so the caller's fields change.
void printSlipDirect(TRegistrationSlipFields& f) {
    const QString type = LoadedParameters.SF_GHDLX0;
    if (type == QLatin1String("9")) {
        const QString room = RecomputeSlipFeesType9(f);
        callSlipLibrary(9, f, room, SlipPrintCounter);
        return;
    }
    if (type == QLatin1String("3")) {
        RecomputeSlipFeesType3(f);
        callSlipLibrary(3, f, QString(), 1);
        return;
    }
    if (templateSlip(type)) {
        // The template reads the session's registration number: a preview's copy lends it its own.
        const TRegistrationSlipFields session = RegistrationSlipFields;
        // When f is the session's own record this assignment changes nothing; for a preview's copy
        // it makes the template read the right registration.
        RegistrationSlipFields.RegistrationNo = f.RegistrationNo;
        try {
            PrintRegistrationSlipTemplate();
        } catch (...) {
            // The session must be put back on this path too, otherwise a failed print from a
            // preview would leave another registration's number in the shared fields.
            RegistrationSlipFields = session;
            throw;
        }
        RegistrationSlipFields = session;
        return;
    }
    const SlipLayout layout = SlipLayoutOf(type, false);
    auto form = MakeSlipForm(layout, false);
    applySlipPage(*form, layout, type);
    FillSlipForm(*form, layout, false, f, slipExtras(f, layout));
    PrintFormDirect(*form);
}

// Works on a local copy, so fee recomputation touches neither the stored preview copy nor the
// session fields. The error is caught outside RunSwitchedDocument, shown to the user and thrown
// on, so the preview that asked also learns of it.
bool slipDirectFromPreview(const DirectPrintRequest& request) {
    TRegistrationSlipFields copy = previewCopyFor(request);
    try {
        RunSwitchedDocument(slipPrinterName(), [&] {
            // Any value other than "N", blank included, selects the port text.
            if (LoadedParameters.SF_PJDKDY != QLatin1String("N")) PrintRegistrationSlipToPort(copy);
            else printSlipDirect(copy);
        });
        return true;
    } catch (const std::exception& e) {
        ShowDetailMessage(QStringLiteral("打印挂号单"), QStringLiteral("挂号单没有打印出来!"), QString::fromUtf8(e.what()));
        throw;
    }
}

}  // namespace

// Each value is judged alone, so one bad text does not discard the others. Sizes must be above 0,
// while a margin of 0 is accepted. "5,125" gives top 5 and left 12, because two characters are
// taken after the comma; without a comma both margins keep their defaults.
SlipPage SlipPageFromTexts(const QString& width, const QString& height, const QString& topLeft) {
    SlipPage p;
    if (const auto w = slipNumber(width); w && *w > 0) p.width = *w;
    if (const auto h = slipNumber(height); h && *h > 0) p.height = *h;
    const qsizetype comma = topLeft.indexOf(u',');
    if (comma >= 0) {
        if (const auto t = slipNumber(topLeft.left(comma)); t && *t >= 0) p.top = *t;
        if (const auto l = slipNumber(topLeft.mid(comma + 1, 2)); l && *l >= 0) p.left = *l;
    }
    return p;
}

// The fallback texts repeat the defaults in SlipPage, so keep the two equal; otherwise an absent
// parameter and an unreadable one would give different pages.
SlipPage SlipPageSettings() {
    return SlipPageFromTexts(GetCS(QStringLiteral("SF_GHDWidth"), QStringLiteral("224.1")),
                             GetCS(QStringLiteral("SF_GHDHeigh"), QStringLiteral("85.73")),
                             GetCS(QStringLiteral("SF_NNGHDTL"), QStringLiteral("10,10")));
}

// Type "2" is the one type whose preview differs from its print. Type "3" would land on Default,
// but both callers send it to the library before asking; "9" reaches this point from the preview
// alone.
SlipLayout SlipLayoutOf(const QString& type, bool preview) {
    if (type == QLatin1String("2")) return preview ? SlipLayout::Default : SlipLayout::Type2;
    if (type == QLatin1String("4")) return SlipLayout::Type4;
    if (type == QLatin1String("5")) return SlipLayout::Type5;
    if (type == QLatin1String("6")) return SlipLayout::Type6;
    if (type == QLatin1String("7")) return SlipLayout::Type7;
    if (type == QLatin1String("9")) return SlipLayout::Type9;
    return SlipLayout::Default;
}

// FeeText is the document's whole total, whereas the separate fees are each line's amount times
// its ZFBL00. The fees therefore need not add up to FeeText.
void RecomputeSlipFeesType3(TRegistrationSlipFields& f) {
    DbQuery q(&dm().DBHis);
    // One read: the registration's current fee document (the latest one when a change made several)
    // with its lines.
    q.SetSql(QStringLiteral("select b.GHRQ00, d.HJJE00 as ZJE000, d.DJH000, y.XMMC00, m.HJJE00, p.XMMC00 as FPXMMC, "
                            "m.ZFBL00 from SF_BRXXB0 b "
                            "left join lateral (select HJJE00, DJH000 from SF_BRFY00 where MZID00 = b.GHID00 "
                            "order by DJH000 desc limit 1) d on true "
                            "left join SF_FYMX00 m on m.DJH000 = d.DJH000 "
                            "left join BM_YYSFXM y on y.SFXMID = m.XMBH00 "
                            "left join BM_FPXM00 p on p.FPXMID = y.MZFPID "
                            "where b.GHH000 = :ghh order by m.XH0000"));
    q.Bind(QStringLiteral("ghh"), f.RegistrationNo);
    q.Open();
    // The date and total repeat on each joined row, so they are taken from the first one before
    // the loop moves on. Without a row the total becomes 0.00.
    const QString day = q.Eof() ? QString() : q.FieldByName(QStringLiteral("GHRQ00")).AsString();
    f.FeeText = Money::fromDbText(q.Eof() ? QString() : q.FieldByName(QStringLiteral("ZJE000")).AsString()).toString(2);
    // YYYYMMDD becomes the three parts with two blanks between them; text of another length leaves
    // the visit date as the window set it.
    if (day.size() == 8) f.VisitDate = day.left(4) + QStringLiteral("  ") + day.mid(4, 2) + QStringLiteral("  ") + day.mid(6, 2);
    // The field may still hold the queue slot's text, which would otherwise print as the booklet
    // fee when there is no booklet line.
    f.BookletFeeLine.clear();
    Money registration, consultation, other;
    for (; !q.Eof(); q.Next()) {
        if (q.FieldByName(QStringLiteral("HJJE00")).IsNull()) continue;  // a document without lines
        const QString item = q.FieldByName(QStringLiteral("XMMC00")).AsString();
        // The line's share is what counts: 20.00 with a ZFBL00 of 0.5 enters its fee as 10.00.
        const QString invoiceItem = q.FieldByName(QStringLiteral("FPXMMC")).AsString();
        const Money amount = Money::fromDbText(q.FieldByName(QStringLiteral("HJJE00")).AsString())
                                 .times(Quantity::parse(q.FieldByName(QStringLiteral("ZFBL00")).AsString()));
        // Each line counts once, the tests in order: booklet, consultation, registration, other.
        if (item.contains(QStringLiteral("病历"))) {
            // The booklet charge gets its own line of text and is not added to any of the three
            // fees, OtherFee included.
            f.BookletFeeLine = QStringLiteral("病历工本费 :") + amount.toString(2) + QStringLiteral("元");
        } else if (invoiceItem.contains(QStringLiteral("诊"))) {
            // Tested before registration, so an item with 号 in its name still counts as
            // consultation when its invoice item contains 诊.
            consultation += amount;
        } else if (invoiceItem.contains(QStringLiteral("挂")) || item.contains(QStringLiteral("号"))) {
            registration += amount;
        } else {
            other += amount;
        }
    }
    f.RegistrationFee = registration.toString(2);
    f.ConsultationFee = consultation.toString(2);
    f.OtherFee = other.toString(2);
}

// Works in two reads: the first finds the room, the receipt number and the receipt's XJJE00, which
// becomes FeeText; the second goes through the lines of the settlements on that receipt.
// BookletFeeLine and VisitDate are left alone here.
QString RecomputeSlipFeesType9(TRegistrationSlipFields& f) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select b.ZSXX00, b.PJH000, r.XJJE00 from SF_BRXXB0 b "
                            "left join SF_PJSYQK r on r.PJH000 = b.PJH000 where b.GHH000 = :ghh"));
    q.Bind(QStringLiteral("ghh"), f.RegistrationNo);
    q.Open();
    QString room, receiptNo;
    Money cash;
    // An unknown registration leaves room and receipt empty and the cash at zero, so the slip gets
    // 0.00 throughout rather than figures from an earlier slip.
    if (!q.Eof()) {
        room = q.FieldByName(QStringLiteral("ZSXX00")).AsString().trimmed();
        receiptNo = q.FieldByName(QStringLiteral("PJH000")).AsString();
        cash = Money::fromDbText(q.FieldByName(QStringLiteral("XJJE00")).AsString());
    }
    f.FeeText = cash.toString(2);
    Money registration, consultation, other;
    // The values needed from the first read are already in locals, because the same query object
    // is now given the second statement.
    if (!receiptNo.isEmpty()) {
        q.SetSql(QStringLiteral("select m.XMMC00, m.XMJE00, m.ZFBL00 from sf_jzmx00 m "
                                "where m.jzdh00 in (select j.jzdh00 from sf_jzb000 j where j.pjh000 = :pjh) "
                                "order by m.jzdh00, m.XH0000"));
        q.Bind(QStringLiteral("pjh"), receiptNo);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString item = q.FieldByName(QStringLiteral("XMMC00")).AsString();
            const Money amount = Money::fromDbText(q.FieldByName(QStringLiteral("XMJE00")).AsString())
                                     .times(Quantity::parse(q.FieldByName(QStringLiteral("ZFBL00")).AsString()));
            // 诊察费 and 诊疗费 alike are the consultation; each line counts once.
            if (item.contains(QStringLiteral("诊"))) consultation += amount;
            else if (item.contains(QStringLiteral("挂")) || item.contains(QStringLiteral("号"))) registration += amount;
            else other += amount;
        }
    }
    f.RegistrationFee = registration.toString(2);
    f.ConsultationFee = consultation.toString(2);
    f.OtherFee = other.toString(2);
    // The brackets belong to the room text, so an empty room gives an empty string rather than
    // "()".
    return room.isEmpty() ? QString() : u'(' + room + u')';
}

// Joins the registration to the rows of its own day and counts those with THBZ00 '1' whose GHID00
// is not above its own. The row itself is included, so with two such earlier rows the result is
// "3". The clinic is matched by its name, so ClinicName must be the name held in BM_BMBM00; an
// unknown registration gives 0.
QString SlipVisitCount(const TRegistrationSlipFields& f) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select count(*) as RC from SF_BRXXB0 a join SF_BRXXB0 r on r.GHH000 = :ghh "
                            "where a.THBZ00 = '1' and a.GHRQ00 = r.GHRQ00 and a.GHID00 <= r.GHID00 "
                            "and a.GHKS00 in (select BMBH00 from BM_BMBM00 where BMMC00 = :clinic)"));
    q.Bind(QStringLiteral("ghh"), f.RegistrationNo);
    q.Bind(QStringLiteral("clinic"), f.ClinicName);
    q.Open();
    return q.Eof() ? QStringLiteral("0") : q.FieldByName(QStringLiteral("RC")).AsString();
}

void PrintRegistrationSlipDirect() { printSlipDirect(RegistrationSlipFields); }

// Types with a library or template route return early, without a preview window or a kept copy of
// their own. The others build the form in its preview variant.
void PreviewRegistrationSlip() {
    TRegistrationSlipFields& f = RegistrationSlipFields;
    const QString type = LoadedParameters.SF_GHDLX0;
    if (type == QLatin1String("3")) {
        RecomputeSlipFeesType3(f);
        // The last value is 0 here, where the direct print passes 1.
        callSlipLibrary(3, f, QString(), 0);
        return;
    }
    if (templateSlip(type)) {
        PrintRegistrationSlipTemplate();
        return;
    }
    SlipExtras extras;
    const SlipLayout layout = SlipLayoutOf(type, true);
    // Has to run before the form is filled and before the copy is kept, since it writes the fees
    // that both take over from f.
    if (layout == SlipLayout::Type9) extras.RoomText = RecomputeSlipFeesType9(f);
    const SlipExtras base = slipExtras(f, layout);
    // Copied field by field so that the room text set just above is not lost.
    extras.HospitalShortName = base.HospitalShortName;
    extras.TimeNow = base.TimeNow;
    extras.PrintDate = base.PrintDate;
    extras.ValidDays = base.ValidDays;
    extras.VisitCount = base.VisitCount;
    auto form = MakeSlipForm(layout, true);
    applySlipPage(*form, layout, type);
    FillSlipForm(*form, layout, true, f, extras);
    RegisterRegistrationSlipPrint();
    // The copy is taken from f after any recomputation. previewCopyFor later compares the same
    // registration number and serial that are handed to the preview here.
    keepPreviewCopy(PreviewFormPages(*form, QStringLiteral("0"), f.RegistrationNo, f.SlipSerial), f);
}

void RegisterRegistrationSlipPrint() { RegisterDirectPrint(QStringLiteral("0"), &slipDirectFromPreview); }


void PrintRegistrationSlip(const QString& registrationNo) {
    SendVoiceShowRequest(VoiceAct::Clear, QStringLiteral(" "));  // clears the customer display
    QString failure;
    RunSwitchedDocument(slipPrinterName(), [&] {
        // Errors are caught inside the callback and kept as text, so the callback returns normally
        // and the message box comes up only after RunSwitchedDocument has finished.
        try {
            if (PreviewFlagSaysPreview(LoadedParameters.MZGHD0)) {
                PreviewRegistrationSlip();
            } else if (LoadedParameters.SF_GHD000_PRINT0 == QLatin1String("0")) {
                if (LoadedParameters.SF_PJDKDY == QLatin1String("N")) PrintRegistrationSlipDirect();
                else ShowInfoBox(QStringLiteral("本系统不支持瑞口打印！"));
            }
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            // An empty text means success further down, so an exception without a message needs a
            // substitute.
            if (failure.isEmpty()) failure = QStringLiteral("未知错误");
        } catch (...) {
            failure = QStringLiteral("未知错误");
        }
    });
    if (!failure.isEmpty()) {
        // The registration is saved; the clerk learns that its slip is not printed and can reprint it.
        ShowDetailMessage(QStringLiteral("打印挂号单"), QStringLiteral("挂号已保存，但挂号单没有打印出来!"), failure);
        return;
    }
    // All three switches must be "Y"; the last one counts as "N" when it is not set.
    if (LoadedParameters.SF_SFQYCZPJKPJK == QLatin1String("Y") && LoadedParameters.SF_QYKPXT == QLatin1String("Y") &&
        GetCS(QStringLiteral("SF_KP_SFZRDYGHFP"), QStringLiteral("N")) == QLatin1String("Y")) {
        try {
            KpTransferRegistrationInvoice(registrationNo);
        } catch (...) {  // the hand-over shows its own messages
        }
    }
}
