#include "model/school/tests/year/YearFixture.h"

#include "model/school/Class_SousClasse.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/SchoolCollation.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {

QStringList Textes(const TEleveLines &lignes)
{
    QStringList t;
    for (const auto &l : lignes)
        t << l.first;
    return t;
}

template <class T> QStringList Textes(const QList<QPair<QString, T *>> &lignes)
{
    QStringList t;
    for (const auto &l : lignes)
        t << l.first;
    return t;
}

// Class "4T" with two grids and a timetable of common courses: a
// philosophical course, a language course whose pupils' language is their
// second one, and girls' gymnastics; four pupils whose choices differ.
class YearLists : public YearDb
{
protected:
    YearLists()
    {
        AddClassCode(QStringLiteral("4T"), QStringLiteral("4T"), 1, 4);
        AddClassCode(QStringLiteral("4T"), QStringLiteral("4T B"), 1, 4);
        Exec(QStringLiteral(
            "INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, CODE_LIEN, TYPE_SOUSMATIERE) "
            "VALUES (9001, 'Cours philosophiques', '1', NULL, '0'), (9002, 'Religion catholique', '1', 'C', "
            "'0'), "
            "(9003, 'Morale', '1', 'M', '0'), (9004, 'Langue moderne II', '2', NULL, '2'), "
            "(9005, 'Anglais', '2', 'A', '2'), (9006, 'Néerlandais', '2', 'N', '2'), "
            "(9007, 'Éducation physique', '3', NULL, '0'), (9008, 'Gymnastique filles', '3', 'F', '0'), "
            "(9009, 'Mathématiques', '0', NULL, '0'), (9010, 'Latin', '0', NULL, '0')"));
        Exec(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, ROOT_MATIERECLASSE, POS, SEUIL, "
            "TYPE_MATIERE, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE) VALUES "
            "(9101, 9009, NULL, 1, 50, '0', '4T', '4T', 2024), (9102, 9001, NULL, 2, 50, '0', '4T', '4T', "
            "2024), "
            "(9103, 9002, 9102, 2, 50, '0', '4T', '4T', 2024), (9104, 9003, 9102, 2, 50, '0', '4T', '4T', "
            "2024), "
            "(9105, 9004, NULL, 3, 50, '0', '4T', '4T', 2024), (9106, 9005, 9105, 3, 50, '0', '4T', '4T', "
            "2024), "
            "(9107, 9006, 9105, 3, 50, '0', '4T', '4T', 2024), (9108, 9007, NULL, 4, 50, '0', '4T', '4T', "
            "2024), "
            "(9109, 9008, 9108, 4, 50, '0', '4T', '4T', 2024), "
            "(9201, 9009, NULL, 1, 50, '0', '4T', '4T B', 2024), (9202, 9010, NULL, 2, 50, '0', '4T', '4T "
            "B', "
            "2024), (9301, 9010, NULL, 1, 50, '0', '4T', '4T', 2023)"));
        const struct
        {
            const char *nom, *prenom, *sexe, *grille, *religion, *langue, *langue2;
            bool sorti;
        } pupils[] = {
            {"Alpha", "Anne", "F", "4T", "C", "N", "A", false},
            {"Bravo", "Berthe", "F", "4T", "M", "A", "N", false},
            {"Xéna", "Chloé", "F", "4T", "C", "N", "A", true},
            {"Delta", "Dan", "M", "4T B", "C", "N", "A", false},
        };
        for (const auto &p : pupils) {
            const int id = AddPupil(QString::fromUtf8(p.nom), QString::fromUtf8(p.prenom), QString(),
                                    QLatin1String(p.sexe));
            Etude e;
            e.classe = QStringLiteral("4T");
            e.grille = QLatin1String(p.grille);
            if (p.sorti)
                e.sortie = Day(2025, 1, 10);
            const int etude = AddStudy(id, e);
            Exec(QStringLiteral(
                     "UPDATE ETUDES SET CODE_RELIGION = '%1', CODE_LANGUE = '%2', CODE_LANGUE_2 = '%3' "
                     "WHERE ETUDE_ID = %4")
                     .arg(QLatin1String(p.religion), QLatin1String(p.langue), QLatin1String(p.langue2))
                     .arg(etude));
            ids << id;
        }
        ecole = Load();
    }

    TEleve *Pupil(int i) const { return ecole->GetEleveById(ids.at(i)); }

    QList<int> ids; // Alpha, Bravo, Xéna (left), Delta
    std::unique_ptr<TEcole> ecole;
};

} // namespace

TEST_F(YearDb, PupilsAreNumberedFromOneInClassOrder)
{
    const auto ecole = Load();
    ASSERT_GT(ecole->NbElevesSortis, 0);
    const TClasse *premiere = ecole->GetClasse(0);
    const TClasse *derniere = ecole->GetClasse(ecole->NbClasses() - 1);
    EXPECT_EQ(ecole->GetEleveByNum(1), premiere->GetEleve(0));
    EXPECT_EQ(ecole->GetEleveByNum(ecole->NbEleves), derniere->GetEleve(derniere->NbEleves() - 1));
    for (int n : {0, -1, ecole->NbEleves + 1}) {
        EXPECT_EQ(ecole->GetEleveByNum(n), nullptr) << n;
        EXPECT_EQ(ecole->GetEleveActifByNum(n), nullptr) << n;
    }
    EXPECT_EQ(ecole->GetEleveActifByNum(ecole->NbElevesPresents + 1), nullptr);

    // Every pupil once; the present ones once among the active numbers, in
    // the same order.
    QList<TEleve *> tous;
    QList<TEleve *> presents;
    for (int n = 1; n <= ecole->NbEleves; ++n) {
        TEleve *e = ecole->GetEleveByNum(n);
        ASSERT_NE(e, nullptr);
        tous << e;
        if (!e->FlgSortie)
            presents << e;
    }
    EXPECT_EQ(QSet<TEleve *>(tous.begin(), tous.end()).size(), ecole->NbEleves);
    ASSERT_EQ(presents.size(), ecole->NbElevesPresents);
    for (int n = 1; n <= ecole->NbElevesPresents; ++n)
        EXPECT_EQ(ecole->GetEleveActifByNum(n), presents.at(n - 1)) << n;
    // A pupil who left is numbered by the one and not by the other.
    const TEleve *parti = ecole->GetEleveById(school.leftIds.first());
    EXPECT_TRUE(tous.contains(parti));
    EXPECT_FALSE(presents.contains(parti));
}

TEST_F(YearLists, APupilsClassKeyIsFoundByItsIdentifier)
{
    const struct
    {
        int id;
        const char *cle;
    } cases[] = {
        {ids.at(3), "CENTRE4TA"},
        {school.classChangerId, "CENTRE1GB"},
        {ids.at(2), "CENTRE4TA"},
        {999999, ""},
        {0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ecole->GetCleClasseEleve(c.id), QLatin1String(c.cle)) << c.id;
    EXPECT_EQ(ecole->FindClasseByCle(QStringLiteral("CENTRE4TA")),
              ecole->GetClasseByKey(QStringLiteral("CENTRE4TA")));
    EXPECT_EQ(ecole->FindClasseByCle(QString()), nullptr);
    EXPECT_EQ(ecole->FindClasseByCle(QStringLiteral("centre4ta")), nullptr);
}

TEST_F(YearDb, AHomonymIsTheFirstOfTheLastClassHoldingOne)
{
    const struct
    {
        const char *nom, *prenom, *classe, *grille;
    } rows[] = {
        {"Dupré", "Jean", "2G", "2C"},
        {"DUPRÉ", "jean", "4G", "4G"},
        // Same names in one class: in the order of their identifiers.
        {"Dupré", "Jean", "6G", "6G SC"},
        {"Dupré", "Jean", "6G", "6G SC"},
    };
    QList<const TEleve *> p;
    QList<int> ids;
    for (const auto &r : rows) {
        Etude e;
        e.classe = QLatin1String(r.classe);
        e.grille = QLatin1String(r.grille);
        ids << AddPupil(QString::fromUtf8(r.nom), QString::fromUtf8(r.prenom));
        AddStudy(ids.last(), e);
    }
    const auto ecole = Load();
    for (int id : ids)
        p << ecole->GetEleveById(id);
    const struct
    {
        const char *what;
        const char *nom, *prenom;
        const TEleve *sauf;
        const TEleve *expected;
    } cases[] = {
        {"any case", "dupré", "JEAN", nullptr, p[2]},
        {"skipping the first of the last class", "Dupré", "Jean", p[2], p[3]},
        {"skipping another", "Dupré", "Jean", p[0], p[2]},
        {"without the accent", "Dupre", "Jean", nullptr, nullptr},
        {"another first name", "Dupré", "Paul", nullptr, nullptr},
        {"empty names", "", "", nullptr, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ecole->GetEleveHomonyme(QString::fromUtf8(c.nom), QString::fromUtf8(c.prenom), c.sauf),
                  c.expected)
            << c.what;
}

TEST_F(YearLists, ThePupilSearchMatchesNameStartsWithoutAccentsOrCase)
{
    std::array<std::int32_t, 101> r{};
    auto cherche = [&](const char *nom, const char *prenom, bool sortis) {
        r.fill(-1);
        ecole->RechercheEleves(QString::fromUtf8(nom), QString::fromUtf8(prenom), sortis, r);
        return QList<int>(r.begin() + 1, r.begin() + 1 + (r[0] > 100 ? 100 : std::max(r[0], 0)));
    };
    const struct
    {
        const char *nom, *prenom;
        bool sortis;
        QList<int> expected;
    } cases[] = {
        {"alp", "", false, {ids.at(0)}},   {"ALPHA", "anne", false, {ids.at(0)}},
        {"", "berth", false, {ids.at(1)}}, {"xena", "", false, {}},
        {"xena", "", true, {ids.at(2)}},   {"XÉN", "chloe", true, {ids.at(2)}},
        {"alphabet", "", false, {}},       {"delta", "dan", false, {ids.at(3)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.nom) + "/" + c.prenom);
        EXPECT_EQ(cherche(c.nom, c.prenom, c.sortis), c.expected);
        EXPECT_EQ(r[0], c.expected.size());
    }
    // Two empty texts search nothing.
    cherche("", "", true);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], -1);
}

TEST_F(YearDb, ASearchPastAHundredPupilsAnswersTooMany)
{
    Etude e;
    e.classe = QStringLiteral("6G");
    e.grille = QStringLiteral("6G SC");
    for (int i = 0; i < 101; ++i)
        AddStudy(
            AddPupil(QStringLiteral("Zorro"), i < 100 ? QStringLiteral("Alpha") : QStringLiteral("Beta")), e);
    const auto ecole = Load();
    std::array<std::int32_t, 101> r{};
    ecole->RechercheEleves(QStringLiteral("zorro"), QString(), false, r);
    EXPECT_EQ(r[0], 999999);
    EXPECT_EQ(QSet<int>(r.begin() + 1, r.end()).size(), 100);
    EXPECT_FALSE(QSet<int>(r.begin() + 1, r.end()).contains(0));
    ecole->RechercheEleves(QStringLiteral("zorro"), QStringLiteral("a"), false, r);
    EXPECT_EQ(r[0], 100);
}

// A name's small "ç" is a capital in the upper-case name the search reads.
TEST_F(YearDb, ThePupilSearchFindsACedillaWithoutIt)
{
    Etude e;
    e.classe = QStringLiteral("6G");
    e.grille = QStringLiteral("6G SC");
    const int garcon = AddPupil(QStringLiteral("Garçonnet"), QStringLiteral("Zoë"));
    AddStudy(garcon, e);
    const int celik = AddPupil(QStringLiteral("Çelikkaya"), QStringLiteral("Çyrielle"));
    AddStudy(celik, e);
    AddStudy(AddPupil(QStringLiteral("Garcia"), QStringLiteral("Paul")), e);
    const auto ecole = Load();
    const struct
    {
        const char *nom, *prenom;
        QList<int> expected;
    } cases[] = {
        {"garco", "", {garcon}},  {"GARÇO", "", {garcon}},   {"Garço", "zoe", {garcon}},
        {"celikk", "", {celik}}, {"ÇELIKK", "çy", {celik}}, {"", "cyri", {celik}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.nom) + "/" + c.prenom);
        std::array<std::int32_t, 101> r{};
        ecole->RechercheEleves(QString::fromUtf8(c.nom), QString::fromUtf8(c.prenom), false, r);
        EXPECT_EQ(QList<int>(r.begin() + 1, r.begin() + 1 + std::max(r[0], 0)), c.expected);
    }
}

TEST_F(YearLists, AnEducatorIsTheOneOfSomeClass)
{
    ecole->GetClasseByKey(QStringLiteral("CENTRE1GA"))->SetEducateur2(QStringLiteral("EDU1"));
    const struct
    {
        const char *code;
        bool expected;
    } cases[] = {{"EDU1", true}, {"EDU2", false}, {"edu1", false}, {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(ecole->IsEducateur(QLatin1String(c.code)), c.expected) << c.code;
}

TEST_F(YearDb, PupilsAreGroupedByLevelAndSite)
{
    // Classes outside levels 1 to 10 are in no group.
    AddClassCode(QStringLiteral("0X"), QStringLiteral("0X"), 1, 0);
    AddClassCode(QStringLiteral("11X"), QStringLiteral("11X"), 1, 11);
    for (const char *code : {"0X", "11X"}) {
        Etude e;
        e.classe = e.grille = QLatin1String(code);
        AddStudy(AddPupil(QStringLiteral("Horsniveau"), QLatin1String(code)), e);
    }
    const auto ecole = Load();
    TGroupementEleves *g = ecole->GetGroupementEleves();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(ecole->GetGroupementEleves(), g);

    // Per level, the secondary classes' site then the fundamental ones'.
    auto taille = [&](std::initializer_list<const char *> cles) {
        int n = 0;
        for (const char *cle : cles)
            n += ecole->GetClasseByKey(QLatin1String(cle))->NbEleves();
        return n;
    };
    const struct
    {
        const char *libelle, *site;
        int pupils;
    } expected[] = {
        {"1re année", "CENTRE", taille({"CENTRE1GA", "CENTRE1GB"})},
        {"1re année", "TILLEULS", taille({"TILLEULSM1A", "TILLEULSP1A"})},
        {"2e année", "CENTRE", taille({"CENTRE2GA"})},
        {"2e année", "TILLEULS", taille({"TILLEULSM2A", "TILLEULSP2A"})},
        {"3e année", "CENTRE", taille({"CENTRE3GA"})},
        {"3e année", "TILLEULS", taille({"TILLEULSM3A", "TILLEULSP3A"})},
        {"4e année", "CENTRE", taille({"CENTRE4GA"})},
        {"4e année", "TILLEULS", taille({"TILLEULSP4A"})},
        {"5e année", "CENTRE", taille({"CENTRE5GA"})},
        {"5e année", "TILLEULS", taille({"TILLEULSP5A"})},
        {"6e année", "CENTRE", taille({"CENTRE6GA"})},
        {"6e année", "TILLEULS", taille({"TILLEULSP6A"})},
    };
    ASSERT_EQ(g->Count(), static_cast<int>(std::size(expected)));
    int total = 0;
    for (int i = 0; i < g->Count(); ++i) {
        SCOPED_TRACE(i);
        const TGroupementEleves::Groupe &groupe = g->Groupes[i];
        EXPECT_EQ(groupe.Libelle, QString::fromUtf8(expected[i].libelle));
        EXPECT_EQ(groupe.Liste->CodeImplantation, QLatin1String(expected[i].site));
        EXPECT_EQ(groupe.Liste->Count(), expected[i].pupils);
        const QStringList textes = Textes(groupe.Liste->Lignes);
        for (int k = 1; k < textes.size(); ++k)
            EXPECT_LE(CompareTextLocale(textes[k - 1], textes[k], Qt::CaseInsensitive), 0);
        for (const auto &ligne : groupe.Liste->Lignes)
            EXPECT_EQ(ligne.first, ligne.second->GetNomMajuscule() + QLatin1Char(' ') + ligne.second->PRENOM);
        total += groupe.Liste->Count();
    }
    // Exited pupils included; the two out-of-level ones not.
    EXPECT_EQ(total, ecole->NbEleves - 2);
}

TEST_F(YearDb, TheListOfAllPupilsHoldsEveryPupilSortedByName)
{
    const auto ecole = Load();
    TListeEleves *l = ecole->GetListeEleves();
    EXPECT_EQ(ecole->GetListeEleves(), l);
    ASSERT_EQ(l->Count(), ecole->NbEleves);
    QSet<TEleve *> vus;
    for (int k = 0; k < l->Count(); ++k) {
        const auto &ligne = l->Lignes[k];
        vus.insert(ligne.second);
        EXPECT_EQ(ligne.first, ligne.second->GetNomMajuscule() + QLatin1Char(' ') + ligne.second->PRENOM);
        if (k > 0)
            EXPECT_LE(CompareTextLocale(l->Lignes[k - 1].first, ligne.first, Qt::CaseInsensitive), 0);
    }
    EXPECT_EQ(vus.size(), ecole->NbEleves);
    EXPECT_TRUE(vus.contains(ecole->GetEleveById(school.leftIds.first())));
}

TEST_F(YearDb, ClassCodesAndSitesAreListedOnceInClassOrder)
{
    Exec(QStringLiteral("UPDATE IMPLANTATION SET OBSOLETE = '1' WHERE CODE_IMPLANTATION = 'TILLEULS'"));
    const auto ecole = Load();
    const QStringList secondaire = {QStringLiteral("1G"), QStringLiteral("2G"), QStringLiteral("3G"),
                                    QStringLiteral("4G"), QStringLiteral("5G"), QStringLiteral("6G")};
    const QStringList fondamental = {QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3"),
                                     QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"),
                                     QStringLiteral("P4"), QStringLiteral("P5"), QStringLiteral("P6")};
    QStringList l{QStringLiteral("reste")};
    ecole->GetListeCodesClasses(l);
    EXPECT_EQ(l, secondaire + fondamental);
    l = QStringList{QStringLiteral("reste")};
    ecole->GetListeCodesClassesSecondaire(l);
    EXPECT_EQ(l, secondaire);
    const struct
    {
        const char *site;
        QStringList expected;
    } sites[] = {{"TILLEULS", fondamental}, {"CENTRE", secondaire}, {"centre", {}}, {"", {}}};
    for (const auto &c : sites) {
        l = QStringList{QStringLiteral("reste")};
        ecole->GetListeCodesClassesImplantation(l, QLatin1String(c.site));
        EXPECT_EQ(l, c.expected) << c.site;
    }

    TImplantationLines sitesListe{{QStringLiteral("reste"), nullptr}};
    ecole->GetListeImplantations(sitesListe);
    ASSERT_EQ(sitesListe.size(), 2);
    for (const auto &ligne : sitesListe) {
        ASSERT_NE(ligne.second, nullptr);
        EXPECT_EQ(ligne.first, ligne.second->LIBELLE_COURT);
    }
    ecole->GetListeImplantationsActives(sitesListe);
    ASSERT_EQ(sitesListe.size(), 1);
    EXPECT_EQ(sitesListe.first().second->CODE_IMPLANTATION, QStringLiteral("CENTRE"));

    l = QStringList{QStringLiteral("reste")};
    ecole->GetListeImplantationsEleves(l);
    EXPECT_EQ(l, (QStringList{QStringLiteral("CENTRE"), QStringLiteral("TILLEULS")}));
}

TEST_F(YearLists, ThePupilsGridsAreAddedOnce)
{
    TEleveLines eleves;
    for (int i = 0; i < 4; ++i)
        eleves.append({QString::number(i), Pupil(i)});
    QStringList l{QStringLiteral("4T B"), QStringLiteral("autre")};
    ecole->GetListeGrillesEleves(eleves, l);
    EXPECT_EQ(l, (QStringList{QStringLiteral("4T B"), QStringLiteral("autre"), QStringLiteral("4T")}));
}

TEST_F(YearLists, AClassesSubjectsAreListedOnceByDisplayName)
{
    QStringList noms{QStringLiteral("reste")};
    ecole->GetMatieresClasse(noms, QStringLiteral("4T"));
    EXPECT_EQ(
        noms,
        (QStringList{QStringLiteral("Mathématiques"), QStringLiteral("Cours philosophiques"),
                     QStringLiteral("Cours philosophiques : Religion catholique"),
                     QStringLiteral("Cours philosophiques : Morale"), QStringLiteral("Langue moderne II"),
                     QStringLiteral("Langue moderne II : Anglais"),
                     QStringLiteral("Langue moderne II : Néerlandais"), QStringLiteral("Éducation physique"),
                     QStringLiteral("Éducation physique : Gymnastique filles"), QStringLiteral("Latin")}));
    ecole->GetMatieresClasse(noms, QStringLiteral("4X"));
    EXPECT_TRUE(noms.isEmpty());

    // Common courses that are split are left out, but for languages.
    TMatiereLines cours{{QStringLiteral("reste"), nullptr}};
    ecole->GetMatieresClasseCours(cours, QStringLiteral("4T"));
    EXPECT_EQ(
        Textes(cours),
        (QStringList{
            QStringLiteral("Mathématiques"), QStringLiteral("Cours philosophiques : Religion catholique"),
            QStringLiteral("Cours philosophiques : Morale"), QStringLiteral("Langue moderne II"),
            QStringLiteral("Langue moderne II : Anglais"), QStringLiteral("Langue moderne II : Néerlandais"),
            QStringLiteral("Éducation physique : Gymnastique filles"), QStringLiteral("Latin")}));
    for (const auto &ligne : cours)
        ASSERT_NE(ligne.second, nullptr);
    EXPECT_EQ(cours.at(3).second->Id, 9004);

    const struct
    {
        const char *grille;
        int categorie;
        QStringList expected;
    } cases[] = {
        {"4T",
         2,
         {QStringLiteral("Langue moderne II : Anglais"), QStringLiteral("Langue moderne II"),
          QStringLiteral("Langue moderne II : Néerlandais")}},
        {"4T B",
         0,
         {QStringLiteral("Langue moderne II : Anglais"), QStringLiteral("Mathématiques"),
          QStringLiteral("Latin")}},
        {"4t", 0, {QStringLiteral("Langue moderne II : Anglais")}},
        {"4T", 5, {QStringLiteral("Langue moderne II : Anglais")}},
    };
    for (const auto &c : cases) {
        QStringList l{QStringLiteral("Langue moderne II : Anglais")};
        ecole->GetMatieresClasseGrilleType(l, QStringLiteral("4T"), QLatin1String(c.grille), c.categorie);
        EXPECT_EQ(l, c.expected) << c.grille << " " << c.categorie;
    }
}

TEST_F(YearLists, APupilsClassSubjectIsTheOneOfHisGrid)
{
    const struct
    {
        int pupil;
        const char *nom;
        int parNomAttendu; // 0 for none
        int id;
        bool parIdTrouve;
    } cases[] = {
        {3, "Latin", 9202, 9202, true},
        {0, "Latin", 0, 9202, false},
        {0, "Mathématiques", 9101, 9101, true},
        {3, "Mathématiques", 9201, 9101, false},
        {0, "Langue moderne II : Anglais", 9106, 9106, true},
        {0, "Anglais", 0, 9301, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        TEleve *e = Pupil(c.pupil);
        const TMatiereClasse *parNom = ecole->GetMatiereClasseEleveByNom(e, QString::fromUtf8(c.nom));
        const TMatiereClasse *parId = ecole->GetMatiereClasseEleveById(c.id, e);
        EXPECT_EQ(parNom ? parNom->Id : 0, c.parNomAttendu);
        EXPECT_EQ(parId ? parId->Id : 0, c.parIdTrouve ? c.id : 0);
    }
    EXPECT_EQ(ecole->GetMatiereClasseEleveById(9101, nullptr), nullptr);
}

TEST_F(YearLists, APupilListOfAClassAndSiteHoldsItsPresentPupils)
{
    TEleveLines l{{QStringLiteral("reste"), nullptr}};
    ecole->GetElevesSiteClasse(l, QStringLiteral("4T"), QStringLiteral("CENTRE"));
    EXPECT_EQ(Textes(l), (QStringList{QStringLiteral("reste"), QStringLiteral("ALPHA Anne"),
                                      QStringLiteral("BRAVO Berthe"), QStringLiteral("DELTA Dan")}));
    EXPECT_EQ(l.at(1).second, Pupil(0));
    ecole->GetElevesSiteClasse(l, QStringLiteral("4T"), QStringLiteral("TILLEULS"));
    EXPECT_EQ(l.size(), 4);

    // Sorted by text, then grouped by grid.
    TEleve *premiere = ecole->GetClasseByKey(QStringLiteral("CENTRE1GA"))->GetEleve(0);
    TEleveLines tri{{QStringLiteral("delta"), Pupil(3)},
                    {QStringLiteral("Zulu"), premiere},
                    {QStringLiteral("bravo"), Pupil(1)},
                    {QStringLiteral("Alpha"), Pupil(0)}};
    TEcole::TrieElevesParGrille(tri);
    EXPECT_EQ(Textes(tri), (QStringList{QStringLiteral("Zulu"), QStringLiteral("Alpha"),
                                        QStringLiteral("bravo"), QStringLiteral("delta")}));
}

TEST_F(YearLists, ACoursesPupilsFollowItsCommonCoursesChoice)
{
    const struct
    {
        const char *cours;
        QList<int> expected;
    } cases[] = {
        // Every grid of the class code that has the course.
        {"Mathématiques", {ids.at(0), ids.at(1), ids.at(3)}},
        {"Latin", {ids.at(3)}},
        {"Cours philosophiques : Religion catholique", {ids.at(0)}},
        {"Cours philosophiques : Morale", {ids.at(1)}},
        // The parent course is of the second language: CODE_LANGUE_2.
        {"Langue moderne II : Anglais", {ids.at(0)}},
        {"Langue moderne II : Néerlandais", {ids.at(1)}},
        {"Éducation physique : Gymnastique filles", {ids.at(0), ids.at(1)}},
        // A common course, without link code, is followed by all.
        {"Éducation physique", {ids.at(0), ids.at(1)}},
        {"Cours philosophiques", {ids.at(0), ids.at(1)}},
        {"Inconnu", {}},
    };
    for (const auto &c : cases) {
        QList<TEleve *> l{Pupil(2)};
        ecole->GetElevesMatiere(l, QStringLiteral("4T"), QString::fromUtf8(c.cours));
        EXPECT_EQ(Ids(l), c.expected) << c.cours;
    }
}

TEST_F(YearLists, PupilListsAreFilteredByTheirStudyChoices)
{
    const QList<TEleve *> tous{Pupil(0), Pupil(1), Pupil(2), Pupil(3)};
    const struct
    {
        const char *what;
        std::function<void(QList<TEleve *> &)> filtre;
        QList<int> expected;
    } cases[] = {
        {"religion C",
         [](QList<TEleve *> &l) { TEcole::FiltreElevesReligion(l, QStringLiteral("C")); },
         {ids.at(0), ids.at(2), ids.at(3)}},
        {"religion X", [](QList<TEleve *> &l) { TEcole::FiltreElevesReligion(l, QStringLiteral("X")); }, {}},
        {"girls",
         [](QList<TEleve *> &l) { TEcole::FiltreElevesSexe(l, QStringLiteral("F")); },
         {ids.at(0), ids.at(1), ids.at(2)}},
        {"first language N",
         [](QList<TEleve *> &l) { TEcole::FiltreElevesLangue(l, QStringLiteral("N"), 1); },
         {ids.at(0), ids.at(2), ids.at(3)}},
        {"second language N",
         [](QList<TEleve *> &l) { TEcole::FiltreElevesLangue(l, QStringLiteral("N"), 2); },
         {ids.at(1)}},
        {"third language empty",
         [](QList<TEleve *> &l) { TEcole::FiltreElevesLangue(l, QString(), 3); },
         {ids.at(0), ids.at(1), ids.at(2), ids.at(3)}},
        {"language 0", [](QList<TEleve *> &l) { TEcole::FiltreElevesLangue(l, QStringLiteral("N"), 0); }, {}},
        {"language 4", [](QList<TEleve *> &l) { TEcole::FiltreElevesLangue(l, QStringLiteral("N"), 4); }, {}},
    };
    for (const auto &c : cases) {
        QList<TEleve *> l = tous;
        c.filtre(l);
        EXPECT_EQ(Ids(l), c.expected) << c.what;
    }
}
