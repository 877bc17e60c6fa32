// Pupils of imported student files written into the database: identity and
// address, study rows, classes and grids, on small records of each source.

#include "core/GlobalRecords.h"
#include "model/school/EcritureEleves.h"
#include "model/school/tests/year/PupilRows.h"
#include "model/school/tests/year/YearFixture.h"

namespace {

const QString kOrdinaire = QStringLiteral("Siel (ordinaire)");
const QString kSpecialise = QStringLiteral("Siel (spécialisé)");
const QString kProEco = QStringLiteral("ProEco");

// A pupil of the administration's file, ordinary teaching.
TInfoSiel FicheOrdinaire()
{
    TInfoSiel i;
    i.CodeImplantation = QStringLiteral("CENTRE");
    i.Matricule = QStringLiteral("S-1001");
    i.Sexe = QStringLiteral("F");
    i.NaissanceDate = TDateTime::EncodeDate(2009, 2, 14);
    i.CodePaysNais = QStringLiteral("BE");
    i.LieuNaissance = QStringLiteral("Dinant");
    i.Nom = QStringLiteral("Lambotte");
    i.Prenom = QStringLiteral("Inès");
    i.Adresse = QStringLiteral("Rue du Pont");
    i.Numero = QStringLiteral("7");
    i.CodePostal = QStringLiteral("5500");
    i.Localite = QStringLiteral("Dinant");
    i.CodePays = QStringLiteral("BE");
    i.CodeNationalite = QStringLiteral("BE");
    i.Niss = QStringLiteral("09021412345");
    i.ClasseCode = QStringLiteral("1 D2 3 TQ");
    i.InscriptionDate = TDateTime::EncodeDate(2024, 9, 2);
    i.SousClasse = QStringLiteral("A");
    i.NomResp = QStringLiteral("Lambotte");
    i.PrenomResp = QStringLiteral("Marc");
    i.QualiteResp = QStringLiteral("Père");
    i.Mail = QStringLiteral("marc.lambotte@example.org");
    i.Resp2Nom = QStringLiteral("Petit");
    i.Resp2Prenom = QStringLiteral("Julie");
    i.GrilleCode = QStringLiteral("3TQ-ELEC");
    i.CodeReligion = QStringLiteral("M");
    i.CodeLangue1 = QString();
    i.CodeLangueAlt1 = QStringLiteral("N");
    i.CodeLangue2 = QString();
    i.CodeLangueAlt2 = QStringLiteral("A");
    i.CodeLangue3 = QStringLiteral("D");
    i.CodeIntExt = QStringLiteral("E");
    i.DescriptifGrille = QStringLiteral("Électricité");
    return i;
}

// A pupil of special teaching: type, form and phase, a class code of its own.
TInfoSiel FicheSpecialisee()
{
    TInfoSiel i = FicheOrdinaire();
    i.Matricule = QStringLiteral("S-2002");
    i.Nom = QStringLiteral("Wauters");
    i.Prenom = QString(); // the file gives none
    i.ClasseCode = QStringLiteral("T3F4");
    i.GrilleCode = QStringLiteral("F4-P2");
    i.Type = QStringLiteral("3");
    i.Forme = QStringLiteral("4");
    i.PhaseSp = QStringLiteral("P2");
    i.Maturite = QStringLiteral("M1");
    return i;
}

// A pupil of the other school software's export.
TInfoSiel FicheProEco()
{
    TInfoSiel i = FicheOrdinaire();
    i.Matricule = QStringLiteral("P-3003");
    i.Nom = QStringLiteral("Collard");
    i.Prenom = QStringLiteral("Hugo");
    i.ClasseCode = QStringLiteral("5TT");
    i.GrilleCode = QStringLiteral("5TT-SC");
    return i;
}

QString Valeur(const QString &sql)
{
    return FirstValue(sql).toString();
}

} // namespace

TEST_F(YearDb, ANewPupilOfEachSourceGetsHisRowsAndTheMissingClassAndGrid)
{
    struct Case
    {
        const char *name;
        QString source;
        TInfoSiel fiche;
        const char *classe; // "DEGRE|ANNEE|NIVEAU|TYPE", empty: no class made
    };
    const Case cases[] = {
        {"ordinary", kOrdinaire, FicheOrdinaire(), "2e degré|-|3|3"},
        {"special", kSpecialise, FicheSpecialisee(), "-|-||"},
        {"other software", kProEco, FicheProEco(), "3e degré|-|5|4"},
        {"unknown source", QStringLiteral("QUIO"),
         [] {
             TInfoSiel i = FicheProEco();
             i.Matricule = QStringLiteral("Q-1");
             i.ClasseCode = QStringLiteral("7ZZ");
             return i;
         }(),
         ""},
    };
    const auto ecole = Load();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlobalParams.SRCINFELEV = c.source;
        int id = 0;
        ASSERT_TRUE(ecole->ImporteEleve(0, c.fiche, 2, TDateTime(), id));
        ASSERT_GT(id, 0);
        EXPECT_EQ(Valeur(QStringLiteral("SELECT NOM || '/' || PRENOM || '/' || MATRICULE FROM ELEVES "
                                        "WHERE ELEVE_ID = %1")
                             .arg(id)),
                  c.fiche.Nom + QLatin1Char('/') +
                      (c.fiche.Prenom.isEmpty() ? QStringLiteral(" ") : c.fiche.Prenom) + QLatin1Char('/') +
                      c.fiche.Matricule);
        EXPECT_EQ(Valeur(QStringLiteral("SELECT LOCALITE || '/' || RESPONSABLE2_PRENOM FROM ADRESSE "
                                        "WHERE ELEVE_ID = %1")
                             .arg(id)),
                  QStringLiteral("Dinant/Julie"));
        const std::vector<EtudeLue> rows = EtudesDe(id);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].classe, c.fiche.ClasseCode);
        EXPECT_EQ(rows[0].annee, kYear);
        EXPECT_EQ(rows[0].insClasse, c.fiche.InscriptionDate);
        // A new row takes the alternative languages where the file's are empty.
        EXPECT_EQ(rows[0].langue1 + rows[0].langue2 + rows[0].langue3, QStringLiteral("NAD"));
        EXPECT_EQ(rows[0].type + rows[0].forme + rows[0].phase,
                  c.fiche.Type + c.fiche.Forme + c.fiche.PhaseSp);

        const QString classe =
            Valeur(QStringLiteral("SELECT DEGRE || '|' || ANNEE || '|' || COALESCE(NIVEAU, '') || '|' || "
                                  "COALESCE(CAST(TYPE_ENSEIGNEMENT AS VARCHAR(5)), '') FROM CLASSE "
                                  "WHERE CLASSE_CODE = '%1'")
                       .arg(c.fiche.ClasseCode));
        EXPECT_EQ(classe, QString::fromUtf8(c.classe));
        // The grid is made whatever the source, with its phase and description.
        EXPECT_EQ(
            Valeur(QStringLiteral("SELECT TYPE_STRUCTURE || '|' || COALESCE(PHASE, '') || '|' || DESCRIPTIF "
                                  "FROM GRILLE WHERE CLASSE_CODE = '%1' AND GRILLE_CODE = '%2'")
                       .arg(c.fiche.ClasseCode, c.fiche.GrilleCode)),
            QStringLiteral("0|") + c.fiche.PhaseSp + QStringLiteral("|Électricité"));
    }

    // The same file again: the pupil exists, nothing is made twice.
    GlobalParams.SRCINFELEV = kOrdinaire;
    const int before = FirstValue(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt();
    int again = 0;
    EXPECT_FALSE(ecole->ImporteEleve(0, FicheOrdinaire(), 2, TDateTime(), again));
    EXPECT_EQ(again,
              FirstValue(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE MATRICULE = 'S-1001'")).toInt());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt(), before);
}

// Pupil after pupil, the rows take their own values: the family's mail only
// where the school asks for it, a long text cut to its column, an empty one NULL.
TEST_F(YearDb, EachNewPupilsRowsTakeHisOwnValuesCutToTheirColumns)
{
    const QHash<QString, int> eleves = DataModule1->DBItm->ColumnSizesOf(QStringLiteral("ELEVES"));
    const QHash<QString, int> adresse = DataModule1->DBItm->ColumnSizesOf(QStringLiteral("ADRESSE"));
    const int lieu = eleves.value(QStringLiteral("LIEU_NAISSANCE"));
    const int localite = adresse.value(QStringLiteral("LOCALITE"));
    const int resp2 = adresse.value(QStringLiteral("RESPONSABLE2_PRENOM"));
    ASSERT_GT(lieu, 0);
    ASSERT_GT(localite, 0);
    ASSERT_GT(resp2, 0);
    struct Case
    {
        const char *name;
        bool mail;
        QString lieu, localite, resp2;
    };
    const Case cases[] = {
        {"mail kept, short texts", true, QStringLiteral("Namur"), QStringLiteral("Ciney"),
         QStringLiteral("Léa")},
        {"no mail, long texts", false, QString(lieu + 9, QLatin1Char('L')),
         QString(localite + 3, QChar(0xE9)), QString(resp2 + 1, QLatin1Char('R'))},
        {"mail again, empty texts", true, QString(), QString(), QString()},
    };
    GlobalParams.SRCINFELEV = kOrdinaire;
    const auto ecole = Load();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlobalParams.SIEL_MAIL = c.mail;
        TInfoSiel fiche = FicheOrdinaire();
        fiche.Matricule = QStringLiteral("C-%1").arg(++n);
        fiche.Nom = QStringLiteral("Coupe%1").arg(n);
        fiche.LieuNaissance = c.lieu;
        fiche.Localite = c.localite;
        fiche.Resp2Prenom = c.resp2;
        int id = 0;
        ASSERT_TRUE(ecole->ImporteEleve(0, fiche, 2, TDateTime(), id));
        const auto texte = [id](const char *sql) {
            const QVariant v = FirstValue(QString::fromLatin1(sql).arg(id));
            return v.isNull() ? QStringLiteral("<null>") : v.toString();
        };
        const auto attendu = [](const QString &v, int taille) {
            return v.isEmpty() ? QStringLiteral("<null>") : v.left(taille);
        };
        EXPECT_EQ(texte("SELECT LIEU_NAISSANCE FROM ELEVES WHERE ELEVE_ID = %1"), attendu(c.lieu, lieu));
        EXPECT_EQ(texte("SELECT LOCALITE FROM ADRESSE WHERE ELEVE_ID = %1"), attendu(c.localite, localite));
        EXPECT_EQ(texte("SELECT RESPONSABLE2_PRENOM FROM ADRESSE WHERE ELEVE_ID = %1"),
                  attendu(c.resp2, resp2));
        EXPECT_EQ(texte("SELECT MAIL FROM ADRESSE WHERE ELEVE_ID = %1"),
                  c.mail ? fiche.Mail : QStringLiteral("<null>"));
        EXPECT_EQ(texte("SELECT NOM FROM ELEVES WHERE ELEVE_ID = %1"), fiche.Nom);
    }
}

TEST_F(YearDb, AnExistingPupilsNameChangesOnlyWhenTheUserSaysSo)
{
    GlobalParams.SRCINFELEV = kOrdinaire;
    struct Case
    {
        const char *name;
        QString stored, file;
        std::optional<MessageAnswer> answer; // none: no question
        bool written;
        QString expected; // the first 30 characters kept
    };
    const QString long30 = QStringLiteral("Abcdefghijklmnopqrstuvwxyzabcd");
    const Case cases[] = {
        {"case only", QStringLiteral("Lambotte"), QStringLiteral("LAMBOTTE"), std::nullopt, true,
         QStringLiteral("LAMBOTTE")},
        {"longer than the column", long30, long30.toUpper() + QStringLiteral("EF"), std::nullopt, true,
         long30.toUpper()},
        {"another name, accepted", QStringLiteral("Lambot"), QStringLiteral("Lambotte"), MessageAnswer::Yes,
         true, QStringLiteral("Lambotte")},
        {"another name, refused", QStringLiteral("Lambot"), QStringLiteral("Lambotte"), MessageAnswer::No,
         false, QStringLiteral("Lambot")},
    };
    const auto ecole = Load();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = AddPupil(c.stored, QStringLiteral("Inès"), QStringLiteral("OLD-1"));
        Exec(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, LOCALITE) VALUES (%1, 'Namur')").arg(id));
        TInfoSiel fiche = FicheOrdinaire();
        fiche.Nom = c.file;
        const int shown = boxes.Shown().size();
        if (c.answer)
            boxes.Script(*c.answer);
        int out = 0;
        EXPECT_EQ(ecole->ImporteEleve(id, fiche, 1, TDateTime(), out), c.written);
        EXPECT_EQ(boxes.Shown().size(), shown + (c.answer ? 1 : 0));
        if (c.answer)
            EXPECT_EQ(
                boxes.Shown().back().text,
                QStringLiteral("Confirmez-vous la modification du nom de l'élève suivant:\r\n\r\n") +
                    c.stored +
                    QStringLiteral(" Inès\r\nvers : \r\nLambotte Inès\r\n\r\nATTENTION: Une réponse négative "
                                   "annule la reprise de cet élève"));
        EXPECT_EQ(Valeur(QStringLiteral("SELECT NOM FROM ELEVES WHERE ELEVE_ID = %1").arg(id)).left(30),
                  c.expected);
        // A refusal writes nothing of the pupil; otherwise the old matricule is kept.
        EXPECT_EQ(
            Valeur(QStringLiteral("SELECT COALESCE(ANCIEN_MATRICULE, '') || '/' || MATRICULE FROM ELEVES "
                                  "WHERE ELEVE_ID = %1")
                       .arg(id)),
            c.written ? QStringLiteral("OLD-1/S-1001") : QStringLiteral("/OLD-1"));
        EXPECT_EQ(Valeur(QStringLiteral("SELECT LOCALITE FROM ADRESSE WHERE ELEVE_ID = %1").arg(id)),
                  c.written ? QStringLiteral("Dinant") : QStringLiteral("Namur"));
        EXPECT_EQ(EtudesDe(id).size(), c.written ? 1u : 0u);
    }
}

TEST_F(YearDb, TheCurrentRowFollowsTheFileWithItsLanguageFallbacks)
{
    GlobalParams.SRCINFELEV = kOrdinaire;
    struct Case
    {
        const char *name;
        const char *l1, *l2, *l3, *alt1, *alt2, *alt3;
        const char *rowL2, *rowL3; // the row's own before the import
        const char *classe;
        const char *expected; // languages 1, 2 and 3 written
    };
    const Case cases[] = {
        {"the file's own", "N", "A", "D", "X", "Y", "Z", "", "", "1 D2 3 G", "NAD"},
        {"alternative second when the first is the same", "N", "", "", "N", "A", "D", "", "", "1 D2 3 G",
         "NAD"},
        {"alternative first as second otherwise", "N", "", "", "E", "", "", "", "", "1 D2 3 G", "NE"},
        {"empty first takes the alternative, also as second", "", "", "", "E", "", "", "", "", "1 D2 3 G",
         "EE"},
        {"classes whose file has no languages keep the row's", "N", "", "", "N", "", "", "A", "D",
         "1 D2 3 TQ", "NAD"},
        {"other classes lose them", "N", "", "", "N", "", "", "A", "D", "1 D2 3 G", "N"},
    };
    const auto ecole0 = Load();
    std::vector<int> ids;
    for (const Case &c : cases) {
        const int id = AddPupil(QStringLiteral("Langues"), QString::number(ids.size()),
                                QStringLiteral("L-%1").arg(ids.size()));
        Exec(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID) VALUES (%1)").arg(id));
        Etude e;
        e.classe = QLatin1String(c.classe);
        e.grille = QStringLiteral("G");
        AddStudy(id, e);
        Exec(
            QStringLiteral("UPDATE ETUDES SET CODE_LANGUE_2 = '%1', CODE_LANGUE_3 = '%2' WHERE ELEVE_ID = %3")
                .arg(QLatin1String(c.rowL2), QLatin1String(c.rowL3))
                .arg(id));
        ids.push_back(id);
    }
    const auto ecole = Load();
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case &c = cases[n];
        SCOPED_TRACE(c.name);
        TInfoSiel fiche = FicheOrdinaire();
        fiche.Nom = QStringLiteral("Langues");
        fiche.Prenom = QString::number(n);
        fiche.Matricule = QStringLiteral("L-%1").arg(n);
        fiche.ClasseCode = QLatin1String(c.classe);
        fiche.CodeLangue1 = QLatin1String(c.l1);
        fiche.CodeLangue2 = QLatin1String(c.l2);
        fiche.CodeLangue3 = QLatin1String(c.l3);
        fiche.CodeLangueAlt1 = QLatin1String(c.alt1);
        fiche.CodeLangueAlt2 = QLatin1String(c.alt2);
        fiche.CodeLangueAlt3 = QLatin1String(c.alt3);
        ecole->MajEtudeImport(ids[n], fiche, TDateTime());
        const std::vector<EtudeLue> rows = EtudesDe(ids[n]);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].langue1 + rows[0].langue2 + rows[0].langue3, QLatin1String(c.expected));
        EXPECT_EQ(rows[0].grille, QStringLiteral("3TQ-ELEC"));
    }
}

TEST_F(YearDb, TheCurrentRowKeepsItsShortCodeAndLosesAnEndedIntegration)
{
    GlobalParams.SRCINFELEV = kOrdinaire;
    const auto ecole0 = Load();
    struct Case
    {
        const char *name;
        const char *rowClasse, *fileClasse;
        bool integrated;
        const char *expectedClasse;
        bool integrationKept;
    };
    const Case cases[] = {
        {"short code kept", "G21", "1 D2 3 G", false, "G21", false},
        {"other code replaced", "3G", "1 D2 3 G", false, "1 D2 3 G", false},
        {"integration ends out of the reception class", "DASPA", "1 D2 3 G", true, "1 D2 3 G", false},
        {"the reception class keeps it", "DASPA", "DASPA", true, "DASPA", true},
    };
    std::vector<int> ids;
    for (const Case &c : cases) {
        const int id = AddPupil(QStringLiteral("Code"), QString::number(ids.size()),
                                QStringLiteral("C-%1").arg(ids.size()));
        Etude e;
        e.classe = QLatin1String(c.rowClasse);
        e.grille = QStringLiteral("G");
        if (c.integrated) {
            e.integration = Day(2024, 11, 4);
            e.classeDaspa = QStringLiteral("DASPA");
            e.sousClasseDaspa = QStringLiteral("A");
        }
        AddStudy(id, e);
        ids.push_back(id);
    }
    const auto ecole = Load();
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case &c = cases[n];
        SCOPED_TRACE(c.name);
        TInfoSiel fiche = FicheOrdinaire();
        fiche.ClasseCode = QLatin1String(c.fileClasse);
        ecole->MajEtudeImport(ids[n], fiche, TDateTime());
        const std::vector<EtudeLue> rows = EtudesDe(ids[n]);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].classe, QLatin1String(c.expectedClasse));
        EXPECT_EQ(!rows[0].integration.IsZero(), c.integrationKept);
        EXPECT_EQ(rows[0].classeDaspa.isEmpty(), !c.integrationKept);
    }
}

TEST_F(YearDb, AClassChangeOfTheFileClosesTheRowAndOpensOneInItsYear)
{
    GlobalParams.SRCINFELEV = kOrdinaire;
    struct Case
    {
        const char *name;
        TDateTime change;
        int year;
    };
    const Case cases[] = {{"inside the year", Day(2025, 2, 10), kYear},
                          {"in the next year", Day(2025, 9, 1), kYear + 1}};
    std::vector<int> ids;
    for (const Case &c : cases) {
        const int id = AddPupil(QStringLiteral("Change"), QLatin1String(c.name));
        Etude e;
        e.classe = e.grille = QStringLiteral("3G");
        AddStudy(id, e);
        ids.push_back(id);
    }
    const auto ecole = Load();
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].name);
        ecole->MajEtudeImport(ids[n], FicheOrdinaire(), cases[n].change);
        const std::vector<EtudeLue> rows = EtudesDe(ids[n]);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].sortie, cases[n].change - 1);
        EXPECT_EQ(rows[1].classe, QStringLiteral("1 D2 3 TQ"));
        EXPECT_EQ(rows[1].insClasse, cases[n].change);
        EXPECT_EQ(rows[1].annee, cases[n].year);
        EXPECT_TRUE(rows[1].sortie.IsZero());
    }
}

TEST_F(YearDb, AnEarlierStudyIsHistoricOrOfTheYear)
{
    GlobalParams.SRCINFELEV = kOrdinaire;
    const int id = AddPupil(QStringLiteral("Histoire"), QStringLiteral("Ancienne"));
    const auto ecole = Load();
    TInfoSiel fiche = FicheOrdinaire();
    fiche.ClasseCode = QStringLiteral("1 D1 1C");
    fiche.GrilleCode = QStringLiteral("1C-HIST");
    fiche.InscriptionDate = Day(2021, 9, 1);
    fiche.EcoleId = 42;
    fiche.LibelleOption = QStringLiteral("Latin");
    ecole->AjouteEtudeAnterieure(id, fiche, Day(2021, 9, 1), true);
    fiche.ClasseCode = QStringLiteral("1 D1 2C");
    fiche.GrilleCode = QStringLiteral("2C-ANNEE");
    ecole->AjouteEtudeAnterieure(id, fiche, Day(2024, 9, 2), false);
    const std::vector<EtudeLue> rows = EtudesDe(id);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].annee, 2021);
    EXPECT_EQ(rows[0].sortie, Day(2022, 6, 30));
    EXPECT_EQ(rows[0].historique, 1);
    EXPECT_EQ(rows[0].ecoleId, 42);
    EXPECT_EQ(rows[1].annee, kYear);
    EXPECT_TRUE(rows[1].sortie.IsZero());
    EXPECT_EQ(rows[1].historique, -1);
    // Only the row of the year makes its class and grid.
    EXPECT_FALSE(
        FirstValue(QStringLiteral("SELECT CLASSE_CODE FROM CLASSE WHERE CLASSE_CODE = '1 D1 1C'")).isValid());
    EXPECT_TRUE(
        FirstValue(QStringLiteral("SELECT CLASSE_CODE FROM CLASSE WHERE CLASSE_CODE = '1 D1 2C'")).isValid());
}

TEST_F(YearDb, ClassCodesGiveDegreeLevelAndTypeBySource)
{
    const auto ecole = Load();
    struct Case
    {
        QString source;
        const char *code;
        const char *degre, *niveau;
        int type;
    };
    const Case cases[] = {
        {kOrdinaire, "1 D2 3 TQ", "2e degré", "3", 3}, {kOrdinaire, "1 D1 1C", "1er degré", "1", 6},
        {kOrdinaire, "1 D1 2S", "1er degré", "2", 7},  {kOrdinaire, "1 D3 6 G", "3e degré", "6", 1},
        {kOrdinaire, "1 D3 7 P", "3e degré", "7", 2},  {kOrdinaire, "1 D2 4 TT", "2e degré", "4", 4},
        {kOrdinaire, "1 D1 1D", "1er degré", "1", 8},  {kOrdinaire, "DASPA", "", "", 0},
        {kProEco, "2G", "1er degré", "2", 1},          {kProEco, "4TQ", "2e degré", "4", 3},
        {kProEco, "6P", "3e degré", "6", 2},           {kSpecialise, "1 D2 3 TQ", "-", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        GlobalParams.SRCINFELEV = c.source;
        QString degre, niveau;
        std::uint8_t type = 99;
        if (c.source == kProEco)
            ecole->NiveauxClasseProEco(QLatin1String(c.code), degre, niveau, type);
        else
            ecole->NiveauxClasseSiel(QLatin1String(c.code), degre, niveau, type);
        EXPECT_EQ(degre, QString::fromUtf8(c.degre));
        EXPECT_EQ(niveau, QLatin1String(c.niveau));
        EXPECT_EQ(type, c.type);
    }
}

TEST_F(YearDb, AnImportInterruptedBeforeItsStudyRowLeavesNoPupil)
{
    InstallePanneEtudes();
    GlobalParams.SRCINFELEV = kOrdinaire;
    const auto ecole = Load();
    TInfoSiel fiche = FicheOrdinaire();
    fiche.ClasseCode = QStringLiteral("PANNE");
    const int pupils = FirstValue(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt();
    const int addresses = FirstValue(QStringLiteral("SELECT COUNT(*) FROM ADRESSE")).toInt();
    int id = 0;
    EXPECT_THROW(ecole->ImporteEleve(0, fiche, 2, TDateTime(), id), Exception);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt(), pupils);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ADRESSE")).toInt(), addresses);
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());

    // An existing pupil keeps his identity and address as they were.
    const int existing = AddPupil(QStringLiteral("Avant"), QStringLiteral("Panne"), QStringLiteral("S-1001"));
    Exec(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, LOCALITE) VALUES (%1, 'Namur')").arg(existing));
    Etude e;
    e.classe = e.grille = QStringLiteral("3G");
    AddStudy(existing, e);
    fiche.Nom = QStringLiteral("AVANT");
    EXPECT_THROW(ecole->ImporteEleve(existing, fiche, 1, TDateTime(), id), Exception);
    EXPECT_EQ(
        Valeur(QStringLiteral("SELECT NOM || '/' || LOCALITE FROM ELEVES, ADRESSE WHERE ELEVES.ELEVE_ID = %1 "
                              "AND ADRESSE.ELEVE_ID = ELEVES.ELEVE_ID")
                   .arg(existing)),
        QStringLiteral("Avant/Namur"));
    ASSERT_EQ(EtudesDe(existing).size(), 1u);
    EXPECT_EQ(EtudesDe(existing)[0].classe, QStringLiteral("3G"));
}
