/*
 * Imports material prices from an Excel workbook into a PriceFile. Opening a workbook reads its
 * first sheet into m_sheet and the MappingGrid. Column mappings come from earlier choices for the
 * same heading, or are suggested from the sheet. 预览 reads the sheet through the mapping into
 * m_import, lists each row with its action and flags codes found in no quota library; only then is
 * 导入 enabled, and it writes m_import into the file. A new sheet or a mapping change clears the
 * preview, so 导入 writes what the last 预览 showed for the mapping on screen.
 */
#include "libraries/ui/priceimportdialog.h"

#include "common/programfolder.h"
#include "libraries/pricefile.h"
#include "platform/tables/tablesource.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogbuttons.h"
#include "platform/ui/widgets/mappinggrid.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

QString priceText(double price)
{
    // 15 significant digits in 'g' form: 12.5 shows as "12.5", without the trailing zeros a fixed
    // format would add.
    return QString::number(price, 'g', 15);
}

// The names the user gave the columns of each heading met in this run, so
// that the next bulletin of the same layout comes up as he left it.
QHash<QString, QStringList> &keptMappings()
{
    // A function-local static: empty at start, it lasts for the whole process and is shared by
    // every dialog, keyed by the sheet's heading.
    static QHash<QString, QStringList> kept;
    return kept;
}

} // namespace

PriceImportDialog::PriceImportDialog(FileDialogs &dialogs, Prompter &prompter, PriceFile &file, QWidget *parent)
    : QDialog(parent),
      m_dialogs(dialogs),
      m_prompter(prompter),
      m_file(file)
{
    setObjectName(QStringLiteral("PriceImportDialog"));
    setWindowTitle(QStringLiteral("导入Excel价格文件"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *open = new QPushButton(QStringLiteral("打开"), this);
    open->setObjectName(QStringLiteral("open"));
    open->setToolTip(QStringLiteral("打开价格工作簿"));
    m_path = new QLineEdit(this);
    m_path->setReadOnly(true);
    m_sheets = new QComboBox(this);
    m_sheets->setObjectName(QStringLiteral("sheets"));
    m_sheets->setMinimumWidth(160);
    top->addWidget(open);
    top->addWidget(m_path, 1);
    top->addWidget(new QLabel(QStringLiteral("工作表"), this));
    top->addWidget(m_sheets);
    layout->addLayout(top);

    m_grid = new MappingGrid(priceImportFields, this);
    m_grid->setObjectName(QStringLiteral("mapping"));
    m_preview = new QTableWidget(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_preview->verticalHeader()->hide();
    m_preview->verticalHeader()->setDefaultSectionSize(22);
    auto *panes = new QSplitter(Qt::Vertical, this);
    panes->addWidget(m_grid);
    panes->addWidget(m_preview);
    layout->addWidget(panes, 1);

    m_summary = new QLabel(this);
    // The OK button becomes 导入; the summary label and 预览 are put before it in the same row.
    const DialogButtons buttons = okCancelButtons(this);
    m_importButton = buttons.ok;
    m_importButton->setText(QStringLiteral("导入"));
    m_importButton->setObjectName(QStringLiteral("import"));
    m_previewButton = new QPushButton(QStringLiteral("预览"), this);
    m_previewButton->setObjectName(QStringLiteral("previewButton"));
    buttons.row->insertWidget(0, m_summary, 1);
    buttons.row->insertWidget(1, m_previewButton);
    layout->addLayout(buttons.row);
    // Starts with an empty preview and 导入 disabled, since nothing has been read yet.
    clearPreview();

    connect(open, &QPushButton::clicked, this, &PriceImportDialog::chooseFile);
    connect(m_sheets, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        QString error;
        // A sheet that fails to read leaves the previous sheet and mapping on screen, because
        // showSheet changes nothing before readTable succeeds.
        if (!showSheet(index, &error))
            m_prompter.exclamation(unreadablePriceWorkbookMessage(error));
    });
    connect(m_grid, &MappingGrid::mappingChanged, this, &PriceImportDialog::clearPreview);
    connect(m_previewButton, &QPushButton::clicked, this, &PriceImportDialog::preview);
    connect(m_importButton, &QPushButton::clicked, this, &PriceImportDialog::importNow);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 640);
}

PriceImportDialog::~PriceImportDialog() = default;

bool PriceImportDialog::chooseFile()
{
    const QString path = m_dialogs.openFileName(QString(), QString(), QStringLiteral("导入Excel价格文件"),
                                                QStringLiteral("Excel价格文件|*.xlsx;*.xls"));
    // An empty path means the user cancelled: false, with no message.
    if (path.isEmpty())
        return false;
    QString error;
    if (!openWorkbook(path, &error)) {
        m_prompter.exclamation(unreadablePriceWorkbookMessage(error));
        return false;
    }
    return true;
}

bool PriceImportDialog::openWorkbook(const QString &path, QString *error)
{
    std::unique_ptr<TableSource> source = openTableSource(path, error);
    if (!source)
        return false;
    // A source that opens but is not a spreadsheet is refused with its own message.
    if (!source->isSpreadsheet()) {
        if (error)
            *error = QStringLiteral("%1不是Excel工作簿").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The new source is swapped in on trial. If its first sheet cannot be shown, swapping back
    // restores the previous workbook and the new one is dropped; on success, the old one is
    // dropped at return.
    std::swap(m_source, source);
    if (!showSheet(0, error)) {
        std::swap(m_source, source);
        return false;
    }
    // The sheet list and the path change only after the first sheet was shown.
    m_sheets->clear();
    m_sheets->addItems(m_source->tableNames());
    m_path->setText(QDir::toNativeSeparators(path));
    return true;
}

bool PriceImportDialog::showSheet(int index, QString *error)
{
    TableData sheet;
    // The sheet is read into a local, so m_sheet stays as it was when no source is open or the
    // read fails.
    if (!m_source || !m_source->readTable(index, &sheet, error))
        return false;
    m_sheet = std::move(sheet);
    m_grid->setTable(m_sheet.columns, m_sheet.rows);
    // A heading already mapped in this run gets the user's last list; a new heading gets
    // suggestedPriceMapping. Only as many columns as the list holds are set.
    const QStringList mapping = keptMappings().value(priceSheetHeading(m_sheet), suggestedPriceMapping(m_sheet));
    for (int c = 0; c < mapping.size(); ++c)
        m_grid->setMapping(c, mapping.at(c));
    clearPreview();
    return true;
}

void PriceImportDialog::clearPreview()
{
    // m_import and m_unknown are reset with the grid, so importNow cannot write rows that are no
    // longer shown.
    m_import = PriceImport();
    m_unknown.clear();
    m_preview->clear();
    m_preview->setRowCount(0);
    // Nine columns, matching the nine cells built per row in preview.
    m_preview->setColumnCount(9);
    m_preview->setHorizontalHeaderLabels(
        QString::fromUtf8("行号|材料编号|名称|规格|单位|单价|原单价|导入|定额库").split(QLatin1Char('|')));
    m_summary->clear();
    // 导入 stays disabled until preview succeeds.
    m_importButton->setEnabled(false);
}

bool PriceImportDialog::preview()
{
    clearPreview();
    PriceImport import;
    QString error;
    const QStringList mapping = m_grid->mapping();
    // The mapping is kept before the read, so it is remembered even when the read fails.
    keptMappings().insert(priceSheetHeading(m_sheet), mapping);
    if (!readPriceImport(m_sheet, mapping, m_file, &import, &error)) {
        m_prompter.info(error);
        return false;
    }
    // Codes are checked against the program's 定额文件; those in no library are marked in the last
    // column and counted in the summary.
    const QStringList unknown = codesInNoLibrary(import, programFile(QStringLiteral("定额文件")));
    m_preview->setRowCount(import.rows.size());
    for (int r = 0; r < import.rows.size(); ++r) {
        const PriceImportRow &row = import.rows.at(r);
        // 新增 when row.adds(), else 更新 when row.changes(), else 不变.
        const QString change = row.adds() ? QStringLiteral("新增")
                                          : row.changes() ? QStringLiteral("更新") : QStringLiteral("不变");
        const QStringList cells {QString::number(row.sheetRow), row.code, row.name, row.modelSize, row.unit,
                                 priceText(row.price), row.hasFilePrice ? priceText(row.filePrice) : QString(), change,
                                 unknown.contains(row.code) ? QStringLiteral("没有此材料") : QString()};
        for (int c = 0; c < cells.size(); ++c)
            m_preview->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    QString summary = QStringLiteral("新增%1项，更新%2项，不变%3项").arg(import.added).arg(import.updated).arg(import.unchanged);
    if (!unknown.isEmpty())
        summary += QStringLiteral("；%1项材料编号不在定额库中").arg(unknown.size());
    m_summary->setText(summary);
    // m_import is filled only after the grid is built, and importNow writes exactly this.
    m_import = std::move(import);
    m_unknown = unknown;
    m_importButton->setEnabled(true);
    return true;
}

bool PriceImportDialog::importNow()
{
    // With no current preview (导入 disabled), importNow previews first and stops if that fails.
    if (!m_importButton->isEnabled() && !preview())
        return false;
    // With unknown codes, any answer but Yes cancels and leaves the file unwritten.
    if (!m_unknown.isEmpty() && m_prompter.yesNo(codesInNoLibraryQuestion(m_unknown)) != Prompter::Answer::Yes)
        return false;
    QString error;
    // On a write error the message is shown and the dialog stays open.
    if (!writePriceImport(m_file, m_import, &error)) {
        m_prompter.exclamation(error);
        return false;
    }
    m_prompter.info(pricesImportedMessage(m_import));
    // The dialog closes only after a successful write and its report.
    accept();
    return true;
}

} // namespace Quadrel
