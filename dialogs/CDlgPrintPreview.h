#pragma once

#include "page/MonthPage.h"
#include "page/PrintPageGeometry.h"
#include "records/RecordTable.h"
#include "tokuteibi/TokuteibiEntry.h"

#include <QDialog>
#include <QRect>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QToolButton;

// "ヒヨミ！ - 印刷プレビュー": one month page as it will be printed, on paper over a grey background, paged
// from the month the main window shows (page 1) up to December 2117. It works on copies the main window
// hands it before every run; "印刷" ends it with IDOK and the main window then prints.
class CDlgPrintPreview : public QDialog
{
    Q_OBJECT

public:
    enum { IDOK = 1, IDCANCEL = 2 };
    static constexpr int kLastYear = 2117;

    explicit CDlgPrintPreview(QWidget *parent = nullptr);

    // Navigation.
    int m_page = 1; // page 1 = the start month
    int m_pageYear = 0;
    int m_pageMonth = 0; // 0 = January
    int m_startYear = 0;
    int m_startMonth = 0;
    int m_monthOffset = 0; // the main window's shown month minus today's month
    int m_pageLimit = 1; // the page of December 2117

    // View.
    double m_zoom = 1.0; // set by the caller to the main window's scale; 0.8 of it once initialised
    int m_restoredWidth = 0;
    int m_restoredHeight = 0;
    QRect m_clientRect;
    QRect m_scrollArea; // the client area below the control band
    int m_scrollX = 0;
    int m_scrollY = 0;

    // Copies from the main window.
    RecordTable m_records;
    TokuteibiTable m_tokuteibiTable;
    JogaiTable m_jogaiTable {};
    int m_Monday = 0;
    int m_Hatabi = 0;
    int m_Nengetsu = 0;
    int m_Youbi = 0;
    int m_HaishokuBango = 3;
    ColourSets m_colourSets;
    std::string m_Font; // CP932: title and weekday names
    int m_CharSet = 128;
    std::string m_FontName; // CP932: the print font
    int m_FontSize = 12;
    int m_InsatsuCharSet = 128;

    // The page shown and where its parts go (before scrolling).
    PrintPage m_printPage;
    PreviewGeometry m_geometry;

    int DoModal();
    // Everything DoModal does before the modal loop.
    void OnInitDialog();
    void BuildPrintPage();

    void OnPrevPage();
    void OnNextPage();
    void OnChangePage();
    void OnChangeYear();
    void OnSelectMonth();
    void OnPrint();

    // The relative month of the page shown: its distance to today's month.
    int relativeMonth() const;

    QPushButton *prevButton() const { return m_prevButton; }
    QPushButton *nextButton() const { return m_nextButton; }
    QLineEdit *pageEdit() const { return m_pageEdit; }
    QLineEdit *yearEdit() const { return m_yearEdit; }
    QToolButton *pageDown() const { return m_pageDown; }
    QToolButton *pageUp() const { return m_pageUp; }
    QToolButton *yearDown() const { return m_yearDown; }
    QToolButton *yearUp() const { return m_yearUp; }
    QComboBox *monthCombo() const { return m_monthCombo; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QScrollBar *horizontalBar() const { return m_hScroll; }
    QScrollBar *verticalBar() const { return m_vScroll; }
    // The spin ranges.
    int pageMin() const { return 1; }
    int pageMax() const { return m_pageLimit; }
    int yearMin() const { return m_startYear; }
    int yearMax() const { return kLastYear; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setPageSpin(int page, bool notify);
    void setYearSpin(int year);
    void selectMonth(int month);
    void stepPageSpin(int delta);
    void stepYearSpin(int delta);
    void updatePrevButton();
    void rebuildAndRepaint();
    void layoutScrollBars();

    QPushButton *m_prevButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QLineEdit *m_pageEdit = nullptr;
    QToolButton *m_pageDown = nullptr;
    QToolButton *m_pageUp = nullptr;
    QLineEdit *m_yearEdit = nullptr;
    QToolButton *m_yearDown = nullptr;
    QToolButton *m_yearUp = nullptr;
    QComboBox *m_monthCombo = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QScrollBar *m_hScroll = nullptr;
    QScrollBar *m_vScroll = nullptr;
};
