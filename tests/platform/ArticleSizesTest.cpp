#include "platform/ArticleSizes.h"

#include <gtest/gtest.h>

// The decoration dialog offers a cell's size as the size the user set or chose: a cell of the settings'
// 12 points shows 12 (not 12.1), and a whole or half size chosen in the dialog comes back as chosen when it
// is opened again.
TEST(ArticleSizes, TheDialogOffersTheSizeTheUserSetOrChose)
{
    for (const int stored : { 6, 9, 10, 11, 12, 14, 20, 36, 72 }) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(articlesizes::dialogTenths(articlesizes::cellPointSize(stored)), stored * 10);
    }
    for (const int tenths : { 80, 95, 100, 105, 110, 115, 120, 125, 135, 160, 200, 240, 360, 720 }) {
        SCOPED_TRACE(tenths);
        EXPECT_EQ(articlesizes::dialogTenths(articlesizes::cellPointSizeFromTenths(tenths)), tenths);
    }
}
