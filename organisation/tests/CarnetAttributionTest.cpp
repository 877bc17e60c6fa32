// The attribution book's check, its lines and its workbook over small grids
// built in memory on the fixture school, with a few official courses and
// functions in the reference tables.

#include "organisation/CarnetAttribution.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/Class_CadreWBE.h"
#include "organisation/OrganisationSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <memory>
#include <vector>
#include <zip.h>

namespace {

// Bases are constructed in the order they are listed, so both schema registrations have run before
// the constructor body of the fixture below creates its TestDataModule. Moving them into that body
// would make their place relative to the database depend on statement order.
struct CarnetSchemaFirst
{
    CarnetSchemaFirst()
    {
        RegisterDemoSchema();
        RegisterOrganisationSchema();
    }
};

// Subjects of the fixture, by place.
enum Sujet { Maths, Histoire, GroupeLM2, Anglais, GroupeLM3, Philo, Conduite, Inconnu, NbSujets };
// Teachers of the fixture, by place.
enum Prof { Dupont, SansPrenom, Separateurs, SansNom, NbProfs, Aucun = -1 };

// One teaching assignment of a course. The defaults mean an empty slot: no teacher, no function,
// no status and zero hours, so a case only spells out the values it needs. The same shape serves
// the main teacher and the numbered slots.
struct Slot
{
    // A place in the Prof list rather than a database id; P() turns it into the teacher object.
    int prof = Aucun;
    int fonction = 0;
    int statut = 0;
    double heures = 0;
};

// Description of one class subject, which Grille() turns into a TMatiereClasse. The cases fill it
// by position, so the order of the fields is part of every case and a new field belongs at the
// end.
struct Cours
{
    int sujet = Maths;
    // The parent has to stand earlier in the same list, because Grille() looks it up among the
    // courses it has already built.
    int parent = -1; // place of the parent among the case's courses
    Slot principal;
    QList<QPair<int, Slot>> effectifs; // slot number 1 to 8
    // When set, the expected book takes its lines from the numbered slots, one line for each slot
    // in use.
    bool groupe = false;
    QList<int> anciens; // the older per-class-subject teacher list
};

// GoogleTest builds a new fixture object for each TEST_F, so every test starts with its own
// database module, school year, subjects and teachers. Inside one test they are shared, which is
// why the grids of different cases need different codes.
class CarnetAttribution : private CarnetSchemaFirst, public ::testing::Test
{
protected:
    CarnetAttribution()
    {
        // The module comes first: the school fixture and the ExecSql calls that follow all work on
        // its database.
        env = std::make_unique<TestDataModule>();
        SchoolFixtureOptions o;
        o.students = 12;
        school = BuildSchoolFixture(o);
        GlobalParams.ANNEE = school.year;
        DataModule1->EnableCarnetAttribution();
        ExecSql(
            QStringLiteral("INSERT INTO PR_MATIERE (PR_MATIERE_ID, CODE_MATIERE_OFFICIEL, LIBELLE_OFFICIEL) "
                           "VALUES (1, '1234', 'Mathématiques officielles')"));
        // The code is stored as '7' here and as the integer 7 on the subject, yet the book is
        // expected to print 0007. The row thus covers both the lookup and the padding to four
        // digits; 88 likewise becomes 0088.
        ExecSql(
            QStringLiteral("INSERT INTO PR_MATIERE (PR_MATIERE_ID, CODE_MATIERE_OFFICIEL, LIBELLE_OFFICIEL) "
                           "VALUES (2, '7', 'Anglais langue 2')"));
        ExecSql(
            QStringLiteral("INSERT INTO PR_MATIERE (PR_MATIERE_ID, CODE_MATIERE_OFFICIEL, LIBELLE_OFFICIEL) "
                           "VALUES (3, '88', 'Anglais langue 3')"));
        ExecSql(QStringLiteral("INSERT INTO LISTE_FONCTIONS (FONCTION_ID, LIBELLE_OFFICIEL, CODE_FONCTION, "
                               "TYPE_ENSEIGNEMENT) VALUES (10, 'Professeur de cours généraux', 'F10', 11)"));
        // CODE_FONCTION is left out of the insert, so function 11 has a label but no code. The
        // label must still reach the line while the check reports the code as undefined.
        ExecSql(
            QStringLiteral("INSERT INTO LISTE_FONCTIONS (FONCTION_ID, LIBELLE_OFFICIEL, TYPE_ENSEIGNEMENT) "
                           "VALUES (11, 'Fonction sans code', 11)"));
        cadre = std::make_unique<TCadreWBE>();

        // The rows must stay in the order of the Sujet enumeration, because a course finds its
        // subject by that place. Conduite carries the valid code 1234, so only its type can keep
        // it out of the book, and Atelier carries 4444, for which PR_MATIERE has no row.
        const struct
        {
            const char *libelle;
            int type;
            int sousType;
            int code, lm2, lm3;
        } sujets[NbSujets] = {
            {"Mathématiques", 0, 0, 1234, 0, 0},     {"Histoire", 0, 0, 0, 0, 0},
            {"Langues modernes II", 2, 2, 0, 0, 0},  {"Anglais", 2, 0, 1234, 7, 88},
            {"Langues modernes III", 2, 3, 0, 0, 0}, {"Cours philosophiques", 1, 0, 0, 0, 0},
            {"Conduite", 6, 0, 1234, 0, 0},          {"Atelier", 0, 0, 4444, 0, 0},
        };
        for (const auto &s : sujets) {
            auto m = std::make_unique<TMatiere>();
            m->LIBELLE_OFFICIEL = QString::fromUtf8(s.libelle);
            m->TYPE_MATIERE = s.type;
            m->TYPE_SOUSMATIERE = s.sousType;
            m->CODE_OFFICIEL = s.code;
            m->CODE_OFFICIEL_LM2 = s.lm2;
            m->CODE_OFFICIEL_LM3 = s.lm3;
            matieres.push_back(std::move(m));
        }
        // Same rule as for the subjects: the order must match the Prof enumeration. Each teacher
        // after the first has one peculiarity, namely no first name or number, a semicolon and a
        // line break inside the names, or no last name.
        const struct
        {
            const char *nom, *prenom, *matricule;
        } profs[NbProfs] = {{"DUPONT", "Anne", "123"},
                            {"MARTIN", "", ""},
                            {"LEROY;X", "Paul\nJr", "456"},
                            {"", "Zoé", "789"}};
        int id = 970001;
        for (const auto &p : profs) {
            auto t = std::make_unique<TProfesseur>();
            t->Id = id++;
            t->NOM = QString::fromUtf8(p.nom);
            t->PRENOM = QString::fromUtf8(p.prenom);
            t->MATRICULE = QString::fromUtf8(p.matricule);
            professeurs.push_back(std::move(t));
        }
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }

    // The place -1 gives a null pointer, which stands for a slot without a teacher. The fixture
    // keeps ownership of the object returned.
    TProfesseur *P(int i) { return i == Aucun ? nullptr : professeurs.at(i).get(); }

    // A grid of the year holding the courses, in memory only.
    TCarnetGrille Grille(const QString &classe, const QString &grille, const QList<Cours> &cours,
                         const QString &obg = QStringLiteral("4321"))
    {
        // Asking again for the same class and grid code reaches the grid that already exists, and
        // the courses would be added behind those of the earlier call. Callers therefore use a new
        // pair of codes for each grid they build.
        TMatieresClasse *liste = ecole->Grilles->GetOrCreateGrille(classe, grille)->GetMatieresClasse();
        // Holds the built courses in the order of the input, so that a parent's place in the case
        // is also its place here.
        QList<TMatiereClasse *> faits;
        for (const Cours &c : cours) {
            auto *mc = new TMatiereClasse(ecole->GetProfesseurs());
            mc->Matiere = matieres.at(c.sujet).get();
            mc->Parent = c.parent >= 0 ? faits.at(c.parent) : nullptr;
            mc->Professeur = P(c.principal.prof);
            mc->FONCTION_ID = c.principal.fonction;
            mc->TYPE_STATUT_PROF = c.principal.statut;
            mc->NB_HEURE_PROF = c.principal.heures;
            mc->FLG_GROUPE_PROF = c.groupe;
            for (const auto &[k, s] : c.effectifs) {
                // These four tables give the numbered members an index. Slot k is entry k - 1 in
                // each of them, so {3, {SansNom, 0, 2, 1}} writes Professeur3, FONCTION_ID3,
                // TYPE_STATUT_PROF3 and HEURE_PROF3. A number outside 1 to 8 would write outside
                // the tables, as nothing checks it.
                TProfesseur **profs[] = {&mc->Professeur1, &mc->Professeur2, &mc->Professeur3,
                                         &mc->Professeur4, &mc->Professeur5, &mc->Professeur6,
                                         &mc->Professeur7, &mc->Professeur8};
                int *fonctions[] = {&mc->FONCTION_ID1, &mc->FONCTION_ID2, &mc->FONCTION_ID3,
                                    &mc->FONCTION_ID4, &mc->FONCTION_ID5, &mc->FONCTION_ID6,
                                    &mc->FONCTION_ID7, &mc->FONCTION_ID8};
                int *statuts[] = {&mc->TYPE_STATUT_PROF1, &mc->TYPE_STATUT_PROF2, &mc->TYPE_STATUT_PROF3,
                                  &mc->TYPE_STATUT_PROF4, &mc->TYPE_STATUT_PROF5, &mc->TYPE_STATUT_PROF6,
                                  &mc->TYPE_STATUT_PROF7, &mc->TYPE_STATUT_PROF8};
                double *heures[] = {&mc->HEURE_PROF1, &mc->HEURE_PROF2, &mc->HEURE_PROF3, &mc->HEURE_PROF4,
                                    &mc->HEURE_PROF5, &mc->HEURE_PROF6, &mc->HEURE_PROF7, &mc->HEURE_PROF8};
                *profs[k - 1] = P(s.prof);
                *fonctions[k - 1] = s.fonction;
                *statuts[k - 1] = s.statut;
                *heures[k - 1] = s.heures;
            }
            // The older list is added after the slots are set. One case relies on the two
            // together: slot 1 has function 10, status 1 and 2 hours but no teacher, and Dupont
            // from the list is expected to appear with exactly those values.
            for (int a : c.anciens)
                mc->AddProfesseur(P(a));
            liste->Add(mc);
            faits << mc;
        }
        // The result only names the grid and its OBG code. The courses themselves are reached
        // through the year, by class and grid code, when the book is built.
        return {classe, grille, obg};
    }

    // Flattens a finding to class|grid|OBG|subject|teacher|detail, so that a whole list can be
    // compared as strings and a mismatch shows every field.
    static QString Texte(const TCarnetConstat &c)
    {
        return QStringList{c.ClasseCode, c.GrilleCode, c.CodeObg, c.Matiere, c.Professeur, c.Detail}.join(
            QLatin1Char('|'));
    }

    // Members are destroyed in reverse order, and this order matters: the year goes first, then
    // the teachers and subjects its courses point to, and the database module last. A new member
    // that uses the database belongs below this one.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TCadreWBE> cadre;
    std::vector<std::unique_ptr<TMatiere>> matieres;
    std::vector<std::unique_ptr<TProfesseur>> professeurs;
    std::unique_ptr<TEcole> ecole;
};

const QString kFase = QStringLiteral("9999");
// The four course fields that close a line: code, label, class and OBG code. The trailing
// semicolon is part of the format, so splitting a full line gives one empty part at the end.
const QString kMaths = QStringLiteral("1234;Mathématiques officielles;5 TQ A;4321;");
// The four opening fields: establishment, last name, first name and teacher number. The function,
// status and hours follow, then the course fields.
const QString kDupont = QStringLiteral("9999;DUPONT;Anne;123;");
const QString kF10 = QStringLiteral("F10;Professeur de cours généraux;");

struct CasCarnet
{
    const char *nom;
    QList<Cours> cours;
    QStringList lignes;
    QStringList constats; // subject|teacher|detail
};

// "{d}" stands for the system's decimal separator.
QString Decimal(QString s)
{
    return s.replace(QStringLiteral("{d}"), QLocale::system().decimalPoint());
}

// Runs each case through both BuildCarnet and CheckCarnet on the same grid, so a line and the
// findings about it are verified from one description.
TEST_F(CarnetAttribution, LinesAndFindingsFollowTheBookRows)
{
    const Slot complet{Dupont, 10, 1, 2};
    // Without a teacher even the hours are blank, whereas a teacher with zero hours shows 0. A
    // main and an effective teacher share a line with two groups of four fields: F10, its label,
    // D, 2, then an empty code, "Fonction sans code", TP, 1.5. In the older-list case Zoé has no
    // slot data, so her line shows three empty fields and 0.
    const QList<CasCarnet> cas = {
        {"a main teacher with everything filled",
         {{Maths, -1, complet}},
         {kDupont + kF10 + QStringLiteral("T;2;") + kMaths},
         {}},
        {"no teacher and no course code: empty fields and one finding",
         {{Histoire}},
         {QStringLiteral("9999;;;;;;;;;;;;")},
         {QStringLiteral("Histoire||Code cours non défini")}},
        {"status 0 and a function without code leave their fields empty",
         {{Maths, -1, {SansPrenom, 11, 0, 0}}},
         {QStringLiteral("9999;MARTIN;;;;Fonction sans code;;0;") + kMaths},
         {QStringLiteral("Mathématiques|MARTIN|Prénom manquant"),
          QStringLiteral("Mathématiques|MARTIN|Matricule du professeur non défini"),
          QStringLiteral("Mathématiques|MARTIN|Code Fonction non défini"),
          QStringLiteral("Mathématiques|MARTIN|Statut non défini")}},
        {"main and effective teacher at once: two groups of function fields",
         {{Maths, -1, {Dupont, 10, 3, 2}, {{1, {Dupont, 11, 2, 1.5}}}}},
         {Decimal(kDupont + kF10 + QStringLiteral("D;2;;Fonction sans code;TP;1{d}5;") + kMaths)},
         {}},
        {"group mode: one line per effective slot, the row's own slot checked",
         {{Maths, -1, {}, {{1, {Dupont, 10, 1, 3}}, {3, {SansNom, 0, 2, 1}}}, true}},
         {kDupont + kF10 + QStringLiteral("T;3;") + kMaths, QStringLiteral("9999;;Zoé;789;;;TP;1;") + kMaths},
         {QStringLiteral("Mathématiques|Zoé|Nom non défini"),
          QStringLiteral("Mathématiques|Zoé|Code Fonction non défini")}},
        {"a second-language sub-subject takes its subject's second-language code",
         {{GroupeLM2}, {Anglais, 0, complet}},
         {kDupont + kF10 + QStringLiteral("T;2;0007;Anglais langue 2;5 TQ A;4321;")},
         {}},
        {"a third-language sub-subject takes the third-language code",
         {{GroupeLM3}, {Anglais, 0, complet}},
         {kDupont + kF10 + QStringLiteral("T;2;0088;Anglais langue 3;5 TQ A;4321;")},
         {}},
        {"a code no official course has leaves the course fields empty",
         {{Inconnu, -1, complet}},
         {kDupont + kF10 + QStringLiteral("T;2;;;;;")},
         {}},
        {"grouping subjects without sub-subject and hidden kinds make no row",
         {{Philo, -1, complet}, {GroupeLM2}, {Conduite, -1, complet}},
         {},
         {}},
        {"the older teacher list fills the slots in memory, in list order",
         {{Maths, -1, {}, {{1, {Aucun, 10, 1, 2}}}, false, {Dupont, SansNom}}},
         {kDupont + kF10 + QStringLiteral("T;2;") + kMaths, QStringLiteral("9999;;Zoé;789;;;;0;") + kMaths},
         {QStringLiteral("Mathématiques|Zoé|Nom non défini"),
          QStringLiteral("Mathématiques|Zoé|Code Fonction non défini"),
          QStringLiteral("Mathématiques|Zoé|Statut non défini")}},
        {"a ';' or a line break is replaced and reported, the line keeps its fields",
         {{Maths, -1, {Separateurs, 10, 1, 2}}},
         {QStringLiteral("9999;LEROY,X;Paul Jr;456;") + kF10 + QStringLiteral("T;2;") + kMaths},
         {QStringLiteral(
              "Mathématiques|LEROY;X Paul\nJr|Le champ « Nom » contient un point-virgule ou un retour à "
              "la ligne, remplacé dans le carnet"),
          QStringLiteral("Mathématiques|LEROY;X Paul\nJr|Le champ « Prénom » contient un point-virgule ou un "
                         "retour à la ligne, remplacé dans le carnet")}},
    };
    int n = 0;
    for (const CasCarnet &c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case gets its own grid, G1, G2 and so on, because the year is shared by the whole
        // loop and the courses of a reused grid would pile up.
        const QString grilleCode = QStringLiteral("G%1").arg(++n);
        const QList<TCarnetGrille> grilles = {Grille(QStringLiteral("5 TQ A"), grilleCode, c.cours)};

        // The list starts with a leftover line. It must be gone afterwards, which shows that
        // BuildCarnet replaces the content instead of appending to it.
        QStringList lignes{QStringLiteral("ancienne ligne")};
        QList<TCarnetConstat> separateurs;
        // The return value is the number of lines written. The optional last argument receives
        // findings about replaced separators only; the other findings come from CheckCarnet.
        EXPECT_EQ(BuildCarnet(*ecole, *cadre, grilles, kFase, lignes, &separateurs), c.lignes.size());
        EXPECT_EQ(lignes, c.lignes);

        QList<TCarnetConstat> constats;
        EXPECT_EQ(CheckCarnet(*ecole, *cadre, grilles, kFase, constats), c.constats.size());
        QStringList attendus;
        // The cases state only subject, teacher and detail. The grid part is the same for all
        // findings of a case and is put in front here, giving for instance "5 TQ
        // A|G2|4321|Histoire||Code cours non défini".
        for (const QString &a : c.constats)
            attendus << QStringLiteral("5 TQ A|%1|4321|").arg(grilleCode) + a;
        QStringList vus;
        for (const TCarnetConstat &k : constats) {
            vus << Texte(k);
            // The key is the class code directly followed by the grid code, with no separator
            // between them.
            EXPECT_EQ(k.Cle(), QStringLiteral("5 TQ A") + grilleCode);
        }
        EXPECT_EQ(vus, attendus);
        // The line building reports exactly the replaced values.
        QStringList remplaces;
        for (const TCarnetConstat &k : separateurs)
            remplaces << Texte(k);
        QStringList attendusRemplaces;
        // The expected subset is picked by the word "point-virgule", which occurs only in the
        // messages about replaced characters. Rewording those messages requires changing this
        // filter too.
        for (const QString &a : attendus)
            if (a.contains(QStringLiteral("point-virgule")))
                attendusRemplaces << a;
        EXPECT_EQ(remplaces, attendusRemplaces);
    }
}

TEST_F(CarnetAttribution, GridsComeInTreeOrderAndAGridWithoutOptionShowsABlank)
{
    const Slot complet{Dupont, 10, 1, 2};
    // The list deliberately starts with 6 TQ B, so lines sorted by class would fail. The third
    // grid was never created in the year; it must be passed over without a line, a finding or a
    // failure.
    const QList<TCarnetGrille> grilles = {
        Grille(QStringLiteral("6 TQ B"), QStringLiteral("X2"), {{Histoire, -1, complet}}, QString()),
        Grille(QStringLiteral("5 TQ A"), QStringLiteral("X1"), {{Maths, -1, complet}}),
        {QStringLiteral("7 P C"), QStringLiteral("ABSENTE"), QStringLiteral("1")},
    };
    QStringList lignes;
    ASSERT_EQ(BuildCarnet(*ecole, *cadre, grilles, kFase, lignes), 2);
    // Histoire has course code 0, so label, class and OBG code stay empty along with the code; the
    // class is not printed on its own.
    EXPECT_EQ(lignes[0], kDupont + kF10 + QStringLiteral("T;2;;;;;"));
    EXPECT_EQ(lignes[1], kDupont + kF10 + QStringLiteral("T;2;") + kMaths);
    QList<TCarnetConstat> constats;
    ASSERT_EQ(CheckCarnet(*ecole, *cadre, grilles, kFase, constats), 1);
    // The missing OBG code appears as a single space between the bars, unlike the teacher, which
    // stays an empty string.
    EXPECT_EQ(Texte(constats[0]), QStringLiteral("6 TQ B|X2| |Histoire||Code cours non défini"));
}

// The cells of sheet 1 by reference ("H2"), their texts from the shared
// strings; every cell must be a shared string (text), none a number.
QMap<QString, QString> CellulesFeuille1(const QString &chemin, bool &formatTexte)
{
    // An archive that cannot be opened gives this map back empty and leaves formatTexte untouched,
    // so the caller must initialise that flag.
    QMap<QString, QString> cellules;
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(chemin).constData(), ZIP_RDONLY, &err);
    if (!z)
        return cellules;
    // Reads one entry of the archive whole. A missing or unreadable entry gives empty bytes, which
    // the XML readers below turn into no strings or no cells. The closure uses the open handle, so
    // it must not be called after zip_close.
    auto lit = [z](const char *nom) {
        QByteArray data;
        zip_stat_t st;
        if (zip_stat(z, nom, 0, &st) != 0)
            return data;
        zip_file_t *f = zip_fopen(z, nom, 0);
        if (!f)
            return data;
        // zip_fread writes straight into the buffer, so it has to have the entry's uncompressed
        // size beforehand.
        data.resize(static_cast<qsizetype>(st.size));
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        return data;
    };
    QStringList partages;
    {
        // Cells refer to shared strings by position, so exactly one entry is added per "si"
        // element, even an empty one. An "si" may hold several "t" runs when its text is formatted
        // in pieces; they are joined until the element closes.
        QXmlStreamReader x(lit("xl/sharedStrings.xml"));
        QString courant;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                courant.clear();
            else if (x.isStartElement() && x.name() == QLatin1String("t"))
                courant += x.readElementText();
            else if (x.isEndElement() && x.name() == QLatin1String("si"))
                partages << courant;
        }
    }
    {
        QXmlStreamReader x(lit("xl/worksheets/sheet1.xml"));
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement() || x.name() != QLatin1String("c"))
                continue;
            // The attributes belong to the current start element, so they must be read before the
            // inner loop moves the reader on.
            const QString ref = x.attributes().value(QLatin1String("r")).toString();
            const QString type = x.attributes().value(QLatin1String("t")).toString();
            QString v;
            // Stops at the end tag of this cell; the atEnd() test keeps a truncated document from
            // looping forever.
            while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("v"))
                    v = x.readElementText();
            }
            // A cell that is not a shared string keeps its raw value behind a "#", so a number 7
            // would come back as "#7". The workbook test looks for that mark to find cells not
            // written as text.
            cellules.insert(ref,
                            type == QLatin1String("s") ? partages.value(v.toInt()) : QStringLiteral("#") + v);
        }
    }
    // Number format 49 is the built-in text format of spreadsheets, "@". Without it, a code such
    // as 0007 could lose its zeros when someone edits the cell.
    formatTexte = lit("xl/styles.xml").contains("numFmtId=\"49\"");
    zip_close(z);
    return cellules;
}

TEST_F(CarnetAttribution, TheWalkUsesTheListsTheYearHoldsAndKeepsNoOther)
{
    const Slot complet{Dupont, 10, 1, 2};
    const QList<TCarnetGrille> grilles = {
        Grille(QStringLiteral("5 TQ A"), QStringLiteral("W1"), {{Maths, -1, complet}}),
        Grille(QStringLiteral("6 TQ A"), QStringLiteral("W2"), {{Maths, -1, complet}, {Histoire, -1, complet}}),
    };
    // Looks the grid up without creating it, so the checks see the same object that the walk used.
    const auto grille = [&](int i) {
        return ecole->Grilles->GetGrille(grilles[i].ClasseCode, grilles[i].GrilleCode);
    };
    // Held by the year (the fixture's lists live in memory only): walked as held.
    TMatieresClasse *tenue = grille(1)->GetMatieresClasse();
    QStringList lignes;
    EXPECT_EQ(BuildCarnet(*ecole, *cadre, grilles, kFase, lignes), 3);
    // Comparing the pointers shows that the walk did not replace the held list; equal contents
    // alone would not prove that.
    EXPECT_EQ(grille(1)->GetMatieresClasse(), tenue);

    // Not held: read for the walk only (the database has no row of them), and
    // the year still holds nothing, so the lists the window edits are loaded
    // alone, whose save refuses a row changed elsewhere.
    ecole->Grilles->ReleaseMatieresClasse();
    // After the release the courses built in memory are gone, so a result of 0 instead of 3 proves
    // that the lists were really read again from the database.
    lignes.clear();
    EXPECT_EQ(BuildCarnet(*ecole, *cadre, grilles, kFase, lignes), 0);
    // The cache slot is inspected directly because GetMatieresClasse() would load the list and so
    // fill the very slot under test.
    for (int i = 0; i < grilles.size(); ++i)
        EXPECT_TRUE(grille(i)->Cache.Slot(TCacheGrille::MatieresClasse).IsEmpty()) << i;
}

// Compares the workbook with the text lines built from the same grid, then checks by hand the
// cells where the two layouts differ.
TEST_F(CarnetAttribution, TheWorkbookShowsTheLinesCourseCodes)
{
    const Slot complet{Dupont, 10, 1, 2};
    const QList<TCarnetGrille> grilles = {
        Grille(QStringLiteral("5 TQ A"), QStringLiteral("W1"),
               {{Maths, -1, complet},
                {GroupeLM2},
                {Anglais, 1, complet},
                {GroupeLM3},
                {Anglais, 3, {Dupont, 10, 2, 1}, {{2, {Dupont, 11, 3, 4}}}},
                {Histoire}}),
    };
    QStringList lignes;
    // Six courses give four lines: the two Langues modernes rows only group their sub-subjects and
    // produce none themselves.
    ASSERT_EQ(BuildCarnet(*ecole, *cadre, grilles, kFase, lignes), 4);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("carnet.xlsx"));
    QString erreur;
    ASSERT_TRUE(EcritClasseurCarnet(chemin, LignesExcelCarnet(*ecole, *cadre, grilles, kFase), erreur))
        << erreur.toStdString();
    bool formatTexte = false;
    const QMap<QString, QString> cellules = CellulesFeuille1(chemin, formatTexte);
    EXPECT_TRUE(formatTexte);
    const QStringList titres = TitresExcelCarnet();
    // 'A' + c runs from A to L, the twelve columns that hold a title in row 1.
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(cellules.value(QString(QChar('A' + c)) + QStringLiteral("1")), titres[c]);
    for (auto it = cellules.begin(); it != cellules.end(); ++it)
        EXPECT_FALSE(it.value().startsWith(QLatin1Char('#'))) << it.key().toStdString();
    for (int r = 0; r < lignes.size(); ++r) {
        const QStringList champs = lignes[r].split(QLatin1Char(';'));
        const QString rang = QString::number(r + 2);
        // The course code of the line, then its label, class and OBG code;
        // the line's last fields whatever the teacher's slots.
        const int n = static_cast<int>(champs.size());
        // Counting from the end avoids the varying number of teacher fields. The last part is
        // empty because of the trailing semicolon, so n - 2 is the OBG code, n - 3 the class, n -
        // 4 the label and n - 5 the course code. With one slot n is 13 and the code is part 8;
        // with two slots n is 17 and it is part 12.
        EXPECT_EQ(cellules.value(QStringLiteral("H") + rang), champs[n - 5]) << r;
        EXPECT_EQ(cellules.value(QStringLiteral("I") + rang), champs[n - 4]) << r;
        EXPECT_EQ(cellules.value(QStringLiteral("A") + rang), kFase);
        EXPECT_EQ(cellules.value(QStringLiteral("B") + rang), champs[1]) << r;
    }
    // The later slot of a teacher stands in its columns.
    EXPECT_EQ(cellules.value(QStringLiteral("E4")), QString());
    // Row 4 is the third-language course. Its main slot has function 10, status 2 and 1 hour, its
    // second slot function 11, status 3 and 4 hours. The sheet shows the second: D, 4 and an empty
    // function code, so F10 is overwritten even by an empty value.
    EXPECT_EQ(cellules.value(QStringLiteral("G4")), QStringLiteral("D"));
    EXPECT_EQ(cellules.value(QStringLiteral("L4")), QStringLiteral("4"));
    EXPECT_EQ(cellules.value(QStringLiteral("H3")), QStringLiteral("0007"));
    EXPECT_EQ(cellules.value(QStringLiteral("H4")), QStringLiteral("0088"));
    // The four lines occupy rows 2 to 5, so the sheet must end there.
    EXPECT_FALSE(cellules.contains(QStringLiteral("A6")));
}

TEST_F(CarnetAttribution, TheExportOpensTheWorkbookOrShowsWhereItIs)
{
    const QList<TCarnetGrille> grilles = {
        Grille(QStringLiteral("5 TQ A"), QStringLiteral("E1"), {{Maths, -1, {Dupont, 10, 1, 2}}})};
    // The first pass lets the opener succeed, the second makes it refuse; the export itself has to
    // report success in both.
    for (const bool ouvre : {true, false}) {
        SCOPED_TRACE(ouvre);
        QStringList ouverts;
        // The replacement opener records the path instead of starting a program. It captures
        // variables of this pass by reference, so it is removed again below before they go out of
        // scope.
        SetOuvreurCarnet([&](const QString &c) {
            ouverts << c;
            return ouvre;
        });
        // An answer is scripted only for the pass in which a message box is expected, and the
        // count of boxes shown is compared afterwards.
        ScriptedMessageResponder boites;
        if (!ouvre)
            boites.Script(MessageAnswer::Ok);
        QString chemin, erreur;
        ASSERT_TRUE(ExporteCarnetExcel(*ecole, *cadre, grilles, kFase, chemin, erreur))
            << erreur.toStdString();
        SetOuvreurCarnet({});
        // Exactly one attempt to open, with the same path that the export returned.
        EXPECT_EQ(ouverts, QStringList{chemin});
        EXPECT_TRUE(QFile::exists(chemin));
        // The workbook contains staff data, so the exported file must not be readable by the group
        // or by others.
        EXPECT_FALSE(
            QFile::permissions(chemin).testAnyFlags(QFileDevice::ReadOther | QFileDevice::ReadGroup));
        // This has to be an ASSERT: the next check reads the first box and would go out of range
        // if none had been shown.
        ASSERT_EQ(boites.Shown().size(), ouvre ? 0 : 1);
        if (!ouvre)
            EXPECT_TRUE(boites.Shown()[0].text.contains(QDir::toNativeSeparators(chemin)));
    }
}

// Grids whose class subjects are rows of the database, some held by the year
// and some not, one listed twice and one unknown: the same lines and findings,
// in tree order, however many the year already holds.
TEST_F(CarnetAttribution, SeveralGridsReadFromTheDatabaseGiveTheSameBookWhateverTheYearHolds)
{
    ExecSql(QStringLiteral("INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, TYPE_SOUSMATIERE, "
                           "FLG_FONDAMENTAL, CODE_OFFICIEL) VALUES (980001, 'Mathématiques', '0', '0', 0, 1234)"));
    ExecSql(QStringLiteral("INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, TYPE_SOUSMATIERE, "
                           "FLG_FONDAMENTAL, CODE_OFFICIEL) VALUES (980002, 'Histoire', '0', '0', 0, 0)"));
    ExecSql(QStringLiteral("INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM, MATRICULE) "
                           "VALUES (980101, 'DUPONT', 'Anne', '123')"));
    ExecSql(QStringLiteral("INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM, MATRICULE) "
                           "VALUES (980102, 'MARTIN', 'Paul', '')"));
    int id = 980200;
    // teacher 0 for none; group mode puts the two teachers in slots 1 and 2.
    const auto rang = [&](const QString &classe, const QString &grille, int pos, int matiere, int prof,
                          bool groupe) {
        const QString p = [](int v) { return v ? QString::number(v) : QStringLiteral("NULL"); }(prof);
        // Every row carries the same assignment values: main teacher function 10, status 1, 2
        // hours; slot 1 function 10, status 3, 1 hour; slot 2 function 11, status 2, 4 hours. Only
        // the teacher columns vary, being NULL where unused, so the expected lines also show that
        // a slot without a teacher adds nothing. Each arg() call fills the lowest remaining
        // markers, so the chain must follow the order %1 to %10.
        ExecSql(QStringLiteral(
                    "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, PROFID, TYPE_MATIERE, SEUIL, "
                    "TYPE_DIVISION, POS, FLG_FORMATION_COMMUNE, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
                    "FONCTION_ID, TYPE_STATUT_PROF, NB_HEURE_PROF, FLG_GROUPE_PROF, PROFID1, FONCTION_ID1, "
                    "TYPE_STATUT_PROF1, HEURE_PROF1, PROFID2, FONCTION_ID2, TYPE_STATUT_PROF2, HEURE_PROF2) "
                    "VALUES (%1, %2, %3, '0', 10, 0, %4, 0, '%5', '%6', %7, 10, 1, 2, %8, %9, 10, 3, 1, %10, "
                    "11, 2, 4)")
                    .arg(++id)
                    .arg(matiere)
                    .arg(groupe ? QStringLiteral("NULL") : p)
                    .arg(pos)
                    .arg(classe, grille)
                    .arg(school.year)
                    .arg(groupe ? 1 : 0)
                    .arg(groupe ? QStringLiteral("980101") : QStringLiteral("NULL"),
                         groupe ? QStringLiteral("980102") : QStringLiteral("NULL")));
    };
    const QString a = QStringLiteral("5 TQ A"), b = QStringLiteral("6 TQ B"), c = QStringLiteral("7 TQ C");
    rang(a, QStringLiteral("K1"), 1, 980001, 980101, false);
    rang(b, QStringLiteral("K2"), 2, 980002, 0, false); // after the maths row by its place
    rang(b, QStringLiteral("K2"), 1, 980001, 980102, false);
    rang(a, QStringLiteral("K3"), 1, 980001, 0, true);
    rang(c, QStringLiteral("K4"), 1, 980002, 980101, false);

    // K2 stands at places 1 and 5 and must give its lines and findings twice. ABSENTE at place 4
    // becomes a known grid below but has no rows, so it contributes nothing.
    const QList<TCarnetGrille> grilles = {
        {a, QStringLiteral("K1"), QStringLiteral("4321")}, {b, QStringLiteral("K2"), QString()},
        {a, QStringLiteral("K3"), QStringLiteral("4321")}, {c, QStringLiteral("K4"), QStringLiteral("5555")},
        {c, QStringLiteral("ABSENTE"), QStringLiteral("1")}, {b, QStringLiteral("K2"), QString()},
    };
    // A year opened after the rows were written knows their subjects and teachers.
    ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                     std::nullopt, false);
    for (const TCarnetGrille &g : grilles)
        ecole->Grilles->GetOrCreateGrille(g.ClasseCode, g.GrilleCode);

    // MARTIN has no teacher number and K2 no OBG code, hence the two empty fields in this line.
    const QString k2 = QStringLiteral("9999;MARTIN;Paul;;") + kF10 + QStringLiteral("T;2;1234;Mathématiques "
                                                                                      "officielles;6 TQ B;;");
    const QString sansCours = QStringLiteral("9999;;;;;;;;;;;;");
    // Eight lines in the order of the grid list: one for K1, two for K2, two for K3 with its two
    // slots, one for K4, and the two of K2 again.
    const QStringList lignesAttendues = {
        kDupont + kF10 + QStringLiteral("T;2;1234;Mathématiques officielles;5 TQ A;4321;"),
        k2,
        sansCours,
        kDupont + kF10 + QStringLiteral("D;1;1234;Mathématiques officielles;5 TQ A;4321;"),
        QStringLiteral("9999;MARTIN;Paul;;;Fonction sans code;TP;4;1234;Mathématiques officielles;5 TQ A;4321;"),
        kDupont + kF10 + QStringLiteral("T;2;;;;;"),
        k2,
        sansCours,
    };
    const QStringList constatsK2 = {QStringLiteral("6 TQ B|K2| |Mathématiques|MARTIN Paul|Matricule du "
                                                   "professeur non défini"),
                                    QStringLiteral("6 TQ B|K2| |Histoire||Code cours non défini")};
    // K1 is complete and adds nothing. K3 adds two findings for slot 2, K4 one, and K2 its pair at
    // both places, seven in all.
    QStringList constatsAttendus = constatsK2;
    constatsAttendus << QStringLiteral("5 TQ A|K3|4321|Mathématiques|MARTIN Paul|Matricule du professeur non "
                                       "défini")
                     << QStringLiteral("5 TQ A|K3|4321|Mathématiques|MARTIN Paul|Code Fonction non défini")
                     << QStringLiteral("7 TQ C|K4|5555|Histoire||Code cours non défini")
                     << constatsK2;

    const struct
    {
        const char *nom;
        QList<int> tenues; // places in grilles of the grids the year holds before the walk
    } cas[] = {
        {"none held: one reading for the walk", {}},
        {"every other grid held", {0, 2}},
        {"the twice-listed grid held", {1}},
        {"every grid held", {0, 1, 2, 3}},
    };
    for (const auto &k : cas) {
        SCOPED_TRACE(k.nom);
        // Every case starts from a year that holds no list; otherwise those loaded for the
        // previous case would still count as held.
        ecole->Grilles->ReleaseMatieresClasse();
        // Called only for its effect: asking for the list loads it from the database and makes the
        // year hold it.
        for (int t : k.tenues)
            ecole->Grilles->GetGrille(grilles[t].ClasseCode, grilles[t].GrilleCode)->GetMatieresClasse();

        QStringList lignes;
        EXPECT_EQ(BuildCarnet(*ecole, *cadre, grilles, kFase, lignes), lignesAttendues.size());
        EXPECT_EQ(lignes, lignesAttendues);
        QList<TCarnetConstat> constats;
        EXPECT_EQ(CheckCarnet(*ecole, *cadre, grilles, kFase, constats), constatsAttendus.size());
        QStringList vus;
        for (const TCarnetConstat &f : constats)
            vus << Texte(f);
        EXPECT_EQ(vus, constatsAttendus);
        // Only the grids held before the walk are held after it.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ecole->Grilles->GetGrille(grilles[i].ClasseCode, grilles[i].GrilleCode)
                          ->Cache.Slot(TCacheGrille::MatieresClasse)
                          .IsEmpty(),
                      !k.tenues.contains(i))
                << i;
    }
}

} // namespace
