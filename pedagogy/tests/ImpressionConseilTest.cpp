// The class council's printouts: the conclusion text, the competence and
// remediation pages, and the official record.

#include "pedagogy/ImpressionConseil.h"

#include "core/GlobalRecords.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/tests/FixtureCarteConseil.h"
#include "pedagogy/tests/FixtureRemediations.h"
#include "reportcard/PanneauPIA.h"

#include <gtest/gtest.h>

using namespace FixtureRemediations;
using namespace BulletinsBuilder;

namespace {

constexpr int kAnneeImpr = 2024;

// School year 2024 runs into 2025, so a council in March falls in the following calendar year. The
// hour is part of the council's identity: the tests use 17 by default and 9 for a different
// council on the same day.
TDateTime DateImpr(int hour = 17)
{
    return TDateTime::EncodeDateTime(kAnneeImpr + 1, 3, 20, hour, 0, 0, 0);
}

QString ChampImpr(const TNoeudDocument &n, const char *nom)
{
    return n.Champ(QString::fromLatin1(nom));
}

// Builds a demo school in a test database, with remediation types and one carded pupil whose
// competences are evaluated. The tests add councils to the other pupils, who are sorted by class
// in parClasse.
class ImpressionConseil : public ::testing::Test
{
protected:
    ImpressionConseil()
    {
        // The order matters: the schemas are registered before the database is set up, the rows
        // are inserted before OuvreEcole opens the school, and EvalueCarte needs the opened
        // school.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 24, .year = kAnneeImpr});
        InsereTypesRemediation();
        premier = PremierEleveGeneral(kAnneeImpr);
        InsereCompetencesCarte(premier, kAnneeImpr);
        ecole = OuvreEcole(kAnneeImpr);
        EvalueCarte(*ecole, premier, kAnneeImpr);
        // Present pupils by class, in the fixture's order.
        for (int id : std::as_const(school.studentIds)) {
            // Pupils who are not loaded, have no class or have left are passed over. The carded
            // pupil is kept out too, so that the pupils in a and b have no evaluations from the
            // card.
            TEleve *e = ecole->GetEleveById(id);
            if (e && e->Classe && !school.leftIds.contains(id) && id != premier.eleveId)
                parClasse[e->Classe].append(e);
        }
    }

    // Two pupils of a first class and one of a second, other than the
    // carded pupil.
    bool DeuxClasses(QList<TEleve *> &a, QList<TEleve *> &b) const
    {
        // The map is ordered by pointer value, so which class becomes a or b can differ between
        // runs, and a test must not count on a particular one. The else keeps one class from
        // filling both lists. Both lists must come in empty.
        for (auto it = parClasse.cbegin(); it != parClasse.cend(); ++it) {
            if (a.isEmpty() && it.value().size() >= 3)
                a = it.value();
            else if (b.isEmpty() && !it.value().isEmpty())
                b = it.value();
        }
        // Three pupils are asked for in the first class because the record test uses a.at(0) to
        // a.at(2); a fourth is optional there.
        return a.size() >= 3 && !b.isEmpty();
    }

    // Looks for the council at exactly 17:00 on the test day. The result can be null, for instance
    // for a pupil whose council was at 9.
    TConseilClasse *Conseil(TEleve *e) { return e->GetConseilsClasse()->FindByDate(DateImpr()); }

    // Members are destroyed in reverse order, so parClasse, which merely points into the school,
    // goes first, then the school, and the database it was read from goes last. Moving env further
    // down would break that.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    EleveGrille premier;
    std::unique_ptr<TEcole> ecole;
    QMap<TClasse *, QList<TEleve *>> parClasse;
};

} // namespace

// The same letter is read in two separate lists: "C" is Chinois as a language and Catholique as a
// religion, "M" exists only as a religion. A code unknown to a list, or an empty one, gives an
// empty label.
TEST(LibellesConseil, LanguageAndReligionCodes)
{
    const struct
    {
        const char *code;
        const char *langue;
        const char *religion;
    } cas[] = {
        {"N", "Néerlandais", ""},
        {"A", "Anglais", ""},
        {"D", "Allemand", "CPC"},
        {"E", "Espagnol", "E.P.A."},
        {"I", "Italien", "Islamique"},
        {"R", "Russe", ""},
        {"C", "Chinois", "Catholique"},
        {"B", "Arabe", ""},
        {"M", "", "Morale"},
        {"J", "", "Israélite"},
        {"O", "", "Orthodoxe"},
        {"P", "", "Protestant"},
        {"X", "", ""},
        {"", "", ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LibelleLangue(QString::fromLatin1(c.code)), QString::fromUtf8(c.langue));
        EXPECT_EQ(LibelleReligion(QString::fromLatin1(c.code)), QString::fromUtf8(c.religion));
    }
}

// GetConclusion writes each type's name once, followed by the details of its remediations, and
// separates types with a comma. Each case stores a council, reads it back and compares the whole
// text.
TEST_F(ImpressionConseil, TheConclusionNamesEachTypeOnceWithItsDetails)
{
    QList<TEleve *> a, b;
    ASSERT_TRUE(DeuxClasses(a, b));
    TMatieres *matieres = ecole->GetMatieres();
    TProfesseurs *profs = ecole->GetProfesseurs();
    const int matA = school.subjectIds.at(0), matB = school.subjectIds.at(1);
    // The expected labels are taken from the loaded school, so the cases do not depend on the
    // names the fixture gives.
    const QString libA = matieres->FindById(matA)->LIBELLE_OFFICIEL;
    const QString libB = matieres->FindById(matB)->LIBELLE_OFFICIEL;
    const QString prof = profs->FindById(school.teacherIds.at(0))->GetDisplayName();
    struct Remed
    {
        int type, prof, matiere;
        const char *texte;
    };
    // Two subjects of one type give the name once, with a comma and two spaces between the
    // subjects; that spacing is part of the expected text. A teacher or subject id that is not
    // found, 987654, adds neither a name nor a separator, and the type's name then stands alone.
    const struct
    {
        const char *nom;
        QList<Remed> remediations;
        QString conclusion;
    } cas[] = {
        {"nothing", {}, QString()},
        {"two subjects",
         {{kRattrapage, 0, matA, ""}, {kRattrapage, 0, matB, ""}},
         QStringLiteral("Cours de rattrapage ") + libA + QStringLiteral(",  ") + libB},
        {"a text", {{kContrat, 0, 0, "à revoir"}}, QStringLiteral("Contrat à revoir")},
        {"the same plain type twice",
         {{kEtude, 0, 0, ""}, {kEtude, 0, 0, ""}},
         QStringLiteral("Etude dirigée")},
        {"a teacher and one that no longer exists",
         {{kTutorat, school.teacherIds.at(0), 0, ""}, {kTutorat, 987654, 0, ""}},
         QStringLiteral("Tutorat ") + prof},
        {"a subject that no longer exists",
         {{kRattrapage, 0, 987654, ""}},
         QStringLiteral("Cours de rattrapage")},
    };
    int i = 0;
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case takes the next pupil of the first class; once they run out, the first pupil of
        // the second class serves for the rest.
        TEleve *e = (i < a.size() ? a : b).at(i < a.size() ? i : 0);
        ++i;
        const int conseil = SauveConseil(e->ELEVE_ID, kAnneeImpr, DateImpr());
        for (const Remed &r : c.remediations)
            AjouteRemediation(conseil, e->ELEVE_ID, r.type, r.prof, r.matiere, QString::fromUtf8(r.texte));
        // SauveConseil and AjouteRemediation write through lists of their own, so whatever this
        // pupil has loaded is dropped for Conseil to read the new rows.
        e->ReleaseConseilsClasse();
        TConseilClasse *lu = Conseil(e);
        ASSERT_TRUE(lu);
        EXPECT_EQ(GetConclusion(*ecole, *lu), c.conclusion);
        // Both tables are emptied, and the pupil's list is released again, so that a pupil used
        // for several cases does not meet the council of the one before.
        ExecRemed(QStringLiteral("DELETE FROM REMEDIATION"));
        ExecRemed(QStringLiteral("DELETE FROM CONSEIL_CLASSE"));
        e->ReleaseConseilsClasse();
    }
}

// The order of the types in the conclusion must come from the school's list of types and not from
// the order in which the remediations were stored.
TEST_F(ImpressionConseil, TheConclusionFollowsTheTypesListOrder)
{
    QList<TEleve *> a, b;
    ASSERT_TRUE(DeuxClasses(a, b));
    TEleve *e = a.at(0);
    const int conseil = SauveConseil(e->ELEVE_ID, kAnneeImpr, DateImpr());
    // Stored in the reverse order of the list.
    TRemediationsTypes *types = ecole->GetRemediationsTypes();
    QStringList attendus;
    // Walking the list backwards makes the stored order the opposite of the expected one. Types of
    // kind 0 are enough, as they need no subject, teacher or text.
    for (int t = types->Count() - 1; t >= 0; --t)
        if (types->GetItem(t)->TYPE_CHAMPS == 0)
            AjouteRemediation(conseil, e->ELEVE_ID, types->GetItem(t)->Id);
    for (int t = 0; t < types->Count(); ++t)
        if (types->GetItem(t)->TYPE_CHAMPS == 0)
            attendus << types->GetItem(t)->LIBELLE;
    // Etude dirigée and Atelier inutilisé are the two types of kind 0; with just one, the order
    // would prove nothing.
    ASSERT_EQ(attendus.size(), 2);
    EXPECT_EQ(GetConclusion(*ecole, *Conseil(e)), attendus.join(QStringLiteral(", ")));
}

// Four ids go in, and the carded pupil alone yields a competence page, followed by a remediation
// page. Having a council is not enough, and neither is being listed.
TEST_F(ImpressionConseil, CompetencePagesOnlyForYearResultsNotAcquiredThenTheRemediationPage)
{
    QList<TEleve *> a, b;
    ASSERT_TRUE(DeuxClasses(a, b));
    TEleve *carte = ecole->GetEleveById(premier.eleveId);
    TEleve *sansCarte = a.at(0);
    TEleve *sansConseil = a.at(1);
    const int c1 = SauveConseil(carte->ELEVE_ID, kAnneeImpr, DateImpr(), QStringLiteral("Synthèse"),
                                QStringLiteral("Bon courage"));
    // Tutorat is added before Contrat, and the page further down lists them in that order.
    AjouteRemediation(c1, carte->ELEVE_ID, kTutorat, school.teacherIds.at(0));
    AjouteRemediation(c1, carte->ELEVE_ID, kContrat, 0, 0, QStringLiteral("x"));
    SauveConseil(sansCarte->ELEVE_ID, kAnneeImpr, DateImpr());
    // A council of another hour of the same day is another council.
    SauveConseil(sansConseil->ELEVE_ID, kAnneeImpr, DateImpr(9));

    // Each of the first two pupils and the last id drops out for its own reason: a council at
    // another hour, a council without a failed competence, and no such pupil. None of them stops
    // the others from being printed.
    const QList<TDocumentDeliberation> pages = PagesCompetencesNonAcquises(
        *ecole, DateImpr(), {sansConseil->ELEVE_ID, sansCarte->ELEVE_ID, carte->ELEVE_ID, 987654}, carte);
    ASSERT_EQ(pages.size(), 2);
    const TDocumentDeliberation &competences = pages.at(0);
    EXPECT_EQ(competences.Modele, QStringLiteral("RecapitulatifCompetence"));
    ASSERT_EQ(competences.Noeuds.size(), 1);
    const TNoeudDocument &racine = competences.Noeuds.at(0);
    EXPECT_EQ(racine.Texte, carte->GetNomPrenom());
    EXPECT_EQ(ChampImpr(racine, "NomEleve"), carte->GetNomMajuscule());
    EXPECT_EQ(ChampImpr(racine, "Classe"), carte->Classe->GetLibelle());
    // Headings, acquired and being-acquired competences are left out.
    QStringList vues;
    // Subjects and their competences are flattened to "subject:number name", so a competence under
    // the wrong subject would show up as well as one too many.
    for (const TNoeudDocument &m : racine.Enfants)
        for (const TNoeudDocument &c : m.Enfants)
            vues << ChampImpr(m, "NomMatiere") + QLatin1Char(':') + ChampImpr(c, "NumCompetence") +
                        QLatin1Char(' ') + ChampImpr(c, "Competence");
    EXPECT_EQ(vues, (QStringList{QStringLiteral("Français:1.1 Comprendre"),
                                 QStringLiteral("Mathématique:1 Calculer")}));

    const TDocumentDeliberation &remediation = pages.at(1);
    EXPECT_EQ(remediation.Modele, QStringLiteral("Remediation"));
    ASSERT_EQ(remediation.Noeuds.size(), 1);
    // Each type's name is followed by a line break, the last one too. The teacher and the text "x"
    // given above do not appear, unlike in the conclusion.
    EXPECT_EQ(ChampImpr(remediation.Noeuds.at(0), "Remediation"), QStringLiteral("Tutorat\nContrat\n"));
    // The page takes the message to the parents, not the council's synthesis, which was given a
    // different text above to tell them apart.
    EXPECT_EQ(ChampImpr(remediation.Noeuds.at(0), "SyntheseParent"), QStringLiteral("Bon courage"));
    EXPECT_EQ(ChampImpr(remediation.Noeuds.at(0), "PrenomEleve"), carte->PRENOM);

    // Nobody with a competence not acquired: no page.
    EXPECT_TRUE(PagesCompetencesNonAcquises(*ecole, DateImpr(), {sansCarte->ELEVE_ID}, nullptr).isEmpty());
}

// DonneesProcesVerbal follows the ids in the order given and starts a class node whenever the
// class differs from that of the pupil before. A pupil appears when the council has a synthesis or
// a conclusion.
TEST_F(ImpressionConseil, TheRecordOpensAClassWhenItChangesAndLeavesOutEmptyCouncils)
{
    QList<TEleve *> a, b;
    ASSERT_TRUE(DeuxClasses(a, b));
    TProfesseurs *profs = ecole->GetProfesseurs();
    // The second class gets a co-tutor.
    TClasse *classeB = b.at(0)->Classe;
    TProfesseur *co = profs->FindById(school.teacherIds.last());
    ASSERT_TRUE(co);
    // Set on the class object in memory, which works because the same school is handed to the
    // record below.
    classeB->SetCotitulaire(co);

    // The blanks around this synthesis must be trimmed: the record is expected to show "Bon
    // trimestre".
    const int ca0 =
        SauveConseil(a.at(0)->ELEVE_ID, kAnneeImpr, DateImpr(), QStringLiteral("  Bon trimestre  "));
    // A synthesis of blanks counts as empty, but the remediation added next gives a conclusion, so
    // this pupil stays in the record. The next council has blanks and a line break and no
    // remediation, and is left out.
    const int ca1 = SauveConseil(a.at(1)->ELEVE_ID, kAnneeImpr, DateImpr(), QStringLiteral("   "));
    AjouteRemediation(ca1, a.at(1)->ELEVE_ID, kEtude);
    SauveConseil(a.at(2)->ELEVE_ID, kAnneeImpr, DateImpr(), QStringLiteral(" \n "));
    const int cb0 = SauveConseil(b.at(0)->ELEVE_ID, kAnneeImpr, DateImpr(), QStringLiteral("Synthèse B"));
    Q_UNUSED(ca0);
    Q_UNUSED(cb0);
    // A pupil without a council of that date.
    TEleve *sans = a.size() > 3 ? a.at(3) : nullptr;

    // The pupil of the second class stands between two of the first, which forces the first class
    // to be opened twice.
    QList<int> ids{a.at(0)->ELEVE_ID, b.at(0)->ELEVE_ID, a.at(1)->ELEVE_ID, a.at(2)->ELEVE_ID};
    // This case is covered only when the first class has a fourth pupil.
    if (sans)
        ids << sans->ELEVE_ID;
    const TDocumentDeliberation pv = DonneesProcesVerbal(*ecole, DateImpr(), ids, nullptr);
    EXPECT_EQ(pv.Modele, QStringLiteral("PVConseilDeClasse"));
    // 20 March 2025 is a Thursday, hence "jeudi". The check is on the beginning, so the title may
    // go on after the date.
    EXPECT_TRUE(
        pv.Titre.startsWith(QStringLiteral("Procès verbal du conseil de classe du jeudi 20 mars 2025")))
        << pv.Titre.toStdString();
    EXPECT_TRUE(pv.Variables.contains(QStringLiteral("AnneeScolaire=2024-2025")));

    // Class a, class b, class a again: the pupils are not consecutive.
    ASSERT_EQ(pv.Noeuds.size(), 3);
    // A class may have no tutor, and the field is then expected to be empty.
    const QString titulaireA =
        a.at(0)->Classe->GetTitulaire() ? a.at(0)->Classe->GetTitulaire()->GetDisplayName() : QString();
    // With a co-tutor, " / " and the second name are added even when the tutor is missing.
    const QString titulaireB =
        (classeB->GetTitulaire() ? classeB->GetTitulaire()->GetDisplayName() : QString()) +
        QStringLiteral(" / ") + co->GetDisplayName();
    // One entry per expected class node, in order. The lists hold one value per pupil and an empty
    // string where the field is blank, so a missing field and a missing pupil give different
    // results.
    const struct
    {
        const TClasse *classe;
        QString titulaire;
        QStringList eleves;
        QStringList syntheses;
        QStringList conclusions;
    } attendus[] = {
        {a.at(0)->Classe,
         titulaireA,
         {a.at(0)->GetNomPrenom()},
         {QStringLiteral("Bon trimestre")},
         {QString()}},
        {classeB, titulaireB, {b.at(0)->GetNomPrenom()}, {QStringLiteral("Synthèse B")}, {QString()}},
        // a1: blank synthesis but a conclusion; a2: neither, left out.
        {a.at(1)->Classe,
         titulaireA,
         {a.at(1)->GetNomPrenom()},
         {QString()},
         {QStringLiteral("Etude dirigée")}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TNoeudDocument &classe = pv.Noeuds.at(i);
        EXPECT_EQ(ChampImpr(classe, "Classe"), attendus[i].classe->GetLibelle());
        EXPECT_EQ(ChampImpr(classe, "TITULAIRE"), attendus[i].titulaire);
        QStringList eleves, syntheses, conclusions;
        // Names, syntheses and conclusions are collected side by side, so the same position in the
        // three lists refers to the same pupil.
        for (const TNoeudDocument &e : classe.Enfants) {
            eleves << e.Texte;
            syntheses << ChampImpr(e, "Synthese");
            conclusions << ChampImpr(e, "Conclusion");
        }
        EXPECT_EQ(eleves, attendus[i].eleves);
        EXPECT_EQ(syntheses, attendus[i].syntheses);
        EXPECT_EQ(conclusions, attendus[i].conclusions);
    }
    // Makes sure the first class does have a tutor; otherwise the comparisons above would have
    // matched two empty texts.
    EXPECT_FALSE(titulaireA.isEmpty());
}
