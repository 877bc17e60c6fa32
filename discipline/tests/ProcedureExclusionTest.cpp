// The definitive-exclusion checklist's steps and branches, and the
// harassment manager's example content, without a window.
#include "discipline/ProcedureExclusion.h"
#include "discipline/Class_Discipline.h"
#include "discipline/HarcelementExemple.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>
#include <QSettings>

namespace {

using B = TBlocExclusion;
using S = TSuiteExclusion;

// Keeps just the block kinds, so that one comparison checks both the number of blocks and their
// order.
QList<B> Blocs(const QList<TElementExclusion> &l)
{
    QList<B> r;
    for (const TElementExclusion &e : l)
        r << e.Bloc;
    return r;
}

// The continuation of the one box (or answer) of a part.
const TElementExclusion *Declencheur(const QList<TElementExclusion> &l)
{
    // Stops at the first box or question. The result points into l, so the caller must keep the
    // list alive while using it; null means that nothing in the part leads further.
    for (const TElementExclusion &e : l)
        if (e.Bloc == B::Case || e.Bloc == B::OuiNon)
            return &e;
    return nullptr;
}

// The table is the map of the procedure. Only the Ecartement part asks a question, so it alone has
// a second continuation for "Non"; elsewhere SuiteNon must stay Aucune.
TEST(ProcedureExclusion, EachPartHoldsItsBlocksAndLeadsToTheNext)
{
    struct Cas
    {
        S suite;
        QList<B> blocs;
        QString declencheur; // caption of its box, or the answer's name
        S suivante;
        S suivanteNon;
    };
    const QList<Cas> cas = {
        {S::Temoignages,
         {B::Titre, B::Texte, B::MemoSaisie, B::Case},
         QStringLiteral("Tous les témoignages ont été consignés"),
         S::Ecartement,
         S::Aucune},
        {S::Ecartement, {B::Titre, B::Texte, B::OuiNon}, QString(), S::EcartementPeriode, S::Convocation},
        {S::EcartementPeriode,
         {B::Periode, B::Case, B::Espace},
         QStringLiteral("Les dates ci-dessus sont correctes"),
         S::EcartementDocument,
         S::Aucune},
        {S::EcartementDocument,
         {B::Case, B::Espace},
         QStringLiteral("Le document d'écartement a été imprimé"),
         S::Convocation,
         S::Aucune},
        {S::Convocation,
         {B::Titre, B::Date, B::Case, B::Espace},
         QStringLiteral("La date ci-dessus est correcte"),
         S::ConvocationCourrier,
         S::Aucune},
        {S::ConvocationCourrier,
         {B::Date, B::Case, B::Espace},
         QStringLiteral("La date ci-dessus est correcte"),
         S::ConvocationBordereau,
         S::Aucune},
        {S::ConvocationBordereau,
         {B::Case, B::Espace},
         QStringLiteral("Le bordereau d'envoi du courrier est photocopié et placé dans le dossier"),
         S::ConvocationReception,
         S::Aucune},
        {S::ConvocationReception,
         {B::Case, B::Espace},
         QStringLiteral("Le bordereau de réception du courrier recommandé a été reçu, il a été photocopié et "
                        "placé dans le dossier"),
         S::Aucune,
         S::Aucune},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(int(c.suite)));
        const QList<TElementExclusion> l = SuiteProcedureExclusion(c.suite);
        EXPECT_EQ(Blocs(l), c.blocs);
        const TElementExclusion *d = Declencheur(l);
        ASSERT_NE(d, nullptr);
        // A question has no caption to compare here, which is why its row holds an empty string.
        if (d->Bloc == B::Case)
            EXPECT_EQ(d->Texte, c.declencheur);
        EXPECT_EQ(d->Suite, c.suivante);
        EXPECT_EQ(d->SuiteNon, c.suivanteNon);
    }
    // Aucune marks the end of the procedure and yields no blocks, so a caller may ask for it
    // without a special case.
    EXPECT_TRUE(SuiteProcedureExclusion(S::Aucune).isEmpty());
}

// The positions used here follow the block order checked above: 0 is the title where there is one,
// and the text or date comes next. Trailing blanks, as in "écarté du ", belong to the captions and
// are compared as well.
TEST(ProcedureExclusion, StepTitlesTextsAndDatesAreThoseOfTheProcedure)
{
    const QList<TElementExclusion> ecartement = SuiteProcedureExclusion(S::Ecartement);
    EXPECT_EQ(ecartement.at(0).Texte, QStringLiteral("Ecartement de l'élève"));
    EXPECT_EQ(ecartement.at(1).Texte, QStringLiteral("L'élève est-il écarté provisoirement de l'école ?"));
    // A period block carries two captions, one in Texte and the other in Texte2, whereas a single
    // date uses Texte alone.
    const TElementExclusion periode = SuiteProcedureExclusion(S::EcartementPeriode).at(0);
    EXPECT_EQ(periode.Texte, QStringLiteral("L'élève est écarté du "));
    EXPECT_EQ(periode.Texte2, QStringLiteral("au"));
    const QList<TElementExclusion> convocation = SuiteProcedureExclusion(S::Convocation);
    EXPECT_EQ(convocation.at(0).Texte, QStringLiteral("Convocation à une audition"));
    EXPECT_EQ(convocation.at(1).Texte, QStringLiteral("Les parents sont convoqué en date du "));
    EXPECT_EQ(SuiteProcedureExclusion(S::ConvocationCourrier).at(0).Texte,
              QStringLiteral("Le courrier de convocation a été envoyé le "));
    const QList<TElementExclusion> temoignages = SuiteProcedureExclusion(S::Temoignages);
    EXPECT_EQ(temoignages.at(0).Texte, QStringLiteral("Témoignages"));
    EXPECT_EQ(temoignages.at(1).Texte, QStringLiteral("Compte rendu :"));
    // Position 2 is the entry memo, which asks for the focus when the part appears.
    EXPECT_TRUE(temoignages.at(2).Focus);
}

// Steps 1 and 2 show the fact's detail, its summary when the detail is empty;
// only the gravity box moves on, to the testimonies, and it carries the link.
TEST(ProcedureExclusion, FirstStepsDescribeTheFact)
{
    struct Cas
    {
        QString detail, resume, attendu;
    };
    // A detail made of blanks counts as empty: "   " gives way to the summary "Racket". A real
    // detail is shown as it is, line break included.
    const QList<Cas> cas = {
        {QStringLiteral("Coups portés\nà un camarade"), QStringLiteral("Violence"),
         QStringLiteral("Coups portés\nà un camarade")},
        {QString(), QStringLiteral("Violence"), QStringLiteral("Violence")},
        {QStringLiteral("   "), QStringLiteral("Racket"), QStringLiteral("Racket")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.attendu.toStdString());
        TFaitDiscipline fait;
        fait.SetDetail(c.detail);
        fait.SetResume(c.resume);
        const QList<TElementExclusion> l = EtapesInitialesExclusion(fait);
        // The parentheses around the expected list are required: without them the macro would take
        // the commas between the braces as separators of its own arguments.
        EXPECT_EQ(Blocs(l), (QList<B>{B::Titre, B::Texte, B::MemoAffiche, B::Titre, B::Case}));
        EXPECT_EQ(l.at(0).Texte, QStringLiteral("Fait n'ayant pas fait l'objet d'une sanction"));
        EXPECT_EQ(l.at(1).Texte, QStringLiteral("Description du fait :"));
        EXPECT_EQ(l.at(2).Texte, c.attendu);
        EXPECT_EQ(l.at(3).Texte, QStringLiteral("Gravité du fait"));
        EXPECT_EQ(l.at(4).Texte,
                  QStringLiteral(
                      "Le fait est un fait grave tel que décrit dans l'article 81 §1 du décret mission"));
        EXPECT_TRUE(l.at(4).LienDecret);
        EXPECT_EQ(l.at(4).Suite, S::Temoignages);
    }
}

// Both answers to the removal question reach the convocation, "Oui" through
// the period and the printed document; the walk ends at the reception slip.
TEST(ProcedureExclusion, BothAnswersReachTheConvocation)
{
    // Walks the procedure as a user would, giving the same answer to the question and ticking each
    // box, and returns the parts passed through in order.
    auto chemin = [](bool oui) {
        QList<S> parcours;
        // The starting point comes from the last initial block, the gravity box, so the walk also
        // checks that the first steps are joined to the rest.
        S s = EtapesInitialesExclusion(QStringLiteral("x")).last().Suite;
        // The limit of 20 ends the walk if the parts ever lead back to one another; the longest
        // expected path has 8.
        while (s != S::Aucune && parcours.size() < 20) {
            parcours << s;
            // The steps outlive the pointer into them.
            const auto suite = SuiteProcedureExclusion(s);
            const TElementExclusion *d = Declencheur(suite);
            // SuiteNon is followed only for a question answered "Non". A box always uses Suite,
            // and a part without either ends the walk.
            s = d ? (d->Bloc == B::OuiNon && !oui ? d->SuiteNon : d->Suite) : S::Aucune;
        }
        return parcours;
    };
    // The "Non" path has 6 parts and the "Oui" path 8: the period and the document are inserted
    // before the convocation, after which both are identical.
    EXPECT_EQ(chemin(false), (QList<S>{S::Temoignages, S::Ecartement, S::Convocation, S::ConvocationCourrier,
                                       S::ConvocationBordereau, S::ConvocationReception}));
    EXPECT_EQ(chemin(true), (QList<S>{S::Temoignages, S::Ecartement, S::EcartementPeriode,
                                      S::EcartementDocument, S::Convocation, S::ConvocationCourrier,
                                      S::ConvocationBordereau, S::ConvocationReception}));
}

TEST(ProcedureExclusion, MemoHeightAndNextTop)
{
    // The expected heights grow by 13 per line over a base of 19, with a floor of 40: 1 line would
    // give 32 and is raised to 40, 2 lines give 45, and 5 give 5 × 13 + 19 = 84.
    const QList<std::pair<int, int>> hauteurs = {{0, 40}, {1, 40}, {2, 45}, {5, 84}, {10, 149}};
    for (const auto &[lignes, hauteur] : hauteurs)
        EXPECT_EQ(HauteurMemoExclusion(lignes), hauteur) << lignes;
    // With the first argument true the result is 2, whatever the other two hold. Otherwise the
    // next top is the previous top plus its height plus a gap of 5: 100 + 40 + 5 = 145, and 2 + 1
    // + 5 = 8.
    EXPECT_EQ(HautSuivantExclusion(true, 300, 40), 2);
    EXPECT_EQ(HautSuivantExclusion(false, 100, 40), 145);
    EXPECT_EQ(HautSuivantExclusion(false, 2, 1), 8);
}

TEST(ProcedureExclusion, DecreeAddressIsADeploymentSetting)
{
    // Works on the application's own settings, so the present value is kept aside first. The
    // checks are EXPECTs, which do not leave the test, so the restoration at the end is reached
    // even when one fails.
    QSettings s;
    const QVariant avant = s.value(QStringLiteral("Deploiement/PageDecretMissions"));
    s.remove(QStringLiteral("Deploiement/PageDecretMissions"));
    EXPECT_TRUE(AdresseDecretExclusion().isEmpty());
    s.setValue(QStringLiteral("Deploiement/PageDecretMissions"),
               QStringLiteral("  https://decret.example/art81 "));
    // Surrounding blanks are trimmed, and an absent setting gave an empty address just above.
    EXPECT_EQ(AdresseDecretExclusion(), QStringLiteral("https://decret.example/art81"));
    // An invalid value means that the key did not exist; it is then removed again rather than left
    // with the test's address.
    if (avant.isValid())
        s.setValue(QStringLiteral("Deploiement/PageDecretMissions"), avant);
    else
        s.remove(QStringLiteral("Deploiement/PageDecretMissions"));
}

TEST(HarcelementExemple, RowsFollowTheColumnsVocabulary)
{
    const QStringList colonnes = ColonnesHarcelement();
    ASSERT_EQ(colonnes.size(), 8);
    EXPECT_EQ(colonnes.first(), QStringLiteral("Signalement n°"));
    EXPECT_EQ(colonnes.last(), QStringLiteral("Gestionnaire"));
    // One entry per column, in column order. An empty entry stands for a column without a fixed
    // vocabulary; those three, 0, 3 and 5, have their own checks in the loop: the number's form, a
    // text that is not empty, and a date.
    const QList<QStringList> vocabulaire = {
        {},
        {QStringLiteral("Direct"), QStringLiteral("Indirect")},
        {QStringLiteral("En ligne"), QStringLiteral("Rencontre"), QStringLiteral("Téléphone")},
        {},
        {QStringLiteral("Professeur"), QStringLiteral("Elève"), QStringLiteral("Intervenant externe")},
        {},
        {QStringLiteral("Atteinte physique"), QStringLiteral("Atteinte psychologique")},
        {QStringLiteral("DIRECTION"), QStringLiteral("DIR-ADJOINTE")},
    };
    // Anchored at both ends, so the whole cell must be three groups of four digits: 2024-0001-0002
    // matches, the same with a prefix does not.
    const QRegularExpression numero(QStringLiteral("^\\d{4}-\\d{4}-\\d{4}$"));
    const QList<QStringList> lignes = SignalementsExemple();
    ASSERT_EQ(lignes.size(), 3);
    for (const QStringList &l : lignes) {
        SCOPED_TRACE(l.join(QLatin1Char('|')).toStdString());
        // Fatal on purpose, since the lines below reach up to position 7 and at() requires a valid
        // index.
        ASSERT_EQ(l.size(), 8);
        EXPECT_TRUE(numero.match(l.at(0)).hasMatch());
        // The date must exist in the calendar as well as follow the pattern: 31/02/2024 would be
        // rejected.
        EXPECT_TRUE(QDate::fromString(l.at(5), QStringLiteral("dd/MM/yyyy")).isValid());
        EXPECT_FALSE(l.at(3).isEmpty());
        for (int c = 0; c < 8; ++c)
            if (!vocabulaire.at(c).isEmpty())
                EXPECT_TRUE(vocabulaire.at(c).contains(l.at(c))) << c;
    }
}

TEST(HarcelementExemple, CellBorders)
{
    const QColor clair(0xE4, 0xE2, 0xE2);
    const QColor titre(0x8B, 0x8B, 0x8B);
    struct Cas
    {
        int ligne, colonne;
        QColor gauche, bas;
    };
    // Row 0 is the heading and takes the darker bottom line; the other rows take the light one.
    // Only column 0 has a left line, as every cell draws its right one and a second would double
    // it. QColor() is the invalid colour and stands for no line: cell 0,3 has none on its left,
    // cell 1,0 has a light one.
    const QList<Cas> cas = {
        {0, 0, clair, titre}, {0, 3, QColor(), titre}, {1, 0, clair, clair}, {3, 7, QColor(), clair}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.ligne) + "," + std::to_string(c.colonne));
        const TBorduresCellule b = BorduresCelluleHarcelement(c.ligne, c.colonne);
        EXPECT_EQ(b.Droite, clair);
        EXPECT_EQ(b.Bas, c.bas);
        EXPECT_EQ(b.Gauche, c.gauche);
        EXPECT_EQ(b.Largeur, 1);
    }
}

} // namespace
