// The qualification juries' rules: the register of outside members, a
// grid's jury by sub-class, removals, approvals, and the pages printed.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "internships/Class_Jurys.h"
#include "internships/InternshipsSchema.h"
#include "internships/JuryExterieur.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the qualification jury rules against a test school whose rows are reshaped by SQL, then
// reads the results back through the school's objects, through counts in the database and through
// the printed pages. The fixture writes its data first and opens the school last. A test opens the
// school again when it wants to see what was really stored. Grids, teachers and jury lines are
// reached through the currently open school, so pointers taken before a reopening must not be used
// after it.
constexpr int kJeAnnee = 2025;

// 6G made a technical qualification class: its pupils on the grid "6G SC",
// two in sub-class A, the others in B; the 5G pupils all on "5G SC".
class JuryExterieur : public ::testing::Test
{
protected:
    // The order matters: the two schemas are registered before the data module is made, and the
    // school's rows exist before the updates change them.
    JuryExterieur()
    {
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.year = kJeAnnee});
        ExecSql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 3 WHERE CLASSE_CODE = '6G'"));
        // Puts all the 6G pupils in B first; the next update then moves two of them to A. In the
        // other order this one would overwrite the A pupils.
        ExecSql(QStringLiteral("UPDATE ETUDES SET GRILLE_CODE = '6G SC', SOUS_CLASSE = 'B' WHERE CLASSE_CODE = '6G'"));
        // ORDER BY with LIMIT 2 picks the two lowest pupil ids, so the split is the same on each
        // run.
        ExecSql(QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = 'A' WHERE CLASSE_CODE = '6G' AND ELEVE_ID IN "
                               "(SELECT ELEVE_ID FROM ETUDES WHERE CLASSE_CODE = '6G' ORDER BY ELEVE_ID LIMIT 2)"));
        ExecSql(QStringLiteral("UPDATE ETUDES SET GRILLE_CODE = '5G SC' WHERE CLASSE_CODE = '5G'"));
        // Opened after the updates, so whatever the school loads already has the new grids and
        // sub-classes.
        Ouvre();
    }

    // Replaces the school by a fresh one for the same year, which forces a new read from the
    // database. Keep ids rather than pointers across this call.
    void Ouvre()
    {
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kJeAnnee, QString(), true, TDateTime(), std::nullopt,
                                         false);
    }

    TGrille *Grille(const char *classe, const char *grille)
    {
        // A grid no pupil follows is made, as a grid of the school's list.
        TGrille *g = ecole->Grilles->GetOrCreateGrille(QLatin1String(classe), QLatin1String(grille));
        // The link back to the school is set by hand here, so each test gets a grid tied to the
        // school now open.
        g->Ecole = ecole.get();
        return g;
    }

    // i is a position in the fixture's list of teacher ids, not a database id.
    TProfesseur *Prof(int i) { return ecole->GetProfesseurs()->FindById(school.teacherIds.at(i)); }

    // Makes a new outside member through the same validation as the form, a null member meaning
    // "create". The first name is fixed, which is why the pages later show "Durand Anne".
    TJury *Membre(const char *nom, const char *qualite)
    {
        TSaisieMembreJury s;
        s.Nom = QString::fromUtf8(nom);
        s.Prenom = QStringLiteral("Anne");
        s.Qualite = QString::fromUtf8(qualite);
        return ValideMembreJury(ecole.get(), nullptr, s);
    }

    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }

    // Members are destroyed in reverse order: the school goes first, while the data module
    // declared before it still exists. Keep env above ecole.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

// Looks up one entry of a list of "name=value" strings. The "=" is part of the prefix, so a name
// that merely begins another one does not match. For "NumProf=2." the name has 7 characters and
// the value starts at position 8, giving "2.". A missing entry gives "<absent>", which tells it
// apart from an empty value.
QString Valeur(const QStringList &champs, const QString &nom)
{
    for (const QString &c : champs)
        if (c.startsWith(nom + QLatin1Char('=')))
            return c.mid(nom.size() + 1);
    return QStringLiteral("<absent>");
}

} // namespace

TEST_F(JuryExterieur, GridsOfTheQualificationClassesOnly)
{
    // Levels 4 and 7 are accepted while 3 and 8 are refused, which marks both ends of the range.
    // Types 2, 3 and 5 are accepted at those levels; 1 and 4 are refused even at levels 6 and 5.
    const struct
    {
        int niveau, type;
        bool offerte;
    } cas[] = {{4, 2, true}, {7, 5, true}, {6, 3, true}, {3, 3, false}, {8, 2, false}, {6, 1, false}, {5, 4, false}};
    for (const auto &c : cas)
        EXPECT_EQ(IsGrilleJuryQualification(c.niveau, c.type), c.offerte) << c.niveau << "/" << c.type;
}

TEST_F(JuryExterieur, SubClassesOfTheGridsPupils)
{
    // Each sub-class comes once, in order, however many pupils share it.
    EXPECT_EQ(SousClassesGrille(ecole.get(), Grille("6G", "6G SC")), (QStringList{"A", "B"}));
    // No pupil follows this grid, so there is nothing to collect; a null grid below gives the same
    // empty list.
    EXPECT_TRUE(SousClassesGrille(ecole.get(), Grille("6G", "6G LM")).isEmpty());
    EXPECT_EQ(SousClassesGrille(ecole.get(), Grille("5G", "5G SC")).size(), 1);
    EXPECT_TRUE(SousClassesGrille(ecole.get(), nullptr).isEmpty());
}

// "Valider" twice on a new member makes it once and then updates it; an
// empty name and a read-only year write nothing.
TEST_F(JuryExterieur, RegisterOfOutsideMembers)
{
    const QString lignes = QStringLiteral("SELECT COUNT(*) FROM JURY");
    TSaisieMembreJury s;
    s.Titre = 2;
    // The spaces around the name are dropped before it is stored, as the "Durand" read back below
    // shows.
    s.Nom = QStringLiteral("  Durand ");
    s.Prenom = QStringLiteral("Anne");
    // 300 characters are given and 250 kept: a long quality is cut, not refused.
    s.Qualite = QString(300, QLatin1Char('q'));
    TJury *j = ValideMembreJury(ecole.get(), nullptr, s);
    ASSERT_NE(j, nullptr);
    EXPECT_GT(j->Id, 0);
    EXPECT_EQ(j->COMPETENCES.size(), 250);
    s.Localite = QStringLiteral("Namur");
    // Given the existing member, the call updates that object and returns it, so the table still
    // has one row.
    EXPECT_EQ(ValideMembreJury(ecole.get(), j, s), j);
    EXPECT_EQ(Compte(lignes), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT NOM || '/' || ADRESSE_LOCALITE || '/' || TITRE FROM JURY")).toString(),
              QStringLiteral("Durand/Namur/2"));

    // A name of spaces only counts as empty, for a new member and for an existing one, which keeps
    // its old name.
    s.Nom = QStringLiteral("   ");
    EXPECT_EQ(ValideMembreJury(ecole.get(), nullptr, s), nullptr);
    EXPECT_EQ(ValideMembreJury(ecole.get(), j, s), nullptr);
    EXPECT_EQ(j->NOM, QStringLiteral("Durand"));

    ecole->LectureSeule = true;
    s.Nom = QStringLiteral("Martin");
    // Answers the message box with Ok and records it. It is made after the empty-name checks, so
    // exactly one message is expected.
    ScriptedMessageResponder reponses{MessageAnswer::Ok};
    EXPECT_EQ(ValideMembreJury(ecole.get(), nullptr, s), nullptr);
    ASSERT_EQ(reponses.Shown().size(), 1);
    EXPECT_TRUE(reponses.Shown()[0].text.contains(QStringLiteral("Vous n'avez pas le droit de modifier les données.")));
    EXPECT_EQ(Compte(lignes), 1);
}

// The same teacher once per sub-class of a grid; a second time in one
// sub-class does nothing; the outside member carries his quality.
TEST_F(JuryExterieur, OneTeacherOnTwoSubClassesOfAGrid)
{
    TGrille *g = Grille("6G", "6G SC");
    TProfesseur *p = Prof(0);
    const int professeurId = p->Id; // the year is opened again below
    TJuryClasse *a = AjouteProfesseurJury(ecole.get(), g, p, QStringLiteral("Cuisine"), QStringLiteral("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(AjouteProfesseurJury(ecole.get(), g, p, QString(), QStringLiteral("A")), nullptr);
    // A course made of spaces is stored as empty. Sub-class B makes this a different line from the
    // one in A, so the same teacher is accepted.
    TJuryClasse *b = AjouteProfesseurJury(ecole.get(), g, p, QStringLiteral("  "), QStringLiteral("B"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->COURS_PROFESSEUR.isEmpty());
    TJury *m = Membre("Durand", "Cheffe de cuisine");
    TJuryClasse *e = AjouteMembreJury(ecole.get(), g, m, QString());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->QUALITE_JURY, QStringLiteral("Cheffe de cuisine"));
    EXPECT_EQ(AjouteMembreJury(ecole.get(), g, m, QString()), nullptr);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM JURY_CLASSE WHERE CODEGRILLE = '6G SC'")), 3);

    // Read again from the database: lines by sub-class.
    Ouvre();
    TGrille *relue = Grille("6G", "6G SC");
    // An empty sub-class means no filter, so all three lines come back. Asking for "A" leaves out
    // the member, whose line has no sub-class.
    EXPECT_EQ(LignesJuryAffichees(relue, QString()).size(), 3);
    const QList<TJuryClasse *> deA = LignesJuryAffichees(relue, QStringLiteral("A"));
    ASSERT_EQ(deA.size(), 1);
    EXPECT_EQ(deA[0]->COURS_PROFESSEUR, QStringLiteral("Cuisine"));
    // Compared by id, because the reopened school has its own teacher objects.
    EXPECT_EQ(deA[0]->Professeur()->Id, professeurId);
}

TEST_F(JuryExterieur, RemovalAndApprovalWrittenAtOnce)
{
    TGrille *g = Grille("6G", "6G SC");
    TJuryClasse *l = AjouteProfesseurJury(ecole.get(), g, Prof(1), QString(), QString());
    ASSERT_NE(l, nullptr);
    // 20 June 2026: the end of a school year that starts in 2025 falls in the next calendar year.
    const TDateTime jour = TDateTime::EncodeDate(kJeAnnee + 1, 6, 20);
    EXPECT_TRUE(ApprouveJury(ecole.get(), g, jour));
    ecole->LectureSeule = true;
    {
        // One answer for each of the two refusals. The block ends the responder's life before the
        // writes that must succeed.
        ScriptedMessageResponder reponses{MessageAnswer::Ok, MessageAnswer::Ok};
        EXPECT_FALSE(RetireLigneJury(ecole.get(), g, l));
        EXPECT_FALSE(ApprouveJury(ecole.get(), g, TDateTime()));
        EXPECT_EQ(reponses.Shown().size(), 2);
    }
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM JURY_CLASSE")), 1);
    ecole->LectureSeule = false;
    EXPECT_TRUE(RetireLigneJury(ecole.get(), g, l));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM JURY_CLASSE")), 0);
    // The line leaves the jury in memory as well as the table.
    EXPECT_EQ(g->GetJurysClasse()->Count(), 0);

    Ouvre();
    // The approval day survives although the jury has no line left, and the refused call with a
    // zero date did not erase it.
    EXPECT_EQ(Grille("6G", "6G SC")->GetJurysClasse()->GetDateApprobation().Value(), jour.Value());
    // A zero date clears the approval but keeps its row, with a NULL day.
    EXPECT_TRUE(ApprouveJury(ecole.get(), Grille("6G", "6G SC"), TDateTime()));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM JURY_CLASSE_APROUVE WHERE DATE_APPROBATION IS NULL")), 1);
}

// Lines for A and B: four pages, teachers then members of A, then of B;
// a grid without lines: "NÉANT" on both pages.
TEST_F(JuryExterieur, PagesBySubClassAndNeant)
{
    GlobalParams.NOM_OFFIC = QStringLiteral("Athénée fictif");
    TGrille *g = Grille("6G", "6G SC");
    ASSERT_NE(AjouteProfesseurJury(ecole.get(), g, Prof(0), QStringLiteral("Cuisine"), QStringLiteral("A")), nullptr);
    ASSERT_NE(AjouteProfesseurJury(ecole.get(), g, Prof(1), QStringLiteral("Salle"), QStringLiteral("A")), nullptr);
    ASSERT_NE(AjouteMembreJury(ecole.get(), g, Membre("Durand", "Cheffe"), QStringLiteral("B")), nullptr);
    TPresidentJury president{QStringLiteral("La Présidente"), QStringLiteral("Lambert"), QStringLiteral("Claire")};
    const TDateTime date = TDateTime::EncodeDate(kJeAnnee + 1, 6, 30);

    // Two sub-classes with two pages each make four: the teachers' page, then the outside members'
    // page, for A and then for B.
    const QList<TPageCompositionJury> pages = PagesCompositionJury(ecole.get(), {g}, president, date);
    ASSERT_EQ(pages.size(), 4);
    const struct
    {
        bool exterieurs;
        const char *sousClasse;
        // A page with nobody to list still has one line, whose name is "NÉANT".
        QStringList noms;
    } attendues[] = {
        {false, "A", {Prof(0)->NOM + " " + Prof(0)->PRENOM, Prof(1)->NOM + " " + Prof(1)->PRENOM}},
        {true, "A", {QStringLiteral("NÉANT")}},
        {false, "B", {QStringLiteral("NÉANT")}},
        {true, "B", {QStringLiteral("Durand Anne")}},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TPageCompositionJury &p = pages[i];
        EXPECT_EQ(p.Exterieurs, attendues[i].exterieurs);
        EXPECT_EQ(p.SousClasse, QLatin1String(attendues[i].sousClasse));
        EXPECT_EQ(Valeur(p.Variables, QStringLiteral("Orientation")),
                  g->GetLibelleOfficiel() + QStringLiteral(" (sous-classe ") + attendues[i].sousClasse + ")");
        QStringList noms;
        // The two kinds of page name their field differently, so the key is chosen by the page's
        // kind.
        for (const TLigneCompositionJury &l : p.Lignes)
            noms << Valeur(l.Champs, p.Exterieurs ? QStringLiteral("NomJury") : QStringLiteral("NomProfesseur"));
        EXPECT_EQ(noms, attendues[i].noms);
        EXPECT_EQ(Valeur(p.Variables, QStringLiteral("TypeEnseignement")), QStringLiteral("technique"));
        // The article is dropped: "La Présidente" prints as "Présidente".
        EXPECT_EQ(Valeur(p.Variables, QStringLiteral("TitrePresident")), QStringLiteral("Présidente"));
        EXPECT_EQ(Valeur(p.Variables, QStringLiteral("AnneeScolaire")), QStringLiteral("2025 - 2026"));
        EXPECT_EQ(Valeur(p.Variables, QStringLiteral("AnneeEtudeLettre")), QStringLiteral("Sixième"));
        // Both sides are booleans: the date must be missing on the teachers' pages and present on
        // the members' pages.
        EXPECT_EQ(Valeur(p.Variables, QStringLiteral("DateDocument")) == QStringLiteral("<absent>"), !p.Exterieurs);
    }
    // The class code followed directly by the grid code: "6G" and "6G SC".
    EXPECT_EQ(pages[0].Racine, QStringLiteral("6G6G SC"));
    // Numbering starts at 1, so the line at index 1 prints "2.".
    EXPECT_EQ(Valeur(pages[0].Lignes[1].Champs, QStringLiteral("NumProf")), QStringLiteral("2."));
    EXPECT_EQ(Valeur(pages[0].Lignes[1].Champs, QStringLiteral("CoursProf")), QStringLiteral("Salle"));
    EXPECT_EQ(Valeur(pages[3].Lignes[0].Champs, QStringLiteral("Qualite")), QStringLiteral("Cheffe"));

    // No line and no date: one pair, undated, "NÉANT" on both.
    const QList<TPageCompositionJury> vide =
        PagesCompositionJury(ecole.get(), {Grille("6G", "6G LM")}, president, TDateTime());
    ASSERT_EQ(vide.size(), 2);
    // value(0) gives an empty line if the list has none, so a missing "NÉANT" fails the check
    // instead of reading outside the list.
    EXPECT_EQ(Valeur(vide[0].Lignes.value(0).Champs, QStringLiteral("NomProfesseur")), QStringLiteral("NÉANT"));
    EXPECT_EQ(Valeur(vide[1].Lignes.value(0).Champs, QStringLiteral("NomJury")), QStringLiteral("NÉANT"));
    EXPECT_EQ(Valeur(vide[1].Variables, QStringLiteral("DateDocument")), QStringLiteral("<absent>"));
    // Without sub-classes the orientation is the bare official label, with no suffix.
    EXPECT_EQ(Valeur(vide[0].Variables, QStringLiteral("Orientation")), Grille("6G", "6G LM")->GetLibelleOfficiel());
}

TEST_F(JuryExterieur, PresidentFromTheHeadsCivility)
{
    GlobalParams.DIR_NOM = QStringLiteral("Lambert");
    // Codes 2 and 3 share the feminine form. Codes outside 1 to 3 give an empty civility, but the
    // head's name is filled in all the same.
    const struct
    {
        int code;
        const char *civilite;
    } cas[] = {{1, "Le Président"}, {2, "La Présidente"}, {3, "La Présidente"}, {0, ""}, {4, ""}};
    for (const auto &c : cas) {
        const TPresidentJury p = PresidentParDefaut(c.code);
        EXPECT_EQ(p.Civilite, QString::fromUtf8(c.civilite)) << c.code;
        EXPECT_EQ(p.Nom, QStringLiteral("Lambert"));
    }
}
