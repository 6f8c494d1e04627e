#pragma once

#include "platform/ui/sealedprogram.h"
#include "platform/ui/widgets/desktop.h"

#include <QStringList>

namespace QuadrelTest {

// The desktop while a test runs: what the program hands to the opener is
// recorded and never reaches a real browser or player; what it starts is
// recorded and then really started, so the test can see it ran.
class RecordingDesktop : public Quadrel::Desktop
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url.toString(QUrl::FullyEncoded));
        return true;
    }
    bool startProgram(const QString &program, const QString &folder) override
    {
        started.append(program);
        return Quadrel::Desktop::startProgram(program, folder);
    }
    bool startSealedProgram(const Quadrel::SealedProgram &program, const QString &folder) override
    {
        started.append(program.path());
        return Quadrel::Desktop::startSealedProgram(program, folder);
    }

    QStringList opened;
    QStringList started;

private:
    Quadrel::ScopedDesktop m_inPlace {*this};
};

} // namespace QuadrelTest
