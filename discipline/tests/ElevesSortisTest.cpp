// The pupils who left during the day: the lists, their order, the letter
// and who receives it.
#include "discipline/ElevesSortis.h"

#include "absences/Class_EntreeSortie.h"
#include "absences/tests/AbsencesFixture.h"
#include "core/base/DateRoutines.h"

namespace {

// Fixture for tests that need pupils and a database. It builds on AbsencesDb and adds short ways
// to name a pupil, a time of day and a stored exit permission, so that a test reads as a small
// scenario: grant permissions, record exits, then load the school and compare the rows.
class ElevesSortis : public AbsencesDb
{
protected:
    int P(int i) const { return school.studentIds.at(i); }
    static TDateTime At(int h, int m) { return TDateTime::EncodeTime(h, m, 0); }

    // Gives a pupil a permission in two steps: the type row is created if its id is new, then a
    // SORTIE_ELEVE row links the pupil to it. An existing type id keeps its first code, so a call
    // with the same typeId and another code would not change the day covered.
    static void Permission(int eleveId, int typeId, int code)
    {
        TQueryInternal t;
        // INSERT ... SELECT with NOT EXISTS lets several pupils share a type without a second
        // insert of the same id. That id is bound under two names, once as the value and once in
        // the check.
        t.SQL().Add(
            QStringLiteral("INSERT INTO TYPE_SORTIE (TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE, TYPE_SORTIE) "
                           "SELECT :iId, :sLib, :sCode, :iType WHERE NOT EXISTS "
                           "(SELECT 1 FROM TYPE_SORTIE WHERE TYPE_SORTIE_ID = :iId2)"));
        t.ParamByName(QStringLiteral("iId")).SetAsInteger(typeId);
        t.ParamByName(QStringLiteral("iId2")).SetAsInteger(typeId);
        t.ParamByName(QStringLiteral("sLib")).SetAsString(QStringLiteral("Jour %1").arg(code));
        t.ParamByName(QStringLiteral("sCode")).SetAsString(QString::number(code));
        t.ParamByName(QStringLiteral("iType")).SetAsInteger(code);
        t.ExecSQL();
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO SORTIE_ELEVE (SORTIE_ELEVE_ID, ELEVE_ID, TYPE_SORTIE_ID) "
                                   "VALUES (:iId, :iEleve, :iType)"));
        // The link row takes its key from the SORTIE_ELEVE counter, so repeated calls do not reuse
        // an id.
        q.ParamByName(QStringLiteral("iId"))
            .SetAsInteger(DataModule1->NextCounter(QStringLiteral("SORTIE_ELEVE")));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(typeId);
        q.ExecSQL();
    }

    // 15 January 2025 is a Wednesday, which the permission codes 6 and 2 below depend on: moving
    // this date changes which exits count as regular.
    const TDateTime mercredi = Day(2025, 1, 15);
};

// Fills just the three fields that the sorting test reads; the others keep the defaults of the
// type.
TLigneEleveSorti Ligne(const QString &nom, const QString &classe, const QString &heure)
{
    TLigneEleveSorti l;
    l.nom = nom;
    l.classe = classe;
    l.heure = heure;
    return l;
}

// Reduces rows to their names, so that an order can be compared as one list.
QStringList Noms(const QList<TLigneEleveSorti> &lignes)
{
    QStringList n;
    for (const TLigneEleveSorti &l : lignes)
        n << l.nom;
    return n;
}

} // namespace

TEST(SortiesJour, APermissionCoversOnlyItsWeekday)
{
    // The codes do not follow the week: Monday to Friday are 2, 3, 6, 4, 5. Each school day has a
    // matching case, and the wrong codes are chosen to catch a plain "day number plus one" rule:
    // on Wednesday 15 January that rule would accept 4 instead of 6.
    const struct
    {
        QList<int> types;
        TDateTime jour;
        bool couvert;
    } cas[] = {
        {{2}, TDateTime::EncodeDate(2025, 1, 13), true}, // Monday
        {{3}, TDateTime::EncodeDate(2025, 1, 14), true}, // Tuesday
        {{6}, TDateTime::EncodeDate(2025, 1, 15), true}, // Wednesday is 6
        {{3}, TDateTime::EncodeDate(2025, 1, 15), false},
        {{4}, TDateTime::EncodeDate(2025, 1, 16), true}, // Thursday is 4
        {{6}, TDateTime::EncodeDate(2025, 1, 16), false},
        {{1, 2, 3, 4, 6}, TDateTime::EncodeDate(2025, 1, 17), false}, // Friday needs 5
        {{5}, TDateTime::EncodeDate(2025, 1, 17), true},
        {{1}, TDateTime::EncodeDate(2025, 1, 13), false},             // 1 covers no day
        {{2, 3, 4, 5, 6}, TDateTime::EncodeDate(2025, 1, 18), false}, // Saturday
        {{}, TDateTime::EncodeDate(2025, 1, 13), false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.jour.ToDate().toString().toStdString());
        EXPECT_EQ(SortieCouvreJour(c.types, c.jour), c.couvert);
    }
}

// Five pupils cover the cases: P(0) leaves with a permission for that day, P(1) with one for
// another day, P(2) with none, and P(3) and P(4) go out at midday, with and without a return.
TEST_F(ElevesSortis, ExitsListFiltersRegularExitsAndShowsMailDates)
{
    Permission(P(0), 901, 6); // Wednesday: regular
    Permission(P(1), 902, 2); // Monday only: exceptional on a Wednesday
    {
        // This register lives in its own block. The checks use a second one, created after it is
        // gone, so they rest on what was stored and not on values left in the writing object.
        TEntreeSortie reg(8, mercredi);
        reg.SetHeureSortie(P(0), mercredi, At(11, 5));
        reg.SetHeureSortie(P(1), mercredi, At(14, 30));
        reg.SetHeureSortie(P(2), mercredi, At(9, 45));
        QStringList tmp;
        reg.ListSorties(tmp);
        reg.SetDateMail(P(2), Day(2025, 1, 16));
        reg.SetMidiSortie(P(3), mercredi, At(12, 10));
        reg.SetMidiEntree(P(3), mercredi, At(13, 20));
        reg.SetMidiSortie(P(4), mercredi, At(12, 0));
    }
    // Loaded after the permissions are inserted, so that the pupils can be read with them.
    const std::unique_ptr<TEcole> ecole = LoadYear();
    TEntreeSortie reg(8, mercredi);

    // The last argument keeps exceptional exits only: false gives P(0), P(1) and P(2), true drops
    // P(0).
    QList<TLigneEleveSorti> toutes = LignesSorties(ecole.get(), reg, false);
    QList<TLigneEleveSorti> except = LignesSorties(ecole.get(), reg, true);
    // Looks a row up by pupil, so the test does not depend on row order. The pointer leads into
    // the list passed in and stays valid only while that list lives unchanged; nullptr means no
    // row.
    auto trouve = [](const QList<TLigneEleveSorti> &l, int id) -> const TLigneEleveSorti * {
        for (const TLigneEleveSorti &x : l)
            if (x.eleveId == id)
                return &x;
        return nullptr;
    };
    // Three rows and not five: the midday exits of P(3) and P(4) must stay out of this list.
    ASSERT_EQ(toutes.size(), 3);
    ASSERT_EQ(except.size(), 2);
    EXPECT_EQ(trouve(except, P(0)), nullptr) << "a regular exit is not exceptional";
    // P(2) has no permission at all and counts as exceptional, just like P(1) whose permission is
    // for Monday. An empty mail date means that no date was set for that pupil.
    const struct
    {
        int eleve;
        QString heure;
        bool reguliere;
        QString dateMail;
    } cas[] = {
        {P(0), "11:05", true, {}},
        {P(1), "14:30", false, {}},
        {P(2), "09:45", false, FormatDateShort(Day(2025, 1, 16))},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.eleve));
        const TLigneEleveSorti *l = trouve(toutes, c.eleve);
        ASSERT_NE(l, nullptr);
        TEleve *e = ecole->GetEleveById(c.eleve);
        EXPECT_EQ(l->nom, e->GetNomPrenom());
        EXPECT_EQ(l->classe, e->Classe->GetLibelle());
        EXPECT_EQ(l->heure, c.heure);
        EXPECT_EQ(l->reguliere, c.reguliere);
        EXPECT_EQ(l->dateMail, c.dateMail);
    }

    const QList<TLigneEleveSorti> midi = LignesMidi(ecole.get(), reg);
    ASSERT_EQ(midi.size(), 2);
    const TLigneEleveSorti *avecRetour = trouve(midi, P(3));
    const TLigneEleveSorti *sansRetour = trouve(midi, P(4));
    // Both pointers are checked before use, since a missing row would otherwise be dereferenced as
    // null.
    ASSERT_TRUE(avecRetour && sansRetour);
    EXPECT_EQ(avecRetour->heure, QStringLiteral("12:10"));
    EXPECT_EQ(avecRetour->heureEntree, QStringLiteral("13:20"));
    EXPECT_EQ(sansRetour->heure, QStringLiteral("12:00"));
    EXPECT_TRUE(sansRetour->heureEntree.isEmpty());
}

// Follows one sorter through a series of clicks. The starting rows are neither in class order nor
// in name order, so the first check cannot pass without a sort.
TEST(TriSortis, HeadersToggleAndTheStartOrderReadsByClassThenName)
{
    const QList<TLigneEleveSorti> depart = {
        Ligne("DUPONT Léa", "2A", "10:00"), Ligne("ADAM Marc", "1B", "11:30"),
        Ligne("BRUN Zoé", "2A", "09:15"), Ligne("ÉLIE Paul", "1B", "08:00")};
    QList<TLigneEleveSorti> l = depart;
    TTriSortis tri;
    tri.OrdreInitial(l);
    EXPECT_EQ(Noms(l), (QStringList{"ADAM Marc", "ÉLIE Paul", "BRUN Zoé", "DUPONT Léa"}));
    EXPECT_FALSE(tri.Descendant());

    // The steps build on each other: the list and the sorter keep their state from one click to
    // the next, so a case cannot be moved or removed alone. In this sequence the first click on a
    // sorting header gives descending order and the next click on it ascending. Class descending
    // puts 2A before 1B but keeps names ascending inside a class: BRUN, DUPONT, then ADAM, ÉLIE.
    const struct
    {
        int colonne;
        QStringList attendu;
    } clics[] = {
        {1, {"BRUN Zoé", "DUPONT Léa", "ADAM Marc", "ÉLIE Paul"}}, // another header: class descending
        {1, {"ADAM Marc", "ÉLIE Paul", "BRUN Zoé", "DUPONT Léa"}}, // again: ascending
        {2, {"ADAM Marc", "DUPONT Léa", "BRUN Zoé", "ÉLIE Paul"}}, // exit time descending
        {3, {"ADAM Marc", "DUPONT Léa", "BRUN Zoé", "ÉLIE Paul"}}, // does not sort
        {0, {"ÉLIE Paul", "DUPONT Léa", "BRUN Zoé", "ADAM Marc"}}, // locale order: É after D
        {0, {"ADAM Marc", "BRUN Zoé", "DUPONT Léa", "ÉLIE Paul"}},
    };
    for (const auto &c : clics) {
        SCOPED_TRACE(c.attendu.join(',').toStdString());
        tri.Clic(l, c.colonne);
        EXPECT_EQ(Noms(l), c.attendu);
    }
}

// Builds the letter twice with the same data, so the regular flag alone explains any difference.
TEST(LettreSortie, ThePermissionSentenceOnlyForARegularExit)
{
    const TDateTime jour = TDateTime::EncodeDate(2025, 1, 15);
    EXPECT_EQ(SujetLettreSortie(jour), QStringLiteral("Sortie anticipée de ce 15 janvier 2025"));
    const QString phrase = QStringLiteral(
        "et ce, suite à l'autorisation de sortie que vous lui avez accordée en début d'année.");
    for (const bool reguliere : {true, false}) {
        SCOPED_TRACE(reguliere ? "regular" : "exceptional");
        const QStringList l = LignesLettreSortie("Léa", "DUPONT", "2A", jour, "10:05", reguliere);
        EXPECT_EQ(l.first(), QStringLiteral("SORTIE ANTICIPÉE"));
        EXPECT_EQ(l.at(4), QStringLiteral("Concerne : Léa DUPONT, 2A"));
        EXPECT_TRUE(l.contains(QStringLiteral("Nous vous informons que votre enfant a quitté notre "
                                              "établissement ce mercredi 15 janvier à 10:05")));
        EXPECT_EQ(l.contains(phrase), reguliere);
        EXPECT_EQ(l.last(), QStringLiteral("L'équipe éducative"));
        // A regular exit adds two entries to the letter, the permission sentence being one of
        // them, hence 16 against 14.
        EXPECT_EQ(l.size(), reguliere ? 16 : 14);
    }
}

// One contact yields zero, one or two recipients, in contact order, the first address before the
// second.
TEST(DestinatairesSortie, SecondResponsibleOnlyWhenFlaggedAndNotBlank)
{
    using D = TDestinataireSortie;
    // Fields are pupil id, first address, flag and second address. Contact 4 shows that an empty
    // first address also cuts off a flagged second one, and contact 5 that the flag must equal 1,
    // not just differ from zero. The five contacts give 2 + 1 + 1 + 0 + 1 = 5 recipients.
    const QList<TContactSortie> contacts = {
        {1, "a@x.be", 1, " b@x.be "}, // both, second trimmed
        {2, "c@x.be", 0, "d@x.be"},   // flag off
        {3, "e@x.be", 1, "   "},      // blank second
        {4, "", 1, "f@x.be"},         // no address: nobody
        {5, "g@x.be", 2, "h@x.be"},   // flag other than 1
    };
    const QList<D> d = DestinatairesSortie(contacts);
    const QList<D> attendu = {{1, "a@x.be", false},
                              {1, "b@x.be", true},
                              {2, "c@x.be", false},
                              {3, "e@x.be", false},
                              {5, "g@x.be", false}};
    // Stops here on a size mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(d.size(), attendu.size());
    for (int i = 0; i < d.size(); ++i) {
        SCOPED_TRACE(std::to_string(i));
        EXPECT_EQ(d[i].eleveId, attendu[i].eleveId);
        EXPECT_EQ(d[i].adresse, attendu[i].adresse);
        EXPECT_EQ(d[i].secondResponsable, attendu[i].secondResponsable);
    }
}
