#pragma once

#include "platform/ui/canceller.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace Quadrel {

// The box of a long step: a QProgressDialog without a measure, with 取消,
// modal to the whole program so that nothing else is started while the
// step still runs, shown once the step has taken cancellableStepDelayMs.
class QtCanceller : public Canceller
{
public:
    QtCanceller(QWidget *parent, const QString &text, const QString &caption);
    ~QtCanceller() override;

    bool stopRequested() override;

private:
    QPointer<QWidget> m_parent;
    QString m_text;
    QString m_caption;
    QElapsedTimer m_clock;
    qint64 m_nextLook = 0;
    bool m_stopped = false;
    std::unique_ptr<QProgressDialog> m_box;
};

} // namespace Quadrel
