#pragma once
// The residents' scheme's bridge library as the program calls it (file libHNBridge.so next to the
// program, or Login.INI [PLATFORM] HNBRIDGE). Loaded at the first call; a missing library or
// function throws EBridgeLibraryError. Texts go in GBK; buffers are read to their first zero byte.
#include "platform/bridgelibrary.h"
#include "platform/hnbridge/hnbridge_api.h"

#include <QString>

BridgeLibrary& HnBridgeLibrary();

namespace hnbridge {
int Initialize(const QString& ip, int port, int sendBufSize, int recvBufSize);
int CreateInstace();
int SetParam(int instance, const QString& name, const QString& value);
int InsertDataSet(int instance);
int InsertRow(int instance);
int SetField(int instance, const QString& name, const QString& value);
int EndRow(int instance, int rowNumber);
int EndDataSet(int instance, const QString& datasetName);
int Run(int instance);
QString GetParam(int instance, const QString& name);
int LocateDataSet(int instance, const QString& datasetName);
int GetRowSize(int instance);
int GetColSize(int instance);
QString GetFieldValue(int instance, const QString& column);
int NextRow(int instance);
QString GetSysMessage(int instance);
int DestroyInstance(int instance);
}  // namespace hnbridge
