#pragma once

#include "dialogs/CDlgGazoBase.h"

// Album window 2: the right one by default; an empty album is a blank page.
class CDlgGazo2 : public CDlgGazoBase
{
    Q_OBJECT

public:
    explicit CDlgGazo2(const AlbumOpenData &data, QWidget *parent = nullptr);

protected:
    QString emptyHint() const override { return QString(); }
};
