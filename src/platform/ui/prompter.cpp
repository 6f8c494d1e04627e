#include "platform/ui/prompter.h"

namespace Quadrel {

void RelayPrompter::info(const QString &text, const QString &caption)
{
    if (m_target)
        m_target->info(text, captionOr(caption));
}

void RelayPrompter::exclamation(const QString &text, const QString &caption)
{
    if (m_target)
        m_target->exclamation(text, captionOr(caption));
}

Prompter::Answer RelayPrompter::yesNo(const QString &text, const QString &caption)
{
    return m_target ? m_target->yesNo(text, captionOr(caption)) : Answer::No;
}

Prompter::Answer RelayPrompter::yesNoCancel(const QString &text, const QString &caption)
{
    return m_target ? m_target->yesNoCancel(text, captionOr(caption)) : Answer::Cancel;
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
    if (m_answers.isEmpty())
        return m_defaultAnswer;
    return m_answers.takeFirst();
}

} // namespace Quadrel
