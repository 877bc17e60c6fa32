/*
 * Exercises the pupil's view of competences still to be worked on and of the commitments taken for
 * them. The wording test needs no fixture; the others work on a school loaded over the rows of
 * ModeEleveBase. Data goes from the latest period to its subjects, then to a subject's competences
 * and their commitments, which can be stored, listed as a marked-up history or gathered for
 * printing. Storing is checked against the table itself and through a second school, so a change
 * held just in memory would not pass.
 */
#include "pedagogy/ModeEleve.h"
#include "pedagogy/tests/FixtureModeEleve.h"

#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_CompetencesEngagements.h"
#include "model/school/Classe_Matieres.h"

#include <string>

namespace modeelevetest {

using namespace fixturemodeeleve;

class ModeEleveTest : public ModeEleveBase
{
protected:
    // The base class is constructed first, so what it sets up is in place before the school is
    // created. The pupil is then looked up in that school and has to be used while it lives.
    ModeEleveTest()
    {
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(eleveId);
    }

    // Reads a column straight from the table, past the objects under test. The column name is
    // spliced into the statement, so it has to be a literal column name.
    QVariant Stocke(const char *colonne, int evaluationId) const
    {
        return FirstValue(
            QStringLiteral("SELECT %1 FROM ENGAGEMENTS_ELEVE WHERE EVALUATION_COMPETENCE_PIA_ID = %2")
                .arg(QLatin1String(colonne))
                .arg(evaluationId));
    }

    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
};

TEST(ModeEleveWording, BothLayoutsAndThePeriodLabel)
{
    // The setting is global, so it is put back at the end of the loop for the tests that follow.
    // The checks in between are EXPECT, which let the function go on after a failure; an ASSERT
    // would return early and leave the changed value.
    const int avant = GlobalParams.AN_NEWPIA;
    const struct
    {
        int anNewPia;
        int annee;
        // The old layout applies to years before the configured one: with 2020, the year 2019 is
        // old and 2020 itself already new. A setting of 0 gives the new layout.
        bool ancienne;
    } cas[] = {{0, 2015, false}, {2020, 2019, true}, {2020, 2020, false}, {2020, 2024, false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.anNewPia) + " / " + std::to_string(c.annee));
        GlobalParams.AN_NEWPIA = c.anNewPia;
        const bool a = ModeEleve::AncienneDisposition(c.annee);
        EXPECT_EQ(a, c.ancienne);
        const QString etat = a ? QStringLiteral("non maîtrisée") : QStringLiteral("à travailler");
        EXPECT_EQ(ModeEleve::TitreListe(a), a ? QStringLiteral("Compétences non maîtrisées")
                                              : QStringLiteral("Compétences à travailler"));
        // Zero takes the singular, as French does; the plural starts at two.
        EXPECT_EQ(ModeEleve::PhraseCompte(a, 0), QStringLiteral("Tu as 0 compétence ") + etat);
        EXPECT_EQ(ModeEleve::PhraseCompte(a, 1), QStringLiteral("Tu as 1 compétence ") + etat);
        EXPECT_EQ(ModeEleve::PhraseCompte(a, 3), a ? QStringLiteral("Tu as 3 compétences non maîtrisées")
                                                   : QStringLiteral("Tu as 3 compétences à travailler"));
        // The history has its own wording for the old layout, non acquise instead of non
        // maîtrisée, so it can't be assembled from the state used above. Both phrases begin with a
        // space.
        EXPECT_EQ(ModeEleve::PhraseHistoriqueVide(a),
                  a ? QStringLiteral(" Aucune compétence non acquise n'a été indiquée pour cet élève.")
                    : QStringLiteral(" Aucune compétence à travailler n'a été indiquée pour cet élève."));
    }
    GlobalParams.AN_NEWPIA = avant;

    // Indexed by period. The entries for 0 and 8 are empty because periods outside 1 to 7 have no
    // label.
    const char *labels[] = {"", "1re", "2e", "3e", "4e", "5e", "6e", "7e", ""};
    for (int p = 0; p <= 8; ++p)
        EXPECT_EQ(ModeEleve::LibellePeriode(p), QString::fromLatin1(labels[p])) << p;
    // Without a label the surrounding text remains, including the space before the abbreviation.
    EXPECT_EQ(ModeEleve::LignePeriode(0), QStringLiteral("( pér.)"));
    EXPECT_EQ(ModeEleve::LignePeriode(2), QStringLiteral("(2e pér.)"));

    const struct
    {
        int n;
        // Zero commitments have words of their own instead of a figure, unlike zero competences.
        // The accents in these texts are why they are converted from UTF-8.
        const char *competences, *engagements, *phrase;
    } comptes[] = {{0, "0 compétence", "aucun engagement", "aucun engagement n'a été defini."},
                   {1, "1 compétence", "1 engagement", "tu as pris l'engagement suivant:"},
                   {2, "2 compétences", "2 engagements", "tu as pris les engagements suivants:"}};
    for (const auto &c : comptes) {
        EXPECT_EQ(ModeEleve::CompteCompetences(c.n), QString::fromUtf8(c.competences));
        EXPECT_EQ(ModeEleve::CompteEngagements(c.n), QString::fromUtf8(c.engagements));
        EXPECT_EQ(ModeEleve::PhraseComplement(c.n), QString::fromUtf8(c.phrase));
    }
}

// Follows the view's own path: latest period, subjects of that period, competences of a subject.
// Subjects without a competence to work on are left out, so the drawing subject gives an empty
// list.
TEST_F(ModeEleveTest, TheLatestPeriodGivesTheSubjectsAndTheirCompetences)
{
    ASSERT_NE(eleve, nullptr);
    EXPECT_EQ(ModeEleve::DernierePeriode(eleve), 2);

    const QList<ModeEleve::TMatiereEleve> p2 = ModeEleve::Matieres(ecole.get(), eleve, 2);
    ASSERT_EQ(p2.size(), 2);
    EXPECT_EQ(p2[0].Matiere->Id, kFrancais);
    EXPECT_EQ(p2[0].Libelle, QStringLiteral("Français"));
    EXPECT_EQ(p2[0].Nombre, 2);
    EXPECT_EQ(p2[1].Matiere->Id, kMath);
    EXPECT_EQ(p2[1].Nombre, 1);
    // Period 1: only French, one competence; an acquired code counts for
    // nothing.
    const QList<ModeEleve::TMatiereEleve> p1 = ModeEleve::Matieres(ecole.get(), eleve, 1);
    ASSERT_EQ(p1.size(), 1);
    EXPECT_EQ(p1[0].Nombre, 1);

    const QList<ModeEleve::TCompetenceEleve> c1 = ModeEleve::Competences(ecole.get(), eleve, 1, kFrancais);
    ASSERT_EQ(c1.size(), 1);
    EXPECT_EQ(c1[0].Competence->Id, kLire);
    // The stored blank second commitment is no commitment.
    EXPECT_EQ(c1[0].Engagements, 1);
    const QList<ModeEleve::TCompetenceEleve> c2 = ModeEleve::Competences(ecole.get(), eleve, 2, kFrancais);
    ASSERT_EQ(c2.size(), 2);
    EXPECT_EQ(c2[1].Competence->Id, kEcrire);
    // The link text is cut to 80 characters; the history shows the same label in full.
    EXPECT_EQ(c2[1].Lien, LibelleLong().left(80));
    EXPECT_EQ(c2[0].Engagements, 0);
    EXPECT_TRUE(ModeEleve::Competences(ecole.get(), eleve, 2, kDessin).isEmpty());

    // The first proposal is blank, so a competence without proposals still gives a list of one
    // empty entry.
    EXPECT_EQ(ModeEleve::Propositions(ecole.get(), ecole->GetCompetencesPIA()->FindById(kLire)),
              (QStringList{QString(), QStringLiteral("Je lis chaque soir."),
                           QStringLiteral("Je relis mes notes.")}));
    EXPECT_EQ(ModeEleve::Propositions(ecole.get(), ecole->GetCompetencesPIA()->FindById(kCompter)),
              QStringList{QString()});

    TEleve *autre = ecole->GetEleveById(AutreEleve());
    ASSERT_NE(autre, nullptr);
    // A pupil with no evaluation has 0 as latest period, and asking for period 0 gives no
    // subjects, so the value can be passed on without a special case.
    EXPECT_EQ(ModeEleve::DernierePeriode(autre), 0);
    EXPECT_TRUE(ModeEleve::Matieres(ecole.get(), autre, 0).isEmpty());
}

TEST_F(ModeEleveTest, CommitmentsAreStoredAtOnceAndMarkWhatChanged)
{
    TCompetencePIA *lire = ecole->GetCompetencesPIA()->FindById(kLire);
    const struct
    {
        const char *un, *deux;
        // Tells whether each text differs from what the previous step stored. The steps therefore
        // depend on their order: the second changes just the second text, the third just the
        // first, and the repeat marks neither.
        bool marque1, marque2;
    } etapes[] = {
        {"Je lis chaque soir.", "", true, false},
        {"Je lis chaque soir.", "Je lis l'énoncé deux fois.", false, true},
        {"J'emprunte un livre.", "Je lis l'énoncé deux fois.", true, false},
        {"J'emprunte un livre.", "Je lis l'énoncé deux fois.", false, false},
    };
    for (const auto &e : etapes) {
        SCOPED_TRACE(std::string(e.un) + " | " + e.deux);
        const auto marques = ModeEleve::EnregistreEngagements(
            eleve, 2, kFrancais, lire, QString::fromUtf8(e.un), QString::fromUtf8(e.deux));
        ASSERT_TRUE(marques.has_value());
        EXPECT_EQ(marques->Engagement1, e.marque1);
        EXPECT_EQ(marques->Engagement2, e.marque2);
        // Read back from the table, not the list.
        EXPECT_EQ(Stocke("ENGAGEMENT1", 21).toString(), QString::fromUtf8(e.un));
        // Trimmed because an empty commitment may be stored as a blank; the first step, with no
        // second text, relies on this.
        EXPECT_EQ(Stocke("ENGAGEMENT2", 21).toString().trimmed(), QString::fromUtf8(e.deux));
    }
    // Four saves leave a single row, so later saves update the first one instead of adding to it.
    EXPECT_EQ(
        FirstValue(
            QStringLiteral("SELECT COUNT(*) FROM ENGAGEMENTS_ELEVE WHERE EVALUATION_COMPETENCE_PIA_ID = 21"))
            .toInt(),
        1);
    EXPECT_EQ(Stocke("ANNEE_SCOLAIRE", 21).toInt(), kAnnee);
    EXPECT_EQ(ModeEleve::Competences(ecole.get(), eleve, 2, kFrancais)[0].Engagements, 2);

    // No evaluation of that period, subject and competence: nothing stored.
    const int avant = FirstValue(QStringLiteral("SELECT COUNT(*) FROM ENGAGEMENTS_ELEVE")).toInt();
    // A wrong period, a subject the competence doesn't belong to and a null competence each give
    // no marks; the row count taken beforehand shows that the table is untouched.
    EXPECT_FALSE(ModeEleve::EnregistreEngagements(eleve, 3, kFrancais, lire, QStringLiteral("x"), QString()));
    EXPECT_FALSE(ModeEleve::EnregistreEngagements(eleve, 2, kMath, lire, QStringLiteral("x"), QString()));
    EXPECT_FALSE(
        ModeEleve::EnregistreEngagements(eleve, 2, kFrancais, nullptr, QStringLiteral("x"), QString()));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ENGAGEMENTS_ELEVE")).toInt(), avant);

    // A fresh read finds what was stored.
    TEcole relu(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt, false);
    // Pupil and competence both come from the second school, so nothing held by the first can
    // supply the texts.
    const auto textes = ModeEleve::Engagements(relu.GetEleveById(eleveId), 2, kFrancais,
                                               relu.GetCompetencesPIA()->FindById(kLire));
    EXPECT_EQ(textes.first, QStringLiteral("J'emprunte un livre."));
    EXPECT_EQ(textes.second, QStringLiteral("Je lis l'énoncé deux fois."));
}

TEST_F(ModeEleveTest, HistoryListsEveryPeriodWithEscapedTexts)
{
    const QStringList items = ModeEleve::Historique(ecole.get(), eleve, false, 3);
    // A flat list in display order: subject heading, period line, competences indented by 65,
    // their commitments by 100. A period with nothing to show has no line, so mathematics starts
    // at Période 2. Names and commitments are escaped, since the items are markup: Lire <vite>
    // becomes Lire &lt;vite&gt;.
    const QStringList attendus{
        QStringLiteral("<BR><B>Français</B><BR><IMG src=\"BlueBar\"><BR>"),
        QStringLiteral("<FONT color=\"#0000C6\">Période 1</FONT>"),
        QStringLiteral("<IND x=\"65\"><IMG src=\"go\">Lire &lt;vite&gt; &amp; bien"),
        QStringLiteral("<IND x=\"100\"><IMG src=\"Note\">J'écris &lt;b&gt;propre&lt;/b&gt;"),
        QStringLiteral("<FONT color=\"#0000C6\">Période 2</FONT>"),
        QStringLiteral("<IND x=\"65\"><IMG src=\"go\">Lire &lt;vite&gt; &amp; bien"),
        QStringLiteral("<IND x=\"65\"><IMG src=\"go\">") + LibelleLong(),
        QStringLiteral("<BR><B>Mathématique</B><BR><IMG src=\"BlueBar\"><BR>"),
        QStringLiteral("<FONT color=\"#0000C6\">Période 2</FONT>"),
        QStringLiteral("<IND x=\"65\"><IMG src=\"go\">Compter"),
    };
    EXPECT_EQ(items, attendus);
    // Only PERIOD_PIA periods count: with one, mathematics has nothing.
    const QStringList une = ModeEleve::Historique(ecole.get(), eleve, false, 1);
    // The first four items are the French heading, Période 1, one competence and its single
    // commitment; the blank second one adds no item.
    EXPECT_EQ(une, attendus.mid(0, 4));

    TEleve *autre = ecole->GetEleveById(AutreEleve());
    for (bool ancienne : {false, true}) {
        const QStringList vide = ModeEleve::Historique(ecole.get(), autre, ancienne, 3);
        // An empty history is not an empty list: it holds a line break and the phrase for the
        // layout asked for.
        ASSERT_EQ(vide.size(), 2);
        EXPECT_EQ(vide[0], QStringLiteral("<BR>"));
        EXPECT_EQ(vide[1], QStringLiteral("<B><FONT color=\"#4040FF\">") +
                               ModeEleve::PhraseHistoriqueVide(ancienne) + QStringLiteral("</FONT></B>"));
    }
}

TEST_F(ModeEleveTest, PrintedListFollowsTheLatestPeriod)
{
    // Gives the first competence two commitments, so the printed phrase takes its plural form; the
    // second competence keeps the phrase for none.
    ModeEleve::EnregistreEngagements(eleve, 2, kFrancais, ecole->GetCompetencesPIA()->FindById(kLire),
                                     QStringLiteral("Je lis chaque soir."),
                                     QStringLiteral("Je relis mes notes."));
    const ModeEleve::TImpressionEngagements d = ModeEleve::DonneesImpression(ecole.get(), eleve, 2);
    EXPECT_EQ(d.Periode, QStringLiteral("2e"));
    EXPECT_EQ(d.NomEleve, eleve->GetNomPrenom());
    EXPECT_EQ(d.AnneeScolaire, ecole->GetLibelleAnneeScolaire());
    ASSERT_EQ(d.Matieres.size(), 2);
    EXPECT_EQ(d.Matieres[0].NomMatiere, QStringLiteral("Français"));
    ASSERT_EQ(d.Matieres[0].Competences.size(), 2);
    const auto &lire = d.Matieres[0].Competences[0];
    // Printed names stay as entered, with no escaping, unlike in the history.
    EXPECT_EQ(lire.NomCompetence, QStringLiteral("Lire <vite> & bien"));
    EXPECT_EQ(lire.PhraseCompl, QStringLiteral("tu as pris les engagements suivants:"));
    ASSERT_EQ(lire.Engagements.size(), 2);
    EXPECT_EQ(lire.Engagements[1].Engagement, QStringLiteral("Je relis mes notes."));
    EXPECT_EQ(d.Matieres[0].Competences[1].PhraseCompl, QStringLiteral("aucun engagement n'a été defini."));
    EXPECT_EQ(d.Matieres[1].Competences[0].NomCompetence, QStringLiteral("Compter"));

    // Period 1's list: the blank second commitment is left out.
    const ModeEleve::TImpressionEngagements p1 = ModeEleve::DonneesImpression(ecole.get(), eleve, 1);
    ASSERT_EQ(p1.Matieres.size(), 1);
    EXPECT_EQ(p1.Matieres[0].Competences[0].PhraseCompl, QStringLiteral("tu as pris l'engagement suivant:"));

    TEleve *autre = ecole->GetEleveById(AutreEleve());
    // No period means no subjects, so the print data is empty rather than an error.
    EXPECT_TRUE(ModeEleve::DonneesImpression(ecole.get(), autre, 0).Matieres.isEmpty());
}

} // namespace modeelevetest
