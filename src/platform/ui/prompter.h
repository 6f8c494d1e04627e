#pragma once

#include "platform/ui/canceller.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace Quadrel {

// The program's message boxes. Core code asks through this interface; the
// windows hand in the Qt implementation, tests a ScriptedPrompter.
class Prompter
{
public:
    enum class Answer { Ok, Yes, No, Cancel };

    virtual ~Prompter() = default;

    // Every box is captioned with the application title (AppTitle).
    void setTitle(const QString &title) { m_title = title; }
    QString title() const { return m_title; }

    virtual void info(const QString &text, const QString &caption = QString()) = 0;
    virtual void exclamation(const QString &text, const QString &caption = QString()) = 0;
    virtual Answer yesNo(const QString &text, const QString &caption = QString()) = 0;
    virtual Answer yesNoCancel(const QString &text, const QString &caption = QString()) = 0;
    // The box of a step that may run long (Canceller), showing text. Without
    // a window nobody can stop it: the step runs to its end.
    virtual std::unique_ptr<Canceller> cancellableStep(const QString &text);

protected:
    QString captionOr(const QString &caption) const { return caption.isEmpty() ? m_title : caption; }

private:
    QString m_title = QStringLiteral("Quadrel");
};

// The one prompter a window hands to everything it creates: each box goes on
// to the prompter set as its target, captioned with this one's title and
// with the system's own words in it said in Chinese
// (withSystemWordsInChinese). The
// target can be replaced (tests answer through a scripted one) while
// sessions and windows keep borrowing this object, which outlives them.
class RelayPrompter : public Prompter
{
public:
    explicit RelayPrompter(std::unique_ptr<Prompter> target = nullptr) : m_target(std::move(target)) {}

    // The old target is destroyed; nobody else holds it.
    void setTarget(std::unique_ptr<Prompter> target) { m_target = std::move(target); }
    Prompter *target() const { return m_target.get(); }

    // Without a target a message goes nowhere and a question gets No
    // (Cancel when it can be cancelled), so nothing goes ahead unasked.
    void info(const QString &text, const QString &caption = QString()) override;
    void exclamation(const QString &text, const QString &caption = QString()) override;
    Answer yesNo(const QString &text, const QString &caption = QString()) override;
    Answer yesNoCancel(const QString &text, const QString &caption = QString()) override;
    std::unique_ptr<Canceller> cancellableStep(const QString &text) override;

private:
    std::unique_ptr<Prompter> m_target;
};

// Answers questions from a queue and records every message; for tests and
// for code that must run without a window.
class ScriptedPrompter : public Prompter
{
public:
    enum class Kind { Info, Exclamation, YesNo, YesNoCancel };
    struct Message
    {
        Kind kind;
        QString text;
        QString caption;
    };

    // Answers given to the next questions, in order; when the queue is empty
    // a question gets the default answer.
    void queueAnswer(Answer answer) { m_answers.append(answer); }
    void setDefaultAnswer(Answer answer) { m_defaultAnswer = answer; }

    // A step asks to stop once it has run this long; -1 (the default): never.
    void stopStepsAfter(int milliseconds) { m_stopAfterMs = milliseconds; }
    struct Step
    {
        QString text;
        bool stopped = false;  // the step was told to stop
    };
    // Every cancellable step begun, in order.
    const QVector<Step> &steps() const { return m_steps; }

    const QVector<Message> &messages() const { return m_messages; }
    QStringList texts() const;
    void clear() { m_messages.clear(); m_answers.clear(); }

    void info(const QString &text, const QString &caption = QString()) override;
    void exclamation(const QString &text, const QString &caption = QString()) override;
    Answer yesNo(const QString &text, const QString &caption = QString()) override;
    Answer yesNoCancel(const QString &text, const QString &caption = QString()) override;
    std::unique_ptr<Canceller> cancellableStep(const QString &text) override;

private:
    Answer nextAnswer();
    friend class ScriptedCanceller;

    QVector<Answer> m_answers;
    Answer m_defaultAnswer = Answer::No;
    QVector<Message> m_messages;
    int m_stopAfterMs = -1;
    QVector<Step> m_steps;
};

} // namespace Quadrel
