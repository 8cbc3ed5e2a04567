#pragma once
// The external invoicing system: connecting with the operator's invoicing account, the current
// ticket number, handing a settlement's or a registration's invoice over for issue, voiding issued
// tickets and the transfer log. Callers test themselves whether the system is on for the operator
// (InvoicingSystemEnabled); these operations do not repeat the test. Failures are shown in boxes,
// never thrown.
#include <QString>

// SF_SFQYCZPJKPJK and the operator's SF_QYKPXT both "Y".
bool InvoicingSystemEnabled();

// 1 connected, 0 not. Connects with the operator's active invoicing account (BM_KPYHDY by login
// id) when SF_KP_LJDLKPXTFS is 0, else without credentials. An operator without an account is not
// connected (box); a failure of the library shows "连接开票系统发生错误".
int KpConnect();
// The invoicing system's card number; empty on error (relies on an earlier KpConnect).
QString KpGetCardNo();
// The current ticket number of a ticket type; empty, with a box, on error.
QString KpGetCurrentTicketNo(const QString& ticketType);
// Connects and returns the status text a window appends to its caption: mode 0 the state, mode 1
// also the current ticket number of the outpatient ticket type, any other mode also the card number.
QString KpConnectAndDescribe(int mode);
// Closes the connection when the library was used in this run; every error is ignored (the main
// window at set-up and close).
void KpDisconnect();

// The identifier of the credential texts in which BM_KPYHDY keeps the accounts' passwords.
QString KpAccountCredentialId();

// "票据类型=" type "|票据号=" the number as 8 digits.
QString KpTicketText(const QString& ticketType, const QString& ticketNo);
// A shorter text gets "0"s in front up to the width; a longer one keeps its last `width` characters.
QString ZeroPadLeft(const QString& text, int width);

// The tagged invoice text of a settlement: header, items and fee list, every field "key=value" and
// a TAB; empty (with a box) when the settlement or its items are not found.
QString KpBuildInvoiceText(qint64 settlementNo);
// The invoice text of a registration.
QString KpBuildRegistrationInvoiceText(const QString& registrationNo);

// The transfer log, each row a short unit of its own: a row is written before the library is
// called (as failed, "正在转入" / "正在作废") and completed with the outcome, so a crash or a
// time-out leaves a failed row for the re-transfer window. KpBeginTransferLog refuses (0 and
// `refusal`) a hand-over of a settlement that still has a live ticket, one being handed over on
// another desk, or whose last void failed.
qint64 KpBeginTransferLog(const QString& ticketType, const QString& ticketNo, const QString& state, qint64 settlementNo,
                          const QString& registrationNo, QString* refusal = nullptr);
void KpFinishTransferLog(qint64 logId, bool succeeded, const QString& reply);
// Stores the issued ticket number on the settlement's receipt-use rows (a short unit).
void KpSetTicketSerial(const QString& ticketNo, qint64 settlementNo);

// Hands a settlement's invoice over for issue (relies on an earlier KpConnect).
void KpTransferInvoice(const QString& ticketType, const QString& ticketNo, int printMode, qint64 settlementNo);
// Voids an issued ticket; true when voided or when voiding is switched off (SF_KP_CXZRSFZFYFP "N").
bool KpVoidInvoice(const QString& ticketType, const QString& ticketNo, qint64 settlementNo);
// Hands a registration's invoice over for issue (connects itself); logged under the registration
// number, no settlement.
void KpTransferRegistrationInvoice(const QString& registrationNo);
