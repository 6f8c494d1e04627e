#pragma once

#include "platform/net/streameddownload.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace Quadrel {

class SealedProgram;

// Seconds as hours ":" minutes ":" seconds, whole numbers without leading
// zeros: 3725 → "1:2:5".
QString elapsedText(qint64 seconds);

// The download display of the popup, second by second (Timer2) and chunk by
// chunk. Without an announced length there is no percentage and no time
// left: the bar only shows that something is moving.
class DownloadMeter
{
public:
    void setTotal(qint64 total) { m_total = total; }
    bool hasLength() const { return m_total > 0; }
    // Bytes that arrived so far (the chunks add up to it).
    void setReceived(qint64 received);

    // "45%": the share rounded to 2 decimals, times 100; empty without a length.
    QString percentText() const;
    // The length in KB + "kb"; empty without a length.
    QString sizeText() const;

    // Timer2: the texts of the second that ended, then a new second starts.
    struct Second
    {
        QString speed;      // 下载速度: KB of the second + "KB/s"
        QString elapsed;    // 用时
        QString remaining;  // 剩余时间; empty when the second brought nothing or the length is unknown
    };
    Second tick();

private:
    qint64 m_total = -1;
    qint64 m_received = 0;
    qint64 m_secondBytes = 0;
    qint64 m_elapsed = 0;
};

// Whether version (digits and dots, "5.10") is newer than the running
// program's, given as the start form's version label ("版本:V5.8": the text
// after its first "V"). Compared number by number, so 5.10 is newer than
// 5.8; a label without such a version is newer than nothing.
bool isNewerVersion(const QString &version, const QString &runningLabel);

// The upgrade package: streamed into a file beside its target, then its
// signature file (the package address + ".sig", verifySignedVersion)
// fetched and checked against the installation's key and the running
// version: a package signed as no newer version than the running program
// is refused as one that does not verify. Only a verified package is renamed onto
// the target, in one step, so the target is always the last package that
// verified (or nothing): a package that does not verify, a stop or a crash
// never leave an unchecked file under the name the user is told to run.
// A package that does not verify is deleted. The signature is kept beside
// the package, so that the package can be checked again when it is started.
class UpgradeDownload : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Verified, Unverified, NotNewer, Failed, Stopped };

    // runningLabel: the start form's version label, as isNewerVersion takes it.
    UpgradeDownload(QNetworkAccessManager &network, const QByteArray &publicKey, const QString &runningLabel,
                    QObject *parent = nullptr);
    ~UpgradeDownload() override;

    void setTimeout(int milliseconds);
    bool start(const QUrl &packageUrl, const QString &targetPath, QString *error = nullptr);
    // Where the package of targetPath waits for its signature. One left by
    // a crash is dropped when the next download starts.
    static QString pendingPath(const QString &targetPath);
    // The kept signature of the package of targetPath.
    static QString signaturePath(const QString &targetPath);
    // 停止升级: the transfer ends and no file is left.
    void stop();
    bool isRunning() const;

signals:
    void progress(qint64 received, qint64 total);
    void finished(Quadrel::UpgradeDownload::Outcome outcome);

private:
    void onPackage(StreamedDownload::Outcome outcome, const QString &error);
    void onSignature();
    bool keepVerified(const QByteArray &signature);

    QNetworkAccessManager &m_network;
    QByteArray m_publicKey;
    QString m_runningLabel;
    StreamedDownload m_package;
    QNetworkReply *m_signature = nullptr;
    QUrl m_url;
    QString m_target;
    QString m_pending;
    int m_timeout = 30000;
};

// Yes to "已成功下载升级程序,是否关闭系统进行升级！": the package lay in the
// user's folder since it was downloaded, so it is read once into memory
// nothing can change (SealedProgram: a symbolic link in its place is
// refused) and those bytes are checked and, if anything, started: its kept
// signature (never through a link either) must verify under publicKey as a
// version newer than the running program's, and it must be a program this
// machine runs (an ELF executable of this machine, or a script such as a
// self-extracting installer). Empty when it may be started, else the
// message that says why it is not.
QString upgradeRefusal(const QString &packagePath, const QByteArray &publicKey, const QString &runningLabel,
                       SealedProgram *package);

} // namespace Quadrel
