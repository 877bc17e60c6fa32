/*
 * Shows, edits and prints a pupil's numbered visa evaluations: letters on a scale, given per
 * criterion by the pupil, the school and the company, with criteria grouped in families. The
 * window works in two modes, the office's and a teacher's own, chosen by the teacher id handed to
 * Init, which must run before FormShow. Selecting a pupil or an evaluation number leads to
 * RefreshEleve, which rebuilds grids, charts and internship lists from the stored sheet. An edit
 * travels from the delegate or the event filter through ChoisitLettre or EffaceCellule to
 * StoreCell, which saves at once; a refused save goes to Relit, which puts the stored state back
 * on screen. Printing builds JSON templates, then hands the report engine named values and chart
 * pictures for the pupils that have a sheet.
 */
#include "internships/ui/Frm_VisaEmploi.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/ui/LargeurColonne.h"
#include "documents/ui/TRapport.h"
#include "internships/Class_Stages.h"
#include "internships/VisaEvaluations.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The two tags tell DockModuleForm which variant of the form is wanted: DockeVisaEmploi passes the
// teacher's tag when the main window has a teacher id above 0, the office's otherwise.
constexpr int kTagVisaBureau = 0;
constexpr int kTagVisaProfesseur = 1;
// Width of the label column. The constructor derives a main grid's fixed width from it: 248 + 3 *
// 60 + 6 = 434 pixels, so a change here moves the charts beside the grids as well.
constexpr int kVisaLargeurLibelle = 248;
constexpr int kVisaLargeurProf = 97;
// Equal to the 612 by 144 box that the templates give their chart pictures, so the image keeps the
// box's proportions. Change both together.
const QSize kVisaTailleImage(612, 144);

const QString &VisaSansEleve()
{
    static const QString t = QStringLiteral("Veuillez sélectionner un élève.");
    return t;
}

const QString &VisaRien()
{
    static const QString t = QStringLiteral("Aucune information à imprimer");
    return t;
}

// School, pupil, company: the series' names and colours.
struct TVisaSerie
{
    // UTF-8 bytes, hence the fromUtf8 where the bar sets are named; fromLatin1 would spoil the
    // accents.
    const char *nom;
    QColor couleur;
};
// The order is a contract: ValeursGraphique writes the school's values to bar set 0, the pupil's
// to 1 and the company's to 2, and the legend pairs its captions with these colours by index.
const std::array<TVisaSerie, 3> &VisaSeries()
{
    static const std::array<TVisaSerie, 3> s{{{"Évaluation école", QColor(0x44, 0x72, 0xC4)},
                                              {"Auto évaluation", QColor(0x70, 0xAD, 0x47)},
                                              {"Évaluation entreprise", QColor(0xFF, 0xC0, 0x00)}}};
    return s;
}

// A drop-down of the scale in the editable cells; a pick is stored at once.
class TVisaDelegate : public QStyledItemDelegate
{
public:
    TVisaDelegate(TFrmVisaEmploi *form, QTableWidget *grille)
        : QStyledItemDelegate(grille), m_form(form), m_grille(grille)
    {
    }
    // The entries come from EchelleVisa in its own order; setEditorData then uses a letter's code
    // directly as the index in this list.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        combo->addItems(EchelleVisa());
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        // A text outside the scale gives a negative code, which would leave the combo without a
        // selection; it is raised to 0, the first entry.
        combo->setCurrentIndex(std::max(0, CodeVisa(index.data().toString())));
    }
    // The model argument is ignored on purpose of the flow: the letter goes through the form's
    // ChoisitLettre, which sets the cell and stores it. Writing to the model here would change the
    // display without saving anything.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const QString lettre = static_cast<QComboBox *>(editor)->currentText();
        // Codes are compared rather than texts, so closing the editor on the same value causes no
        // save.
        if (CodeVisa(lettre) == CodeVisa(index.data().toString()))
            return;
        m_form->ChoisitLettre(m_grille, index.row(), index.column(), lettre);
    }

private:
    TFrmVisaEmploi *m_form;
    QTableWidget *m_grille;
};

// Builds one family's table, a row per criterion. A main grid gets its three letter columns here;
// a teachers' grid starts with the label column alone and receives its others from AddProfColumn.
QTableWidget *VisaNouvelleGrille(QWidget *parent, int famille, bool prof)
{
    const QList<int> criteres = CriteresFamilleVisa(famille);
    // The grid's row r is the r-th entry of CriteresFamilleVisa(famille), a relation that loading
    // and storing both use to get from a row to a criterion number.
    auto *g = new QTableWidget(int(criteres.size()), prof ? 1 : 4, parent);
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->setColumnWidth(0, kVisaLargeurLibelle);
    QStringList titres{LibelleFamilleVisa(famille)};
    if (!prof)
        titres << QStringLiteral("Élève") << QStringLiteral("École") << QStringLiteral("Stage");
    g->setHorizontalHeaderLabels(titres);
    for (int c = 1; c < g->columnCount(); ++c)
        g->setColumnWidth(c, 60);
    for (int r = 0; r < criteres.size(); ++r) {
        // Criterion numbers start at 1 while the CriteresVisa table is indexed from 0, hence the -
        // 1: criterion 1 is entry 0.
        auto *libelle = new QTableWidgetItem(CriteresVisa()[criteres[r] - 1].Libelle);
        // Enabled but neither selectable nor editable, so the label can't be picked or opened by
        // the delegate.
        libelle->setFlags(Qt::ItemIsEnabled);
        g->setItem(r, 0, libelle);
    }
    // The height is fixed to show the rows without scrolling: five criteria would give the header
    // plus 24 * 5 + 4 = 124 pixels. The 24 must match the row height set just below.
    g->setFixedHeight(g->horizontalHeader()->height() + 24 * int(criteres.size()) + 4);
    for (int r = 0; r < criteres.size(); ++r)
        g->setRowHeight(r, 24);
    return g;
}

// Builds a family's bar chart with no parent. A chart given to a QChartView belongs to that view;
// the three used for printing stay with the form, which deletes them.
QChart *VisaNouveauGraphique(int famille)
{
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    auto *serie = new QBarSeries;
    const QList<int> criteres = CriteresFamilleVisa(famille);
    for (const TVisaSerie &s : VisaSeries()) {
        auto *barres = new QBarSet(QString::fromUtf8(s.nom));
        barres->setColor(s.couleur);
        barres->setBorderColor(s.couleur);
        // One zero per criterion is put in now because ValeursGraphique replaces values by index
        // and never appends; a shorter set would have no slot to replace.
        for (int i = 0; i < criteres.size(); ++i)
            *barres << 0;
        serie->append(barres);
    }
    chart->addSeries(serie);
    auto *x = new QBarCategoryAxis;
    for (int k : criteres)
        x->append(CriteresVisa()[k - 1].LibelleCourt);
    QFont petite = x->labelsFont();
    petite.setPixelSize(9);
    x->setLabelsFont(petite);
    // The axis must be in the chart, and the series too, before attachAxis can tie them together;
    // the same order is kept for the vertical axis.
    chart->addAxis(x, Qt::AlignBottom);
    serie->attachAxis(x);
    // The letters stand at their codes; 0 and 6 have none.
    auto *y = new QCategoryAxis;
    y->setMin(0);
    y->setMax(6);
    y->setStartValue(0);
    // Labels sit on the value itself instead of the middle of the interval, so the label appended
    // with end value 4 stands level with the top of a bar of code 4.
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const char *lettres[] = {"I  ", "F ", "S ", "B ", "E "};
    for (int code = 1; code <= 5; ++code)
        y->append(QString::fromLatin1(lettres[code - 1]), code);
    y->setLabelsFont(petite);
    chart->addAxis(y, Qt::AlignLeft);
    serie->attachAxis(y);
    return chart;
}

// Gives null for a null chart, for a chart without series (value(0) yields null on an empty list)
// and for a first series that isn't a bar series.
QBarSeries *VisaSerieDe(QChart *chart)
{
    return chart ? qobject_cast<QBarSeries *>(chart->series().value(0)) : nullptr;
}

// A chart in no view drawn at the picture's size in a scene of its own.
QImage VisaImage(QChart *chart)
{
    QImage image(kVisaTailleImage, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QGraphicsScene scene;
    // The chart has no view to lay it out, so it takes its size from here before being rendered.
    chart->resize(kVisaTailleImage);
    scene.addItem(chart);
    {
        // The inner block ends the painter before the image is returned; an image should not be
        // handed on while a painter is still active on it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(kVisaTailleImage)), chart->sceneBoundingRect());
    }
    // A scene deletes the items it still holds when it is destroyed. Taking the chart out gives it
    // back to the form, which uses it again for the next pupil.
    scene.removeItem(chart);
    return image;
}

// --- templates -----------------------------------------------------------------

QJsonObject VisaPolice(double taille, bool gras)
{
    return {{QStringLiteral("family"), QStringLiteral("DejaVu Sans")},
            {QStringLiteral("size"), taille},
            {QStringLiteral("bold"), gras}};
}

// Describes one text box of a template. The text may hold [Name] placeholders, and the box's own
// name matters too, since VisaCrochet picks the boxes to colour or hide by it.
QJsonObject VisaTexte(const QString &nom, double x, double y, double l, double h, const QString &texte,
                      double taille = 9, bool gras = false, const char *align = "left", bool cadre = false,
                      const char *fond = nullptr)
{
    QJsonObject v{{QStringLiteral("type"), QStringLiteral("memo")},
                  {QStringLiteral("name"), nom},
                  {QStringLiteral("x"), x},
                  {QStringLiteral("y"), y},
                  {QStringLiteral("width"), l},
                  {QStringLiteral("height"), h},
                  {QStringLiteral("text"), texte},
                  {QStringLiteral("font"), VisaPolice(taille, gras)},
                  {QStringLiteral("align"), QString::fromLatin1(align)},
                  {QStringLiteral("valign"), QStringLiteral("center")},
                  {QStringLiteral("wordWrap"), true}};
    // The frame and fill keys are written only when asked for; without them the view's description
    // simply has no such entry.
    if (cadre)
        v[QStringLiteral("frame")] = QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")}};
    if (fond)
        v[QStringLiteral("fill")] = QString::fromLatin1(fond);
    return v;
}

// The name has to be "Chart" followed by the family's number from 1, the number under which
// Imprime adds the picture to the report.
QJsonObject VisaPicture(const QString &nom, double x, double y, double l, double h)
{
    return {{QStringLiteral("type"), QStringLiteral("picture")},
            {QStringLiteral("name"), nom},
            {QStringLiteral("x"), x},
            {QStringLiteral("y"), y},
            {QStringLiteral("width"), l},
            {QStringLiteral("height"), h},
            {QStringLiteral("keepAspect"), true}};
}

// Wraps the views in a one-page template with a single master data band. The caller works out
// hauteur from its last view, so adding a view at the bottom means raising it too.
QByteArray VisaModele(const QString &nom, const QString &titre, const char *papier, const char *orientation,
                      double hauteur, const QJsonArray &vues)
{
    const QJsonObject bande{{QStringLiteral("type"), QStringLiteral("masterData")},
                            {QStringLiteral("name"), QStringLiteral("MasterData1")},
                            {QStringLiteral("height"), hauteur},
                            {QStringLiteral("dataset"), QStringLiteral("MasterDataSet")},
                            {QStringLiteral("forceNewPage"), true},
                            {QStringLiteral("views"), vues}};
    const QJsonObject page{{QStringLiteral("paper"), QString::fromLatin1(papier)},
                           {QStringLiteral("orientation"), QString::fromLatin1(orientation)},
                           {QStringLiteral("margins"), 36},
                           {QStringLiteral("bands"), QJsonArray{bande}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("name"), nom},
                                     {QStringLiteral("title"), titre},
                                     {QStringLiteral("pages"), QJsonArray{page}}})
        .toJson(QJsonDocument::Compact);
}

// The periodic grid: the letters of each side, the company's column only
// for the third evaluation, each family's chart under its table.
QByteArray VisaModeleGrille()
{
    QJsonArray v;
    v << VisaTexte(QStringLiteral("NomEcole"), 0, 0, 684, 16, QStringLiteral("[NomEcole]"), 11, true)
      << VisaTexte(QStringLiteral("AdresseEcole"), 0, 16, 684, 13,
                   QStringLiteral("[AdresseEcole] - [CPEcole] [LocaliteEcole]"), 8)
      << VisaTexte(QStringLiteral("TelephoneEcole"), 0, 29, 684, 13,
                   QStringLiteral("Tél. : [TelephoneEcole]"), 8)
      << VisaTexte(QStringLiteral("Titre"), 0, 50, 684, 22,
                   QStringLiteral("Visa pour l'emploi - Grille d'évaluation périodique n° [NumEvaluation]"),
                   13, true, "center")
      << VisaTexte(QStringLiteral("Eleve"), 0, 80, 400, 16,
                   QStringLiteral("Élève : [NOMEleve] [PRENOMEleve]"), 10, true)
      << VisaTexte(QStringLiteral("Classe"), 400, 80, 284, 16, QStringLiteral("Classe : [Classe]"), 10)
      << VisaTexte(QStringLiteral("Date"), 0, 97, 684, 14,
                   QStringLiteral("Date de l'évaluation : [DateEvaluation]"));
    // From here y runs down the page as a cursor. A family of five criteria takes 16 for its
    // title, 5 * 15 = 75 for its rows and 154 for its chart, 245 in all.
    double y = 120;
    const char *cotes[] = {"ELEVE", "PROF", "STAGE"};
    const char *titres[] = {"Élève", "École", "Stage"};
    for (int f = 0; f < kNbFamillesVisa; ++f) {
        v << VisaTexte(QStringLiteral("Famille%1").arg(f + 1), 0, y, 380, 16, LibelleFamilleVisa(f), 9, true,
                       "left", true, "#D9D9D9");
        // The company's header gets a name of its own, StageTitre1 for the first family, because
        // VisaCrochet hides it by that prefix; the other two are named Titre10 and Titre11. The
        // columns start at 380, 440 and 500.
        for (int c = 0; c < 3; ++c)
            v << VisaTexte(c == 2 ? QStringLiteral("StageTitre%1").arg(f + 1)
                                  : QStringLiteral("Titre%1%2").arg(f + 1).arg(c),
                           380 + 60 * c, y, 60, 16, QString::fromUtf8(titres[c]), 9, true, "center", true,
                           "#D9D9D9");
        y += 16;
        for (int k : CriteresFamilleVisa(f)) {
            v << VisaTexte(QStringLiteral("Libelle%1").arg(k), 0, y, 380, 15, CriteresVisa()[k - 1].Libelle,
                           8, false, "left", true);
            for (int c = 0; c < 3; ++c) {
                // One string serves as the view's name and as its variable: CRIT3PROF displays
                // [CRIT3PROF]. VisaCrochet relies on this when it resolves the view's name to find
                // the letter.
                const QString nom = QStringLiteral("CRIT%1%2").arg(k).arg(QLatin1String(cotes[c]));
                v << VisaTexte(nom, 380 + 60 * c, y, 60, 15, QLatin1Char('[') + nom + QLatin1Char(']'), 9,
                               true, "center", true);
            }
            y += 15;
        }
        // The picture begins 4 below the table and is 144 high; advancing by 154 leaves 6 before
        // the next family.
        v << VisaPicture(QStringLiteral("Chart%1").arg(f + 1), 36, y + 4, 612, 144);
        y += 154;
    }
    v << VisaTexte(QStringLiteral("CommentaireTitre"), 0, y, 684, 14, QStringLiteral("Commentaire :"), 9,
                   true)
      << VisaTexte(QStringLiteral("Commentaire"), 0, y + 14, 684, 48, QStringLiteral("[Commentaire]"), 9,
                   false, "left", true);
    // The comment box ends at y + 14 + 48 = y + 62, so a band of y + 64 contains it.
    return VisaModele(QStringLiteral("DocEval3"), QStringLiteral("Grille d'évaluation périodique"), "A4",
                      "portrait", y + 64, v);
}

// One internship block of the visa; `suffixe` "" or "5".
void VisaBlocStage(QJsonArray &v, double x, double y, double l, const QString &titre, const QString &suffixe)
{
    // Adds the suffix to view names and placeholders alike: with "5", NomEntreprise becomes
    // NomEntreprise5. VisaValeursStage builds its variable names in the same way, which lets two
    // blocks live in one template without mixing their values.
    auto t = [&](const char *nom) -> QString { return QLatin1String(nom) + suffixe; };
    // An empty suffix would give the title box the bare name Bloc, so that block is called Bloc6
    // next to Bloc5.
    v << VisaTexte(QStringLiteral("Bloc") + (suffixe.isEmpty() ? QStringLiteral("6") : suffixe), x, y, l, 16,
                   titre, 10, true, "left", true, "#D9D9D9")
      << VisaTexte(t("NomEntreprise"), x, y + 18, l, 14,
                   QStringLiteral("Entreprise : [") + t("NomEntreprise") + QLatin1Char(']'))
      << VisaTexte(t("AdresseEntreprise"), x, y + 32, l, 14,
                   QLatin1Char('[') + t("AdresseEntreprise") + QStringLiteral("] [") + t("CPEntreprise") +
                       QStringLiteral("] [") + t("LocaliteEntreprise") + QLatin1Char(']'))
      << VisaTexte(t("ActiviteEntreprise"), x, y + 46, l, 14,
                   QStringLiteral("Secteur d'activité : [") + t("ActiviteEntreprise") + QLatin1Char(']'))
      << VisaTexte(t("NomMaitreStage"), x, y + 60, l, 14,
                   QStringLiteral("Maître de stage : [") + t("NomMaitreStage") + QStringLiteral("] - [") +
                       t("FonctionMaitreStage") + QLatin1Char(']'))
      << VisaTexte(t("TelMaitreStage"), x, y + 74, l, 14,
                   QStringLiteral("Tél. : [") + t("TelMaitreStage") + QStringLiteral("]   Courriel : [") +
                       t("EmailMaitreStage") + QLatin1Char(']'));
}

// The visa itself, on A4 or as the A3 booklet (identity left, charts right).
QByteArray VisaModeleVisa(bool a3)
{
    QJsonArray v;
    const double l = a3 ? 700 : 684;
    // Two level lines, Niveau7 and NiveauAutre, share the same position at height 114; VisaCrochet
    // shows one and hides the other according to the pupil's level.
    v << VisaTexte(QStringLiteral("NomEcole"), 0, 0, l, 16, QStringLiteral("[NomEcole]"), 11, true)
      << VisaTexte(QStringLiteral("AdresseEcole"), 0, 16, l, 13,
                   QStringLiteral("[AdresseEcole] - [CPEcole] [LocaliteEcole]"), 8)
      << VisaTexte(QStringLiteral("Titre"), 0, 44, l, 26,
                   QStringLiteral("Visa pour l'emploi [AnneeScolaire2]"), 16, true, "center")
      << VisaTexte(QStringLiteral("Eleve"), 0, 80, l, 18, QStringLiteral("[NOM] [PRENOM]"), 12, true,
                   "center")
      << VisaTexte(QStringLiteral("Option"), 0, 100, l, 14, QStringLiteral("Option : [Option]"), 9, false,
                   "center")
      << VisaTexte(QStringLiteral("Niveau7"), 0, 114, l, 14,
                   QStringLiteral("Septième année de qualification"), 9, true, "center")
      << VisaTexte(QStringLiteral("NiveauAutre"), 0, 114, l, 14, QStringLiteral("[Niveau]e année"), 9, false,
                   "center");
    // A block's last line ends 88 below its top, so blocks starting at 140 and 240 don't touch and
    // the second one ends at 328.
    VisaBlocStage(v, 0, 140, l, QStringLiteral("Stage de l'année"), QString());
    VisaBlocStage(v, 0, 240, l, QStringLiteral("Stage de 5e année"), QStringLiteral("5"));
    // On A3 the charts form a second column starting at the top, right of the 700 wide identity
    // part; on A4 they follow under the internship blocks from 340.
    const double x0 = a3 ? 740 : 36;
    double y = a3 ? 0 : 340;
    for (int f = 0; f < kNbFamillesVisa; ++f) {
        v << VisaTexte(QStringLiteral("Famille%1").arg(f + 1), x0, y, 612, 16, LibelleFamilleVisa(f), 9, true,
                       "left", true, "#D9D9D9")
          << VisaPicture(QStringLiteral("Chart%1").arg(f + 1), x0, y + 18, 612, 144);
        y += 170;
    }
    // With three families y ends at 340 + 3 * 170 = 850 on A4 and at 510 on A3. On A3 it measures
    // the right column alone, so the floor of 340 makes sure that the band also covers the blocks
    // on the left.
    return VisaModele(a3 ? QStringLiteral("VisaFullA3") : QStringLiteral("docStat"),
                      a3 ? QStringLiteral("Visa pour l'emploi - Livret A3")
                         : QStringLiteral("Visa pour l'emploi"),
                      a3 ? "A3" : "A4", a3 ? "landscape" : "portrait", std::max(y, 340.0), v);
}

// The letters' colours, the company's column of the grid, the level's line.
void VisaCrochet(TReport &r, TReportView &view)
{
    if (view.name.startsWith(QLatin1String("CRIT"))) {
        // Letters are stored in the cells in lower case while the colour variables end in a
        // capital, as in CouleurB, hence the toUpper.
        const QString lettre = r.ResolveValue(view.name).trimmed().toUpper();
        bool ok = false;
        // An empty or unknown letter has no colour variable to look up; ok then stays false and
        // the view's fill is left as it is.
        const int windows =
            CodeVisa(lettre) > 0 ? r.ResolveValue(QStringLiteral("Couleur") + lettre).toInt(&ok) : 0;
        if (ok)
            view.fill = QColor(windows & 0xFF, (windows >> 8) & 0xFF, (windows >> 16) & 0xFF);
    }
    // The company's letters and their header depend on VisibleStage, which is "1" for the third
    // evaluation and "0" for the others.
    if ((view.name.startsWith(QLatin1String("CRIT")) && view.name.endsWith(QLatin1String("STAGE"))) ||
        view.name.startsWith(QLatin1String("StageTitre")))
        view.visible = r.ResolveValue(QStringLiteral("VisibleStage")).trimmed() == QLatin1String("1");
    if (view.name == QLatin1String("Niveau7"))
        view.visible = r.ResolveValue(QStringLiteral("Niveau")).trimmed() == QLatin1String("7");
    if (view.name == QLatin1String("NiveauAutre"))
        view.visible = r.ResolveValue(QStringLiteral("Niveau")).trimmed() != QLatin1String("7");
}

// Windows' decimal colour (blue high, red low) of a cell colour.
QString VisaCouleurWindows(const QColor &c)
{
    return QString::number(c.red() + (c.green() << 8) + (c.blue() << 16));
}

// The level is derived from the class code of the pupil's study record, not from the Classe object
// that RefreshEleve tests. It decides between the fifth, sixth and seventh year's handling of
// internships.
int VisaNiveauEtude(TEleve &eleve)
{
    return GetNiveauClasse(eleve.GetEtude().CLASSE_CODE);
}

// The nine values of an internship's block.
void VisaValeursStage(QList<QPair<QString, QString>> &valeurs, const TStage *stage, const QString &suffixe)
{
    // Callers pass the result of FindById directly, so a null internship is accepted. Without an
    // employer there is nothing to print and no variable is set.
    if (!stage || !stage->Employeur)
        return;
    // Borrowed from the internship; nothing here outlives the call, because the values are copied
    // as strings into the list.
    const TEmployeur *e = stage->Employeur;
    auto pose = [&](const char *nom, const QString &valeur) {
        valeurs << qMakePair(QString(QLatin1String(nom) + suffixe), valeur);
    };
    pose("NomEntreprise", e->NOM);
    pose("AdresseEntreprise", e->RUE + QLatin1Char(' ') + e->NUMERO + QLatin1Char(' ') + e->BOITE);
    pose("CPEntreprise", e->CODE_POSTAL);
    pose("LocaliteEntreprise", e->LOCALITE);
    if (stage->Secteur)
        pose("ActiviteEntrePrise", stage->Secteur->LIBELLE);
    if (const TResponsableEmployeur *t = stage->Tuteur) {
        pose("NomMaitreStage", t->NOM + QLatin1Char(' ') + t->PRENOM);
        pose("FonctionMaitreStage", t->FONCTION);
        const QString tel = t->TELEPHONE.trimmed(), gsm = t->GSM.trimmed();
        // Both numbers are joined with " et "; with just one filled in, that one stands alone, and
        // with neither the value is empty. They are trimmed first so that a field of blanks counts
        // as empty.
        pose("TelMaitreStage", !tel.isEmpty() && !gsm.isEmpty() ? tel + QStringLiteral(" et ") + gsm
                                                                : (tel.isEmpty() ? gsm : tel));
        pose("EmailMaitreStage", t->MAIL);
    }
}

} // namespace

// --- window --------------------------------------------------------------------

TFrmVisaEmploi::TFrmVisaEmploi(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmVisaEmploi"));
    setWindowTitle(QStringLiteral("Visa pour l'emploi"));
    auto *racine = new QVBoxLayout(this);

    panInfo = new QFrame(this);
    panInfo->setFrameShape(QFrame::StyledPanel);
    auto *li = new QVBoxLayout(panInfo);
    lblInfoComplement = new QLabel(panInfo);
    lblInfoComplement->setAlignment(Qt::AlignCenter);
    lblInfoComplement->setWordWrap(true);
    li->addWidget(lblInfoComplement);
    racine->addWidget(panInfo);

    panOutils = new QFrame(this);
    auto *lo = new QHBoxLayout(panOutils);
    lo->setContentsMargins(0, 0, 0, 0);
    cmbEva = new QComboBox(panOutils);
    // Filled long before the signals are connected at the end of the constructor: the first item
    // added changes the current index, which would otherwise start a refresh on a half-built form.
    cmbEva->addItems({QStringLiteral("Évaluation n°1"), QStringLiteral("Évaluation n°2"),
                      QStringLiteral("Évaluation n°3")});
    lblDate = new QLabel(QStringLiteral("Date évaluation :"), panOutils);
    dtpEvaluation = new QDateEdit(panOutils);
    dtpEvaluation->setCalendarPopup(true);
    dtpEvaluation->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    lblStage = new QLabel(QStringLiteral("Stage concerné :"), panOutils);
    cmbStage = new QComboBox(panOutils);
    cmbStage->setMinimumContentsLength(30);
    lblStage5e = new QLabel(QStringLiteral("Stage 5e année :"), panOutils);
    cmbStage5e = new QComboBox(panOutils);
    cmbStage5e->setMinimumContentsLength(30);
    for (QWidget *w : std::initializer_list<QWidget *>{cmbEva, lblDate, dtpEvaluation, lblStage, cmbStage,
                                                       lblStage5e, cmbStage5e})
        lo->addWidget(w);
    lo->addStretch();
    racine->addWidget(panOutils);

    pageVisa = new QTabWidget(this);
    tabGlobal = new QWidget;
    tabProf = new QWidget;
    pageVisa->addTab(tabGlobal, QStringLiteral("Global"));
    pageVisa->addTab(tabProf, QStringLiteral("Professeur(s)"));
    racine->addWidget(pageVisa, 1);

    auto *lg = new QVBoxLayout(tabGlobal);
    // Addresses of the members, so that the loop can create each family's widgets and store them
    // in the right field. The order must agree with Grille and VueGraphique, where family 0 is
    // Ethique, 1 Social and 2 Ressource.
    QTableWidget **grilles[] = {&GridEthique, &GridSocial, &GridRessource};
    QLabel **titres[] = {&lblEthique, &lblSocial, &lblRessource};
    QChartView **vues[] = {&chartEthique, &chartSocial, &chartRessource};
    for (int f = 0; f < kNbFamillesVisa; ++f) {
        *titres[f] = new QLabel(LibelleFamilleVisa(f), tabGlobal);
        QFont gras = (*titres[f])->font();
        gras.setBold(true);
        (*titres[f])->setFont(gras);
        lg->addWidget(*titres[f]);
        auto *ligne = new QHBoxLayout;
        *grilles[f] = VisaNouvelleGrille(tabGlobal, f, false);
        (*grilles[f])->setFixedWidth(kVisaLargeurLibelle + 3 * 60 + 6);
        ligne->addWidget(*grilles[f]);
        *vues[f] = new QChartView(VisaNouveauGraphique(f), tabGlobal);
        (*vues[f])->setRenderHint(QPainter::Antialiasing);
        (*vues[f])->setMinimumHeight(150);
        ligne->addWidget(*vues[f], 1);
        lg->addLayout(ligne);
    }
    panLegende = new QFrame(tabGlobal);
    auto *ll = new QHBoxLayout(panLegende);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(QStringLiteral("Légende :"), panLegende));
    // Same order as VisaSeries, since each caption is placed beside the colour found at the same
    // index.
    const char *legendes[] = {"École", "Auto évaluation", "Entreprise"};
    for (int s = 0; s < 3; ++s) {
        auto *carre = new QLabel(panLegende);
        carre->setFixedSize(12, 12);
        carre->setStyleSheet(QStringLiteral("background-color: %1;").arg(VisaSeries()[s].couleur.name()));
        ll->addWidget(carre);
        ll->addWidget(new QLabel(QString::fromUtf8(legendes[s]), panLegende));
    }
    ll->addStretch();
    lg->addWidget(panLegende);
    lblCommentaire = new QLabel(QStringLiteral("COMMENTAIRES"), tabGlobal);
    lg->addWidget(lblCommentaire);
    memoCommentaire = new QPlainTextEdit(tabGlobal);
    memoCommentaire->setObjectName(QStringLiteral("memoCommentaire"));
    memoCommentaire->setFixedHeight(60);
    LieAColonne(memoCommentaire, QStringLiteral("VISA_EVALUATION_ELEVE"), QStringLiteral("COMMENTAIRE"));
    lg->addWidget(memoCommentaire);

    auto *lp = new QVBoxLayout(tabProf);
    // Stays hidden unless FillProfTab fails to read the report card's teachers and has a reason to
    // display.
    lblProfInfo = new QLabel(tabProf);
    lblProfInfo->setWordWrap(true);
    lblProfInfo->hide();
    lp->addWidget(lblProfInfo);
    QTableWidget **grillesProf[] = {&GridEthiqueProf, &GridSocialProf, &GridRessourceProf};
    for (int f = 0; f < kNbFamillesVisa; ++f) {
        *grillesProf[f] = VisaNouvelleGrille(tabProf, f, true);
        lp->addWidget(*grillesProf[f]);
    }
    lp->addStretch();

    // These charts are never shown. They are refilled for one pupil after another while printing,
    // so the charts on screen keep the selected pupil's values.
    ChartPrintEthique = VisaNouveauGraphique(0);
    ChartPrintSocial = VisaNouveauGraphique(1);
    chartPrintRessource = VisaNouveauGraphique(2);

    for (int f = 0; f < kNbFamillesVisa; ++f)
        for (QTableWidget *g : {Grille(f), GrilleProf(f)}) {
            // The grid owns its delegate, which keeps a pointer to the grid to tell ChoisitLettre
            // where the pick was made.
            g->setItemDelegate(new TVisaDelegate(this, g));
            g->installEventFilter(this);
        }
    memoCommentaire->installEventFilter(this);
    // Cuts whatever goes past the limit, typed or pasted: a text of 300 characters keeps its first
    // 255.
    connect(memoCommentaire, &QPlainTextEdit::textChanged, this, [this] {
        // The column holds 255 characters.
        const QString texte = memoCommentaire->toPlainText();
        if (texte.size() > 255) {
            // setPlainText would emit textChanged again from inside this handler; the blocker
            // prevents that re-entry.
            const QSignalBlocker bloque(memoCommentaire);
            memoCommentaire->setPlainText(texte.left(255));
            memoCommentaire->moveCursor(QTextCursor::End);
            // setPlainText marks the document as unmodified. Without setting the flag again,
            // memoCommentaireExit would take the shortened text for an unchanged one and not store
            // it.
            memoCommentaire->document()->setModified(true);
        }
    });
    // m_chargement is true while RefreshEleve fills the controls, so that values put there by the
    // program are not taken for the user's and stored.
    connect(cmbEva, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_chargement)
            cmbEvaChange();
    });
    connect(dtpEvaluation, &QDateEdit::dateChanged, this, [this] {
        if (!m_chargement)
            dtpEvaluationChange();
    });
    // activated reports the user's picks and not changes made by code, unlike currentIndexChanged.
    for (QComboBox *c : {cmbStage, cmbStage5e})
        connect(c, &QComboBox::activated, this, [this] {
            if (!m_chargement)
                cmbStageChange();
        });
    // From here the main window's broadcasts reach customEvent, so the widgets it touches must
    // already exist.
    RegisterMessageReceiver(this);
}

// The printing charts have no parent and belong to no scene between two renderings, so nothing
// else would free them.
TFrmVisaEmploi::~TFrmVisaEmploi()
{
    delete ChartPrintEthique;
    delete ChartPrintSocial;
    delete chartPrintRessource;
}

// Records the context without touching the display; FormShow must follow to apply it. The pupil
// and the school are borrowed, not owned. A teacher id of 0 or less is normalised to -1, meaning
// no teacher.
void TFrmVisaEmploi::Init(TEleve *eleve, int profId, TEcole *ecole)
{
    m_eleve = eleve;
    m_profId = profId > 0 ? profId : -1;
    m_ecole = ecole;
}

// Initialise first resets the form to evaluation 1, then the pupil, if there is one, is loaded
// into that clean state. With none, Initialise has already put up the request to select one.
void TFrmVisaEmploi::FormShow()
{
    Initialise();
    if (m_eleve)
        SelectionneEleve(m_eleve);
}

// Evaluations are numbered from 1 and the list from 0: the first entry gives 1. This number is the
// key for finding the sheet and the teachers' rows.
int TFrmVisaEmploi::Numero() const
{
    return cmbEva->currentIndex() + 1;
}

// Null for a family outside 0 to 2. Callers looping over the families use the result without a
// test.
QTableWidget *TFrmVisaEmploi::Grille(int famille) const
{
    switch (famille) {
    case 0:
        return GridEthique;
    case 1:
        return GridSocial;
    case 2:
        return GridRessource;
    default:
        return nullptr;
    }
}

QTableWidget *TFrmVisaEmploi::GrilleProf(int famille) const
{
    switch (famille) {
    case 0:
        return GridEthiqueProf;
    case 1:
        return GridSocialProf;
    case 2:
        return GridRessourceProf;
    default:
        return nullptr;
    }
}

QChartView *TFrmVisaEmploi::VueGraphique(int famille) const
{
    const std::array<QChartView *, 3> vues{chartEthique, chartSocial, chartRessource};
    return famille >= 0 && famille < 3 ? vues[famille] : nullptr;
}

// Null when the family, the chart's series or the index of the bar set doesn't exist.
QBarSet *TFrmVisaEmploi::Serie(int famille, int serie) const
{
    QChartView *vue = VueGraphique(famille);
    QBarSeries *s = vue ? VisaSerieDe(vue->chart()) : nullptr;
    return s && serie >= 0 && serie < s->count() ? s->barSets().at(serie) : nullptr;
}

// Finds the family from either tab's grid. A result of -1 means the table is none of the form's
// six, a case the event filter uses to let the event through.
int TFrmVisaEmploi::Famille(const QTableWidget *grille) const
{
    for (int f = 0; f < kNbFamillesVisa; ++f)
        if (grille == Grille(f) || grille == GrilleProf(f))
            return f;
    return -1;
}

bool TFrmVisaEmploi::EstGrilleProf(const QTableWidget *grille) const
{
    return grille == GridEthiqueProf || grille == GridSocialProf || grille == GridRessourceProf;
}

// A past year blocks everybody, a read-only year blocks the office but not a teacher, and whoever
// passes still needs the write right asked for below. The right is requested with teacher id 0
// when there is no teacher.
bool TFrmVisaEmploi::PeutModifier() const
{
    // A teacher's year is read-only for him, except his own evaluations.
    if (m_ecole && (m_ecole->AnneePassee || (m_ecole->LectureSeule && !ModeProfesseur())))
        return false;
    return PeutEcrire(TDroitEcriture{.Module = ModuleDroit::Stage, .Professeur = std::max(0, m_profId)});
}

// A text replaces the tools and the tabs by the message; an empty text brings them back. Hidden
// panels are disabled as well.
void TFrmVisaEmploi::SetInfo(const QString &texte)
{
    const bool info = !texte.isEmpty();
    lblInfoComplement->setText(texte);
    panInfo->setVisible(info);
    for (QWidget *w : std::initializer_list<QWidget *>{panOutils, pageVisa}) {
        w->setVisible(!info);
        w->setEnabled(!info);
    }
}

// Creates the missing cells and decides which are editable. It must run before LoadGrids, which
// writes to the cells without checking that they exist, and the editable flag set here is what
// ChoisitLettre and EffaceCellule obey.
void TFrmVisaEmploi::SetColonnesPrincipales()
{
    // Office: the pupil's and the company's columns; teacher: his own (2).
    const bool modifiable = PeutModifier();
    for (int f = 0; f < kNbFamillesVisa; ++f) {
        QTableWidget *g = Grille(f);
        for (int r = 0; r < g->rowCount(); ++r)
            for (int c = 1; c <= 3; ++c) {
                QTableWidgetItem *item = g->item(r, c);
                if (!item) {
                    item = new QTableWidgetItem;
                    g->setItem(r, c, item);
                }
                item->setTextAlignment(Qt::AlignCenter);
                // For the office, column 2 is closed because it holds the average of the teachers'
                // evaluations, which is computed from the other tab.
                const bool editable = modifiable && (ModeProfesseur() ? c == 2 : c != 2);
                item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                        : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
    }
    memoCommentaire->setReadOnly(ModeProfesseur() || !modifiable);
}

// Resets the form independently of any pupil's sheet. Signals are blocked for the evaluation list
// and the date, because going back to the first evaluation or to today's date must not trigger a
// refresh or a save.
void TFrmVisaEmploi::Initialise()
{
    const QSignalBlocker b1(cmbEva), b2(dtpEvaluation);
    pageVisa->setCurrentWidget(tabGlobal);
    for (QChartView *v : {chartEthique, chartSocial, chartRessource})
        v->hide();
    panLegende->hide();
    // m_profs runs parallel to the columns of the teachers' grids. Its 0 stands for the label
    // column, so that the index in the list equals the column number.
    m_profs = {0};
    cmbEva->setCurrentIndex(0);
    SetColonnesPrincipales();
    FillStageLists();
    SelectStages();
    dtpEvaluation->setDate(Clock::Today().ToDate());
    if (ModeProfesseur())
        SetTeacherLayout();
    else
        FillProfTab();
    if (!m_eleve)
        SetInfo(QStringLiteral("Veuillez selectionner un élève dans l'arborescence."));
}

void TFrmVisaEmploi::SelectionneEleve(TEleve *eleve)
{
    m_eleve = eleve;
    // Assume there is no sheet until LoadGrids finds one and clears the flag; meanwhile Colore
    // leaves the pupil's and the school's columns white.
    m_sansCouleurs = true;
    RefreshEleve();
    if (!ModeProfesseur())
        FillProfTab();
}

// Rebuilds the display for the current pupil and evaluation number. The order counts: old letters
// are wiped, cells prepared, stored values loaded, then charts and lists filled, and colours come
// last because they are read from the cells' text.
void TFrmVisaEmploi::RefreshEleve()
{
    if (!m_eleve)
        return;
    const TClasse *classe = m_eleve->Classe;
    const int type = classe ? classe->TypeEnseignement : 0;
    // Level 5 is the lowest accepted; a pupil of level 4, without a class or of another type of
    // teaching gets the message instead of the tabs, and nothing more is loaded.
    if (!classe || classe->Niveau <= 4 || (type != 2 && type != 3 && type != 5)) {
        SetInfo(QStringLiteral("Veuillez sélectionner un élève du 3e degré en technique ou professionnel"));
        pageVisa->setTabVisible(1, false);
        return;
    }
    // Set before the controls are filled and cleared at the end, it silences the handlers
    // connected in the constructor.
    m_chargement = true;
    SetInfo(QString());
    pageVisa->setTabVisible(1, !ModeProfesseur());
    for (QChartView *v : {chartEthique, chartSocial, chartRessource})
        v->hide();
    // LoadGrids returns early when there is no sheet for this number, so without this pass the
    // previous pupil's letters would stay on screen.
    for (int f = 0; f < kNbFamillesVisa; ++f)
        for (int r = 0; r < Grille(f)->rowCount(); ++r)
            for (int c = 1; c <= 3; ++c)
                if (QTableWidgetItem *i = Grille(f)->item(r, c))
                    i->setText(QString());
    {
        const QSignalBlocker bloque(memoCommentaire);
        memoCommentaire->clear();
    }
    SetColonnesPrincipales();
    LoadGrids();
    FillCharts();
    FillStageLists();
    SelectStages();
    // Comes after FillStageLists and FillCharts so that the teacher's reduced layout has the last
    // word on what is visible.
    if (ModeProfesseur())
        SetTeacherLayout();
    for (int f = 0; f < kNbFamillesVisa; ++f)
        Colore(Grille(f));
    m_chargement = false;
}

void TFrmVisaEmploi::LoadGrids()
{
    const TVisaEvaluationEleve *fiche =
        m_eleve ? m_eleve->GetVisaEvaluations()->FindByNumero(Numero()) : nullptr;
    {
        const QSignalBlocker bloque(dtpEvaluation);
        // A stored date of 0 counts as no date, and today is proposed instead, as it is when there
        // is no sheet at all.
        dtpEvaluation->setDate(fiche && fiche->DATE_EVALUTATION.Value() > 0 ? fiche->DATE_EVALUTATION.ToDate()
                                                                            : Clock::Today().ToDate());
    }
    if (!fiche)
        return;
    m_sansCouleurs = false;
    {
        const QSignalBlocker bloque(memoCommentaire);
        memoCommentaire->setPlainText(fiche->COMMENTAIRE);
        // Loading is not an edit: with the flag cleared, leaving the field without typing stores
        // nothing.
        memoCommentaire->document()->setModified(false);
    }
    // A teacher sees his own letters in column 2, not the average; without a row of his own the
    // column stays empty.
    const TVisaEvaluationProf *sienne =
        ModeProfesseur() ? fiche->GetProfs()->FindByNumeroProf(Numero(), m_profId) : nullptr;
    for (int f = 0; f < kNbFamillesVisa; ++f) {
        const QList<int> criteres = CriteresFamilleVisa(f);
        for (int r = 0; r < criteres.size(); ++r) {
            const int k = criteres[r];
            if (ModeProfesseur()) {
                Grille(f)->item(r, 2)->setText(sienne ? LettreVisa(sienne->Code(k)) : QString());
                continue;
            }
            Grille(f)->item(r, 1)->setText(LettreVisa(fiche->CodeEleve(k)));
            Grille(f)->item(r, 2)->setText(LettreVisa(fiche->GetMoyenneProfs(k)));
            Grille(f)->item(r, 3)->setText(LettreVisa(fiche->CodeEmployeur(k)));
        }
    }
}

// Writes a sheet's codes into a chart, for the screen as for printing. A null sheet sets the bars
// to 0, which erases the previous pupil's values.
void TFrmVisaEmploi::ValeursGraphique(QChart *chart, const TVisaEvaluationEleve *fiche, int famille)
{
    QBarSeries *serie = VisaSerieDe(chart);
    if (!serie)
        return;
    const QList<int> criteres = CriteresFamilleVisa(famille);
    for (int i = 0; i < criteres.size(); ++i) {
        const int k = criteres[i];
        serie->barSets().at(0)->replace(i, fiche ? fiche->GetMoyenneProfs(k) : 0);
        serie->barSets().at(1)->replace(i, fiche ? fiche->CodeEleve(k) : 0);
        serie->barSets().at(2)->replace(i, fiche ? fiche->CodeEmployeur(k) : 0);
    }
}

// A family's chart appears as soon as one code among the three sides is not 0, and the legend as
// soon as one chart appears. A teacher gets neither, though the values are still written.
void TFrmVisaEmploi::FillCharts()
{
    const TVisaEvaluationEleve *fiche =
        m_eleve ? m_eleve->GetVisaEvaluations()->FindByNumero(Numero()) : nullptr;
    bool unGraphique = false;
    for (int f = 0; f < kNbFamillesVisa; ++f) {
        ValeursGraphique(VueGraphique(f)->chart(), fiche, f);
        bool visible = false;
        for (int k : CriteresFamilleVisa(f))
            if (fiche && (fiche->CodeEleve(k) || fiche->CodeEmployeur(k) || fiche->GetMoyenneProfs(k)))
                visible = true;
        VueGraphique(f)->setVisible(visible && !ModeProfesseur());
        unGraphique = unGraphique || (visible && !ModeProfesseur());
    }
    panLegende->setVisible(unGraphique);
}

// Lists the pupil's internships with their id as item data. Signals are blocked while the lists
// are rebuilt, and SelectStages has to follow to choose the current entry.
void TFrmVisaEmploi::FillStageLists()
{
    const QSignalBlocker b1(cmbStage), b2(cmbStage5e);
    cmbStage->clear();
    cmbStage5e->clear();
    const bool sixieme = m_eleve && VisaNiveauEtude(*m_eleve) == 6;
    lblStage5e->setVisible(sixieme && !ModeProfesseur());
    cmbStage5e->setVisible(sixieme && !ModeProfesseur());
    if (!m_eleve || !m_ecole)
        return;
    // The blank entry carries id 0, meaning no internship. Choosing it stores 0, and SelectStages
    // falls back on it when the stored id isn't listed.
    cmbStage->addItem(QString(), 0);
    // Outside level 6 the second list stays empty, without even a blank entry; SelectStages and
    // StoreStages test its count for that reason.
    if (sixieme)
        cmbStage5e->addItem(QString(), 0);
    TStages *stages = m_eleve->GetStages();
    const QDate debut = m_ecole->GetDateDebutAnnee().ToDate(), fin = m_ecole->GetDateFinAnnee().ToDate();
    const int annee = m_ecole->AnneeScolaire;
    // The school year before the displayed one, with some margin: for 2023 the range goes from 15
    // August 2022 to 15 July 2023.
    const QDate debut5 = QDate(annee - 1, 8, 15), fin5 = QDate(annee, 7, 15);
    for (int i = 0; stages && i < stages->Count(); ++i) {
        const TStage *s = stages->GetItem(i);
        const QDate d = s->DATE_DEBUT.ToDate(), e = s->DATE_FIN.ToDate();
        const QString texte = (s->Employeur ? s->Employeur->NOM : QString()) +
                              QStringLiteral(" à partir du ") + FormatDateShort(s->DATE_DEBUT) +
                              QStringLiteral(" juqu'au ") + FormatDateShort(s->DATE_FIN);
        // Both ends must fall within the displayed year, so an internship running past its last
        // day is not proposed.
        if (d >= debut && d <= fin && e >= debut && e <= fin)
            cmbStage->addItem(texte, s->Id);
        if (sixieme && d >= debut5 && e <= fin5)
            cmbStage5e->addItem(texte, s->Id);
    }
}

void TFrmVisaEmploi::SelectStages()
{
    const QSignalBlocker b1(cmbStage), b2(cmbStage5e);
    const TVisaEvaluationEleve *fiche =
        m_eleve ? m_eleve->GetVisaEvaluations()->FindByNumero(Numero()) : nullptr;
    // With no sheet nothing is selected (-1). With one, findData gives -1 for an id that isn't in
    // the list, which max turns into 0, the blank entry.
    cmbStage->setCurrentIndex(fiche ? std::max(0, cmbStage->findData(fiche->STAGE_ID)) : -1);
    cmbStage5e->setCurrentIndex(
        fiche && cmbStage5e->count() ? std::max(0, cmbStage5e->findData(fiche->STAGE_5E_ID)) : -1);
}

// Reduces the form to one column, his own. Columns 1 and 3 are hidden rather than removed, so
// column numbers mean the same in both modes.
void TFrmVisaEmploi::SetTeacherLayout()
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{memoCommentaire, lblCommentaire, lblStage, cmbStage, lblStage5e,
                                          cmbStage5e, lblDate, dtpEvaluation, panLegende})
        w->hide();
    pageVisa->setTabVisible(1, false);
    for (int f = 0; f < kNbFamillesVisa; ++f) {
        Grille(f)->setColumnHidden(1, true);
        Grille(f)->setColumnHidden(3, true);
    }
    for (QChartView *v : {chartEthique, chartSocial, chartRessource})
        v->hide();
    const TProfesseur *prof =
        m_ecole && m_ecole->GetProfesseurs() ? m_ecole->GetProfesseurs()->FindById(m_profId) : nullptr;
    // Without a known teacher the generic captions are kept.
    if (!prof)
        return;
    pageVisa->setTabText(0, QStringLiteral("Professeur"));
    for (int f = 0; f < kNbFamillesVisa; ++f)
        Grille(f)->setHorizontalHeaderItem(2, new QTableWidgetItem(prof->NOM));
}

// Appends the column to the three teachers' grids, then the id to m_profs once. Both must happen
// together: after the first call the teacher is in column 1 and at m_profs[1], which is how
// StoreProfCell finds whose letter it is storing.
void TFrmVisaEmploi::AddProfColumn(const QString &nom, int profId)
{
    for (int f = 0; f < kNbFamillesVisa; ++f) {
        QTableWidget *g = GrilleProf(f);
        const int c = g->columnCount();
        g->insertColumn(c);
        g->setHorizontalHeaderItem(c, new QTableWidgetItem(nom));
        g->setColumnWidth(c, kVisaLargeurProf);
        g->setColumnWidth(0, kVisaLargeurLibelle);
        for (int r = 0; r < g->rowCount(); ++r) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(PeutModifier() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                          : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            g->setItem(r, c, item);
        }
    }
    m_profs << profId;
}

// Rebuilds the teachers' tab in two passes: first those with a stored row on this sheet, with
// their letters, then the report card's other teachers, with blank columns ready to be filled in.
void TFrmVisaEmploi::FillProfTab()
{
    m_profs = {0};
    for (int f = 0; f < kNbFamillesVisa; ++f)
        GrilleProf(f)->setColumnCount(1);
    lblProfInfo->hide();
    if (!m_eleve || !m_ecole)
        return;
    TProfesseurs *professeurs = m_ecole->GetProfesseurs();
    QStringList noms;
    if (const TVisaEvaluationEleve *fiche = m_eleve->GetVisaEvaluations()->FindByNumero(Numero())) {
        for (int i = 0; i < fiche->GetProfs()->Count(); ++i) {
            const TVisaEvaluationProf *ligne = fiche->GetProfs()->GetItem(i);
            const TProfesseur *prof = professeurs ? professeurs->FindById(ligne->PROF_ID) : nullptr;
            // A row whose teacher isn't in the displayed year's list gets no column.
            if (!prof)
                continue;
            AddProfColumn(prof->NOM, prof->Id);
            noms << prof->NOM;
            for (int f = 0; f < kNbFamillesVisa; ++f) {
                const QList<int> criteres = CriteresFamilleVisa(f);
                for (int r = 0; r < criteres.size(); ++r)
                    GrilleProf(f)
                        ->item(r, int(m_profs.size()) - 1)
                        ->setText(LettreVisa(ligne->Code(criteres[r])));
            }
        }
    }
    // The teachers of the report card's courses, options and practical courses.
    try {
        TBulletinEleve *bulletin = m_eleve->GetBulletin();
        TMatieresClasse *matieres = bulletin ? bulletin->MatieresClasse : nullptr;
        // noms already holds the teachers of the first pass, and grows here too, so someone giving
        // several courses gets a single column.
        for (int i = 0; matieres && i < matieres->Count(); ++i) {
            const TMatiereClasse *m = matieres->GetItem(i);
            if ((m->TYPE_MATIERE != 1 && m->TYPE_MATIERE != 2 && m->TYPE_MATIERE != 6) || !m->Professeur ||
                noms.contains(m->Professeur->NOM))
                continue;
            AddProfColumn(m->Professeur->NOM, m->Professeur->Id);
            noms << m->Professeur->NOM;
        }
    } catch (const Exception &e) {
        lblProfInfo->setText(QStringLiteral("Les professeurs du bulletin ne peuvent pas être proposés : ") +
                             e.Message());
        lblProfInfo->show();
    }
    for (int f = 0; f < kNbFamillesVisa; ++f)
        Colore(GrilleProf(f));
}

// Maps codes 1 to 5 from red to green. Anything else gives an invalid colour, which Colore tests
// to paint the cell white. Printing takes its colours from here too.
QColor TFrmVisaEmploi::GetCellColor(const QString &lettre)
{
    switch (CodeVisa(lettre)) {
    case 1:
        return QColor(0xFF, 0x63, 0x63);
    case 2:
        return QColor(0xFF, 0xAE, 0x63);
    case 3:
        return QColor(0xFF, 0xFF, 0x63);
    case 4:
        return QColor(0x92, 0xD0, 0x50);
    case 5:
        return QColor(0x44, 0xAF, 0x74);
    default:
        return {};
    }
}

// Repaints from the cells' text, so it has to be called after the text has changed. Column 0, the
// labels, is left alone.
void TFrmVisaEmploi::Colore(QTableWidget *grille)
{
    for (int r = 0; r < grille->rowCount(); ++r)
        for (int c = 1; c < grille->columnCount(); ++c) {
            QTableWidgetItem *item = grille->item(r, c);
            if (!item)
                continue;
            const QColor couleur = GetCellColor(item->text());
            // While the pupil has no sheet, the first two letter columns of the main grids are
            // kept white; the company's column and the teachers' grids follow their letters.
            const bool blanc = m_sansCouleurs && !EstGrilleProf(grille) && (c == 1 || c == 2);
            item->setBackground(couleur.isValid() && !blanc ? QBrush(couleur) : QBrush(Qt::white));
        }
}

// Finds the sheet for the displayed number or, when asked, makes one. A new sheet is not in the
// pupil's list yet: the caller owns it until SauveFiche adds it, and must delete it if it gives up
// first, as StoreStages does. The pupil must not be null.
TVisaEvaluationEleve *TFrmVisaEmploi::FicheCourante(bool creer, bool *nouvelle)
{
    if (nouvelle)
        *nouvelle = false;
    TVisaEvaluationEleve *fiche = m_eleve->GetVisaEvaluations()->FindByNumero(Numero());
    if (fiche || !creer)
        return fiche;
    if (nouvelle)
        *nouvelle = true;
    fiche = new TVisaEvaluationEleve;
    fiche->NUMERO_EVALUTION = Numero();
    fiche->DATE_EVALUTATION = TDateTime::FromDate(dtpEvaluation->date());
    return fiche;
}

// Common end of a refused save. The stored evaluations are read again and displayed before the
// error is shown, so the screen behind the message is already right. Callers return without using
// their sheet pointer again.
void TFrmVisaEmploi::Relit(const QString &erreur)
{
    // The grids show what is stored, not what was refused.
    RelitVisaEvaluations(*m_eleve);
    RefreshEleve();
    if (!ModeProfesseur())
        FillProfTab();
    ShowError(erreur);
}

bool TFrmVisaEmploi::SauveFiche(TVisaEvaluationEleve *fiche)
{
    TVisaEvaluationsEleve *fiches = m_eleve->GetVisaEvaluations();
    // Must be worked out before Add, after which a new sheet could no longer be told from an
    // existing one.
    const bool nouvelle = !fiches->Items.contains(fiche);
    try {
        fiches->Add(fiche);
        fiches->Save();
        return true;
    } catch (const Exception &e) {
        // A new sheet that could not be saved is taken out of the list and freed, so after a false
        // result the caller must not touch it. An existing sheet stays in the list and is left to
        // the reading done by Relit.
        if (nouvelle) {
            fiches->Items.removeOne(fiche);
            delete fiche;
        }
        Relit(e.Message());
        return false;
    }
}

// Entry point for a letter, from the drop-down or the keyboard. Label cells, closed cells and
// letters outside the scale (negative code) are ignored.
void TFrmVisaEmploi::ChoisitLettre(QTableWidget *grille, int ligne, int colonne, const QString &lettre)
{
    QTableWidgetItem *item = grille ? grille->item(ligne, colonne) : nullptr;
    if (!item || colonne < 1 || !(item->flags() & Qt::ItemIsEditable) || CodeVisa(lettre) < 0)
        return;
    // The text goes in first because StoreCell takes the code from the cell. Mind the argument
    // order: StoreCell expects the column before the row.
    item->setText(lettre);
    StoreCell(grille, colonne, ligne);
}

// Erasing is storing an empty letter, which StoreCell turns into code 0; no row or sheet is
// deleted.
void TFrmVisaEmploi::EffaceCellule(QTableWidget *grille, int ligne, int colonne)
{
    QTableWidgetItem *item = grille ? grille->item(ligne, colonne) : nullptr;
    if (!item || colonne < 1 || !(item->flags() & Qt::ItemIsEditable))
        return;
    item->setText(QString());
    StoreCell(grille, colonne, ligne);
}

// Stores a letter the office enters on a teacher's behalf. The sheet is saved first, since the
// teacher's row hangs from it and may be the first thing recorded for this evaluation.
void TFrmVisaEmploi::StoreProfCell(QTableWidget *grille, int colonne, int ligne)
{
    TVisaEvaluationEleve *fiche = FicheCourante(true);
    if (!SauveFiche(fiche) || colonne <= 0 || colonne >= m_profs.size())
        return;
    const int profId = m_profs.at(colonne);
    const int critere = CriteresFamilleVisa(Famille(grille)).value(ligne);
    TVisaEvaluationsProf *profs = fiche->GetProfs();
    TVisaEvaluationProf *rangee = profs->FindByNumeroProf(Numero(), profId);
    const bool nouvelle = !rangee;
    if (nouvelle)
        rangee = new TVisaEvaluationProf;
    // The previous code is remembered so that an existing row can be put back if the save fails; a
    // new row is removed and freed instead.
    const int avant = rangee->Code(critere);
    rangee->SetCode(critere, std::max(0, CodeVisa(grille->item(ligne, colonne)->text())));
    rangee->PROF_ID = profId;
    rangee->NUMERO_EVALUTION = Numero();
    try {
        profs->Add(rangee);
        profs->Save();
    } catch (const Exception &e) {
        if (nouvelle) {
            profs->Items.removeOne(rangee);
            delete rangee;
        } else {
            rangee->SetCode(critere, avant);
        }
        Relit(e.Message());
        return;
    }
    // The average in the main grid's column 2 and the school's bars depend on this letter, so the
    // pupil's display is built again.
    RefreshEleve();
}

// Saves one changed cell by one of three routes: a teachers' grid goes through StoreProfCell, a
// teacher in his own mode writes his row, and the office writes the pupil's or the company's code
// on the sheet.
void TFrmVisaEmploi::StoreCell(QTableWidget *grille, int colonne, int ligne)
{
    if (!m_eleve)
        return;
    const int famille = Famille(grille);
    const int critere = CriteresFamilleVisa(famille).value(ligne);
    const int code = std::max(0, CodeVisa(grille->item(ligne, colonne)->text()));
    // value(ligne) gives 0 for a row outside the family. As criteria start at 1, 0 means there is
    // nothing to store, and it also protects the critere - 1 index below.
    if (critere == 0)
        return;
    if (EstGrilleProf(grille)) {
        StoreProfCell(grille, colonne, ligne);
        // StoreProfCell may have failed and had the evaluations read again; if no sheet is left
        // for this number there is nothing further to update.
        if (!m_eleve->GetVisaEvaluations()->FindByNumero(Numero()))
            return;
    } else if (ModeProfesseur()) {
        if (colonne != 2)
            return;
        // The teacher writes his own row; the sheet is only made when missing.
        TVisaEvaluationEleve *fiche = nullptr;
        try {
            fiche = m_eleve->GetVisaEvaluations()->FicheOuCree(Numero(), Clock::Today(), m_profId);
        } catch (const Exception &e) {
            Relit(e.Message());
            return;
        }
        TVisaEvaluationsProf *profs = fiche->GetProfs();
        TVisaEvaluationProf *rangee = profs->FindByNumeroProf(Numero(), m_profId);
        const bool nouvelle = !rangee;
        if (nouvelle)
            rangee = new TVisaEvaluationProf;
        rangee->SetCode(critere, code);
        rangee->PROF_ID = m_profId;
        rangee->NUMERO_EVALUTION = Numero();
        try {
            profs->Add(rangee);
            profs->Save();
        } catch (const Exception &e) {
            if (nouvelle) {
                profs->Items.removeOne(rangee);
                delete rangee;
            }
            Relit(e.Message());
            return;
        }
        // A teacher has no charts and no second tab, so recolouring the edited grid is enough.
        m_sansCouleurs = false;
        Colore(grille);
        return;
    }
    bool nouvelle = false;
    TVisaEvaluationEleve *fiche = FicheCourante(true, &nouvelle);
    if (!EstGrilleProf(grille)) {
        // Code arrays start at 0: a letter for criterion 3 goes to element 2. Column 1 is the
        // pupil's side, column 3 the company's.
        if (colonne == 1)
            fiche->CodesEleve.at(critere - 1) = code;
        else if (colonne == 3)
            fiche->CodesEmployeur.at(critere - 1) = code;
    }
    fiche->NUMERO_EVALUTION = Numero();
    fiche->DATE_EVALUTATION = TDateTime::FromDate(dtpEvaluation->date());
    if (!SauveFiche(fiche))
        return;
    m_sansCouleurs = false;
    FillCharts();
    for (int f = 0; f < kNbFamillesVisa; ++f) {
        Colore(Grille(f));
        Colore(GrilleProf(f));
    }
}

// Saves the chosen internships on the sheet. The id is the item's data, 0 for the blank entry.
void TFrmVisaEmploi::StoreStages()
{
    if (!PeutModifier()) {
        // The user has already changed the list, so the stored choice is put back.
        SelectStages();
        return;
    }
    TVisaEvaluationEleve *fiche = FicheCourante(true);
    if (cmbStage->currentIndex() >= 0)
        fiche->STAGE_ID = cmbStage->currentData().toInt();
    // The fifth-year list has no entries outside level 6; the stored id is then left as it was
    // rather than overwritten.
    if (cmbStage5e->count() > 0 && cmbStage5e->currentIndex() >= 0)
        fiche->STAGE_5E_ID = cmbStage5e->currentData().toInt();
    // With nothing selected in either list there is nothing to save, and a sheet just made by
    // FicheCourante, which is in no list, would leak if it were not deleted.
    if (cmbStage->currentIndex() < 0 && cmbStage5e->currentIndex() < 0) {
        if (!m_eleve->GetVisaEvaluations()->Items.contains(fiche))
            delete fiche;
        return;
    }
    fiche->NUMERO_EVALUTION = Numero();
    fiche->DATE_EVALUTATION = TDateTime::FromDate(dtpEvaluation->date());
    SauveFiche(fiche);
}

// Changing the date creates the sheet when the evaluation has none yet, like the other edits.
void TFrmVisaEmploi::StoreDate()
{
    if (!PeutModifier())
        return;
    TVisaEvaluationEleve *fiche = FicheCourante(true);
    fiche->NUMERO_EVALUTION = Numero();
    fiche->DATE_EVALUTATION = TDateTime::FromDate(dtpEvaluation->date());
    SauveFiche(fiche);
}

void TFrmVisaEmploi::StoreCommentaire()
{
    if (!PeutModifier())
        return;
    TVisaEvaluationEleve *fiche = FicheCourante(true);
    fiche->NUMERO_EVALUTION = Numero();
    fiche->DATE_EVALUTATION = TDateTime::FromDate(dtpEvaluation->date());
    fiche->COMMENTAIRE = memoCommentaire->toPlainText().left(255);
    // On a failure Relit has already reloaded the field, so the flag is cleared here on success
    // alone.
    if (SauveFiche(fiche))
        memoCommentaire->document()->setModified(false);
}

void TFrmVisaEmploi::cmbEvaChange()
{
    if (!m_eleve) {
        ShowWarning(VisaSansEleve());
        return;
    }
    // The evaluation number is part of the key of everything displayed, so both tabs are read
    // again for the new one.
    RefreshEleve();
    if (!ModeProfesseur())
        FillProfTab();
}

void TFrmVisaEmploi::dtpEvaluationChange()
{
    if (!m_eleve) {
        ShowWarning(VisaSansEleve());
        return;
    }
    StoreDate();
}

void TFrmVisaEmploi::cmbStageChange()
{
    if (!m_eleve) {
        ShowWarning(VisaSansEleve());
        return;
    }
    StoreStages();
}

// Called when the field loses the focus. The modified flag avoids a save, and the making of an
// empty sheet, when the user merely passes through.
void TFrmVisaEmploi::memoCommentaireExit()
{
    if (m_eleve && memoCommentaire->document()->isModified() && !memoCommentaire->isReadOnly())
        StoreCommentaire();
}

// Handles the keyboard for the grids and both the keyboard and the loss of focus for the comment.
// Returning true swallows the key.
bool TFrmVisaEmploi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == memoCommentaire) {
        if (event->type() == QEvent::FocusOut)
            memoCommentaireExit();
        // Without a pupil, a key that would type text is answered by the warning and dropped; keys
        // without text, such as the arrows, go on as usual.
        if (event->type() == QEvent::KeyPress && !m_eleve &&
            !static_cast<QKeyEvent *>(event)->text().isEmpty()) {
            ShowWarning(VisaSansEleve());
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    auto *grille = qobject_cast<QTableWidget *>(watched);
    if (!grille || Famille(grille) < 0 || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *touche = static_cast<QKeyEvent *>(event);
    const int ligne = grille->currentRow(), colonne = grille->currentColumn();
    if (touche->key() == Qt::Key_Delete || touche->key() == Qt::Key_Backspace) {
        // In the office's main grids column 2 is the computed average, so Delete does nothing
        // there. Backspace is stopped later, by EffaceCellule's test of the editable flag.
        if (!(touche->key() == Qt::Key_Delete && !ModeProfesseur() && !EstGrilleProf(grille) && colonne == 2))
            EffaceCellule(grille, ligne, colonne);
        return true;
    }
    const QString texte = touche->text();
    // Arrows, shortcuts and other keys without printable text keep the table's normal behaviour.
    if (texte.isEmpty() || !texte.at(0).isPrint())
        return QWidget::eventFilter(watched, event);
    // Only the scale's letters, put in lower case.
    if (texte.size() == 1 && QStringLiteral("IFSBEifsbe").contains(texte))
        ChoisitLettre(grille, ligne, colonne, texte.toLower());
    return true;
}

// The position is the report index used by PrepareImpression and Imprime: 0 for the grid, 1 for
// the A4 visa and 2 for the A3 booklet. Keep the three in step.
QStringList TFrmVisaEmploi::NomsRapports()
{
    return {QStringLiteral("Grille d'évaluation périodique"), QStringLiteral("Visa pour l'emploi"),
            QStringLiteral("Visa pour l'emploi - Livret A3")};
}

// Gathers what a report needs without showing anything: values common to the print run, then one
// record for each pupil having a sheet with the displayed number. Null pupils and those without
// such a sheet are skipped, so the result may have no records.
TImpressionVisa TFrmVisaEmploi::PrepareImpression(int index, const QList<TEleve *> &eleves)
{
    TImpressionVisa impression;
    const std::array<QChart *, 3> graphiques{ChartPrintEthique, ChartPrintSocial, chartPrintRessource};
    impression.Modele = index == 0 ? QStringLiteral("DocEval3")
                                   : (index == 1 ? QStringLiteral("docStat") : QStringLiteral("VisaFullA3"));
    impression.Titre = NomsRapports().value(index);
    const int numero = Numero();
    if (index == 0) {
        impression.Variables = {
            {QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE},
            {QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE + QLatin1Char(' ') +
                                                 GetParamValeur(NumeroParam(QLatin1String("NUM_ECOLE")))},
            {QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE},
            {QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE},
            {QStringLiteral("TelephoneEcole"), GlobalParams.TEL_ECOLE}};
    } else {
        // AnneeScolaire2 is the second year of the school year: 2023 prints as 2024.
        impression.Variables = {
            {QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC},
            {QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE},
            {QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE},
            {QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE},
            {QStringLiteral("AnneeScolaire2"), QString::number((m_ecole ? m_ecole->AnneeScolaire : 0) + 1)}};
    }
    for (TEleve *eleve : eleves) {
        const TVisaEvaluationEleve *fiche =
            eleve ? eleve->GetVisaEvaluations()->FindByNumero(numero) : nullptr;
        if (!fiche)
            continue;
        TFicheVisaImprimee f;
        f.Cle = eleve->GetNomMajuscule();
        auto pose = [&f](const QString &nom, const QString &valeur) { f.Valeurs << qMakePair(nom, valeur); };
        if (index == 0) {
            // The letter at position code - 1 names the variable, CouleurI to CouleurE, which
            // VisaCrochet looks up from a cell's letter.
            const char *lettres = "IFSBE";
            for (int code = 1; code <= 5; ++code)
                pose(QStringLiteral("Couleur") + QLatin1Char(lettres[code - 1]),
                     VisaCouleurWindows(GetCellColor(LettreVisa(code))));
            pose(QStringLiteral("NOMEleve"), eleve->GetNomMajuscule());
            pose(QStringLiteral("PRENOMEleve"), eleve->PRENOM);
            pose(QStringLiteral("Classe"), eleve->Classe ? eleve->Classe->GetLibelle() : QString());
            pose(QStringLiteral("NumEvaluation"), QString::number(numero));
            pose(QStringLiteral("VisibleStage"), numero == 3 ? QStringLiteral("1") : QStringLiteral("0"));
            pose(QStringLiteral("DateEvaluation"), FormatDateLong(fiche->DATE_EVALUTATION));
            pose(QStringLiteral("Commentaire"), fiche->COMMENTAIRE);
            for (int k = 1; k <= kNbCriteresVisa; ++k)
                pose(QStringLiteral("CRIT%1ELEVE").arg(k), LettreVisa(fiche->CodeEleve(k)));
            for (int k = 1; k <= kNbCriteresVisa; ++k)
                pose(QStringLiteral("CRIT%1PROF").arg(k), LettreVisa(fiche->GetMoyenneProfs(k)));
            // The company's column is printed for the third evaluation alone, so its letters are
            // set just for that one.
            if (numero == 3)
                for (int k = 1; k <= kNbCriteresVisa; ++k)
                    pose(QStringLiteral("CRIT%1STAGE").arg(k), LettreVisa(fiche->CodeEmployeur(k)));
        } else {
            const int niveau = VisaNiveauEtude(*eleve);
            pose(QStringLiteral("NOM"), eleve->NOM);
            pose(QStringLiteral("PRENOM"), eleve->PRENOM);
            pose(QStringLiteral("Option"), eleve->GetLibelleOfficielEtude());
            pose(QStringLiteral("Niveau"), QString::number(niveau));
            TStages *stages = eleve->GetStages();
            // At level 5 the sheet's internship belongs in the fifth-year block, so this one stays
            // blank. With STAGE_ID 12 and STAGE_5E_ID 7, a level 6 pupil gets 12 here and 7 below;
            // a level 5 pupil gets 12 below and nothing here.
            if (fiche->STAGE_ID != 0 && niveau != 5)
                VisaValeursStage(f.Valeurs, stages->FindById(fiche->STAGE_ID), QString());
            // The fifth year's internship: the sheet's own at level 5, else the earlier one.
            const int cinquieme = niveau == 5 ? fiche->STAGE_ID : fiche->STAGE_5E_ID;
            if (cinquieme != 0)
                VisaValeursStage(f.Valeurs, stages->FindById(cinquieme), QStringLiteral("5"));
        }
        for (int g = 0; g < kNbFamillesVisa; ++g) {
            // The same three charts serve the whole print run, so the picture must be taken right
            // after this pupil's values are set and before the next pupil's replace them.
            ValeursGraphique(graphiques[g], fiche, g);
            f.Graphiques[g] = VisaImage(graphiques[g]);
        }
        impression.Fiches << f;
    }
    return impression;
}

// Returns the number of sheets sent to the report, 0 for an unknown report index or when no pupil
// has a sheet; the latter also shows a warning.
int TFrmVisaEmploi::Imprime(int index, const QList<TEleve *> &eleves)
{
    if (index < 0 || index > 2)
        return 0;
    const TImpressionVisa impression = PrepareImpression(index, eleves);
    if (impression.Fiches.isEmpty()) {
        ShowWarning(VisaRien());
        return 0;
    }
    TRapport2 rapport(QStringLiteral("Visa emploi"),
                      index == 0 ? VisaModeleGrille() : VisaModeleVisa(index == 2));
    for (const auto &v : impression.Variables)
        rapport.SetVariable(v.first, v.second);
    for (const TFicheVisaImprimee &f : impression.Fiches) {
        TRapportNode *n = rapport.AddNode(nullptr, f.Cle);
        for (const auto &v : f.Valeurs)
            n->SetVariable(v.first, v.second);
        // Pictures are numbered from 1 to match the Chart1 to Chart3 views of the templates, and
        // are added after the pupil's own node.
        for (int g = 0; g < kNbFamillesVisa; ++g)
            rapport.AddChart(g + 1, f.Graphiques[g]);
    }
    TReport *r = &rapport.Report();
    // The handler already present is copied into the lambda before being replaced, and is called
    // first, so its work is kept and VisaCrochet has the last word on fill and visibility.
    rapport.Report().OnEnterRect = [precedent = rapport.Report().OnEnterRect, r](TReportView &view) {
        if (precedent)
            precedent(view);
        VisaCrochet(*r, view);
    };
    rapport.ShowReport();
    return int(impression.Fiches.size());
}

// Printing takes two exchanges: the request is answered with an offer of the three reports, and
// the choice that comes back starts the printing.
void TFrmVisaEmploi::Imprime(QEvent *event)
{
    RouteImpression(
        event,
        [this] {
            // A teacher prints nothing from here.
            if (ModeProfesseur())
                return;
            TPrintOfferMessage offre;
            offre.Reports = NomsRapports();
            offre.ChooseClasses = true;
            offre.ChooseStudents = true;
            // The selected pupil is proposed by id; 0 stands for none.
            offre.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
            offre.Sender = this;
            SendToAllWindows(offre);
        },
        [this](const TPrintChoiceMessage &choix) {
            if (!m_ecole || ModeProfesseur())
                return;
            try {
                TEleveLines lignes;
                m_ecole->GetElevesSelection(choix.Students, choix.SelectionTexts(), lignes);
                // The selection's lines may have no pupil or name the same one several times; each
                // pupil is kept once, in the order met.
                QList<TEleve *> eleves;
                for (const auto &l : lignes)
                    if (l.second && !eleves.contains(l.second))
                        eleves << l.second;
                Imprime(choix.ReportIndex, eleves);
            } catch (const Exception &e) {
                ShowError(e.Message());
            }
        });
}

void TFrmVisaEmploi::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        // A message without a pupil leaves the current one in place.
        if (auto *eleve = m->WParamAs<TEleve>())
            SelectionneEleve(eleve);
        return;
    case MSG_ANNEE_CHANGEE:
        // The pupil is dropped along with the old year, so FormShow ends on the request to select
        // one, while the teacher id is carried over.
        if (TFrmMain *main = TFrmMain::Instance()) {
            Init(nullptr, m_profId, main->Ecole());
            FormShow();
        }
        return;
    case MSG_IMPRESSION:
    case MSG_CHOIX_IMPRESSION:
        Imprime(event);
        return;
    default:
        QWidget::customEvent(event);
    }
}

// --- commands ------------------------------------------------------------------

void DockeVisaEmploi(TFrmMain &main)
{
    const int profId = main.ProfesseurId();
    // A false result means the form was not docked, and nothing is initialised.
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmVisaEmploi(parent); },
                             profId > 0 ? kTagVisaProfesseur : kTagVisaBureau))
        return;
    auto *form = qobject_cast<TFrmVisaEmploi *>(main.DockedForm());
    if (!form)
        return;
    form->Init(main.EleveSelectionne(), profId, main.Ecole());
    form->FormShow();
    form->show();
    main.ReplaySelection();
}

// Registers the same action twice, for the internship module and for the teachers' module, under
// distinct object names so that the two buttons can be told apart.
void InstallVisaEmploiCommands()
{
    for (const int module : {int(ModulesDroits.indexOf(QStringLiteral("Stage"))), kModuleProfesseur}) {
        TModuleCommand c;
        c.Module = module;
        c.ObjectName = module == kModuleProfesseur ? QStringLiteral("btnVisaEmploiProf")
                                                   : QStringLiteral("btnVisaEmploi");
        c.Caption = QStringLiteral("Visa pour l'emploi");
        c.Action = [](TFrmMain &main) { DockeVisaEmploi(main); };
        RegisterModuleCommand(std::move(c));
    }
}
