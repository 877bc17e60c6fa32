// The remediation types' save rule and the remediation summary: grouping,
// order, ticks and the printed data.

#include "pedagogy/Remediations.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/tests/FixtureRemediations.h"
#include "platform/TQuery.h"

#include <gtest/gtest.h>

#include <QCollator>

using namespace FixtureRemediations;

namespace {

// The school year is named by its starting year, so 2024 stands for 2024-2025; dates in February
// therefore take the year plus one.
constexpr int kAnneeRecap = 2024;

// Days fall in February 2025. The default time of 16:30 matters when the result serves as a date
// bound: JourRecap(10) passed as both start and end is the single instant 16:30, yet the tests
// expect the councils of 8:00 and 17:45 too, so the summary must work on whole days and ignore the
// time of its bounds.
TDateTime JourRecap(int day, int hour = 16, int minute = 30)
{
    return TDateTime::EncodeDateTime(kAnneeRecap + 1, 2, day, hour, minute, 0, 0);
}

QString ChampRecap(const TNoeudDocument &n, const char *nom)
{
    return n.Champ(QString::fromLatin1(nom));
}

QStringList TextesRecap(const QList<TNoeudRecap> &noeuds)
{
    QStringList t;
    for (const TNoeudRecap &n : noeuds)
        t << n.Texte;
    return t;
}

// Looks at the top level of the tree, where the types are. The pointer leads into the caller's
// list, so it holds just as long as that list is neither changed nor destroyed; null means the
// type is absent, which several tests check on purpose.
const TNoeudRecap *TypeRecap(const QList<TNoeudRecap> &arbre, const QString &libelle)
{
    for (const TNoeudRecap &n : arbre)
        if (n.Texte == libelle)
            return &n;
    return nullptr;
}

// Same search for tests that tick nodes. Iterating over a non-const QList detaches it from its
// copies first, so changes made through the returned pointer stay in this tree and don't reach a
// list it was copied from.
TNoeudRecap *TypeRecap(QList<TNoeudRecap> &arbre, const QString &libelle)
{
    for (TNoeudRecap &n : arbre)
        if (n.Texte == libelle)
            return &n;
    return nullptr;
}

// Shared setup: a demo school, the fixture's remediation types and three pupils, with councils
// added on demand by ConseilsDuJour. Members are destroyed in reverse order of declaration, so
// env, declared first, outlives the school opened on its data.
class RecapRemediations : public ::testing::Test
{
protected:
    RecapRemediations()
    {
        // The order counts: schemas are registered before the data module is created, and the
        // school is opened after the pupils, subjects and remediation types have been written.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 12, .year = kAnneeRecap});
        InsereTypesRemediation();
        ecole = OuvreEcole(kAnneeRecap);
        // Three pupils present in the year.
        for (int id : std::as_const(school.studentIds)) {
            // Pupils who left are passed over, since the tests compare names and classes of pupils
            // expected in the summary.
            if (school.leftIds.contains(id))
                continue;
            // An id the opened school doesn't know gives null and is skipped; the loop then goes
            // on until three pupils are found.
            if (TEleve *e = ecole->GetEleveById(id))
                eleves << e;
            if (eleves.size() == 3)
                break;
        }
        profA = school.teacherIds.at(0);
        profB = school.teacherIds.at(1);
        matA = school.subjectIds.at(0);
        matB = school.subjectIds.at(1);
    }

    // Index 0 to 2, in the order the constructor found the pupils. QList::at does not extend the
    // list, so an index beyond the pupils found is a programming error.
    int Id(int i) const { return eleves.at(i)->ELEVE_ID; }
    QString Nom(int i) const { return eleves.at(i)->GetNomPrenom(); }

    // The councils of 10 February: pupil 0 at 8:00, 1 at 16:30, 2 at 17:45.
    void ConseilsDuJour()
    {
        // Three councils at different hours of one day: a filter comparing full timestamps with
        // the default 16:30 bound would keep c1 alone, that is 4 of the 11 remediations added
        // below.
        c0 = SauveConseil(Id(0), kAnneeRecap, JourRecap(10, 8, 0));
        c1 = SauveConseil(Id(1), kAnneeRecap, JourRecap(10, 16, 30));
        c2 = SauveConseil(Id(2), kAnneeRecap, JourRecap(10, 17, 45));
        AjouteRemediation(c0, Id(0), kEtude);
        AjouteRemediation(c1, Id(1), kEtude);
        // The remark holds a line break so that the tests can check it comes through the tree and
        // the print data unchanged.
        AjouteRemediation(c0, Id(0), kContrat, 0, 0, QStringLiteral("Revoir\nles bases"));
        // The two numbers after the type are the teacher and the subject, 0 standing for none. Two
        // subjects for one pupil show whether the tree groups them under a single pupil node.
        AjouteRemediation(c0, Id(0), kRattrapage, 0, matA);
        AjouteRemediation(c0, Id(0), kRattrapage, 0, matB);
        AjouteRemediation(c1, Id(1), kRattrapage, 0, matA);
        AjouteRemediation(c1, Id(1), kRattrapage); // no subject: no node
        // Two pupils share profA and a third has profB, which gives one teacher node with two
        // children and one with a single child.
        AjouteRemediation(c0, Id(0), kTutorat, profA);
        AjouteRemediation(c1, Id(1), kTutorat, profA);
        AjouteRemediation(c2, Id(2), kTutorat, profB);
        AjouteRemediation(c2, Id(2), kTutorat); // no teacher: no node
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    // Plain pointers obtained from ecole, kept for their ids and names; they must not be used once
    // ecole is gone.
    QList<TEleve *> eleves;
    int profA = 0, profB = 0, matA = 0, matB = 0;
    int c0 = 0, c1 = 0, c2 = 0;
};

} // namespace

// Follows the three shapes a type can take below its node: remediations directly, pupils holding
// subjects, or teachers holding pupils. Rows lacking the subject or teacher their shape needs are
// left out of the tree without an error.
TEST_F(RecapRemediations, GroupsByTypeTeacherAndPupilAndDropsEmptyTypes)
{
    ConseilsDuJour();
    const QList<TNoeudRecap> arbre = ConstruitRecapitulatif(*ecole, JourRecap(10), JourRecap(10));
    // Sorted by label; the unused type is gone.
    EXPECT_EQ(TextesRecap(arbre),
              (QStringList{QStringLiteral("Contrat"), QStringLiteral("Cours de rattrapage"),
                           QStringLiteral("Etude dirigée"), QStringLiteral("Tutorat")}));
    // Names come from the school fixture, so the expected order is computed rather than written
    // out. The collator uses Belgian French rules and ignores case; a plain QString comparison
    // could place accents and capitals differently.
    QCollator ordre(QLocale(QLocale::French, QLocale::Belgium));
    ordre.setCaseSensitivity(Qt::CaseInsensitive);
    // Takes the list by value, so the caller's list keeps its order.
    auto trie = [&ordre](QStringList l) {
        std::sort(l.begin(), l.end(),
                  [&ordre](const QString &a, const QString &b) { return ordre.compare(a, b) < 0; });
        return l;
    };

    const TNoeudRecap *etude = TypeRecap(arbre, QStringLiteral("Etude dirigée"));
    ASSERT_TRUE(etude);
    EXPECT_TRUE(etude->Cochable);
    EXPECT_EQ(TextesRecap(etude->Enfants), trie({Nom(0), Nom(1)}));
    // In this shape the pupils are the remediation nodes themselves: they have no box of their
    // own, and they carry the class label for display.
    for (const TNoeudRecap &r : etude->Enfants) {
        EXPECT_EQ(r.Nature, TNoeudRecap::Genre::Remediation);
        EXPECT_FALSE(r.Cochable);
        EXPECT_EQ(r.Classe, ecole->GetEleveById(r.EleveId)->Classe->GetLibelle());
    }

    const TNoeudRecap *contrat = TypeRecap(arbre, QStringLiteral("Contrat"));
    ASSERT_TRUE(contrat);
    // Here a size check with ASSERT comes before at(0), since a failed EXPECT would go on and read
    // past the end of the list.
    ASSERT_EQ(contrat->Enfants.size(), 1);
    EXPECT_EQ(contrat->Enfants.at(0).Remarques, QStringLiteral("Revoir\nles bases"));

    // Pupil 0's two subjects under one pupil node; pupil 1's remediation
    // without subject gives nothing but his other one.
    const TNoeudRecap *rattrapage = TypeRecap(arbre, QStringLiteral("Cours de rattrapage"));
    ASSERT_TRUE(rattrapage);
    EXPECT_EQ(TextesRecap(rattrapage->Enfants), trie({Nom(0), Nom(1)}));
    TMatieres *matieres = ecole->GetMatieres();
    // With subjects, the pupil becomes a tickable grouping node and the subjects are its children.
    for (const TNoeudRecap &eleve : rattrapage->Enfants) {
        EXPECT_EQ(eleve.Nature, TNoeudRecap::Genre::EleveMatieres);
        EXPECT_TRUE(eleve.Cochable);
        // Pupil 0 has matA and matB, hence two sorted labels. Pupil 1 has matA and a row without
        // subject, hence one label and no blank line in its place.
        const QStringList attendus = eleve.EleveId == Id(0)
                                         ? trie({matieres->FindById(matA)->LIBELLE_OFFICIEL,
                                                 matieres->FindById(matB)->LIBELLE_OFFICIEL})
                                         : QStringList{matieres->FindById(matA)->LIBELLE_OFFICIEL};
        EXPECT_EQ(TextesRecap(eleve.Enfants), attendus);
    }

    // Teachers reused per type; the remediation without teacher is left out.
    const TNoeudRecap *tutorat = TypeRecap(arbre, QStringLiteral("Tutorat"));
    ASSERT_TRUE(tutorat);
    TProfesseurs *profs = ecole->GetProfesseurs();
    EXPECT_EQ(TextesRecap(tutorat->Enfants),
              trie({profs->FindById(profA)->GetDisplayName(), profs->FindById(profB)->GetDisplayName()}));
    // profA should group pupils 0 and 1 under one node although their remediations come from
    // different councils; profB keeps pupil 2 alone.
    for (const TNoeudRecap &p : tutorat->Enfants)
        EXPECT_EQ(TextesRecap(p.Enfants),
                  p.ProfesseurId == profA ? trie({Nom(0), Nom(1)}) : QStringList{Nom(2)});
}

// Checks both limits of the filter, dates and school year, first on the raw rows and then on the
// tree built for the same dates.
TEST_F(RecapRemediations, KeepsTheCouncilsOfTheDatesAndOfTheYearOnly)
{
    ConseilsDuJour();
    // The day before and after, and a council of the previous year on the
    // same day (a pupil still enrolled): none listed for 10 February.
    const int avant = SauveConseil(Id(0), kAnneeRecap, JourRecap(9, 23, 59));
    const int apres = SauveConseil(Id(0), kAnneeRecap, JourRecap(11, 0, 0));
    // Its date lies inside the range, so the school year is what has to keep it out; a filter on
    // dates alone would count 12 rows for 10 February instead of 11.
    const int autreAnnee = SauveConseil(Id(1), kAnneeRecap - 1, JourRecap(10, 10, 0));
    // The three outside remediations use a type that no council of the day has. Its presence in
    // the tree therefore tells directly whether one of them got through.
    AjouteRemediation(avant, Id(0), kInutilise);
    AjouteRemediation(apres, Id(0), kInutilise);
    AjouteRemediation(autreAnnee, Id(1), kInutilise);
    // Of the 11 rows for the day, two lack a subject or teacher: ListBetween still returns them,
    // and they are dropped when the tree is built. Widening the range by a day on either side adds
    // one row, giving 12.
    const struct
    {
        const char *nom;
        int debut, fin;
        int lignes;       // rows of ListBetween
        bool inutiliseVu; // the type used only outside 10 February
    } cas[] = {
        {"the day itself, every hour", 10, 10, 11, false},
        {"from the day before", 9, 10, 12, true},
        {"up to the day after", 10, 11, 12, true},
        {"a day without council", 12, 12, 0, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const QList<TLigneRecap> lignes = ListBetween(kAnneeRecap, JourRecap(c.debut), JourRecap(c.fin));
        EXPECT_EQ(lignes.size(), c.lignes);
        for (const TLigneRecap &l : lignes)
            EXPECT_NE(l.ConseilId, autreAnnee);
        // The row count alone would not show that the tree uses the same filter, so the unused
        // type is looked for there as well.
        const QList<TNoeudRecap> arbre = ConstruitRecapitulatif(*ecole, JourRecap(c.debut), JourRecap(c.fin));
        EXPECT_EQ(TypeRecap(arbre, QStringLiteral("Atelier inutilisé")) != nullptr, c.inutiliseVu);
    }
}

// Ticking goes one level down and does not come back up: a parent's box is not recomputed from its
// children.
TEST_F(RecapRemediations, ATypeBoxTicksItsDirectChildrenOnly)
{
    ConseilsDuJour();
    QList<TNoeudRecap> arbre = ConstruitRecapitulatif(*ecole, JourRecap(10), JourRecap(10));
    TNoeudRecap *tutorat = TypeRecap(arbre, QStringLiteral("Tutorat"));
    ASSERT_TRUE(tutorat);
    // Ticks the type and its two teachers. The remediations below the teachers keep Coche false
    // because they have no box.
    CocheNoeud(*tutorat, true);
    EXPECT_TRUE(tutorat->Coche);
    for (const TNoeudRecap &p : tutorat->Enfants) {
        EXPECT_TRUE(p.Coche);
        for (const TNoeudRecap &r : p.Enfants)
            EXPECT_FALSE(r.Coche) << "a remediation has no box";
    }
    // A teacher changes alone.
    CocheNoeud(tutorat->Enfants[0], false);
    EXPECT_TRUE(tutorat->Coche);
    EXPECT_FALSE(tutorat->Enfants[0].Coche);
    EXPECT_TRUE(tutorat->Enfants[1].Coche);
    // Every node, then none.
    CocheTout(arbre, true);
    for (const TNoeudRecap &t : arbre)
        EXPECT_TRUE(t.Coche);
    EXPECT_TRUE(AuMoinsUnCoche(arbre));
    CocheTout(arbre, false);
    // With no box ticked, the print data are an empty list rather than type headings without
    // content.
    EXPECT_FALSE(AuMoinsUnCoche(arbre));
    EXPECT_TRUE(DonneesImpressionRecap(arbre).isEmpty());
}

// Each block ticks its own copy of one tree and reads the print data from it. A type is printed as
// soon as something under it is ticked, and its sections follow the boxes of its children, not its
// own.
TEST_F(RecapRemediations, PrintDataFollowTheTicks)
{
    ConseilsDuJour();
    const QList<TNoeudRecap> base = ConstruitRecapitulatif(*ecole, JourRecap(10), JourRecap(10));
    TProfesseurs *profs = ecole->GetProfesseurs();
    const QString nomProfA = profs->FindById(profA)->GetDisplayName();

    {
        SCOPED_TRACE("a teacher ticked under an unticked type prints alone");
        // The copy shares its data with base until the first non-const access detaches it, so
        // ticks made here don't carry over to the next block.
        QList<TNoeudRecap> arbre = base;
        TNoeudRecap *tutorat = TypeRecap(arbre, QStringLiteral("Tutorat"));
        // The loop variable must be a reference; with a copy the tick would be lost.
        for (TNoeudRecap &p : tutorat->Enfants)
            if (p.ProfesseurId == profA)
                CocheNoeud(p, true);
        const QList<TNoeudDocument> d = DonneesImpressionRecap(arbre);
        // The type's own box is not ticked, yet it still appears as the root of the printed branch
        // because one of its teachers is.
        ASSERT_EQ(d.size(), 1);
        EXPECT_EQ(ChampRecap(d[0], "REMEDIATION"), QStringLiteral("Tutorat"));
        EXPECT_EQ(ChampRecap(d[0], "ModeEleve"), QStringLiteral("0"));
        ASSERT_EQ(d[0].Enfants.size(), 1);
        EXPECT_EQ(ChampRecap(d[0].Enfants[0], "PROF"), nomProfA);
        QStringList noms;
        // Below the teacher come the pupils, with name and class in fields of their own.
        for (const TNoeudDocument &e : d[0].Enfants[0].Enfants) {
            noms << ChampRecap(e, "ELEVE");
            EXPECT_FALSE(ChampRecap(e, "CLASSE").isEmpty());
        }
        // Both lists are sorted the same simple way, so this block checks which pupils are printed
        // and leaves their order aside.
        noms.sort();
        QStringList attendus{Nom(0), Nom(1)};
        attendus.sort();
        EXPECT_EQ(noms, attendus);
    }
    {
        SCOPED_TRACE("a ticked type with an unticked teacher prints the other only");
        QList<TNoeudRecap> arbre = base;
        TNoeudRecap *tutorat = TypeRecap(arbre, QStringLiteral("Tutorat"));
        // The order matters: ticking the type ticks both teachers, so profA has to be unticked
        // afterwards. The other way round profA would be ticked again and two sections would be
        // printed.
        CocheNoeud(*tutorat, true);
        for (TNoeudRecap &p : tutorat->Enfants)
            if (p.ProfesseurId == profA)
                CocheNoeud(p, false);
        const QList<TNoeudDocument> d = DonneesImpressionRecap(arbre);
        ASSERT_EQ(d.size(), 1);
        ASSERT_EQ(d[0].Enfants.size(), 1) << "no \"Liste élève\" beside the sections";
        EXPECT_EQ(ChampRecap(d[0].Enfants[0], "PROF"), profs->FindById(profB)->GetDisplayName());
    }
    {
        SCOPED_TRACE("types 0 and 1 list their pupils under \"Liste élève\", with the remark as stored");
        QList<TNoeudRecap> arbre = base;
        // These types have no sections of their own; their remediations have no box, so the type's
        // box decides for them. The pupils are gathered under one added heading.
        CocheNoeud(*TypeRecap(arbre, QStringLiteral("Contrat")), true);
        CocheNoeud(*TypeRecap(arbre, QStringLiteral("Etude dirigée")), true);
        const QList<TNoeudDocument> d = DonneesImpressionRecap(arbre);
        // The printed types keep the order of the tree, with Contrat before Etude dirigée,
        // whatever order they were ticked in.
        ASSERT_EQ(d.size(), 2);
        EXPECT_EQ(d[0].Texte, QStringLiteral("Contrat"));
        ASSERT_EQ(d[0].Enfants.size(), 1);
        EXPECT_EQ(d[0].Enfants[0].Texte, QStringLiteral("Liste élève"));
        ASSERT_EQ(d[0].Enfants[0].Enfants.size(), 1);
        EXPECT_EQ(ChampRecap(d[0].Enfants[0].Enfants[0], "REMARQUE"), QStringLiteral("Revoir\nles bases"));
        EXPECT_EQ(ChampRecap(d[0].Enfants[0].Enfants[0], "ELEVE"), Nom(0));
        // Both pupils of Etude dirigée come under the one heading.
        EXPECT_EQ(d[1].Enfants[0].Enfants.size(), 2);
    }
    {
        SCOPED_TRACE("a ticked pupil of a subject type: the pupil's subjects, ModeEleve 1");
        QList<TNoeudRecap> arbre = base;
        TNoeudRecap *rattrapage = TypeRecap(arbre, QStringLiteral("Cours de rattrapage"));
        // Ticking the type also ticks its two pupil nodes, so both are printed.
        CocheNoeud(*rattrapage, true);
        const QList<TNoeudDocument> d = DonneesImpressionRecap(arbre);
        ASSERT_EQ(d.size(), 1);
        EXPECT_EQ(ChampRecap(d[0], "ModeEleve"), QStringLiteral("1"));
        ASSERT_EQ(d[0].Enfants.size(), 2);
        // The same field names serve another level in this mode: PROF holds the pupil's name, and
        // ELEVE is filled on the subject nodes below. Pupil 0 has two subjects and the other pupil
        // has one.
        for (const TNoeudDocument &eleve : d[0].Enfants) {
            const bool premier = ChampRecap(eleve, "PROF") == Nom(0);
            EXPECT_EQ(eleve.Enfants.size(), premier ? 2 : 1);
            for (const TNoeudDocument &m : eleve.Enfants)
                EXPECT_FALSE(ChampRecap(m, "ELEVE").isEmpty());
        }
    }
}

// ------------------------------------------------------------ types list

class TypesRemediation : public RecapRemediations
{
};

// The comparison ignores case and outer blanks and leaves out the type being edited, which may
// keep its own label. The refusal has to come before the first assignment, or the object in the
// list would hold values that the database doesn't.
TEST_F(TypesRemediation, ALabelOfAnotherTypeIsRefusedBeforeTheTypeChanges)
{
    const struct
    {
        const char *nom;
        const char *libelle;
        bool refuse;
    } cas[] = {
        {"same label", "Contrat", true},
        {"other case", "CONTRAT", true},
        {"surrounding blanks", "  contrat ", true},
        {"its own label in another case", "ETUDE DIRIGÉE", false},
        {"a new label", "Remise à niveau", false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Read afresh for each case, so one case's changes in memory don't affect the next.
        TRemediationsTypes types;
        TRemediationType *etude = types.FindById(kEtude);
        ASSERT_TRUE(etude);
        const QString avant = etude->LIBELLE;
        if (c.refuse) {
            EXPECT_THROW(EnregistreTypeRemediation(types, etude, QString::fromUtf8(c.libelle), 3, 4),
                         ERemediationTypeExist);
            // Label, field type, degree and state must be as they were. A state other than
            // osNoChange would mark the refused type as modified.
            EXPECT_EQ(etude->LIBELLE, avant);
            EXPECT_EQ(etude->TYPE_CHAMPS, 0);
            EXPECT_EQ(etude->DEGRE, 0);
            EXPECT_EQ(etude->State, osNoChange);
            // A null type asks for a new one. The same label must be refused there too, and the
            // count of 5 shows that no half-made entry stays in the list.
            EXPECT_THROW(EnregistreTypeRemediation(types, nullptr, QString::fromUtf8(c.libelle), 0, 0),
                         ERemediationTypeExist);
            EXPECT_EQ(types.Count(), 5);
        } else {
            EnregistreTypeRemediation(types, etude, QString::fromUtf8(c.libelle), 3, 4);
        }
        // A second list reads the table again, which tells what was stored apart from what the
        // first list holds in memory.
        TRemediationsTypes relu;
        const TRemediationType *stocke = relu.FindById(kEtude);
        ASSERT_TRUE(stocke);
        EXPECT_EQ(stocke->LIBELLE, c.refuse ? avant : QString::fromUtf8(c.libelle));
        EXPECT_EQ(stocke->TYPE_CHAMPS, c.refuse ? 0 : 3);
        EXPECT_EQ(stocke->DEGRE, c.refuse ? 0 : 4);
        // Back to the fixture's for the next case.
        ExecRemed(QStringLiteral("UPDATE TYPE_REMEDIATION SET LIBELLE = 'Etude dirigée', TYPE_CHAMPS = 0, "
                                 "DEGRE = 0 WHERE TYPE_REMEDIATION_ID = 9101"));
    }
}

// Line breaks become single spaces before the label is stored, and the pair \r\n counts as one
// break: a space for each character would leave two between "Atelier" and "d'écriture".
TEST_F(TypesRemediation, ANewTypeIsStoredOnOneLine)
{
    TRemediationsTypes types;
    TRemediationType *t =
        EnregistreTypeRemediation(types, nullptr, QStringLiteral("Atelier\r\nd'écriture\nguidée"), 1, 2);
    ASSERT_TRUE(t);
    // The id is filled in by the save; the re-reading below relies on it to find the row.
    EXPECT_GT(t->Id, 0);
    TRemediationsTypes relu;
    const TRemediationType *stocke = relu.FindById(t->Id);
    ASSERT_TRUE(stocke) << "a type saved through the list is offered at the next reading";
    EXPECT_EQ(stocke->LIBELLE, QStringLiteral("Atelier d'écriture guidée"));
    EXPECT_EQ(stocke->TYPE_CHAMPS, 1);
    EXPECT_EQ(stocke->DEGRE, 2);
    EXPECT_EQ(LibelleDegre(2), QStringLiteral("1er degré différencié"));
    // A degree without a label gives an empty text, not an error. QString equality treats null and
    // empty strings alike, so either would pass.
    EXPECT_EQ(LibelleDegre(7), QString());
}

TEST_F(TypesRemediation, AUserWithoutTheChangeRightWritesNothing)
{
    // CurrentUser is global: the saved value must be put back, or the following tests would run
    // without the change right. EXPECT_THROW does not leave the test when it fails, so the
    // restoring line is still reached.
    const TUser avant = CurrentUser;
    TUser lecture = UtilisateurTousDroits();
    lecture.DroitModification = false;
    CurrentUser = lecture;
    TRemediationsTypes types;
    EXPECT_THROW(EnregistreTypeRemediation(types, nullptr, QStringLiteral("Nouveau"), 0, 0), Exception);
    CurrentUser = avant;
    TRemediationsTypes relu;
    // The table is read again under the restored user: still the five types of the fixture, so the
    // refusal came before any row was written.
    EXPECT_EQ(relu.Count(), 5);
    EXPECT_FALSE(relu.FindByLibelle(QStringLiteral("Nouveau")));
}
