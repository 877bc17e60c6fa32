// The minutes' sections without a database: which decisions a class's
// minutes list, the tree of a class and the subject texts of "Branches".

#include "reportcard/ProcesVerbal.h"

#include "core/base/tests/TestCases.h"

#include <gtest/gtest.h>

namespace {

// Sets one bit per code, so {1, 2, 4} gives 2 + 4 + 16 = 22. Codes must lie between 0 and 31,
// because a wider shift is undefined. Order and duplicates are lost.
quint32 BitsPVTest(std::initializer_list<int> codes)
{
    quint32 r = 0;
    for (int c : codes)
        r |= 1u << c;
    return r;
}

// Reverses BitsPVTest and lists the codes in ascending order, so expected lists must be written
// that way: {8, 5} comes back as {5, 8}.
QList<int> CodesPVTest(quint32 bits)
{
    QList<int> r;
    for (int i = 0; i < 32; ++i)
        if ((bits >> i) & 1u)
            r << i;
    return r;
}

// Each row gives SectionsPermisesPV a class situation and the attested codes, and states the three
// parts of its answer. An empty attestation set falls back to 1, 2 and 4.
TEST(SectionsPV, AllowedSetAndAjourneByClassModelAndYear)
{
    struct Cas
    {
        const char *nom;
        TEntreeSectionsPV entree;
        QList<int> attendus;
        bool cache;
        bool ajourneRetire;
    };
    // Builds the common case: the last pupil's year equals the school year, and the first and last
    // pupils share the class's level. Model and article 45 keep their defaults unless avec changes
    // them.
    auto e = [](const char *code, int niveau, int type, int annee, quint32 attestations) {
        TEntreeSectionsPV x;
        x.CodeClasse = QString::fromUtf8(code);
        x.NiveauClasse = niveau;
        x.TypeEnseignement = type;
        x.AnneeScolaire = annee;
        x.AnneeDernierEleve = annee;
        x.Attestations = attestations;
        x.NiveauDernier = niveau;
        x.NiveauPremier = niveau;
        return x;
    };
    // Takes the input by value, lets f change that copy and returns it, so a row can adjust a few
    // fields within its initializer.
    auto avec = [](TEntreeSectionsPV x, auto f) {
        f(x);
        return x;
    };
    // Several rows differ by one input. With year 6 and type 3, 2019 replaces code 2 by 13, so {1,
    // 2, 4} becomes {1, 4, 13}, while 2021 leaves the set alone. In alternation, {1, 2, 4, 13}
    // loses 13, but a set holding 24 is kept, and so is 13 when Article45 is true. Model 67 leaves
    // {1, 2, 4} as it is where 330, with the same class and year, gives {1, 3, 13}.
    const Cas cas[] = {
        {"AOA AOB AOC only, ordinary code",
         e("1 D2 3 G", 3, 1, 2024, BitsPVTest({1, 2, 4})),
         {1, 2, 4},
         false,
         false},
        {"nothing attested gives AOA AOB AOC", e("1 D2 3 G", 3, 1, 2024, 0), {1, 2, 4}, false, false},
        {"first degree code never has ajourne",
         e("1 D1 1C", 1, 6, 2024, BitsPVTest({8, 5})),
         {5, 8},
         false,
         true},
        {"year 6 type 3 in 2019: C3D instead of AOB",
         e("1 D3 6 TQ", 6, 3, 2019, BitsPVTest({1, 2, 4})),
         {1, 4, 13},
         false,
         false},
        {"year 6 type 3 in 2021: unchanged",
         e("1 D3 6 TQ", 6, 3, 2021, BitsPVTest({1, 2, 4})),
         {1, 2, 4},
         false,
         false},
        {"alternation without article 45 nor ARéO",
         e("R D2 4 P", 4, 5, 2024, BitsPVTest({1, 2, 4, 13})),
         {1, 2, 4},
         false,
         false},
        {"alternation with ARéO keeps its set",
         e("R D2 4 P", 4, 5, 2024, BitsPVTest({1, 4, 24})),
         {1, 4, 24},
         false,
         false},
        {"alternation, article 45 of the last placed",
         avec(e("R D2 4 P", 4, 5, 2024, BitsPVTest({1, 13})), [](auto &x) { x.Article45 = true; }),
         {1, 13},
         false,
         false},
        {"R DQ 5 P after 2022 keeps its set, no ajourne",
         e("R DQ 5 P", 5, 5, 2023, BitsPVTest({1, 13})),
         {1, 13},
         false,
         true},
        {"model of set A, year 6 without 320/322",
         avec(e("1 D3 6 P", 6, 2, 2024, BitsPVTest({1, 2, 4})), [](auto &x) { x.ModeleDernier = 330; }),
         {1, 3, 13},
         false,
         false},
        {"model of set A, year 6 with 322",
         avec(e("1 D3 6 P", 6, 2, 2024, BitsPVTest({1, 2, 4})),
              [](auto &x) {
                  x.ModeleDernier = 330;
                  // This flag alone separates the row from the one above: {1, 3, 13} becomes {1,
                  // 23}, and both Cache and AjourneRetire turn true.
                  x.Modele322 = true;
              }),
         {1, 23},
         true,
         true},
        {"model of set A, year 7: AOB out, ajourne kept",
         avec(e("1 D3 7 P", 7, 2, 2024, BitsPVTest({1, 2, 4})), [](auto &x) { x.ModeleDernier = 74; }),
         {1, 4},
         false,
         false},
        {"model of set A, year 5 first pupil: remise à niveau",
         avec(e("1 D3 5 P", 5, 2, 2024, BitsPVTest({1, 2, 4, 13})), [](auto &x) { x.ModeleDernier = 330; }),
         {1, 4, 23},
         true,
         true},
        {"model of set A, 1 DQ 4 TQ before 2022 keeps AOB",
         avec(e("1 DQ 4 TQ", 4, 3, 2021, BitsPVTest({1, 2, 4})), [](auto &x) { x.ModeleDernier = 330; }),
         {1, 2, 4},
         true,
         true},
        {"model 67 is not taken for set A",
         avec(e("1 D3 6 P", 6, 2, 2024, BitsPVTest({1, 2, 4})), [](auto &x) { x.ModeleDernier = 67; }),
         {1, 2, 4},
         false,
         false},
        {"third complementary year",
         avec(e("1 D3 3C P", 4, 2, 2024, BitsPVTest({1, 2, 4})), [](auto &x) { x.ModeleDernier = 330; }),
         {1, 26},
         true,
         true},
        {"set B, year 7: dispositif de fin de parcours",
         avec(e("1 D3 7 P", 7, 2, 2024, BitsPVTest({1, 2, 4})), [](auto &x) { x.ModeleDernier = 352; }),
         {1, 27},
         false,
         false},
        {"set B, DFP code: AOB out only",
         avec(e("1 D3 DFP 7", 7, 2, 2021, BitsPVTest({1, 2, 4})), [](auto &x) { x.ModeleDernier = 352; }),
         {1, 4},
         false,
         false},
        {"set B, year 4 gains AOC",
         avec(e("1 D2 4 P", 4, 2, 2024, BitsPVTest({1, 13})), [](auto &x) { x.ModeleDernier = 352; }),
         {1, 4, 13},
         false,
         false},
        {"neither set, first pupil in year 7",
         e("1 D3 7 G", 7, 1, 2024, BitsPVTest({1, 2})),
         {1, 3, 4},
         false,
         false},
        {"DFP code after 2022 has no ajourne",
         e("1 D3 DFP 8", 7, 2, 2024, BitsPVTest({1})),
         {1, 3, 4},
         false,
         true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        const TSectionsPermises s = SectionsPermisesPV(c.entree);
        EXPECT_EQ(CodesPVTest(s.Codes), c.attendus);
        EXPECT_EQ(s.Cache, c.cache);
        // Cannot be deduced from Codes: the last row expects code 3 in the set and still has
        // AjourneRetire true.
        EXPECT_EQ(s.AjourneRetire, c.ajourneRetire);
    }
}

// The code is the decision and the session is 1 for June, 2 for September. Other fields keep their
// defaults; the tests count on a pupil being selected, not free and without article 45 unless they
// say otherwise.
TElevePV ElevePVTest(const char *nom, int code, int session, const char *branches = "")
{
    TElevePV e;
    e.Nom = QString::fromUtf8(nom);
    e.Prenom = QStringLiteral("Prénom");
    e.TypeResultat = code;
    e.Resultat = session;
    e.Branches = QString::fromUtf8(branches);
    return e;
}

// "text: name name" for each section, as the report would list it.
QStringList SectionsPVTest(const TNoeudDocument &racine)
{
    QStringList r;
    for (const TNoeudDocument &g : racine.Enfants) {
        QStringList noms;
        // A child without a name is printed as "-". This tells the empty line of a section without
        // pupils from a section with no child at all, which would print nothing after the colon.
        for (const TNoeudDocument &n : g.Enfants)
            noms << (n.Champ(QStringLiteral("Nom")).isEmpty() ? QStringLiteral("-")
                                                              : n.Champ(QStringLiteral("Nom")));
        // Position is the running number in the document and the bracket holds the decision code,
        // as in "3 refuse[4]: -".
        r << g.Champ(QStringLiteral("Position")) + QLatin1Char(' ') + g.Texte + QLatin1Char('[') +
                 g.Champ(QStringLiteral("TypeResultat")) + QStringLiteral("]: ") +
                 noms.join(QLatin1Char(' '));
    }
    return r;
}

// Makes the callback that ArbrePVClasse asks for the allowed sections; this one ignores the
// article 45 flag. The codes are turned into bits while capturing, because an initializer_list
// does not own its elements and would dangle once the function has returned.
std::function<TSectionsPermises(bool)> PermisPVTest(std::initializer_list<int> codes,
                                                    bool ajourneRetire = false)
{
    return [codes = BitsPVTest(codes), ajourneRetire](bool) {
        TSectionsPermises s;
        s.Codes = codes;
        s.AjourneRetire = ajourneRetire;
        return s;
    };
}

TEST(ArbrePV, EachAllowedSectionWithItsPupilsOrAnEmptyLine)
{
    const QList<TElevePV> eleves = {ElevePVTest("Dupont", 1, 1), ElevePVTest("Martin", 3, 1, "Math (8/20)"),
                                    ElevePVTest("Bernard", 1, 2), ElevePVTest("Simon", 1, 1),
                                    ElevePVTest("Laurent", 13, 1)};
    // Code 3 is not in the allowed set, yet its section appears: in session 1 the tree adds it
    // unless AjourneRetire is set. Laurent's code 13 has no such exception.
    const TNoeudDocument juin = ArbrePVClasse(QStringLiteral("3G A"), 1, eleves, PermisPVTest({1, 2, 4}));
    EXPECT_EQ(juin.Champ(QStringLiteral("NomClasse")), QStringLiteral("3G A"));
    // The September pupil and the decision the class does not allow are out.
    EXPECT_EQ(SectionsPVTest(juin), (QStringList{"1 réussi[1]: DUPONT SIMON", "2 Restriction[2]: -",
                                                 "3 ajourne[3]: MARTIN", "4 refuse[4]: -"}));
    // Index 2 is the "ajourne" section, whose first child is Martin.
    EXPECT_EQ(juin.Enfants.at(2).Enfants.at(0).Champ(QStringLiteral("Branches")),
              QStringLiteral("Math (8/20)"));

    // In September there is no "ajourne" section; the June pupils are out.
    const TNoeudDocument septembre =
        ArbrePVClasse(QStringLiteral("3G A"), 2, eleves, PermisPVTest({1, 2, 4}));
    // Positions are counted over the sections really present, so "refuse" moves from 4 to 3.
    EXPECT_EQ(SectionsPVTest(septembre),
              (QStringList{"1 réussi[1]: BERNARD", "2 Restriction[2]: -", "3 refuse[4]: -"}));

    // "ajourne" left out by the class's rules.
    const TNoeudDocument sans = ArbrePVClasse(QStringLiteral("3G A"), 1, eleves, PermisPVTest({1, 4}, true));
    // Martin, whose decision is 3, appears nowhere once that section is removed.
    EXPECT_EQ(SectionsPVTest(sans), (QStringList{"1 réussi[1]: DUPONT SIMON", "2 refuse[4]: -"}));
}

TEST(ArbrePV, FreePupilsPiaAndTheSelection)
{
    // A free pupil here has neither decision nor session. He is listed in an extra section at the
    // end, with code -1, which the allowed set does not mention.
    TElevePV libre = ElevePVTest("Libre", 0, 0);
    libre.Libre = true;
    TElevePV pia = ElevePVTest("Pia", 1, 1);
    pia.AttestationId = 55;
    TElevePV autre = ElevePVTest("Autre", 1, 1);
    autre.AttestationId = 59;
    TElevePV horsSelection = ElevePVTest("Hors", 4, 1);
    // He is the only pupil with decision 4, so leaving him out gives the "refuse" section its
    // empty line.
    horsSelection.Selectionne = false;
    const TNoeudDocument arbre = ArbrePVClasse(QStringLiteral("2G"), 1, {libre, pia, autre, horsSelection},
                                               PermisPVTest({1, 4}, true));
    EXPECT_EQ(SectionsPVTest(arbre),
              (QStringList{"1 réussi[1]: PIA AUTRE", "2 refuse[4]: -", "3 Eleve Libre[-1]: LIBRE"}));
    // Attestation 55 sets the AvecPIA field to "1"; 59, checked next, leaves it empty.
    EXPECT_EQ(arbre.Enfants.at(0).Enfants.at(0).Champ(QStringLiteral("AvecPIA")), QStringLiteral("1"));
    EXPECT_TRUE(arbre.Enfants.at(0).Enfants.at(1).Champ(QStringLiteral("AvecPIA")).isEmpty());

    // A free pupil who is not selected, or who has a decision, gives no section.
    libre.Selectionne = false;
    EXPECT_EQ(SectionsPVTest(ArbrePVClasse(QStringLiteral("2G"), 1, {libre, pia}, PermisPVTest({1}, true))),
              (QStringList{"1 réussi[1]: PIA"}));
}

// The flag passed to the callback is that of the last pupil kept for the session, so the order of
// the list matters. C has the flag but belongs to session 2 and must not count.
TEST(ArbrePV, TheSectionsFollowTheArticle45FlagOfTheLastPupilPlaced)
{
    TElevePV a = ElevePVTest("A", 1, 1);
    a.Article45 = true;
    TElevePV b = ElevePVTest("B", 1, 1);
    TElevePV nonPlace = ElevePVTest("C", 1, 2);
    nonPlace.Article45 = true;
    QList<bool> vus;
    ArbrePVClasse(QStringLiteral("R"), 1, {a, b, nonPlace}, [&vus](bool article45) {
        vus << article45;
        return TSectionsPermises{};
    });
    // A single entry also shows that the callback is asked once per tree.
    EXPECT_EQ(vus, QList<bool>{false});
    ArbrePVClasse(QStringLiteral("R"), 1, {b, a, nonPlace}, [&vus](bool article45) {
        vus << article45;
        return TSectionsPermises{};
    });
    // vus still holds the first call's value, so only the second entry is new: with A last among
    // the June pupils, the flag is true.
    EXPECT_EQ(vus, (QList<bool>{false, true}));
}

// Decision 3 joins two parts with " - ", 30 takes only the first of them, and 4 gives its text in
// session 1 but nothing in session 2. A decision that needs no subject, such as 1, gives an empty
// text.
TEST(BranchesPV, PartsByDecision)
{
    const struct
    {
        int code;
        int session;
        const char *attendu;
    } cas[] = {
        {3, 1, "Math (8/20) - Latin (différé)"},
        {30, 1, "Math (8/20)"},
        {4, 1, "Chimie (7/20)"},
        {4, 2, ""},
        {2, 1, "Latin (général de transition)"},
        {10, 1, "Général de transition"},
        {1, 1, ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.code);
        // Each part is filled on every row, so a text taken from the wrong argument shows up in
        // the result.
        EXPECT_EQ(BranchesPV(c.code, c.session, QStringLiteral("Général de transition"),
                             QStringLiteral("Math (8/20)"), QStringLiteral("Latin (différé)"),
                             QStringLiteral("Chimie (7/20)"),
                             QStringLiteral("Latin (général de transition)")),
                  QString::fromUtf8(c.attendu));
    }
    // Either part alone when the other is empty.
    EXPECT_EQ(BranchesPV(3, 1, {}, {}, QStringLiteral("Latin (différé)"), {}, {}),
              QStringLiteral("Latin (différé)"));
    EXPECT_EQ(BranchesPV(3, 1, {}, QStringLiteral("Math (8/20)"), {}, {}, {}), QStringLiteral("Math (8/20)"));
}

// The four digits are significant digits, not decimals: 33.33333 keeps two on each side of the
// comma. Trailing zeros are dropped, and the decimal sign is a comma.
TEST(BranchesPV, FiguresInGeneralFormatWithFourDigits)
{
    EXPECT_EQ(ChiffrePV(45.5), QStringLiteral("45,5"));
    EXPECT_EQ(ChiffrePV(100), QStringLiteral("100"));
    EXPECT_EQ(ChiffrePV(33.33333), QStringLiteral("33,33"));
    EXPECT_EQ(ChiffrePV(0), QStringLiteral("0"));
}

} // namespace

namespace {

// The label follows the pupil's sex: "M" and "G" both give the masculine form, and an empty sex
// gives no label at all, even for a known code. Codes 0 and 31 give an empty label too.
TEST(TextesDeliberation, GenderedResultsAndClassPhrases)
{
    const struct
    {
        int code;
        const char *sexe;
        const char *attendu;
    } cas[] = {
        {1, "M", "Admis"},
        {1, "G", "Admis"},
        {1, "F", "Admise"},
        {1, "", ""},
        {6, "F", "Orientée vers la 1ère année complémentaire"},
        {8, "F", "Admise en 1re année commune"},
        {17, "F", "Obtient le CEB après analyse de son dossier"},
        {24, "M", "Réorienté"},
        {30, "F", "Epreuve de remise à niveau"},
        {0, "M", ""},
        {31, "M", ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.code) + c.sexe);
        EXPECT_EQ(ResultLabelLong(c.code, QString::fromUtf8(c.sexe)), QString::fromUtf8(c.attendu));
    }
    EXPECT_EQ(ClassePhrase(QStringLiteral("1 D1 2DS")),
              QStringLiteral("l'année différenciée supplémentaire"));
    // The phrase is found from the form of the class code; an ordinary code such as "3G" gives an
    // empty one.
    EXPECT_EQ(ClassePhrase(QStringLiteral("G11OC")),
              QStringLiteral("l'année complémentaire organisée à l'issue de la première année"));
    EXPECT_TRUE(ClassePhrase(QStringLiteral("3G")).isEmpty());
    // Characters outside the plain letters are dropped, not converted: the accented letter
    // disappears instead of becoming E, as do the hyphen and the apostrophe. Names that differ
    // only in such characters therefore become equal.
    EXPECT_EQ(NomMajusculeAscii(QStringLiteral("Lefèvre-d'Ath")), QStringLiteral("LEFVREDATH"));
    // This form pads the day to two digits, while DateDocumentJour puts the weekday first and
    // leaves the day unpadded.
    EXPECT_EQ(DateDocument(TDateTime::EncodeDate(2025, 9, 5), true), QStringLiteral("05 septembre 2025"));
    EXPECT_EQ(DateDocumentJour(TDateTime::EncodeDate(2025, 9, 5)),
              QStringLiteral("vendredi 5 septembre 2025"));
}

} // namespace
