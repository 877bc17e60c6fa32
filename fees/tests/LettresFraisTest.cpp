// The fee letters as data trees: one letter or one per instalment, the
// reference and amount boxes, the transfer order's report-wide boxes, the
// salutation, and the letters of a stored fee.

#include "fees/LettresFrais.h"
#include "core/PaymentReference.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "fees/tests/DocumentsCompteFixture.h"

#include <gtest/gtest.h>

namespace {

// The characters of prefix1 .. prefix<largeur> joined; "?" for a box
// without value.
QString CasesLettre(const QStringList &valeurs, const QString &prefixe, int largeur)
{
    // Gathers numbered one-character boxes into a text that can be compared at a glance. A box
    // present but blank gives " ", an absent one "?", and the tests rely on that difference.
    QString texte;
    for (int i = 1; i <= largeur; ++i) {
        // The "=" belongs to the name searched for: without it EURO1 would also match EURO10.
        const QString nom = prefixe + QString::number(i) + QLatin1Char('=');
        QString v = QStringLiteral("?");
        // The search does not stop at the first match, so the last entry wins if a name occurs
        // twice. Case is ignored.
        for (const QString &l : valeurs)
            if (l.startsWith(nom, Qt::CaseInsensitive))
                v = l.mid(nom.size());
        texte += v;
    }
    return texte;
}

// The amount and the date stay text, as the form holds them. The date is not parsed for the
// letters: a later test passes "a" and gets it back.
TVersementLettre Versement(int numero, const char *montant, const char *date)
{
    return {numero, QString::fromUtf8(montant), QString::fromUtf8(date)};
}

// Gives each test an open school, a context and a plain state that prints one simple letter per
// pupil. Tests copy base and change what they are about, so its values appear in many
// expectations.
class LettresFrais : public DocumentsCompteFixture
{
protected:
    void SetUp() override
    {
        // The parent prepares the school's data first; the lines below use what it and Ouvre set
        // up.
        DocumentsCompteFixture::SetUp();
        Ouvre();
        // A raw pointer to the object that ecole owns: contexte must not be used once the fixture
        // has released it.
        contexte.Ecole = ecole.get();
        contexte.Entete = Entete();
        // The day printed on the letters is given by the context, so the expected text does not
        // depend on the day of the run.
        contexte.Aujourdhui = Jour(kAnnee, 11, 5);
        base.FraisId = 123;
        base.LibelleFrais = QStringLiteral("Classe de neige");
        // Text as typed: it prints as "12,50 €" in the letter and as 1250, in cents, in the amount
        // boxes.
        base.MontantTexte = QStringLiteral("12,5");
        base.Contenu = QStringLiteral("{\\rtf1 Cher [Prenom], versement [NoVersement]}");
        base.Coordonnees = true;
    }
    void TearDown() override
    {
        // Undoes the fixed clock of the salutation test, also when an assertion ended that test
        // early, so that the next tests see the real time again.
        Clock::Reset();
        DocumentsCompteFixture::TearDown();
    }
    // Two pupils, so the tests can also see the grouping of the letters by pupil.
    QList<TEleve *> Deux() const { return {Eleve(0), Eleve(1)}; }

    TContexteLettres contexte;
    TEtatLettresFrais base;
};

// Every way of printing, for two pupils: the letters' count, their
// instalment numbers and the amount boxes of each, the report-wide boxes.
TEST_F(LettresFrais, LettersAndBoxesPerFormScheduleAndAmountChoice)
{
    // The instalments add up to 300,25 and the fee is 12,50, so the boxes tell which of the two
    // amounts was used.
    const QList<TVersementLettre> trois{Versement(1, "100", "01/10/2024"),
                                        Versement(2, "150,25", "01/01/2025"),
                                        Versement(3, "50", "01/03/2025")};
    // One way of printing and what it must give, on the letters and in the report-wide values. The
    // expectations hold for both pupils, since neither the amounts nor the instalments depend on
    // the pupil.
    struct Cas
    {
        const char *nom;
        bool virement;
        bool echeancier;
        int montant;
        int choisi;
        QStringList numeros;  // NoVersement of each letter of the first pupil ("" none)
        QStringList euros;    // the letter's EURO1..10 ("" no box on the letter)
        QString eurosRapport; // the report-wide EURO1..10
        QString noVersementRapport;
    };
    // Two kinds of emptiness: rien means that the boxes do not exist, blancs that all ten exist
    // and hold a blank. An order printed without amount must give blancs, report-wide.
    const QString rien = QStringLiteral("??????????");
    const QString blancs = QStringLiteral("          ");
    // Amounts are in cents, right-aligned over ten boxes: 150,25 gives five blanks then 15025. A
    // schedule alone is enough to bring the boxes. An order with a schedule but no letter per
    // instalment announces instalment 1 report-wide, and the number leaves the report when it is
    // on the letters.
    const QList<Cas> cas{
        {"simple letter", false, false, MontantVirementTotal, kVersementListeVide, {""}, {""}, rien, ""},
        {"transfer order, no schedule",
         true,
         false,
         MontantVirementTotal,
         kVersementListeVide,
         {""},
         {"      1250"},
         rien,
         ""},
        {"transfer order without amount",
         true,
         false,
         MontantVirementAucun,
         kVersementListeVide,
         {""},
         {""},
         blancs,
         ""},
        {"schedule, no order",
         false,
         true,
         MontantVirementTotal,
         kVersementListeVide,
         {""},
         {"      1250"},
         rien,
         ""},
        {"order and schedule, the total",
         true,
         true,
         MontantVirementTotal,
         kVersementListeVide,
         {""},
         {"      1250"},
         rien,
         "1"},
        {"order and schedule, no amount",
         true,
         true,
         MontantVirementAucun,
         kVersementListeVide,
         {""},
         {""},
         blancs,
         "1"},
        {"every instalment",
         true,
         true,
         MontantVirementVersement,
         kTousLesVersements,
         {"1", "2", "3"},
         {"     10000", "     15025", "      5000"},
         rien,
         ""},
        {"the second instalment", true, true, MontantVirementVersement, 2, {"2"}, {"     15025"}, rien, ""},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TEtatLettresFrais e = base;
        e.AvecVirement = c.virement;
        e.MontantVirement = c.montant;
        e.VersementChoisi = c.choisi;
        // An empty schedule is how a fee without instalments is expressed, so base needs no flag.
        if (c.echeancier)
            e.Echeancier = trois;
        const TDocumentCompte d = PrintLetters(e, Deux(), contexte);
        ASSERT_TRUE(d.Imprimable()) << qPrintable(d.Message);
        // The template follows the transfer order alone: a schedule without order keeps the plain
        // letter.
        EXPECT_EQ(d.Modele,
                  c.virement ? QStringLiteral("TestResponsable") : QStringLiteral("DocFraisSansVirement"));
        EXPECT_EQ(d.NomRapport, QStringLiteral("Document frais"));
        // The list of expected numbers also gives the letters per pupil: three for all the
        // instalments, one elsewhere, where "" stands for a letter without number.
        const int parEleve = int(c.numeros.size());
        ASSERT_EQ(int(d.Eleves.size()), 2 * parEleve);
        for (int i = 0; i < int(d.Eleves.size()); ++i) {
            const TNoeudDocumentCompte &n = d.Eleves[i];
            // Letters are grouped by pupil, then by instalment. With three per pupil, i = 4 is the
            // second pupil (4 / 3 = 1) and his second instalment (k = 1).
            const int k = i % parEleve;
            TEleve *eleve = Eleve(i / parEleve);
            EXPECT_EQ(n.Texte, eleve->Classe->GetLibelle());
            EXPECT_EQ(n.Valeur(QStringLiteral("Nom")), eleve->GetNomMajuscule());
            EXPECT_EQ(n.Valeur(QStringLiteral("NoVersement")), c.numeros[k]);
            // An empty expectation means that the letter has no box, which CasesLettre shows as
            // ten "?".
            EXPECT_EQ(CasesLettre(n.Valeurs, QStringLiteral("EURO"), 10),
                      c.euros[k].isEmpty() ? rien : c.euros[k]);
            // Fee and pupil make the reference, so it is the same on all the instalment letters of
            // one pupil.
            const QString reference = GetCommunicationStructuree(123, eleve->ELEVE_ID);
            EXPECT_EQ(n.Valeur(QStringLiteral("CommunicationStructuree")), reference);
            // Boxes with every letter that has a transfer order or a schedule.
            EXPECT_EQ(CasesLettre(n.Valeurs, QStringLiteral("COMMUNICATION"), 20),
                      c.virement || c.echeancier ? reference : QString(20, QLatin1Char('?')));
        }
        // Cases with letters per instalment only. The first letter carries the chosen instalment,
        // 150,25 €, or the first of the three, 100,00 €.
        if (parEleve > 1 || c.choisi > 0)
            EXPECT_EQ(d.Eleves[0].Valeur(QStringLiteral("MontantVersement")),
                      c.choisi > 0 ? QStringLiteral("150,25 €") : QStringLiteral("100,00 €"));
        EXPECT_EQ(CasesLettre(d.Variables, QStringLiteral("EURO"), 10), c.eurosRapport);
        EXPECT_EQ(d.Variable(QStringLiteral("NoVersement")), c.noVersementRapport);
        // The report-wide amount is the typed text followed by "euros", unlike the letters, which
        // print "100,00 €".
        if (!c.noVersementRapport.isEmpty()) {
            EXPECT_EQ(d.Variable(QStringLiteral("MontantVersement")), QStringLiteral("100 euros"));
            EXPECT_EQ(d.Variable(QStringLiteral("DateVersement")), QStringLiteral("01/10/2024"));
        }
        // The order's beneficiary only with a transfer order.
        EXPECT_EQ(CasesLettre(d.Variables, QStringLiteral("CB"), 16),
                  c.virement ? QStringLiteral("BE68539007547034") : QString(16, QLatin1Char('?')));
        // With an order the six date boxes exist but stay blank; without one they are absent.
        EXPECT_EQ(CasesLettre(d.Variables, QStringLiteral("DATE"), 6),
                  c.virement ? QStringLiteral("      ") : QStringLiteral("??????"));
    }
}

TEST_F(LettresFrais, ReferenceSchoolBoxesAndReportWideValues)
{
    TEtatLettresFrais e = base;
    e.AvecVirement = true;
    // Twelve characters for sixteen boxes, and below it eleven for the eight of the BIC: one value
    // too short and one too long.
    contexte.Entete.CompteVirement = QStringLiteral("BE6853900754");
    contexte.Entete.BicVirement = QStringLiteral("GKCCBEBBXXX");
    const TDocumentCompte d = PrintLetters(e, {Eleve(0)}, contexte);
    ASSERT_EQ(d.Eleves.size(), 1u);
    const TNoeudDocumentCompte &n = d.Eleves[0];
    // Fee 123: "+++001/23..": a plus sign first, the fee's leading zero fourth.
    EXPECT_EQ(n.Valeur(QStringLiteral("COMMUNICATION1")), QStringLiteral("+"));
    EXPECT_EQ(n.Valeur(QStringLiteral("COMMUNICATION4")), QStringLiteral("0"));
    // The reference has twenty characters and no box may exist beyond the last.
    EXPECT_FALSE(n.Possede(QStringLiteral("COMMUNICATION21")));
    // A short account leaves its last boxes blank; a long BIC is cut.
    EXPECT_EQ(CasesLettre(d.Variables, QStringLiteral("CB"), 16), QStringLiteral("BE6853900754    "));
    EXPECT_EQ(CasesLettre(d.Variables, QStringLiteral("BIC"), 8), QStringLiteral("GKCCBEBB"));
    // "5000 Namur" is exactly ten characters, the width read here.
    EXPECT_EQ(CasesLettre(d.Variables, QStringLiteral("2ADRESSE"), 10), QStringLiteral("5000 Namur"));
    EXPECT_EQ(d.Variable(QStringLiteral("NomEcole")), QStringLiteral("Athénée fictif"));
    EXPECT_EQ(d.Variable(QStringLiteral("AdresseEcole")), QStringLiteral("Rue des Tilleuls 12"));
    EXPECT_EQ(d.Variable(QStringLiteral("LibelleFrais")), QStringLiteral("Classe de neige"));
    EXPECT_EQ(d.Variable(QStringLiteral("DateJour")), FormatDateLong(Jour(kAnnee, 11, 5)));
    EXPECT_TRUE(d.Logo);
    ASSERT_EQ(d.Rtf.size(), 1);
    // The letter's text is handed over once for all pupils with its fields still unfilled; the
    // values travel separately in the nodes.
    EXPECT_TRUE(d.Rtf[0].contains("[NoVersement]"));
    EXPECT_EQ(n.Valeur(QStringLiteral("COORDONNEE")), QStringLiteral("1"));
    EXPECT_EQ(n.Valeur(QStringLiteral("MontantFrais")), QStringLiteral("12,50 €"));
    EXPECT_EQ(n.Valeur(QStringLiteral("AnneeScolaire")), QStringLiteral("2024 - 2025"));
    EXPECT_EQ(n.Valeur(QStringLiteral("CompteBancaireEcole")), QStringLiteral("BE6853900754"));
    EXPECT_EQ(n.Valeur(QStringLiteral("Prenom")), Eleve(0)->PRENOM);
    EXPECT_EQ(n.Valeur(QStringLiteral("CodePostal")), Eleve(0)->GetAdresse().CODE_POSTAL);

    // A composed fee's amount is the sum of its components.
    e.Compose = true;
    // A decoy: the typed amount must be ignored for a composed fee, where 40 + 35,50 gives 75,50,
    // both in the letter and in the boxes.
    e.MontantTexte = QStringLiteral("999");
    e.Composants = {Eur(40), Eur(35.5)};
    const TDocumentCompte c = PrintLetters(e, {Eleve(0)}, contexte);
    EXPECT_EQ(c.Eleves[0].Valeur(QStringLiteral("MontantFrais")), QStringLiteral("75,50 €"));
    EXPECT_EQ(CasesLettre(c.Eleves[0].Valeurs, QStringLiteral("EURO"), 10), QStringLiteral("      7550"));
    // Unticked coordinates: the block is hidden.
    e.Coordonnees = false;
    // Copied, not referenced: the document returned by PrintLetters is gone at the end of this
    // statement.
    const TNoeudDocumentCompte m = PrintLetters(e, {Eleve(0)}, contexte).Eleves[0];
    EXPECT_EQ(m.Valeur(QStringLiteral("COORDONNEE")), QStringLiteral("0"));
    EXPECT_EQ(m.Valeur(QStringLiteral("AdresseVisible")), QString());
}

TEST_F(LettresFrais, InstalmentsGoByTheirOwnNumbers)
{
    TEtatLettresFrais e = base;
    e.AvecVirement = true;
    e.MontantVirement = MontantVirementVersement;
    // Numbers with gaps, so that a number cannot be confused with a place in the list: 4 is second
    // and 10 is third.
    e.Echeancier = {Versement(1, "10", "a"), Versement(4, "20", "b"), Versement(10, "30", "c")};
    e.VersementChoisi = kTousLesVersements;
    QStringList numeros;
    // Number and date are joined, which shows that each instalment keeps its own date: "4b", not
    // "2b".
    for (const TNoeudDocumentCompte &n : PrintLetters(e, {Eleve(0)}, contexte).Eleves)
        numeros << n.Valeur(QStringLiteral("NoVersement")) + n.Valeur(QStringLiteral("DateVersement"));
    EXPECT_EQ(numeros, QStringList({"1a", "4b", "10c"}));
    // The list has three entries, so 10 can be found by number alone.
    e.VersementChoisi = 10;
    const TDocumentCompte dix = PrintLetters(e, Deux(), contexte);
    ASSERT_EQ(dix.Eleves.size(), 2u);
    EXPECT_EQ(dix.Eleves[1].Valeur(QStringLiteral("MontantVersement")), QStringLiteral("30,00 €"));
    // A number with no instalment prints nothing, and says so.
    e.VersementChoisi = 2;
    // The list does have a second entry, numbered 4. Printing nothing proves that the choice is
    // not taken as a position.
    const TDocumentCompte aucun = PrintLetters(e, Deux(), contexte);
    EXPECT_FALSE(aucun.Imprimable());
    EXPECT_EQ(aucun.Message, kDocRienAImprimer);
}

TEST_F(LettresFrais, RefusalsAndFailures)
{
    // A code the bank reads as a meal or provision payment prints nothing.
    for (int id : {90, 99, 20000}) {
        // A fresh copy for each code, with nothing but the code changed, so the code is the sole
        // cause of the refusal.
        TEtatLettresFrais e = base;
        e.FraisId = id;
        const TDocumentCompte d = PrintLetters(e, Deux(), contexte);
        EXPECT_TRUE(d.Eleves.empty()) << id;
        // The message must name the refused code, and the answer is an empty document, not an
        // exception.
        EXPECT_EQ(d.Message, MessageCodeFraisReserve(id));
    }
    // An amount that is no number stops the printing.
    TEtatLettresFrais e = base;
    e.AvecVirement = true;
    e.MontantTexte = QStringLiteral("douze");
    // An order needs the amount for its boxes, so the unreadable text surfaces as an exception
    // instead of a letter with wrong boxes.
    EXPECT_THROW(PrintLetters(e, Deux(), contexte), EConvertError);
    // ... but not when the order carries no amount.
    e.MontantVirement = MontantVirementAucun;
    // The same unreadable text goes unnoticed, and both pupils get their letter.
    EXPECT_EQ(PrintLetters(e, Deux(), contexte).Eleves.size(), 2u);
    // No pupil: nothing to print.
    EXPECT_EQ(PrintLetters(base, {}, contexte).Message, kDocRienAImprimer);
}

TEST_F(LettresFrais, SalutationFollowsAgeAndSex)
{
    // The first value is the age flag, "1" for an adult. Sex counts for adults only: a minor gets
    // "Monsieur ou Madame" whatever the sex, and an adult of unknown sex gets "Monsieur".
    const std::tuple<const char *, const char *, const char *> pur[] = {
        {"0", "F", "Monsieur ou Madame"},
        {"0", "M", "Monsieur ou Madame"},
        {"1", "F", "Mademoiselle"},
        {"1", "M", "Monsieur"},
        {"1", "", "Monsieur"},
    };
    for (const auto &[majeur, sexe, attendu] : pur)
        EXPECT_EQ(MonsieurOuMadame(QString::fromUtf8(majeur), QString::fromUtf8(sexe)),
                  QString::fromUtf8(attendu))
            << majeur << sexe;

    // Fixes the present day, from which the age is counted. Born on 14 March 2007, a pupil turns
    // 18 on that very day and counts as an adult; born one day later, still as a minor.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 3, 14, 10, 0, 0));
    struct Cas
    {
        TDateTime naissance;
        const char *sexe;
        const char *attendu;
    };
    const Cas cas[] = {
        {Jour(2010, 5, 1), "F", "Monsieur ou Madame"},
        {Jour(2007, 3, 15), "F", "Monsieur ou Madame"}, // 18 tomorrow
        {Jour(2007, 3, 14), "F", "Mademoiselle"},
        {Jour(2000, 1, 1), "M", "Monsieur"},
    };
    TEleve *eleve = Eleve(0);
    for (const Cas &c : cas) {
        eleve->NAISSANCE_DATE = c.naissance;
        // The information is changed in a local copy, so it has to be given back with SetInfo to
        // take effect on the pupil.
        tInfoEleve info = eleve->GetInfo();
        info.SetSexeType(QString::fromUtf8(c.sexe));
        eleve->SetInfo(info);
        const TNoeudDocumentCompte n = PrintLetters(base, {eleve}, contexte).Eleves.at(0);
        EXPECT_EQ(n.Valeur(QStringLiteral("MyMonsieurOuMadame")), QString::fromUtf8(c.attendu)) << c.attendu;
        EXPECT_EQ(n.Valeur(QStringLiteral("Salutation")), QString::fromUtf8(c.attendu));
        // The sex itself is printed as stored, even for a minor whose salutation does not use it.
        EXPECT_EQ(n.Valeur(QStringLiteral("Sexe")), QString::fromUtf8(c.sexe));
    }
}

TEST_F(LettresFrais, StoredFeeLetterAndInstalmentLetters)
{
    TFrais f;
    f.Id = 321;
    f.LIBELLE = QStringLiteral("Voyage");
    f.MONTANT = Eur(300);
    f.TYPE_DOCUMENT = kDocumentVirement;
    f.FLG_ADRESSE = true;
    f.CONTENU = QStringLiteral("{\\rtf1 [Nom]}");
    f.DATE_FRAIS = Jour(kAnnee, 9, 2);
    f.DATE_ECHEANCE = Jour(kAnnee, 9, 30);
    // The arrays count from 0 and the instalments from 1: slot 0 is instalment 1, slot 2 is
    // instalment 3, slot 9 is instalment 10.
    f.DATE_ETALER[0] = Jour(kAnnee, 10, 1);
    f.MONTANT_ETALER[0] = Eur(100);
    f.MONTANT_ETALER[2] = Eur(120.5);          // no date
    f.DATE_ETALER[9] = Jour(kAnnee + 1, 6, 1); // no amount
    // A slot counts as an instalment as soon as it has a date or an amount; the slots with neither
    // are left out, without renumbering the others.
    EXPECT_EQ(VersementsFrais(f), QList<int>({1, 3, 10}));

    // 0 asks for the letter of the whole fee, a number from 1 for the letter of that instalment.
    const TDocumentCompte lettre = PrintLetters(EtatLettresFraisEnregistre(f, 0), Deux(), contexte);
    ASSERT_EQ(lettre.Eleves.size(), 2u);
    const TNoeudDocumentCompte &n = lettre.Eleves[0];
    EXPECT_EQ(lettre.Modele, QStringLiteral("TestResponsable"));
    EXPECT_EQ(n.Valeur(QStringLiteral("MontantFrais")), QStringLiteral("300,00 €"));
    EXPECT_EQ(n.Valeur(QStringLiteral("DateFrais")), FormatDateFull(f.DATE_FRAIS));
    EXPECT_EQ(n.Valeur(QStringLiteral("DateLimitePaiement")), FormatDateFull(f.DATE_ECHEANCE));
    EXPECT_EQ(n.Valeur(QStringLiteral("LibelleFrais")), QStringLiteral("Voyage"));
    EXPECT_EQ(n.Valeur(QStringLiteral("COORDONNEE")), QStringLiteral("1"));
    EXPECT_EQ(CasesLettre(n.Valeurs, QStringLiteral("EURO"), 10), QStringLiteral("     30000"));
    // Checks that the field is absent, not just empty: the letter of the whole fee knows no
    // instalment.
    EXPECT_FALSE(n.Possede(QStringLiteral("NoVersement")));
    EXPECT_FALSE(lettre.Variable(QStringLiteral("DateJour")).isEmpty());

    struct Cas
    {
        int k;
        const char *euros;
        QString date;
    };
    // Instalment 3 has no date and prints an empty one. Instalment 10 has no amount, and its boxes
    // fall back on the whole fee, 300,00, instead of showing zero.
    const Cas cas[] = {{1, "     10000", FormatDateShort(Jour(kAnnee, 10, 1))},
                       {3, "     12050", QString()},
                       {10, "     30000", FormatDateShort(Jour(kAnnee + 1, 6, 1))}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.k);
        const TDocumentCompte d = PrintLetters(EtatLettresFraisEnregistre(f, c.k), Deux(), contexte);
        ASSERT_EQ(d.Eleves.size(), 2u);
        // The second pupil this time, so the reference checked below must be built from his own
        // number.
        const TNoeudDocumentCompte &v = d.Eleves[1];
        EXPECT_EQ(v.Valeur(QStringLiteral("NoVersement")), QString::number(c.k));
        EXPECT_EQ(v.Valeur(QStringLiteral("DateVersement")), c.date);
        EXPECT_EQ(CasesLettre(v.Valeurs, QStringLiteral("EURO"), 10), QString::fromUtf8(c.euros));
        EXPECT_EQ(v.Valeur(QStringLiteral("CommunicationStructuree")),
                  GetCommunicationStructuree(321, Eleve(1)->ELEVE_ID));
        // An instalment letter must not carry the fee's own values at all. An empty value would
        // not do, hence Possede and not Valeur.
        EXPECT_FALSE(v.Possede(QStringLiteral("MontantFrais")) || v.Possede(QStringLiteral("DateFrais")) ||
                     v.Possede(QStringLiteral("LibelleFrais")));
        // The variables are searched as one text, because Variable would not tell an absent name
        // from an empty value.
        EXPECT_FALSE(d.Variables.join(QLatin1Char('\n')).contains(QStringLiteral("DateJour=")));
    }
    // A simple letter's instalment letters still go one per instalment, without boxes of the order.
    f.TYPE_DOCUMENT = kDocumentSimple;
    // The type of document changes the template, not the choice of instalment: number 3 still
    // prints its own 120,50 €.
    const TDocumentCompte simple = PrintLetters(EtatLettresFraisEnregistre(f, 3), {Eleve(0)}, contexte);
    EXPECT_EQ(simple.Modele, QStringLiteral("DocFraisSansVirement"));
    ASSERT_EQ(simple.Eleves.size(), 1u);
    EXPECT_EQ(simple.Eleves[0].Valeur(QStringLiteral("MontantVersement")), QStringLiteral("120,50 €"));
    EXPECT_EQ(CasesLettre(simple.Variables, QStringLiteral("CB"), 16), QString(16, QLatin1Char('?')));
}

} // namespace
