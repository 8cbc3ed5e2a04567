#pragma once
/* The district residents' scheme's bridge library: our own C interface of it. Texts are
 * zero-terminated GBK byte strings; every output buffer is the caller's, HNBRIDGE_BUFFER_SIZE
 * bytes, and the library writes at most `size` bytes into it.
 *
 *   int Initialize(ip, port, sendBufSize, recvBufSize)   greater than 0: initialised
 *   int CreateInstace(void)                              an instance handle; less than 1: failure
 *   int SetParam(h, name, value)                         negative: refused
 *   int InsertDataSet(h)                                 opens the input dataset
 *   int InsertRow(h)                                     opens a row of it
 *   int SetField(h, name, value)                         negative: refused
 *   int EndRow(h, rowNumber)                             rows from 1; negative: refused
 *   int EndDataSet(h, datasetName)                       negative: refused
 *   int Run(h)                                           1: the function ran
 *   int GetParam(h, name, buf, size)                     a returned value ("FHZ", "MSG", ...)
 *   int LocateDataSet(h, datasetName)                    makes a result dataset current
 *   int GetRowSize(h)                                    rows of the current dataset
 *   int GetColSize(h)                                    columns of the current row
 *   int GetFieldValue(h, column, buf, size)              a cell of the current row
 *   int NextRow(h)                                       moves to the next row
 *   int GetSysMessage(h, buf, size)                      the library's last message
 *   int DestroyInstance(h)                               1: destroyed
 *
 * The function number travels as parameter "FN"; "FN" 1 is the login.
 */

#ifdef __cplusplus
extern "C" {
#endif

#define HNBRIDGE_BUFFER_SIZE 1024

typedef int (*HnBridge_Initialize_Fn)(const char* ip, int port, int sendBufSize, int recvBufSize);
typedef int (*HnBridge_CreateInstace_Fn)(void);
typedef int (*HnBridge_SetParam_Fn)(int instance, const char* name, const char* value);
typedef int (*HnBridge_InsertDataSet_Fn)(int instance);
typedef int (*HnBridge_InsertRow_Fn)(int instance);
typedef int (*HnBridge_SetField_Fn)(int instance, const char* name, const char* value);
typedef int (*HnBridge_EndRow_Fn)(int instance, int rowNumber);
typedef int (*HnBridge_EndDataSet_Fn)(int instance, const char* datasetName);
typedef int (*HnBridge_Run_Fn)(int instance);
typedef int (*HnBridge_GetParam_Fn)(int instance, const char* name, char* buf, int size);
typedef int (*HnBridge_LocateDataSet_Fn)(int instance, const char* datasetName);
typedef int (*HnBridge_GetRowSize_Fn)(int instance);
typedef int (*HnBridge_GetColSize_Fn)(int instance);
typedef int (*HnBridge_GetFieldValue_Fn)(int instance, const char* column, char* buf, int size);
typedef int (*HnBridge_NextRow_Fn)(int instance);
typedef int (*HnBridge_GetSysMessage_Fn)(int instance, char* buf, int size);
typedef int (*HnBridge_DestroyInstance_Fn)(int instance);

#ifdef __cplusplus
}
#endif
