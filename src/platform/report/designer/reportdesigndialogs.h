#pragma once

#include "platform/report/designer/reportdesigner.h"
#include "platform/report/reportdocument.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace Quadrel {

// The designer's dialogs, value in and value out: each takes what it shows,
// and on OK gives back what the user set; the caller applies it as commands
// on the document.

// A text box's text, with the report parameters to insert as placeholders.
class ReportTextDialog : public QDialog
{
    Q_OBJECT
public:
    ReportTextDialog(const ReportTextInput &input, QWidget *parent = nullptr);
    ReportTextInput result() const;
    void insertParameter(const QString &name);
    static bool run(QWidget *parent, ReportTextInput &input);

private:
    ReportTextInput m_input;
    QLineEdit *m_text = nullptr;
    QComboBox *m_alignment = nullptr;
    QListWidget *m_parameters = nullptr;
};

// A detail column's field, caption and width.
class ReportColumnDialog : public QDialog
{
    Q_OBJECT
public:
    ReportColumnDialog(const ReportColumnInput &input, QWidget *parent = nullptr);
    ReportColumnInput result() const;
    static bool run(QWidget *parent, ReportColumnInput &input);

private:
    ReportColumnInput m_input;
    QComboBox *m_field = nullptr;
    QLineEdit *m_caption = nullptr;
    QDoubleSpinBox *m_width = nullptr;
};

// The detail query.
class ReportQueryDialog : public QDialog
{
    Q_OBJECT
public:
    ReportQueryDialog(const QString &query, QWidget *parent = nullptr);
    QString result() const;
    static bool run(QWidget *parent, QString &query);

private:
    QPlainTextEdit *m_query = nullptr;
};

// 页面设置: paper, orientation, margins, and the grid's line width and
// blank-row fill.
struct ReportPageInput
{
    ReportPageSetup page;
    double borderWidth = 1;
    bool fillBlankRows = false;
};

class ReportPageDialog : public QDialog
{
    Q_OBJECT
public:
    ReportPageDialog(const ReportPageInput &input, QWidget *parent = nullptr);
    ReportPageInput result() const;
    static bool run(QWidget *parent, ReportPageInput &input);

private:
    ReportPageInput m_input;
    QComboBox *m_size = nullptr;
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
    QDoubleSpinBox *m_border = nullptr;
    QCheckBox *m_blankRows = nullptr;
};

// 表格标题: the report's title text and the rows of the column header, whose
// cells are merged and split here (through a document of its own, so the
// rules are the designer's).
struct ReportTitleInput
{
    ReportTemplate report; // the columns and the header as they are
    QString title;
    QVector<QVector<ReportHeaderCell>> rows; // out
};

class ReportTitleDialog : public QDialog
{
    Q_OBJECT
public:
    ReportTitleDialog(const ReportTitleInput &input, QWidget *parent = nullptr);
    ReportTitleInput result() const;
    ReportDocument &document() { return m_document; }
    QTableWidget *grid() const { return m_grid; }
    void merge();
    void split();
    void setRowCount(int rows);
    static bool run(QWidget *parent, ReportTitleInput &input);

private:
    void fill();

    ReportDocument m_document;
    std::function<void(const QString &)> m_refused;
    QLineEdit *m_title = nullptr;
    QSpinBox *m_rows = nullptr;
    QTableWidget *m_grid = nullptr;
    bool m_filling = false;
};

// 数据格式: number format, alignment and wrap of the selected columns.
class ReportFormatDialog : public QDialog
{
    Q_OBJECT
public:
    ReportFormatDialog(const ReportColumnFormat &input, QWidget *parent = nullptr);
    ReportColumnFormat result() const;
    static bool run(QWidget *parent, ReportColumnFormat &input);

private:
    QComboBox *m_format = nullptr;
    QComboBox *m_alignment = nullptr;
    QCheckBox *m_wrap = nullptr;
};

} // namespace Quadrel
