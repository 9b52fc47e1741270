#pragma once

#include <QDialog>
#include <array>
#include <string>

class QButtonGroup;
class QPushButton;
class QRadioButton;

// "ページ印刷設定": how a printed month page is coloured and which font its day and memo texts are printed
// in. The caller sets the four values, runs DoModal and copies them back only on IDOK; the dialog never
// touches the settings file.
class CDlgPrintSettei : public QDialog
{
    Q_OBJECT

public:
    enum { IDOK = 1, IDCANCEL = 2 };
    static constexpr int IDC_FONT = 3164;
    // The colour-mode radio buttons by value: bound by their order, so the ids do not run in value order.
    static constexpr std::array<int, 4> kModeRadioIds { 4322, 4324, 4321, 4325 };

    explicit CDlgPrintSettei(QWidget *parent = nullptr);

    int m_HaishokuBango = 3; // 0 screen colours, 1 without background, 2 four colours, 3 black
    int m_FontSize = 12; // points
    std::string m_FontName; // CP932
    int m_InsatsuCharSet = 128;

    int DoModal();
    // Everything DoModal does before the modal loop: the members into the controls.
    void OnInitDialog();
    // Button 3164: the font dialog on the print font; its choice replaces the three font values at once.
    void OnFont();

    // The resolution the size goes to the font dialog at (0: the screen's own); tests fix it.
    void setLogPixelsY(int dpi) { m_logPixelsY = dpi; }

    QRadioButton *modeRadio(int value) const { return m_radios[static_cast<std::size_t>(value)]; }
    QPushButton *fontButton() const { return m_fontButton; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    void accept() override;

private:
    std::array<QRadioButton *, 4> m_radios {};
    QButtonGroup *m_group = nullptr;
    QPushButton *m_fontButton = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_logPixelsY = 0;
};
