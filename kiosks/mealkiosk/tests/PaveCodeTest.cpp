// The home page's small rules: the digit pad, the unlock code compared as a
// number, a new code typed twice, the scan prompt and the count-down.

#include "kiosks/mealkiosk/PaveCode.h"

#include <gtest/gtest.h>

namespace {

// The two leading zeros count towards the eight digits, while Valeur reads the text as a number:
// "00123456" gives 123456. An empty pad has the value 0 and nothing to correct.
TEST(PaveCode, PadKeepsEightDigits)
{
    TPaveNumerique pave;
    EXPECT_FALSE(pave.Corrige());
    EXPECT_EQ(pave.Valeur(), 0);
    for (const char *t : {"0", "0", "1", "2", "3", "4", "5", "6"})
        EXPECT_TRUE(pave.Ajoute(QLatin1String(t)));
    EXPECT_FALSE(pave.Ajoute(QStringLiteral("7")));
    EXPECT_EQ(pave.Texte(), QStringLiteral("00123456"));
    EXPECT_EQ(pave.Valeur(), 123456);
    EXPECT_TRUE(pave.Corrige());
    // Corrige has just taken the 6 away, which leaves room for one digit. These refusals therefore
    // come from the text offered and not from a full pad: a call takes exactly one digit.
    for (const char *t : {"a", "", "12", "-", " "})
        EXPECT_FALSE(pave.Ajoute(QLatin1String(t))) << t;
    EXPECT_EQ(pave.Texte(), QStringLiteral("0012345"));
    // SetTexte drops what is not a digit and then cuts at eight: "98a7654321" becomes 987654321
    // and loses its final 1.
    pave.SetTexte(QStringLiteral("98a7654321"));
    EXPECT_EQ(pave.Texte(), QStringLiteral("98765432"));
    EXPECT_EQ(pave.Valeur(), 98765432);
}

TEST(PaveCode, SecurityCodeComparedAsANumber)
{
    // "4a2" and " 42" must fail although their digits spell 42: the typed text is judged as it
    // stands, not filtered first as SetTexte does.
    const struct
    {
        const char *saisie;
        int code;
        bool ouvre;
    } cas[] = {
        {"42", 42, true},
        {"0042", 42, true},
        {"43", 42, false},
        {"", 42, false},
        {"", 0, false}, // no code: the first access asks for one instead
        {"0", 0, false},
        {"99999999", 99999999, true},
        {"099999999", 99999999, false}, // a ninth digit never reaches the pad
        {"4a2", 42, false},
        {" 42", 42, false},
    };
    for (const auto &c : cas)
        EXPECT_EQ(CheckSecurityCode(QLatin1String(c.saisie), c.code), c.ouvre) << c.saisie << " / " << c.code;
}

TEST(PaveCode, NewCodeTypedTwice)
{
    using E = TNouveauCode::TEtape;
    TNouveauCode n;
    EXPECT_EQ(n.Consigne(),
              QStringLiteral("Aucun code n'est défini : choisissez un code de 1 à 8 chiffres."));
    // The rows share one object, so their order matters. 1243 does not match 1234 and sends the
    // entry back to the start, which makes 0042 a new first code. The empty entry then leaves that
    // first code in place, and 42 confirms it because both read as the number 42.
    const struct
    {
        const char *saisie;
        E etape;
        const char *erreur;
    } pas[] = {
        {"", E::Premier, "Le code doit compter de 1 à 8 chiffres et ne pas valoir 0."},
        {"0000", E::Premier, "Le code doit compter de 1 à 8 chiffres et ne pas valoir 0."},
        {"123456789", E::Premier, "Le code doit compter de 1 à 8 chiffres et ne pas valoir 0."},
        {"1234", E::Confirmation, ""},
        {"1243", E::Premier, "Les deux codes ne sont pas identiques : recommencez."},
        {"0042", E::Confirmation, ""},
        {"", E::Confirmation, "Le code doit compter de 1 à 8 chiffres et ne pas valoir 0."},
        {"42", E::Termine, ""},
    };
    for (const auto &p : pas) {
        SCOPED_TRACE(p.saisie);
        QString erreur;
        EXPECT_EQ(n.Saisit(QLatin1String(p.saisie), erreur), p.etape);
        EXPECT_EQ(erreur, QString::fromUtf8(p.erreur));
        EXPECT_EQ(n.Etape(), p.etape);
        if (p.etape == E::Confirmation)
            EXPECT_EQ(n.Consigne(), QStringLiteral("Tapez le code une seconde fois."));
    }
    EXPECT_EQ(n.Code(), 42);
    EXPECT_TRUE(CheckSecurityCode(QStringLiteral("42"), n.Code()));
    // The code goes back to 0, a value that opens nothing.
    n.Recommence();
    EXPECT_EQ(n.Etape(), E::Premier);
    EXPECT_EQ(n.Code(), 0);
}

TEST(PaveCode, ScanPromptCyclesFourTexts)
{
    TInviteScan invite;
    const QStringList attendu = {"Veuillez scanner votre carte", "Veuillez scanner votre carte.",
                                 "Veuillez scanner votre carte..", "Veuillez scanner votre carte..."};
    for (int tour = 0; tour < 2; ++tour)
        for (const QString &texte : attendu)
            EXPECT_EQ(invite.Avance(), texte);
    // One step into the cycle, so that without Reset the next text would be attendu[1].
    invite.Avance();
    invite.Reset();
    EXPECT_EQ(invite.Avance(), attendu[0]);
}

TEST(PaveCode, CountdownClearsAtTheFourthTick)
{
    TCompteARebours c;
    EXPECT_FALSE(c.Tick()); // idle: never clears
    c.Demarre();
    for (int i = 1; i < TCompteARebours::kTicks; ++i) {
        EXPECT_FALSE(c.Tick()) << i;
        EXPECT_TRUE(c.Actif());
    }
    // Tick number kTicks returns true once and stops the count; the one after it is idle again.
    EXPECT_TRUE(c.Tick());
    EXPECT_FALSE(c.Actif());
    EXPECT_FALSE(c.Tick());
    // A new result restarts the four seconds.
    c.Demarre();
    c.Tick();
    c.Tick();
    c.Demarre();
    // Two ticks were already used: had Demarre kept them, the loop below would meet true too
    // early.
    EXPECT_EQ(c.Ticks(), 0);
    for (int i = 1; i < TCompteARebours::kTicks; ++i)
        EXPECT_FALSE(c.Tick());
    EXPECT_TRUE(c.Tick());
}

} // namespace
