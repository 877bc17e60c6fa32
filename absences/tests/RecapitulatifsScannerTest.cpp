// The scanning window's lists without the window: pupils expected at lunch,
// lunch marks, the entries of a day, the lunch letters and the class lists.
#include "absences/RecapitulatifsScanner.h"
#include "absences/Class_AbsencesMidi.h"
#include "absences/Class_EntreeSortie.h"
#include "absences/tests/AbsencesFixture.h"
#include "platform/TQuery.h"

#include <gtest/gtest.h>

namespace {

// Checks the functions that choose and group pupils for lunch and entry lists, against a school
// year loaded from the test database. Tests write exit kinds, permissions and period marks as
// rows, then call the functions with the loaded year or with pupils taken from it. Results come
// back as lists of TEleve pointers or as report nodes whose values are read by name. Pupils belong
// to the loaded year, so after ecole is replaced they must be fetched again through Eleve.
class RecapScanner : public AbsencesDb
{
protected:
    RecapScanner() { ecole = LoadYear(); }

    // Binds integers only, which is why GivePermission writes its text values straight into the
    // SQL.
    static void Exec(const QString &sql, const QList<QPair<QString, int>> &params)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        for (const auto &[nom, valeur] : params)
            q.ParamByName(nom).SetAsInteger(valeur);
        q.ExecSQL();
    }

    // Changes the row, not the pupils already loaded; the tests that call this reload the year
    // afterwards.
    static void SetKind(int eleveId, int kind)
    {
        Exec(QStringLiteral("UPDATE INFO_ELEVE SET TYPE_SORTIE_AUTO = :iKind WHERE ELEVE_ID = :iEleve"),
             {{QStringLiteral("iKind"), kind}, {QStringLiteral("iEleve"), eleveId}});
    }

    // A kind of exit permission (TYPE_SORTIE) given to the pupil.
    static void GivePermission(int eleveId, int typeId, int typeSortie)
    {
        // The same number identifies the permission type and its link to the pupil, so every call
        // needs a typeId not used before.
        Exec(QStringLiteral("INSERT INTO TYPE_SORTIE (TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE, TYPE_SORTIE) "
                            "VALUES (:iId, 'Sortie', 'S', :iType)"),
             {{QStringLiteral("iId"), typeId}, {QStringLiteral("iType"), typeSortie}});
        Exec(QStringLiteral("INSERT INTO SORTIE_ELEVE (SORTIE_ELEVE_ID, ELEVE_ID, TYPE_SORTIE_ID) "
                            "VALUES (:iId, :iEleve, :iType)"),
             {{QStringLiteral("iId"), typeId},
              {QStringLiteral("iEleve"), eleveId},
              {QStringLiteral("iType"), typeId}});
    }

    // The index is a position in school.studentIds, not a pupil identifier.
    TEleve *Eleve(int index) const { return ecole->GetEleveById(school.studentIds.at(index)); }

    std::unique_ptr<TEcole> ecole;
};

TEST_F(RecapScanner, ExpectedAtLunchFollowsExitPermissionsAndJustifiedLunches)
{
    const TDateTime mardi = Day(2025, 1, 14);
    const int lunchModel = AddJustification(kModelePresentRepas);
    // The member needs this-> because the new local is already in scope in its own initialiser: a
    // plain "medical" would read the uninitialised local.
    const int medical = AddJustification(this->medical);
    struct Cas
    {
        const char *nom;
        int index;
        int kind;
        int typeSortie; // 0: no permission given
        std::vector<int> justifiedPeriods;
        bool attendu;
    };
    // Kind 2 depends on the permission: type 1 removes the pupil from the expected list, type 3
    // does not. A justification has to cover both lunch periods, so {5, 6} removes the pupil while
    // {5} alone does not.
    const Cas cas[] = {
        {"kind 0", 1, 0, 0, {}, true},
        {"kind 1 never", 2, 1, 0, {}, false},
        {"kind 2 with a permission without weekday", 3, 2, 1, {}, false},
        {"kind 2 with a weekday permission", 4, 2, 3, {}, true},
        {"lunch periods 5 and 6 justified", 5, 0, 0, {5, 6}, false},
        {"only period 5 justified", 6, 0, 0, {5}, true},
    };
    // Incremented before use, so the two permissions of the table get 501 and 502.
    int typeId = 500;
    for (const Cas &c : cas) {
        const int id = school.studentIds.at(c.index);
        SetKind(id, c.kind);
        if (c.typeSortie)
            GivePermission(id, ++typeId, c.typeSortie);
        // Pupil 5 is justified by the medical model and pupil 6 by the lunch one, so a lunch can
        // be justified by a model other than the lunch model.
        AddPeriods(id, mardi, c.justifiedPeriods, kPresent, c.index == 5 ? medical : lunchModel);
    }
    // The constructor loaded the year before the kinds and permissions were written. Eleve below
    // looks pupils up in this new year, so its pointers can match those in attendus.
    ecole = LoadYear();
    const QList<TEleve *> attendus = ElevesAttendusMidi(*ecole, mardi);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(attendus.contains(Eleve(c.index)), c.attendu);
    }
    // Every other pupil of the year who has not left is expected.
    int presents = 0;
    for (int c = 0; c < ecole->NbClasses(); ++c)
        for (int i = 0; i < ecole->GetClasse(c)->NbEleves(); ++i)
            presents += ecole->GetClasse(c)->GetEleve(i)->FlgSortie ? 0 : 1;
    // The three taken off are pupils 2, 3 and 5, the cases whose attendu is false.
    EXPECT_EQ(attendus.size(), presents - 3);
}

TEST_F(RecapScanner, SeenAtLunchOnlyUnderTheLunchModel)
{
    const TDateTime mercredi = Day(2025, 1, 15);
    const int lunchModel = AddJustification(kModelePresentRepas);
    const int presence = AddJustification(kModelePresent);
    // Pupil 1 has the lunch model in period 6 and counts as seen. The other two each miss one
    // condition: pupil 2 has a lunch period under the general presence model, pupil 3 the lunch
    // model in period 4, outside lunch.
    AddPeriods(school.studentIds.at(1), mercredi, {6}, kPresent, lunchModel);
    AddPeriods(school.studentIds.at(2), mercredi, {5}, kPresent, presence);
    AddPeriods(school.studentIds.at(3), mercredi, {4}, kPresent, lunchModel);
    EXPECT_TRUE(EstPointeMidi(*Eleve(1), mercredi));
    EXPECT_FALSE(EstPointeMidi(*Eleve(2), mercredi));
    EXPECT_FALSE(EstPointeMidi(*Eleve(3), mercredi));
    EXPECT_FALSE(EstPointeMidi(*Eleve(1), Day(2025, 1, 14)));
}

TEST_F(RecapScanner, LunchPresenceRowsAreRecordedOnceAndListed)
{
    const TDateTime jour = Day(2025, 1, 13);
    EXPECT_EQ(MarquePresentsMidi({Eleve(1), Eleve(2)}, jour), 2);
    // Already there: counted as recorded, no second row.
    EXPECT_EQ(MarquePresentsMidi({Eleve(1)}, jour), 1);
    QStringList ids;
    // Three requests for two pupils must leave two identifiers, which a duplicate row would raise
    // to three.
    TAbsencesMidi().ListElevesDuJour(ids, jour);
    EXPECT_EQ(ids.size(), 2);
    const QList<TEleve *> presents = ElevesPresentsMidi(*ecole, jour);
    EXPECT_EQ(presents.size(), 2);
    EXPECT_TRUE(presents.contains(Eleve(1)) && presents.contains(Eleve(2)));
    EXPECT_TRUE(ElevesPresentsMidi(*ecole, Day(2025, 1, 14)).isEmpty());
}

TEST_F(RecapScanner, EntriesOfADaySplitThePupilsAndIgnoreThoseWhoLeft)
{
    const TDateTime jour = Day(2025, 1, 13);
    TEntreeSortie registre(8, jour);
    for (int index : {1, 2, 3})
        ASSERT_TRUE(registre.AddEntree(school.studentIds.at(index), TDateTime::EncodeTime(8, 10, 0)));
    // Pupil 3 left the school since; pupil 4 was absent all day.
    Eleve(3)->FlgSortie = true;
    AddPeriods(school.studentIds.at(4), jour, {1, 2, 3, 4, 5, 6, 7, 8}, kAbsent);

    // Three entries were registered but Entres is 2, since a pupil who left is in neither list.
    // That departure is set only on the loaded pupil, so reloading the year before this call would
    // lose it.
    const TRecapEntrees recap = RecapEntrees(*ecole, registre, false);
    EXPECT_EQ(recap.Entres, 2);
    EXPECT_EQ(recap.Presents, (QList<TEleve *>{Eleve(1), Eleve(2)}));
    EXPECT_FALSE(recap.Absents.contains(Eleve(1)));
    EXPECT_FALSE(recap.Absents.contains(Eleve(3)));
    EXPECT_TRUE(recap.Absents.contains(Eleve(4)));
    EXPECT_TRUE(recap.Absents.contains(Eleve(5)));

    // With true, pupil 4, marked absent in all eight periods, drops out of Absents. Pupil 5, with
    // neither entry nor marks, stays, so the list shrinks by exactly one.
    const TRecapEntrees attendus = RecapEntrees(*ecole, registre, true);
    EXPECT_FALSE(attendus.Absents.contains(Eleve(4)));
    EXPECT_EQ(attendus.Absents.size(), recap.Absents.size() - 1);
}

TEST_F(RecapScanner, LunchLettersCoverTheDaysUpToTodayAndSkipPermissions)
{
    // Monday 13 to Monday 20 January; today is Wednesday 15.
    const TDateTime debut = Day(2025, 1, 13), fin = Day(2025, 1, 20);
    const TDateTime aujourdhui = Clock::Now();
    SetKind(school.studentIds.at(2), 1);
    // Settles Tuesday for pupil 1, which makes the two cases below differ on that day.
    AddPeriods(school.studentIds.at(1), Day(2025, 1, 14), {5}, kPresent,
               AddJustification(kModelePresentRepas));
    ecole = LoadYear();

    struct Cas
    {
        const char *nom;
        bool assistant;
        QStringList jours;
    };
    const Cas cas[] = {
        // From the recapitulation every day up to today counts.
        {"recapitulation",
         false,
         {QStringLiteral("lundi 13 janvier 2025"), QStringLiteral("mardi 14 janvier 2025"),
          QStringLiteral("mercredi 15 janvier 2025")}},
        // From the wizard the settled days do not: Tuesday's lunch mark, the Wednesday.
        {"wizard", true, {QStringLiteral("lundi 13 janvier 2025")}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const TLettresMidi lettres = LettresMidi({Eleve(1), Eleve(2)}, debut, fin, aujourdhui, c.assistant);
        // An ASSERT, because front() on an empty list would be undefined.
        ASSERT_EQ(lettres.Lettres.size(), 1u) << "the pupil with an exit permission gets none";
        const TNoeudRapportAbsences &lettre = lettres.Lettres.front();
        EXPECT_EQ(lettre.Valeur(QStringLiteral("NomEleve")), Eleve(1)->GetNomMajuscule());
        // TotHeure carries the number of days, one per child node: 3 from the recapitulation, 1
        // from the wizard.
        EXPECT_EQ(lettre.Valeur(QStringLiteral("TotHeure")), QString::number(c.jours.size()));
        QStringList jours;
        for (const TNoeudRapportAbsences &j : lettre.Enfants)
            jours << j.Valeur(QStringLiteral("DateAbsMidi"));
        EXPECT_EQ(jours, c.jours);
        // The period printed keeps the requested end, the 20th, although the days listed stop at
        // today.
        EXPECT_TRUE(lettres.Variables.contains(QStringLiteral("Datefin=20 janvier 2025")));
    }
    // The period starts after today, so no day is left and the pupil gets no letter at all, not an
    // empty one.
    EXPECT_TRUE(LettresMidi({Eleve(1)}, Day(2025, 1, 16), fin, aujourdhui, false).Lettres.empty());
    // The wizard's list: pupils with an unsettled day, each once.
    EXPECT_EQ(ElevesListeMidi({Eleve(1), Eleve(2), Eleve(1)}, debut, fin, aujourdhui),
              QList<TEleve *>{Eleve(1)});
    // Tuesday has its lunch mark and Wednesday does not count for the wizard, so nothing is left
    // to settle.
    EXPECT_TRUE(ElevesListeMidi({Eleve(1)}, Day(2025, 1, 14), Day(2025, 1, 15), aujourdhui).isEmpty());
}

TEST_F(RecapScanner, ListsGroupByClassEachTimeTheClassChanges)
{
    TClasse *a = ecole->GetClasse(0);
    TClasse *b = ecole->GetClasse(1);
    // The list below takes two pupils from the first class and one from the second.
    ASSERT_GE(a->NbEleves(), 2);
    ASSERT_GE(b->NbEleves(), 1);
    // Class a comes back after b, and its last pupil must open a third group instead of joining
    // the first, giving sizes 2, 1, 1. Callers wanting one group per class have to pass the pupils
    // already sorted by class.
    const QList<TEleve *> eleves{a->GetEleve(0), a->GetEleve(1), b->GetEleve(0), a->GetEleve(0)};
    const std::vector<TNoeudRapportAbsences> classes = ListeParClasse(eleves);
    ASSERT_EQ(classes.size(), 3u);
    const int attendus[] = {2, 1, 1};
    for (size_t i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(classes[i].Valeur(QStringLiteral("TotClasse")), QString::number(attendus[i]));
        EXPECT_EQ(int(classes[i].Enfants.size()), attendus[i]);
    }
    EXPECT_EQ(classes[0].Valeur(QStringLiteral("Classe")), a->GetLibelle());
    EXPECT_EQ(classes[1].Valeur(QStringLiteral("Classe")), b->GetLibelle());
    EXPECT_EQ(classes[0].Enfants[1].Valeur(QStringLiteral("NomEleve")), a->GetEleve(1)->GetNomMajuscule());
    EXPECT_EQ(classes[0].Enfants[1].Valeur(QStringLiteral("PrenomEleve")), a->GetEleve(1)->PRENOM);
    EXPECT_TRUE(ListeParClasse({}).empty());
}

} // namespace
