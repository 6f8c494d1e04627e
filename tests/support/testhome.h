#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace QuadrelTest {

// A fresh program folder for one test: QUADREL_HOME points into a temporary
// folder that is removed afterwards, and QUADREL_SHARE at the build's seeds.
class TestHome
{
public:
    TestHome()
        : m_previous(qgetenv("QUADREL_HOME"))
    {
        qputenv("QUADREL_HOME", QFile::encodeName(m_dir.path()));
    }
    ~TestHome() { qputenv("QUADREL_HOME", m_previous); }
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private:
    QByteArray m_previous;
    QTemporaryDir m_dir;
};

// The seeds of the build tree (share/quadrel).
QString shareDir();
// The folder of the test program's own sources and fixtures.
QString sourceDir();

} // namespace QuadrelTest
