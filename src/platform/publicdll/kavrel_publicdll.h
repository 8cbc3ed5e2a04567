/* The public-module library: our own C interface.
 *
 *   int dll_public(const char* componentName, KvAllvar allvar, const char* connInfo,
 *                  void* application, void* screen);
 *
 * componentName is the menu entry's module name (MKNBMC); allvar the login facts, by value; connInfo
 * a libpq connection string with which the module opens its own connection to the hospital's
 * database (the program's own session cannot cross a library boundary); application and screen
 * the program's QApplication and primary QScreen, for a module built with the same Qt. Texts are
 * UTF-8. The result is 0, anything else is an error the program reports.
 */
#ifndef KAVREL_PUBLICDLL_H
#define KAVREL_PUBLICDLL_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KvAllvar {
    const char* OperatorName;
    const char* LoginId;
    int OperatorId;
    const char* HospitalName;
    const char* DeptName;
    int DeptId;
} KvAllvar;

typedef int (*dll_public_fn)(const char* componentName, KvAllvar allvar, const char* connInfo, void* application,
                             void* screen);

#ifdef __cplusplus
}
#endif

#endif
