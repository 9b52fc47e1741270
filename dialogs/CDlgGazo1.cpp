/*
 * Album window 1: gives the shared album window its number and a hint that is shown while no
 * images are registered.
 */
#include "dialogs/CDlgGazo1.h"

CDlgGazo1::CDlgGazo1(const AlbumOpenData &data, QWidget *parent)
    : CDlgGazoBase(data, 1, parent)
{
    initialise();
}

QString CDlgGazo1::emptyHint() const
{
    return QStringLiteral(
        u"<br><div align=center><font size=1>これは<b>「デイリーアルバム」</b>です<br>"
        u"画像ファイルをここにドラッグ＆ドロップすると（または右クリックのメニューから「追加」）<br>"
        u"画像が一覧表示されます<br>使い方はヘルプを読んでください</font></div>");
}
