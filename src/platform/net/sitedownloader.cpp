/*
 * Fetches one file from the site into a folder. start names the target from the address, sends a
 * GET with a transfer timeout and waits for the reply's finished signal. finish turns the reply
 * into a DownloadResult, and keep writes a nonempty body to a hidden temporary file beside the
 * target, lets the optional check refuse it, then renames it over the target. m_reply is the busy
 * flag that start, finish and the destructor share. DownloadUrlToFolder wraps start in a local
 * event loop.
 */
#include "platform/net/sitedownloader.h"

#include "platform/net/safefilename.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace Quadrel {

SiteDownloader::SiteDownloader(QObject *parent)
    : QObject(parent),
      m_network(new QNetworkAccessManager(this))
{
}

SiteDownloader::~SiteDownloader()
{
    // Disconnecting first keeps the finished signal that abort emits from reaching finish while
    // the object is being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QString replyFailure(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply with no HTTP status attribute passes this test and counts as a success.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return QStringLiteral("HTTP %1").arg(status.toInt());
    return QString();
}

QString notOnSiteMessage(const QString &fileName)
{
    return QStringLiteral("网站上没有文件[") + fileName + QStringLiteral("]，请稍后再试或与软件供应商联系！");
}

bool SiteDownloader::start(const QUrl &url, const QString &folder, Done done, Check check)
{
    if (m_reply)
        return false;
    const QString name = safeFileNameOf(url);
    if (name.isEmpty() || !url.isValid())
        return false;
    // The target is fixed here, so finish and keep work from the members alone.
    m_target = QDir(folder).filePath(name);
    m_done = std::move(done);
    m_check = std::move(check);
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeout);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &SiteDownloader::finish);
    return true;
}

void SiteDownloader::finish()
{
    // m_reply is cleared before done runs, so done may call start again; the reply is deleted only
    // after this slot returns.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();

    DownloadResult result;
    result.error = replyFailure(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Set whatever the error text says, so a 404 gives both an error and notOnSite.
    result.notOnSite = status == 404 || status == 410 || reply->error() == QNetworkReply::ContentNotFoundError
                       || reply->error() == QNetworkReply::ContentGoneError;
    const QByteArray body = result.error.isEmpty() ? reply->readAll() : QByteArray();
    if (result.error.isEmpty() && body.isEmpty())
        result.error = QStringLiteral("服务器没有返回内容");
    if (result.error.isEmpty())
        result.error = keep(body);
    result.ok = result.error.isEmpty();
    if (result.ok)
        result.savedPath = m_target;

    // The callbacks are moved out and cleared before done runs, so a start made inside done keeps
    // its own.
    Done done = std::move(m_done);
    m_done = nullptr;
    m_check = nullptr;
    if (done)
        done(result);
}

QString SiteDownloader::keep(const QByteArray &body) const
{
    const QFileInfo target(m_target);
    QDir().mkpath(target.absolutePath());
    // The temporary name starts with a dot and sits in the target's folder, so the rename stays
    // within one file system: target prices/a.ini is staged as prices/.a.ini.XXXXXX.
    QTemporaryFile staged(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                          + QStringLiteral(".XXXXXX"));
    // Every early return comes before the rename: staged removes its file when it goes out of
    // scope, and an older target stays as it was.
    if (!staged.open() || staged.write(body) != body.size() || !staged.flush())
        return staged.errorString();
    staged.close();
    if (m_check && !m_check(staged.fileName(), target.fileName()))
        return QStringLiteral("下载被拒绝：") + target.fileName();
    // A temporary file is private; what is kept is the user's like any other.
    staged.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                          | QFileDevice::ReadOther);
    // rename() puts the checked file in place in one step, over an older one.
    std::error_code failure;
    std::filesystem::rename(std::filesystem::path(staged.fileName().toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), failure);
    if (failure)
        return QString::fromStdString(failure.message());
    // The file now bears the target's name; staged must leave it alone when it is destroyed.
    staged.setAutoRemove(false);
    return QString();
}

bool SiteDownloader::DownloadUrlToFolder(const QUrl &url, const QString &folder, DownloadResult *result, Check check)
{
    DownloadResult outcome;
    bool over = false;
    QEventLoop loop;
    // over records a done that ran before exec; the loop is then not entered at all.
    const bool started = start(url, folder, [&](const DownloadResult &r) {
        outcome = r;
        over = true;
        loop.quit();
    }, std::move(check));
    if (!started) {
        // start refuses only for a running transfer, an address without a file name, or an invalid
        // address.
        outcome.error = isBusy() ? QStringLiteral("busy") : QStringLiteral("地址中没有文件名");
    } else if (!over) {
        loop.exec();
    }
    if (result)
        *result = outcome;
    return outcome.ok;
}

} // namespace Quadrel
