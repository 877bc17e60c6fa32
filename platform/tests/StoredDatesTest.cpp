// Stored date texts read without Qt's format parser give what the general
// ISO reader gives, milliseconds included.

#include <gtest/gtest.h>

#include "core/base/TDateTime.h"
#include "platform/TQuery.h"

#include <QVariant>

namespace {

TEST(StoredDates, FastFormsReadAsTheIsoReader)
{
    const char *const textes[] = {"2024-09-16",
                                  "2024-09-16 08:30:15",
                                  "2024-09-16T08:30:15",
                                  "2024-09-16T08:30:15.123",
                                  "2024-09-16T23:59:59.999",
                                  "2024-02-29T00:00:00.000",
                                  "1899-12-30T00:00:00.000",
                                  "2024-09-16T08:30:15.5",
                                  "2024-09-16T08:30:15Z"};
    for (const char *t : textes) {
        SCOPED_TRACE(t);
        const QString texte = QString::fromLatin1(t);
        bool ok = false;
        // The general reader supplies the expected value, so the loop checks that the two paths
        // agree. Success is asserted first, because two readers refusing the same text could also
        // compare equal.
        const TDateTime attendu = TDateTime::FromIsoText(texte, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(VariantConv::ToDateTime(QVariant(texte)), attendu);
    }
    // One value is checked against literal numbers, since the comparisons above would still pass
    // if both readers dropped the milliseconds.
    const TDateTime lu = VariantConv::ToDateTime(QVariant(QStringLiteral("2024-09-16T08:30:15.123")));
    EXPECT_EQ(lu.ToDateTime().time().msec(), 123);
    EXPECT_EQ(lu.ToDateTime().date(), QDate(2024, 9, 16));
}

} // namespace
