#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

// "デイリーアルバムのスタイル設定": caption on or off, thumbnail height and transparency of the album
// windows. It reads the three keys when it opens and writes nothing; the album-style command writes them
// after OK.
class CDlgAlbumStyle : public QDialog
{
    Q_OBJECT

public:
    enum { IDOK = 1, IDCANCEL = 2 };

    explicit CDlgAlbumStyle(QWidget *parent = nullptr);

    // In: set by the command before it runs the dialog. Out after OK.
    QString m_appFolder;
    int m_AlbumTitleBar = 0;
    int m_ThumbnailHeight = 80;
    int m_AlbumToumeido = 0;

    // Reads the settings into the controls and runs the dialog: IDOK or IDCANCEL.
    int DoModal();
    // What DoModal does before the loop (tests drive the dialog without a modal loop).
    void OnInitDialog();
    // OK: false (and the dialog stays) when the height is not an integer.
    bool OnOK();
    void OnHelpButton();

    // The arrows of the height: one step, kept within the heights the arrows offer.
    void stepHeight(int delta);

    QCheckBox *titleBarBox() const { return m_titleBar; }
    QLineEdit *heightEdit() const { return m_height; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }
    QSlider *slider() const { return m_slider; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *helpButton() const { return m_help; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCheckBox *m_titleBar = nullptr;
    QLineEdit *m_height = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    QSlider *m_slider = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
};
