/*
 * Sets up the application state from its configuration and counts the open project's changes.
 * Assigning a number fixes a baseline of committed writes on the current connection, and ++ adds
 * hand edits. Reading the count adds the commits made since the baseline.
 */
#include "common/appstate.h"

namespace Quadrel {

AppState::AppState(const Configuration &configuration)
    : projectPassword(configuration.projectPassword),
      siteHost(configuration.defaultSiteHost),
      config(configuration)
{
}

ProjectChanges &ProjectChanges::operator=(quint64 count)
{
    m_serial = m_connection.connectionSerial();
    m_baseline = m_connection.committedWrites();
    m_marks = count;
    return *this;
}

ProjectChanges &ProjectChanges::operator++()
{
    if (m_serial != m_connection.connectionSerial()) {
        m_serial = m_connection.connectionSerial();
        m_baseline = 0;
        m_marks = 0;
    }
    ++m_marks;
    return *this;
}

ProjectChanges::operator quint64() const
{
    const quint64 commits = m_connection.committedWrites();
    // A connection opened after the baseline counts only its own commits and ignores the earlier
    // marks.
    if (m_serial != m_connection.connectionSerial())
        return commits;
    return m_marks + (commits > m_baseline ? commits - m_baseline : 0);
}

QString AppState::messageTitle() const
{
    return appTitle.isEmpty() ? QStringLiteral("Quadrel") : appTitle;
}

} // namespace Quadrel
