#pragma once

#include "dialogs/ShowInitDialog.h"

#include <cstdlib>
#include <string>

class QComboBox;
class QLabel;

// The font choice the title and article font dialogs share: a face list, a character-set list, a size list
// (hidden where only the face counts) and a sample. It works on a font record as the settings hand it over:
// the face as CP932 bytes, the character set, and the character height in pixels of the screen.
class FontChoiceDialog : public ShowInitDialog
{
    Q_OBJECT

public:
    // A font record holds at most this many bytes of face name; a longer face is cut at a character boundary.
    static constexpr std::size_t kFaceBytes = 31;

    // After OK: the chosen face (the bytes handed in when the face was left as it was), character set and
    // character height in pixels.
    const std::string &chosenFace() const { return m_face; }
    int chosenCharSet() const { return m_charSet; }
    int chosenHeight() const { return m_height; }

    // The controls, for tests.
    QComboBox *faceList() const { return m_faceList; }
    QComboBox *charSetList() const { return m_charSetList; }
    QComboBox *sizeList() const { return m_sizeList; }

    void accept() override;

protected:
    FontChoiceDialog(const QString &caption, bool withSize, QWidget *parent);

    // The font the dialog opens on; height in pixels (its sign is dropped).
    void setRecord(const std::string &face, int charSet, int height);

    // Pixels per inch the size list converts with: m_logPixelsY when set, else the screen's own.
    int dpi() const;
    int m_logPixelsY = 0;

    void OnInitDialog() override;

private:
    void updateSample();

    std::string m_face;
    int m_charSet = 128;
    int m_height = 16;
    bool m_withSize;
    QComboBox *m_faceList = nullptr;
    QComboBox *m_charSetList = nullptr;
    QComboBox *m_sizeList = nullptr;
    QLabel *m_sample = nullptr;
};

// Multiply and divide to the nearest whole number, halves away from zero (the desktop's MulDiv).
int mulDiv(int number, int numerator, int denominator);
