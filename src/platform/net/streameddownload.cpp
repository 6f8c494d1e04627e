/*
 * Streams a large download into a QSaveFile, which writes beside the target and replaces it only
 * on commit. Each readyRead appends a piece and reports progress. The finished signal reads the
 * rest, checks status, emptiness and the announced length, then commits. Every ending goes through
 * end, which drops the reply, cancels any uncommitted file and emits finished once.
 */
#include "platform/net/streameddownload.h"

#include "platform/net/sitedownloader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace Quadrel {

StreamedDownload::StreamedDownload(QNetworkAccessManager &network, QObject *parent)
    : QObject(parent),
      m_network(network)
{
}

StreamedDownload::~StreamedDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_file)
        m_file->cancelWriting();
}

bool StreamedDownload::start(const QUrl &url, const QString &targetPath, QString *error)
{
    if (m_reply) {
        if (error)
            *error = QStringLiteral("busy");
        return false;
    }
    // Opening first makes an unwritable target fail before any request is sent.
    m_file = std::make_unique<QSaveFile>(targetPath);
    if (!m_file->open(QIODevice::WriteOnly)) {
        if (error)
            *error = m_file->errorString();
        m_file.reset();
        return false;
    }
    m_received = 0;
    m_total = -1;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeout);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &StreamedDownload::readChunk);
    connect(m_reply, &QNetworkReply::finished, this, &StreamedDownload::onFinished);
    return true;
}

void StreamedDownload::readChunk()
{
    if (!m_reply || !m_file || !m_reply->isOpen())
        return;
    // A body that is an error page is not the file; it is dropped at the end.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // Read again with each piece, since the header is known only once the reply's headers have
    // arrived.
    m_total = length.isValid() ? length.toLongLong() : -1;
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    // A short write ends the transfer at once, and end discards what was written so far.
    if (m_file->write(chunk) != chunk.size()) {
        end(Outcome::Failed, m_file->errorString());
        return;
    }
    m_received += chunk.size();
    emit progress(m_received, m_total);
}

void StreamedDownload::onFinished()
{
    if (!m_reply)
        return;
    readChunk();
    // The last piece may have ended the transfer (a full disk, a stop).
    if (!m_reply)
        return;
    QString failure = replyFailure(m_reply);
    if (failure.isEmpty() && m_received == 0)
        failure = QStringLiteral("服务器没有返回内容");
    // With Content-Length 1000 and 998 bytes received the transfer fails; without the header
    // (total -1) the length is not checked.
    if (failure.isEmpty() && m_total >= 0 && m_received != m_total)
        failure = QStringLiteral("服务器返回的内容不完整");
    if (!failure.isEmpty()) {
        end(Outcome::Failed, failure);
        return;
    }
    // m_file is reset before end, so end does not cancel a file that commit has already dealt
    // with.
    if (!m_file->commit()) {
        const QString text = m_file->errorString();
        m_file.reset();
        end(Outcome::Failed, text);
        return;
    }
    m_file.reset();
    end(Outcome::Done, QString());
}

void StreamedDownload::stop()
{
    if (m_reply)
        end(Outcome::Stopped, QString());
}

void StreamedDownload::end(Outcome outcome, const QString &error)
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        // Disconnecting before abort keeps the finished signal from calling onFinished a second
        // time.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
    // Emitted after the cleanup, so a receiver may call start again.
    emit finished(outcome, error);
}

} // namespace Quadrel
