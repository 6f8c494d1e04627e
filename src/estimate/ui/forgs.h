#pragma once

#include "estimate/graphicformula.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Quadrel {

struct AppState;
class FileDialogs;
class Prompter;

// What "计算" hands to the take-off sheet.
struct GraphicFormulaResult
{
    QString calculation;   // 计算式
    QString result;        // 工程量 as shown
    QString name;          // the formula's name (备注)
    QString record;        // the stored inputs (公式)
};

// Forgs ("图形公式计算"): the library's shape formulas (table gs). The user
// picks one, types its values and a count and gets the calculation text and
// its result, which go to the current line of the take-off sheet. A double
// click on the variables grid switches design mode, in which captions,
// symbols, the formula and the picture are edited and saved into gs. A
// service window owned by the main window: closing hides it.
class Forgs : public QDialog
{
    Q_OBJECT

public:
    Forgs(AppState &state, Prompter &prompter, FileDialogs &dialogs, QWidget *parent = nullptr);

    // DBOpen: the formula tree from the open library's gs.
    void DBOpen();
    // DBOpen again when another library was opened since.
    void followLibrary();
    // xsgs: shows formula gstxt; a name the library lacks (a group) empties
    // the name and formula boxes but keeps the grid.
    void xsgs(const QString &gstxt);
    // Reopens a take-off line: the formula its record names with the values
    // and count it stored, the line's calculation text and quantity.
    void showLine(const QString &record, const QString &calculation, const QString &quantity);
    // "计算". The result goes to resultTarget, which answers whether a line
    // took it; then the window hides.
    void calculate();
    std::function<bool(const GraphicFormulaResult &)> resultTarget;

    bool designMode() const { return m_design; }
    void setDesignMode(bool design);
    // A click on a node of the tree, as the user makes it.
    void chooseNode(QTreeWidgetItem *item);
    // Asks for an image file for the picture of the formula on screen.
    void choosePicture();
    // The variables grid's cells (row 2 the values).
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);

    QTreeWidget *tree() const { return m_tree; }
    QTableWidget *grid() const { return m_grid; }
    QLabel *picture() const { return m_picture; }
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *formulaBox() const { return m_formula; }
    QLineEdit *calculationBox() const { return m_calculation; }
    QLineEdit *countBox() const { return m_count; }
    QLineEdit *resultBox() const { return m_result; }
    QPushButton *calculateButton() const { return m_calculate; }
    GraphicFormulaCalculator &calculator() { return m_calculator; }
    // "该公式没有图形": the picture pane of a formula that has none.
    static QString noPictureText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showGrid(const QString &clipText);
    void applyGridMode();
    // formulaShown: a formula is on screen, so a missing picture is said.
    void showPicture(bool formulaShown = true);
    void saveDesign();
    QVector<QStringList> gridCells() const;

    AppState &m_state;
    Prompter &m_prompter;
    FileDialogs &m_dialogs;
    GraphicFormulaCalculator m_calculator;
    QString m_shownName;        // the node chosen last
    QString m_library;          // the library the tree was built from
    QByteArray m_pictureBytes;
    bool m_design = false;

    QTreeWidget *m_tree = nullptr;
    QLabel *m_picture = nullptr;
    QLineEdit *m_name = nullptr;
    QTableWidget *m_grid = nullptr;
    QLineEdit *m_formula = nullptr;
    QLineEdit *m_calculation = nullptr;
    QLineEdit *m_count = nullptr;
    QLineEdit *m_result = nullptr;
    QPushButton *m_calculate = nullptr;
};

} // namespace Quadrel
