#include "platform/ui/widgets/qtprompter.h"

#include "platform/ui/widgets/qtcanceller.h"

#include <QAbstractButton>

namespace Quadrel {

QMessageBox::StandardButton QtPrompter::show(QMessageBox::Icon icon, const QString &text, const QString &caption,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, captionOr(caption), text, buttons, m_parent);
    // Messages carry names from files and the user ("<a href=…>" is a fine
    // project name): shown as what they are, never as a page with links and
    // pictures.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // The program speaks Chinese whatever translations the system has.
    const struct
    {
        QMessageBox::StandardButton button;
        const char *text;
    } captions[] = {{QMessageBox::Ok, "确定"}, {QMessageBox::Yes, "是(&Y)"}, {QMessageBox::No, "否(&N)"},
                    {QMessageBox::Cancel, "取消"}};
    for (const auto &caption : captions) {
        if (QAbstractButton *button = box.button(caption.button))
            button->setText(QString::fromUtf8(caption.text));
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void QtPrompter::info(const QString &text, const QString &caption)
{
    show(QMessageBox::Information, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompter::exclamation(const QString &text, const QString &caption)
{
    show(QMessageBox::Warning, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

Prompter::Answer QtPrompter::yesNo(const QString &text, const QString &caption)
{
    // Closing the box without choosing counts as No: nothing gets overwritten or deleted by accident.
    const auto button = show(QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::Yes);
    return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Prompter::Answer QtPrompter::yesNoCancel(const QString &text, const QString &caption)
{
    const auto button = show(QMessageBox::Question, text, caption,
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    switch (button) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

std::unique_ptr<Canceller> QtPrompter::cancellableStep(const QString &text)
{
    return std::make_unique<QtCanceller>(m_parent.data(), text, title());
}

} // namespace Quadrel
