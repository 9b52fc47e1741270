#include "dialogs/CDlgFontStyleNengetsu.h"

namespace {
// The sample shows the face at the height the title is offered at.
constexpr int kSampleHeight = 32;
} // namespace

CDlgFontStyleNengetsu::CDlgFontStyleNengetsu(QWidget *parent)
    : FontChoiceDialog(QStringLiteral(u"年月・曜日のフォント"), false, parent)
{ }

void CDlgFontStyleNengetsu::setInitialFont(const std::string &face, int charSet)
{
    setRecord(face, charSet, kSampleHeight);
}
