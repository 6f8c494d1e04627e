/*
 * Provides the process-wide Desktop that desktop() returns. It starts as a plain Desktop that uses
 * Qt's opener and process starter. ScopedDesktop swaps in a replacement and restores the previous
 * one, so nested scopes must end in reverse order.
 */
#include "platform/ui/widgets/desktop.h"

#include "platform/ui/sealedprogram.h"

#include <QDesktopServices>
#include <QProcess>

namespace Quadrel {

namespace {

Desktop systemDesktop;
Desktop *current = &systemDesktop;

} // namespace

bool Desktop::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool Desktop::startProgram(const QString &program, const QString &folder)
{
    // Started with no arguments.
    return QProcess::startDetached(program, {}, folder);
}

bool Desktop::startSealedProgram(const SealedProgram &program, const QString &folder)
{
    // No error text is asked for, so the reason start gives is dropped and only success is
    // reported.
    return program.start(folder);
}

Desktop &desktop()
{
    return *current;
}

ScopedDesktop::ScopedDesktop(Desktop &replacement)
    : m_previous(current)
{
    current = &replacement;
}

ScopedDesktop::~ScopedDesktop()
{
    current = m_previous;
}

} // namespace Quadrel
