/*
 * Sends every modal dialog through runDialog, which calls exec() unless a ScriptedDialogs is
 * installed. Each ScriptedDialogs keeps an ordered list of match-and-script entries. run records
 * the dialog's title, gives the dialog to the first entry that matches, and otherwise passes it to
 * the runner installed before it or rejects it without showing it.
 */
#include "platform/ui/widgets/dialogrunner.h"

#include <cstring>

namespace Quadrel {

namespace {

// Null: exec(). Only a ScriptedDialogs installs itself, for as long as it lives.
DialogRunner *installed = nullptr;

} // namespace

int runDialog(QDialog &dialog)
{
    return installed ? installed->run(dialog) : dialog.exec();
}

ScriptedDialogs::ScriptedDialogs() : m_previous(installed)
{
    installed = this;
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Puts back the runner it replaced, but only while it is still the one installed.
    if (installed == this)
        installed = m_previous;
}

void ScriptedDialogs::answerIf(Match matches, Script script, const char *key)
{
    // Removing the old entry for the same key first means a type has at most one script, and so
    // does the catch-all.
    forgetKey(key);
    Entry entry {std::move(matches), std::move(script), key};
    // A catch-all stays behind every typed script, whichever came first.
    if (std::strcmp(key, "*") == 0)
        m_entries.push_back(std::move(entry));
    else
        m_entries.insert(m_entries.begin(), std::move(entry));
}

void ScriptedDialogs::forgetKey(const char *key)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (std::strcmp(it->key, key) == 0)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

int ScriptedDialogs::run(QDialog &dialog)
{
    // The title is recorded before any script runs, even for a dialog that ends up rejected
    // unseen.
    m_shown.append(dialog.windowTitle());
    for (Entry &entry : m_entries) {
        if (entry.matches(dialog))
            return entry.script(dialog);
    }
    if (m_previous)
        return m_previous->run(dialog);
    // The result is set so that code reading dialog.result() afterwards sees Rejected, as if the
    // user had cancelled.
    dialog.setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

} // namespace Quadrel
