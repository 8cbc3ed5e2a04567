/*
 * Turns the card reader texts of the login settings into CardReaderState, the one shared record of
 * ports, models and card kinds. Each text holds one entry per reader, closed by a semicolon, and
 * the entry's position is the reader's number. LoadCardReaderSettings parses the texts, adjusts
 * them for the combined reader model and then selects the first reader, which copies that reader's
 * values into the current fields.
 */
#include "cards/cardreader.h"

#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/ui/messages.h"

TCardReaderState CardReaderState;

namespace {

// Entries cut at each ";"; text after the last one is ignored.
QStringList cardSettingEntries(const QString& text) {
    // Empty entries are kept so that later ones stay with their reader: "1;;3;" gives "1", "" and
    // "3", while "1;3" gives only "1".
    QStringList out;
    QString cur;
    for (QChar c : text) {
        if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

struct KindRow {
    QString code;
    QString kindClass;
};

// The in-use kinds a list may hold, in SYBZ00 order.
QList<KindRow> inUseIcKinds() {
    DbQuery& q = dm().qryCmd;
    q.Close();
    // Wildcards and magnetic kinds are left out here, so a magnetic kind named in a setting finds
    // no match and is dropped.
    q.SetSql(QStringLiteral(
        "select KLDH00, KLLB00 from IC_KLDM00 where SYBZ00 <> '0' "
        "and KLDH00 not in ('ALL','YY-ALL','YB-ALL','CK','JMCK') order by SYBZ00, KLDH00"));
    q.Open();
    QList<KindRow> rows;
    for (; !q.Eof(); q.Next())
        rows.append({q.FieldByName(QStringLiteral("KLDH00")).AsString().trimmed(),
                     q.FieldByName(QStringLiteral("KLLB00")).AsString().trimmed()});
    q.Close();
    return rows;
}

}  // namespace

bool IsMagneticCardKind(const QString& kind) { return kind == QLatin1String("CK") || kind == QLatin1String("JMCK"); }

bool IsCardKindWildcard(const QString& kind) {
    return kind == QLatin1String("ALL") || kind == QLatin1String("YY-ALL") || kind == QLatin1String("YB-ALL");
}

// For example, "3;x;100;" gives the ports 3, 1, 100 and 0 and a reader count of 3. Entries after
// the fourth are ignored.
std::array<int, 4> ParseComPorts(const QString& text) {
    std::array<int, 4> ports{};
    int n = 0;
    for (const QString& e : cardSettingEntries(text)) {
        if (n == 4) break;
        bool ok = false;
        const int v = e.trimmed().toInt(&ok);
        ports[n++] = ok ? v : 1;
    }
    // The count is a side effect that other code relies on, so parsing a port text changes how
    // many readers are in use.
    CardReaderState.ReaderCount = n;
    return ports;
}

taICKJ ParseReaderModels(const QString& text) {
    taICKJ out;
    int n = 0;
    for (const QString& e : cardSettingEntries(text)) {
        if (n == 4) break;
        out[n++] = e;
    }
    return out;
}

taICKL ParseCardKinds(const QString& text) { return ParseReaderModels(text); }

// With A, B and C in use, "A,B;C;" gives A, B, END for the first reader and C, END for the second;
// readers without a group keep an empty list without END. Duplicates are not removed: "ALL,A;"
// lists A twice.
taaICKL ParseCardKindLists(const QString& text) {
    taaICKL lists;
    const QList<KindRow> kinds = inUseIcKinds();
    const int lastSemicolon = text.lastIndexOf(u';');
    const QString body = lastSemicolon < 0 ? QString() : text.left(lastSemicolon + 1);
    int reader = 0;
    QString entry;
    auto takeEntry = [&]() {
        const QString e = entry.trimmed();
        // Cleared before the early returns, or the text of a skipped entry would run into the next
        // one.
        entry.clear();
        if (e.isEmpty() || reader >= 4) return;
        QStringList& list = lists[reader];
        if (IsCardKindWildcard(e)) {
            for (const KindRow& k : kinds)
                if (e == QLatin1String("ALL") || (e == QLatin1String("YY-ALL") && k.kindClass == QLatin1String("0")) ||
                    (e == QLatin1String("YB-ALL") && k.kindClass == QLatin1String("1")))
                    list << k.code;
            return;
        }
        for (const KindRow& k : kinds)
            if (k.code == e) {
                list << k.code;
                return;
            }
    };
    for (QChar c : body) {
        if (c == u',' || c == u';') {
            takeEntry();
            if (c == u';') {
                // The marker is added even to a group without kinds, so a list holding only END
                // counts as empty in hasKinds.
                if (reader < 4) lists[reader] << kCardKindListEnd;
                ++reader;
            }
        } else {
            entry += c;
        }
    }
    auto hasKinds = [](const QStringList& l) { return l.size() > 1 || (l.size() == 1 && l[0] != kCardKindListEnd); };
    if (!hasKinds(lists[0]) && !hasKinds(lists[1])) ShowWarningBox(QStringLiteral("该ICKL卡类型在数据库中不存在"));
    return lists;
}

void SetTryKinds(const QStringList& kinds) {
    // Emptied first, because a shorter list would otherwise leave kinds of the previous reader
    // behind the marker.
    CardReaderState.TryKinds.fill(QString());
    int n = 0;
    for (const QString& k : kinds) {
        // Stopping at nine keeps the tenth place free: of twelve kinds, the first nine go to 0 to
        // 8 and END to 9.
        if (k == kCardKindListEnd || n == 9) break;
        CardReaderState.TryKinds[n++] = k;
    }
    CardReaderState.TryKinds[n] = kCardKindListEnd;
}

void SelectFirstReader() {
    CardReaderState.CurrentReader = 0;
    CardReaderState.CurrentPort = CardReaderState.Ports[0];
    CardReaderState.CurrentModel = CardReaderState.Models[0];
    SetTryKinds(CardReaderState.KindLists[0]);
}

void LoadCardReaderSettings() {
    TCardReaderState& s = CardReaderState;
    s.Ports = ParseComPorts(LoginIniSettings.CardPorts);
    s.Models = ParseReaderModels(LoginIniSettings.CardReaderModels);
    s.KindLists = ParseCardKindLists(LoginIniSettings.PatientCardKinds);
    s.FirstKinds = ParseCardKinds(LoginIniSettings.PatientCardKinds);
    const QString combined = QStringLiteral("NORVANE-750");
    // The combined model is not kept as the first of several readers. The text in the login
    // settings is changed along with the state so that both agree.
    if (s.ReaderCount > 1 && s.Models[0] == combined) {
        s.Models[0] = QStringLiteral("MW-CPU");
        LoginIniSettings.CardReaderModels = QStringLiteral("MW-CPU;") + s.Models[1].trimmed() + u';';
    }
    // A combined reader reads one kind: the insurance CPU card, unless its list starts with one it reads.
    for (int r = 0; r < 2; ++r) {
        if (s.Models[r] != combined) continue;
        // A missing list yields an empty text and an empty group yields END; both fall to the
        // default kind below.
        QString first = s.KindLists[r].value(0);
        if (first != QLatin1String("YB-FZYB") && first != QLatin1String("YB-CPUK")) first = QStringLiteral("YB-CPUK");
        s.KindLists[r] = QStringList{first, kCardKindListEnd};
    }
    // Comes last because it copies the port, model and kinds, and would otherwise hold values from
    // before the adjustments.
    SelectFirstReader();
}
