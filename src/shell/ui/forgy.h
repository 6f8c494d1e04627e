#pragma once

#include "common/appstate.h"
#include "shell/mainproini.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

namespace Quadrel {

class MDIForm1;
class PictureLabel;

// Forgy: the start, and the borderless form of the About view. It reads
// MainPro.ini, makes the main window and, on the first turn of the event
// loop, shows it and runs the start sequence.
class Forgy : public QWidget
{
    Q_OBJECT

public:
    Forgy(AppState &state, const QString &commandLine, QWidget *parent = nullptr);
    ~Forgy() override;

    // Reads MainPro.ini, creates and loads the main window, shows the start
    // form and starts Timer1.
    void start();
    MDIForm1 *mainWindow() const;
    const StartupSettings &startupSettings() const { return m_settings; }
    QString versionLabel() const;

    // Shows the form on top as the About view (its own picture).
    void showAbout();

    // Timer1: the end of the start delay.
    void onStartTimer();

    // sj: the version check, silent at start, telling its outcome when the
    // user asked (miHlive). The version file is fetched without holding
    // anything up; what it says is shown when it has arrived. False when no
    // check could start.
    enum class VersionCheck { Silent, Verbose };
    bool sj(VersionCheck check);


protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void applyPictures();
    // missingFile: the version file's name when the site has no such file.
    void versionArrived(bool verbose, bool fetched, const QString &path, const QString &missingFile = QString());

    AppState &m_state;
    QString m_commandLine;
    StartupSettings m_settings;
    QPointer<MDIForm1> m_main;
    PictureLabel *m_image = nullptr;        // Image1: the start picture
    PictureLabel *m_background = nullptr;   // the form's own picture
    QLabel *m_version = nullptr;      // Label2(5)
    QTimer *m_timer = nullptr;        // Timer1
};

} // namespace Quadrel
