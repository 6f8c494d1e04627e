/*
 * Declares the program's Qt message boxes: each call builds a QMessageBox on the current m_parent
 * through show, and cancellableStep hands a long step a QtCanceller for the same window.
 */
#pragma once

#include "platform/ui/prompter.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace Quadrel {

// The program's message boxes on QMessageBox, modal to the given window.
class QtPrompter : public Prompter
{
public:
    explicit QtPrompter(QWidget *parent = nullptr) : m_parent(parent) {}

    // Only boxes opened after the call use the new window, since each box reads m_parent when it
    // is built.
    void setParentWidget(QWidget *parent) { m_parent = parent; }
    QWidget *parentWidget() const { return m_parent; }

    void info(const QString &text, const QString &caption = QString()) override;
    void exclamation(const QString &text, const QString &caption = QString()) override;
    Answer yesNo(const QString &text, const QString &caption = QString()) override;
    Answer yesNoCancel(const QString &text, const QString &caption = QString()) override;
    std::unique_ptr<Canceller> cancellableStep(const QString &text) override;

private:
    QMessageBox::StandardButton show(QMessageBox::Icon icon, const QString &text, const QString &caption,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);

    // A QPointer turns null once the window is destroyed, and later boxes then open with no
    // parent.
    QPointer<QWidget> m_parent;
};

} // namespace Quadrel
