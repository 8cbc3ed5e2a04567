#pragma once
/* The invoicing system's library: our own C interface of the library through which the program
 * hands outpatient invoices to the external invoicing system. Texts are zero-terminated GBK byte
 * strings. Every output buffer is the caller's, of the fixed size below; the library writes at most
 * that many bytes and returns the number of bytes it wrote (the caller never reads past the size,
 * whatever the result says).
 *
 *   int  PConnect(void)                                     1 connected
 *   int  PAdvConnect(user, password, account)               1 connected
 *   int  PGetCardh(char card[KPJK_CARD_LEN])                length of the card number
 *   int  PGetCurPh(ticketType, char ticket[KPJK_TICKET_LEN]) length of the current ticket number
 *   int  PZrPj(invoiceText, printMode, ticketType, "", char reply[KPJK_ISSUE_REPLY_LEN])
 *                                                           length of the reply; "成功" in it: taken
 *   int  PDelPj(ticketReference, char reply[KPJK_VOID_REPLY_LEN])
 *                                                           length of the reply; "成功" in it: voided
 *   void PDisConnect(void)
 */

#ifdef __cplusplus
extern "C" {
#endif

#define KPJK_CARD_LEN 50
#define KPJK_TICKET_LEN 50
#define KPJK_ISSUE_REPLY_LEN 1800
#define KPJK_VOID_REPLY_LEN 1500

typedef int (*PConnect_Fn)(void);
typedef int (*PAdvConnect_Fn)(const char* user, const char* password, const char* account);
typedef int (*PGetCardh_Fn)(char* card);
typedef int (*PGetCurPh_Fn)(const char* ticketType, char* ticket);
typedef int (*PZrPj_Fn)(const char* invoiceText, int printMode, const char* ticketType, const char* reserved,
                        char* reply);
typedef int (*PDelPj_Fn)(const char* ticketReference, char* reply);
typedef void (*PDisConnect_Fn)(void);

#ifdef __cplusplus
}
#endif
