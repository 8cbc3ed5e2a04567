#pragma once
/* The slip library: our own C interface of the library that prints registration slips,
 * prepayment receipts and the provincial receipt on its own layouts. No function returns a result;
 * the program reads nothing back.
 *
 * Every function takes first the address of an empty text area of the caller (PJDY_BUFFER_LEN
 * bytes, zero-filled; the library may write into it, the program never reads it).
 *
 * Print_MZGHD takes zero-terminated GBK texts, a null pointer for an empty one. The two others take
 * length-byte texts: one byte with the length (0 to 255), then that many GBK bytes, a text cut to
 * 255 bytes between two characters. */

#ifdef __cplusplus
extern "C" {
#endif

#define PJDY_BUFFER_LEN 256
#define PJDY_SHORT_TEXT_MAX 255

/* Registration slip. kind: 3 or 9. The fifteen texts: patient name, slip serial, operator,
 * registration fee, consultation fee, fee total, clinic, consulting room, registration class,
 * booklet fee line, doctor, queue time, visit date, registration number, other fees. value: kind 3
 * 1 to print and 0 to preview; kind 9 the slip print counter. */
typedef void (*Print_MZGHD_Fn)(char* buffer, int kind, const char* patientName, const char* serial,
                               const char* operatorText, const char* registrationFee, const char* consultationFee,
                               const char* feeText, const char* clinic, const char* room, const char* regClass,
                               const char* bookletLine, const char* doctor, const char* queueTime,
                               const char* visitDate, const char* registrationNo, const char* otherFee, int value);

/* Prepayment receipt. layout: the receipt layout number; movement 0 deposit, 1 refund; preview 1
 * from the preview routines, 0 from the direct ones; then thirteen length-byte texts. */
typedef void (*MZSF_MZYJJD0_Print_Fn)(unsigned char* buffer, int layout, int movement, int preview,
                                      const unsigned char* t1, const unsigned char* t2, const unsigned char* t3,
                                      const unsigned char* t4, const unsigned char* t5, const unsigned char* t6,
                                      const unsigned char* t7, const unsigned char* t8, const unsigned char* t9,
                                      const unsigned char* t10, const unsigned char* t11, const unsigned char* t12,
                                      const unsigned char* t13);

/* Provincial receipt: the buffer (an empty length-byte text) and thirty-one length-byte texts in
 * the order of the receipt's fields. */
#define PJDY_MZFP_TEXTS 31
typedef void (*Print_MZFP_Fn)(unsigned char* buffer, const unsigned char* t1, const unsigned char* t2,
                              const unsigned char* t3, const unsigned char* t4, const unsigned char* t5,
                              const unsigned char* t6, const unsigned char* t7, const unsigned char* t8,
                              const unsigned char* t9, const unsigned char* t10, const unsigned char* t11,
                              const unsigned char* t12, const unsigned char* t13, const unsigned char* t14,
                              const unsigned char* t15, const unsigned char* t16, const unsigned char* t17,
                              const unsigned char* t18, const unsigned char* t19, const unsigned char* t20,
                              const unsigned char* t21, const unsigned char* t22, const unsigned char* t23,
                              const unsigned char* t24, const unsigned char* t25, const unsigned char* t26,
                              const unsigned char* t27, const unsigned char* t28, const unsigned char* t29,
                              const unsigned char* t30, const unsigned char* t31);

#ifdef __cplusplus
}
#endif
