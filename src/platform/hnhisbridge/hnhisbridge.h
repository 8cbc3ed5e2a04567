#pragma once
// The employee scheme's bridge library as the program calls it (file libHNHISBridge.so next to the
// program, or Login.INI [PLATFORM] HNHISBRIDGE). Loaded at the first call; a missing library or
// function throws EBridgeLibraryError. Texts go in GBK; buffers are read to their first zero byte.
#include "platform/bridgelibrary.h"
#include "platform/hnhisbridge/hnhisbridge_api.h"

#include <QList>
#include <QPair>
#include <QString>

BridgeLibrary& HnHisBridgeLibrary();

namespace hnhis {
struct Field {
    int row = 0;
    QString name, value;
};

int Initialize(const QString& ip, int port, const QString& user, const QString& password);
int Release();
int CreateInstace();
// `last` and `count` must lie within the list (std::invalid_argument otherwise).
int PutParam(int instance, const QList<QPair<QString, QString>>& params, int last, int count);
int PutRow(int instance, const QString& table, const QList<Field>& fields, int last, int count);
int RunInstance(int instance);
QString GetParam(int instance, const QString& name);
int GetRowSize(int instance, const QString& dataset);
QString GetColData(int instance, const QString& dataset, int row, const QString& column);
QString GetSysMessage(int instance);
int DestroyInstance(int instance);
}  // namespace hnhis
