// The repair of kiosk meals over the small demo school: the movement file
// read (bad lines named and left out), paired with the chosen day's rows,
// and the missing rows written in one transaction or not at all.

#include "kiosks/RecupRepasBorne.h"

#include "core/tests/DroitsUtilisateurs.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/PanneRepasEleve.h"
#include "meals/tests/RepasAnneeFixture.h"

#include <QSet>

namespace {

// Bases are constructed in the order they are listed, so putting this one first in the fixture
// registers the kiosk tables before RepasAnneeDb's constructor runs.
struct RrbKiosquesDabord
{
    RrbKiosquesDabord() { RegisterKiosksSchema(); }
};

QByteArray RrbFichier(const QStringList &lignes)
{
    return (QStringLiteral("idEleve;TypeRepas;Cout;Date;Heure\r\n") + lignes.join(QStringLiteral("\r\n")) +
            QStringLiteral("\r\n"))
        .toLatin1();
}

} // namespace

// Each test starts with a single meal row, on 15 January 2025, against which the movements are
// paired. Keep RrbKiosquesDabord first in the base list.
class RecupRepasBorne : private RrbKiosquesDabord, public RepasAnneeDb
{
protected:
    RecupRepasBorne()
    {
        auto ecole = LoadYear();
        eleve = PupilOfClass(*ecole, 'P')->ELEVE_ID;
        autreEleve = PupilOfClass(*ecole, '1')->ELEVE_ID;
        // One hot meal of the pupil on the 15th: the kiosk's row that did arrive.
        TRepasEleves repasAnnee(kYear, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleve;
        r->REPAS_TYPE_ID = repas.id;
        r->DATE_REPAS = Day(2025, 1, 15);
        r->COUT = repas.montant;
        repasAnnee.Add(r);
        EXPECT_TRUE(repasAnnee.Save());
        // The id is read after Save, as the tests compare it with the ids found in the stored
        // rows.
        existant = r->Id;
    }

    // Cost, date and time stay text so that a test can pass malformed values, or even an extra
    // field after the time.
    QString Ligne(int id, int type, const char *cout, const char *date, const char *heure) const
    {
        return QStringLiteral("%1;%2;%3;%4;%5")
            .arg(id)
            .arg(type)
            .arg(QLatin1String(cout), QLatin1String(date), QLatin1String(heure));
    }

    // Two identical movements of the pupil on the 15th and one of another pupil.
    QByteArray Mouvements() const
    {
        // The lines mix the accepted forms on purpose: a decimal comma and a decimal point, a time
        // with seconds and one without.
        return RrbFichier({Ligne(eleve, repas.id, "3,50", "15/01/25", "12:01:02"),
                           Ligne(eleve, repas.id, "3,50", "15/01/25", "12:01:02"),
                           Ligne(autreEleve, sandwich.id, "2.8", "15/01/25", "12:03")});
    }

    // The paired row ids in list order, with 0 for a movement that has no row.
    static QList<int> Paires(const TRecupRepasBorne &r)
    {
        QList<int> p;
        for (const TMouvementRecup &m : r.Mouvements())
            p << m.RepasId;
        return p;
    }

    int eleve = 0, autreEleve = 0, existant = 0;
};

TEST_F(RecupRepasBorne, BadLinesAreNamedAndLeftOut)
{
    const TLectureMouvementsRecup lecture = LitMouvementsRecup(
        RrbFichier({Ligne(eleve, repas.id, "3,50", "15/01/25", "12:00:00"), QString(), QStringLiteral("   "),
                    QStringLiteral("12;3;4,00;15/01/25"), Ligne(0, repas.id, "1", "15/01/25", "12:00"),
                    QStringLiteral("x12;%1;3,50;15/01/25;12:00").arg(repas.id),
                    QStringLiteral("%1;-2;3,50;15/01/25;12:00").arg(eleve),
                    Ligne(eleve, repas.id, "abc", "15/01/25", "12:00"),
                    Ligne(eleve, repas.id, "3,50001", "15/01/25", "12:00"),
                    Ligne(eleve, repas.id, "3,50", "31/02/25", "12:00"),
                    Ligne(eleve, repas.id, "3,50", "2025-01-15", "12:00"),
                    Ligne(eleve, repas.id, "3,50", "15/01/25", "25:00"),
                    Ligne(eleve, sandwich.id, "2.8", "14/01/25", "9:05;extra")}),
        QStringLiteral("borne.csv"));
    // Only the first and last entries survive. The last has a sixth field, which is allowed since
    // five is a minimum.
    ASSERT_EQ(lecture.Mouvements.size(), 2);
    EXPECT_EQ(lecture.Mouvements[0].EleveId, eleve);
    EXPECT_EQ(lecture.Mouvements[0].Cout, Cents(350));
    EXPECT_EQ(lecture.Mouvements[0].Date, Day(2025, 1, 15));
    EXPECT_EQ(lecture.Mouvements[1].TypeRepasId, sandwich.id);
    EXPECT_EQ(lecture.Mouvements[1].Cout, Cents(280));
    // A one-digit hour is accepted and missing seconds count as zero.
    EXPECT_EQ(lecture.Mouvements[1].Heure, TDateTime::EncodeTime(9, 5, 0));
    const QStringList attendues = {
        "Fichier « borne.csv », ligne 5 : 4 champ(s) au lieu de 5 au moins",
        "Fichier « borne.csv », ligne 6 : l'identifiant de l'élève « 0 » n'est pas un nombre entier positif",
        "Fichier « borne.csv », ligne 7 : l'identifiant de l'élève « x12 » n'est pas un nombre entier "
        "positif",
        "Fichier « borne.csv », ligne 8 : le type de repas « -2 » n'est pas un nombre entier positif",
        "Fichier « borne.csv », ligne 9 : le coût « abc » n'est pas un montant (quatre décimales au plus)",
        "Fichier « borne.csv », ligne 10 : le coût « 3,50001 » n'est pas un montant (quatre décimales au "
        "plus)",
        "Fichier « borne.csv », ligne 11 : la date « 31/02/25 » n'est pas une date JJ/MM/AA",
        "Fichier « borne.csv », ligne 12 : la date « 2025-01-15 » n'est pas une date JJ/MM/AA",
        "Fichier « borne.csv », ligne 13 : l'heure « 25:00 » n'est pas une heure HH:MM:SS",
    };
    EXPECT_EQ(lecture.Erreurs, attendues);
}

TEST_F(RecupRepasBorne, TwoIdenticalMovementsAndOneRowGiveOneNewRow)
{
    TRecupRepasBorne recup(kYear);
    recup.SetDate(Day(2025, 1, 15));
    recup.AjouteMouvements(LitMouvementsRecup(Mouvements(), QStringLiteral("m.csv")).Mouvements);
    // One row serves one movement: the first of the identical pair takes it, and the second stays
    // at 0 although it matches just as well.
    EXPECT_EQ(Paires(recup), (QList<int>{existant, 0, 0}));
    EXPECT_EQ(recup.Manquants(), 2);
    EXPECT_EQ(CountRows(), 1); // nothing written before the recording

    ASSERT_EQ(recup.RecordMissingMeals(QStringLiteral("ATELIER"), QStringLiteral("9.1")), 2);
    // Both of the pupil's rows come back, the one from the fixture first, so rows[1] is the new
    // one.
    const QList<StoredMeal> rows = Stored(false, eleve, Day(2025, 1, 15));
    ASSERT_EQ(rows.size(), 2);
    const StoredMeal &ecrit = rows[1];
    EXPECT_EQ(ecrit.typeId, repas.id);
    EXPECT_EQ(ecrit.cout, Cents(350));
    EXPECT_EQ(ecrit.personnelId, 0);
    EXPECT_TRUE(ecrit.pris);
    EXPECT_EQ(ecrit.typeRepasPris, 1);
    EXPECT_EQ(ecrit.codeUser, QStringLiteral("Reparation"));
    EXPECT_EQ(ecrit.machine, QStringLiteral("ATELIER"));
    EXPECT_EQ(ecrit.version, QStringLiteral("9.1"));
    EXPECT_EQ(ecrit.annee, kYear);
    // An exact match, so the clock must give the same instant here as during the recording.
    EXPECT_EQ(ecrit.dateRepasPris, Clock::Now());
    // The meal's time comes from the movement, 12:01:02, and not from the moment of the repair.
    EXPECT_EQ(
        FirstValue(
            QStringLiteral("SELECT HEURE_REPAS FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = %1").arg(ecrit.id))
            .toString()
            .contains(QStringLiteral("12:01:02")),
        true);
    ASSERT_EQ(Stored(false, autreEleve, Day(2025, 1, 15)).size(), 1);
    // Each movement has its row now: a second recording writes nothing.
    EXPECT_EQ(recup.Manquants(), 0);
    EXPECT_EQ(recup.RecordMissingMeals(), 0);
    EXPECT_EQ(CountRows(), 3);
}

TEST_F(RecupRepasBorne, TheSameFileTwicePairsOnlyWithRowsNotTaken)
{
    TRecupRepasBorne recup(kYear);
    recup.SetDate(Day(2025, 1, 15));
    const QList<TMouvementRecup> m = LitMouvementsRecup(Mouvements(), QStringLiteral("m.csv")).Mouvements;
    recup.AjouteMouvements(m);
    ASSERT_EQ(recup.RecordMissingMeals(), 2);
    recup.AjouteMouvements(m);
    // Adding appends, so the list holds both copies and the same file can be loaded twice.
    ASSERT_EQ(recup.Mouvements().size(), 6);
    // The three rows of the day pair with the first copy; the second copy finds none left.
    const QList<int> paires = Paires(recup);
    EXPECT_EQ(paires.mid(3), (QList<int>{0, 0, 0}));
    EXPECT_EQ(recup.Manquants(), 3);

    // Read again from the day's rows, each row pairs once, in file order.
    recup.SetDate(Day(2025, 1, 15));
    // SetDate pairs the whole list afresh. The first copy takes the three rows again, and the
    // second copy's three zeros collapse to one in the set, hence 3 + 1 = 4.
    const QList<int> relues = Paires(recup);
    EXPECT_EQ(relues.mid(0, 3), paires.mid(0, 3));
    EXPECT_EQ(QSet<int>(relues.begin(), relues.end()).size(), 4); // three rows and the 0 of the unpaired
}

TEST_F(RecupRepasBorne, MovementsOfAnotherDayAreListedFlaggedAndNeverWritten)
{
    TRecupRepasBorne recup(kYear);
    // The movements are dated the 15th, so with the 16th chosen they stay in the list but count
    // neither as paired nor as missing.
    recup.SetDate(Day(2025, 1, 16));
    recup.AjouteMouvements(LitMouvementsRecup(Mouvements(), QStringLiteral("m.csv")).Mouvements);
    ASSERT_EQ(recup.Mouvements().size(), 3);
    for (const TMouvementRecup &m : recup.Mouvements()) {
        EXPECT_TRUE(m.AutreJour);
        EXPECT_EQ(m.RepasId, 0);
    }
    EXPECT_EQ(recup.Manquants(), 0);
    EXPECT_EQ(recup.RecordMissingMeals(), 0);
    EXPECT_EQ(CountRows(), 1);
    // Back on their day they pair and are written.
    recup.SetDate(Day(2025, 1, 15));
    EXPECT_EQ(Paires(recup), (QList<int>{existant, 0, 0}));
    EXPECT_EQ(recup.RecordMissingMeals(), 2);
}

TEST_F(RecupRepasBorne, ARowWrittenElsewhereSinceTheListingIsPairedNotWrittenTwice)
{
    TRecupRepasBorne recup(kYear);
    recup.SetDate(Day(2025, 1, 15));
    recup.AjouteMouvements(LitMouvementsRecup(Mouvements(), QStringLiteral("m.csv")).Mouvements);
    ASSERT_EQ(recup.Manquants(), 2);
    // Meanwhile the kiosk's own replay stores the other pupil's sandwich.
    {
        // A separate list does the writing, so recup still holds its old pairing, with two
        // missing, when the recording starts.
        TRepasEleves ailleurs(kYear, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = autreEleve;
        r->REPAS_TYPE_ID = sandwich.id;
        r->DATE_REPAS = Day(2025, 1, 15);
        r->COUT = Cents(280);
        ailleurs.Add(r);
        ASSERT_TRUE(ailleurs.Save());
    }
    // The recording pairs with the day's current rows before it writes. The sandwich finds its new
    // row, which leaves only the second identical meal to insert.
    EXPECT_EQ(recup.RecordMissingMeals(), 1);
    EXPECT_EQ(Stored(false, autreEleve, Day(2025, 1, 15)).size(), 1);
    EXPECT_EQ(Stored(false, eleve, Day(2025, 1, 15)).size(), 2);
    EXPECT_EQ(recup.Manquants(), 0);
}

TEST_F(RecupRepasBorne, ARecordingTheDatabaseRefusesWritesNothing)
{
    TRecupRepasBorne recup(kYear);
    recup.SetDate(Day(2025, 1, 15));
    recup.AjouteMouvements(LitMouvementsRecup(Mouvements(), QStringLiteral("m.csv")).Mouvements);
    {
        // Inserts fail only while this object lives. The block must close before the retry below,
        // which has to succeed.
        PanneRepasEleve panne("INSERT");
        EXPECT_THROW(recup.RecordMissingMeals(), Exception);
    }
    EXPECT_EQ(CountRows(), 1);
    // The failed recording leaves the pairing as it was, with no movement marked written, so the
    // same object can simply record again.
    EXPECT_EQ(Paires(recup), (QList<int>{existant, 0, 0}));
    for (const TMouvementRecup &m : recup.Mouvements())
        EXPECT_FALSE(m.Ecrit);
    EXPECT_EQ(recup.RecordMissingMeals(), 2);
    EXPECT_EQ(CountRows(), 3);
}

TEST_F(RecupRepasBorne, TheRepairNeedsTheMealAccountsRights)
{
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        if (u.manque == TManqueDroit::AnneePassee)
            continue;
        SCOPED_TRACE(u.nom);
        // Rows written for the previous user are removed, so each pass starts from the fixture's
        // row and expects the same counts.
        ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID <> %1").arg(existant));
        TRecupRepasBorne recup(kYear);
        recup.SetDate(Day(2025, 1, 15));
        recup.AjouteMouvements(LitMouvementsRecup(Mouvements(), QStringLiteral("m.csv")).Mouvements);
        // Opened after the clean-up and the loading, so that the recording is what runs under this
        // user's rights. It ends with the pass.
        SessionDroits session(u.user);
        // Lacking either the money right or the module right must stop the recording before any
        // row is written, with both movements still missing.
        if (RefuseAttendu(u.manque, {.argent = true, .module = true})) {
            EXPECT_THROW(recup.RecordMissingMeals(), EDroitRefuse);
            EXPECT_EQ(CountRows(), 1);
            EXPECT_EQ(recup.Manquants(), 2);
        } else {
            EXPECT_EQ(recup.RecordMissingMeals(), 2);
            EXPECT_EQ(CountRows(), 3);
        }
    }
}
