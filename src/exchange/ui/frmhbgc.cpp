/*
 * Lets the user pick project files, shows each file's node list as a tree of checkable items, and
 * confirm writes one new project from the ticked nodes through hbgc. Every tree item carries its
 * file index and node index in two data roles. tickedFiles uses these indices to copy the check
 * states back onto a copy of m_files. confirm checks the name and target path, refuses a target
 * that equals the open project or any source file, and asks before replacing an existing file.
 * Only after that does it record the result path.
 */
#include "exchange/ui/frmhbgc.h"

#include "common/fileutil.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogbuttons.h"
#include "projectfiles/projectfileutil.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// The indices stored under these roles point into m_files and its nodes, so they stay valid only
// while the tree and m_files are rebuilt together, as addFiles does.
enum Roles { FileRole = Qt::UserRole + 1, NodeRole };

} // namespace

Frmhbgc::Frmhbgc(Context context, QWidget *parent)
    : QDialog(parent),
      m_context(std::move(context))
{
    setObjectName(QStringLiteral("Frmhbgc"));
    setWindowTitle(QStringLiteral("合并工程"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("工程名称:"), this));
    m_name = new QLineEdit(QStringLiteral("合并后工程"), this);
    m_name->setObjectName(QStringLiteral("Text1"));
    top->addWidget(m_name, 1);
    m_choose = new QPushButton(QStringLiteral("选择工程"), this);
    m_choose->setObjectName(QStringLiteral("Command1"));
    top->addWidget(m_choose);
    layout->addLayout(top);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("Tree1"));
    m_tree->setHeaderHidden(true);
    layout->addWidget(m_tree, 1);
    const DialogButtons buttons = okCancelButtons(this);
    buttons.ok->setObjectName(QStringLiteral("cmdqd0"));
    buttons.cancel->setObjectName(QStringLiteral("cmdqd1"));
    layout->addLayout(buttons.row);
    connect(m_choose, &QPushButton::clicked, this, &Frmhbgc::chooseFiles);
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        if (confirm())
            accept();
    });
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 520);
}

void Frmhbgc::chooseFiles()
{
    // Without file dialogs the button does nothing; an empty answer, as on cancel, keeps the
    // current tree.
    if (!m_context.dialogs)
        return;
    const QStringList paths = m_context.dialogs->openFileNames(
        m_context.initialFolder, QStringLiteral("多选工程"),
        m_context.editionWord + QStringLiteral("概预算文件|*.") + m_context.extension);
    if (!paths.isEmpty())
        addFiles(paths);
}

void Frmhbgc::addFiles(const QStringList &paths)
{
    // A new choice replaces the previously loaded files rather than adding to them.
    m_tree->clear();
    m_files.clear();
    QStringList refused;
    for (const QString &path : paths) {
        // Missing paths are dropped silently; only files that exist but do not read as projects
        // are reported.
        if (!FileExists(path))
            continue;
        MergeFile file;
        if (!readMergeFile(path, &file)) {
            refused.append(path);
            continue;
        }
        m_files.append(file);
    }
    QTreeWidgetItem *last = nullptr;
    for (int f = 0; f < m_files.size(); ++f) {
        // root and single are declared per file, so a file's nodes never attach to another file's
        // tree.
        QTreeWidgetItem *root = nullptr;
        QTreeWidgetItem *single = nullptr;
        const QVector<MergeNode> &nodes = m_files.at(f).nodes;
        for (int n = 0; n < nodes.size(); ++n) {
            QTreeWidgetItem *parent = nullptr;
            switch (nodes.at(n).kind) {
            case MergeNode::Kind::File: break;
            case MergeNode::Kind::Single: parent = root; break;
            // A unit hangs under the latest single of its file, or directly under the file when no
            // single came before it; a single that comes before any file node becomes top level.
            case MergeNode::Kind::Unit: parent = single ? single : root; break;
            }
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
            item->setText(0, nodes.at(n).name);
            item->setData(0, FileRole, f);
            item->setData(0, NodeRole, n);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable
                           | (nodes.at(n).kind == MergeNode::Kind::Unit ? Qt::ItemFlags() : Qt::ItemIsAutoTristate));
            item->setCheckState(0, Qt::Checked);
            if (nodes.at(n).kind == MergeNode::Kind::File)
                root = item;
            else if (nodes.at(n).kind == MergeNode::Kind::Single)
                single = item;
            else
                last = item;
        }
    }
    m_tree->expandAll();
    if (last)
        m_tree->setCurrentItem(last);
    // The target folder is the folder of the last path given, so addFiles needs a non-empty list
    // here.
    m_folder = FolderOf(paths.last());
    if (!refused.isEmpty() && m_context.prompter)
        m_context.prompter->exclamation(QStringLiteral("以下文件不是工程文件，未能加入：\n") + refused.join(QLatin1Char('\n')));
}

QVector<MergeFile> Frmhbgc::tickedFiles() const
{
    QVector<MergeFile> files = m_files;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const int f = (*it)->data(0, FileRole).toInt();
        const int n = (*it)->data(0, NodeRole).toInt();
        // A partly checked item counts as ticked, so a file or single with any ticked unit below
        // it stays in the merge.
        files[f].nodes[n].ticked = (*it)->checkState(0) != Qt::Unchecked;
    }
    return files;
}

bool Frmhbgc::confirm()
{
    // confirm needs a prompter in the context, because it is dereferenced without a check.
    Prompter &prompter = *m_context.prompter;
    const QString name = m_name->text();
    if (name.isEmpty()) {
        prompter.info(mergeNameMissingMessage());
        return false;
    }
    // With no files loaded, confirm returns false without a message.
    if (m_files.isEmpty())
        return false;
    const QString target = mergeTargetPath(m_folder, name, m_context.extension);
    // An empty target path is reported with the same missing-name message.
    if (target.isEmpty()) {
        prompter.info(mergeNameMissingMessage());
        return false;
    }
    // The target is compared with every loaded file, ticked or not, so the merge never writes over
    // any source.
    bool clash = !m_context.openProjectPath.isEmpty() && sameFile(target, m_context.openProjectPath);
    for (const MergeFile &file : m_files)
        clash = clash || sameFile(target, file.path);
    if (clash) {
        prompter.exclamation(mergeTargetIsSourceMessage());
        return false;
    }
    // Any answer other than Yes leaves the existing file untouched and the dialog open.
    if (QFileInfo::exists(target) && prompter.yesNo(mergeReplaceQuestion(target)) != Prompter::Answer::Yes)
        return false;
    QString error;
    if (!hbgc(tickedFiles(), name, target, m_context.upgrade, &error)) {
        prompter.exclamation(error);
        return false;
    }
    // m_result is set only after hbgc has succeeded, and the OK handler accepts the dialog only in
    // that case.
    m_result = target;
    return true;
}

} // namespace Quadrel
