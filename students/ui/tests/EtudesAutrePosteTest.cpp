// The studies page's flags when another workstation changed the study row
// after the page showed it.
#include "students/ui/tests/EtudesFixture.h"

#include <QCheckBox>
#include <QDateEdit>

namespace etudianttest {

// The row is changed behind the page. When the change hits the clicked column itself, the click is
// refused and the stored date is shown; when it hits another column, both changes end up in the
// row.
TEST_F(EtudesFixture, AFlagClickKeepsAnotherWorkstationsChange)
{
    MakeMain();
    struct Cas
    {
        const char *libelle;
        const char *classe;
        const char *autre; // the other workstation's change, the page already shown
        bool refuse;
        const char *dispense;
        int jourLibre; // day of October stored, 0: today's date
    } const cases[] = {
        {"free date set elsewhere", "3G", "DATE_LIBRE = '%1-10-01 00:00:00'", true, "", 1},
        {"exemption set elsewhere", "4G", "DISPENSE_CG = '1'", false, "1", 0},
    };
    for (const Cas &c : cases) {
        SCOPED_TRACE(c.libelle);
        const int id = PupilIn(QString::fromLatin1(c.classe));
        TPageEtudes &page = Page(id);
        ASSERT_FALSE(page.cbEleveLibre->isChecked());
        // The year goes in before this text is embedded below: a %1 left inside it would be taken
        // by the later arg(id), putting the pupil's id in the date.
        QString autre = QString::fromLatin1(c.autre);
        if (autre.contains(QLatin1String("%1")))
            autre = autre.arg(school.year);
        Exec(QStringLiteral("UPDATE ETUDES SET %1 WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3 AND DATE_SORTIE IS NULL")
                 .arg(autre)
                 .arg(id)
                 .arg(school.year));
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        page.cbEleveLibre->click();
        // ASSERT, since the refused case indexes Shown()[0] just below.
        ASSERT_EQ(boxes.Shown().size(), c.refuse ? 1 : 0);
        const TDateTime libre =
            c.jourLibre ? TDateTime::EncodeDate(school.year, 10, c.jourLibre) : Aujourdhui();
        if (c.refuse) {
            EXPECT_TRUE(boxes.Shown()[0].text.contains(QStringLiteral("(Eleve libre depuis le)")))
                << boxes.Shown()[0].text.toStdString();
            // Shown again as stored.
            EXPECT_TRUE(page.cbEleveLibre->isChecked());
            // 1 October tells the reloaded date from the 15 November a click would store.
            EXPECT_EQ(page.dtEleveLibre->date(), libre.ToDate());
        }
        EXPECT_EQ(EtudeDate(id, "DATE_LIBRE"), libre);
        // In the second case the click must leave the other workstation's '1' alone.
        EXPECT_EQ(Etude(id, "DISPENSE_CG"), QString::fromLatin1(c.dispense));
    }
}

} // namespace etudianttest
