/*
 * Reads an identity card and turns its raw codes into the texts a window shows. The port comes
 * from the ini file, the nation's name from the database, and the age from the program clock.
 * Exceptions, error texts from the reader and impossible birth dates all end in a message and
 * false.
 */
#include "cards/idcardreader.h"

#include "cards/cardqueries.h"
#include "foundation/appclock.h"
#include "foundation/paths.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"
#include "platform/sdtapi/sdtapi.h"

int IdCardReaderPort() {
    const IniFile ini(FindFileNoCase(ProgramFolder(), QStringLiteral("Login.INI")));
    bool ok = false;
    const int port = ini.ReadString(QStringLiteral("other"), QStringLiteral("EDSFZUSB"), QStringLiteral("1001"))
                         .trimmed()
                         .toInt(&ok);
    // A setting that is present but not a number also falls back to 1001.
    return ok ? port : 1001;
}

QString GetNationName(const QString& code) {
    const QString name =
        CardFirstValue(QStringLiteral("select MC0000 from XT_MZ0000 where DM0000 = :dm"), QStringLiteral("dm"), code);
    return name.isEmpty() ? QStringLiteral("汉族") : name;
}

bool ReadIdentityCardFields(IdentityCardFields& fields) {
    IdentityCardRead read;
    try {
        ReadIdentityCard(ProgramFolder(), IdCardReaderPort(), read);
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
    // Some failures arrive as a text in the result instead of an exception.
    if (read.result.contains(QStringLiteral("error"))) {
        ShowErrorBox(read.result);
        return false;
    }
    // A date the calendar does not have would leave the window with an age and no birth date.
    const QDate birth = QDate::fromString(read.birthDate, QStringLiteral("yyyyMMdd"));
    if (!birth.isValid()) {
        ShowErrorBox(QStringLiteral("身份证上的出生日期“") + read.birthDate + QStringLiteral("”不是有效日期，未填入读卡信息！"));
        return false;
    }
    // Collected in a local value and handed over in one step at the end, so the caller's fields
    // are never half filled.
    IdentityCardFields f;
    f.name = read.name;
    f.sex = read.sexCode == QStringLiteral("1") ? QStringLiteral("男") : QStringLiteral("女");
    f.nationName = GetNationName(read.nationCode);
    // Only the years count: someone born on 20001231 is 24 from the first day of 2024.
    f.age = AppClock::now().date().year() - read.birthDate.left(4).toInt();
    f.birthDate = birth;
    f.address = read.address;
    f.idNumber = read.idNumber;
    fields = f;
    return true;
}
