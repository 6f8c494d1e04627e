#pragma once

#include <QSet>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineLoadingInfo;

namespace Quadrel {

// The page of the inquiry window (网上询价): it keeps the window on the
// maker's site (inquiryNavigation), asks the site over https first, and
// hands nothing but http and https addresses to the desktop.
class InquiryPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit InquiryPage(QObject *parent = nullptr);

    // The site's page the program asks for (findjg), shown here: over https
    // when the site answers it, else as given.
    void ask(const QUrl &address);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void onLoading(const QWebEngineLoadingInfo &loading);

    QUrl m_site;                // the address last asked for: its host and port are the site's
    QUrl m_plain;               // the http address to take if its https attempt finds no https
    QSet<QString> m_plainSites; // host:port of the sites that answered no https
};

} // namespace Quadrel
