/*
 * Album window 2: number 2, with no empty-album hint.
 */
#include "dialogs/CDlgGazo2.h"

CDlgGazo2::CDlgGazo2(const AlbumOpenData &data, QWidget *parent)
    : CDlgGazoBase(data, 2, parent)
{
    initialise();
}
