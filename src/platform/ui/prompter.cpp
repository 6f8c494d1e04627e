/*
 * Implements the message boxes behind the Prompter interface for the relay and scripted prompters,
 * and the stop checks of cancellable steps. RelayPrompter passes each box on to its current
 * target, with the text run through withSystemWordsInChinese and an empty caption replaced by its
 * own title. Without a target, messages are dropped, questions get No or Cancel, and a step cannot
 * be stopped. ScriptedPrompter records each box with its caption already filled in and answers
 * questions from its queue. Each cancellable step it begins is appended to m_steps and gets a
 * ScriptedCanceller, which marks that entry once its time is up.
 */
#include "platform/ui/prompter.h"

#include "platform/base/errortext.h"

#include <QElapsedTimer>

namespace Quadrel {

namespace {

// The canceller used when no window can show a 取消 button: the step always runs on to its end.
class UnstoppableStep : public Canceller
{
public:
    bool stopRequested() override { return false; }
};

} // namespace

// Stops once the step has run as long as the test asked, as a user who
// waits a while and then presses 取消.
class ScriptedCanceller : public Canceller
{
public:
    // The clock starts when cancellableStep creates the canceller, so the wait counts from the
    // step's start, not from the first poll. The canceller keeps a reference to the prompter and
    // must not outlive it.
    ScriptedCanceller(ScriptedPrompter &prompter, int step) : m_prompter(prompter), m_step(step) { m_clock.start(); }
    bool stopRequested() override
    {
        // With stopStepsAfter(200), every poll in the first 200 ms returns false and every later
        // poll returns true; the default of -1 never stops.
        if (m_prompter.m_stopAfterMs < 0 || m_clock.elapsed() < m_prompter.m_stopAfterMs)
            return false;
        // An index is kept rather than a pointer into m_steps, because appending a later step may
        // move the vector's elements.
        m_prompter.m_steps[m_step].stopped = true;
        return true;
    }

private:
    ScriptedPrompter &m_prompter;
    int m_step;
    QElapsedTimer m_clock;
};

std::unique_ptr<Canceller> Prompter::cancellableStep(const QString &)
{
    return std::make_unique<UnstoppableStep>();
}

std::unique_ptr<Canceller> RelayPrompter::cancellableStep(const QString &text)
{
    // Unlike the boxes, the step's text goes to the target unchanged.
    return m_target ? m_target->cancellableStep(text) : Prompter::cancellableStep(text);
}

std::unique_ptr<Canceller> ScriptedPrompter::cancellableStep(const QString &text)
{
    // The entry is recorded as not stopped before its canceller exists, so steps() lists the step
    // even if it is never polled.
    m_steps.append({text, false});
    return std::make_unique<ScriptedCanceller>(*this, int(m_steps.size() - 1));
}

void RelayPrompter::info(const QString &text, const QString &caption)
{
    if (m_target)
        m_target->info(withSystemWordsInChinese(text), captionOr(caption));
}

void RelayPrompter::exclamation(const QString &text, const QString &caption)
{
    if (m_target)
        m_target->exclamation(withSystemWordsInChinese(text), captionOr(caption));
}

Prompter::Answer RelayPrompter::yesNo(const QString &text, const QString &caption)
{
    // The caption is filled with this relay's title before it reaches the target, so the target's
    // own title is not used.
    return m_target ? m_target->yesNo(withSystemWordsInChinese(text), captionOr(caption)) : Answer::No;
}

Prompter::Answer RelayPrompter::yesNoCancel(const QString &text, const QString &caption)
{
    return m_target ? m_target->yesNoCancel(withSystemWordsInChinese(text), captionOr(caption)) : Answer::Cancel;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList list;
    for (const Message &message : m_messages)
        list.append(message.text);
    return list;
}

void ScriptedPrompter::info(const QString &text, const QString &caption)
{
    m_messages.append({Kind::Info, text, captionOr(caption)});
}

void ScriptedPrompter::exclamation(const QString &text, const QString &caption)
{
    m_messages.append({Kind::Exclamation, text, captionOr(caption)});
}

Prompter::Answer ScriptedPrompter::yesNo(const QString &text, const QString &caption)
{
    m_messages.append({Kind::YesNo, text, captionOr(caption)});
    return nextAnswer();
}

Prompter::Answer ScriptedPrompter::yesNoCancel(const QString &text, const QString &caption)
{
    m_messages.append({Kind::YesNoCancel, text, captionOr(caption)});
    return nextAnswer();
}

Prompter::Answer ScriptedPrompter::nextAnswer()
{
    // Answers are taken front first: after queueing Yes and then No, the third question gets
    // m_defaultAnswer, which is No unless it was changed.
    if (m_answers.isEmpty())
        return m_defaultAnswer;
    return m_answers.takeFirst();
}

} // namespace Quadrel
