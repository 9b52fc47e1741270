#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "データ一覧表": every record of the data file as a row of year, month, day and article, newest first or in
// file order (a click on a column header turns the order round and remembers it), with a keyword search
// that goes from hit to hit. Double-clicking a dated row chooses its month for the main window.
class CDlgIchiran : public QDialog
{
    Q_OBJECT
public:
    enum { IDC_LIST = 3911, IDC_KEYWORD = 3551, IDC_SEARCH = 3147, IDC_HELP = 3136 };
    using Row = std::array<std::string, 4>; // year, month, day, plain article (CP932)

    explicit CDlgIchiran(QWidget *parent = nullptr);

    // Set by the main window before the run: the records (dense, up to the first empty year), the order
    // (0: the table reversed, 1: table order) and the program folder.
    std::vector<Row> m_rows;
    int m_upward = 0;
    QString m_appFolder;

    // The chosen record's year and month (1-12); 0 when none, or a recurring record was chosen.
    int m_selYear = 0;
    int m_selMonth = 0;
    // The normalised keyword of the last search, and the list position the next one starts from.
    std::string m_keyword;
    int m_searchFrom = 0;

    int DoModal();
    void OnInitDialog();

    void OnColumnClick();
    void OnSelectItem();
    void OnDoubleClickItem();
    void OnKeywordChange();
    void OnKeywordFocus();
    void SearchKeyword();
    void OnHelp();

    // The day column's text: "月末" for day 32, a weekday name for the weekday code of a weekly or n-th
    // weekday record (long names "日曜".. or short ones "日"..), otherwise the day as stored.
    static QString dayText(std::string_view month, std::string_view day, bool longNames);

    QTreeWidget *list() const { return m_list; }
    QLineEdit *keywordEdit() const { return m_keywordEdit; }
    QPushButton *searchButton() const { return m_search; }
    QPushButton *helpButton() const { return m_help; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill(bool longNames);
    void showArrow();
    // The m_rows index shown at list position pos.
    int rowAt(int pos) const;
    // The row under the selection mark: the current row when the user selected it, else none.
    QTreeWidgetItem *markedItem() const;
    void chooseItem(QTreeWidgetItem *item);

    QTreeWidget *m_list = nullptr;
    QLineEdit *m_keywordEdit = nullptr;
    QPushButton *m_search = nullptr;
    QPushButton *m_help = nullptr;
};
