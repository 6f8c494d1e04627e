#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace Quadrel {

// Frmjsq ("表达式计算器"): a free calculator over EvaluateFormula with a
// notes box. Releasing the mouse over a selection in the notes, or Enter in
// the expression line, shows the value; an expression entered goes into the
// notes once. A service window: closing hides it, it lives as long as the
// main window.
class Frmjsq : public QWidget
{
    Q_OBJECT

public:
    explicit Frmjsq(QWidget *parent = nullptr);

    QPlainTextEdit *notes() const { return m_notes; }
    QLineEdit *expression() const { return m_expression; }
    QLineEdit *result() const { return m_result; }

    // Enter in the expression line.
    void evaluateLine();
    // The mouse released in the notes.
    void evaluateSelection();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *m_notes = nullptr;
    QLineEdit *m_expression = nullptr;
    QLineEdit *m_result = nullptr;
};

} // namespace Quadrel
