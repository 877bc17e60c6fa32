// The administration's results file: selection, codes and decisions, one
// sentence per blank field, and the file byte for byte in both modes.

#include "statistics/StatistiquesAge.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The year on file, 2023, is marked as past, and the server date falls in the following September.
// Fase carries a leading zero, which the file name drops outside network mode, while
// IdentifiantEnvoi takes the place of Fase in network file names.
TContexteStatistique ContexteAge(bool reseau)
{
    TContexteStatistique c;
    c.DateServeur = TDateTime::EncodeDate(2024, 9, 20);
    c.Annee = 2023;
    c.AnneePassee = true;
    c.ModeReseau = reseau;
    c.Fase = QStringLiteral("0955");
    c.IdentifiantEnvoi = QStringLiteral("12345678901");
    return c;
}

// Baseline pupil with identity, address and nationality filled in. The option code, the decision
// and the certificates keep their defaults, so a test that needs a pupil without anomalies must
// add an option code and a decision itself.
TEleveStatistique EleveAge(const char *classe, int niveau, int type)
{
    TEleveStatistique e;
    e.AClasse = true;
    e.ClasseCode = QString::fromUtf8(classe);
    e.Niveau = niveau;
    e.TypeEnseignement = type;
    e.AnneeNaissance = 2008;
    e.CodeNationalite = 150;
    e.CodePays = 150;
    e.CodePostal = QStringLiteral("4000");
    e.Localite = QStringLiteral("Liège");
    e.Sexe = QStringLiteral("M");
    e.Nom = QStringLiteral("DUPONT");
    e.Prenom = QStringLiteral("Jean");
    return e;
}

// Copies the class and grid codes the pupil has at the moment of the call, so set those first.
// Changing ClasseCode afterwards leaves the certificate on the former class.
void Certifie(TEleveStatistique &e, int type, int resultat)
{
    e.Certificats << TCertificatStatistique{type, resultat, 1, e.ClasseCode, e.GrilleCode};
}

QByteArray GoldenAge(const char *nom)
{
    QFile f(QStringLiteral(QUIO_ROOT_DIR "/statistics/tests") + QStringLiteral("/golden/") +
            QString::fromUtf8(nom));
    // EXPECT rather than ASSERT, because the fatal macros of GoogleTest cannot be used in a
    // function that returns a value. When the file cannot be opened the failure is recorded and an
    // empty array comes back.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nom;
    return f.readAll();
}

// The pupils of the hand-written files; the third has no postal code and
// the fourth is of a class the file leaves out.
QList<TEleveStatistique> ElevesAge(bool reseau)
{
    QList<TEleveStatistique> eleves;
    TEleveStatistique a1 = EleveAge("1 D2 4 TQ", 4, 3);
    a1.CodeOptionGrpEtude = QStringLiteral("1403");
    a1.TypeResultat = 1;
    a1.Resultat = 1;
    Certifie(a1, 1, 1);
    TEleveStatistique a2 = EleveAge("1 D3 6 G", 6, 1);
    a2.CodeNationalite = 0;
    a2.CodePays = 0;
    a2.CodePostal = QStringLiteral("1000");
    a2.Localite = QStringLiteral("Bruxelles");
    a2.Sexe = QStringLiteral("F");
    a2.AnneeNaissance = 2006;
    a2.TypeResultat = 4;
    a2.Resultat = 1;
    Certifie(a2, 2, 1);
    // Copied once a1 is complete, so a3 has the same option code, decision and certificate, and
    // the postal code is the one difference between them.
    TEleveStatistique a3 = a1;
    a3.CodePostal.clear();
    TEleveStatistique a4 = EleveAge("R D3 6 TQ", 6, 3);
    a4.CodeOptionGrpEtude = QStringLiteral("1403");
    a4.TypeResultat = 1;
    TEleveStatistique a5 = EleveAge("1 D3 7B P", 7, 2);
    a5.CodeOptionGrpEtude = QStringLiteral("1403");
    a5.DateLibre = true;
    a5.AnneeNaissance = 2004;
    Certifie(a5, 4, 1);
    eleves << a1 << a2 << a3 << a4 << a5;
    // First-degree pupils are added in network mode alone. With a4 left out by the selection, the
    // lists give 5 - 1 = 4 lines outside network mode and 7 - 1 = 6 within it.
    if (reseau) {
        TEleveStatistique a6 = EleveAge("1 D1 2D ", 2, 8);
        a6.CodePostal = QStringLiteral("4020");
        a6.Localite = QStringLiteral("Jupille");
        a6.Sexe = QStringLiteral("F");
        a6.AnneeNaissance = 2011;
        a6.TypeResultat = 7;
        a6.Resultat = 1;
        TEleveStatistique a7 = a6;
        a7.ClasseCode = QStringLiteral("1 D1 2C");
        a7.TypeEnseignement = 6;
        a7.TypeResultat = 10;
        // The form mask goes with decision 10 set just above; GetAgeFormeSections reads the two
        // together, and the same mask can give other labels, or a single space, under another
        // decision.
        a7.FormeSectionAutorise = 0b1011;
        eleves << a6 << a7;
    }
    return eleves;
}

} // namespace

// The first row is the accepted reference. The rows with sorti or daspa set repeat its class and
// type, so the flag alone accounts for their refusal. The level stays at 4 throughout, even where
// the class name suggests another.
TEST(StatistiquesAge, Selection)
{
    const struct
    {
        const char *classe;
        int type;
        bool sorti, daspa, retenu;
    } cas[] = {
        {"1 D2 4 TQ", 3, false, false, true},  {"R D2 4 TQ", 3, false, false, false},
        {"1 DASPA", 6, false, false, false},   {"1 D3 7S G", 1, false, false, false},
        {"1 D3 6 CC", 5, false, false, false}, {"1 D2 4 TQ", 3, true, false, false},
        {"1 D2 4 TQ", 3, false, true, false},  {"P6", 11, false, false, false},
    };
    for (const auto &k : cas) {
        TEleveStatistique e = EleveAge(k.classe, 4, k.type);
        e.Sorti = k.sorti;
        e.IntegreDaspa = k.daspa;
        EXPECT_EQ(EleveAgeRetenu(e), k.retenu) << k.classe;
    }
}

TEST(StatistiquesAge, OptionCodeFromTheStudyRow)
{
    TEleveStatistique e = EleveAge("1 D2 4 TQ", 4, 3);
    e.CodeOptionGrpGrille = QStringLiteral("1208"); // not read here
    // The text "erreur" marks a code that is required but absent. A code that is present is
    // returned with its separator, as "1403;", and one that does not apply is returned as the lone
    // separator ";".
    EXPECT_EQ(GetAgeOptionGroupCode(e).toStdString(), "erreur");
    EXPECT_TRUE(AgeCodeOptionManquant(e));
    e.CodeOptionGrpEtude = QStringLiteral("1403");
    EXPECT_EQ(GetAgeOptionGroupCode(e).toStdString(), "1403;");
    EXPECT_FALSE(AgeCodeOptionManquant(e));
    // These pupils have the same level, type and absent option code as the one that gave "erreur"
    // above, so the class code alone turns the result into ";".
    for (const char *classe : {"1 D1 2C", "1 D3 6 G", "R D2 4 TQ", "1 D37 P"}) {
        TEleveStatistique vide = EleveAge(classe, 4, 3);
        EXPECT_EQ(GetAgeOptionGroupCode(vide).toStdString(), ";") << classe;
        EXPECT_FALSE(AgeCodeOptionManquant(vide));
    }
    // Emptied, so never asked for.
    TEleveStatistique c = EleveAge("1 D3 7C P", 7, 2);
    EXPECT_FALSE(AgeCodeOptionManquant(c));
}

// The result depends on the class code, the level, the type, the year and the last argument. A
// DASPA class gives D12C at level 2 but DASPA at level 1, and the fourth-degree class has a code
// only when the last argument is true. A combination that is not recognised gives an empty string.
TEST(StatistiquesAge, StudyCodeDifferences)
{
    TEleveStatistique daspa = EleveAge("2 DASPA", 2, 6);
    EXPECT_EQ(GetStudyCode(daspa, 2023, true).toStdString(), "D12C");
    daspa.Niveau = 1;
    EXPECT_EQ(GetStudyCode(daspa, 2023, true).toStdString(), "DASPA");
    TEleveStatistique d4 = EleveAge("1 D4 3 P", 3, 7);
    EXPECT_EQ(GetStudyCode(d4, 2023, true).toStdString(), "D43PC");
    EXPECT_EQ(GetStudyCode(d4, 2023, false).toStdString(), "");
    TEleveStatistique c3d = EleveAge("1 D3 3C TQ", 6, 3);
    // NiveauC3D differs from Niveau so that the result shows which of them was read: 2022 gives
    // D37TQ from the 7, while 2023 gives D36TQ from the 6.
    c3d.NiveauC3D = 7;
    EXPECT_EQ(GetStudyCode(c3d, 2022, true).toStdString(), "D37TQ");
    EXPECT_EQ(GetStudyCode(c3d, 2023, true).toStdString(), "D36TQ");
    TEleveStatistique dfp = EleveAge("1 D3 DFP 7", 7, 2);
    EXPECT_EQ(GetStudyCode(dfp, 2023, true).toStdString(), "D37P");
    // With the class unchanged, moving from type 2 to type 1 empties the code, so the DFP class
    // name is not enough by itself.
    dfp.TypeEnseignement = 1;
    EXPECT_EQ(GetStudyCode(dfp, 2023, true).toStdString(), "");
}

// Each row is one pupil and the letter expected for it. The letter does not follow from the
// decision number alone: decision 4 gives L for a free pupil, nothing once the dispensation is
// added, and C for the 2S class in network mode. An empty string means that no letter is written.
TEST(StatistiquesAge, Decisions)
{
    struct Cas
    {
        bool reseau;
        const char *classe;
        int niveau, type, decision, attestation;
        bool ceb, libre, dispense;
        const char *attendu;
    } cas[] = {
        {false, "1 D2 4 TQ", 4, 3, 28, 0, false, false, false, "A"},
        {false, "1 D2 4 TQ", 4, 3, 29, 0, false, false, false, "C"},
        {false, "1 D2 4 TQ", 4, 3, 3, 0, false, false, false, ""},
        {false, "1 D1 1C", 1, 6, 5, 0, false, false, false, ""},
        {false, "1 D2 4 TQ", 4, 3, 4, 0, false, true, false, "L"},
        {false, "1 D2 4 TQ", 4, 3, 4, 0, false, true, true, ""},
        {true, "1 D1 1C", 1, 6, 14, 0, false, false, false, "A"},
        {true, "1 D1 1D", 1, 8, 6, 0, false, false, false, "F"},
        {true, "1 D1 2C", 2, 6, 15, 0, false, false, false, "C"},
        {true, "1 D1 2D ", 2, 8, 5, 0, true, false, false, "A"},
        {true, "1 D1 2D ", 2, 8, 10, 135, true, false, false, "G"},
        {true, "1 D1 2D ", 2, 8, 18, 0, true, false, false, "F"},
        {true, "1 D1 2D ", 2, 8, 11, 0, false, false, false, "C"},
        {true, "1 D1 2S", 2, 7, 4, 0, false, false, false, "C"},
    };
    for (const Cas &k : cas) {
        TEleveStatistique e = EleveAge(k.classe, k.niveau, k.type);
        e.TypeResultat = k.decision;
        e.AttestationId = k.attestation;
        e.DateLibre = k.libre;
        e.DispenseCg = k.dispense;
        // The ceb column becomes a certificate of type 7 with result 1, added after the pupil is
        // built so that it carries the right class code.
        if (k.ceb)
            Certifie(e, 7, 1);
        // GetAgeDecision takes the study code from its caller. It is computed here with the same
        // last argument for both modes, so k.reseau acts only through the context.
        EXPECT_EQ(GetAgeDecision(ContexteAge(k.reseau), e, GetStudyCode(e, 2023, true)).toStdString(),
                  k.attendu)
            << k.classe << " " << k.decision;
    }
}

TEST(StatistiquesAge, FormSections)
{
    TEleveStatistique e = EleveAge("1 D1 2C", 2, 6);
    e.TypeResultat = 15;
    // Bits 2, 4 and 5 are set. Decision 15 turns them into three labels, AT-AQ-PQ, while decision
    // 18 turns the same mask into two, TQ-PQ, so the meaning of a bit depends on the decision.
    // Decision 1 ignores the mask and gives one space, not an empty string.
    e.FormeSectionAutorise = 0b110100;
    EXPECT_EQ(GetAgeFormeSections(e).toStdString(), "AT-AQ-PQ");
    e.TypeResultat = 18;
    EXPECT_EQ(GetAgeFormeSections(e).toStdString(), "TQ-PQ");
    e.TypeResultat = 1;
    EXPECT_EQ(GetAgeFormeSections(e).toStdString(), " ");
}

TEST(StatistiquesAge, OneSentencePerBlankField)
{
    // The index is the position of the field in the list from BuildAgeFields. An empty entry (7, 8
    // and 10) is a field that may stay blank without an anomaly. Some sentences end with a space
    // and others do not, and the comparison is exact.
    const char *horsReseau[20] = {
        "Numéro de matricule non précisé.",
        "Année de naissance de l'élève incorrecte.",
        "Nationalité de l'élève non précisé.",
        "Code postal de l'élève non précisé.",
        "Localité de l'élève non précisé.",
        "Pays de l'élève non précisé.",
        "Situation de l'élève inconnue (Libre, régulier, ...). ",
        "",
        "",
        "Degré de l'élève non précisé.",
        "",
        "Aucune classe assigné à l'élève.",
        "Remplir le code d'option groupé dans la gestion des codes grilles. ",
        "Sexe de l'élève non précisé.",
        "Obtention ou non du CEB non indiqué. ",
        "Obtention ou non du CE1D non indiqué. ",
        "Obtention ou non du CES2D non indiqué. ",
        "Obtention ou non de la qualification non indiqué. ",
        "Obtention ou non du CESS non indiqué. ",
        "La décision de délibération de l'élève n'est pas indiquée. ",
    };
    TEleveStatistique e = EleveAge("1 D2 4 TQ", 4, 3);
    e.CodeOptionGrpEtude = QStringLiteral("1403");
    e.TypeResultat = 1;
    const QStringList complet = BuildAgeFields(ContexteAge(false), e);
    // Fatal, because the loop below writes to champs[i] up to index 19 and must not run on a
    // shorter list.
    ASSERT_EQ(complet.size(), 20);
    EXPECT_TRUE(AgeAnomalies(complet, false).isEmpty());
    for (int i = 0; i < 20; ++i) {
        QStringList champs = complet;
        // Two spaces rather than an empty string: a field holding nothing but whitespace counts as
        // blank too. Starting from a fresh copy of the complete list keeps the sentences of the
        // different fields apart.
        champs[i] = QStringLiteral("  ");
        EXPECT_EQ(AgeAnomalies(champs, false).toStdString(), horsReseau[i]) << i;
    }
    // Network mode: shifted by one; the fields empty by the network's rule
    // are not anomalies.
    const QStringList reseau = BuildAgeFields(ContexteAge(true), e);
    ASSERT_EQ(reseau.size(), 23);
    EXPECT_TRUE(AgeAnomalies(reseau, true).isEmpty());
    // The DOC2 number takes position 0, so the postal code goes from 3 to 4 and the option code
    // from 12 to 13. The decision moves two places, from 19 to 21, so a position cannot be
    // converted by adding one throughout.
    const std::pair<int, const char *> decales[] = {
        {0, "Numéro de matricule DOC2 non précisé."},
        {1, "Numéro de matricule non précisé."},
        {4, "Code postal de l'élève non précisé."},
        {13, "Remplir le code d'option groupé dans la gestion des codes grilles. "},
        {15, ""},
        {21, "La décision de délibération de l'élève n'est pas indiquée. "},
        {22, ""},
    };
    for (const auto &[i, phrase] : decales) {
        QStringList champs = reseau;
        champs[i].clear();
        EXPECT_EQ(AgeAnomalies(champs, true).toStdString(), phrase) << i;
    }
    // Two blank fields: two sentences in field order; an emptied option
    // code (its lone ";") is not blank, a missing one is.
    TEleveStatistique deux = e;
    deux.CodePostal.clear();
    deux.CodeOptionGrpEtude.clear();
    // AgeAnomalies puts no separator between sentences: the second starts right after the full
    // stop of the first.
    EXPECT_EQ(AgeAnomalies(BuildAgeFields(ContexteAge(false), deux), false).toStdString(),
              std::string("Code postal de l'élève non précisé.") +
                  "Remplir le code d'option groupé dans la gestion des codes grilles. ");
    // For this class the option code does not apply, so field 12 is ";" and raises nothing. The
    // decision field stays empty although TypeResultat and Resultat are both set, and that is
    // reported.
    TEleveStatistique vide = EleveAge("1 D2 3 SDO", 3, 2);
    vide.TypeResultat = 1;
    vide.Resultat = 1;
    const QStringList champsVide = BuildAgeFields(ContexteAge(false), vide);
    EXPECT_EQ(champsVide[12].toStdString(), ";");
    EXPECT_EQ(champsVide[19].toStdString(), "");
    EXPECT_EQ(AgeAnomalies(champsVide, false).toStdString(),
              "La décision de délibération de l'élève n'est pas indiquée. ");
}

// Outside network mode the name drops at most one leading zero of Fase ("00955" gives "0955",
// "955" is unchanged) and adds 15 September of the year passed in, on two digits: 2009 gives
// 150909. In network mode it is the sending identifier with 15 September of the next year on four
// digits, so 2024 gives 15092025. The year comes from the argument, not from c.Annee, which is
// 2023 throughout.
TEST(StatistiquesAge, FileNames)
{
    TContexteStatistique c = ContexteAge(false);
    EXPECT_EQ(BuildAgeFileName(c, 2024).toStdString(), "955_150924.csv");
    c.Fase = QStringLiteral("00955");
    EXPECT_EQ(BuildAgeFileName(c, 2023).toStdString(), "0955_150923.csv");
    c.Fase = QStringLiteral("955");
    EXPECT_EQ(BuildAgeFileName(c, 2009).toStdString(), "955_150909.csv");
    EXPECT_EQ(BuildAgeFileName(ContexteAge(true), 2024).toStdString(), "12345678901_15092025.csv");
}

// Runs the whole chain for both modes: selection, fields, then the line and its anomalies built
// from the same field list, and last the file.
TEST(StatistiquesAge, FilesByteForByteWithoutPupilsInAnomaly)
{
    for (const bool reseau : {false, true}) {
        const TContexteStatistique c = ContexteAge(reseau);
        QList<TLigneAge> lignes;
        for (const TEleveStatistique &e : ElevesAge(reseau)) {
            if (!EleveAgeRetenu(e))
                continue;
            const QStringList champs = BuildAgeFields(c, e);
            lignes << TLigneAge{e.EleveId,
                                e.Nom,
                                e.Prenom,
                                e.LibelleClasse,
                                BuildAgeLine(champs),
                                AgeAnomalies(champs, reseau)};
        }
        // Fatal, since lignes[2] is read next. That index is the pupil without a postal code: the
        // one left out comes after it in the list, so the skip does not shift it.
        ASSERT_EQ(lignes.size(), reseau ? 6 : 4);
        EXPECT_EQ(lignes[2].Anomalie.toStdString(), "Code postal de l'élève non précisé.");
        // Declared inside the loop, so each mode writes to a folder of its own, which is removed
        // at the end of the pass.
        QTemporaryDir dossier;
        QString erreur;
        ASSERT_TRUE(EcrireFichierAge(dossier.path(), c, 2023, lignes, nullptr, &erreur))
            << erreur.toStdString();
        // Opened without the Text flag, so line endings are compared as they were written.
        QFile f(dossier.filePath(BuildAgeFileName(c, 2023)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << reseau;
        EXPECT_EQ(f.readAll(), GoldenAge(reseau ? "age_reseau.csv" : "age.csv")) << reseau;
    }
}

#include "statistics/tests/StatistiquesFixture.h"

// Adds nothing to the fixture but a suite name: GoogleTest does not let TEST and TEST_F share one,
// and StatistiquesAge is already used with TEST.
class StatistiquesAgeDb : public StatistiquesDb
{
};

// The fixture's pupils have no decision and class codes ("1G") the
// administration does not know: every line is an anomaly, one sentence per
// blank field, and the file is written without them.
TEST_F(StatistiquesAgeDb, LinesOfTheYearAndTheFileWithoutAnomalies)
{
    auto ecole = Annee();
    TEleve *cible = nullptr;
    int secondaires = 0;
    for (int k = 0; k < ecole->NbClasses(); ++k) {
        TClasse *classe = ecole->GetClasse(k);
        // Counts the expected lines independently of ConstruitLignesAge: classes of types 10 and
        // 11 are skipped, as are pupils who have left. The first pupil counted becomes the target.
        if (classe->TypeEnseignement == 10 || classe->TypeEnseignement == 11)
            continue;
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (TEleve *e = classe->GetEleve(i); e && !e->FlgSortie) {
                ++secondaires;
                if (!cible)
                    cible = e;
            }
    }
    ASSERT_NE(cible, nullptr);
    // Must run before the lines are built, so that the target has a decision for kAnnee while the
    // other pupils have none.
    Sql(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = 1, RESULTAT = 1 WHERE ELEVE_ID = :iEleve AND "
                       "ANNEE_SCOLAIRE = :iAnnee"),
        {{"iEleve", cible->ELEVE_ID}, {"iAnnee", kAnnee}});
    TContexteStatistique c = LireContexteStatistique(*ecole, nullptr);
    // Both values are forced after reading the context, so the sentences and the file name
    // expected below do not depend on what the database holds.
    c.Fase = QStringLiteral("0955");
    c.ModeReseau = false;
    int appels = 0;
    const QList<TLigneAge> lignes = ConstruitLignesAge(*ecole, c, kAnnee + 1, [&](int, int) { ++appels; });
    EXPECT_GT(appels, 0);
    ASSERT_EQ(lignes.size(), secondaires);
    int completes = 0;
    for (const TLigneAge &l : lignes) {
        if (l.EleveId == cible->ELEVE_ID) {
            // The decision sentence is gone, but the class code still leaves the degree and class
            // fields (9 and 11) blank, so even this pupil remains an anomaly.
            EXPECT_EQ(l.Anomalie.toStdString(),
                      "Degré de l'élève non précisé.Aucune classe assigné à l'élève.");
            ++completes;
        } else {
            // Only the ending is compared: the decision is the last field checked, and sentences
            // for earlier blank fields may come before it.
            EXPECT_TRUE(l.Anomalie.endsWith(QStringLiteral("La décision de délibération de l'élève n'est pas "
                                                           "indiquée. ")))
                << l.Anomalie.toStdString();
        }
    }
    // Shows that the target was met exactly once; without this the loop could pass without ever
    // reaching its branch.
    EXPECT_EQ(completes, 1);
    QTemporaryDir dossier;
    QString erreur;
    ASSERT_TRUE(EcrireFichierAge(dossier.path(), c, kAnnee, lignes, nullptr, &erreur));
    // The 24 in the name comes from kAnnee, the year given to EcrireFichierAge, and not from the
    // kAnnee + 1 used to build the lines.
    QFile f(dossier.filePath(QStringLiteral("955_150924.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // With every line held back the file is still created, and it is empty, so no header is
    // written either.
    EXPECT_EQ(f.size(), 0);
}
