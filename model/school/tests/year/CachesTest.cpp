/*
 * Checks how a loaded year creates, keeps and frees its cached collections. Some tests call the
 * real getters, change rows behind the cache and compare what is read before and after a release.
 * Others fill the slots with probes that log their number in a shared journal when destroyed,
 * which shows what a release frees and in which order. The remaining tests follow pointers between
 * collections, such as class subjects to competences or groups to class subjects, because a
 * release must not leave one collection pointing into another that is gone. The year is loaded by
 * the fixture before each test body runs.
 */
#include "model/school/tests/year/YearFixture.h"

#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Class_Classe2.h"
#include "model/school/Class_Communes.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_Grille.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Class_ListeEcole.h"
#include "model/school/Class_MatieresModules.h"
#include "model/school/Class_Organisme.h"
#include "model/school/Class_Pays.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_ProfesseursEffectifs.h"
#include "model/school/Class_SousClasse.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/student/Class_DocDiscipline.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "model/student/Class_InfosElevesAnnees.h"
#include "model/student/Class_Parents.h"
#include "model/student/Class_Sorties.h"

#include <functional>
#include <vector>

namespace {

// A stand-in for a collection of a later library: it writes down when it is
// freed.
struct Sonde
{
    // The probe keeps a bare pointer and writes through it in its destructor, so the journal has
    // to outlive each probe made on it.
    Sonde(std::vector<int> *journal, int id) : journal(journal), id(id) {}
    ~Sonde() { journal->push_back(id); }
    std::vector<int> *journal;
    int id;
};

// The same number serves as the probe's id and as a loop index: the loops below run from 0 to
// Id(TCacheEcole::Count) - 1 and cast back, so they need the enumerators to be contiguous from 0
// with Count last.
int Id(TCacheEcole c)
{
    return static_cast<int>(c);
}

class YearCaches : public YearDb
{
protected:
    // The schema function goes to the base class, which is fully built before this body runs; only
    // then can the year be loaded from its database.
    YearCaches() : YearDb({60, 0, kYear}, &RegisterEvaluationSchema) { ecole = Load(); }

    // The probe carries the number of its own slot, so a journal entry tells directly which slot
    // was freed. A slot filled this way does not hold the real collection, so the tests that use
    // it go on to release or destroy, never to call that slot's getter.
    void Remplit(TCacheEcole c) { ecole->Cache(c).Put(std::make_unique<Sonde>(&journal, Id(c))); }

    // Before the year, which writes into it when it is freed.
    std::vector<int> journal;
    std::unique_ptr<TEcole> ecole;
};

} // namespace

// Each row pairs a getter with a direct look at what it fills. For a row to pass, the field is
// empty at first, the first call fills it, and the second call returns the same object instead of
// building another.
TEST_F(YearCaches, EachCachedCollectionIsCreatedOnceOnFirstUse)
{
    using Lit = std::function<const void *(TEcole &)>;
    struct Case
    {
        const char *what;
        // Unlike field, this may create the collection. Both return an untyped address, which lets
        // one table hold collections of unrelated types.
        Lit get;
        Lit field;
    };
    // The order of the rows matters, because each one expects its own field to be empty when its
    // turn comes. A collection built over another must come after it: the professeurs effectifs
    // point at Matieres, so an earlier place in the table could fill Matieres before its own row
    // was checked. The staff types are looked up through their slot and the others through a
    // member of the year.
    const Case cases[] = {
        {"matieres", [](TEcole &e) { return e.GetMatieres(); }, [](TEcole &e) { return e.Matieres.get(); }},
        {"conges", [](TEcole &e) { return e.GetConges(); }, [](TEcole &e) { return e.Conges.get(); }},
        {"sorties", [](TEcole &e) { return e.GetLibSorties(); },
         [](TEcole &e) { return e.LibSorties.get(); }},
        {"pays", [](TEcole &e) { return e.GetListePays(); }, [](TEcole &e) { return e.ListePays.get(); }},
        {"communes", [](TEcole &e) { return e.GetListeCommunes(); },
         [](TEcole &e) { return e.ListeCommunes.get(); }},
        {"parents", [](TEcole &e) { return e.GetParents(); }, [](TEcole &e) { return e.Parents.get(); }},
        {"parents eleves", [](TEcole &e) { return e.GetParentsEleves(); },
         [](TEcole &e) { return e.ParentsEleves.get(); }},
        {"ecoles", [](TEcole &e) { return e.GetListeEcole(); }, [](TEcole &e) { return e.ListeEcole.get(); }},
        {"organismes", [](TEcole &e) { return e.GetOrganismes(); },
         [](TEcole &e) { return e.Organismes.get(); }},
        {"infos annee", [](TEcole &e) { return e.GetInfosElevesAnnees(); },
         [](TEcole &e) { return e.InfosElevesAnnees.get(); }},
        {"competences", [](TEcole &e) { return e.GetCompetences(); },
         [](TEcole &e) { return e.Competences.get(); }},
        {"competences PIA", [](TEcole &e) { return e.GetCompetencesPIA(); },
         [](TEcole &e) { return e.CompetencesPIA.get(); }},
        {"documents discipline", [](TEcole &e) { return e.GetDocDiscipline(); },
         [](TEcole &e) { return e.DocDiscipline.get(); }},
        {"modules", [](TEcole &e) { return e.GetMatieresModules(); },
         [](TEcole &e) { return e.MatieresModules.get(); }},
        {"classes2", [](TEcole &e) { return e.GetClasses2(); }, [](TEcole &e) { return e.Classes2.get(); }},
        {"grilles", [](TEcole &e) { return e.GetAllNewGrilles(); },
         [](TEcole &e) { return e.AllNewGrilles.get(); }},
        {"garderies", [](TEcole &e) { return e.GetGarderies(); },
         [](TEcole &e) { return e.Garderies.get(); }},
        {"personnels", [](TEcole &e) { return e.GetPersonnels(); },
         [](TEcole &e) { return e.Personnels.get(); }},
        {"types de personnel", [](TEcole &e) { return e.GetPersonnelsTypes(); },
         [](TEcole &e) { return e.Cache(TCacheEcole::PersonnelsTypes).Get<TPersonnelsTypes>(); }},
        {"professeurs effectifs", [](TEcole &e) { return e.GetProfesseursEffectifs(); },
         [](TEcole &e) { return e.ProfesseursEffectifs.get(); }},
        {"ecole precedente", [](TEcole &e) { return e.GetEcolePrecedente(); },
         [](TEcole &e) { return e.EcolePrecedente.get(); }},
        {"ecole avant precedente", [](TEcole &e) { return e.GetEcoleAvantPrecedente(); },
         [](TEcole &e) { return e.EcoleAvantPrecedente.get(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // This look has to come before the getter is called, or it could not tell creation on
        // first use from creation at load.
        EXPECT_EQ(c.field(*ecole), nullptr);
        const void *first = c.get(*ecole);
        // Stops here on null, because a getter that created nothing would otherwise satisfy both
        // comparisons below with null equal to null.
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(c.field(*ecole), first);
        EXPECT_EQ(c.get(*ecole), first);
    }
    // The teachers are there from the start, for the sub-classes.
    ASSERT_NE(ecole->Professeurs, nullptr);
    EXPECT_EQ(ecole->GetProfesseurs(), ecole->Professeurs.get());
    // Built with the year they belong to.
    EXPECT_EQ(ecole->GetInfosElevesAnnees()->AnneeScolaire(), kYear);
    EXPECT_EQ(ecole->GetGarderies()->AnneeScolaire, kYear);
    // The effectifs refer to the year's own subject list, the very object the first row of the
    // table created, and not to a second list read for them.
    EXPECT_EQ(ecole->GetProfesseursEffectifs()->Matieres, ecole->Matieres.get());
}

TEST_F(YearCaches, AFailedCreationLeavesTheFieldEmptyAndIsTriedAgain)
{
    // With its table gone, reading the list fails inside the getter. The second call has to throw
    // as well: if the first had stored a half-built list before reading, the second would find it
    // and return it without an error.
    Exec(QStringLiteral("DROP TABLE TYPE_SORTIE"));
    EXPECT_THROW(ecole->GetLibSorties(), std::exception);
    EXPECT_EQ(ecole->LibSorties, nullptr);
    EXPECT_THROW(ecole->GetLibSorties(), std::exception);
    EXPECT_EQ(ecole->LibSorties, nullptr);
}

// Each case counts through the getter, adds a row directly in SQL and counts again. If 3 rows were
// there at first, the counts read are 3, 3 while cached, 4 after the release, and 4 again after
// two more releases.
TEST_F(YearCaches, ACacheShowsTheDatabaseAsItWasUntilItsRelease)
{
    struct Case
    {
        const char *what;
        const char *insert;
        // Counting goes through the getter, so it also fills the cache again when a release has
        // emptied it.
        std::function<int(TEcole &)> count;
        std::function<void(TEcole &)> release;
    };
    const Case cases[] = {
        {"conges",
         "INSERT INTO CONGES (CONGE_ID, DATE_DEBUT, DATE_FIN, LIBELLE) VALUES "
         "(9001, '2024-11-12 00:00:00', '2024-11-13 00:00:00', 'Journée pédagogique')",
         [](TEcole &e) { return e.GetConges()->Count(); }, [](TEcole &e) { e.ReleaseConges(); }},
        {"professeurs", "INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM) VALUES (9001, 'Neuf', 'Prof')",
         [](TEcole &e) { return e.GetProfesseurs()->Count(); }, [](TEcole &e) { e.ReleaseProfesseurs(); }},
        {"competences",
         "INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE) VALUES "
         "(9001, 'Lire', '1', 'Lire un texte', '.')",
         [](TEcole &e) { return e.GetCompetences()->Count(); }, [](TEcole &e) { e.ReleaseCompetences(); }},
        {"competences PIA",
         "INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE) VALUES "
         "(9001, 'Autonomie', '1', 'Ranger son cartable')",
         [](TEcole &e) { return e.GetCompetencesPIA()->Count(); }, [](TEcole &e) { e.ReleaseCompetences(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // This first count is what loads the cache. Taken after the insert, it would already
        // include the new row and the test would show nothing.
        const int before = c.count(*ecole);
        Exec(QString::fromUtf8(c.insert));
        EXPECT_EQ(c.count(*ecole), before);
        c.release(*ecole);
        EXPECT_EQ(c.count(*ecole), before + 1);
        // A release of nothing does nothing.
        c.release(*ecole);
        // The count above had filled the cache again, so the release just before this one freed a
        // collection and this one meets an empty cache.
        c.release(*ecole);
        EXPECT_EQ(c.count(*ecole), before + 1);
    }
}

namespace {

// A year whose grid 1G/1C has a class subject with a competence of each
// catalogue.
class YearCompetences : public YearCaches
{
protected:
    YearCompetences()
    {
        // The rows are inserted after the year was loaded by the base fixture. They are still seen
        // because the class subjects and both catalogues are read on their first use, which comes
        // later. Class subject 9001 is the one that both link tables refer to.
        Exec(QStringLiteral(
                 "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, POS, SEUIL, TYPE_MATIERE, "
                 "CODEETUDE, CODEGRILLE, ANNEESCOLAIRE) VALUES (9001, %1, 1, 50, '0', '1G', '1C', %2)")
                 .arg(school.subjectIds.first())
                 .arg(kYear));
        Exec(QStringLiteral(
            "INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE) VALUES "
            "(9001, 'Lire', '1', 'Lire un texte', '.')"));
        Exec(
            QStringLiteral("INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE) VALUES "
                           "(9002, 'Autonomie', '1', 'Ranger son cartable')"));
        // The ordinary link joins class subject 9001 to competence 9001, and the PIA link below
        // joins the same class subject to competence 9002. As 9002 exists in the PIA catalogue
        // only and 9001 in the ordinary one only, a lookup in the wrong catalogue finds nothing.
        Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                            "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (9001, 9001, 9001, 1)"));
        Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPET_PIA (MATIERES_CLASSES_COMPET_PIA_ID, "
                            "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (9002, 9002, 9001, 1)"));
        // The grid belongs to the year's Grilles and is only borrowed here. The lookup may give
        // null, so a test that depends on it asserts it first.
        grille = ecole->Grilles->GetGrille(QStringLiteral("1G"), QStringLiteral("1C"));
    }

    // The list with the year's catalogues, as its users hand them.
    TMatieresClasse *Ouvre(TMatieresClasse *liste)
    {
        // The list receives bare pointers to catalogues that the year owns. The getters create a
        // catalogue that is not there, so calling this again after a release connects the list to
        // the new ones.
        liste->Competences = ecole->GetCompetences();
        liste->CompetencesPIA = ecole->GetCompetencesPIA();
        return liste;
    }

    // Needs at least one class subject in the list. A missing competence gives an empty string, so
    // the comparison in the test fails with a readable message instead of dereferencing null. The
    // text expected in Libelle is the one stored in LIBELLE2, since the row has '.' in LIBELLE.
    static QString Libelle(TMatieresClasse &liste)
    {
        TCompetence *c = liste.GetItem(0)->GetCompetences()->GetCompetence(0);
        return c ? c->Libelle : QString();
    }
    static QString LibellePIA(TMatieresClasse &liste)
    {
        // Here the text comes from the LIBELLE column, the only text the inserted PIA row has
        // besides its family.
        TCompetencePIA *c = liste.GetItem(0)->GetCompetencesPIA()->GetCompetence(0);
        return c ? c->Libelle : QString();
    }

    TGrille *grille = nullptr;
};

} // namespace

// Three lists take part: the grid's, one kept in a class's cache, and a local one over a catalogue
// of its own. The release must cut the first two off from the catalogues it frees and leave the
// third as it is.
TEST_F(YearCompetences, ReleasingTheCompetencesLeavesNoClassSubjectOnTheFreedOnes)
{
    ASSERT_NE(grille, nullptr);
    TMatieresClasse *duGrille = Ouvre(grille->GetMatieresClasse());
    ASSERT_EQ(duGrille->Count(), 1);
    // A class's own list, and one that a window built over its own catalogue.
    TClasse *classe = ecole->GetClasseByKey(QStringLiteral("CENTRE1GA"));
    ASSERT_NE(classe, nullptr);
    // The class's slot takes ownership of the list, and the pointer that comes back is used only
    // to look at it afterwards.
    TMatieresClasse *deClasse =
        Ouvre(classe->Cache.Slot(TCacheClasse::MatieresClasse)
                  .Put(std::make_unique<TMatieresClasse>(QStringLiteral("1G"), QStringLiteral("1C"), kYear,
                                                         ecole->GetMatieres(), ecole->GetProfesseurs())));
    // Declared before the list that points to it, so that it is destroyed after that list.
    TCompetences propre;
    TMatieresClasse autre(QStringLiteral("1G"), QStringLiteral("1C"), kYear, ecole->GetMatieres(),
                          ecole->GetProfesseurs());
    autre.Competences = &propre;
    // Reading the labels makes the class subjects load their competences before the release.
    // Without these reads the later checks that the competences are absent could pass with nothing
    // having been dropped.
    for (TMatieresClasse *l : {duGrille, deClasse}) {
        EXPECT_EQ(Libelle(*l), QStringLiteral("Lire un texte"));
        EXPECT_EQ(LibellePIA(*l), QStringLiteral("Ranger son cartable"));
    }
    EXPECT_EQ(Libelle(autre), QStringLiteral("Lire un texte"));

    // One call frees both catalogues. The class subject lists themselves survive it, which is why
    // the pointers taken above are still used below.
    ecole->ReleaseCompetences();
    EXPECT_EQ(ecole->Competences, nullptr);
    EXPECT_EQ(ecole->CompetencesPIA, nullptr);
    for (TMatieresClasse *l : {duGrille, deClasse}) {
        EXPECT_EQ(l->Competences, nullptr);
        EXPECT_EQ(l->CompetencesPIA, nullptr);
        // Clearing the catalogue pointer of the list is not enough: its class subjects had already
        // loaded competences from that catalogue, and those have to go too.
        EXPECT_TRUE(l->GetItem(0)->CompetencesAbsentes());
        EXPECT_TRUE(l->GetItem(0)->CompetencesPIAAbsentes());
    }
    // Not built over the year's catalogue: untouched.
    EXPECT_EQ(autre.Competences, &propre);
    EXPECT_FALSE(autre.GetItem(0)->CompetencesAbsentes());

    // Handed the new catalogues, the lists read the competences as stored now.
    Exec(QStringLiteral("UPDATE COMPETENCES SET LIBELLE2 = 'Lire une consigne' WHERE COMPETENCE_ID = 9001"));
    Exec(QStringLiteral("UPDATE COMPETENCES_PIA SET LIBELLE = 'Planifier' WHERE COMPETENCE_PIA_ID = 9002"));
    for (TMatieresClasse *l : {duGrille, deClasse}) {
        // Needed before any label is read, because the release left both catalogue pointers of the
        // list null.
        Ouvre(l);
        EXPECT_EQ(Libelle(*l), QStringLiteral("Lire une consigne"));
        EXPECT_EQ(LibellePIA(*l), QStringLiteral("Planifier"));
    }
}

// Many objects hold pointers to teachers. After the release, the sub-classes must point into the
// new list, while the grids' class subjects and the class groups are simply dropped and read again
// when next asked for.
TEST_F(YearCompetences, ReleasingTheTeachersKeepsTheClassesOnLiveTeachers)
{
    TClasse *classe = ecole->GetClasseByKey(QStringLiteral("CENTRE1GA"));
    ASSERT_NE(classe, nullptr);
    const TProfesseur *titulaire = classe->GetTitulaire();
    ASSERT_NE(titulaire, nullptr);
    // Kept by value because the teacher object belongs to the list that is about to be freed.
    // After the release only this id can identify the teacher.
    const int titulaireId = titulaire->Id;
    // Pending changes of the year's sub-classes: one teacher stored, one new
    // one that has no row yet.
    classe->SetEducateur2(QStringLiteral("EDUC1"));
    TClasse *autre = ecole->GetClasseByKey(QStringLiteral("CENTRE1GB"));
    ASSERT_NE(autre, nullptr);
    // The year's list takes over this object when it is added. Nothing is ever stored for it, so
    // reading the teachers again cannot bring it back, and the co-teacher set from it is expected
    // to be null afterwards.
    auto *nouveau = new TProfesseur;
    nouveau->NOM = QStringLiteral("Sansligne");
    ecole->Professeurs->Add(nouveau);
    autre->SetCotitulaire(nouveau);
    // What holds teachers of the list: the grids' class subjects and the
    // class groups.
    ASSERT_NE(grille->GetMatieresClasse(), nullptr);
    // The call is made for its effect: it puts one entry in GroupesClasses, so the release has
    // something to empty.
    ecole->GetGroupeClasses(QStringLiteral("1G"), QStringLiteral("CENTRE"));
    ASSERT_EQ(ecole->GroupesClasses.size(), 1u);

    // The new name is written only to the database. Seeing it on the class afterwards shows that
    // the teacher was read again and not carried over from the old list.
    Exec(QStringLiteral("UPDATE PROFESSEUR SET NOM = 'Renommé' WHERE PROFESSEUR_ID = %1").arg(titulaireId));
    // From here on titulaire and nouveau must not be dereferenced, since the list that owned them
    // is gone.
    ecole->ReleaseProfesseurs();

    const TProfesseur *relu = classe->GetTitulaire();
    ASSERT_NE(relu, nullptr);
    EXPECT_EQ(relu->Id, titulaireId);
    EXPECT_EQ(relu->NOM, QStringLiteral("Renommé"));
    // Same id and name would not be enough: the class has to point at the very object in the new
    // list, not at a private copy.
    EXPECT_EQ(ecole->Professeurs->FindById(titulaireId), relu);
    EXPECT_EQ(ecole->SousClasses->Professeurs, ecole->Professeurs.get());
    EXPECT_EQ(autre->GetCotitulaire(), nullptr);
    // The code set through SetEducateur2 had not been saved, so releasing the teachers must not
    // throw away such pending changes of the sub-classes.
    EXPECT_EQ(classe->GetEducateur(), QStringLiteral("EDUC1"));
    EXPECT_TRUE(grille->Cache.IsEmpty(TCacheGrille::MatieresClasse));
    EXPECT_TRUE(ecole->GroupesClasses.empty());
    // Read again on their next use, over the new teachers.
    EXPECT_EQ(grille->GetMatieresClasse()->Professeurs, ecole->Professeurs.get());
}

// On a year with several sites the class code and the site together identify an entry. On a
// single-site year the site is ignored, so 1G asked for CENTRE and then for TILLEULS gives one and
// the same object.
TEST_F(YearCaches, ClassGroupsAreKeptPerClassCodeAndSite)
{
    ASSERT_TRUE(ecole->IsMultiImplantation());
    // A year restricted to one site is a single-site one.
    const auto unSite = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QStringLiteral("CENTRE"), false,
                                                 TDateTime(), QStringList{QStringLiteral("CENTRE")}, false);
    ASSERT_FALSE(unSite->IsMultiImplantation());
    struct Case
    {
        const char *what;
        TEcole *ecole;
        const char *code1, *site1, *code2, *site2;
        bool same;
        // The site expected on the first entry. It is empty on the single-site year, although
        // CENTRE was asked for.
        const char *siteGarde;
    };
    const Case cases[] = {
        {"same code and site", ecole.get(), "1G", "CENTRE", "1G", "CENTRE", true, "CENTRE"},
        {"two sites", ecole.get(), "1G", "CENTRE", "1G", "TILLEULS", false, "CENTRE"},
        {"two codes", ecole.get(), "1G", "CENTRE", "2G", "CENTRE", false, "CENTRE"},
        {"codes differing by case", ecole.get(), "1G", "CENTRE", "1g", "CENTRE", false, "CENTRE"},
        {"single site, two sites", unSite.get(), "1G", "CENTRE", "1G", "TILLEULS", true, ""},
        {"single site, two codes", unSite.get(), "1G", "CENTRE", "2G", "CENTRE", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no entry, so the size checked at the end is exactly 1 when both
        // requests share an entry and 2 when they do not.
        c.ecole->GroupesClasses.clear();
        TGroupeClasses *a = c.ecole->GetGroupeClasses(QLatin1String(c.code1), QLatin1String(c.site1));
        // The first pointer is still used after this call, so adding a second entry must not move
        // or free the first.
        TGroupeClasses *b = c.ecole->GetGroupeClasses(QLatin1String(c.code2), QLatin1String(c.site2));
        EXPECT_EQ(a == b, c.same);
        EXPECT_EQ(a->Implantation, QLatin1String(c.siteGarde));
        EXPECT_EQ(a->Ecole, c.ecole);
        EXPECT_EQ(c.ecole->GroupesClasses.size(), c.same ? 1u : 2u);
    }
}

// A group points at a class subject inside the grid's list. Were the list freed alone, the groups
// would keep pointers to destroyed objects, so the grids' release has to empty the groups as well.
TEST_F(YearCaches, ReleasingTheGridsSubjectListsDropsTheClassGroupsFirst)
{
    Exec(
        QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, POS, SEUIL, TYPE_MATIERE, "
                       "CODEETUDE, CODEGRILLE, ANNEESCOLAIRE) VALUES (9001, %1, 1, 50, '0', '1G', '1C', %2)")
            .arg(school.subjectIds.first())
            .arg(kYear));
    const TEleve *eleve = ecole->GetClasseByKey(QStringLiteral("CENTRE1GA"))->GetEleve(0);
    // The row joins a pupil of class 1G at CENTRE to class subject 9001 inserted above. All of
    // these have to agree with the request below for the group to be loaded.
    Exec(QStringLiteral(
             "INSERT INTO GROUPE_CLASSES (GROUPE_CLASSE_ID, ELEVE_ID, CODE_CLASSE, IMPLANTATION, "
             "MATIERECLASSE_ID, NOM_GROUPE, ANNEE_SCOLAIRE) VALUES (9001, %1, '1G', 'CENTRE', 9001, "
             "'Groupe A', %2)")
             .arg(eleve->ELEVE_ID)
             .arg(kYear));
    TGroupeClasses *groupes = ecole->GetGroupeClasses(QStringLiteral("1G"), QStringLiteral("CENTRE"));
    ASSERT_EQ(groupes->Count(), 1);
    TGrille *grille = ecole->Grilles->GetGrille(QStringLiteral("1G"), QStringLiteral("1C"));
    // Compares addresses: the group shares the class subject of the grid's list instead of holding
    // one of its own.
    EXPECT_EQ(groupes->GetItem(0)->MatiereClasse, grille->GetMatieresClasse()->GetItem(0));

    ecole->Grilles->ReleaseMatieresClasse();
    EXPECT_TRUE(ecole->GroupesClasses.empty());
    // The pointer is fetched again because the object it named was freed with the other groups.
    groupes = ecole->GetGroupeClasses(QStringLiteral("1G"), QStringLiteral("CENTRE"));
    ASSERT_EQ(groupes->Count(), 1);
    EXPECT_EQ(groupes->GetItem(0)->MatiereClasse, grille->GetMatieresClasse()->GetItem(0));
}

// Each case runs twice, on empty slots and then with a probe in each slot. The journal must then
// hold exactly the expected slots in the expected order, and the remaining slots must still be
// filled.
TEST_F(YearCaches, EachReleaseFreesItsCollectionsOnly)
{
    struct Case
    {
        const char *what;
        std::function<void(TEcole &)> release;
        std::vector<TCacheEcole> freed; // in this order
    };
    const Case cases[] = {
        {"repas",
         [](TEcole &e) { e.ReleaseRepas(); },
         {TCacheEcole::RepasEleves, TCacheEcole::RepasPaiements}},
        {"paiements",
         [](TEcole &e) { e.ReleasePaiements(); },
         {TCacheEcole::RepasPaiements, TCacheEcole::PaiementsEleves}},
        {"types repas", [](TEcole &e) { e.ReleaseTypesRepas(); }, {TCacheEcole::TypesRepas}},
        {"frais items eleves",
         [](TEcole &e) { e.ReleaseFraisItemsEleves(); },
         {TCacheEcole::FraisItemsEleves}},
        {"activites",
         [](TEcole &e) { e.ReleaseActivites(); },
         {TCacheEcole::AllActiviteEleve, TCacheEcole::AllActivite}},
        {"evaluations PVE",
         [](TEcole &e) { e.ReleaseEvaluationsPVEModifiees(); },
         {TCacheEcole::EvaluationsPVEModifiees}},
        {"codes documents", [](TEcole &e) { e.ReleaseCodesDocuments(); }, {TCacheEcole::CodesDocuments}},
        // The commitments are built over the PIA competences.
        {"competences", [](TEcole &e) { e.ReleaseCompetences(); }, {TCacheEcole::CompetenceEngagements}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Loading the year or the previous case may have left slots filled. Emptying them gives
        // the first release nothing to free.
        for (int i = 0; i < Id(TCacheEcole::Count); ++i)
            ecole->Cache(static_cast<TCacheEcole>(i)).Release();
        // Releasing the probes left by the previous case has just written their ids here, so the
        // journal is cleared before anything is checked.
        journal.clear();
        // A release of nothing does nothing.
        c.release(*ecole);
        EXPECT_TRUE(journal.empty());
        for (int i = 0; i < Id(TCacheEcole::Count); ++i)
            Remplit(static_cast<TCacheEcole>(i));
        // Set before each release so that the check at the end can tell which of them resets it:
        // the repas case alone is expected to.
        ecole->RepasCharges = true;
        c.release(*ecole);
        std::vector<int> attendu;
        for (TCacheEcole f : c.freed)
            attendu.push_back(Id(f));
        // Comparing whole vectors checks the order and also that nothing more was freed. For the
        // repas case the journal must be RepasEleves followed by RepasPaiements, and nothing else.
        EXPECT_EQ(journal, attendu);
        for (int i = 0; i < Id(TCacheEcole::Count); ++i) {
            const auto slot = static_cast<TCacheEcole>(i);
            const bool libere = std::find(c.freed.begin(), c.freed.end(), slot) != c.freed.end();
            EXPECT_EQ(ecole->IsCached(slot), !libere) << i;
        }
        EXPECT_EQ(ecole->RepasCharges, std::string(c.what) != "repas");
    }
}

TEST_F(YearCaches, TheYearFreesACollectionBeforeThoseItIsBuiltOver)
{
    for (int i = 0; i < Id(TCacheEcole::Count); ++i)
        Remplit(static_cast<TCacheEcole>(i));
    // Destroys the year while the fixture, and with it the journal, is still alive, so that the
    // order can be read.
    ecole.reset();
    // In each pair the first collection is built over the second and therefore has to be freed
    // before it.
    const std::vector<std::pair<TCacheEcole, TCacheEcole>> dependances = {
        {TCacheEcole::ClassesBulletins, TCacheEcole::ModelesBulletins},
        {TCacheEcole::FraisItems, TCacheEcole::AllFrais},
        {TCacheEcole::FraisItemsEleves, TCacheEcole::FraisItems},
        {TCacheEcole::ActivitesEleves, TCacheEcole::Activites},
        {TCacheEcole::AllActiviteEleve, TCacheEcole::AllActivite},
    };
    // One entry per slot means that no probe was missed or replaced. It also protects the ranks
    // below, because an id that was not found would get the size of the journal as its rank.
    ASSERT_EQ(journal.size(), static_cast<size_t>(Id(TCacheEcole::Count)));
    // The rank is the position in the journal, so a smaller one means freed earlier.
    auto rang = [this](TCacheEcole c) {
        return std::find(journal.begin(), journal.end(), Id(c)) - journal.begin();
    };
    for (const auto &[dependant, base] : dependances)
        EXPECT_LT(rang(dependant), rang(base)) << Id(dependant);
}

TEST_F(YearCaches, PerStudentReleasesReachEveryPupilExitedOnesIncluded)
{
    struct Case
    {
        const char *what;
        std::function<void(TEcole &)> release;
        std::vector<TCacheEleve> freed;
    };
    const Case cases[] = {
        {"documents", [](TEcole &e) { e.ReleaseDocumentsEleves(); }, {TCacheEleve::Documents}},
        {"bulletins",
         [](TEcole &e) { e.ReleaseBulletinsEleves(); },
         {TCacheEleve::Bulletins, TCacheEleve::Evaluations}},
        {"garderies", [](TEcole &e) { e.ReleaseGarderiesEleves(); }, {TCacheEleve::Garderies}},
        {"discipline", [](TEcole &e) { e.ReleaseRegistresDiscipline(); }, {TCacheEleve::RegistreDiscipline}},
        {"absences", [](TEcole &e) { e.ReleaseAbsencesEleves(); }, {TCacheEleve::Absences}},
    };
    const std::vector<TCacheEleve> tous = {TCacheEleve::Documents,          TCacheEleve::Bulletins,
                                           TCacheEleve::Evaluations,        TCacheEleve::Garderies,
                                           TCacheEleve::RegistreDiscipline, TCacheEleve::Absences};
    // Without a pupil who has left, the test would pass while saying nothing about them.
    ASSERT_GT(ecole->NbElevesSortis, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All six slots of each pupil are filled again for each case, since the previous case
        // emptied some of them. A plain int is enough because only presence is checked.
        for (int k = 0; k < ecole->NbClasses(); ++k)
            for (int s = 0; s < ecole->GetClasse(k)->NbEleves(); ++s)
                for (TCacheEleve g : tous)
                    ecole->GetClasse(k)->GetEleve(s)->Cache.Slot(g).Put(std::make_unique<int>(1));
        c.release(*ecole);
        int pupils = 0;
        for (int k = 0; k < ecole->NbClasses(); ++k)
            for (int s = 0; s < ecole->GetClasse(k)->NbEleves(); ++s, ++pupils)
                for (TCacheEleve g : tous) {
                    const bool libere = std::find(c.freed.begin(), c.freed.end(), g) != c.freed.end();
                    // Checks both directions: the bulletins case must empty Bulletins and
                    // Evaluations for each pupil and leave the other four slots filled.
                    EXPECT_EQ(ecole->GetClasse(k)->GetEleve(s)->Cache.IsEmpty(g), libere);
                }
        // Confirms that walking the classes visits as many pupils as the year counts, so none
        // escaped the checks.
        EXPECT_EQ(pupils, ecole->NbEleves);
    }
}

TEST_F(YearCaches, TheRegisterRecordsAreClearedForEveryPupil)
{
    for (int k = 0; k < ecole->NbClasses(); ++k)
        for (int s = 0; s < ecole->GetClasse(k)->NbEleves(); ++s) {
            // A reference, so the pupil's own record is filled. All six fields get a value first,
            // or finding them empty later would prove nothing.
            TInfoRegistreClasse &r = ecole->GetClasse(k)->GetEleve(s)->InfoRegistre;
            r.CLASSE_CODE = QStringLiteral("1G");
            r.CODE_IMPLANTATION = QStringLiteral("CENTRE");
            r.SOUS_CLASSE = QStringLiteral("A");
            r.GRILLE_CODE = QStringLiteral("1C");
            r.DATE_ENTREE = Day(2024, 9, 1);
            r.DATE_SORTIE = Day(2025, 1, 1);
        }
    ecole->EffaceRegistres();
    for (int k = 0; k < ecole->NbClasses(); ++k)
        for (int s = 0; s < ecole->GetClasse(k)->NbEleves(); ++s) {
            const TInfoRegistreClasse &r = ecole->GetClasse(k)->GetEleve(s)->InfoRegistre;
            EXPECT_TRUE(r.CLASSE_CODE.isEmpty() && r.CODE_IMPLANTATION.isEmpty() && r.SOUS_CLASSE.isEmpty() &&
                        r.GRILLE_CODE.isEmpty());
            EXPECT_TRUE(r.DATE_ENTREE.IsZero() && r.DATE_SORTIE.IsZero());
        }
}

TEST_F(YearCaches, TheLearningListsAndTheDuplicateQueryAreFreedByTheirReleases)
{
    TEleve *eleve = ecole->GetClasse(0)->GetEleve(0);
    ecole->ElevesBesoinsSpecifiques = std::make_unique<QList<TEleve *>>(QList<TEleve *>{eleve});
    ecole->ElevesIntegration = std::make_unique<QList<TEleve *>>();
    ecole->QueryDoublons = std::make_unique<TQueryInternal>();
    // The two releases are independent: this one must leave the learning lists alone, as checked
    // just below.
    ecole->ReleaseQueryDoublons();
    EXPECT_EQ(ecole->QueryDoublons, nullptr);
    EXPECT_NE(ecole->ElevesBesoinsSpecifiques, nullptr);
    ecole->ReleaseListesApprentissage();
    EXPECT_EQ(ecole->ElevesBesoinsSpecifiques, nullptr);
    EXPECT_EQ(ecole->ElevesIntegration, nullptr);
    // The pupils were only listed.
    EXPECT_EQ(ecole->GetEleveById(eleve->ELEVE_ID), eleve);
    // Both are called once more with nothing left to free, which has to be harmless.
    ecole->ReleaseListesApprentissage();
    ecole->ReleaseQueryDoublons();
}

// Pupils are spread over three past years. The year before is expected to find the two of kYear -
// 1, the one before that the single one of kYear - 2, and the row of kYear - 3 must appear in
// neither.
TEST_F(YearDb, ThePreviousYearsAreFullPastYearsWithTheOwnersFilters)
{
    GlobalParams.PRJ_FONDAM = true;
    const struct
    {
        int year;
        const char *classe, *grille;
        TDateTime sortie;
    } rows[] = {
        {kYear - 1, "3G", "3G", TDateTime()},
        {kYear - 1, "4G", "4G", Day(kYear, 3, 15)},
        {kYear - 2, "2G", "2C", TDateTime()},
        {kYear - 3, "1G", "1C", TDateTime()},
    };
    for (const auto &r : rows) {
        Etude e;
        e.year = r.year;
        e.classe = QLatin1String(r.classe);
        e.grille = QLatin1String(r.grille);
        e.inscription = Day(r.year, 9, 1);
        // Zero means that the pupil did not leave. The 4G pupil enrolled in September of kYear - 1
        // and left in March of kYear, and still counts among the 2 expected, so pupils who have
        // left are included.
        e.sortie = r.sortie;
        e.fondamental = 0;
        AddStudy(AddPupil(QStringLiteral("Ancien"), QLatin1String(r.classe)), e);
    }
    // The last argument is the level filter, which both earlier years must take over from this
    // one.
    const auto ecole = Load(kYear, false, true, QStringLiteral("2"));
    TEcole *precedente = ecole->GetEcolePrecedente();
    TEcole *avant = ecole->GetEcoleAvantPrecedente();
    ASSERT_NE(precedente, nullptr);
    ASSERT_NE(avant, nullptr);
    const struct
    {
        const TEcole *ecole;
        int year;
        int pupils;
    } expected[] = {{precedente, kYear - 1, 2}, {avant, kYear - 2, 1}};
    for (const auto &x : expected) {
        SCOPED_TRACE(x.year);
        EXPECT_EQ(x.ecole->AnneeScolaire, x.year);
        EXPECT_TRUE(x.ecole->AnneePassee);
        EXPECT_FALSE(x.ecole->ParGrille);
        EXPECT_EQ(x.ecole->NiveauFiltre, QStringLiteral("2"));
        EXPECT_EQ(x.ecole->NbEleves, x.pupils);
    }
    EXPECT_EQ(ecole->GetEcolePrecedente(), precedente);
    // Each year keeps its own caches.
    EXPECT_NE(precedente->GetProfesseurs(), ecole->GetProfesseurs());
}
