#pragma once

#include <QString>

class QMenu;

namespace Quadrel {

// What the project window may do to the main window's commands and status
// bar; the main window implements it, so the estimate window does not
// depend on the shell.
class CommandHost
{
public:
    virtual ~CommandHost() = default;
    // A command is only ever enabled while its code exists.
    virtual void setToolEnabled(const QString &id, bool enabled) = 0;
    virtual void setToolVisible(const QString &id, bool visible) = 0;
    // The tick of a command that shows a pane follows the pane.
    virtual void setToolChecked(const QString &id, bool checked)
    {
        Q_UNUSED(id);
        Q_UNUSED(checked);
    }
    // closecd: the project-dependent commands on or off.
    virtual void closecd(int i, bool boo) = 0;
    virtual void setStatusText(int index, const QString &text) = 0;
    // A popup menu of the main window (popEdit, pophl, popgcl), or none.
    virtual QMenu *popupMenu(const QString &band) const
    {
        Q_UNUSED(band);
        return nullptr;
    }
};

} // namespace Quadrel
