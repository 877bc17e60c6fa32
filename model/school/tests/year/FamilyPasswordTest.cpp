#include "model/school/tests/year/YearFixture.h"

#include <QRandomGenerator>

TEST_F(YearDb, GeneratedPasswordsCannotBeForetoldFromTheProgramsGenerator)
{
    const auto ecole = Load();
    // Whoever knows the state of the program's own generator (its outputs
    // betray it) must not be able to foretell a family's password.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QRandomGenerator copy = *QRandomGenerator::global();
        QString foretold;
        for (int i = 0; i < 8; ++i)
            foretold += QChar(u'a' + copy.bounded(25));
        QString drawn;
        ecole->GenereMotDePasse(drawn);
        ASSERT_EQ(drawn.size(), 8);
        EXPECT_NE(drawn, foretold) << drawn.toStdString();
    }
}
