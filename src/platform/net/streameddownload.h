#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

namespace Quadrel {

// A large file (the upgrade package) fetched piece by piece into its target
// with progress and a stop. The target appears only when the whole answer
// arrived: a stop, a failure, an error status or an empty answer leave no
// file, not even a partial one, and an older file of that name stays.
class StreamedDownload : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Done, Failed, Stopped };

    explicit StreamedDownload(QNetworkAccessManager &network, QObject *parent = nullptr);
    ~StreamedDownload() override;

    // Milliseconds without any data after which the transfer fails.
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }

    // False when a transfer runs already or the target cannot be written.
    bool start(const QUrl &url, const QString &targetPath, QString *error = nullptr);
    // Ends a running transfer; finished reports Stopped.
    void stop();
    bool isRunning() const { return m_reply != nullptr; }

    qint64 received() const { return m_received; }
    // The announced length, or -1 when the server sent none.
    qint64 total() const { return m_total; }

signals:
    void progress(qint64 received, qint64 total);
    void finished(Quadrel::StreamedDownload::Outcome outcome, const QString &error);

private:
    void readChunk();
    void onFinished();
    void end(Outcome outcome, const QString &error);

    QNetworkAccessManager &m_network;
    QNetworkReply *m_reply = nullptr;
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_received = 0;
    qint64 m_total = -1;
    int m_timeout = 30000;
};

} // namespace Quadrel
