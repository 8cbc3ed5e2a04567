#pragma once
/* The card library: our own C interface of the IC and magnetic card readers and of the
 * social-security card e-wallet. Texts are zero-terminated GBK; ports are 1-4 (COM1-COM4) or
 * 100 (USB); every function answers 0 for success, an error code otherwise. */

#ifdef __cplusplus
extern "C" {
#endif

/* Card and inner number buffers of ICK_DKH: 140 characters, filled with '0' by the caller, plus a
 * terminating zero. The library writes at most 140 characters and always ends them with a zero. */
#define ICK_NUMBER_LEN 140
/* CK_DKH texts, ICK_ErrorString's message and the e-wallet's text outputs: up to 255 bytes and a
 * terminating zero. */
#define ICK_TEXT_LEN 255

/* Error codes the program relies on. Codes below 23 stop trying further kinds on a reader; 23 and
 * above mean: no card of this kind in the reader, try the next kind. */
#define ICK_OK 0
#define ICK_ERR_NO_CARD 1          /* no card in the reader */
#define ICK_ERR_PORT 2             /* port cannot be opened */
#define ICK_ERR_BAD_ARGUMENT 3     /* unknown mode, model or an empty text where one is needed */
#define ICK_ERR_CARD_REMOVED 21    /* the card was taken out while it was read */
#define ICK_ERR_NO_ANSWER 22       /* the reader does not answer */
#define ICK_ERR_WRONG_KIND 23      /* the card is not of the kind asked for */
#define ICK_ERR_NOT_READ 24        /* nothing read */
#define ICK_ERR_NO_WALLET 31       /* the card has no e-wallet */
#define ICK_ERR_LOW_BALANCE 32     /* the e-wallet holds less than the amount */

/* Reads a card. mode "1": card reading; mode "0": test read (kind may be empty: any kind) and the
 * outside-card registration. The numbers are written into cardNo and innerNo. */
typedef int (*ICK_DKH_Fn)(const char* mode, int port, const char* model, const char* kind, char* cardNo,
                          char* innerNo);
/* Converts a swiped magnetic track into the card number (mode "1"). */
typedef int (*CK_DKH_Fn)(const char* mode, const char* kind, const char* swiped, char* cardNo);
/* The message of an error code, written into text (ICK_TEXT_LEN + 1 bytes). */
typedef int (*ICK_ErrorString_Fn)(char* text, int code, const char* model, const char* kind);
/* Rewrites the card in the reader with a new card number; mode "1" or "0". */
typedef int (*ICK_HSXK_Fn)(const char* mode, int port, const char* model, const char* kind, const char* newCardNo,
                           const char* innerNo);
/* E-wallet query: kind 2 balance (value in fen), 0 everything, 1 holder data (into text). */
typedef int (*SBK_YKT_ICGETINFO_Fn)(const char* hospitalId, int infoKind, char* text, int* value);
/* E-wallet purchase of amountFen at timeStamp ("YYYYMMDDHH24MISS"). Outputs in order: transaction
 * text, transaction counter, balance after (fen), a value not used, e-wallet account, ID number,
 * social-security card number, trade record; texts of ICK_TEXT_LEN + 1 bytes. */
typedef int (*SBK_YKT_ICPURCHASE_Fn)(const char* hospitalId, int amountFen, const char* timeStamp, char* tradeText,
                                     int* counter, int* balanceAfter, char* unused, char* walletAccount,
                                     char* idNumber, char* socialCardNo, char* tradeRecord);
/* The one-card (health-card) exchange: 0 when the reply file is ready. */
typedef int (*ICK_YKT_JK_Norvane_Fn)(void);

#ifdef __cplusplus
}
#endif
