/*
 * Maps an errno value to a fixed Japanese sentence through one switch, with several codes sharing
 * one sentence. Any value not listed, including zero or a negative one, falls through to a general
 * sentence that carries the number.
 */
#include "platform/SystemErrorText.h"

#include <cerrno>

namespace systemerror {

QString text(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral(u"ディスクの空き容量が足りません。");
    case EDQUOT:
        return QStringLiteral(u"ディスクの使用量が、使える上限に達しています。");
    case EACCES:
    case EPERM:
        return QStringLiteral(u"このファイル、またはそのフォルダを使う権限がありません。");
    case EROFS:
        return QStringLiteral(u"読み取り専用の場所にあります。");
    case ENOENT:
        return QStringLiteral(u"ファイル、またはそのフォルダが見つかりません。");
    case ENOTDIR:
        return QStringLiteral(u"途中のフォルダの名前が、ファイルの名前になっています。");
    case EISDIR:
        return QStringLiteral(u"その名前はフォルダです。");
    case EEXIST:
        return QStringLiteral(u"同じ名前のファイル（またはリンク）がすでにあります。");
    case ELOOP:
        return QStringLiteral(u"リンクがたどれません（リンクが輪になっています）。");
    case ENAMETOOLONG:
        return QStringLiteral(u"ファイルの名前が長すぎます。");
    case EMFILE:
    case ENFILE:
        return QStringLiteral(u"開いているファイルが多すぎます。");
    case ENOMEM:
        return QStringLiteral(u"メモリが足りません。");
    case EIO:
        return QStringLiteral(u"ディスクの読み書きに失敗しました。");
    case EFBIG:
        return QStringLiteral(u"ファイルが大きすぎます。");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral(u"ほかのプログラムが使用中です。");
    case EXDEV:
        return QStringLiteral(u"別のドライブをまたいで移すことはできません。");
    case ENXIO:
    case ENODEV:
        return QStringLiteral(u"通常のファイルではありません。");
    // Stale handles, lost connections, hosts that are down and timeouts all read as a network
    // location that cannot be reached.
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case ETIMEDOUT:
        return QStringLiteral(u"ネットワーク上の場所に接続できません。");
    default:
        break;
    }
    // arg writes the number in decimal into %1, so 9999 ends the sentence with （エラー番号 9999）.
    return QStringLiteral(u"ファイルを読み書きできませんでした（エラー番号 %1）。").arg(errorNumber);
}

} // namespace systemerror
