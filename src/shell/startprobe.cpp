#include "shell/startprobe.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <cstdio>

namespace StartProbe {
namespace {

class Probe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            auto *window = static_cast<QWidget *>(watched);
            window->removeEventFilter(this);
            deleteLater();
            QTimer::singleShot(0, window, [window] {
                if (auto *dialog = qobject_cast<QDialog *>(window))
                    dialog->reject();
                else
                    window->close();
            });
        }
        return false;
    }
};

} // namespace

void closeWhenShown(QWidget *window)
{
    if (qEnvironmentVariableIsSet("ZEMVAR_MEASURE_START"))
        window->installEventFilter(new Probe(window));
}

} // namespace StartProbe
