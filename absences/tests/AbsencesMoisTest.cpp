// The demo's month of absences: every kind of row, and the same figures
// whether a register reads its pupil alone or a class at once.
#include "absences/tests/AbsencesFixture.h"

#include "core/base/DateRoutines.h"

namespace {

class MoisAbsences : public AbsencesMoisDb
{
protected:
    // Takes the first column of the first row without testing for an empty result, so it suits
    // aggregates such as COUNT, which return a row even when nothing matches.
    static int Compte(const char *sql)
    {
        TQueryInternal q;
        q.SQL().Add(QString::fromLatin1(sql));
        q.Open();
        return q.Fields(0).AsInteger();
    }
};

TEST_F(MoisAbsences, TheMonthHoldsEveryKindOfRow)
{
    EXPECT_EQ(Compte("SELECT COUNT(*) FROM ABSENCES"), mois.absences);
    EXPECT_EQ(Compte("SELECT COUNT(DISTINCT TYPE_ABSENCE) FROM ABSENCES"), 3);
    // The inner join drops absences without a justification, and DISTINCT counts the models in use
    // rather than the notes. The fixture adds four models itself, so five needs at least one more.
    EXPECT_EQ(
        Compte(
            "SELECT COUNT(DISTINCT J.TYPE_JUSTIF_ID) FROM ABSENCES A JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = "
            "A.JUSTIF_ID"),
        5);
    EXPECT_EQ(Compte("SELECT COUNT(*) FROM JUSTIFICATIFS"), mois.justificatifs);
    EXPECT_GT(Compte("SELECT COUNT(*) FROM JUSTIFICATIFS WHERE JUSTIF_NUM > 0"), 0);
    EXPECT_GT(mois.supprimees, 0);
    EXPECT_EQ(Compte("SELECT COUNT(*) FROM ABSENCE_SUPPRIMEE"), mois.supprimees);
    EXPECT_EQ(Compte("SELECT COUNT(*) FROM ABSENCES WHERE FLG_LMV = 1"), mois.supprimees);
    EXPECT_GT(Compte("SELECT COUNT(*) FROM ENTREE_SORTIE WHERE HEURE_ENTREE IS NOT NULL"), 0);
    EXPECT_GT(Compte("SELECT COUNT(*) FROM ENTREE_SORTIE WHERE HEURE_SORTIE IS NOT NULL"), 0);
    // Both times must be set on the same row, a lunch-time exit with its return.
    EXPECT_GT(
        Compte(
            "SELECT COUNT(*) FROM ENTREE_SORTIE WHERE MIDI_SORTIE IS NOT NULL AND MIDI_ENTREE IS NOT NULL"),
        0);
    EXPECT_EQ(Compte("SELECT COUNT(*) FROM ENTREE_SORTIE"), mois.entreesSorties);
    EXPECT_GT(mois.midis, 0);
    EXPECT_EQ(Compte("SELECT COUNT(*) FROM ABSENCES_MIDI"), mois.midis);
    // Only school days, within the month.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT DISTINCT DATE_ABS FROM ABSENCES"));
    for (q.Open(); !q.Eof(); q.Next()) {
        const TDateTime d = q.Fields(0).AsDateTime();
        // ISO days run from Monday as 1 to Sunday as 7, so at most 5 means no weekend.
        EXPECT_LE(IsoDayOfWeek(d), 5);
        EXPECT_GE(d, DebutMoisDemoAbsences(kYear));
        EXPECT_LE(d, FinMoisDemoAbsences(kYear));
    }
}

// Compares two ways of reading the same rows: registers filled together by PrechargeAbsences, and
// a separate one for each pupil that reads the database itself.
TEST_F(MoisAbsences, AClassReadAtOnceCountsAsEachPupilAlone)
{
    const std::unique_ptr<TEcole> ecole = LoadYear();
    QList<TEleve *> eleves;
    for (int id : mois.marquesIds)
        if (TEleve *e = ecole->GetEleveById(id))
            eleves.append(e);
    // Ids that the year does not know are skipped above, so this makes sure enough pupils remain
    // to compare.
    ASSERT_GT(eleves.size(), 5);
    const TDateTime debut = ecole->GetDateDebutAnnee(), fin = ecole->GetDateFinAnnee();
    // Must come before the first GetAbsences count, because a register that already holds a range
    // keeps it and reads its own rows.
    PrechargeAbsences(eleves, debut, fin);
    int total = 0;
    for (TEleve *e : eleves) {
        TModeleJustificatifs modeles;
        TAbsences seul(e->ELEVE_ID, &modeles, Rules());
        TAbsences &lu = *e->GetAbsences();
        SCOPED_TRACE(e->ELEVE_ID);
        EXPECT_EQ(lu.CountHalfDaysAbsent(debut, fin), seul.CountHalfDaysAbsent(debut, fin));
        EXPECT_EQ(lu.CountHalfDaysUnjustified(debut, fin), seul.CountHalfDaysUnjustified(debut, fin));
        EXPECT_EQ(lu.CountHalfDaysJustifiedType1(debut, fin), seul.CountHalfDaysJustifiedType1(debut, fin));
        EXPECT_EQ(lu.CountUnjustifiedLateArrivals(debut, fin), seul.CountUnjustifiedLateArrivals(debut, fin));
        total += lu.CountHalfDaysAbsent(debut, fin) + lu.CountLateArrivals(debut, fin);
    }
    // Without a mark anywhere, the comparisons above would all pass as 0 against 0.
    EXPECT_GT(total, 0);
}

} // namespace
