#pragma once
/* The district employee scheme's bridge library: our own C interface of it. Texts are
 * zero-terminated GBK byte strings; every output buffer is the caller's, HNHIS_BUFFER_SIZE bytes,
 * and the library writes at most that many bytes into it.
 *
 *   int Initialize(ip, port, user, password)          greater than 0: initialised
 *   int Release(void)                                 1: released
 *   int CreateInstace(void)                           an instance handle; less than 1: failure
 *   int PutParam(h, params, lastIndex, count)         1: the first `count` parameters taken
 *   int PutRow(h, table, fields, lastIndex, count)    1: one row of `count` fields taken
 *   int RunInstance(h)                                1: the function ran
 *   int GetParam(h, name, buf, size)                  the value text in buf
 *   int GetRowSize(h, dataset)                        rows of a result dataset
 *   int GetColData(h, dataset, row, column, buf)      the cell text (rows from 1); buf is
 *                                                     HNHIS_BUFFER_SIZE bytes
 *   int GetSysMessage(h, buf, size)                   the library's last message
 *   int DestroyInstance(h)                            1: destroyed
 *
 * The function number travels as the value of parameter 0 ("FUNCNO"). `lastIndex` is the index of
 * the last entry of the array; the library reads no entry beyond it.
 */

#ifdef __cplusplus
extern "C" {
#endif

#define HNHIS_BUFFER_SIZE 1024

typedef struct {
    const char* Name;
    const char* Value;
} HNHIS_PARAM;

typedef struct {
    int Row;
    const char* Name;
    const char* Value;
} HNHIS_FIELD;

typedef int (*HnHis_Initialize_Fn)(const char* ip, int port, const char* user, const char* password);
typedef int (*HnHis_Release_Fn)(void);
typedef int (*HnHis_CreateInstace_Fn)(void);
typedef int (*HnHis_PutParam_Fn)(int instance, const HNHIS_PARAM* params, int lastIndex, int count);
typedef int (*HnHis_PutRow_Fn)(int instance, const char* table, const HNHIS_FIELD* fields, int lastIndex, int count);
typedef int (*HnHis_RunInstance_Fn)(int instance);
typedef int (*HnHis_GetParam_Fn)(int instance, const char* name, char* buf, int size);
typedef int (*HnHis_GetRowSize_Fn)(int instance, const char* dataset);
typedef int (*HnHis_GetColData_Fn)(int instance, const char* dataset, int row, const char* column, char* buf);
typedef int (*HnHis_GetSysMessage_Fn)(int instance, char* buf, int size);
typedef int (*HnHis_DestroyInstance_Fn)(int instance);

#ifdef __cplusplus
}
#endif
