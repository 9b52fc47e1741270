#pragma once

#include "dialogs/CDlgGazoBase.h"

// Album window 1: the left one by default; an empty album explains what it is for.
class CDlgGazo1 : public CDlgGazoBase
{
    Q_OBJECT

public:
    explicit CDlgGazo1(const AlbumOpenData &data, QWidget *parent = nullptr);

protected:
    QString emptyHint() const override;
};
