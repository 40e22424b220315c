#include "platform/application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <thread>

namespace platform {

void InitApplication(int& argc, char** argv)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    new QApplication(argc, argv);
}

int RunEventLoop()
{
    return QApplication::exec();
}

bool IsUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void RunOnUiThread(const std::function<void()>& fn)
{
    if (IsUiThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
}

void StartWorkerThread(std::function<void()> fn)
{
    std::thread(std::move(fn)).detach();
}

void ProcessPendingEvents()
{
    if (QCoreApplication::instance() != nullptr && IsUiThread())
        QCoreApplication::processEvents();
}

}  // namespace platform
