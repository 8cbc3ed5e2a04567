#pragma once
// Fixed-column text for a port printer. The program writes to a port by its Windows name ("LPT1");
// Login.INI section [Printer] maps the name to what stands behind it on this workstation:
//
//   LPT1=device:/dev/usb/lp0   a printer device file
//   LPT1=cups:SlipPrinter      a raw queue: one job per open and close, handed to "lp"
//   LPT1=file:/tmp/slip.txt    a plain file (tests, demo)
//
// Without an entry "LPT1" is the device file /dev/lp0. Texts are written in GBK through the
// foundation's helper: a character GBK lacks becomes "?", and widths count the bytes written.
// Every failure (missing or unwritable target, a write cut short, a queue that refuses the job)
// throws EPortTextError with a message that names the port and the target.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <stdexcept>

class EPortTextError : public std::runtime_error {
public:
    explicit EPortTextError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

struct PortTarget {
    enum Kind { Device, Cups, File };
    Kind kind = Device;
    QString name;             // device or file path, or queue name
    // Test targets: refuse the open, or fail once this many bytes have been written (-1: never).
    bool failAtOpen = false;
    qint64 failAfterBytes = -1;
};

// The target of a port: a test's override, else Login.INI [Printer], else the device of the port.
PortTarget PortTargetOf(const QString& port);
// Tests and the demo: a target for the port until cleared (an empty port name clears them all).
void SetPortTarget(const QString& port, const PortTarget& target);
void ClearPortTargets();
// "device:...", "cups:...", "file:..." (a bare text is a device path).
PortTarget ParsePortTarget(const QString& text);

// "x in w": the text followed by blanks up to w GBK bytes; a longer text stays whole.
QString PadBytes(const QString& text, int width);
// n blanks; nothing when n is zero or negative.
QString Blanks(int n);

// One port file: Rewrite opens (a file is truncated), WriteLine writes one CR LF line, Close ends
// the job. Writing to a file that is not open throws like any other write error.
class PortTextFile {
public:
    explicit PortTextFile(QString port = QStringLiteral("LPT1"));
    ~PortTextFile();  // an open file is closed; errors are dropped there
    PortTextFile(const PortTextFile&) = delete;
    PortTextFile& operator=(const PortTextFile&) = delete;

    void Rewrite();
    void WriteLine(const QString& text = QString());
    void Write(const QString& text);  // no line end (a form feed)
    void Close();
    bool IsOpen() const { return open_; }
    qint64 BytesWritten() const { return written_; }
    const QString& Port() const { return port_; }

private:
    [[noreturn]] void fail(const QString& what) const;
    void put(const QByteArray& bytes);
    QString port_;
    PortTarget target_;
    bool open_ = false;
    qint64 written_ = 0;
    std::unique_ptr<QFile> file_;
    QByteArray job_;  // a queue's job, sent at Close
};
