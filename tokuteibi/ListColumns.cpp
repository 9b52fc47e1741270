#include "tokuteibi/ListColumns.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace listcolumns {

namespace {

// Room for the header's margins and sort arrow beside a column's text.
constexpr int kColumnPadding = 14;

// Widens the columns once the list's items have changed: a fill sets hundreds of texts one by one, and the
// list is measured once after them.
class ColumnFit : public QObject
{
public:
    explicit ColumnFit(QTreeWidget *list)
        : QObject(list)
        , m_list(list)
    {
        m_pending.setSingleShot(true);
        m_pending.setInterval(0);
        connect(&m_pending, &QTimer::timeout, this, &ColumnFit::fit);
        const QAbstractItemModel *model = list->model();
        const auto later = [this] { m_pending.start(); };
        connect(model, &QAbstractItemModel::rowsInserted, this, later);
        connect(model, &QAbstractItemModel::rowsRemoved, this, later);
        connect(model, &QAbstractItemModel::dataChanged, this, later);
        connect(model, &QAbstractItemModel::modelReset, this, later);
    }

    void setTemplate(std::vector<int> widths, int articleColumn)
    {
        m_widths = std::move(widths);
        m_articleColumn = articleColumn;
        fit();
    }

private:
    void fit()
    {
        m_pending.stop();
        const QAbstractItemModel *model = m_list->model();
        for (int c = 0; c < static_cast<int>(m_widths.size()); ++c) {
            int width = m_widths[static_cast<std::size_t>(c)];
            if (c != m_articleColumn) {
                // The room the list's own item drawing asks for, so no text of the column is cut.
                for (int row = 0; row < model->rowCount(); ++row)
                    width = std::max(width, m_list->sizeHintForIndex(model->index(row, c)).width());
            }
            if (m_list->columnWidth(c) != width)
                m_list->setColumnWidth(c, width);
        }
    }

    QTreeWidget *m_list;
    QTimer m_pending;
    std::vector<int> m_widths;
    int m_articleColumn = -1;
};

} // namespace

void fitToTexts(QTreeWidget *list, std::span<const int> charWidths, int articleColumn)
{
    const int avg = QFontMetrics(QApplication::font()).averageCharWidth();
    std::vector<int> widths;
    for (int chars : charWidths)
        widths.push_back(avg * chars + kColumnPadding);
    ColumnFit *fit = nullptr;
    for (QObject *child : list->children())
        if (auto *f = dynamic_cast<ColumnFit *>(child))
            fit = f;
    if (!fit)
        fit = new ColumnFit(list);
    fit->setTemplate(std::move(widths), articleColumn);
}

} // namespace listcolumns
