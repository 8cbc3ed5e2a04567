#pragma once
// The account balance the receipts print, by record number.
#include <QString>

QString GetPrepayBalanceByRecordNo(const QString& recordNo);
