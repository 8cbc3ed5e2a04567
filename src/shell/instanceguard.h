#pragma once
// One running program per user and workstation. The first instance holds a lock file named with
// the product name and listens on a local socket of the same name; a second instance asks it,
// through that socket, to bring its main window forward.
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;
class QLocalServer;
class QWidget;

class StartupMutex : public QObject {
    Q_OBJECT
public:
    explicit StartupMutex(const QString& name, QObject* parent = nullptr);
    ~StartupMutex() override;

    // True when another instance already holds the name.
    bool alreadyExisted() const { return existed_; }
    // Second instance: asks the first to come forward; false when it could not be reached.
    bool bringRunningInstanceForward() const;

    // The window the first instance brings forward when asked.
    void setMainWindow(QWidget* w) { mainWindow_ = w; }
    void release();
    // The guard this process holds, if any: released before the program starts itself anew (the
    // database switch), so the new instance does not meet its own predecessor.
    static StartupMutex* held();

    static QString runtimeFolder();

Q_SIGNALS:
    void raiseRequested();

private:
    void raiseMainWindow();
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QWidget* mainWindow_ = nullptr;
    bool existed_ = false;
};
