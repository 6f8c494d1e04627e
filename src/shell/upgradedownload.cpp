/*
 * Downloads an upgrade package and keeps it only once its signature verifies and its version is
 * newer than the running one. start() streams the package into a hidden pending file beside the
 * target. When that finishes, onPackage requests the signature from the address SiteAddress
 * derives from the package URL. onSignature then reads both files, verifies them and compares
 * versions, and keepVerified moves the package into place with its signature beside it. A non-null
 * m_signature marks this second stage for isRunning, stop and the destructor. upgradeRefusal
 * repeats the checks on a kept package before it is started, and DownloadMeter turns byte counts
 * into per-second progress text.
 */
#include "shell/upgradedownload.h"

#include "platform/numbers/rounding.h"
#include "platform/net/signature.h"
#include "platform/net/siteaddress.h"
#include "platform/net/sitedownloader.h"
#include "platform/ui/programkind.h"
#include "platform/ui/sealedprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace Quadrel {

QString elapsedText(qint64 seconds)
{
    // Fields are not zero-padded: 3725 seconds gives "1:2:5".
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds % 3600 / 60).arg(seconds % 60);
}

void DownloadMeter::setReceived(qint64 received)
{
    // received is a running total, so the difference is what arrived since the last call;
    // m_secondBytes gathers it until the next tick.
    m_secondBytes += received - m_received;
    m_received = received;
}

QString DownloadMeter::percentText() const
{
    if (!hasLength())
        return QString();
    // Clamped to the total so an overrun shows 100%; 512 of 2048 bytes gives 0.25, shown as "25%".
    const double share = roundHalfAway(double(qMin(m_received, m_total)) / double(m_total), 2);
    return QString::number(qRound(share * 100)) + QLatin1Char('%');
}

QString DownloadMeter::sizeText() const
{
    if (!hasLength())
        return QString();
    // Up to 12 significant digits: 1536 bytes gives "1.5kb".
    return QString::number(double(m_total) / 1024.0, 'g', 12) + QStringLiteral("kb");
}

DownloadMeter::Second DownloadMeter::tick()
{
    Second second;
    // Integer division: 1500 bytes in the last second gives "1KB/s".
    second.speed = QString::number(m_secondBytes / 1024) + QStringLiteral("KB/s");
    second.elapsed = elapsedText(m_elapsed);
    // Assumes the last second's rate goes on: 10240 bytes left at 2048 a second gives "0:0:5".
    // Left empty when nothing arrived that second or the length is unknown.
    if (m_secondBytes > 0 && hasLength())
        second.remaining = elapsedText(qMax<qint64>(0, m_total - m_received) / m_secondBytes);
    // Reset so the next tick counts only its own second; m_elapsed counts ticks as seconds.
    m_secondBytes = 0;
    ++m_elapsed;
    return second;
}

namespace {

// A signature file holds 64 bytes and a short version.
constexpr qint64 maxSignatureBytes = 1024;
constexpr qint64 maxPackageBytes = qint64(1) << 30;

// "5.10" → 5, 10; empty when text is no such version.
QVector<qulonglong> versionNumbers(const QString &text)
{
    QVector<qulonglong> numbers;
    for (const QString &piece : text.trimmed().split(QLatin1Char('.'))) {
        bool ok = false;
        const qulonglong n = piece.toULongLong(&ok);
        // Each piece must be a non-empty run that starts with a digit, so "5..1" or a piece with a
        // leading sign gives an empty list.
        if (!ok || piece.isEmpty() || !piece.front().isDigit())
            return {};
        numbers.append(n);
    }
    return numbers;
}

} // namespace

bool isNewerVersion(const QString &version, const QString &runningLabel)
{
    // The running version is whatever follows the first 'V' in the label; without a 'V' it pads to
    // zeros, so any valid candidate that is not all zeros counts as newer.
    const int v = runningLabel.indexOf(QLatin1Char('V'));
    QVector<qulonglong> running = versionNumbers(v < 0 ? QString() : runningLabel.mid(v + 1));
    QVector<qulonglong> candidate = versionNumbers(version);
    if (candidate.isEmpty())
        return false;
    const int length = int(qMax(running.size(), candidate.size()));
    // Zero padding makes "5.1" equal "5.1.0"; QVector compares element by element, so 5.10 beats
    // 5.9 because 10 > 9.
    running.resize(length);
    candidate.resize(length);
    return candidate > running;
}

UpgradeDownload::UpgradeDownload(QNetworkAccessManager &network, const QByteArray &publicKey,
                                 const QString &runningLabel, QObject *parent)
    : QObject(parent),
      m_network(network),
      m_publicKey(publicKey),
      m_runningLabel(runningLabel),
      m_package(network)
{
    connect(&m_package, &StreamedDownload::progress, this, &UpgradeDownload::progress);
    connect(&m_package, &StreamedDownload::finished, this, &UpgradeDownload::onPackage);
}

UpgradeDownload::~UpgradeDownload()
{
    if (m_signature) {
        m_signature->disconnect(this);
        m_signature->abort();
        m_signature->deleteLater();
        QFile::remove(m_pending);
    }
}

void UpgradeDownload::setTimeout(int milliseconds)
{
    m_timeout = milliseconds;
    m_package.setTimeout(milliseconds);
}

QString UpgradeDownload::pendingPath(const QString &targetPath)
{
    const QFileInfo target(targetPath);
    return target.dir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".unverified"));
}

QString UpgradeDownload::signaturePath(const QString &targetPath)
{
    return targetPath + QStringLiteral(".sig");
}

bool UpgradeDownload::start(const QUrl &packageUrl, const QString &targetPath, QString *error)
{
    if (isRunning()) {
        if (error)
            *error = QStringLiteral("busy");
        return false;
    }
    m_url = packageUrl;
    m_target = targetPath;
    m_pending = pendingPath(targetPath);
    QFile::remove(m_pending);
    // A pending file left from an earlier attempt is removed before the new download writes under
    // that name.
    return m_package.start(packageUrl, m_pending, error);
}

bool UpgradeDownload::isRunning() const
{
    // True while the package streams and, after that, while the signature request is outstanding.
    return m_package.isRunning() || m_signature;
}

void UpgradeDownload::stop()
{
    // During the package stage, stopping goes through m_package; its finished signal reaches
    // onPackage, which emits Stopped.
    if (m_package.isRunning()) {
        m_package.stop();
        return;
    }
    if (m_signature) {
        // Disconnected first so the aborted reply's finished signal does not reach onSignature;
        // Stopped is emitted here instead.
        m_signature->disconnect(this);
        m_signature->abort();
        m_signature->deleteLater();
        m_signature = nullptr;
        QFile::remove(m_pending);
        emit finished(Outcome::Stopped);
    }
}

void UpgradeDownload::onPackage(StreamedDownload::Outcome outcome, const QString &)
{
    if (outcome == StreamedDownload::Outcome::Stopped) {
        emit finished(Outcome::Stopped);
        return;
    }
    if (outcome == StreamedDownload::Outcome::Failed) {
        emit finished(Outcome::Failed);
        return;
    }
    QNetworkRequest request(SiteAddress::signatureOf(m_url));
    request.setTransferTimeout(m_timeout);
    m_signature = m_network.get(request);
    connect(m_signature, &QNetworkReply::finished, this, &UpgradeDownload::onSignature);
}

void UpgradeDownload::onSignature()
{
    // Cleared before any finished is emitted, so isRunning is already false and a handler may
    // start another download.
    QNetworkReply *reply = m_signature;
    m_signature = nullptr;
    reply->deleteLater();
    // If the request failed, the signature is empty and goes through the same check below.
    const QByteArray signature = replyFailure(reply).isEmpty() ? reply->read(maxSignatureBytes) : QByteArray();
    QByteArray package;
    QString version;
    if (!readRegularFile(m_pending, maxPackageBytes, &package)
        || !verifySignedVersion(package, signature, m_publicKey, &version)) {
        QFile::remove(m_pending);
        emit finished(Outcome::Unverified);
        return;
    }
    if (!isNewerVersion(version, m_runningLabel)) {
        QFile::remove(m_pending);
        emit finished(Outcome::NotNewer);
        return;
    }
    // Failed here means the verified package could not be moved into place, or its signature could
    // not be written.
    emit finished(keepVerified(signature) ? Outcome::Verified : Outcome::Failed);
}

bool UpgradeDownload::keepVerified(const QByteArray &signature)
{
    // A package left without its own signature (a crash between the two
    // steps) does not verify when it is started: never a wrong start.
    QFile::remove(signaturePath(m_target));
    // rename() replaces the older package in one step: there is never a
    // moment without a whole, verified file under the target's name.
    std::error_code failure;
    std::filesystem::rename(std::filesystem::path(m_pending.toStdU16String()),
                            std::filesystem::path(m_target.toStdU16String()), failure);
    if (failure) {
        QFile::remove(m_pending);
        return false;
    }
    QSaveFile kept(signaturePath(m_target));
    // QSaveFile writes to a temporary file and commit() renames it, so a partly written signature
    // never appears under its name.
    return kept.open(QIODevice::WriteOnly) && kept.write(signature) == signature.size() && kept.commit();
}

// Returns an empty string when the package may be started; otherwise it returns a message that
// names the file and the first check it failed, in the order: read, signature, version, program
// kind.
QString upgradeRefusal(const QString &packagePath, const QByteArray &publicKey, const QString &runningLabel,
                       SealedProgram *package)
{
    const QString name = QFileInfo(packagePath).fileName();
    if (!package->read(packagePath))
        return name + QStringLiteral("不是可以读取的普通文件,没有启动升级程序!");
    QByteArray signature;
    QString version;
    if (!readRegularFile(UpgradeDownload::signaturePath(packagePath), maxSignatureBytes, &signature)
        || !verifySignedVersion(package->bytes(), signature, publicKey, &version))
        return name + QStringLiteral("未通过数字签名验证,没有启动升级程序!");
    if (!isNewerVersion(version, runningLabel))
        return name + QStringLiteral("的版本V") + version + QStringLiteral("不比本系统的版本新,没有启动升级程序!");
    // The kind is judged from the first 64 bytes; only a program for this machine or a script
    // passes.
    switch (programKindOf(package->bytes().left(64))) {
    case ProgramKind::ThisMachine:
    case ProgramKind::Script:
        return QString();
    case ProgramKind::OtherMachine:
    case ProgramKind::NotAProgram:
        break;
    }
    return name + QStringLiteral("不是本机系统可以运行的程序,没有启动升级程序!");
}

} // namespace Quadrel
