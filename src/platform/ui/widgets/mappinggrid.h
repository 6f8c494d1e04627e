#pragma once

#include <QStringList>
#include <QTableView>

#include <functional>
#include <vector>

namespace Quadrel {

class MappingModel;

// The table of an import: the file's rows under a yellow "设置" row in which
// the user names, above each column, the field it holds (a list of the
// import's fields, "无" first). The rows are numbered from 1 as the file
// counts them; only the "设置" row is edited. The grid shows the rows it is
// given as they are, without a copy of its own per cell: a table of a
// million cells costs its texts, once.
class MappingGrid : public QTableView
{
    Q_OBJECT

public:
    MappingGrid(std::function<QStringList()> fields, QWidget *parent = nullptr);
    ~MappingGrid() override;

    // Shows these columns and rows under an empty "设置" row.
    void setTable(const QStringList &columns, const std::vector<QStringList> &rows);
    // The "设置" row and the data rows.
    int rowCount() const;
    int columnCount() const;
    // The field names of the "设置" row, one per column.
    QStringList mapping() const;
    void setMapping(int column, const QString &field);
    // The cells of data row row (0 the first below "设置").
    QStringList rowCells(int row) const;

signals:
    // A field named or changed in the "设置" row.
    void mappingChanged();

private:
    MappingModel *m_model = nullptr;
};

} // namespace Quadrel
