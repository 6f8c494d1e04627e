/*
 * Test fixtures for timing the running program: PaintCounter tallies a widget's paint events
 * through an event filter, and ProgramOnFile starts the main window, opens a project and shows the
 * 表三甲 band, undoing both in its destructor.
 */
#pragma once

#include "common/appstate.h"
#include "common/configuration.h"
#include "estimate/ui/frmys.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <memory>

namespace QuadrelBench {

// Counts the paintings of the widget it watches.
class PaintCounter : public QObject
{
public:
    PaintCounter() = default;
    // Installs itself as the watched widget's event filter; the default constructor watches
    // nothing, so count stays zero.
    explicit PaintCounter(QWidget *watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // The base filter returns false, so the paint still reaches the widget.
        return QObject::eventFilter(watched, event);
    }
};

// The program as the user starts it, its questions answered No, with the
// project at path open and its item's 表三甲 on screen.
struct ProgramOnFile
{
    explicit ProgramOnFile(const QString &path)
    {
        start.start();
        main = start.mainWindow();
        // The destructor deletes main, so the window must not delete itself when closed.
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        main->setPrompter(std::make_unique<Quadrel::ScriptedPrompter>());
        main->resize(1280, 900);
        main->show();
        // On any other outcome window stays null, so showsQuotaRows is false and no project is
        // closed.
        if (main->projects().openProject(path, false) != Quadrel::ProjectSession::OpenOutcome::Opened)
            return;
        window = main->projects().window();
        if (window) {
            window->openTableBand(QStringLiteral("but3"));
            QCoreApplication::processEvents();
        }
    }
    ~ProgramOnFile()
    {
        if (window)
            main->projects().session().closeProject();
        delete main;
    }
    ProgramOnFile(const ProgramOnFile &) = delete;
    ProgramOnFile &operator=(const ProgramOnFile &) = delete;

    bool showsQuotaRows() const { return window && window->model().rowCount() > 0; }

    // state is declared before start because start is built from it.
    Quadrel::AppState state {Quadrel::Configuration::load()};
    Quadrel::Forgy start {state, QString()};
    Quadrel::MDIForm1 *main = nullptr;
    Quadrel::Frmys *window = nullptr;
};

} // namespace QuadrelBench
