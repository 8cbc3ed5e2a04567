#pragma once
/* The railway scheme's interface library: our own C interface of the library through which the
 * program reaches the railway staff insurance scheme. One interface object per handle; a function
 * is started by its number, given its columns and dataset rows, run, and its results read by name.
 * Texts are zero-terminated GBK byte strings. Every output buffer is the caller's, of
 * HG_BUFFER_LEN bytes; the library writes at most that many.
 *
 *   long newinterface(void)                                 a new interface handle; 0: none
 *   int  init(h, server, port, servlet)                     > 0 connected
 *   int  start(h, funcno)                                   < 0 refused
 *   int  putcol(h, name, value)                             < 0 refused
 *   int  setresultset(h, dataset)                           < 0 refused; selects the dataset of
 *                                                           put, getrowcount and the row reads
 *   int  put(h, row, column, value)                         row from 1; < 0 refused
 *   int  run(h)                                             < 0 failed; else the function's code
 *   int  getbyname(h, name, char value[HG_BUFFER_LEN])      < 0 failed; else the value is in the
 *                                                           buffer (a returned value, or a column
 *                                                           of the current row of the dataset)
 *   int  getrowcount(h)                                     rows of the dataset; < 0 failed
 *   int  nextrow(h)                                         moves to the next result row
 *   int  getmessage(h, char message[HG_BUFFER_LEN])         the library's last message
 *   int  set_ic_commport(h, port)                           < 0 refused
 *   int  destoryinterface(h)                                releases the object (name spelt so)
 */

#ifdef __cplusplus
extern "C" {
#endif

#define HG_BUFFER_LEN 1024

typedef long (*newinterface_Fn)(void);
typedef int (*init_Fn)(long h, const char* server, int port, const char* servlet);
typedef int (*start_Fn)(long h, int funcno);
typedef int (*putcol_Fn)(long h, const char* name, const char* value);
typedef int (*setresultset_Fn)(long h, const char* dataset);
typedef int (*put_Fn)(long h, int row, const char* column, const char* value);
typedef int (*run_Fn)(long h);
typedef int (*getbyname_Fn)(long h, const char* name, char* value);
typedef int (*getrowcount_Fn)(long h);
typedef int (*nextrow_Fn)(long h);
typedef int (*getmessage_Fn)(long h, char* message);
typedef int (*set_ic_commport_Fn)(long h, int port);
typedef int (*destoryinterface_Fn)(long h);

#ifdef __cplusplus
}
#endif
