#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace Quadrel {

struct DownloadResult
{
    bool ok = false;
    QString savedPath;   // the file written, when ok
    QString error;       // why not, when not ok
    // The site answered, without the file (HTTP 404 or 410): the network is
    // fine, the file is not there.
    bool notOnSite = false;
};

// The program's one transfer of a file from the web site into a folder:
// one transfer at a time, a time limit on silence, and a file written only
// whole — a failed, empty or refused answer leaves whatever file was there
// before.
class SiteDownloader : public QObject
{
    Q_OBJECT

public:
    // A last look at a file before it takes its name (a price file that
    // must open as one): the whole body waits at stagedPath, a temporary
    // name beside the target, while fileName is the name it would get.
    // False refuses it: the temporary file goes and the download fails.
    using Check = std::function<bool(const QString &stagedPath, const QString &fileName)>;
    using Done = std::function<void(const DownloadResult &)>;

    explicit SiteDownloader(QObject *parent = nullptr);
    ~SiteDownloader() override;

    // Milliseconds without any data after which a transfer fails.
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    int timeout() const { return m_timeout; }
    bool isBusy() const { return m_reply != nullptr; }
    QNetworkAccessManager &network() { return *m_network; }

    // Starts fetching url into folder, under the safe name of the address's
    // last segment; done gets the result once the transfer is over. False
    // at once, done never called, when a transfer is still running or the
    // address names no file.
    bool start(const QUrl &url, const QString &folder, Done done, Check check = {});

    // The same, waiting for the end while the program's events run on.
    // True when the file was saved.
    bool DownloadUrlToFolder(const QUrl &url, const QString &folder, DownloadResult *result = nullptr,
                             Check check = {});

private:
    void finish();
    // Writes body under a temporary name, checks it, then gives it the
    // target's name; the reason when it is not kept.
    QString keep(const QByteArray &body) const;

    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_reply = nullptr;
    QString m_target;
    Done m_done;
    Check m_check;
    int m_timeout = 20000;
};

// The HTTP status of a finished reply as a failure text, or empty when the
// reply carries a body worth keeping (no network error, status 2xx).
QString replyFailure(QNetworkReply *reply);

// What the user reads when the site answered without the file: the network
// works, so "无法连接网络" would send him looking in the wrong place.
// "网站上没有文件[" + fileName + "]，请稍后再试或与软件供应商联系！"
QString notOnSiteMessage(const QString &fileName);

} // namespace Quadrel
