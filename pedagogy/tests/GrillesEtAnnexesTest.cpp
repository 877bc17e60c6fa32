// The grid browser's tree and the annex check's lists and choice of pupil.

#include "pedagogy/GrillesEtAnnexes.h"
#include "internships/Class_Attestations.h"
#include "model/school/Class_Grille.h"
#include "pedagogy/tests/FixtureAnnexes.h"

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------- grid tree

class ArbreGrillesDb : public YearDb
{
protected:
    // A program-wide setting, so it is given its value here, before a test body loads the school.
    ArbreGrillesDb() { GlobalParams.ANNEE = kYear; }
};

// ArbreGrilles groups the class and grid pairs studied in one year under a label per study year.
// Six studies are stored and three must appear; the others fail on a missing grid row, a blank
// code or the wrong year.
TEST_F(ArbreGrillesDb, PairsOfTheYearUnderTheirYearLabelSortedWithoutMissingOrBlankGrids)
{
    // Only the rows below are studied.
    Exec(QStringLiteral("DELETE FROM ETUDES"));
    struct Paire
    {
        const char *classe;
        const char *grille;
        int annee;
        bool grilleExiste;
        const char *option;
    } paires[] = {
        {"1 DQ 4 P", "4PZ", kYear, true, "4321"},
        {"1 D2 4 P", "4PA", kYear, true, "1234"},     // the same year label
        {"1 D3 3C TQ", "C3D", kYear, true, ""},       // no label: the class code
        {"1 D2 3 G", "SANSGRILLE", kYear, false, ""}, // no grid row
        {"1 D2 3 G", " ", kYear, true, ""},           // blank grid code
        {"1 D2 5 G", "5GA", kYear - 1, true, ""},     // another year
    };
    for (const Paire &p : paires) {
        // Without this call the pupil's study names a grid that has no row of its own, which is
        // the SANSGRILLE case.
        if (p.grilleExiste)
            AddClassCode(QString::fromLatin1(p.classe), QString::fromLatin1(p.grille), 1, 4,
                         QString::fromLatin1(p.option));
        Etude e;
        e.year = p.annee;
        e.classe = QString::fromLatin1(p.classe);
        e.grille = QString::fromLatin1(p.grille);
        // Each pair gets its own pupil, named after the grid, since a pair enters the tree through
        // someone who studies it.
        AddStudy(AddPupil(QStringLiteral("Grille"), e.grille), e);
    }
    auto ecole = Load();
    TAllNewGrilles grilles;
    const TArbreGrilles arbre = ArbreGrilles(*ecole, grilles, ecole->AnneeScolaire);

    // The tree is flattened to one "label: code=option" string per node, so a single comparison
    // covers grouping, order and options together.
    QStringList lu;
    for (const TNoeudAnneeGrilles &n : arbre.Noeuds) {
        QStringList enfants;
        for (const TGrilleArbre &g : n.Grilles) {
            ASSERT_NE(g.Grille, nullptr);
            EXPECT_EQ(g.Grille->GRILLE_CODE, g.Texte);
            enfants << g.Texte + QLatin1Char('=') + g.CodeOption;
        }
        lu << n.Texte + QStringLiteral(": ") + enfants.join(QLatin1Char(' '));
    }
    // 4PA comes before 4PZ although it was stored after it, so the children are sorted. Both
    // options follow their own grid, and C3D has an empty one.
    EXPECT_EQ(lu, (QStringList{QStringLiteral("1 D3 3C TQ: C3D="),
                               QStringLiteral("4e année professionnelle: 4PA=1234 4PZ=4321")}));
    // One class code per node, the one that made it.
    ASSERT_EQ(arbre.CodesClasse.size(), 2);
    // Two classes share the label of the fourth year and either may have made the node, so the
    // check below accepts both codes; the size of 2 rules out that both were kept.
    EXPECT_TRUE(arbre.CodesClasse.contains(QStringLiteral("1 D3 3C TQ")));
    EXPECT_TRUE(arbre.CodesClasse.contains(QStringLiteral("1 D2 4 P")) ||
                arbre.CodesClasse.contains(QStringLiteral("1 DQ 4 P")));

    // The year asked, not a fixed one.
    const TArbreGrilles avant = ArbreGrilles(*ecole, grilles, kYear - 1);
    // The same loaded school is asked for the year before, where 5GA is the one pair.
    ASSERT_EQ(avant.Noeuds.size(), 1);
    EXPECT_EQ(avant.Noeuds.at(0).Grilles.at(0).Texte, QStringLiteral("5GA"));
}

// ---------------------------------------------------------------- annexes

TEST_F(AnnexesDb, TheListHoldsEachAnnexOnceThenTheFiveFixedOnes)
{
    auto ecole = Load();
    const QList<TLigneAnnexe> liste = ListeAnnexesVerification(*ecole);
    QStringList lu;
    // The id is printed when the line has an attestation. The fixed annexes have a null pointer
    // there, so the text also shows which kind each line is.
    for (const TLigneAnnexe &l : liste)
        lu << l.Numero + QStringLiteral(" | ") + l.Libelle +
                  (l.Attestation ? QStringLiteral(" #%1").arg(l.Attestation->Id) : QString());
    EXPECT_EQ(lu, (QStringList{QStringLiteral("05 | AOA 3e #%1").arg(kAnnexe5),
                               QStringLiteral("12 | CQ alternance #%1").arg(kAnnexe12),
                               QStringLiteral("OA | AOA - Annexe 22"), QStringLiteral("OB | AOB - Annexe 23"),
                               QStringLiteral("OC | AOC - Annexe 24"),
                               QStringLiteral("Cefa3 | Cefa - AOC - Annexe Cefa3"),
                               QStringLiteral("Cefa3bis | Cefa - AOC (sous réserve) - Annexe Cefa3bis")}));
}

// The offered pupils must be as many as those outside the classes marked IsFondamental, and each
// one is then tested with IsClasseDASPA, a separate question to the model.
TEST_F(AnnexesDb, ReceptionClassPupilsAreNotOffered)
{
    auto ecole = Load();
    int fondamental = 0, secondaire = 0;
    // The conditional picks one of the two counters and the increment applies to the one picked.
    for (int c = 0; c < ecole->NbClasses(); ++c)
        for (int i = 0; i < ecole->GetClasse(c)->NbEleves(); ++i)
            (ecole->GetClasse(c)->IsFondamental() ? fondamental : secondaire)++;
    // Both groups must have pupils, otherwise the equality below would hold without anything
    // having been filtered.
    ASSERT_GT(fondamental, 0);
    ASSERT_GT(secondaire, 0);
    const QList<TEleveAnnexe> eleves = ElevesVerificationAnnexe(*ecole);
    EXPECT_EQ(eleves.size(), secondaire);
    for (const TEleveAnnexe &e : eleves) {
        ASSERT_NE(e.Eleve, nullptr);
        EXPECT_FALSE(e.Eleve->IsClasseDASPA());
        // The text reads class code, space, subclass, " - ", then the name.
        EXPECT_EQ(e.Texte, e.Eleve->Classe->ClasseCode + QLatin1Char(' ') + e.Eleve->Classe->SousClasse +
                               QStringLiteral(" - ") + e.Eleve->GetNomPrenom());
    }
}

// With a chosen pupil the print goes to that pupil, whether or not the annex is theirs. Without
// one, it goes to the first pupil holding the attestation in class order, or to nobody.
TEST_F(AnnexesDb, ThePrintGoesToTheChosenPupilOrToTheFirstHolder)
{
    // Each lambda loads a school just to read an id and lets it go; the number stays usable where
    // a pointer to the pupil would not.
    const int titulaireTard = [&] {
        auto ecole = Load();
        return ClassesSecondaire(*ecole).constLast()->GetEleve(0)->ELEVE_ID;
    }();
    const int titulaireTot = [&] {
        auto ecole = Load();
        return ClassesSecondaire(*ecole).constFirst()->GetEleve(0)->ELEVE_ID;
    }();
    ASSERT_NE(titulaireTard, titulaireTot);
    // The pupil of the last class is written first, so a search following the order of writing
    // would find the wrong one.
    SetAttestation(titulaireTard, kAnnexe5);
    SetAttestation(titulaireTot, kAnnexe5);
    // Loaded after both attestations are stored, so that the school holds them.
    auto ecole = Load();
    const QList<TLigneAnnexe> liste = ListeAnnexesVerification(*ecole);
    // Returns a copy of the line, or an empty line when the number is not in the list.
    auto ligne = [&](const QString &numero) {
        for (const TLigneAnnexe &l : liste)
            if (l.Numero == numero)
                return l;
        return TLigneAnnexe{};
    };
    TEleve *choisi = ecole->GetEleveById(titulaireTard);
    // Number "05" becomes the filter "5", without its leading zero, and a print to the first
    // holder has no attestation id and a false session flag. The chosen pupil was given annex 5,
    // yet is accepted for "12", with that attestation's id and the flag true. Cefa3bis is a fixed
    // annex, so its id stays 0.
    struct Cas
    {
        const char *nom;
        TLigneAnnexe ligne;
        TEleve *eleve;
        int attendu; // 0: nobody
        QString filtre;
        int attestationId;
        bool toutesSessions;
    } cas[] = {
        {"first holder, class by class", ligne(QStringLiteral("05")), nullptr, titulaireTot,
         QStringLiteral("5"), 0, false},
        {"an attestation nobody holds", ligne(QStringLiteral("12")), nullptr, 0, QString(), 0, false},
        {"a fixed annex without pupil", ligne(QStringLiteral("OA")), nullptr, 0, QString(), 0, false},
        {"the chosen pupil", ligne(QStringLiteral("12")), choisi, titulaireTard, QStringLiteral("12"),
         kAnnexe12, true},
        {"a fixed annex for the chosen pupil", ligne(QStringLiteral("Cefa3bis")), choisi, titulaireTard,
         QStringLiteral("Cefa3bis"), 0, true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const TImpressionAnnexe r = ChoixImpressionAnnexe(*ecole, c.ligne, c.eleve);
        // 0 stands for no pupil, and the remaining fields are then not compared.
        EXPECT_EQ(r.Eleve ? r.Eleve->ELEVE_ID : 0, c.attendu);
        if (!c.attendu)
            continue;
        EXPECT_EQ(r.Filtre, c.filtre);
        EXPECT_EQ(r.AttestationId, c.attestationId);
        EXPECT_EQ(r.ToutesSessions, c.toutesSessions);
    }
}

} // namespace
