#include "model/student/Class_DocDiscipline.h"
#include "model/student/tests/StudentFixture.h"

#include "platform/TQuery.h"

namespace {
using DocDisciplineRace = StudentDb;
} // namespace

// Another workstation draws a number between this one's read and its write,
// so many times in a row: the draw reads again and retries, as the data
// module's counters do, up to 25 attempts, and never inside a caller's
// transaction.
TEST_F(DocDisciplineRace, ALostRaceIsDrawnAgain)
{
    Exec(QStringLiteral("INSERT INTO DOCUMENT_DISCIPLINE (DOC_CODE, LIBELLE, COMPTEUR) VALUES "
                        "('BE', 'Billet d''exclusion du cours', 0)"));
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 2, 10, 9, 0, 0)); // school year 2024
    struct Case
    {
        int races;
        bool inCallersTransaction;
        const char *number; // nullptr: the race's error reaches the caller
        int attempts, counter;
    };
    const Case cases[] = {
        {0, false, "BE24-1", 1, 1},     {1, false, "BE24-2", 2, 2}, {3, false, "BE24-4", 4, 4},
        {1000, false, nullptr, 25, 25}, {1, true, nullptr, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.races << " races" << (c.inCallersTransaction ? " in a transaction" : ""));
        Exec(QStringLiteral("UPDATE DOCUMENT_DISCIPLINE SET COMPTEUR = 0"));
        TDocDiscipline docs(DataModule1->DBItm);
        int attempts = 0;
        docs.Query().BeforePost = [&](TQuery &) {
            if (attempts++ < c.races)
                Exec(QStringLiteral(
                    "UPDATE DOCUMENT_DISCIPLINE SET COMPTEUR = COMPTEUR + 1 WHERE DOC_CODE = 'BE'"));
        };
        if (c.inCallersTransaction)
            DataModule1->DBItm->StartTransaction();
        QString number = QStringLiteral("(erreur)");
        try {
            number = docs.GetNumeroDocument(QStringLiteral("Billet d'exclusion du cours"));
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged);
        }
        if (c.inCallersTransaction)
            DataModule1->DBItm->Rollback();
        EXPECT_EQ(number.toStdString(), c.number ? c.number : "(erreur)");
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COMPTEUR FROM DOCUMENT_DISCIPLINE")).toInt(), c.counter);
    }

    // The last number is never followed by a wrapped one.
    Exec(QStringLiteral("UPDATE DOCUMENT_DISCIPLINE SET COMPTEUR = 2147483647"));
    TDocDiscipline docs(DataModule1->DBItm);
    try {
        docs.GetNumeroDocument(QStringLiteral("Billet d'exclusion du cours"));
        ADD_FAILURE() << "no error at the counter's maximum";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le compteur des documents BE a atteint sa valeur maximale."));
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COMPTEUR FROM DOCUMENT_DISCIPLINE")).toLongLong(), 2147483647);
}
