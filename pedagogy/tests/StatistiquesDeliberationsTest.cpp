// The deliberation statistics without their window: the school year's
// figures (TEcole::GetElevesDeliberation) read again at every query, the
// range bounds and the failures, both criteria, the stops and refusals of
// the criteria, the pupils never listed, the subtitle and the sort.

#include "pedagogy/StatistiquesDeliberations.h"

#include "pedagogy/tests/FixtureBulletinClasse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace FixtureBc;
namespace sdt = StatistiquesDeliberations;

namespace {

// Every graded mark of the year at 15 (75 %), the nursery and primary
// pupils and those who left at 5 (25 %), and six present secondary pupils
// at 50, 45 (two failures), 100, nothing, 60 and 9,5 %.
class Deliberations : public ::testing::Test
{
protected:
    // Marks are laid down from general to particular, each step overwriting part of the one
    // before: the whole school, then one class model, then the pupils who left, then six chosen
    // pupils. Changing the order would wipe out the special cases. The school used by the tests is
    // opened at the end.
    Deliberations()
    {
        PrepareEcoleBc(env, school);
        // A fixed date in June 2025 makes the results independent of the day the tests run; the
        // destructor undoes it.
        Clock::SetFixed(JourBc(2025, 6, 25));
        // Marks count out of 20, so 15 gives 75 %. Only periods 1 and 2 are filled.
        ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '15' WHERE PERIODE_NUM IN (1, 2)"));
        ExecSql(
            QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '5' WHERE PERIODE_NUM IN (1, 2) AND "
                           "BULLETINID IN (SELECT BULLETINID FROM BULLETIN_ELEVE WHERE BULLETINCLASSEID IN "
                           "(SELECT BULLETINCLASSEID FROM BULLETIN_CLASSE WHERE MODELEID = 520))"));
        // At 25 % these pupils would fall into the range from 0 to 50 if figures alone decided.
        // Their absence from the results therefore shows that they were left out for having gone.
        for (int id : school.leftIds)
            CotesPartoutBc(id, QStringLiteral("5"));
        // A first school object, used to sort the pupils into groups before their individual marks
        // are written.
        TEcole e(QStringLiteral("0"), kAnneeBc, QString(), false, TDateTime(), std::nullopt, false);
        for (int c = 0; c < e.NbClasses(); ++c)
            for (int i = 0; i < e.GetClasse(c)->NbEleves(); ++i) {
                TEleve *x = e.GetClasse(c)->GetEleve(i);
                // Pupils who left go into neither list; those present are split into secondary on
                // one side and nursery or primary on the other.
                if (!x->FlgSortie && !x->IsClasseFondamental())
                    secondaires << x->ELEVE_ID;
                else if (!x->FlgSortie)
                    fondamentaux << x->ELEVE_ID;
            }
        // Six pupils get special marks and at least two must stay at 75 %. A constructor can't use
        // ASSERT, so it returns early with the ids at 0 and ecole null; p9 is assigned last, which
        // is why tests check it before using ecole.
        if (secondaires.size() < 8)
            return;
        p50 = secondaires.at(0);
        p45 = secondaires.at(1);
        p100 = secondaires.at(2);
        p0 = secondaires.at(3);
        p60 = secondaires.at(4);
        p9 = secondaires.at(5);
        CotesPartoutBc(p50, QStringLiteral("10"));
        // Thirteen everywhere, then 5 in two subjects for both periods. With four subjects, a
        // period gives 5 + 5 + 13 + 13 = 36 out of 80, that is 45 %, with two failures.
        CotesPartoutBc(p45, QStringLiteral("13"));
        for (int p = 1; p <= 2; ++p)
            for (int k = 0; k < 2; ++k)
                CoteBc(p45, p, k, QStringLiteral("5"));
        CotesPartoutBc(p100, QStringLiteral("20"));
        // Empty marks, not zeros: the pupil ends at 0 % with no failure.
        CotesPartoutBc(p0, QString());
        CotesPartoutBc(p60, QStringLiteral("12"));
        // Marks are stored as text with a decimal comma: 1,9 out of 20 makes 9,5 %, a figure that
        // isn't a whole number.
        CotesPartoutBc(p9, QStringLiteral("1,9"));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeBc, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    // The school goes first, while the clock is still fixed. The database in env is a member and
    // is destroyed after this body, so it outlives the school.
    ~Deliberations() override
    {
        ecole.reset();
        Clock::Reset();
    }

    // Bounds are passed as text, as they would be typed, so that empty and malformed values can be
    // tested too. The failures criterion stays off.
    static sdt::TCriteres Pourcentage(const QString &debut, const QString &fin)
    {
        sdt::TCriteres c;
        c.Pourcentage = true;
        c.Debut = debut;
        c.Fin = fin;
        return c;
    }
    static sdt::TCriteres Echecs(const QString &nombre)
    {
        sdt::TCriteres c;
        c.Echecs = true;
        c.NombreEchecs = nombre;
        return c;
    }

    // For queries expected to succeed; any other outcome is reported as a failure here, and the
    // test goes on with the list it got.
    QList<sdt::TLigne> Lignes(const sdt::TCriteres &c)
    {
        QList<sdt::TLigne> lignes;
        EXPECT_EQ(sdt::Execute(*ecole, c, lignes), sdt::TIssue::Liste);
        return lignes;
    }
    // Sorted, so that comparisons look at which pupils are listed and not at their order.
    static QList<int> Ids(const QList<sdt::TLigne> &lignes)
    {
        QList<int> ids;
        for (const sdt::TLigne &l : lignes)
            ids << l.Eleve->ELEVE_ID;
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static QList<int> Tries(QList<int> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The pointer leads into the list given, so a caller who reads the line must keep that list in
    // a variable. A temporary will do for a plain test against null.
    const sdt::TLigne *LigneDe(const QList<sdt::TLigne> &lignes, int id) const
    {
        for (const sdt::TLigne &l : lignes)
            if (l.Eleve->ELEVE_ID == id)
                return &l;
        return nullptr;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QList<int> secondaires, fondamentaux;
    int p50 = 0, p45 = 0, p100 = 0, p0 = 0, p60 = 0, p9 = 0;
};

// A pupil is listed when lower bound <= percentage < upper bound, so two adjoining ranges don't
// list the same pupil twice. Pupils at 0 % stay out even when the lower bound is 0.
TEST_F(Deliberations, RangeBoundsTheLowerIncludedTheUpperExcluded)
{
    ASSERT_NE(p9, 0);
    // From 0 to 50 keeps 45 and 9,5. It leaves out 50, which equals the upper bound, and the pupil
    // at 0 %.
    const QList<sdt::TLigne> defaut = Lignes(Pourcentage(QStringLiteral("0"), QStringLiteral("50")));
    EXPECT_EQ(Ids(defaut), Tries({p45, p9}));
    const sdt::TLigne *l = LigneDe(defaut, p45);
    ASSERT_NE(l, nullptr);
    TEleve *e = ecole->GetEleveById(p45);
    EXPECT_EQ(l->Nom, e->GetNomPrenom());
    EXPECT_EQ(l->Classe, e->Classe->GetLibelle());
    EXPECT_EQ(l->Pourcentage, QStringLiteral("45 %"));
    EXPECT_EQ(l->Echecs, QStringLiteral("2"));
    EXPECT_EQ(LigneDe(defaut, p9)->Pourcentage, QStringLiteral("9,5 %"));
    // With 1,9 everywhere each of the four subjects is a failure.
    EXPECT_EQ(LigneDe(defaut, p9)->Echecs, QStringLiteral("4"));
    // The pupil at 50 moves into this range, and the one at 60 waits for the next.
    EXPECT_EQ(Ids(Lignes(Pourcentage(QStringLiteral("50"), QStringLiteral("60")))), QList<int>{p50});
    EXPECT_EQ(Ids(Lignes(Pourcentage(QStringLiteral("60"), QStringLiteral("61")))), QList<int>{p60});
    // 100 is never below the upper bound; 0 is never listed.
    EXPECT_TRUE(Lignes(Pourcentage(QStringLiteral("76"), QStringLiteral("100"))).isEmpty());
    EXPECT_TRUE(Lignes(Pourcentage(QStringLiteral("0"), QStringLiteral("1"))).isEmpty());

    // The cached line of each present secondary pupil: "P;F".
    QList<QPair<QString, TEleve *>> resultat;
    // Called directly, with no progress callback. An upper bound of 101 lets 100 % in and -1
    // switches the failures criterion off, so the one secondary pupil missing is the one at 0 %.
    EXPECT_EQ(ecole->GetElevesDeliberation({}, resultat, 0, 101, -1), int(secondaires.size()) - 1);
    // The cache is filled before the filter applies: it holds the pupil at 0 % too, one entry more
    // than the result.
    EXPECT_EQ(ecole->ResultatsDeliberation.size(), secondaires.size());
    for (const auto &[ligne, eleve] : ecole->ResultatsDeliberation)
        if (eleve->ELEVE_ID == p45)
            EXPECT_EQ(ligne, QStringLiteral("45;2"));
        else if (eleve->ELEVE_ID == p0)
            EXPECT_EQ(ligne, QStringLiteral("0;0"));
}

// The failures number is a minimum, and with both boxes on a pupil has to meet both criteria.
TEST_F(Deliberations, FailuresAloneAndBothCriteria)
{
    ASSERT_NE(p9, 0);
    // Failures alone: 0 to 100, so neither 100 % nor 0 %.
    const QList<sdt::TLigne> tous = Lignes(Echecs(QStringLiteral("0")));
    EXPECT_EQ(tous.size(), secondaires.size() - 2);
    EXPECT_EQ(LigneDe(tous, p100), nullptr);
    EXPECT_EQ(LigneDe(tous, p0), nullptr);
    // An empty number: the failures are not looked at.
    EXPECT_EQ(Ids(Lignes(Echecs(QString()))), Ids(tous));
    // 45 % comes with two failures and 9,5 % with four. The pupil with 10 out of 20 everywhere is
    // absent, so exactly half marks is not a failure.
    EXPECT_EQ(Ids(Lignes(Echecs(QStringLiteral("2")))), Tries({p45, p9}));
    EXPECT_EQ(Ids(Lignes(Echecs(QStringLiteral("3")))), QList<int>{p9});
    EXPECT_TRUE(Lignes(Echecs(QStringLiteral("5"))).isEmpty());

    sdt::TCriteres deux = Pourcentage(QStringLiteral("0"), QStringLiteral("50"));
    deux.Echecs = true;
    deux.NombreEchecs = QStringLiteral("3");
    // Both pupils are under 50 %, but two failures are too few for a minimum of three.
    EXPECT_EQ(Ids(Lignes(deux)), QList<int>{p9});
    // Raising the lower bound to 10 removes the pupil at 9,5 %, and the one at 45 % still lacks a
    // failure, so nobody meets both.
    deux.Debut = QStringLiteral("10");
    EXPECT_TRUE(Lignes(deux).isEmpty());

    // Neither box: an empty result.
    sdt::TCriteres aucun;
    // Filled beforehand, so the empty list below shows that the query clears earlier lines instead
    // of returning early.
    QList<sdt::TLigne> lignes = tous;
    EXPECT_EQ(sdt::Execute(*ecole, aucun, lignes), sdt::TIssue::Liste);
    EXPECT_TRUE(lignes.isEmpty());
}

// Uses the widest query of the criteria, at least 0 failures. Both groups stand at 25 %, inside
// its range, so their figures would let them in.
TEST_F(Deliberations, PupilsWhoLeftAndFundamentalPupilsAreNeverListed)
{
    ASSERT_FALSE(school.leftIds.isEmpty());
    ASSERT_FALSE(fondamentaux.isEmpty());
    const QList<int> listes = Ids(Lignes(Echecs(QStringLiteral("0"))));
    for (int id : school.leftIds)
        EXPECT_FALSE(listes.contains(id)) << id;
    for (int id : fondamentaux)
        EXPECT_FALSE(listes.contains(id)) << id;
}

// The mark is changed after the school was opened and after a first query. The same ecole object
// must still see it, so neither its loaded data nor the cached lines may serve for the next query.
TEST_F(Deliberations, AMarkChangedCountsAtTheNextQuery)
{
    ASSERT_NE(p60, 0);
    EXPECT_EQ(LigneDe(Lignes(Pourcentage(QStringLiteral("0"), QStringLiteral("50"))), p60), nullptr);
    CotesPartoutBc(p60, QStringLiteral("9"));
    const QList<sdt::TLigne> apres = Lignes(Pourcentage(QStringLiteral("0"), QStringLiteral("50")));
    const sdt::TLigne *l = LigneDe(apres, p60);
    ASSERT_NE(l, nullptr);
    // 9 out of 20 is 45 % and falls below half in each of the four subjects, hence four failures.
    EXPECT_EQ(l->Pourcentage, QStringLiteral("45 %"));
    EXPECT_EQ(l->Echecs, QStringLiteral("4"));
}

// Two ways to turn a query down: an empty or blank bound gives the outcome Arret, while a value
// that isn't a whole number from 0 to 100 throws. In both cases the lines of the previous query
// must survive.
TEST_F(Deliberations, AnEmptyFieldStopsABadValueIsRefused)
{
    ASSERT_NE(p9, 0);
    const QList<sdt::TLigne> avant = Lignes(Pourcentage(QStringLiteral("0"), QStringLiteral("50")));
    for (const auto &[debut, fin] : {std::pair{"", "50"}, std::pair{"0", " "}}) {
        QList<sdt::TLigne> lignes = avant;
        EXPECT_EQ(sdt::Execute(*ecole, Pourcentage(QString::fromUtf8(debut), QString::fromUtf8(fin)), lignes),
                  sdt::TIssue::Arret);
        EXPECT_EQ(Ids(lignes), Ids(avant));
    }
    // Two values are out of range; the others are forms a lenient number parser might take, such
    // as an exponent, a plus sign or a decimal comma.
    for (const char *mauvais : {"abc", "101", "-1", "4,5", "1e2", "+5"}) {
        SCOPED_TRACE(mauvais);
        const QString texte = QString::fromUtf8(mauvais);
        // The same text is tried as lower bound, upper bound and number of failures, since all
        // three follow one rule.
        for (const sdt::TCriteres &c : {Pourcentage(texte, QStringLiteral("50")),
                                        Pourcentage(QStringLiteral("0"), texte), Echecs(texte)}) {
            QList<sdt::TLigne> lignes = avant;
            // A try block rather than EXPECT_THROW, because the message is checked too: it must
            // quote the text typed and state the rule.
            try {
                sdt::Execute(*ecole, c, lignes);
                ADD_FAILURE() << "accepted";
            } catch (const sdt::ECritereInvalide &e) {
                EXPECT_TRUE(e.Message().contains(texte)) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(QStringLiteral("nombre entier de 0 à 100")));
            }
            // The exception must come before the list is touched, or the earlier lines would be
            // lost with it.
            EXPECT_EQ(Ids(lignes), Ids(avant));
        }
    }
    // The bounds themselves are accepted.
    EXPECT_EQ(Ids(Lignes(Pourcentage(QStringLiteral("0"), QStringLiteral("100")))).size(),
              secondaires.size() - 2);
}

// The callback runs once for each pupil walked, numbered from 1 without gaps, whether or not the
// pupil ends up in the result. The total it receives counts present pupils, so the number can pass
// the total before the walk ends; a progress display has to allow for that.
TEST_F(Deliberations, ProgressCountsEveryPupilAgainstThePresentOnes)
{
    int dernier = 0;
    int total = -1;
    int appels = 0;
    QList<QPair<QString, TEleve *>> resultat;
    ecole->GetElevesDeliberation(
        [&](int numero, int presents, const QString &nom) {
            EXPECT_EQ(numero, dernier + 1);
            EXPECT_FALSE(nom.isEmpty());
            dernier = numero;
            total = presents;
            ++appels;
        },
        resultat, 0, 50, -1);
    // Counted class by class, pupils who left included, to match the calls.
    int tous = 0;
    for (int c = 0; c < ecole->NbClasses(); ++c)
        tous += ecole->GetClasse(c)->NbEleves();
    EXPECT_EQ(appels, tous);
    EXPECT_EQ(total, ecole->NbElevesPresents);
    EXPECT_GT(tous, ecole->NbElevesPresents); // the pupils who left are walked too
}

// These functions work from criteria and numbers alone, so the test needs neither the fixture nor
// a database.
TEST(DeliberationsTextes, SubtitleAndResultVariants)
{
    struct Cas
    {
        bool pourcentage;
        const char *debut, *fin;
        bool echecs;
        const char *attendu;
    };
    // A lower bound of 0 is left out of the sentence, and the bounds are ignored when the
    // percentage box is off. The closing full stop appears with the failures part and not with the
    // percentage part alone.
    const Cas cas[] = {
        {true, "0", "50", false,
         "Liste des élèves ayant un pourcentage annuel inférieur à 50% sur l'ensemble des cours"},
        {true, "40", "50", false,
         "Liste des élèves ayant un pourcentage annuel supérieur ou égal à 40% et inférieur à 50% sur "
         "l'ensemble des "
         "cours"},
        {false, "0", "50", true, "Liste des élèves ayant un nombre d'échec supérieur ou égal à 3."},
        {true, "0", "50", true,
         "Liste des élèves ayant un pourcentage annuel inférieur à 50% sur l'ensemble des cours et un nombre "
         "d'échec "
         "supérieur ou égal à 3."},
        {false, "0", "50", false, "Liste des élèves"},
    };
    for (const Cas &c : cas) {
        sdt::TCriteres k;
        k.Pourcentage = c.pourcentage;
        k.Debut = QString::fromUtf8(c.debut);
        k.Fin = QString::fromUtf8(c.fin);
        k.Echecs = c.echecs;
        k.NombreEchecs = QStringLiteral("3");
        EXPECT_EQ(sdt::SousTitre(k), QString::fromUtf8(c.attendu));
    }
    // Zero has its own wording, one takes the singular and larger numbers the plural.
    EXPECT_EQ(sdt::LibelleResultat(0), QStringLiteral("Résultat : aucun élève concerné"));
    EXPECT_EQ(sdt::LibelleResultat(1), QStringLiteral("Résultat : 1 élève concerné"));
    EXPECT_EQ(sdt::LibelleResultat(12), QStringLiteral("Résultat : 12 élèves concernés"));
}

// Columns are numbered as shown: 0 for the name, 2 for the percentage, 3 for the failures. The
// pupil pointer is null in these lines, so the sort has to work from the texts and must not follow
// it.
TEST(DeliberationsTextes, SortComparesTheTextsShown)
{
    QList<sdt::TLigne> lignes;
    for (const auto &[nom, pourcentage, echecs] :
         {std::tuple{"DURANT Léa", "75 %", "0"}, std::tuple{"ADAM Marc", "9,5 %", "4"},
          std::tuple{"ÉVRARD Zoé", "45 %", "2"}, std::tuple{"BODART Jean", "100 %", "10"}})
        lignes << sdt::TLigne{nullptr, QString::fromUtf8(nom), QStringLiteral("1G A"),
                              QString::fromUtf8(pourcentage), QString::fromUtf8(echecs)};
    // Reads lignes by reference, so it shows the order after the latest sort. Any column other
    // than 0 and 2 gives the failures.
    auto colonne = [&](int c) -> QStringList {
        QStringList t;
        for (const sdt::TLigne &l : lignes)
            t << (c == 0 ? l.Nom : c == 2 ? l.Pourcentage : l.Echecs);
        return t;
    };
    sdt::TrieLignes(lignes, 0);
    EXPECT_EQ(colonne(0), (QStringList{QStringLiteral("ADAM Marc"), QStringLiteral("BODART Jean"),
                                       QStringLiteral("DURANT Léa"), QStringLiteral("ÉVRARD Zoé")}));
    sdt::TrieLignes(lignes, 2); // as texts: "100 %" first, "9,5 %" last
    EXPECT_EQ(colonne(2), (QStringList{QStringLiteral("100 %"), QStringLiteral("45 %"),
                                       QStringLiteral("75 %"), QStringLiteral("9,5 %")}));
    // Text order again: "10" comes before "2" because the first characters decide.
    sdt::TrieLignes(lignes, 3);
    EXPECT_EQ(colonne(3), (QStringList{QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("2"),
                                       QStringLiteral("4")}));
}

} // namespace
