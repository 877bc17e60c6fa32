/*
 * Prints the sanctions planning as a landscape A4 table. ModelePlanningSanctions lays out the JSON
 * template, ConstruitPlanningSanctions binds it to a TRapportListe loaded from the on-screen grid,
 * and ImprimePlanningSanctions shows the result. The two halves meet in the width of the grid's
 * first column: converted from pixels to report units, it fixes where the column band and the tick
 * column start. The school name, the school year and the tick heading reach the page as report
 * variables, so their bracketed names in the template must stay equal to those the builder sets.
 */
#include "discipline/ui/PlanningSanctions.h"

#include "discipline/ui/Frm_GestionSanction4.h"
#include "documents/ui/TRapportListe.h"
#include "platform/report/TemplateJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTreeWidget>

namespace {

constexpr double kPlLargeurPage = 1069.2 - 72; // A4 landscape inside margins of 36
constexpr double kPlLargeurCoche = 70;

// Wrapping is off, so a data cell stays on one line; the column titles are passed through
// MakeColumnTitle afterwards. An empty alignement leaves the memo's default alignment untouched.
QJsonObject PlMemo(const QString &texte, double x, double y, double largeur, double hauteur, int taille,
                   bool gras = false, bool cadre = false, const QString &alignement = QString())
{
    TJsonMemo m(texte, x, y, largeur, hauteur);
    m.Font(taille, gras).WordWrap(false);
    if (cadre)
        m.Frame(QStringLiteral("all"), 0.5);
    if (!alignement.isEmpty())
        m.Align(alignement);
    return m;
}

} // namespace

QByteArray ModelePlanningSanctions(double largeurReference)
{
    const double ref = largeurReference;
    // The band's own width stands for every column: each cell takes its own.
    constexpr double colonne = 60;
    // The tick column starts where the one template column ends: a reference width of 100 puts the
    // column band at 100 and the tick cells at 160.
    const double coche = ref + colonne;
    // The titles wrap and deepen their row together, never cut.
    QJsonObject titreColonne = PlMemo(QStringLiteral("[COLTITLE]"), ref, 64, colonne, 16, 8, true, true);
    MakeColumnTitle(titreColonne);
    QJsonObject titreRef = PlMemo(QStringLiteral("[COLREFTITLE]"), 0, 64, ref, 16, 8, true, true);
    MakeColumnTitle(titreRef);
    QJsonObject titreCoche = PlMemo(QStringLiteral("[TypeCheck]"), coche, 64, kPlLargeurCoche, 16, 8, true,
                                    true, QStringLiteral("center"));
    MakeColumnTitle(titreCoche);
    const QJsonArray entete{PlMemo(QStringLiteral("[NomEcole]"), 0, 0, kPlLargeurPage / 2, 16, 9),
                            PlMemo(QStringLiteral("Année Scolaire [AnneeScolaire]"), kPlLargeurPage / 2, 0,
                                   kPlLargeurPage / 2, 16, 9, false, false, QStringLiteral("right")),
                            PlMemo(QStringLiteral("[NomRapport]"), 0, 24, kPlLargeurPage, 24, 13, true, false,
                                   QStringLiteral("center")),
                            titreRef,
                            titreColonne,
                            titreCoche};
    // These cells repeat the x and width of their titles above, so headings and rows stay in line
    // only if both are changed together. The third has no text: it is the box to tick.
    const QJsonArray ligne{PlMemo(QStringLiteral("[COLREF]"), 0, 0, ref, 15, 8, false, true),
                           PlMemo(QStringLiteral("[COL]"), ref, 0, colonne, 15, 8, false, true),
                           PlMemo(QString(), coche, 0, kPlLargeurCoche, 15, 8, false, true)};
    const QJsonArray pied{PlMemo(QStringLiteral("[DATE]"), 0, 4, kPlLargeurPage / 2, 14, 8),
                          PlMemo(QStringLiteral("Page [PAGE#] / [TOTALPAGES]"), kPlLargeurPage / 2, 4,
                                 kPlLargeurPage / 2, 14, 8, false, false, QStringLiteral("right"))};
    // The column band carries no views of its own. [COLTITLE] and [COL] sit in the header and data
    // bands, at the same left and width as this band.
    const QJsonArray bandes{
        JsonBand(QStringLiteral("pageHeader"), QStringLiteral("Entete"), QString(), 84, entete),
        QJsonObject{{QStringLiteral("type"), QStringLiteral("column")},
                    {QStringLiteral("name"), QStringLiteral("CrossData1")},
                    {QStringLiteral("dataset"), QStringLiteral("ColumnDataSet")},
                    {QStringLiteral("left"), ref},
                    {QStringLiteral("width"), colonne},
                    {QStringLiteral("views"), QJsonArray{}}},
        JsonBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"), QStringLiteral("MasterDataSet"),
                 15, ligne),
        JsonBand(QStringLiteral("pageFooter"), QStringLiteral("Pied"), QString(), 20, pied),
    };
    return JsonA4Template(QStringLiteral("PlanningSanctions"), QStringLiteral("Planning des sanctions"),
                          bandes, true);
}

std::unique_ptr<TRapportListe> ConstruitPlanningSanctions(QTreeWidget *arbre,
                                                          const TPlanningGestion &planning)
{
    // Without a grid the reference column falls back to 100 pixels, and the same test below skips
    // loading any columns.
    const int largeurRef = planning.Grille ? planning.Grille->columnWidth(0) : 100;
    auto rapport = std::make_unique<TRapportListe>(
        planning.Nom, ModelePlanningSanctions(RapportUnitsFromPixels(largeurRef)), arbre);
    if (planning.Grille)
        rapport->SetColumnsFromTreeGrid(planning.Grille, planning.ColonneOmise);
    // A blank variable would be read from the rows, which lack it: a space.
    const auto valeur = [](const QString &v) -> QString { return v.isEmpty() ? QStringLiteral(" ") : v; };
    rapport->SetVariable(QStringLiteral("TypeCheck"), valeur(planning.TypeCheck));
    rapport->SetVariable(QStringLiteral("NomEcole"), valeur(planning.NomEcole));
    rapport->SetVariable(QStringLiteral("AnneeScolaire"), valeur(planning.AnneeScolaire));
    return rapport;
}

void ImprimePlanningSanctions(const TPlanningGestion &planning)
{
    // Declared before the builder so that it is destroyed after it, since the builder works over
    // this tree.
    QTreeWidget arbre;
    std::unique_ptr<TRapportListe> rapport = ConstruitPlanningSanctions(&arbre, planning);
    rapport->ShowReport();
}
