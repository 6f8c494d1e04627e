#include "shell/ui/forgy.h"

#include "common/programfolder.h"
#include "common/textfile.h"
#include "platform/net/siteaddress.h"
#include "platform/net/sitedownloader.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "shell/versioncheck.h"
#include "shell/startup.h"
#include "shell/tips.h"
#include "shell/ui/frmxtxx.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "shell/ui/tipdialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QIconEngine>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace Quadrel {

namespace {

// 6810 × 4485 twips at 15 twips a pixel.
constexpr int DesignWidth = 454;
constexpr int DesignHeight = 299;

QPixmap defaultPicture(const QString &title)
{
    QPixmap picture(DesignWidth, DesignHeight);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, DesignHeight);
    gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    gradient.setColorAt(1, QColor(0x0b, 0x23, 0x45));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"), 26, QFont::Bold);
    painter.setFont(font);
    painter.drawText(QRect(0, 70, DesignWidth, 60), Qt::AlignCenter, title);
    font.setPointSize(11);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(0, 140, DesignWidth, 30), Qt::AlignCenter,
                     QStringLiteral("通信及广电建设工程概预算编制"));
    return picture;
}

// The program's icon, decoded when a window first draws it rather than
// before the main window is even built: Qt reads the whole picture when an
// icon is made from a file.
class DeferredIcon : public QIconEngine
{
public:
    explicit DeferredIcon(const QString &file) : m_file(file) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        decoded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return decoded().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return decoded().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return decoded().actualSize(size, mode, state);
    }
    // The shipped picture's one size, known without reading it.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(256, 256)}; }
    bool isNull() override { return !QFileInfo::exists(m_file); }
    QIconEngine *clone() const override { return new DeferredIcon(m_file); }

private:
    const QIcon &decoded()
    {
        if (m_icon.isNull())
            m_icon = QIcon(m_file);
        return m_icon;
    }

    QString m_file;
    QIcon m_icon;
};

} // namespace

// A picture of the start form. Without a picture of its own (none named, or
// the file did not load) it shows the drawn default, drawn when it first
// paints: only the About view shows it, and drawing it up front held up
// the main window at every start.
class PictureLabel : public QLabel
{
public:
    PictureLabel(const QString &objectName, QWidget *parent) : QLabel(parent) { setObjectName(objectName); }

    void setPicture(const QPixmap &picture, const QString &defaultTitle)
    {
        setPixmap(picture);
        m_defaultTitle = picture.isNull() ? defaultTitle : QString();
        m_drawn = QPixmap();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (m_defaultTitle.isEmpty())
            return QLabel::paintEvent(event);
        if (m_drawn.isNull())
            m_drawn = defaultPicture(m_defaultTitle);
        QPainter(this).drawPixmap(0, 0, m_drawn);
    }

private:
    QString m_defaultTitle;
    QPixmap m_drawn;
};

Forgy::Forgy(AppState &state, const QString &commandLine, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_state(state),
      m_commandLine(commandLine)
{
    setObjectName(QStringLiteral("Forgy"));
    resize(DesignWidth, DesignHeight);

    m_background = new PictureLabel(QStringLiteral("FormPicture"), this);
    m_image = new PictureLabel(QStringLiteral("Image1"), this);
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("Label2_5"));
    QFont font(QStringLiteral("SimSun"), 9, QFont::Bold);
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    m_version->setFont(font);
    m_version->setStyleSheet(QStringLiteral("color: white;"));

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // The sequence starts on the first turn of the event loop, as soon as
    // the main window can be used.
    m_timer->setInterval(0);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Forgy::onStartTimer);
}

Forgy::~Forgy() = default;

MDIForm1 *Forgy::mainWindow() const
{
    return m_main.data();
}

QString Forgy::versionLabel() const
{
    return m_version->text();
}

void Forgy::start()
{
    // Every window of the program carries its own icon, not the toolkit's;
    // a branding icon named in MainPro.ini still marks the main window.
    QApplication::setWindowIcon(QIcon(new DeferredIcon(programIconFile())));
    m_settings = readStartupSettings(programFolder());
    applyStartupSettings(m_state, m_settings);
    m_version->setText(m_settings.versionLabel);
    applyPictures();

    m_main = new MDIForm1(m_state, m_settings);
    m_main->setAttribute(Qt::WA_DeleteOnClose);
    m_main->registerTool(QStringLiteral("miHabout"), [this] { showAbout(); });
    m_main->registerTool(QStringLiteral("miHlive"), [this] { sj(VersionCheck::Verbose); });
    m_main->load();

    if (QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The main window is built by now and shows on the first turn of the
    // event loop: the start picture would only flash before it, and
    // showing it cost a sixth of the start. The form stays the About view.
    m_timer->start();
}

void Forgy::applyPictures()
{
    const QString title = m_state.appTitle.isEmpty() ? QStringLiteral("Quadrel") : m_state.appTitle;
    const QPixmap start = m_settings.startPicture.isEmpty() ? QPixmap() : QPixmap(m_settings.startPicture);
    const QPixmap own = m_settings.formPicture.isEmpty() ? QPixmap() : QPixmap(m_settings.formPicture);
    if (!m_settings.startPicture.isEmpty())
        resize(start.isNull() ? QSize(DesignWidth, DesignHeight) : start.size());
    m_image->setPicture(start, title);
    m_image->setGeometry(rect());
    m_background->setPicture(own, title);
    m_background->setGeometry(rect());
    m_version->adjustSize();
    // The version label sits 1000 twips from the right edge.
    m_version->move(width() - 67, height() - m_version->height() - 12);
    if (m_version->x() + m_version->width() > width())
        m_version->move(width() - m_version->width() - 8, m_version->y());
    m_version->raise();
}

void Forgy::onStartTimer()
{
    m_timer->stop();
    if (m_main) {
        // Without a window manager "maximised" means nothing; the screen's
        // work area is what the user expects either way.
        if (QScreen *screen = QApplication::primaryScreen())
            m_main->setGeometry(screen->availableGeometry());
        m_main->showMaximized();
    }
    m_image->hide();
    QApplication::restoreOverrideCursor();
    // The start form steps aside before any dialog of the sequence shows.
    hide();

    if (!m_main)
        return;
    removeLeftoversOfEndedRuns();
    if (!m_commandLine.isEmpty()) {
        m_main->projects().openProject(m_commandLine, false);
        return;
    }
    m_main->projects().recoverWorkingCopies();
    sj(VersionCheck::Silent);
    if (m_state.projectPath.isEmpty()) {
        if (frmTip::shouldShowTipsAtStartup()) {
            frmTip tips(programFile(tipsFileName()), m_main);
            runDialog(tips);
        }
        if (m_state.projectPath.isEmpty())
            m_main->projects().showBrowser(Frmxd::Tabs::All);
    }
}

bool Forgy::sj(VersionCheck check)
{
    if (!m_main)
        return false;
    const bool verbose = check == VersionCheck::Verbose;
    const QString name = versionFileName(m_state.editionFamily, m_state.quotaStandardCode);
    const QPointer<Forgy> self(this);
    const bool started = m_main->downloader().start(
        SiteAddress::versionFile(m_state.siteHost, name), programFolder(),
        [self, verbose, name](const DownloadResult &result) {
            if (self)
                self->versionArrived(verbose, result.ok, result.savedPath, result.notOnSite ? name : QString());
        });
    // Another transfer running counts as no network, as it always did.
    if (!started)
        versionArrived(verbose, false, QString());
    return started;
}

void Forgy::versionArrived(bool verbose, bool fetched, const QString &path, const QString &missingFile)
{
    if (!m_main)
        return;
    Prompter &prompter = m_main->prompter();
    const QString folder = programFolder();
    const VersionFields fields = fetched ? takeVersionFile(path, folder) : VersionFields();
    const VersionDecision decision = decideVersion(verbose, fetched, fields, versionLabel(), missingFile);
    if (!fetched) {
        if (!decision.message.isEmpty())
            prompter.info(decision.message);
        return;
    }
    const QString kept = QDir(folder).filePath(keptVersionFileName());
    if (QFileInfo::exists(kept)) {
        const VersionNotice notice = readVersionNotice(readTextFile(kept));
        if (showsVersionPopup(fields, notice)) {
            Frmxtxx *popup = m_main->notificationPopup();
            popup->setLabels(notice.label0, notice.label1);
            popup->setNotice(notice.notice);
            popup->show();
        }
    }
    if (!decision.message.isEmpty())
        prompter.info(decision.message);
    if (!decision.question.isEmpty() && prompter.yesNo(decision.question) == Prompter::Answer::Yes) {
        const QUrl package(fields.packageUrl, QUrl::StrictMode);
        m_main->notificationPopup()->sj(package, versionLabel());
    }
}

void Forgy::showAbout()
{
    m_image->hide();
    show();
    raise();
    activateWindow();
}

void Forgy::mousePressEvent(QMouseEvent *event)
{
    hide();
    event->accept();
}

} // namespace Quadrel
