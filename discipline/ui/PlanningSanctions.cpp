#include "discipline/ui/PlanningSanctions.h"

#include "discipline/ui/Frm_GestionSanction4.h"
#include "documents/ui/TRapportListe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidget>

namespace {

constexpr double kPlLargeurPage = 1069.2 - 72; // A4 landscape inside margins of 36
constexpr double kPlLargeurCoche = 70;

QJsonObject PlMemo(const QString &texte, double x, double y, double largeur, double hauteur, int taille,
                   bool gras = false, bool cadre = false, const QString &alignement = QString())
{
    QJsonObject m{{QStringLiteral("type"), QStringLiteral("memo")},
                  {QStringLiteral("x"), x},
                  {QStringLiteral("y"), y},
                  {QStringLiteral("width"), largeur},
                  {QStringLiteral("height"), hauteur},
                  {QStringLiteral("text"), texte},
                  {QStringLiteral("wordWrap"), false}};
    m.insert(QStringLiteral("font"), QJsonObject{{QStringLiteral("family"), QStringLiteral("DejaVu Sans")},
                                                 {QStringLiteral("size"), taille},
                                                 {QStringLiteral("bold"), gras}});
    if (cadre)
        m.insert(QStringLiteral("frame"), QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")},
                                                      {QStringLiteral("width"), 0.5}});
    if (!alignement.isEmpty())
        m.insert(QStringLiteral("align"), alignement);
    return m;
}

} // namespace

QByteArray ModelePlanningSanctions(double largeurReference)
{
    const double ref = largeurReference;
    // The band's own width stands for every column: each cell takes its own.
    constexpr double colonne = 60;
    const double coche = ref + colonne;
    QJsonObject titreColonne = PlMemo(QStringLiteral("[COLTITLE]"), ref, 64, colonne, 16, 8, true, true);
    titreColonne.insert(QStringLiteral("fill"), QStringLiteral("#e6e6e6"));
    QJsonObject titreRef = PlMemo(QStringLiteral("[COLREFTITLE]"), 0, 64, ref, 16, 8, true, true);
    titreRef.insert(QStringLiteral("fill"), QStringLiteral("#e6e6e6"));
    QJsonObject titreCoche = PlMemo(QStringLiteral("[TypeCheck]"), coche, 64, kPlLargeurCoche, 16, 8, true,
                                    true, QStringLiteral("center"));
    titreCoche.insert(QStringLiteral("fill"), QStringLiteral("#e6e6e6"));
    const QJsonArray entete{PlMemo(QStringLiteral("[NomEcole]"), 0, 0, kPlLargeurPage / 2, 16, 9),
                            PlMemo(QStringLiteral("Année Scolaire [AnneeScolaire]"), kPlLargeurPage / 2, 0,
                                   kPlLargeurPage / 2, 16, 9, false, false, QStringLiteral("right")),
                            PlMemo(QStringLiteral("[NomRapport]"), 0, 24, kPlLargeurPage, 24, 13, true, false,
                                   QStringLiteral("center")),
                            titreRef,
                            titreColonne,
                            titreCoche};
    const QJsonArray ligne{PlMemo(QStringLiteral("[COLREF]"), 0, 0, ref, 15, 8, false, true),
                           PlMemo(QStringLiteral("[COL]"), ref, 0, colonne, 15, 8, false, true),
                           PlMemo(QString(), coche, 0, kPlLargeurCoche, 15, 8, false, true)};
    const QJsonArray pied{PlMemo(QStringLiteral("[DATE]"), 0, 4, kPlLargeurPage / 2, 14, 8),
                          PlMemo(QStringLiteral("Page [PAGE#] / [TOTALPAGES]"), kPlLargeurPage / 2, 4,
                                 kPlLargeurPage / 2, 14, 8, false, false, QStringLiteral("right"))};
    const QJsonArray bandes{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("pageHeader")},
                    {QStringLiteral("name"), QStringLiteral("Entete")},
                    {QStringLiteral("height"), 84},
                    {QStringLiteral("views"), entete}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("column")},
                    {QStringLiteral("name"), QStringLiteral("CrossData1")},
                    {QStringLiteral("dataset"), QStringLiteral("ColumnDataSet")},
                    {QStringLiteral("left"), ref},
                    {QStringLiteral("width"), colonne},
                    {QStringLiteral("views"), QJsonArray{}}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("masterData")},
                    {QStringLiteral("name"), QStringLiteral("MasterData1")},
                    {QStringLiteral("dataset"), QStringLiteral("MasterDataSet")},
                    {QStringLiteral("height"), 15},
                    {QStringLiteral("views"), ligne}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("pageFooter")},
                    {QStringLiteral("name"), QStringLiteral("Pied")},
                    {QStringLiteral("height"), 20},
                    {QStringLiteral("views"), pied}},
    };
    const QJsonObject page{{QStringLiteral("paper"), QStringLiteral("A4")},
                           {QStringLiteral("orientation"), QStringLiteral("landscape")},
                           {QStringLiteral("margins"), 36},
                           {QStringLiteral("bands"), bandes}};
    const QJsonObject modele{{QStringLiteral("name"), QStringLiteral("PlanningSanctions")},
                             {QStringLiteral("title"), QStringLiteral("Planning des sanctions")},
                             {QStringLiteral("pages"), QJsonArray{page}}};
    return QJsonDocument(modele).toJson(QJsonDocument::Compact);
}

std::unique_ptr<TRapportListe> ConstruitPlanningSanctions(QTreeWidget *arbre,
                                                          const TPlanningGestion &planning)
{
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
    QTreeWidget arbre;
    std::unique_ptr<TRapportListe> rapport = ConstruitPlanningSanctions(&arbre, planning);
    rapport->ShowReport();
}
