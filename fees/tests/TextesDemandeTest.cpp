// The request texts of the provision statement (types 1 and 2) and of the
// closing document, as one table of the pupil's figures.

#include "fees/TextesDemande.h"

#include <gtest/gtest.h>

namespace {

// Each value picks, in the switch below, both the function and its first argument: Type1 to Type3
// call TexteDemande with 1 to 3, Cloture1 and Cloture0 call TexteCloture with 1 and 0.
enum class Regle { Type1, Type2, Cloture1, Cloture0, Type3 };

// The rows fill this struct by position, so a field added or moved here must be added or moved in
// every row too.
struct CasTexte
{
    const char *nom;
    Regle regle;
    // Signed amounts in euros, passed on as S, P and A. A negative s is money owed; the closing
    // rows call the same figure B in their names.
    double s, p, a;
    // Passed on its own, not derived from a: a row with arrears has to set both, as the rows with
    // 30 and true do.
    bool arrieres;
    int niveau;
    // Independent of whether a text is expected: "type 1, S 50" has false here and still expects
    // "Votre compte est en ordre."
    bool texteComp;
    // Serves twice: as the expected Montant and as the sum printed in the payment lines. It is the
    // total of the steps listed, such as 30 + 60 = 90.
    double montant;
    const char *texte; // the text before the payment lines; "" none set; "=..." the whole text
    // Expects the flag and also the reminder paragraph at the end of the text. In these rows it is
    // true only for type 2 with a negative s.
    bool rappel;
};

// The closing rows repeat this account and the yearly reference as literals, so a change here must
// be made there as well.
const QString kCompte = QStringLiteral("BE68539007547034");
const QString kRef = QStringLiteral("+++020/0000/01234+++");
// Differs from kRef so that a mix-up fails: the closing's single sentence carries this one, the
// payment lines carry kRef.
const QString kRefAnnee = QStringLiteral("+++200/2400/01234+++");

// Puts the payment lines after the text t; g is the sum already formatted, with its euro sign.
QString Versement(const QString &t, const QString &g)
{
    return t + QStringLiteral("\n\nVeuillez verser la somme de ") + g + QStringLiteral(" sur le compte n°") + kCompte +
           QStringLiteral("\nen utilisant la communication : ") + kRef;
}

TEST(TextesDemande, Table)
{
    // Compared character by character, so the curly apostrophe in the first sentence and the
    // straight one in the last must both stay as they are.
    const QString rappel =
        QStringLiteral("\n\nSi vous n’avez pas encore effectué le virement, nous vous invitons à régler rapidement la "
                       "participation aux frais scolaires de votre enfant. Sinon, malheureusement, nous serons dans "
                       "l'obligation de transmettre votre dossier à la société de recouvrement du Ministère des "
                       "Finances.");
    // Type 2 measures the provision against 75: with P 50, 25 is left. Owing 10 asks for those 25;
    // owing 40, more than 25, asks for 40 + 20 = 60. With arrears of 30 the same P gives 30 + 25 =
    // 55, and the 40 is not added. Whole figures such as "60 €" and two-decimal ones such as
    // "25,00 €" are both expected as written.
    const std::vector<CasTexte> cas = {
        {"type 1, S 0, P 60: 20 whatever the level", Regle::Type1, 0, 60, 0, false, 1, true, 20,
         "Nous vous prions de verser une provision complémentaire de 20 €.", false},
        {"type 1, S 50", Regle::Type1, 50, 0, 0, false, 4, false, 0, "=Votre compte est en ordre.", false},
        {"type 1, between 10 and 20", Regle::Type1, 15, 0, 0, false, 4, true, 0, "=Votre compte est en ordre.", false},
        {"type 1, owes, arrears, P < 60", Regle::Type1, -10, 20, 30, true, 4, true, 90,
         "Nous vous prions de :\n- régulariser le montant impayé de 30,00 € relatif à l'année scolaire précédente\n- "
         "verser la provision toujours impayée de 60 € de cette année.",
         false},
        {"type 1, owes, arrears, P 60, level 4", Regle::Type1, -10, 60, 30, true, 4, true, 50,
         "Nous vous prions de :\n- régulariser le montant impayé de 30,00 € relatif à l'année scolaire précédente\n- "
         "verser une provision complémentaire de 20 €.",
         false},
        {"type 1, owes, arrears, P 60, level 1", Regle::Type1, -10, 60, 30, true, 1, true, 40,
         "Nous vous prions de :\n- régulariser le montant impayé de 30,00 € relatif à l'année scolaire précédente\n- "
         "verser une provision complémentaire de 10 €.",
         false},
        {"type 1, owes, no arrears, P 0", Regle::Type1, -10, 0, 0, false, 5, true, 80,
         "Nous vous prions de :\n- verser la provision toujours impayée de 60 € de cette année\n- verser une "
         "provision complémentaire de 20 €.",
         false},
        {"type 1, S 5, no arrears, P 0: 20 and 60", Regle::Type1, 5, 0, 0, false, 1, true, 80,
         "Nous vous prions de :\n- verser la provision toujours impayée de 60 € de cette année\n- verser une "
         "provision complémentaire de 20 €.",
         false},
        {"type 1, S 25, arrears", Regle::Type1, 25, 80, 30, true, 1, true, 30,
         "Nous vous prions de régulariser le montant impayé de 30,00 € relatif à l'année scolaire précédente.", false},
        {"type 2, arrears 30, P 0, S -30", Regle::Type2, -30, 0, 30, true, 1, true, 105,
         "Nous vous prions de :\n- régulariser le montant impayé de 30,00 € relatif à l'année scolaire précédente\n- "
         "verser la provision toujours impayée de 75 € de cette année.",
         true},
        {"type 2, S 50", Regle::Type2, 50, 75, 0, false, 1, false, 0, "=Votre compte est en ordre.", false},
        {"type 2, S 5: no reminder", Regle::Type2, 5, 75, 0, false, 1, false, 20,
         "Nous vous prions de verser une provision complémentaire de 20,00 € afin de terminer l'année.", false},
        {"type 2, part of the provision", Regle::Type2, -10, 50, 0, false, 1, true, 25,
         "Nous vous prions de verser la partie de provision toujours impayée de 25,00 € de cette année.", true},
        {"type 2, owes more than the provision left", Regle::Type2, -40, 50, 0, false, 1, true, 60,
         "Nous vous prions de :\n- régulariser le montant impayé de 40,00 €\n- verser une provision complémentaire "
         "de 20,00 € afin de terminer l'année.",
         true},
        {"type 2, arrears, part of the provision", Regle::Type2, -40, 50, 30, true, 1, true, 55,
         "Nous vous prions de :\n- régulariser le montant impayé de 30,00 € relatif à l'année scolaire précédente\n- "
         "verser la partie de la provision toujours impayée de 25,00 € de cette année.",
         true},
        {"type 2, arrears, provision paid, A + S < 0", Regle::Type2, -40, 80, 30, true, 1, true, 50,
         "Nous vous prions de :\n- régulariser le montant impayé de 30,00 € relatif à l'année scolaire précédente\n- "
         "verser une provision complémentaire de 20,00 € afin de terminer l'année.",
         true},
        {"type 2, no arrears, P 0", Regle::Type2, -20, 0, 0, false, 1, true, 75,
         "Nous vous prions de verser la provision toujours impayée de 75 € de cette année.", true},
        {"closing, B -12.5", Regle::Cloture1, -12.5, 40, 0, false, 1, true, 12.5,
         "=Veuillez régler la somme de 12,5 € sur le compte BE68539007547034 avec la communication suivante : "
         "+++200/2400/01234+++",
         false},
        {"closing, B 5, no arrears", Regle::Cloture1, 5, 40, 0, false, 1, true, 0, "=Solde à votre crédit **", false},
        {"closing, B 25, no arrears", Regle::Cloture1, 25, 40, 0, false, 1, false, 0, "=Solde à votre crédit **",
         false},
        {"closing, B 0, arrears, P 70: no small-balance step", Regle::Cloture1, 0, 70, 30, true, 3, true, 50,
         "Nous vous prions de :\n- régulariser le montant impayé de 30,00 € relatif à l'année scolaire précédente\n- "
         "verser une provision complémentaire de 20 €.",
         false},
        {"closing, other type, B -3", Regle::Cloture0, -3, 0, 0, false, 1, false, 3,
         "=Veuillez régler la somme de 3 € sur le compte BE68539007547034 avec la communication suivante : "
         "+++200/2400/01234+++",
         false},
        {"closing, other type, B 3", Regle::Cloture0, 3, 0, 0, false, 1, false, 0, "", false},
        {"type 3: no text", Regle::Type3, -30, 0, 0, false, 1, false, 0, "", false},
    };
    for (const CasTexte &k : cas) {
        SCOPED_TRACE(k.nom);
        TEntreeDemande e;
        e.S = Currency::FromDouble(k.s);
        e.P = Currency::FromDouble(k.p);
        e.A = Currency::FromDouble(k.a);
        e.Arrieres = k.arrieres;
        e.Niveau = k.niveau;
        e.Compte = kCompte;
        e.Communication = kRef;
        e.CommunicationAnnee = kRefAnnee;
        // Fresh for each row, so nothing carries over from the row before.
        TTexteDemande t;
        switch (k.regle) {
        case Regle::Type1: t = TexteDemande(1, e); break;
        case Regle::Type2: t = TexteDemande(2, e); break;
        case Regle::Cloture1: t = TexteCloture(1, e); break;
        case Regle::Cloture0: t = TexteCloture(0, e); break;
        case Regle::Type3: t = TexteDemande(3, e); break;
        }
        EXPECT_EQ(t.TexteComp, k.texteComp);
        EXPECT_EQ(t.Montant, Currency::FromDouble(k.montant));
        EXPECT_EQ(t.Rappel, k.rappel);
        // The literals hold accents and the euro sign, hence UTF-8 decoding.
        const QString attendu = QString::fromUtf8(k.texte);
        if (attendu.isEmpty()) {
            // With no text expected, the flag must be off as well as the string empty; Montant may
            // still be compared above.
            EXPECT_FALSE(t.Complementaire);
            EXPECT_TRUE(t.TexteComplementaire.isEmpty());
        } else if (attendu.startsWith(QLatin1Char('='))) {
            EXPECT_TRUE(t.Complementaire);
            // Drops the "=" marker and compares the rest alone, with no payment lines or reminder
            // added.
            EXPECT_EQ(t.TexteComplementaire, attendu.mid(1));
        } else {
            EXPECT_TRUE(t.Complementaire);
            // Two decimals and a comma whatever the wording above uses: 20 becomes "20,00 €" here
            // even where the step says "20 €".
            const QString g = QString::number(k.montant, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) +
                              QStringLiteral(" €");
            EXPECT_EQ(t.TexteComplementaire, Versement(attendu, g) + (k.rappel ? rappel : QString()));
        }
    }
}

TEST(TextesDemande, ComplementByLevel)
{
    // Level 8 is back at 10, so the higher complement is not a simple "from level 3 up".
    for (int niveau : {0, 1, 2, 8})
        EXPECT_EQ(ProvisionComplementaire(niveau), 10) << niveau;
    for (int niveau : {3, 5, 7})
        EXPECT_EQ(ProvisionComplementaire(niveau), 20) << niveau;
}

} // namespace
