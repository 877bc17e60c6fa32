/*
 * Exercises the shared lookup functions on classes, grids, users and parameters, then the version
 * comparison, the edit right and the selection of pupils by grid. Many of them read through tables
 * held by the global DataModule1, so whether a table is open decides if rows written elsewhere are
 * seen. The tests therefore write rows directly, call the function and check the answer, the
 * table's state or the stored value. The edit right also depends on flags of the loaded year and
 * on a global, and each refusal must show one message box.
 */
#include "model/school/tests/year/YearFixture.h"

#include "core/ParamCodes.h"
#include "model/school/Classe_Matieres.h"
#include "model/student/Class_Eleve.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSet>

namespace {

// Sets the program's version for the life of the object.
class ProgramVersion
{
public:
    // The old version is saved by the member initialiser, before the body overwrites it. The
    // version belongs to the whole process, so without the restore in the destructor it would leak
    // into the tests that run next.
    explicit ProgramVersion(const QString &version) : m_saved(QCoreApplication::applicationVersion())
    {
        QCoreApplication::setApplicationVersion(version);
    }
    ~ProgramVersion() { QCoreApplication::setApplicationVersion(m_saved); }

private:
    QString m_saved;
};

// Reads the first column of every row as an integer. Being a set, the result drops duplicates and
// order, and a query without rows gives an empty set.
QSet<int> IdSet(const QString &sql)
{
    QSet<int> ids;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.Open();
    for (; !q.Eof(); q.Next())
        ids.insert(q.Fields(0).AsInteger());
    return ids;
}

// Duplicates collapse here too, so a caller that cares about them must also compare the number of
// lines.
QSet<int> IdSet(const TEleveLines &lines)
{
    QSet<int> ids;
    for (const auto &l : lines)
        ids.insert(l.second->ELEVE_ID);
    return ids;
}

} // namespace

TEST_F(YearDb, ClassFactsAreLookedUpWithoutRegardToCase)
{
    const struct
    {
        // An unknown code and an empty one both give 0 for level and type, so 0 has to be read as
        // "not found".
        const char *code;
        int niveau, type;
    } cases[] = {{"P4", 4, 11}, {"p4", 4, 11}, {"M2", 2, 10}, {"6G", 6, 1}, {"ZZ", 0, 0}, {"", 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(GetNiveauClasse(QLatin1String(c.code)), c.niveau) << c.code;
        EXPECT_EQ(GetTypeEnseignementClasse(QLatin1String(c.code)), c.type) << c.code;
    }
    // Closed afterwards, so that the next lookup sees the other workstations' rows.
    EXPECT_FALSE(DataModule1->TBLCLASSE.Active());
}

TEST_F(YearDb, GridFactsAreLookedUpWithoutRegardToCase)
{
    // The only pair here with an option code, and the only one for which IsGrilleDFPC6TQ is true;
    // the ordinary 5G grid answers false.
    AddClassCode(QStringLiteral("1 DQ DFP 6"), QStringLiteral("TQ1"), 2, 6, QStringLiteral("4313"), 1);
    struct Case
    {
        const char *classe, *grille;
        bool existe;
        const char *libelle, *descriptif, *option;
        bool dfpc;
    };
    const Case cases[] = {
        {"5G", "5G SC", true, "5e année générale - sciences", "Sciences", "", false},
        {"5g", "5g sc", true, "5e année générale - sciences", "Sciences", "", false},
        {"1 DQ DFP 6", "TQ1", true, "Libellé TQ1", "Grille TQ1", "4313", true},
        {"5G", "6G SC", false, "", "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.classe) + " " + c.grille);
        const QString classe = QLatin1String(c.classe);
        const QString grille = QLatin1String(c.grille);
        EXPECT_EQ(ExisteGrille(classe, grille), c.existe);
        EXPECT_EQ(GetLibelleOfficielGrille(classe, grille), QString::fromUtf8(c.libelle));
        EXPECT_EQ(GetDescriptifGrille(classe, grille), QString::fromUtf8(c.descriptif));
        EXPECT_EQ(GetCodeOptionGrpGrille(classe, grille), QLatin1String(c.option));
        EXPECT_EQ(IsGrilleDFPC6TQ(classe, grille), c.dfpc);
    }
}

TEST_F(YearDb, AGridAddedByAnotherWorkstationIsFoundOnTheSecondTry)
{
    ASSERT_FALSE(ExisteGrille(QStringLiteral("4G"), QStringLiteral("4G BIS")));
    // The grid table stays open after these lookups.
    EXPECT_EQ(GetCodeOptionGrpGrille(QStringLiteral("4G"), QStringLiteral("4G")), QString());
    ASSERT_TRUE(DataModule1->TBLGRILLE.Active());
    {
        // A second connection plays the other workstation. It inserts while this side keeps its
        // grid table open, which is the situation the lookups must cope with.
        const auto other = env->Db().Connect(QStringLiteral("autre-poste"));
        other->Execute(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF) "
                                      "VALUES ('4G', '4G BIS', 'Bis')"));
    }
    EXPECT_EQ(GetCodeOptionGrpGrille(QStringLiteral("4G"), QStringLiteral("4G BIS")), QString());
    // The inserted row carries no option code, so the empty string just above says nothing about
    // the new grid. This call and the next show that it is found without the test closing or
    // reopening the table.
    EXPECT_TRUE(ExisteGrille(QStringLiteral("4G"), QStringLiteral("4G BIS")));
    EXPECT_EQ(GetDescriptifGrille(QStringLiteral("4G"), QStringLiteral("4G BIS")), QStringLiteral("Bis"));
}

TEST_F(YearDb, AUsersDetailsFillTheRecordOnlyWhenTheUserExists)
{
    Exec(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, TELEPHONE, MAIL) VALUES "
                        "('JDUP', 'Dupont', 'Jeanne', '081/11.22.33', 'jeanne@ecole.example')"));
    // Every field starts as "avant" so that a field left alone can be told from one that was
    // cleared. An unknown user must leave the record as it was; the caller gets no other sign
    // here. User codes match without regard to case: "jdup" finds JDUP.
    tInfoUtilisateur info{QStringLiteral("avant"), QStringLiteral("avant"), QStringLiteral("avant"),
                          QStringLiteral("avant")};
    GetInfoUtilisateur(QStringLiteral("PERSONNE"), info);
    EXPECT_EQ(info.NOM, QStringLiteral("avant"));
    EXPECT_EQ(info.MAIL, QStringLiteral("avant"));
    GetInfoUtilisateur(QStringLiteral("jdup"), info);
    EXPECT_EQ(info.NOM, QStringLiteral("Dupont"));
    EXPECT_EQ(info.PRENOM, QStringLiteral("Jeanne"));
    EXPECT_EQ(info.TELEPHONE, QStringLiteral("081/11.22.33"));
    EXPECT_EQ(info.MAIL, QStringLiteral("jeanne@ecole.example"));
}

// Zero is kept for unknown or empty codes. The parameter functions refuse 0, so the result can be
// passed straight on without a check.
TEST(ParamNumbers, CodesAreNumberedFromOne)
{
    const struct
    {
        const char *code;
        int numero;
    } cases[] = {
        {"NB_J_LETR1", 1}, {"VERSION", 14}, {"SRCINFELEV", 17}, {"VERSIONDB", 40}, {"TRONC_ABCD", 279},
        {"INCONNU", 0},    {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(NumeroParam(QLatin1String(c.code)), c.numero) << c.code;
}

TEST_F(YearDb, ParametersAreReadAndWrittenByTheirNumber)
{
    const int tel = NumeroParam(QLatin1String("TEL_ECOLE"));
    EXPECT_EQ(GetParamValeur(tel), QStringLiteral("081/12.34.56"));
    EXPECT_TRUE(SetParamValeur(tel, QStringLiteral("081/99.99.99")));
    // Read back by a direct query, which shows that the value reached the table and not just the
    // open data set.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'TEL_ECOLE'")).toString(),
              QStringLiteral("081/99.99.99"));
    EXPECT_EQ(GetParamValeur(tel), QStringLiteral("081/99.99.99"));

    // A code without a row: nothing read, nothing inserted.
    Exec(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'FACEBOOK'"));
    // The row was deleted by a separate statement, so the parameter table is closed to make the
    // next lookup read the rows afresh.
    DataModule1->TblParam.Close();
    const int facebook = NumeroParam(QLatin1String("FACEBOOK"));
    EXPECT_EQ(GetParamValeur(facebook), QString());
    EXPECT_FALSE(SetParamValeur(facebook, QStringLiteral("page")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = 'FACEBOOK'")).toInt(), 0);

    // Valid numbers run from 1 to ParamCodeCount. Both neighbours of that range and a negative
    // number read as empty and refuse the write.
    for (int outside : {0, -1, ParamCodeCount + 1}) {
        EXPECT_EQ(GetParamValeur(outside), QString()) << outside;
        EXPECT_FALSE(SetParamValeur(outside, QStringLiteral("x"))) << outside;
    }

    // Two different values, so that a getter reading the other parameter would be caught.
    SetParam("VERSION", QStringLiteral("3.2.1.0"));
    SetParam("VERSIONDB", QStringLiteral("3.2.0.7"));
    EXPECT_EQ(GetVersionParam(), QStringLiteral("3.2.1.0"));
    EXPECT_EQ(GetVersionDBParam(), QStringLiteral("3.2.0.7"));
}

TEST_F(YearDb, TheSchoolYearReadsItsSourceOfPupilData)
{
    // Set before Load(), because the year takes its source of pupil data and builds the class
    // labels while loading.
    SetParam("SRCINFELEV", QStringLiteral("Siel (spécialisé)"));
    const auto ecole = Load();
    EXPECT_EQ(ecole->SourceInfoEleves, QStringLiteral("Siel (spécialisé)"));
    // That source labels classes by code and grid only.
    const TClasse *c = ecole->GetClasseByKey(QStringLiteral("CENTRE1GA"));
    EXPECT_EQ(c->Libelle1, QStringLiteral("1G 1C"));
    EXPECT_EQ(c->Libelle2, QString());
}

TEST_F(YearDb, TheProgramVersionIsComparedWithTheStoredOne)
{
    struct Case
    {
        const char *programme, *stocke;
        int attendu;
    };
    // The result is 1 when the program is newer or nothing is stored, 2 when the stored version is
    // newer and 3 when they are equal. A program version of three parts is completed with a zero.
    // In the overlap case, a minor number weighs ten times the third: 4 x 10 + 0 equals 3 x 10 +
    // 10, hence 3.
    const Case cases[] = {
        {"2.3.1.4", "", 1},
        {"2.3.1.4", "2.3.1.4", 3},
        {"2.3.1.4", "2.3.2.0", 2},
        {"2.3.1.4", "2.3.1.3", 1},
        {"2.3.1.4", "1.9.9.9", 1},
        {"2.3.1", "2.3.1.0", 3},
        // The weights overlap: a minor number of 10 reads as the next major's.
        {"2.4.0.0", "2.3.10.0", 3},
        // Without an application version the build's own is compared.
        {"", "0.0.0.1", 1},
        {"", "99.0.0.0", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.programme) + " / " + c.stocke);
        ProgramVersion version(QLatin1String(c.programme));
        SetParam("VERSIONDB", QLatin1String(c.stocke));
        SetParam("VERSION", QStringLiteral("9.9.9.9"));
        EXPECT_EQ(CompareVersionApplication(true), c.attendu);
        SetParam("VERSION", QLatin1String(c.stocke));
        EXPECT_EQ(CompareVersionApplication(false), c.attendu);
    }
    ProgramVersion version(QStringLiteral("2.3.1"));
    EXPECT_EQ(GetVersionApplication(), QStringLiteral("2.3.1.0"));
    // A stored version must have exactly four numeric parts, unlike the program's own, which may
    // have three. Too few, too many or a letter raises EConvertError; the empty string is the
    // exception and counts as no version.
    for (const char *malformed : {"2.3", "2.3.x.1", "2.3.1.4.5"}) {
        SetParam("VERSIONDB", QLatin1String(malformed));
        EXPECT_THROW(CompareVersionApplication(true), EConvertError) << malformed;
    }
}

TEST_F(YearDb, TheEditRightFollowsTheUserAndTheEducatorRestriction)
{
    auto ecole = Load();
    TClasse *c = ecole->GetClasseByKey(QStringLiteral("CENTRE1GA"));
    // The educator is changed in memory only. The pupil taken from this class then has EDUC1 as
    // educator, which the restriction cases rely on.
    c->SetEducateur2(QStringLiteral("EDUC1"));
    TEleve *eleve = c->GetEleve(0);
    struct Case
    {
        const char *what;
        bool lectureSeule, restriction;
        const char *user;
        bool estEducateur;
        bool avecEleve;
        bool permis;
    };
    // Read-only refuses everyone, whatever the other flags. Without the restriction anybody may
    // edit. With it, only a user flagged as an educator is held to the pupils of his own classes;
    // another user, or a call without a pupil, is let through.
    const Case cases[] = {
        {"read-only user", true, false, "EDUC1", true, true, false},
        {"read-only user without restriction", true, false, "ADMIN", false, true, false},
        {"no restriction", false, false, "AUTRE", true, true, true},
        {"educator of the pupil", false, true, "EDUC1", true, true, true},
        {"educator of another class", false, true, "EDUC2", true, true, false},
        {"educator of no class", false, true, "ADMIN", false, true, true},
        {"no pupil", false, true, "EDUC2", true, false, true},
    };
    int refusals = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ecole->LectureSeule = k.lectureSeule;
        ecole->RestrictionEducateurs = k.restriction;
        GlobalVar.EstEducateur = k.estEducateur;
        // A refusal opens a message box, so its answer must be queued before the call, and only
        // when a refusal is expected.
        if (!k.permis)
            boxes.Script(MessageAnswer::Ok);
        EXPECT_EQ(CheckDroitModification(ecole.get(), k.avecEleve ? eleve : nullptr, QLatin1String(k.user)),
                  k.permis);
        refusals += k.permis ? 0 : 1;
        // The list of boxes grows over the whole loop. Comparing it with the running count, which
        // ends at 3, also catches a box shown when editing is allowed.
        ASSERT_EQ(boxes.Shown().size(), refusals);
    }
    for (const MessageRequest &box : boxes.Shown()) {
        EXPECT_EQ(box.kind, MessageKind::Warning);
        EXPECT_EQ(box.text, QStringLiteral("Vous n'avez pas le droit de modifier les données.\r\n"
                                           "Veuillez contacter la personne ressource Quio."));
    }
    EXPECT_TRUE(IsEducateurEleve(nullptr, QStringLiteral("X")));
    EXPECT_TRUE(IsEducateurEleve(eleve, QStringLiteral("EDUC1")));
    // Here the user code is compared with its case, unlike in GetInfoUtilisateur.
    EXPECT_FALSE(IsEducateurEleve(eleve, QStringLiteral("educ1")));
}

TEST(SmallServices, ASetBecomesTheBitsOfItsElementsOneToSix)
{
    const struct
    {
        std::initializer_list<int> elements;
        int value;
    } cases[] = {{{0, 1, 3, 7}, 10}, {{}, 0}, {{0}, 0}, {{7}, 0}, {{6}, 64}, {{0, 1, 2, 3, 4, 5, 6, 7}, 126}};
    for (const auto &c : cases) {
        std::uint8_t set = 0;
        for (int e : c.elements)
            set |= static_cast<std::uint8_t>(1u << e);
        EXPECT_EQ(SetToInteger(set), c.value);
    }
}

TEST(SmallServices, ABitmapIsStretchedOverTheRectangle)
{
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(255, 0, 0));
    source.setPixel(1, 0, qRgb(0, 0, 255));
    QImage canvas(20, 8, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is read. The target covers x 2 to 11
        // and y 2 to 5, so each source pixel becomes five columns wide: red up to 6, blue from 7.
        // The samples lie well inside each half, and two outside must stay white.
        QPainter painter(&canvas);
        StretchDrawDib(painter, QRect(2, 2, 10, 4), source);
    }
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(10, 4), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(14, 4), qRgb(255, 255, 255));
}

TEST_F(YearDb, PupilsOfSomeGridsFilteredByASubject)
{
    const auto ecole = Load();
    const QList<TGrille *> grilles{ecole->Grilles->GetGrille(QStringLiteral("3G"), QStringLiteral("3G")),
                                   ecole->Grilles->GetGrille(QStringLiteral("4G"), QStringLiteral("4G"))};
    // The expected pupils come from a query written independently of the function under test,
    // limited to studies without a leaving date. Each case only appends its own condition.
    const QString base = QStringLiteral("SELECT E.ELEVE_ID FROM ETUDES E JOIN ELEVES P ON P.ELEVE_ID = "
                                        "E.ELEVE_ID WHERE E.ANNEE_SCOLAIRE = 2024 "
                                        "AND E.CLASSE_CODE IN ('3G', '4G') AND E.DATE_SORTIE IS NULL");
    auto matiere = [](int type, const char *lien, int sousType = 0) {
        auto m = std::make_unique<TMatiere>();
        m->TYPE_MATIERE = type;
        m->CODE_LIEN = QLatin1String(lien);
        m->TYPE_SOUSMATIERE = sousType;
        return m;
    };
    const auto religion = matiere(kMatiereReligion, "C");
    const auto langue = matiere(kMatiereLangue, "N");
    const auto langue2 = matiere(kMatiereLangue, "A");
    // For a language the parent's sub-type chooses the column: 1 compares the code with
    // CODE_LANGUE, 2 with CODE_LANGUE_2. Without a parent no filter applies and all pupils of the
    // grids are returned.
    const auto parent1 = matiere(kMatiereLangue, "", 1);
    const auto parent2 = matiere(kMatiereLangue, "", 2);
    const auto filles = matiere(kMatiereFillesGarcons, "F");
    const auto autre = matiere(0, "C");
    struct Case
    {
        const char *what;
        // Plain pointers borrowed from the subjects above, which must outlive the table.
        const TMatiere *parent, *matiere;
        QString where;
    };
    const Case cases[] = {
        {"no subject", nullptr, nullptr, QString()},
        {"philosophical course", nullptr, religion.get(), QStringLiteral(" AND E.CODE_RELIGION = 'C'")},
        {"first language", parent1.get(), langue.get(), QStringLiteral(" AND E.CODE_LANGUE = 'N'")},
        {"second language", parent2.get(), langue2.get(), QStringLiteral(" AND E.CODE_LANGUE_2 = 'A'")},
        {"language without sub-type", nullptr, langue.get(), QString()},
        {"girls' course", nullptr, filles.get(), QStringLiteral(" AND P.SEXE_TYPE = 'F'")},
        {"other subject", nullptr, autre.get(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TEleveLines lines;
        GetElevesGrilles(lines, grilles, ecole.get(), c.parent, c.matiere);
        const QSet<int> expected = IdSet(base + c.where);
        // An empty expectation would match a function that returns nothing, so each filter must
        // select at least one pupil.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(IdSet(lines), expected);
        EXPECT_EQ(lines.size(), expected.size());
        // Appended once: pupils already listed are not added again.
        GetElevesGrilles(lines, grilles, ecole.get(), c.parent, c.matiere);
        EXPECT_EQ(lines.size(), expected.size());
    }
}
