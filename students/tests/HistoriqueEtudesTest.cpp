/*
 * Checks how a pupil's study rows become the lines of a history list, and the rules for entering,
 * changing and deleting those lines. The tests are driven by tables: each builds tEtudeEleve rows
 * in memory, passes them to one function and compares the text, colour or message that comes back.
 * Ligne gives the common starting row, which a case then alters, and Forme flattens grouped lines
 * into one string, so that a wrong grouping is readable in the failure output. No state passes
 * from one test to another.
 */
#include "students/HistoriqueEtudes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TDateTime Jour(int annee, int mois, int jour)
{
    return TDateTime::EncodeDate(annee, mois, jour);
}

// The row carries a class, a year and an entry on 1 September of that year. Level, teaching type,
// result and exit date keep the defaults of tEtudeEleve, and cases such as "result 0" or "exit:
// none" depend on those defaults giving an empty text.
tEtudeEleve Ligne(int id, int annee)
{
    tEtudeEleve e;
    e.ETUDE_ID = id;
    e.ANNEE_SCOLAIRE = annee;
    e.CLASSE_CODE = QStringLiteral("1G");
    e.INSCRIPTION_DATE = Jour(annee, 9, 1);
    return e;
}

// "year:top[child,child];..." of the grouped lines, by ETUDE_ID.
QString Forme(const QList<TLigneHistorique> &lignes)
{
    QStringList hauts;
    for (const TLigneHistorique &h : lignes) {
        QStringList enfants;
        for (const TLigneHistorique &e : h.Enfants) {
            // A child leaves its year blank because the line above already shows it. Checking this
            // inside the helper applies it to each grouping case, whose expected strings could not
            // show it.
            EXPECT_TRUE(e.Textes[kColAnneeScolaire].isEmpty()) << "child " << e.Etude.ETUDE_ID;
            // Grouping is one level deep: a child that had children of its own would otherwise
            // vanish unnoticed from the string.
            EXPECT_TRUE(e.Enfants.isEmpty());
            enfants << QString::number(e.Etude.ETUDE_ID);
        }
        // The year is taken from the displayed text, not from the row, so "2024-2025:3[2,1]"
        // checks the label of school year 2024 as well as the order of the rows.
        hauts << h.Textes[kColAnneeScolaire] + QLatin1Char(':') + QString::number(h.Etude.ETUDE_ID) +
                     QLatin1Char('[') + enfants.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return hauts.join(QLatin1Char(';'));
}

} // namespace

// The row loaded last for a year becomes the top line, and the earlier ones hang below it from
// latest to earliest. With rows 1, 2, 3 of 2024, row 3 is on top, then 2, then 1. In these cases
// the years appear both newest first and in order of first appearance, so the two rules are not
// told apart here.
TEST(HistoriqueEtudes, RowsAreGroupedByYearUnderTheYearsLastRow)
{
    struct Cas
    {
        const char *nom;
        QList<std::pair<int, int>> rows; // (ETUDE_ID, year) in loaded order
        const char *attendu;
    };
    const Cas cas[] = {
        {"none", {}, ""},
        {"one row", {{1, 2024}}, "2024-2025:1[]"},
        {"three rows of a year: last on top, the others reversed",
         {{1, 2024}, {2, 2024}, {3, 2024}},
         "2024-2025:3[2,1]"},
        {"two years", {{5, 2024}, {4, 2024}, {3, 2023}}, "2024-2025:4[5];2023-2024:3[]"},
        {"a year split by another appears once",
         {{1, 2024}, {2, 2022}, {3, 2024}},
         "2024-2025:3[1];2022-2023:2[]"},
    };
    for (const Cas &c : cas) {
        QList<tEtudeEleve> rows;
        for (auto [id, annee] : c.rows)
            rows << Ligne(id, annee);
        EXPECT_EQ(Forme(GroupeHistorique(rows)), QString::fromUtf8(c.attendu)) << c.nom;
    }
}

// Each case looks at a single column, so a failure points at one rule. The top or child flag
// matters for the school year and for the exit date; the remaining cases use a top line.
TEST(HistoriqueEtudes, ColumnTexts)
{
    struct Cas
    {
        const char *nom;
        std::function<void(tEtudeEleve &)> prepare;
        bool haute;
        // Index into the list of texts that TextesLigneHistorique returns for the line.
        int colonne;
        QString attendu;
    };
    const auto rien = [](tEtudeEleve &) {};
    const Cas cas[] = {
        {"year on a top line", rien, true, kColAnneeScolaire, QStringLiteral("2024-2025")},
        {"no year on a child line", rien, false, kColAnneeScolaire, QString()},
        {"level and teaching type",
         [](tEtudeEleve &e) {
             // Level and teaching type are joined by a space: 3 and 1 give "3e G". When one part
             // is missing the space goes too, as the "no level" case shows with a bare "P".
             e.NIVEAU = 3;
             e.TYPE_ENSEIGNEMENT = 1;
         },
         true, kColAnneeEtude, QStringLiteral("3e G")},
        {"last level and type",
         [](tEtudeEleve &e) {
             e.NIVEAU = 10;
             e.TYPE_ENSEIGNEMENT = 11;
         },
         true, kColAnneeEtude, QStringLiteral("10e primaire")},
        {"first level, type 9",
         [](tEtudeEleve &e) {
             // Level 1 has its own ending, "1re", where the others tested take "e".
             e.NIVEAU = 1;
             e.TYPE_ENSEIGNEMENT = 9;
         },
         true, kColAnneeEtude, QStringLiteral("1re Diff. Compl.")},
        {"no level", [](tEtudeEleve &e) { e.TYPE_ENSEIGNEMENT = 2; }, true, kColAnneeEtude,
         QStringLiteral("P")},
        {"unknown level and type",
         [](tEtudeEleve &e) {
             // One above the last known level and the last known type. Unknown codes must give an
             // empty text, with no lone separator left over.
             e.NIVEAU = 11;
             e.TYPE_ENSEIGNEMENT = 12;
         },
         true, kColAnneeEtude, QString()},
        {"DASPA",
         [](tEtudeEleve &e) {
             // The class code wins over the level: without that precedence, level 1 would bring
             // "1re" into the text.
             e.CLASSE_CODE = QStringLiteral("DASPA");
             e.NIVEAU = 1;
         },
         true, kColAnneeEtude, QStringLiteral("DASPA")},
        {"FORME 3", [](tEtudeEleve &e) { e.CLASSE_CODE = QStringLiteral("FORME 3"); }, true, kColAnneeEtude,
         QStringLiteral("Forme 3")},
        {"C3D TQ", [](tEtudeEleve &e) { e.CLASSE_CODE = QStringLiteral("1 D3 3C TQ"); }, true, kColAnneeEtude,
         QStringLiteral("C3D")},
        {"C3D P", [](tEtudeEleve &e) { e.CLASSE_CODE = QStringLiteral("1 D3 3C P"); }, true, kColAnneeEtude,
         QStringLiteral("C3D")},
        {"C3D R", [](tEtudeEleve &e) { e.CLASSE_CODE = QStringLiteral("R D3 3 C P"); }, true, kColAnneeEtude,
         QStringLiteral("C3D")},
        {"option", [](tEtudeEleve &e) { e.DESCRIPTIF = QStringLiteral("Sciences"); }, true, kColOption,
         QStringLiteral("Sciences")},
        {"class and sub-class", [](tEtudeEleve &e) { e.SOUS_CLASSE = QStringLiteral("A"); }, true, kColClasse,
         QStringLiteral("1G A")},
        {"grid", [](tEtudeEleve &e) { e.GRILLE_CODE = QStringLiteral("G1"); }, true, kColGrille,
         QStringLiteral("G1")},
        {"entry: class entry later", [](tEtudeEleve &e) { e.DATE_INS_CLASSE = Jour(2024, 11, 4); }, true,
         kColDateEntree, QStringLiteral("04/11/2024")},
        {"entry: class entry earlier", [](tEtudeEleve &e) { e.DATE_INS_CLASSE = Jour(2024, 8, 20); }, true,
         kColDateEntree, QStringLiteral("01/09/2024")},
        {"entry: no class entry", rien, true, kColDateEntree, QStringLiteral("01/09/2024")},
        {"exit: none", rien, true, kColDateSortie, QString()},
        {"exit: on a top line, even on the first day",
         [](tEtudeEleve &e) {
             // Exit equals entry here, the very condition that changes a child line, yet a top
             // line keeps its exit date. The different DATE_MAJ would reveal a mix-up.
             e.DATE_SORTIE = e.INSCRIPTION_DATE;
             e.DATE_MAJ = Jour(2024, 10, 2);
         },
         true, kColDateSortie, QStringLiteral("01/09/2024")},
        {"exit: on a child line on its first day, the last change",
         [](tEtudeEleve &e) {
             // A child line left on its day of entry shows the date of the last change instead.
             // The 09:05 added to that date must not appear, since this column holds a day without
             // a time.
             e.DATE_SORTIE = e.INSCRIPTION_DATE;
             e.DATE_MAJ = Jour(2024, 10, 2) + TDateTime::EncodeTime(9, 5, 0).Value();
         },
         false, kColDateSortie, QStringLiteral("02/10/2024")},
        {"exit: on a child line another day",
         [](tEtudeEleve &e) {
             // Once exit and entry differ, a child line shows its true exit date and DATE_MAJ
             // plays no part.
             e.DATE_SORTIE = Jour(2025, 1, 31);
             e.DATE_MAJ = Jour(2024, 10, 2);
         },
         false, kColDateSortie, QStringLiteral("31/01/2025")},
        {"result 1", [](tEtudeEleve &e) { e.TYPE_RESULTAT = 1; }, true, kColResultat, QStringLiteral("AOA")},
        {"result 24", [](tEtudeEleve &e) { e.TYPE_RESULTAT = 24; }, true, kColResultat,
         QStringLiteral("ARéo")},
        {"result 30", [](tEtudeEleve &e) { e.TYPE_RESULTAT = 30; }, true, kColResultat,
         QStringLiteral("Eprv")},
        {"result 0", rien, true, kColResultat, QString()},
        {"result 31", [](tEtudeEleve &e) { e.TYPE_RESULTAT = 31; }, true, kColResultat, QString()},
        {"history flag", [](tEtudeEleve &e) { e.FLG_HISTORIQUE = 1; }, true, kColHistorique,
         QStringLiteral("1")},
        {"no history flag", rien, true, kColHistorique, QString()},
        {"last change with its time",
         [](tEtudeEleve &e) { e.DATE_MAJ = Jour(2024, 10, 2) + TDateTime::EncodeTime(14, 3, 27).Value(); },
         true, kColDateModification, QStringLiteral("02/10/2024 14:03:27")},
    };
    for (const Cas &c : cas) {
        // A fresh row for each case keeps one case's changes out of the next.
        tEtudeEleve e = Ligne(1, 2024);
        c.prepare(e);
        EXPECT_EQ(TextesLigneHistorique(e, c.haute)[c.colonne], c.attendu) << c.nom;
    }
}

// The mark belongs to the row itself. The integrated row is loaded last and so ends on top, and
// its child, which has no integration date, must not inherit the mark.
TEST(HistoriqueEtudes, IntegratedRowsAreMarked)
{
    tEtudeEleve integre = Ligne(1, 2024);
    integre.DATE_INTEGRATION = Jour(2024, 12, 1);
    const QList<TLigneHistorique> lignes = GroupeHistorique({Ligne(2, 2024), integre});
    // ASSERT stops the test here, because the next lines index the list and would read past its
    // end if it were empty.
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_TRUE(lignes[0].Integree);
    ASSERT_EQ(lignes[0].Enfants.size(), 1);
    EXPECT_FALSE(lignes[0].Enfants[0].Integree);
}

// The colour is looked up by label, with outer spaces ignored but case respected: " Eprv " is
// found and "eprv" is not.
TEST(HistoriqueEtudes, ResultColours)
{
    const QColor vert(0x00, 0x80, 0x00), orange(0xFF, 0x80, 0x00), rouge(0xFF, 0x00, 0x00),
        gris(0x80, 0x80, 0x80);
    struct Cas
    {
        QString texte;
        bool connu;
        QColor couleur;
    };
    const Cas cas[] = {
        // Code 23 is orange and code 30 grey: the lowest code decides.
        {QStringLiteral("Eprv"), true, orange},
        {QStringLiteral(" Eprv "), true, orange},
        {QStringLiteral("ARéo"), true, rouge},
        {QStringLiteral("Der.5e"), true, rouge},
        {QStringLiteral("AJO"), true, gris},
        {QStringLiteral("AOA"), true, vert},
        {QStringLiteral("A.I.E.S."), true, orange},
        {QStringLiteral("Rap. compét."), true, rouge},
        {QStringLiteral("eprv"), false, QColor()},
        {QStringLiteral("Inconnu"), false, QColor()},
        {QString(), false, QColor()},
    };
    for (const Cas &c : cas) {
        QColor couleur;
        EXPECT_EQ(CouleurResultat(c.texte, couleur), c.connu) << c.texte.toStdString();
        // For an unknown label the false return is the whole answer, and the colour passed in is
        // not examined.
        if (c.connu)
            EXPECT_EQ(couleur, c.couleur) << c.texte.toStdString();
    }
    // Every label has its colour.
    for (int code = 1; code <= 30; ++code) {
        // Codes 1 to 30 go through LibelleResultat and back through the colour lookup, so a label
        // changed in one place and not in the other fails here.
        QColor couleur;
        EXPECT_TRUE(CouleurResultat(LibelleResultat(code), couleur)) << code;
    }
}

TEST(HistoriqueEtudes, YearOfAYearSpentElsewhere)
{
    struct Cas
    {
        QString texte;
        int annee; // 0: refused
    };
    // Four characters are not enough: "2,02" and "20,1" have that length and are refused.
    // Full-width digits are refused too, although Unicode counts them as decimal digits. Outer
    // spaces are accepted.
    const Cas cas[] = {
        {QStringLiteral("2019"), 2019},
        {QStringLiteral(" 2019 "), 2019},
        {QStringLiteral("2,02"), 0},
        {QStringLiteral("20,1"), 0},
        {QStringLiteral("201"), 0},
        {QStringLiteral("20190"), 0},
        {QString(), 0},
        {QStringLiteral("２０１９"), 0},
    };
    for (const Cas &c : cas) {
        // The marker -1 shows whether the function wrote to its output: a refused text must leave
        // the caller's year alone. The 0 in the table means only that a refusal is expected.
        int annee = -1;
        const QString message = VerifieAnneeHistorique(c.texte, annee);
        if (c.annee) {
            EXPECT_TRUE(message.isEmpty()) << c.texte.toStdString();
            EXPECT_EQ(annee, c.annee) << c.texte.toStdString();
        } else {
            EXPECT_EQ(
                message,
                QStringLiteral("L'année scolaire doit être une année de quatre chiffres (par exemple 2019)."))
                << c.texte.toStdString();
            EXPECT_EQ(annee, -1) << c.texte.toStdString();
        }
    }
}

// An empty message means that the action is allowed.
TEST(HistoriqueEtudes, RefusalsOfModifyingAndDeleting)
{
    const QString autre =
        QStringLiteral("Vous ne pouvez effacer que les lignes relatives aux études dans un autre "
                       "établissement ou une ligne contenant une date de sortie.");
    const QString ancienne =
        QStringLiteral("Vous ne pouvez effacer que les lignes relatives aux études de l'année en cours.");
    struct Cas
    {
        bool historique, sortie;
        int annee;
        QString attendu;
    };
    // Deletion asks for two things: a history flag or an exit date, and a year not before the
    // current one, 2024. A flagged row of 2023 is therefore refused for its year, an unflagged one
    // of 2024 without exit for its kind, and a row of 2025 with both passes.
    const Cas cas[] = {
        {false, false, 2024, autre},   {true, false, 2024, QString()}, {false, true, 2024, QString()},
        {true, false, 2023, ancienne}, {false, true, 2023, ancienne},  {true, true, 2025, QString()},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(RefusSuppressionHistorique(c.historique, c.sortie, c.annee, 2024), c.attendu)
            << c.historique << c.sortie << c.annee;

    const QString modif =
        QStringLiteral("Vous ne pouvez modifier que les lignes relatives aux études de l'année en cours.");
    // Modification depends on the year alone: 2023 is refused against 2024, while the current year
    // and a later one pass.
    EXPECT_EQ(RefusModificationHistorique(2023, 2024), modif);
    EXPECT_TRUE(RefusModificationHistorique(2024, 2024).isEmpty());
    EXPECT_TRUE(RefusModificationHistorique(2025, 2024).isEmpty());
}
