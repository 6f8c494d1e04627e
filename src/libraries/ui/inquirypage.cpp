#include "libraries/ui/inquirypage.h"

#include "libraries/inquirynavigation.h"
#include "platform/ui/widgets/desktop.h"

#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>

namespace Quadrel {

namespace {

QString siteKey(const QUrl &url)
{
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port());
}

// Follows a decision: in the view, to the desktop's browser, or nowhere.
// True when the page itself may go there.
bool follow(InquiryNavigation decision, const QUrl &url)
{
    if (decision == InquiryNavigation::Desktop)
        desktop().openUrl(url);
    return decision == InquiryNavigation::InView;
}

} // namespace

InquiryPage::InquiryPage(QObject *parent) : QWebEnginePage(parent)
{
    // A link of a scheme the web engine does not know (mailto:, a custom
    // one) would otherwise go to whatever program of the desktop claims it.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // The inquiry has one view: a page's request for a new window (a link
    // with target=_blank, window.open) is not granted; a page of the site
    // opens here instead, so no second window hides behind the program and
    // back returns to the page that asked.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        const QUrl url = request.requestedUrl();
        if (follow(inquiryNavigation(url, m_site, request.isUserInitiated()), url))
            setUrl(url);
    });
    connect(this, &QWebEnginePage::loadingChanged, this, &InquiryPage::onLoading);
}

void InquiryPage::ask(const QUrl &address)
{
    m_site = address;
    m_plain = QUrl();
    const QUrl secure = secureAddress(address);
    if (secure != address && !m_plainSites.contains(siteKey(address)))
        m_plain = address;
    // The attempt leaves no error page behind to go back to.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, !m_plain.isValid());
    setUrl(m_plain.isValid() ? secure : address);
}

bool InquiryPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame)
        return inquiryFrameAllowed(url);
    return follow(inquiryNavigation(url, m_site, type == NavigationTypeLinkClicked), url);
}

void InquiryPage::onLoading(const QWebEngineLoadingInfo &loading)
{
    if (!m_plain.isValid() || loading.url() != secureAddress(m_plain)
        || loading.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    const QUrl plain = m_plain;
    m_plain = QUrl();
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    if (loading.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    // A site that answers https, even with an error page, offers it; so
    // does one whose certificate fails, and then the page is not asked for
    // again in the clear, where anyone on the way could change it. Only a
    // site that makes no https connection at all is asked over http.
    if (loading.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain
        || loading.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain) {
        m_plainSites.insert(siteKey(plain));
        setUrl(plain);
    }
}

} // namespace Quadrel
