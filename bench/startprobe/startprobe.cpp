// A generic plugin of Qt's (QT_QPA_GENERIC_PLUGINS=quadrelstartprobe) that
// tells a benchmark when a program it started is up: once a main window
// and a dialog over it (the project browser the user takes over at) have
// both painted, it writes "shown" to the program's standard output and
// ends the process at once. The program is not changed for it.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGenericPlugin>
#include <QMainWindow>

#include <unistd.h>

namespace {

class StartProbe : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        QWidget *window = static_cast<QWidget *>(watched)->window();
        if (qobject_cast<QMainWindow *>(window))
            m_main = true;
        else if (qobject_cast<QDialog *>(window))
            m_dialog = true;
        if (m_main && m_dialog) {
            static const char shown[] = "shown\n";
            [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, shown, sizeof shown - 1);
            ::_exit(0);
        }
        return false;
    }

private:
    bool m_main = false;
    bool m_dialog = false;
};

} // namespace

class StartProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "startprobe.json")

public:
    QObject *create(const QString &, const QString &) override
    {
        auto *probe = new StartProbe;
        QCoreApplication::instance()->installEventFilter(probe);
        return probe;
    }
};

#include "startprobe.moc"
