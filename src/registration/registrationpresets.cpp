/*
 * Works out a registration's waiting time and queue label from its stored texts. GetQueueSlotText
 * reads one registration through the shared QueryTEMP and hands the raw texts to QueueSlotFrom,
 * which builds the label with GetSessionName and GbkByteRange. The time is returned, while the
 * label goes into the global RegistrationSlipFields, so a caller that resets that structure must
 * do so before the call.
 */
#include "registration/registrationpresets.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/text/gbk.h"
#include "printing/regslipfields.h"

QString GetSessionName(const QString& hhmm) {
    static const struct {
        const char *from, *to, *name;
    } sessions[] = {{"07:00", "12:00", "上午"}, {"12:00", "14:30", "午间"}, {"14:30", "17:30", "下午"}, {"17:30", "21:00", "夜诊"}};
    const QString t = hhmm.trimmed();
    // Plain text comparison, lower bound included and upper excluded: "12:00" gives 午间 and "21:00"
    // gives nothing. Hours need two digits, as "9:30" sorts after the last bound and matches no
    // session.
    for (const auto& s : sessions)
        if (t >= QLatin1String(s.from) && t < QLatin1String(s.to)) return QString::fromUtf8(s.name);
    return {};
}

QString GbkByteRange(const QString& text, int first, int last) {
    QString out;
    int at = 0;  // bytes before the character
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, len);
        const int bytes = gbk::byteLength(ch);
        // With bounds 3 and 7, a two-byte character starting at byte 2 fails the first test and
        // one starting at byte 7 fails the second.
        if (at + 1 >= first && at + bytes <= last) out += ch;
        at += bytes;
        i += len;
    }
    return out;
}

TQueueSlot QueueSlotFrom(const QString& hzsjd0, const QString& hzlb00, const QString& ghlb00, const QString& ghsj00,
                         const QString& hzxhmc, const QString& slipKind) {
    TQueueSlot r;
    const QString slot = hzsjd0.trimmed();
    const QString mark = hzlb00.trimmed() == QLatin1String("2") ? QStringLiteral("优") : QString();
    const QString number = GbkByteRange(hzxhmc.trimmed(), 3, 7);
    if (!slot.isEmpty()) {
        r.timeText = slot.mid(8, 5) + QStringLiteral("至") + slot.mid(25, 5);
        r.queueText = QStringLiteral("(") + GetSessionName(slot.mid(8, 5)) + mark + number + QStringLiteral(")");
    } else if (slipKind.trimmed() == QLatin1String("9") &&
               (ghlb00.trimmed() == QLatin1String("11") || ghlb00.trimmed() == QLatin1String("60008"))) {
        r.queueText = QStringLiteral("(") + GetSessionName(ghsj00.trimmed().left(5)) + mark + number + QStringLiteral(")");
    }
    return r;
}

QString GetQueueSlotText(const QString& registrationNo) {
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select b.HZSJD0, b.HZLB00, b.GHLB00, b.GHSJ00, h.HZXHMC from SF_BRXXB0 b "
                            "left join SF_HZBR00 h on h.GHH000 = b.GHH000 where b.GHH000 = :ghh"));
    q.Bind("ghh", registrationNo.trimmed());
    q.Open();
    TQueueSlot slot;
    if (!q.IsEmpty()) {
        auto f = [&](const char* n) { return q.FieldByName(QLatin1String(n)).AsString(); };
        slot = QueueSlotFrom(f("HZSJD0"), f("HZLB00"), f("GHLB00"), f("GHSJ00"), f("HZXHMC"), LoadedParameters.SF_GHDLX0);
    }
    q.Close();
    // Also runs when no row was found, so the label of an earlier registration is overwritten with
    // an empty one.
    RegistrationSlipFields.BookletFeeLine = slot.queueText;
    return slot.timeText;
}
