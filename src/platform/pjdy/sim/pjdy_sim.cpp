// The simulated slip library. Each call appends one line to the journal: the entry's name, its
// integers and its texts as the library received them (GBK bytes), separated by "|"; a null text
// is written "\N". Nothing is printed on paper: the journal is what a test or a demo user reads.
//
// Settings, read at every call:
//   KAVREL_PJDY_JOURNAL   the journal file (default "PJDY_SIM.log" next to the library)
//   KAVREL_PJDY_DELAY_MS  a slow printer: each call waits this long before it returns
//   KAVREL_PJDY_PDF       the demo's paper: each call also prints what it got, one text a line,
//                         onto this PDF file
#include "platform/pjdy/pjdy_api.h"

#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>
#include <chrono>
#include <iconv.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <thread>

// The C linkage keeps the plain names that dlsym looks up; default visibility exports them even
// when the library is built with hidden symbols.
#define PJDY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string journalPath() {
    // A variable that is set but empty counts as not set.
    if (const char* p = std::getenv("KAVREL_PJDY_JOURNAL"); p && *p) return p;
    Dl_info info{};
    // dladdr on a function of this library tells which file it was loaded from, so the default
    // journal lies beside the library and not beside the program that loaded it.
    if (dladdr(reinterpret_cast<void*>(&journalPath), &info) && info.dli_fname) {
        std::string lib = info.dli_fname;
        const auto slash = lib.rfind('/');
        // "/opt/app/libPJDY.so" gives "/opt/app/PJDY_SIM.log"; a name without a slash leaves the
        // journal in the working directory.
        return (slash == std::string::npos ? std::string() : lib.substr(0, slash + 1)) + "PJDY_SIM.log";
    }
    return "PJDY_SIM.log";
}

void slowDown() {
    if (const char* d = std::getenv("KAVREL_PJDY_DELAY_MS"); d && *d) {
        // atoi gives 0 for a text that is not a number, so such a setting adds no wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(d)));
    }
}

void printOnPaper(const std::string& journalLine);

// Journal and paper do not depend on each other: when the journal cannot be opened its line is
// dropped, and the PDF is still tried.
void append(const std::string& line) {
    // Opening and closing at each call puts the whole line in the file before the entry returns,
    // so a reader can look right after the call.
    if (FILE* f = std::fopen(journalPath().c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
    printOnPaper(line);
}

QString fromGbk(const std::string& gbk) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    // Without a GBK converter the bytes are shown as Latin-1, which keeps names and digits
    // readable.
    if (cd == reinterpret_cast<iconv_t>(-1)) return QString::fromLatin1(gbk.c_str());
    // A two-byte GBK character needs two or three bytes in UTF-8 and an ASCII character one, so
    // double the size holds the result: two Chinese characters are 4 bytes, and need at most 6 of
    // the 12 given.
    std::string out(gbk.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(gbk.data());
    std::size_t inLeft = gbk.size(), outLeft = out.size();
    char* o = out.data();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    // iconv lowers outLeft as it writes, so the difference is the length converted. At bytes it
    // cannot convert it stops, and the text up to there is kept.
    out.resize(out.size() - outLeft);
    return QString::fromStdString(out);
}

// The demo's paper: the entry's name and each field it got.
void printOnPaper(const std::string& journalLine) {
    const char* pdf = std::getenv("KAVREL_PJDY_PDF");
    if (!pdf || !*pdf) return;
    // The line is decoded before it is split, because the second byte of a GBK character can have
    // the same value as "|"; splitting the raw bytes could cut such a character in two.
    const QStringList fields = fromGbk(journalLine).split(u'|');
    // Each call creates the PDF anew, so it holds the latest call only, while the journal keeps
    // them all.
    QPdfWriter writer(QString::fromLocal8Bit(pdf));
    writer.setPageSize(QPageSize(QSizeF(140, 100), QPageSize::Millimeter));
    writer.setResolution(300);
    QPainter p(&writer);
    QFont font(QStringLiteral("WenQuanYi Zen Hei Mono"));
    font.setPointSizeF(8);
    p.setFont(font);
    // The metrics come from the painter on the 300 dpi writer, so the height is in the same units
    // as the drawing positions. It also serves as the left margin.
    const int lineHeight = p.fontMetrics().height();
    // drawText takes y as the baseline; starting at 0 would put the first line above the page's
    // edge.
    int y = lineHeight;
    for (int i = 0; i < fields.size(); ++i) {
        const QString field = fields[i] == QLatin1String("\\N") ? QString() : fields[i];  // a null text
        // Field 0 is the entry's name. The numbers count the integers too, so for Print_MZGHD 1 is
        // the kind and 2 the patient name.
        p.drawText(lineHeight, y, i == 0 ? QStringLiteral("打印库 ") + field : QStringLiteral("%1. %2").arg(i).arg(field));
        y += lineHeight;
        if (y > writer.height() - lineHeight) {
            writer.newPage();
            y = lineHeight;
        }
    }
}

// The mark keeps a null pointer apart from an empty text, which leaves nothing between two bars.
std::string zText(const char* t) { return t ? std::string(t) : std::string("\\N"); }
std::string shortText(const unsigned char* t) {
    // The length is taken from the first byte and no terminator is looked for: 2, 'A', 'B' gives
    // "AB".
    return t ? std::string(reinterpret_cast<const char*>(t + 1), t[0]) : std::string("\\N");
}

}  // namespace

PJDY_EXPORT void Print_MZGHD(char* buffer, int kind, const char* patientName, const char* serial,
                             const char* operatorText, const char* registrationFee, const char* consultationFee,
                             const char* feeText, const char* clinic, const char* room, const char* regClass,
                             const char* bookletLine, const char* doctor, const char* queueTime,
                             const char* visitDate, const char* registrationNo, const char* otherFee, int value) {
    slowDown();
    // Uses the right to write into the caller's area, leaving it an empty zero-terminated text.
    if (buffer) buffer[0] = '\0';
    std::string line = "Print_MZGHD|" + std::to_string(kind);
    // The order of this list is the order in the journal. With name, kind and value a line has
    // eighteen fields when no text contains a bar.
    for (const char* t : {patientName, serial, operatorText, registrationFee, consultationFee, feeText, clinic, room,
                          regClass, bookletLine, doctor, queueTime, visitDate, registrationNo, otherFee}) {
        line += "|" + zText(t);
    }
    line += "|" + std::to_string(value);
    append(line);
}

PJDY_EXPORT void MZSF_MZYJJD0_Print(unsigned char* buffer, int layout, int movement, int preview,
                                    const unsigned char* t1, const unsigned char* t2, const unsigned char* t3,
                                    const unsigned char* t4, const unsigned char* t5, const unsigned char* t6,
                                    const unsigned char* t7, const unsigned char* t8, const unsigned char* t9,
                                    const unsigned char* t10, const unsigned char* t11, const unsigned char* t12,
                                    const unsigned char* t13) {
    slowDown();
    if (buffer) buffer[0] = 0;
    // The three integers come before the thirteen texts, so the first text is the fifth field of
    // the line.
    std::string line = "MZSF_MZYJJD0_Print|" + std::to_string(layout) + "|" + std::to_string(movement) + "|" +
                       std::to_string(preview);
    for (const unsigned char* t : {t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13}) line += "|" + shortText(t);
    append(line);
}

PJDY_EXPORT void Print_MZFP(unsigned char* buffer, const unsigned char* t1, const unsigned char* t2,
                            const unsigned char* t3, const unsigned char* t4, const unsigned char* t5,
                            const unsigned char* t6, const unsigned char* t7, const unsigned char* t8,
                            const unsigned char* t9, const unsigned char* t10, const unsigned char* t11,
                            const unsigned char* t12, const unsigned char* t13, const unsigned char* t14,
                            const unsigned char* t15, const unsigned char* t16, const unsigned char* t17,
                            const unsigned char* t18, const unsigned char* t19, const unsigned char* t20,
                            const unsigned char* t21, const unsigned char* t22, const unsigned char* t23,
                            const unsigned char* t24, const unsigned char* t25, const unsigned char* t26,
                            const unsigned char* t27, const unsigned char* t28, const unsigned char* t29,
                            const unsigned char* t30, const unsigned char* t31) {
    slowDown();
    // Here the buffer is recorded, not cleared. A caller that passes it zero-filled gets an empty
    // second field, and the thirty-one texts start at the third.
    std::string line = "Print_MZFP|" + shortText(buffer);
    for (const unsigned char* t : {t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14, t15, t16, t17, t18,
                                   t19, t20, t21, t22, t23, t24, t25, t26, t27, t28, t29, t30, t31}) {
        line += "|" + shortText(t);
    }
    append(line);
}
