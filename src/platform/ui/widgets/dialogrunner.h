#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <type_traits>
#include <vector>

namespace Quadrel {

// The one way the program runs its modal dialogs. A window builds a dialog,
// hands it to runDialog and reads its fields afterwards; in the program that
// is exec(), in tests a ScriptedDialogs fills the dialog and answers it, so
// no window needs a hook of its own for its dialogs.
class DialogRunner
{
public:
    virtual ~DialogRunner() = default;
    // Runs dialog to its end; its result (QDialog::Accepted or Rejected).
    virtual int run(QDialog &dialog) = 0;
};

// Runs dialog through the installed runner: exec() unless a test installed one.
int runDialog(QDialog &dialog);
// runDialog, true when the dialog was accepted.
inline bool dialogAccepted(QDialog &dialog) { return runDialog(dialog) == QDialog::Accepted; }

// Answers the program's dialogs for a test while it lives, each by its type.
// A script gets the dialog as the user would find it and fills it; it
// either clicks 确定 or 取消 itself (a script returning nothing: the dialog's
// own result counts) or returns whether the dialog was accepted. A dialog
// this one has no script for goes to the one installed before it (nested
// scripts for one step inside a test's), else it is rejected unseen.
class ScriptedDialogs : public DialogRunner
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    // Every later dialog of type D (or derived from it) goes to script,
    // which returns bool (accepted), int (the dialog's result) or nothing.
    // A later script for the same type replaces the earlier one.
    template <class D, class Script>
    void answer(Script script)
    {
        answerIf([](QDialog &dialog) { return dynamic_cast<D *>(&dialog) != nullptr; },
                 [script](QDialog &dialog) mutable { return resultOf(*dynamic_cast<D *>(&dialog), script); },
                 typeid(D).name());
    }
    // Every dialog not answered by a typed script; tests that look at
    // whichever dialog a command opens.
    template <class Script>
    void answerAny(Script script)
    {
        answerIf([](QDialog &) { return true; },
                 [script](QDialog &dialog) mutable { return resultOf(dialog, script); }, "*");
    }
    // Scripts of type D are forgotten: its dialogs go on as unscripted.
    template <class D>
    void forget() { forgetKey(typeid(D).name()); }

    int run(QDialog &dialog) override;

    // The window titles of the dialogs run while this one was installed, in order.
    const QStringList &shown() const { return m_shown; }

private:
    using Match = std::function<bool(QDialog &)>;
    using Script = std::function<int(QDialog &)>;
    struct Entry
    {
        Match matches;
        Script script;
        const char *key;
    };

    template <class D, class S>
    static int resultOf(D &dialog, S &script)
    {
        using R = std::invoke_result_t<S &, D &>;
        if constexpr (std::is_same_v<R, void>) {
            script(dialog);
            // Some dialogs hide QDialog::result() behind a result of their own.
            return static_cast<QDialog &>(dialog).result();
        } else if constexpr (std::is_same_v<R, bool>) {
            const int result = script(dialog) ? QDialog::Accepted : QDialog::Rejected;
            static_cast<QDialog &>(dialog).setResult(result);
            return result;
        } else {
            const int result = int(script(dialog));
            static_cast<QDialog &>(dialog).setResult(result);
            return result;
        }
    }

    void answerIf(Match matches, Script script, const char *key);
    void forgetKey(const char *key);

    std::vector<Entry> m_entries;
    DialogRunner *m_previous = nullptr;
    QStringList m_shown;
};

} // namespace Quadrel
