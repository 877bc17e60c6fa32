// The agreement wizard's rules without its window: routes, the place page's
// state, the numbers read from the typed text and the particular place.

#include "internships/ReglesConvention.h"
#include "core/base/TDateTime.h"
#include "internships/Class_Stages.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <memory>

namespace {

using RC = TReglesConvention;

// Builds an employer with only its number, parent and name set. A parentId of 0 makes a head
// office, any other value a branch of that employer. The caller owns the result, so a test that
// passes raw pointers on must keep the returned pointer alive.
std::unique_ptr<TEmployeur> EmployeurRegle(int id, int parentId, const QString &nom = QStringLiteral("X"))
{
    auto e = std::make_unique<TEmployeur>();
    e->Id = id;
    e->PARENT_ID = parentId;
    e->NOM = nom;
    return e;
}

} // namespace

// A branch skips the place page; every other page keeps its order.
TEST(ReglesConvention, RouteFollowsTheHeadOffice)
{
    const QStringList route1 = RC::PagesRoute(RC::Route1);
    const QStringList route2 = RC::PagesRoute(RC::Route2);
    // Stops the test here on a wrong size, because first() and at() below need a filled list.
    ASSERT_EQ(route1.size(), 10);
    EXPECT_EQ(route1.first(), RC::PageEntreprise);
    EXPECT_EQ(route1.at(1), RC::PageLieu);
    EXPECT_EQ(route1.last(), RC::PageFin);
    // The expected branch route is derived from the head office's: dropping index 1 leaves nine
    // pages. List equality compares content and order, so a page added to or moved in one route
    // alone fails here.
    QStringList sansLieu = route1;
    sansLieu.removeAt(1);
    EXPECT_EQ(route2, sansLieu);

    // The temporary employer lives until the end of the full expression, long enough for RouteDe
    // to read it through the reference.
    EXPECT_EQ(RC::RouteDe(*EmployeurRegle(4, 0)), RC::Route1);
    EXPECT_EQ(RC::RouteDe(*EmployeurRegle(5, 4)), RC::Route2);
}

// Each row gives the list of places, the choice currently ticked and the place number held by the
// internship, then the three values EtatEntreeLieux must return. The list decides first: with no
// places, Exploitation is impossible whatever the internship holds.
TEST(ReglesConvention, PlacePageState)
{
    auto a = EmployeurRegle(11, 4, QStringLiteral("Atelier"));
    auto b = EmployeurRegle(12, 4, QStringLiteral("Chantier"));
    const QList<TEmployeur *> deux{a.get(), b.get()};
    const QList<TEmployeur *> aucun;
    struct Cas
    {
        const char *nom;
        // A reference, so the table copies no list; deux and aucun must be declared before the
        // table and outlive it.
        const QList<TEmployeur *> &lieux;
        TChoixLieu actuel;
        // 0 stands for no place. The value is an employer's Id, not a position in the list.
        int lieuStage;
        bool possible;
        TChoixLieu choix;
        // Position in lieux, or -1 for no selection. With places 11 and 12, an internship at 12
        // gives index 1 and moves the choice from SiegeSocial to Exploitation; number 99 matches
        // nothing, so the choice stays and the selection is -1.
        int selection;
    } const cas[] = {
        {"sans lieu: le choix d'un lieu tombe", aucun, TChoixLieu::Exploitation, 0, false,
         TChoixLieu::SiegeSocial, -1},
        {"sans lieu: un lieu particulier reste", aucun, TChoixLieu::Particulier, 0, false,
         TChoixLieu::Particulier, -1},
        {"le lieu du stage est choisi", deux, TChoixLieu::SiegeSocial, 12, true, TChoixLieu::Exploitation, 1},
        {"lieu du stage inconnu: rien de choisi", deux, TChoixLieu::SiegeSocial, 99, true,
         TChoixLieu::SiegeSocial, -1},
        {"sans stage: la liste sans sélection", deux, TChoixLieu::Exploitation, 0, true,
         TChoixLieu::Exploitation, -1},
        {"sans lieux, le lieu du stage ne compte pas", aucun, TChoixLieu::SiegeSocial, 12, false,
         TChoixLieu::SiegeSocial, -1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const TEtatLieux etat = RC::EtatEntreeLieux(c.lieux, c.actuel, c.lieuStage);
        EXPECT_EQ(etat.ExploitationPossible, c.possible);
        EXPECT_EQ(etat.Choix, c.choix);
        EXPECT_EQ(etat.Selection, c.selection);
    }
}

// Of age on the eighteenth birthday itself.
TEST(ReglesConvention, RepresentativeForAMinorOnly)
{
    // Born on 15 March 2008, the person is still 17 on 14 March 2026 and turns 18 the next day.
    // The two dates on either side of the birthday pin the boundary to the exact day.
    const TDateTime naissance = TDateTime::EncodeDate(2008, 3, 15);
    EXPECT_TRUE(RC::AfficheRepresentant(naissance, TDateTime::EncodeDate(2026, 3, 14)));
    EXPECT_FALSE(RC::AfficheRepresentant(naissance, TDateTime::EncodeDate(2026, 3, 15)));
    EXPECT_FALSE(RC::AfficheRepresentant(naissance, TDateTime::EncodeDate(2030, 1, 1)));
}

// Runs typed texts through LitNombres, which returns an empty message when it accepts them and
// otherwise a message naming the refused field. Surrounding spaces are accepted, as are blank
// fields; the allowance takes a decimal comma, the other numbers must be whole, and negatives are
// refused.
TEST(ReglesConvention, NumbersAreReadOrRefusedWithTheField)
{
    // The machine's own settings must not change what the program reads.
    const QLocale avant;
    // American English writes decimals with a point and groups thousands with a comma, the reverse
    // of what is expected here. Reading through the default locale would therefore disagree with
    // the rows "250,50" (accepted as 250.5) and "250.50" (refused).
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    struct Cas
    {
        TSaisieConvention saisie;
        const char *champRefuse; // empty: accepted
        // Compared only in accepted rows; refused rows leave it at {} because the output must then
        // stay untouched.
        TNombresConvention attendu;
    } const cas[] = {
        {{}, "", {}},
        {{QStringLiteral(" 6 "), QStringLiteral("1"), QStringLiteral("38"), QStringLiteral("24"),
          QStringLiteral("250,50")},
         "",
         {6, 1, 38, 24, 250.5}},
        {{.Indemnite = QStringLiteral("  1200 ")}, "", {.Indemnite = 1200}},
        {{.Duree = QStringLiteral("six")}, "Le contrat est conclus pour une durée de", {}},
        {{.PeriodeEssai = QStringLiteral("-1")}, "Le contrat comporte une période d'essai de", {}},
        {{.HeuresFormation = QStringLiteral("12,5")}, "Durée Hebdomadaire de la formation", {}},
        {{.HeuresEntreprise = QStringLiteral("20h")}, "Nombre d'heures dans l'entreprise", {}},
        {{.Indemnite = QStringLiteral("250.50")}, "Une indemnité de formation de", {}},
        {{.Indemnite = QStringLiteral("beaucoup")}, "Une indemnité de formation de", {}},
        {{.Indemnite = QStringLiteral("-5")}, "Une indemnité de formation de", {}},
        // The first field refused is the one named.
        {{.Duree = QStringLiteral("x"), .Indemnite = QStringLiteral("y")},
         "Le contrat est conclus pour une durée de",
         {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.champRefuse);
        // Filled with -7, a number no accepted row lists, so that a field left unwritten shows up.
        // A blank input must overwrite it with the default, and a refused input must leave it
        // alone.
        TNombresConvention lus{
            .Duree = -7, .PeriodeEssai = -7, .HeuresFormation = -7, .HeuresEntreprise = -7, .Indemnite = -7};
        const QString message = RC::LitNombres(c.saisie, lus);
        // The field labels carry accents, so they are decoded as UTF-8 before being searched for
        // in the message.
        const QString champ = QString::fromUtf8(c.champRefuse);
        if (champ.isEmpty()) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_EQ(lus.Duree, c.attendu.Duree);
            EXPECT_EQ(lus.PeriodeEssai, c.attendu.PeriodeEssai);
            EXPECT_EQ(lus.HeuresFormation, c.attendu.HeuresFormation);
            EXPECT_EQ(lus.HeuresEntreprise, c.attendu.HeuresEntreprise);
            EXPECT_DOUBLE_EQ(lus.Indemnite, c.attendu.Indemnite);
        } else {
            EXPECT_TRUE(message.contains(QStringLiteral("« ") + champ + QStringLiteral(" »")))
                << message.toStdString();
            // Reading is all or nothing. With "250.50" as allowance, the blank duration that comes
            // before it would be acceptable, yet Duree must still be -7.
            EXPECT_EQ(lus.Duree, -7) << "rien n'est lu d'une saisie refusée";
            EXPECT_DOUBLE_EQ(lus.Indemnite, -7);
        }
    }
    // The duration page alone does not look at the allowance.
    EXPECT_TRUE(RC::LitNombresDuree({.Indemnite = QStringLiteral("y")}).isEmpty());
    // The counterpart of the check above: the hours in the company do belong to the duration page,
    // so bad text there gives a message.
    EXPECT_FALSE(RC::LitNombresDuree({.HeuresEntreprise = QStringLiteral("y")}).isEmpty());
    // The default locale is shared by the whole process, so it is put back for later tests. The
    // checks above are all EXPECT, which do not leave the function on failure; an ASSERT would
    // skip this line.
    QLocale::setDefault(avant);
}

// The name matters only for Particulier. Three spaces count as no name, while the other two
// choices pass with an empty one.
TEST(ReglesConvention, ParticularPlaceNeedsAName)
{
    struct Cas
    {
        TChoixLieu choix;
        QString nom;
        bool refuse;
    } const cas[] = {{TChoixLieu::Particulier, QString(), true},
                     {TChoixLieu::Particulier, QStringLiteral("   "), true},
                     {TChoixLieu::Particulier, QStringLiteral("Chantier rue Haute"), false},
                     {TChoixLieu::SiegeSocial, QString(), false},
                     {TChoixLieu::Exploitation, QString(), false}};
    // An empty message means accepted, hence the comparison with the negated refuse flag.
    for (const Cas &c : cas)
        EXPECT_EQ(RC::VerifieLieuParticulier(c.choix, {.NOM = c.nom}).isEmpty(), !c.refuse)
            << int(c.choix) << " " << c.nom.toStdString();
}

// The place hangs under the head office, even when a branch was chosen.
TEST(ReglesConvention, ParticularPlaceHangsUnderTheHeadOffice)
{
    // Only the name has surrounding spaces, to show that it is trimmed. All the values differ,
    // down to the last digit of telephone and fax, so two swapped fields cannot go unnoticed.
    const TAdresseLieu adresse{.NOM = QStringLiteral("  Chantier Wépion "),
                               .RUE = QStringLiteral("Chaussée de Dinant"),
                               .NUMERO = QStringLiteral("12"),
                               .BOITE = QStringLiteral("b"),
                               .CODE_POSTAL = QStringLiteral("5100"),
                               .LOCALITE = QStringLiteral("Wépion"),
                               .PAYS = QStringLiteral("Belgique"),
                               .TELEPHONE = QStringLiteral("081 11 22 33"),
                               .GSM = QStringLiteral("0470 11 22 33"),
                               .FAX = QStringLiteral("081 11 22 34"),
                               .MAIL = QStringLiteral("chantier@exemple.be")};
    struct Cas
    {
        // Employer 7 has no parent, so the place hangs under 7 itself. Employer 9 is a branch of
        // 7, so the place also gets parent 7, not 9.
        int id, parentId, attendu;
    } const cas[] = {{7, 0, 7}, {9, 7, 7}};
    for (const Cas &c : cas) {
        const auto lieu = RC::LieuParticulier(*EmployeurRegle(c.id, c.parentId), adresse);
        EXPECT_EQ(lieu->PARENT_ID, c.attendu);
        EXPECT_TRUE(lieu->FLG_TEMPORAIRE);
        EXPECT_TRUE(lieu->IsNew());
        EXPECT_EQ(lieu->NOM, QStringLiteral("Chantier Wépion"));
        // One comparison covers ten fields; both lists must name them in the same order.
        EXPECT_EQ(
            QStringList({lieu->RUE, lieu->NUMERO, lieu->BOITE, lieu->CODE_POSTAL, lieu->LOCALITE, lieu->PAYS,
                         lieu->TELEPHONE, lieu->GSM, lieu->FAX, lieu->MAIL}),
            QStringList({adresse.RUE, adresse.NUMERO, adresse.BOITE, adresse.CODE_POSTAL, adresse.LOCALITE,
                         adresse.PAYS, adresse.TELEPHONE, adresse.GSM, adresse.FAX, adresse.MAIL}));
    }
}
