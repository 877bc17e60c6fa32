// The network statistics rows: codes as tables, certificate rows per step
// and session, the pupil row's decision fields, the files byte for byte
// against hand-written files, and the years a run sends.

#include "statistics/StatistiquesReseau.h"
#include "core/base/Clock.h"
#include "core/base/TextRoutines.h"
#include "statistics/AnneesStatistiques.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Network mode, the past-year flag and the second code stay at their defaults; tests that need
// them set them on their own copy. The date and NumeroFase reappear in the file name as
// 955_2024_03022025, so changing either breaks the name checks.
TContexteStatistique ContexteReseauTest()
{
    TContexteStatistique c;
    c.DateServeur = TDateTime::EncodeDate(2025, 2, 3);
    c.Annee = 2024;
    c.NumeroFase = 955;
    c.NomEcole = QStringLiteral("Athénée Royal");
    c.Zone = 3;
    c.Fase = QStringLiteral("0955");
    return c;
}

// A pupil who passes the selection as he stands, so that a test changes just the field it is
// about. Both option group codes stay empty, which a class such as "1 D2 4 TQ" answers with
// "erreur". fromUtf8 keeps accented class names intact.
TEleveStatistique EleveReseau(const char *classe, int niveau, int type)
{
    TEleveStatistique e;
    e.AClasse = true;
    e.ClasseCode = QString::fromUtf8(classe);
    e.Niveau = niveau;
    e.TypeEnseignement = type;
    e.GrilleCode = QStringLiteral("G1");
    e.AnneeNaissance = 2008;
    e.CodeNationalite = 150;
    e.CodePays = 150;
    e.CodePostal = QStringLiteral("4000");
    e.Localite = QStringLiteral("Liège");
    e.Sexe = QStringLiteral("M");
    e.CodeImplantation = QStringLiteral("1");
    e.Matricule = QStringLiteral("12345-6");
    return e;
}

// Takes the class and grid the pupil has at the moment of the call, so set GrilleCode before
// adding a certificate. The braces fill the members by position: type, result and session are
// three ints, and swapping two of them still compiles.
TCertificatStatistique ResCertificat(const TEleveStatistique &e, int type, int resultat, int session)
{
    return {type, resultat, session, e.ClasseCode, e.GrilleCode};
}

// The five pupils of the hand-written files (statistics/tests/golden).
QList<TEleveStatistique> ElevesFichier()
{
    // The order of the pupils is the order of the lines in the expected files. A change to a value
    // or to the order here needs the same change in both files.
    QList<TEleveStatistique> eleves;
    {
        TEleveStatistique e = EleveReseau("1 D2 4 TQ", 4, 3);
        e.GrilleCode = QStringLiteral("TQ1");
        e.CodeOptionGrpEtude = e.CodeOptionGrpGrille = QStringLiteral("1403");
        e.TypeResultat = 1;
        e.Resultat = 1;
        eleves << e;
    }
    {
        // The pupil with the gaps: a CTI number in place of the matricule, no nationality,
        // country, postal code or locality, and no decision. He shows how empty values are
        // written.
        TEleveStatistique e = EleveReseau("1 D3 6 G", 6, 1);
        e.Matricule.clear();
        e.NumeroCti = QStringLiteral("CTI1");
        e.CodeNationalite = 0;
        e.CodePays = 0;
        e.CodePostal.clear();
        e.Localite.clear();
        e.Sexe = QStringLiteral("F");
        e.AnneeNaissance = 2006;
        e.CodeImplantation = QStringLiteral("2");
        eleves << e;
    }
    {
        TEleveStatistique e = EleveReseau("1 D3 6 TQ", 6, 3);
        e.GrilleCode = QStringLiteral("TQ6");
        e.Matricule = QStringLiteral("987654-32");
        e.CodeOptionGrpEtude = e.CodeOptionGrpGrille = QStringLiteral("1208");
        e.CodePostal = QStringLiteral("1000");
        e.Localite = QStringLiteral("Bruxelles");
        e.Sexe = QStringLiteral("F");
        e.AnneeNaissance = 2006;
        e.TypeResultat = 3;
        e.Resultat = 1;
        e.Certificats << ResCertificat(e, 4, 3, 1);
        eleves << e;
    }
    {
        // With SuiviDq6Tq set, the certificate class "1 DQ DFP 6" is written as "1 DQ DFP 6 TQ".
        // The decision is of the second session, and restrictions {1, 0, 0, 0, 0} belong to family
        // BG.
        TEleveStatistique e = EleveReseau("1 DQ DFP 6", 6, 2);
        e.GrilleCode = QStringLiteral("DFP");
        e.SuiviDq6Tq = true;
        e.Matricule = QStringLiteral("5-1");
        e.CodeOptionGrpGrille = QStringLiteral("9999");
        e.CodeNationalite = e.CodePays = 250;
        e.CodePostal = QStringLiteral("59000");
        e.Localite = QStringLiteral("Lille");
        e.Sexe = QStringLiteral("G");
        e.AnneeNaissance = 2005;
        e.TypeResultat = 2;
        e.Resultat = 2;
        e.RestrictionsFormeSection = {1, 0, 0, 0, 0};
        e.Certificats << ResCertificat(e, 4, 1, 2);
        eleves << e;
    }
    {
        TEleveStatistique e = EleveReseau("1 D1 2C", 2, 6);
        e.GrilleCode = QStringLiteral("2C");
        e.Matricule = QStringLiteral("1-1");
        e.CodePostal = QStringLiteral("4020");
        e.Localite = QStringLiteral("Jupille");
        e.Sexe = QStringLiteral("F");
        e.AnneeNaissance = 2011;
        e.CodeImplantation = QStringLiteral("2");
        e.TypeResultat = 11;
        e.Resultat = 1;
        e.Certificats << ResCertificat(e, 7, 1, 1);
        // A 2C class is one of those whose subject percentages are written. The four slots mix a
        // decimal comma, a text that is no number, and two empty values.
        e.Pourcentages =
            std::array<QString, 4>{QStringLiteral("72,5"), QStringLiteral("NC"), QString(), QString()};
        eleves << e;
    }
    return eleves;
}

QByteArray ResGolden(const char *nom)
{
    QFile f(QStringLiteral(QUIO_ROOT_DIR "/statistics/tests") + QStringLiteral("/golden/") +
            QString::fromUtf8(nom));
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. If the file does not open, the test is marked failed and the
    // comparison goes on with an empty array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nom;
    return f.readAll();
}

QByteArray ResLu(const QString &chemin)
{
    // Opened without the Text flag, so that "\r\n" reaches the comparison as written on every
    // platform.
    QFile f(chemin);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << chemin.toStdString();
    return f.readAll();
}

// The rows' own certificate lines, without their prefix.
QStringList ResSuffixes(const TContexteStatistique &c, const TEleveStatistique &e)
{
    // The prefix is built again on its own and must open every certificate row, followed by a
    // semicolon; both are then cut off. A row "prefix;CEB;F;N" becomes "CEB;F;N", and a row with
    // three empty fields, "prefix;;;", becomes ";;".
    QStringList rows;
    BuildCertificateRows(c, rows, e);
    const QString prefixe = BuildRowPrefix(c, e);
    QStringList s;
    for (const QString &r : rows) {
        EXPECT_TRUE(r.startsWith(prefixe + QLatin1Char(';'))) << r.toStdString();
        s << r.mid(prefixe.size() + 1);
    }
    return s;
}

} // namespace

TEST(StatistiquesReseauCodes, StudyCodesLongAndShort)
{
    struct Cas
    {
        const char *classe;
        // niveauC3D goes into the pupil's NiveauC3D and matters for the 3C classes, where it gives
        // the year of the code: "1 D3 3C TQ" at level 5 with 6 becomes D36TQ. With 5, "1 D3 3C P"
        // has no code at all.
        int niveau, type, niveauC3D;
        const char *longCode, *courtCode;
    } cas[] = {
        {"1 D1 1C", 1, 6, 0, "D11C", "1C"},     {"1 D1 1D", 1, 8, 0, "D11D", "1D"},
        {"1 D1 2C", 2, 6, 0, "D12C", "2C"},     {"1 D1 2S", 2, 7, 0, "D12S", "2S"},
        {"1 D1 2D ", 2, 8, 0, "D12D", "2D"},    {"1 D1 2DS", 2, 9, 0, "D12DS", ""},
        {"1 D2 3 TQ", 3, 3, 0, "D23TQ", "3TQ"}, {"1 D2 3 SDO", 3, 2, 0, "D23SDO", "3SDO"},
        {"1 D2 4 G", 4, 1, 0, "D24G", "4G"},    {"1 D3 5 TT", 5, 4, 0, "D35TT", "5TT"},
        {"1 D3 6 P", 6, 2, 0, "D36P", "6P"},    {"1 D3 7 TQ", 7, 3, 0, "D37TQ", "7TQ"},
        {"1 D3 7B P", 7, 2, 0, "D37BP", "7BP"}, {"1 D3 7C P", 7, 2, 0, "D37CP", "7CP"},
        {"1 D3 7PES", 7, 2, 0, "D37G", "7G"},   {"1 D4 1 P", 1, 2, 0, "D41PC", "1CP"},
        {"1 D4 3 P", 3, 2, 0, "D43PC", "3CP"},  {"1 D3 3C TQ", 5, 3, 6, "D36TQ", "6TQ"},
        {"1 D3 3C P", 5, 2, 7, "D37P", "7P"},   {"1 D3 3C P", 5, 2, 5, "", ""},
        {"R DQ 6 P", 6, 5, 0, "RDQ6P", ""},     {"1 DASPA", 1, 6, 0, "DASPA", "DASPA"},
        {"1 D3 6 G", 6, 9, 0, "", ""},
    };
    // The short code is derived from the long one and not from the pupil, so the calls are
    // chained: "1 D2 3 TQ" gives D23TQ, then 3TQ. A long code may have no short form, as D12DS and
    // RDQ6P show, and an empty long code stays empty.
    for (const Cas &k : cas) {
        TEleveStatistique e = EleveReseau(k.classe, k.niveau, k.type);
        e.NiveauC3D = k.niveauC3D;
        const QString code = GetStudyCode(e, 2024);
        EXPECT_EQ(code.toStdString(), k.longCode) << k.classe;
        EXPECT_EQ(GetShortStudyCode(code).toStdString(), k.courtCode) << k.classe;
    }
}

TEST(StatistiquesReseauCodes, DegreeCertificateClassAndAob)
{
    // For D1 to D4 the degree is in the class code itself. A DQ class gets it from its year: 4
    // gives D2, 5 and 7 give D3. DASPA has no degree.
    const std::pair<const char *, const char *> degres[] = {
        {"1 D1 1C", "D1"},  {"1 D2 4 TQ", "D2"}, {"1 D3 6 G", "D3"}, {"1 D4 1 P", "D4"},
        {"1 DQ 4 P", "D2"}, {"1 DQ 5 TQ", "D3"}, {"R DQ 7 P", "D3"}, {"1 DASPA", ""},
    };
    for (const auto &[classe, degre] : degres)
        EXPECT_EQ(GetDegreeCode(QString::fromLatin1(classe)).toStdString(), degre) << classe;

    // The suffix is added to DFP classes: 6 takes TQ or P according to the flag, 7 becomes 7B P.
    // The last row sets the flag on a class that is not DFP and expects the code unchanged.
    const struct
    {
        const char *classe;
        bool dq6tq;
        const char *code;
    } classes[] = {
        {"1 DQ DFP 6", true, "1 DQ DFP 6 TQ"},  {"1 DQ DFP 6", false, "1 DQ DFP 6 P"},
        {"1 D3 DFP 7", false, "1 D3 DFP 7B P"}, {"R D3 DFP 7", false, "R D3 DFP 7B P"},
        {"R DQ DFP 6", false, "R DQ DFP 6 P"},  {"1 D3 6 TQ", true, "1 D3 6 TQ"},
    };
    for (const auto &k : classes) {
        // Level and type are the same for the whole table, even for the year 7 rows, so a
        // different result can come only from the class code and the flag.
        TEleveStatistique e = EleveReseau(k.classe, 6, 2);
        e.SuiviDq6Tq = k.dq6tq;
        EXPECT_EQ(GetCertificateClassCode(e).toStdString(), k.code) << k.classe;
    }

    // Three families answer to an exact list: {1} to BG, {2, 1} to BT and {1, 2, 3, 4, 5} to BQ,
    // with zeros filling the rest. Other combinations give BA, including a list of zeros and one
    // that differs from BQ in the last place alone.
    const std::pair<std::array<int, 5>, const char *> familles[] = {
        {{1, 0, 0, 0, 0}, "BG"}, {{2, 1, 0, 0, 0}, "BT"}, {{1, 2, 3, 4, 5}, "BQ"},
        {{1, 2, 4, 0, 0}, "BA"}, {{1, 2, 3, 4, 6}, "BA"}, {{0, 0, 0, 0, 0}, "BA"},
    };
    for (const auto &[r, famille] : familles)
        EXPECT_EQ(GetAobFamily(r).toStdString(), famille);
}

TEST(StatistiquesReseauCodes, OptionGroupCodeAndItsEmptying)
{
    // The result carries its own separator: "1208;" is a code and ";" an empty field. "erreur" has
    // no semicolon and marks a class that should have an option group while both sources are
    // empty. General classes, SDO, 7C and DASPA pupils get ";" even when codes are present.
    const struct
    {
        const char *classe, *etude, *grille;
        bool daspa;
        const char *code;
    } cas[] = {
        {"1 D2 4 TQ", "1403", "1208", false, "1208;"}, // the grid's code wins
        {"1 D2 4 TQ", "", "1208", false, "1208;"},
        {"1 D2 4 TQ", "", "", false, "erreur"},
        {"1 D1 2C", "", "", false, ";"},
        {"1 D3 6 G", "1403", "1403", false, ";"},
        {"1 D2 3 SDO", "1403", "1403", false, ";"},
        {"1 D37 TQ", "1403", "1403", false, ";"},
        {"1 D3 7C P", "1403", "1403", false, ";"},
        {"1 D2 4 TQ", "1403", "1403", true, ";"},
    };
    for (const auto &k : cas) {
        // Level 4 and type 3 are used for each row, also for classes of other years, so the
        // answers depend on the class code, the two option codes and the DASPA flag.
        TEleveStatistique e = EleveReseau(k.classe, 4, 3);
        e.CodeOptionGrpEtude = QString::fromLatin1(k.etude);
        e.CodeOptionGrpGrille = QString::fromLatin1(k.grille);
        e.IntegreDaspa = k.daspa;
        EXPECT_EQ(GetOptionGroupCode(e).toStdString(), k.code) << k.classe << " " << k.etude;
    }
    // "erreur" is an empty field: the prefix keeps its nineteen fields.
    TEleveStatistique e = EleveReseau("1 D2 4 TQ", 4, 3);
    // If "erreur" were written as text or lost its separator, the fields after it would shift.
    // Counted from 0, the class is field 16, the option group 17 and the sex 18; the ending ";1 D2
    // 4 TQ;;H" shows the group empty between the other two.
    EXPECT_EQ(BuildRowPrefix(ContexteReseauTest(), e).split(QLatin1Char(';')).size(), 19);
    EXPECT_TRUE(BuildRowPrefix(ContexteReseauTest(), e).endsWith(QStringLiteral(";1 D2 4 TQ;;H")));
}

TEST(StatistiquesReseauCodes, SubjectPercentagesOnlyForSecondCommonYears)
{
    TEleveStatistique e = EleveReseau("1 D1 2C", 2, 6);
    e.Pourcentages = std::array<QString, 4>{QStringLiteral("60"), QStringLiteral("70"), QStringLiteral("80"),
                                            QStringLiteral("90")};
    // The second argument is the long study code, and it decides alone: the pupil stays the same
    // 2C pupil while D12C and D12S give the values and D12D gives empty ones.
    EXPECT_EQ(GetSubjectPercentages(e, QStringLiteral("D12C"))[3].toStdString(), "90");
    EXPECT_EQ(GetSubjectPercentages(e, QStringLiteral("D12S"))[0].toStdString(), "60");
    EXPECT_TRUE(GetSubjectPercentages(e, QStringLiteral("D12D"))[0].isEmpty());
    // With no percentages stored at all the result can still be indexed and holds empty text, so
    // callers need no test of their own.
    e.Pourcentages.reset();
    EXPECT_TRUE(GetSubjectPercentages(e, QStringLiteral("D12C"))[0].isEmpty());
}

TEST(StatistiquesReseauCodes, SubjectSlots)
{
    const struct
    {
        const char *libelle;
        // pris tells which slots earlier subjects of the pupil already took; {} means none. Slot 0
        // is French, 1 mathematics, 2 languages, 3 sciences, and -1 means that the subject is not
        // kept. The combined mathematics and science course takes 1, or 3 when 1 is gone, while a
        // second French course has no other slot and gets -1.
        std::array<bool, 4> pris;
        int slot;
    } cas[] = {
        {"Mathématiques", {}, 1},
        {"Français", {}, 0},
        {"Langue maternelle", {}, 0}, // French is tried before the languages
        {"Sciences", {}, 3},
        {"Néerlandais", {}, 2},
        {"LM1 Anglais", {}, 2},
        {"Formation mathématique et scientifique", {}, 1},
        {"Formation mathématique et scientifique", {false, true, false, false}, 3},
        {"Français", {true, false, false, false}, -1},
        {"Éducation physique", {}, -1},
    };
    for (const auto &k : cas)
        EXPECT_EQ(GetSubjectSlot(QString::fromUtf8(k.libelle), k.pris), k.slot) << k.libelle;
}

TEST(StatistiquesReseauRows, PrefixFields)
{
    const TContexteStatistique c = ContexteReseauTest();
    TEleveStatistique e = EleveReseau("1 D2 4 TQ", 4, 3);
    e.CodeNationalite = 0;
    e.CodePays = 0;
    e.CodePostal.clear();
    e.DispenseCg = true;
    // Indexes count from 0 here, so f[2] is the third field of the row.
    QStringList f = BuildRowPrefix(c, e).split(QLatin1Char(';'));
    // Both halves of the matricule are padded with zeros, the first to ten digits and the second
    // to five: 12345-6 becomes 0000012345-00006.
    EXPECT_EQ(f[2].toStdString(), "0000012345-00006");
    // The pupil has no nationality, country or postal code, yet fields 7, 8 and 10 are not left
    // empty: they carry 999, - and 0.
    EXPECT_EQ(f[7].toStdString(), "999");
    EXPECT_EQ(f[8].toStdString(), "-");
    EXPECT_EQ(f[10].toStdString(), "0");
    EXPECT_EQ(f[11].toStdString(), "D");
    EXPECT_EQ(f[18].toStdString(), "H");
    // DispenseCg is still set at this point, so the L expected in field 11 shows that DateLibre
    // wins over the D of the exemption.
    e.DateLibre = true;
    e.Matricule = QStringLiteral("12345");
    f = BuildRowPrefix(c, e).split(QLatin1Char(';'));
    EXPECT_EQ(f[11].toStdString(), "L");
    // A matricule without its dash and second part is not padded; the field stays empty.
    EXPECT_TRUE(f[2].isEmpty());
}

TEST(StatistiquesReseauRows, CertificateRowsPerStepAndSession)
{
    const TContexteStatistique c = ContexteReseauTest();
    struct Cas
    {
        // Each case gives the decision as type and session, the certificates as triples, and the
        // rows expected in order, since the lists are compared whole.
        const char *nom, *classe;
        int niveau, type, typeResultat, resultat;
        QList<std::array<int, 3>> certificats; // type, result, session
        QStringList attendu;
    };
    // The middle field is the step: 1 and 2 for the sessions, F for the final state. A
    // first-session result gives rows 1 and F. A second-session result first gives a postponed row
    // 1, then 2 and F, as in CQ;1;A, CQ;2;N, CQ;F;N. A decision postponed in the first session has
    // no F row yet. CEB, CE1D and CE2D have the F row alone. The blank at the end of "1 D1 2D "
    // belongs to the case: without it the CE1D row is gone, as the row after it shows.
    const QList<Cas> cas = {
        {"rien", "1 D2 3 G", 3, 1, 0, 0, {}, {QString()}},
        {"CEB non obtenu", "1 D1 1C", 1, 6, 0, 0, {{7, 4, 1}}, {"CEB;F;N"}},
        {"CE1D pas obtenu", "1 D1 2D ", 2, 8, 7, 1, {}, {"CE1D;F;N", "ATTESTATION;1;C", "ATTESTATION;F;C"}},
        {"sans blanc final pas de CE1D", "1 D1 2D", 2, 8, 7, 1, {}, {"ATTESTATION;1;C", "ATTESTATION;F;C"}},
        {"différenciée 9 donne C", "1 D1 1D", 1, 8, 9, 1, {}, {"ATTESTATION;1;C", "ATTESTATION;F;C"}},
        {"CE2D raté", "1 DQ 4 P", 4, 2, 4, 1, {}, {"CE2D;F;N", "ATTESTATION;1;C", "ATTESTATION;F;C"}},
        {"CQ première session", "1 D3 6 TT", 6, 4, 0, 0, {{4, 1, 1}}, {"CQ;1;O", "CQ;F;O"}},
        {"CQ refusé", "1 D3 6 TT", 6, 4, 0, 0, {{4, 4, 1}}, {"CQ;1;N", "CQ;F;N"}},
        {"CQ seconde session ratée", "1 D3 6 TT", 6, 4, 0, 0, {{4, 4, 2}}, {"CQ;1;A", "CQ;2;N", "CQ;F;N"}},
        {"CESS première session",
         "1 D3 6 G",
         6,
         1,
         1,
         1,
         {},
         {"CESS;1;O", "CESS;F;O", "ATTESTATION;1;A", "ATTESTATION;F;A"}},
        {"CESS seconde session",
         "1 D3 6 G",
         6,
         1,
         4,
         2,
         {},
         {"CESS;1;A", "CESS;2;N", "CESS;F;N", "ATTESTATION;1;2", "ATTESTATION;2;C", "ATTESTATION;F;C"}},
        {"CE ajourné", "1 D3 6 P", 6, 2, 3, 1, {}, {"CE;1;A", "ATTESTATION;1;2"}},
        {"CE seconde session",
         "1 D3 6 P",
         6,
         2,
         1,
         2,
         {},
         {"CE;1;A", "CE;2;O", "CE;F;O", "ATTESTATION;1;2", "ATTESTATION;2;A", "ATTESTATION;F;A"}},
        {"DQ 5 progression", "1 DQ 5 TQ", 5, 3, 28, 1, {}, {"ATTESTATION;1;A", "ATTESTATION;F;A"}},
        {"DASPA", "1 DASPA", 1, 6, 8, 1, {}, {"ATTESTATION;1;DASPA", "ATTESTATION;F;DASPA"}},
    };
    for (const Cas &k : cas) {
        TEleveStatistique e = EleveReseau(k.classe, k.niveau, k.type);
        e.TypeResultat = k.typeResultat;
        e.Resultat = k.resultat;
        for (const auto &[type, resultat, session] : k.certificats)
            e.Certificats << ResCertificat(e, type, resultat, session);
        QStringList attendu = k.attendu;
        // A single empty text in the table marks a pupil with neither certificate nor decision. He
        // still gets one row, whose three last fields are empty; ResSuffixes has already removed
        // the first semicolon.
        if (attendu == QStringList{QString()})
            attendu = {QStringLiteral(";;")}; // the prefix followed by ";;;"
        EXPECT_EQ(ResSuffixes(c, e), attendu) << k.nom;
    }
}

TEST(StatistiquesReseauRows, FreePupilWithoutDecision)
{
    TContexteStatistique c = ContexteReseauTest();
    TEleveStatistique e = EleveReseau("1 D2 3 G", 3, 1);
    e.DateLibre = true;
    // Being free is not enough for an L row: either the decision is already in the class or the
    // year is past. The steps below switch on one condition at a time, and the first is switched
    // off again before the second is tried.
    EXPECT_EQ(ResSuffixes(c, e), QStringList{QStringLiteral(";;")});
    e.DecisionDansClasse = true;
    EXPECT_EQ(ResSuffixes(c, e), QStringList{QStringLiteral("ATTESTATION;F;L")});
    e.DecisionDansClasse = false;
    c.AnneePassee = true;
    EXPECT_EQ(ResSuffixes(c, e), QStringList{QStringLiteral("ATTESTATION;F;L")});
    // c still describes a past year here. A DASPA pupil without a decision gets his own code in
    // the final row, not L.
    TEleveStatistique daspa = EleveReseau("1 DASPA", 1, 6);
    EXPECT_EQ(ResSuffixes(c, daspa), QStringList{QStringLiteral("ATTESTATION;F;DASPA")});
}

TEST(StatistiquesReseauRows, DecisionFields28To36)
{
    const TContexteStatistique c = ContexteReseauTest();
    struct Cas
    {
        const char *classe;
        int niveau, type, typeResultat, resultat;
        bool dispense;
        QList<std::array<int, 3>> certificats;
        // The nine fields are three groups of three, each holding first session, second session
        // and final state: CQ in 28 to 30, CESS in 31 to 33, CE in 34 to 36. In "A;O;O;;;;N;;N"
        // the CQ was postponed, then obtained in the second session, and the CE was refused in the
        // first. The last row has a CQ and a decision, but a fourth-year pupil leaves all nine
        // fields empty.
        const char *attendu; // fields 28 to 36 joined
    } cas[] = {
        {"1 D3 6 TQ", 6, 3, 1, 1, false, {{4, 1, 1}}, "O;;O;O;;O;;;"},
        {"1 D3 6 TQ", 6, 3, 4, 2, false, {{4, 3, 2}}, ";A;A;A;N;N;;;"},
        {"1 D3 6 TQ", 6, 3, 3, 1, true, {{4, 4, 1}}, "N;;N;;;;;;"},
        {"1 D3 6 G", 6, 1, 24, 2, false, {}, ";;;A;N;N;;;"},
        {"1 D3 6 P", 6, 2, 13, 1, false, {{4, 1, 2}}, "A;O;O;;;;N;;N"},
        {"1 D3 6 P", 6, 2, 24, 2, false, {}, ";;;;;;A;;"},
        {"1 D2 4 G", 4, 1, 1, 1, false, {{4, 1, 1}}, ";;;;;;;;"},
    };
    for (const Cas &k : cas) {
        TEleveStatistique e = EleveReseau(k.classe, k.niveau, k.type);
        e.TypeResultat = k.typeResultat;
        e.Resultat = k.resultat;
        e.DispenseCg = k.dispense;
        for (const auto &[type, resultat, session] : k.certificats)
            e.Certificats << ResCertificat(e, type, resultat, session);
        QStringList champs;
        BuildPupilRow(c, e, &champs);
        // ASSERT stops the test here: on a shorter list mid() would return fewer fields and the
        // comparison below would report a misleading difference. Field 28 is index 27.
        ASSERT_EQ(champs.size(), 39);
        EXPECT_EQ(champs.mid(27, 9).join(QLatin1Char(';')).toStdString(), k.attendu)
            << k.classe << " " << k.typeResultat;
    }
}

TEST(StatistiquesReseauRows, NetworkModeWritesShortCodesAndKeepsDecisions)
{
    TContexteStatistique c = ContexteReseauTest();
    // The one setting that differs from the other row tests; it replaces the long study code in
    // field 17 by the short one, 6TQ instead of D36TQ.
    c.ModeReseau = true;
    struct Cas
    {
        const char *classe;
        int niveau, type, typeResultat;
        const char *etude, *ceb, *ce1d, *ce2d;
    } cas[] = {
        {"1 D1 1C", 1, 6, 8, "1C", "EF", "", ""},    {"1 D1 2D ", 2, 8, 7, "2D", "NA", "", ""},
        {"1 D1 2S", 2, 7, 11, "2S", "EF", "2S", ""}, {"1 D2 4 P", 4, 2, 4, "4P", "", "", "N"},
        {"1 D2 4 P", 4, 2, 1, "4P", "", "", "O"},    {"1 D3 6 TQ", 6, 3, 1, "6TQ", "", "", ""},
    };
    // Resultat is 1 in each case, so decisions are taken in the first session and the columns
    // differ by class and decision type alone. In fourth year, for instance, decision 4 gives N in
    // the CE2D column and decision 1 gives O.
    for (const Cas &k : cas) {
        TEleveStatistique e = EleveReseau(k.classe, k.niveau, k.type);
        e.TypeResultat = k.typeResultat;
        e.Resultat = 1;
        QStringList f;
        BuildPupilRow(c, e, &f);
        EXPECT_EQ(f[17].toStdString(), k.etude) << k.classe;
        EXPECT_EQ(f[20].toStdString(), k.ceb) << k.classe;
        EXPECT_EQ(f[21].toStdString(), k.ce1d) << k.classe;
        EXPECT_EQ(f[26].toStdString(), k.ce2d) << k.classe;
    }
    // Compared on the long code: a sixth-year technical pupil keeps his
    // decisions in network mode too.
    TEleveStatistique e = EleveReseau("1 D3 6 TQ", 6, 3);
    e.TypeResultat = 1;
    e.Resultat = 1;
    QStringList f;
    BuildPupilRow(c, e, &f);
    // Indexes 30 to 32 are fields 31 to 33, the CESS group. The expected "O;;O" is what the same
    // decision gives outside network mode in the first row of DecisionFields28To36.
    EXPECT_EQ(f.mid(30, 3).join(QLatin1Char(';')).toStdString(), "O;;O");
}

TEST(StatistiquesReseauRows, Selection)
{
    TEleveStatistique e = EleveReseau("1 D2 4 TQ", 4, 3);
    EXPECT_TRUE(EleveFichierCertificatsRetenu(e));
    // Copies of a pupil just shown to be accepted, each changed in one field, so that a refusal
    // can be traced to that field.
    TEleveStatistique sorti = e, primaire = e, maternel = e, daspa = e, sansClasse = e, anonyme = e;
    sorti.Sorti = true;
    primaire.TypeEnseignement = 11;
    maternel.TypeEnseignement = 10;
    daspa.IntegreDaspa = true;
    sansClasse.AClasse = false;
    anonyme.Matricule.clear();
    for (const TEleveStatistique *x : {&sorti, &primaire, &maternel, &daspa, &sansClasse})
        EXPECT_FALSE(EleveStatistiqueRetenu(*x));
    // There are two levels of selection. A pupil without matricule counts for the statistics but
    // is kept out of the certificate file until he has a CTI number, since a row needs one of the
    // two to identify him.
    EXPECT_TRUE(EleveStatistiqueRetenu(anonyme));
    EXPECT_FALSE(EleveFichierCertificatsRetenu(anonyme));
    anonyme.NumeroCti = QStringLiteral("99");
    EXPECT_TRUE(EleveFichierCertificatsRetenu(anonyme));
}

TEST(StatistiquesReseauFichiers, CertificateAndPupilFilesByteForByte)
{
    const TContexteStatistique c = ContexteReseauTest();
    // The name is school number, year and server date as day, month, year. The year is the
    // argument and not the year of the context, as the 2023 case shows; the second code follows
    // the number directly.
    EXPECT_EQ(BuildFileBaseName(c, 2024).toStdString(), "955_2024_03022025");
    TContexteStatistique c2 = c;
    c2.CodeFase2 = QStringLiteral("A");
    EXPECT_EQ(BuildFileBaseName(c2, 2023).toStdString(), "955A_2023_03022025");

    QList<TEleveStatistique> eleves = ElevesFichier();
    // A pupil who left is slipped in behind the first. The expected files have no line for him, so
    // they match only if the selection drops him.
    TEleveStatistique sorti = eleves.first();
    sorti.Sorti = true;
    eleves.insert(1, sorti);
    QStringList certificats, lignes;
    for (const TEleveStatistique &e : std::as_const(eleves)) {
        if (!EleveFichierCertificatsRetenu(e))
            continue;
        // Certificate rows are appended, as a pupil can have several, while the pupil file gets
        // one line each. Both lists are filled in the same pass and so keep the same order of
        // pupils.
        BuildCertificateRows(c, certificats, e);
        lignes << BuildPupilRow(c, e);
    }
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    QString erreur;
    ASSERT_TRUE(
        EcrireFichierStatistique(dossier.path(), QStringLiteral("c.csv"), certificats, nullptr, &erreur))
        << erreur.toStdString();
    ASSERT_TRUE(EcrireFichierStatistique(dossier.path(), QStringLiteral("e.csv"), lignes, nullptr, &erreur));
    // Bytes are compared, not text, so the encoding and the line endings are part of the check as
    // well as the fields.
    EXPECT_EQ(ResLu(dossier.filePath(QStringLiteral("c.csv"))), ResGolden("reseau_certificats.csv"));
    EXPECT_EQ(ResLu(dossier.filePath(QStringLiteral("e.csv"))), ResGolden("reseau_eleves.csv"));
}

TEST(StatistiquesReseauFichiers, CharacterOutsideTheCodePageRefusesTheFile)
{
    QTemporaryDir dossier;
    QStringList anomalies;
    QString erreur;
    // The first line can be encoded and the second cannot. The ó of the second exists in the
    // Windows-1252 code page, but Ł and ź do not, which is why the anomaly lists "Łź" without it.
    const QStringList lignes = {QStringLiteral("a;b"), QStringLiteral("Łódź;x")};
    EXPECT_FALSE(
        EcrireFichierStatistique(dossier.path(), QStringLiteral("f.csv"), lignes, &anomalies, &erreur));
    // One character that cannot be written refuses the whole file: the good first line must not be
    // left behind in a partial one.
    EXPECT_FALSE(QFile::exists(dossier.filePath(QStringLiteral("f.csv"))));
    ASSERT_EQ(anomalies.size(), 1);
    EXPECT_TRUE(anomalies[0].startsWith(QStringLiteral("Ligne 2 :"))) << anomalies[0].toStdString();
    EXPECT_TRUE(anomalies[0].contains(QStringLiteral("Łź")));
    EXPECT_FALSE(erreur.isEmpty());
    // An earlier file of that name stays as it was.
    ASSERT_TRUE(EcrireFichierStatistique(dossier.path(), QStringLiteral("f.csv"), {QStringLiteral("€")},
                                         nullptr, &erreur));
    EXPECT_FALSE(EcrireFichierStatistique(dossier.path(), QStringLiteral("f.csv"), lignes, nullptr, &erreur));
    // The euro sign is the single byte 0x80 in Windows-1252, and the line ends with CR LF, the
    // last one included. These three bytes prove that the refused second write did not touch the
    // earlier file.
    EXPECT_EQ(ResLu(dossier.filePath(QStringLiteral("f.csv"))), QByteArray("\x80\r\n"));
    // A folder that does not exist: the French reason, nothing written.
    EXPECT_FALSE(EcrireFichierStatistique(dossier.filePath(QStringLiteral("absent/x")),
                                          QStringLiteral("f.csv"), {QStringLiteral("a")}, nullptr, &erreur));
    EXPECT_EQ(erreur.toStdString(), "Le fichier est en cours d'utilisation\r\nVeuillez fermer le fichier.");
}

// The cases stand on both sides of each limit. Up to 10 July the running year alone is due, from
// 11 July to 15 September the ending and the coming year, and from 16 September the new one alone.
// January 2025 still belongs to the school year 2024.
TEST(AnneesStatistiques, YearsDueOverTheCalendar)
{
    const struct
    {
        int a, m, j;
        QList<int> annees;
    } cas[] = {
        {2025, 1, 5, {2024}},        {2025, 7, 10, {2024}}, {2025, 7, 11, {2024, 2025}},
        {2025, 9, 15, {2024, 2025}}, {2025, 9, 16, {2025}}, {2025, 12, 31, {2025}},
    };
    for (const auto &k : cas)
        EXPECT_EQ(AnneesStatistiquesDues(TDateTime::EncodeDate(k.a, k.m, k.j)), k.annees)
            << k.m << "/" << k.j;
}

TEST(AnneesStatistiques, ArchivesWindowAndDebugQuestion)
{
    // The ten archive years that the answers below put in front of the year due on the day.
    QList<int> archives;
    for (int a = 2015; a <= 2024; ++a)
        archives << a;
    int questions = 0;
    // The two answers share one counter, so the test sees not only which years come back but also
    // whether the question was asked at all.
    auto oui = [&] {
        ++questions;
        return true;
    };
    auto non = [&] {
        ++questions;
        return false;
    };

    // Without debug mode the day decides: from 24 to 27 January, both included, the archives go
    // along, and on the 23rd and 28th they do not. The counter still at 0 afterwards shows that
    // nobody was asked.
    EXPECT_EQ(AnneesEnvoiStatistiques(false, oui, TDateTime::EncodeDate(2026, 1, 23)), QList<int>{2025});
    EXPECT_EQ(AnneesEnvoiStatistiques(false, oui, TDateTime::EncodeDate(2026, 1, 24)),
              archives + QList<int>{2025});
    EXPECT_EQ(AnneesEnvoiStatistiques(false, oui, TDateTime::EncodeDate(2026, 1, 27)),
              archives + QList<int>{2025});
    EXPECT_EQ(AnneesEnvoiStatistiques(false, oui, TDateTime::EncodeDate(2026, 1, 28)), QList<int>{2025});
    EXPECT_EQ(questions, 0);
    // In debug mode the answer replaces the window: a no on 25 January leaves the archives out
    // although the day is inside it, and a yes on 1 March sends them although it is outside.
    EXPECT_EQ(AnneesEnvoiStatistiques(true, non, TDateTime::EncodeDate(2026, 1, 25)), QList<int>{2025});
    EXPECT_EQ(AnneesEnvoiStatistiques(true, oui, TDateTime::EncodeDate(2026, 3, 1)),
              archives + QList<int>{2025});
    EXPECT_EQ(questions, 2);

    // Without a day, the program's clock decides.
    Clock::SetFixed(TDateTime::EncodeDateTime(2026, 8, 1, 9, 0, 0));
    // No question is put without debug mode, so an empty function can be passed. 1 August lies in
    // the weeks when two years are due.
    EXPECT_EQ(AnneesEnvoiStatistiques(false, {}), (QList<int>{2025, 2026}));
    // This test has no fixture to restore the clock. The check above is an EXPECT, so this line is
    // reached even when it fails.
    Clock::Reset();
}

// Read from the fixture school: the pupils the file keeps, their
// certificates of the year, the file of a year.
#include "statistics/tests/StatistiquesFixture.h"

class StatistiquesReseauDb : public StatistiquesDb
{
};

TEST_F(StatistiquesReseauDb, ReadsThePupilAndBuildsTheYearsFile)
{
    auto ecole = Annee();
    // A secondary pupil present, with a matricule.
    TEleve *cible = nullptr;
    // Both loops also stop on cible, so the first match is kept. The pupil needs a matricule
    // because without any number the file would leave him out.
    for (int k = 0; k < ecole->NbClasses() && !cible; ++k) {
        TClasse *classe = ecole->GetClasse(k);
        if (classe->TypeEnseignement == 10 || classe->TypeEnseignement == 11)
            continue;
        for (int i = 0; i < classe->NbEleves() && !cible; ++i)
            if (TEleve *e = classe->GetEleve(i); e && !e->FlgSortie && !IsBlank(e->MATRICULE))
                cible = e;
    }
    ASSERT_NE(cible, nullptr);
    const QString grille = cible->GRILLE_CODE.trimmed();
    // Certificate type 7 with result 1 in the first session is the one expected in the file, as
    // CEB;F;O.
    Sql(QStringLiteral(
            "INSERT INTO DIPLOME (DIPLOME_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
            "TYPE_CERTIFICAT, TYPE_RESULTAT, TYPE_SESSION) VALUES (900001, :iEleve, :iAnnee, :sClasse, "
            ":sGrille, 7, 1, 1)"),
        {{"iEleve", cible->ELEVE_ID},
         {"iAnnee", kAnnee},
         {"sClasse", cible->CLASSE_CODE},
         {"sGrille", grille}});
    // Same pupil, class and grid, but a year earlier: the year alone can exclude it. If it were
    // read, CQ rows would show up in the checks at the end.
    Sql(QStringLiteral(
            "INSERT INTO DIPLOME (DIPLOME_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
            "TYPE_CERTIFICAT, TYPE_RESULTAT, TYPE_SESSION) VALUES (900002, :iEleve, :iAnnee, :sClasse, "
            ":sGrille, 4, 1, 1)"),
        {{"iEleve", cible->ELEVE_ID},
         {"iAnnee", kAnnee - 1},
         {"sClasse", cible->CLASSE_CODE},
         {"sGrille", grille}});

    const TEleveStatistique e = LireEleveStatistique(*ecole, *cible, kAnnee);
    EXPECT_TRUE(e.AClasse);
    EXPECT_EQ(e.ClasseCode, cible->CLASSE_CODE);
    // The reader appends a dash and a second part to the stored matricule; the row prefix needs
    // this form to fill its field.
    EXPECT_TRUE(e.Matricule.startsWith(cible->MATRICULE + QLatin1Char('-'))) << e.Matricule.toStdString();
    ASSERT_EQ(e.Certificats.size(), 1); // last year's is not this year's
    EXPECT_EQ(e.Certificats[0].TypeCertificat, 7);
    EXPECT_TRUE(cible->Cache.IsEmpty(TCacheEleve::Diplomes)); // freed again

    TContexteStatistique c = LireContexteStatistique(*ecole, nullptr);
    // The date read from the database module is replaced, so that the file name ends in a known
    // day.
    c.DateServeur = TDateTime::EncodeDate(2025, 2, 3);
    QSet<int> vus;
    const TFichierReseau fichier = ConstruitFichierReseau(
        *ecole, c, true, kAnnee, [&](int, int, const TEleveStatistique &x) { vus << x.EleveId; });
    EXPECT_TRUE(fichier.Nom.endsWith(QStringLiteral("_2024_03022025.csv"))) << fichier.Nom.toStdString();
    // The expected numbers are counted again from the classes, apart from the code under test:
    // pupils the file must keep, those outside secondary education, and all those loaded.
    int attendus = 0, fondamentaux = 0, charges = 0;
    QSet<QString> classesFondamentales;
    for (int k = 0; k < ecole->NbClasses(); ++k) {
        TClasse *classe = ecole->GetClasse(k);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *x = classe->GetEleve(i);
            const bool secondaire = classe->TypeEnseignement != 10 && classe->TypeEnseignement != 11;
            fondamentaux += secondaire ? 0 : 1;
            ++charges;
            if (!secondaire)
                classesFondamentales << classe->ClasseCode;
            if (secondaire && !x->FlgSortie && (!IsBlank(x->MATRICULE) || !IsBlank(x->CTI_ID)))
                ++attendus;
        }
    }
    // Without such pupils the check that their classes are absent from the file would pass without
    // testing anything.
    ASSERT_GT(fondamentaux, 0);
    EXPECT_EQ(fichier.NbEleves, attendus);
    // At least as many lines as pupils: one without a certificate or decision still has a line,
    // and the others can have several.
    EXPECT_GE(fichier.Lignes.size(), attendus);
    EXPECT_EQ(vus.size(), charges); // every pupil loaded goes through the progress
    EXPECT_TRUE(vus.contains(cible->ELEVE_ID));
    const QString matricule = BuildRowPrefix(c, e).section(QLatin1Char(';'), 2, 2);
    // The matricule is searched with a semicolon on both sides, so that it matches a whole field
    // and not a part of a longer one. It is taken from the built prefix because the file holds the
    // padded form.
    const QStringList lignes = fichier.Lignes.filter(QLatin1Char(';') + matricule + QLatin1Char(';'));
    EXPECT_EQ(lignes.filter(QStringLiteral(";CEB;F;O")).size(), 1)
        << lignes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lignes.filter(QStringLiteral(";CQ;")).isEmpty());
    // Field 16, counted from 0, is the class code. No line may carry a class of type 10 or 11.
    for (const QString &ligne : fichier.Lignes)
        EXPECT_FALSE(classesFondamentales.contains(ligne.section(QLatin1Char(';'), 16, 16)))
            << ligne.toStdString();
}
