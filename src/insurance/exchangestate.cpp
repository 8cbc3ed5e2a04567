#include "insurance/exchangestate.h"

#include "insurance/exchangefiles.h"

#include "foundation/loadedparameters.h"
#include "foundation/text/dates.h"
#include "foundation/text/gbk.h"

#include <QSet>
#include <QStringList>

TInsuranceExchangeState InsuranceExchangeState;

namespace {

const QSet<QString>& textKeys() {
    static const QSet<QString> keys = [] {
        const char* const names[] = {
            "success", "error", "cardno", "id0000", "xming0", "xbie00", "brnl00", "csrq00", "dwmc00",
            "icztmc", "gzztmc", "dqmc00", "fzxmc0", "xzqh00", "grsfen", "grsfmc", "sfblwt", "card16",
            "valid0", "bnghyy", "grzhye", "ghksmc", "ghfy00", "ghlsh0", "cxlsh0", "ghrq00", "ghsj00",
            "sfrxm0", "sfrq00", "sfsj00", "cxdjh0", "djlsh0", "mzlsh0", "tjlsh0", "bqbm00", "bqbmmc",
            "cfxms0", "sftsmz", "sftsbz", "sjsfrq", "cxbz00", "dblb00", "dblbmc", "bjjbie", "bntjyy",
            "tjksmc", "cardid", "name", "cardstatus", "ttc", "lockdate", "locktime", "posid", "ctc",
            "balance", "lockmac", "settletype", "tradetype", "unlockdate", "unlocktime", "checkdata",
            "forcemac", "settlecount", "settleamount", "forcecount", "forceamount", "datestamp", "black",
            "datetime"};
        QSet<QString> s;
        for (const char* n : names) s.insert(QLatin1String(n));
        return s;
    }();
    return keys;
}

const QSet<QString>& amountKeys() {
    static const QSet<QString> keys = [] {
        const char* const names[] = {"zhzfe0", "grzfe0", "jjzfe0", "dbzhzf", "dbgrzf", "dbjjzf",
                                     "bjjjzf", "bcbxf0", "sybxzf", "ndtjxe", "bckbcs", "gwybz0",
                                     "fybfy0", "ylzfje", "cfdxje", "sbzfe0", "bjzfe0", "bcsfcs"};
        QSet<QString> s;
        for (const char* n : names) s.insert(QLatin1String(n));
        return s;
    }();
    return keys;
}

// Reply values a reply read leaves alone: the one-card card and the caller's one-card operator.
bool keptAtClear(const QString& key) {
    return key == QLatin1String("cxlsh0") || key == QLatin1String("cardid") ||
           key == QLatin1String("operid") || key == QLatin1String("opername");
}

int extraSlotOf(const QString& key) {
    if (key.isEmpty()) return 0;
    for (int i = 1; i <= 13; ++i)
        if (InsuranceExtraAmountKeys[i] == key) return i;
    return 0;
}

QString shortestAmountText(Money m) {
    QString t = money_detail::unitsText(m.units(), Money::kDecimals);
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t;
}

}  // namespace

// ---- TInsuranceExchangeState

bool TInsuranceExchangeState::isTextKey(const QString& key) { return textKeys().contains(key); }
bool TInsuranceExchangeState::isAmountKey(const QString& key) { return amountKeys().contains(key); }

QString TInsuranceExchangeState::value(const QString& key) const {
    if (isAmountKey(key)) return shortestAmountText(amounts_.value(key));
    if (const int slot = extraSlotOf(key)) return shortestAmountText(extra_[slot]);
    return texts_.value(key);
}

Money TInsuranceExchangeState::amount(const QString& key) const {
    if (isAmountKey(key)) return amounts_.value(key);
    if (const int slot = extraSlotOf(key)) return extra_[slot];
    return Money::parse(texts_.value(key));
}

Money TInsuranceExchangeState::extraAmount(int slot) const {
    return slot >= 1 && slot <= 13 ? extra_[slot] : Money();
}

void TInsuranceExchangeState::setValue(const QString& key, const QString& value) {
    const QString k = key.trimmed();
    const QString v = value.trimmed();
    if (k.isEmpty()) return;
    raw_[k] = v;
    if (isAmountKey(k)) {
        amounts_[k] = Money::parse(v);
    } else if (const int slot = extraSlotOf(k); slot && !isTextKey(k)) {
        extra_[slot] = Money::parse(v);
    } else if (k == QLatin1String("sfsj00")) {
        texts_[k] = v.isEmpty() ? v : CompleteTimeText(v);
    } else {
        texts_[k] = v;
    }
    recut();
}

void TInsuranceExchangeState::recut() {
    const QString dt = texts_.value(QStringLiteral("datetime"));
    oneCardDate_ = dt.left(8);
    oneCardTime_ = dt.mid(8, 8);
}

QString TInsuranceExchangeState::rawText() const {
    QStringList lines;
    for (auto it = raw_.cbegin(); it != raw_.cend(); ++it) lines << it.key() + u'=' + it.value();
    return lines.join(QStringLiteral("\r\n"));
}

void TInsuranceExchangeState::clear() {
    raw_.clear();
    for (const QString& k : textKeys())
        if (!keptAtClear(k)) texts_.remove(k);
    texts_.remove(QStringLiteral("replyunreadable"));  // the mark of the last reply, not a request value
    texts_[QStringLiteral("bjjbie")] = QStringLiteral("04");
    amounts_.clear();
    for (Money& m : extra_) m = Money();
    oneCardDate_.clear();
    oneCardTime_.clear();
}

namespace insurance_files {

QStringList splitLines(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty() && t.endsWith(u'\n')) lines.removeLast();
    return lines;
}

bool isGbkText(const QByteArray& bytes, QString& text) {
    text = gbk::decode(bytes);
    return !text.contains(QChar(QChar::ReplacementCharacter));
}

}  // namespace insurance_files

void FailInsuranceReply(const QString& error) {
    // Marked apart from a refusal of the scheme: an answer that could not be read says nothing.
    InsuranceExchangeState.setValue(QStringLiteral("replyunreadable"), QStringLiteral("1"));
    InsuranceExchangeState.setValue(QStringLiteral("success"), QStringLiteral("FALSE"));
    InsuranceExchangeState.setValue(QStringLiteral("error"), error);
}

void ParseInsuranceReplyLine(const QString& line) {
    TInsuranceExchangeState& s = InsuranceExchangeState;
    const qsizetype eq = line.indexOf(u'=');
    const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
    if (eq >= 0 && (TInsuranceExchangeState::isTextKey(key) || TInsuranceExchangeState::isAmountKey(key) || extraSlotOf(key)))
        s.setValue(key, line.mid(eq + 1));
    // An insured person whose number is the card number (the rural co-operative scheme) gets the
    // ordinary work and card states when the interface names none, whatever line came last.
    if (s.value(QStringLiteral("id0000")) == s.value(QStringLiteral("cardno"))) {
        if (s.value(QStringLiteral("gzztmc")).isEmpty()) s.setValue(QStringLiteral("gzztmc"), QStringLiteral("在职"));
        if (s.value(QStringLiteral("icztmc")).isEmpty()) s.setValue(QStringLiteral("icztmc"), QStringLiteral("有效"));
    }
}

void ClearInsuranceReply() { InsuranceExchangeState.clear(); }

QString ParseInsuranceReply(const QByteArray& bytes, const QString& expectedSection) {
    ClearInsuranceReply();
    QString text;
    if (!insurance_files::isGbkText(bytes, text)) {
        const QString error = QStringLiteral("接口文件编码不对！");
        FailInsuranceReply(error);
        return error;
    }
    const QStringList lines = insurance_files::splitLines(text);
    QString first = lines.value(0);
    if (first.contains(QLatin1String("[sy"))) first.remove(1, 2);
    if (first.trimmed() != expectedSection) {
        const QString error = QStringLiteral("接口文件类型不对！");
        FailInsuranceReply(error);
        return error;
    }
    for (int i = 2; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) break;
        ParseInsuranceReplyLine(lines[i]);
    }
    TInsuranceExchangeState& s = InsuranceExchangeState;
    // A file that ends inside its success line ("success=TR") was cut while being written: it says
    // neither yes nor no, so nothing of it is taken, as with an unreadable file.
    const QString last = lines.value(lines.size() - 1);
    const QString success = s.value(QStringLiteral("success")).trimmed();
    if (!text.endsWith(u'\n') && last.section(u'=', 0, 0).trimmed() == QLatin1String("success") &&
        success.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) != 0 &&
        success.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) != 0) {
        ClearInsuranceReply();
        const QString error = QStringLiteral("接口文件不完整！");
        FailInsuranceReply(error);
        return error;
    }
    if (!s.value(QStringLiteral("id0000")).isEmpty() && s.value(QStringLiteral("cardno")).isEmpty())
        s.setValue(QStringLiteral("cardno"), s.value(QStringLiteral("id0000")));
    return {};
}
