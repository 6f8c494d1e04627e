#pragma once

#include "libraries/priceimport.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace Quadrel {

class FileDialogs;
class MappingGrid;
class PriceFile;
class Prompter;
class TableSource;

// 导入Excel价格文件: a price workbook's sheet under the "设置" row of every
// import (its heading's names filled in, or the names the user gave a sheet
// of the same heading before: they are kept for the rest of the run), a
// preview of what the import adds and changes and of the codes no quota
// library knows, and the import into the open price file, asked first when
// such codes are among the prices.
class PriceImportDialog : public QDialog
{
    Q_OBJECT

public:
    PriceImportDialog(FileDialogs &dialogs, Prompter &prompter, PriceFile &file, QWidget *parent = nullptr);
    ~PriceImportDialog() override;

    // 打开: the file dialog, then the workbook's first sheet; false when
    // cancelled or after the message of a workbook that cannot be read.
    bool chooseFile();
    // Opens path and shows its first sheet.
    bool openWorkbook(const QString &path, QString *error = nullptr);
    // Shows sheet index of the open workbook.
    bool showSheet(int index, QString *error = nullptr);

    // 预览: the prices the import writes; false after the message naming
    // what is wrong.
    bool preview();
    // 导入: the previewed prices written; false after the message of a
    // failure, with the file unchanged, or after No to the codes no library
    // knows.
    bool importNow();
    // The previewed codes no quota library knows.
    const QStringList &unknownCodes() const { return m_unknown; }
    // What the last import wrote.
    const PriceImport &imported() const { return m_import; }

    MappingGrid *grid() const { return m_grid; }
    QComboBox *sheets() const { return m_sheets; }
    QLineEdit *pathEdit() const { return m_path; }
    QTableWidget *previewGrid() const { return m_preview; }
    QLabel *summary() const { return m_summary; }
    QPushButton *previewButton() const { return m_previewButton; }
    QPushButton *importButton() const { return m_importButton; }

private:
    void clearPreview();

    FileDialogs &m_dialogs;
    Prompter &m_prompter;
    PriceFile &m_file;
    std::unique_ptr<TableSource> m_source;
    TableData m_sheet;
    PriceImport m_import;
    QStringList m_unknown;
    QLineEdit *m_path = nullptr;
    QComboBox *m_sheets = nullptr;
    MappingGrid *m_grid = nullptr;
    QTableWidget *m_preview = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_previewButton = nullptr;
    QPushButton *m_importButton = nullptr;
};

} // namespace Quadrel
