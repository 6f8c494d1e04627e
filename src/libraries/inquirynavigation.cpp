#include "libraries/inquirynavigation.h"

namespace Quadrel {

namespace {

bool isWebPage(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

InquiryNavigation inquiryNavigation(const QUrl &url, const QUrl &site, bool userClicked)
{
    if (!isWebPage(url))
        return InquiryNavigation::Refused;
    // Over http or https the site's pages are the same pages; a port the
    // site's address names is part of the site.
    if (isWebPage(site) && url.host().compare(site.host(), Qt::CaseInsensitive) == 0 && url.port() == site.port())
        return InquiryNavigation::InView;
    // A page that sends the window elsewhere by itself is not followed: only
    // the user's own click opens the browser.
    return userClicked ? InquiryNavigation::Desktop : InquiryNavigation::Refused;
}

bool inquiryFrameAllowed(const QUrl &url)
{
    if (isWebPage(url))
        return true;
    return url.scheme().compare(QLatin1String("about"), Qt::CaseInsensitive) == 0
           && (url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc"));
}

QUrl secureAddress(const QUrl &address)
{
    if (address.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return address;
    QUrl secure = address;
    secure.setScheme(QStringLiteral("https"));
    return secure;
}

} // namespace Quadrel
