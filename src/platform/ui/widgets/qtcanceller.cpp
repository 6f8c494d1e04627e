#include "platform/ui/widgets/qtcanceller.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressDialog>

namespace Quadrel {

namespace {

// How often the step lets the windows repaint and the box take a click.
constexpr qint64 lookEveryMs = 50;

} // namespace

QtCanceller::QtCanceller(QWidget *parent, const QString &text, const QString &caption)
    : m_parent(parent),
      m_text(text),
      m_caption(caption)
{
    m_clock.start();
}

QtCanceller::~QtCanceller() = default;

bool QtCanceller::stopRequested()
{
    const qint64 now = m_clock.elapsed();
    if (m_stopped || now < m_nextLook)
        return m_stopped;
    m_nextLook = now + lookEveryMs;
    if (!m_box && now >= cancellableStepDelayMs) {
        m_box = std::make_unique<QProgressDialog>(QString(), QStringLiteral("取消"), 0, 0, m_parent.data());
        // The text names files and templates: shown as it is, never as rich text.
        auto *label = new QLabel(m_box.get());
        label->setTextFormat(Qt::PlainText);
        m_box->setLabel(label);
        m_box->setLabelText(m_text);
        m_box->setWindowTitle(m_caption);
        m_box->setWindowModality(Qt::ApplicationModal);
        m_box->setMinimumDuration(0);
        m_box->setAutoClose(false);
        m_box->setAutoReset(false);
        m_box->show();
    }
    // Until the box shows, a click meant for the window waits for the step
    // to end; with the box up the program takes input only there.
    QCoreApplication::processEvents(m_box ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    m_stopped = m_box && m_box->wasCanceled();
    return m_stopped;
}

} // namespace Quadrel
