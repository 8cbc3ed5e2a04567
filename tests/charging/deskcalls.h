#pragma once
// What several test programs send the desk's server entries: a typed charge line as the fee grid
// gives it, the payment dialog's confirmation, and the registration window's save with its inputs
// in the window's order.
#include "charging/feecharge.h"
#include "foundation/db/storedproc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QVariantList>
#include <iterator>

namespace testdb {

// One typed line of the demo's chest X-ray (item 1001) at `price`, `quantity` times, all self-paid.
inline TChargeRow TypedChargeRow(const QString& price, int quantity) {
    TChargeRow x;
    x.itemId = QStringLiteral("1001");
    x.name = QStringLiteral("胸部正位片");
    x.unit = QStringLiteral("次");
    x.price = price;
    x.quantity = QString::number(quantity);
    x.amount = x.cash = Money::parse(price) * quantity;
    x.dept = x.orderDept = QStringLiteral("2001");
    x.doctor = x.orderDoctor = QStringLiteral("201");
    x.ratio = QStringLiteral("1");
    return x;
}

// One line of the payment dialog: the method's name, the amount in yuan, the bank card's number.
struct PaymentLine {
    QString method;
    Money amount;
    QString card;
};

// SP_SF_BRZFMX_ALL as the payment dialog confirms payment document `docNo`: its lines in yuan, no
// change, no rounding.
inline StoredProc PaymentConfirmCall(qint64 docNo, qint64 operatorId, const QString& operatorName,
                                     const QList<PaymentLine>& lines) {
    QJsonArray rows;
    for (const PaymentLine& l : lines)
        rows.append(QJsonObject{{"zfje", l.amount.toDbText()}, {"wbhlmc", QStringLiteral("人民币")}, {"wbje", l.amount.toDbText()},
                                {"zffsmc", l.method}, {"yhkh", l.card}});
    StoredProc p(QStringLiteral("SP_SF_BRZFMX_ALL"));
    p.In("AD_DJH000", docNo)
        .In("AD_CZY000", operatorId)
        .In("AS_CZYXM0", operatorName)
        .In("AS_ROWS", QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)))
        .In("AS_ZHHBMC", QStringLiteral("人民币"))
        .In("AS_ZHHBJE", QStringLiteral("0"))
        .In("AD_SSWRJE", QStringLiteral("0"))
        .In("AD_TKBZ00", 0)
        .Messages()
        .Out("AS_YSJL00");
    return p;
}

// SP_SF_BRGHXX as the registration window calls it: `in` holds its 43 inputs in the window's order
// (as_YBGHH0 … as_jzsj00); the number comes back in as_GHH000, the documents in the outputs.
inline StoredProc RegistrationSaveCall(const QVariantList& in) {
    static const char* const names[] = {
        "as_YBGHH0", "as_ZPZH00", "as_YBID00", "as_YBKH00", "as_BRBLH0", "as_GHLBMC", "ad_BRID00", "as_SFCZ00",
        "as_XM0000", "as_XB0000", "as_CSRQ00", "as_FBMC00", "as_BRDH00", "as_BRHYZK", "as_GFZH00", "ad_GHY000",
        "as_GHYXM0", "ad_CZYKS0", "ad_GHKS00", "ad_JZYS00", "as_JZYSXM", "ad_GHHBID", "AS_CZBZ00", "ad_GHF000",
        "as_YJJXH0", "ad_GRZHZF", "ad_TCJJZF", "ad_ZFJE00", "as_GHRQ00", "as_SFYYGH", "as_GHXZQK", "as_SFSBLF",
        "as_BRZY00", "as_BRMZ00", "as_BRZJLX", "as_BRZJBH", "as_TYDWMC", "as_BRJTDZ", "as_SFNLYD", "as_HZLB00",
        "as_ICKH00", "as_FPXH00", "as_jzsj00"};
    StoredProc p(QStringLiteral("SP_SF_BRGHXX"));
    for (qsizetype i = 0; i < in.size() && i < qsizetype(std::size(names)); ++i) p.In(names[i], in[i]);
    p.InOut("as_GHH000", QString()).In("AS_YBZHYE", 0).In("ad_jjdjh0", 0).In("as_HZXH00", 0);
    p.Out("ad_FJJZDH").Out("ad_ZFDJH0").Out("ad_TJDJH0").Out("ad_GRDJH0").Out("ad_SBZHDH").Out("ad_SBTJDH").Messages();
    return p;
}

}  // namespace testdb
