#pragma once

#include "records/RecentFiles.h"

#include <QDialog>
#include <QFont>
#include <array>
#include <string>

class QListWidget;
class QPushButton;

// "ファイル履歴の削除": the recent-file list with a check box per entry. "選択削除" removes the checked
// entries, "全削除" the whole history; both write the settings file and the main window's list at once and
// close the dialog. The dialog reads the list from the settings file each time it opens and sizes itself to
// the widest path.
class CDlgDeleteRecent : public QDialog
{
    Q_OBJECT
public:
    enum { IDC_LIST = 3831, IDC_DELETE_CHECKED = 3125, IDC_DELETE_ALL = 3126 };
    static constexpr int kMinWidth = 480;
    static constexpr int kMinListHeight = 200;

    explicit CDlgDeleteRecent(QWidget *parent = nullptr);

    // The main window's list, updated with every deletion (set before the run).
    recentfiles::List *m_mainList = nullptr;

    // Reads the list, builds the controls to its size and places the dialog beside its parent.
    void OnCreate();
    void OnInitDialog();
    int DoModal();

    void OnDeleteChecked();
    void OnDeleteAll();

    int m_count = 0;
    recentfiles::List m_paths;
    // The width W and list height H the controls were laid out with.
    int m_width = 0;
    int m_listHeight = 0;

    QListWidget *list() const { return m_pList; }
    QPushButton *closeButton() const { return m_pClose; }
    QPushButton *deleteCheckedButton() const { return m_pDeleteChecked; }
    QPushButton *deleteAllButton() const { return m_pDeleteAll; }

private:
    QListWidget *m_pList = nullptr;
    QPushButton *m_pClose = nullptr;
    QPushButton *m_pDeleteChecked = nullptr;
    QPushButton *m_pDeleteAll = nullptr;
    QFont m_font;
};
