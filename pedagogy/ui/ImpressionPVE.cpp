/*
 * Prints the three PVE reports and draws the bar charts of the portfolio. ImprimePVE preloads the
 * pupils' data and passes control to one of three routines, which fetch their data, release the
 * pupils and copy the resulting nodes into reports. The report card and the end-of-course report
 * adjust their cells through a hook run as each view is entered. The chart functions work on any
 * chart made by NouveauGraphiquePVE: set the values with ValeursGraphiquePVE, then draw it with
 * ImageGraphiquePVE.
 */
#include "pedagogy/ui/ImpressionPVE.h"

#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/RapportsPVE.h"
#include "pedagogy/ui/ImpressionConseilUi.h"
#include "platform/report/ReportEngine.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QColor>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QValueAxis>

#include <array>
#include <memory>
#include <vector>

namespace ImpressionPVE {

using namespace RapportsPVE;

namespace {

const QString &AucuneInformationPVE()
{
    static const QString texte = QStringLiteral("Aucune information à imprimer");
    return texte;
}

// School, company, pupil: the bars' order and colours.
const std::array<QColor, 3> &CouleursBarresPVE()
{
    static const std::array<QColor, 3> couleurs{QColor(237, 125, 49), QColor(68, 114, 196),
                                                QColor(165, 165, 165)};
    return couleurs;
}

// Copies a node and its children, depth first, into the report. The whole branch shares the key
// `cle`, the pupil's id for the callers here, whatever the depth.
void PoseNoeudPVE(TRapport2 &rapport, TRapportNode *parent, const TNoeudRapport &noeud, const QString &cle)
{
    TRapportNode *n = rapport.AddNode(parent, cle);
    for (const auto &v : noeud.Valeurs)
        n->SetVariable(v.first, v.second);
    for (const TNoeudRapport &enfant : noeud.Enfants)
        PoseNoeudPVE(rapport, n, enfant, cle);
}

// A hook run after the builder's own, for this report's views.
void AjouteCrochetPVE(TReport &rapport, std::function<void(TReport &, TReportView &)> crochet)
{
    TReport *r = &rapport;
    // The earlier hook is copied into the capture before the assignment replaces it, so hooks
    // added in turn run in that order. The new one therefore sees, and may override, what the
    // builder's own hook has set.
    rapport.OnEnterRect = [precedent = rapport.OnEnterRect, r,
                           crochet = std::move(crochet)](TReportView &view) {
        if (precedent)
            precedent(view);
        crochet(*r, view);
    };
}

// The card's cells: an indicator's label takes the colour of its year, a
// rating the colour of its value; the rows of a criterion without a fourth
// indicator keep no frame.
void ColoreBulletinPVE(TReport &r, TReportView &view)
{
    const bool libelle = view.name.startsWith(QLatin1String("IGI"));
    const bool note = view.name.startsWith(QLatin1String("Note"));
    if (!libelle && !note)
        return;
    // Both kinds of name end with the same indicator suffix: "IGI2IND4" loses 3 characters and
    // "NoteXXX2IND4" loses 7, "Note" and three more, and both leave "2IND4". The field "C2IND4"
    // then tells whether that indicator exists.
    const QString suffixe = libelle ? view.name.mid(3) : view.name.mid(7); // "<c>IND<j>"
    if (r.ResolveValue(QStringLiteral("C") + suffixe).isEmpty()) {
        view.frame = TReportFrame();
        return;
    }
    if (libelle) {
        const QString annee = r.ResolveValue(QStringLiteral("ANC") + suffixe).trimmed();
        static const QHash<QString, QColor> fonds{{QStringLiteral("4"), QColor(255, 203, 151)},
                                                  {QStringLiteral("5"), QColor(176, 255, 216)},
                                                  {QStringLiteral("6"), QColor(198, 226, 255)},
                                                  {QStringLiteral("456"), QColor(255, 128, 128)}};
        // A year outside the table leaves the fill that the template gave.
        if (fonds.contains(annee))
            view.fill = fonds.value(annee);
        return;
    }
    // Here only "Note" is removed, so the three characters after it stay in the field name:
    // "NoteXXX2IND4" reads "XXX2IND4". Ratings of one indicator that differ in those characters
    // thus show their own values.
    const QString valeur = r.ResolveValue(view.name.mid(4)).trimmed();
    static const QHash<QString, QColor> couleurs{{QStringLiteral("1"), QColor(255, 128, 0)},
                                                 {QStringLiteral("2"), QColor(0, 168, 0)},
                                                 {QStringLiteral("3"), QColor(104, 148, 251)}};
    // Colour and weight are set in both cases: 1, 2 and 3 are bold in their colour, and any other
    // value, an empty one included, is black and not bold.
    view.colour = couleurs.value(valeur, QColor(Qt::black));
    view.font.setBold(couleurs.contains(valeur));
}

// The jury's ticks: "X" where the production's value is "1".
void CochesFinDeParcours(TReport &r, TReportView &view)
{
    if (!view.name.startsWith(QLatin1String("Case")))
        return;
    // What follows "Case" is the field's name, so "CaseP1" looks up "P1". The value is not trimmed
    // and must be exactly "1"; any other value empties the view, whatever text the template holds.
    view.text = r.ResolveValue(view.name.mid(4)) == QLatin1String("1") ? QStringLiteral("X") : QString();
}

// Gives null for a null chart, a chart without series, or one whose first series is not a bar
// series. The caller needs just one test.
QBarSeries *SerieGraphiquePVE(QChart *chart)
{
    return chart ? qobject_cast<QBarSeries *>(chart->series().value(0)) : nullptr;
}

// The twelve hidden charts of the portfolio, drawn one pupil after another.
// They stay out of any scene: a chart is laid out again when it enters the
// scene it is drawn in, so that it shows the values just set.
class TGraphiquesImpressionPVE
{
public:
    // The charts are built once and used again for each pupil, since only their values change.
    TGraphiquesImpressionPVE()
    {
        for (auto &c : m_graphiques)
            c.reset(NouveauGraphiquePVE());
    }
    // Each picture list k receives an empty picture, then chart k; a
    // position without indicator never prints, so its chart is not drawn.
    void Dessine(TRapport &rapport, const TPortfolioPVE &p)
    {
        // Picture lists are numbered from 1 and the arrays from 0, so list 1 takes Graphiques[0].
        for (int k = 1; k <= kGraphiquesPVE; ++k) {
            const TGraphiquePVE &g = p.Graphiques[k - 1];
            // Each list grows by two pictures per pupil, visible or not, so the lists keep the
            // same length and a picture's place in its list depends only on the pupil's rank.
            rapport.AddChart(k, QImage());
            if (!g.Visible) {
                rapport.AddChart(k, QImage());
                continue;
            }
            QChart *chart = m_graphiques[k - 1].get();
            // The three values are replaced together, so nothing of the previous pupil remains in
            // the picture.
            ValeursGraphiquePVE(chart, g.Ecole, g.Entreprise, g.Eleve);
            rapport.AddChart(k, ImageGraphiquePVE(chart));
        }
    }

private:
    std::array<std::unique_ptr<QChart>, kGraphiquesPVE> m_graphiques;
};

int ImprimeBulletinPVE(TEcole &ecole, const QList<TEleve *> &eleves, int periodeIndex, TEleve *eleveAffiche)
{
    // A negative index means that no period is selected; nothing is shown, not even the message
    // about missing information.
    if (periodeIndex < 0)
        return 0;
    const TEvaluationsPVERapport evaluations(ecole.AnneeScolaire, eleves);
    const TBulletinsPVE bulletins = BulletinsPVE(ecole, eleves, periodeIndex, evaluations);
    // The cards are already computed, and only their own data and ids are used from here on.
    for (TEleve *e : eleves)
        LibereElevePVE(e, eleveAffiche);
    if (bulletins.Eleves.isEmpty()) {
        ShowInfo(AucuneInformationPVE());
    } else {
        TRapport2 rapport(QStringLiteral("Rapport1"), ModelePedagogie(QStringLiteral("BulletinPVE")));
        // The ids come with the cards, not from `eleves`, so the pairing holds even if some pupils
        // have no card.
        for (int i = 0; i < bulletins.Eleves.size(); ++i)
            PoseNoeudPVE(rapport, nullptr, bulletins.Eleves[i], QString::number(bulletins.EleveIds[i]));
        AjouteCrochetPVE(rapport.Report(), ColoreBulletinPVE);
        rapport.ShowReport();
    }
    // Checked outside the branch above: the warning follows the preview, and also appears when no
    // card could be printed.
    if (!bulletins.SansCommentaire.isEmpty())
        ShowWarning(AvertissementSansCommentaire(bulletins.SansCommentaire));
    return int(bulletins.Eleves.size());
}

int ImprimeFinDeParcours(TEcole &ecole, const QList<TEleve *> &eleves, TEleve *eleveAffiche)
{
    const QList<TNoeudRapport> noeuds = FinsDeParcours(ecole, eleves);
    for (TEleve *e : eleves)
        LibereElevePVE(e, eleveAffiche);
    if (noeuds.isEmpty()) {
        ShowInfo(AucuneInformationPVE());
        return 0;
    }
    TRapport2 rapport(NomsRapportsPVE().at(rpFinDeParcours), ModelePedagogie(QStringLiteral("frUaaPVA")));
    for (const auto &v : VariablesEcolePVE(ecole))
        rapport.SetVariable(v.first, v.second);
    // Node i is paired with pupil i, so this relies on FinsDeParcours keeping the order of
    // `eleves` and giving no fewer nodes for the pupils before the last one.
    for (int i = 0; i < noeuds.size(); ++i)
        PoseNoeudPVE(rapport, nullptr, noeuds[i], QString::number(eleves[i]->ELEVE_ID));
    AjouteCrochetPVE(rapport.Report(), CochesFinDeParcours);
    rapport.ShowReport();
    return int(noeuds.size());
}

int ImprimePortfolio(TEcole &ecole, const QList<TEleve *> &eleves, int periodeIndex, TEleve *eleveAffiche,
                     QWidget *parent)
{
    if (periodeIndex < 0 || eleves.isEmpty())
        return 0;
    QList<TUUACritere *> criteres;
    ecole.GetListeUAA()->GetCriteresGeneraux(criteres);
    // The evaluations, like the criteria, template and school variables, are the same for the
    // whole run and are read once before the loop.
    const TEvaluationsPVERapport evaluations(ecole.AnneeScolaire, eleves);
    const QByteArray modele = ModelePedagogie(QStringLiteral("frComplet"));
    const QList<QPair<QString, QString>> variables = VariablesEcolePVE(ecole);
    TGraphiquesImpressionPVE graphiques;
    TProgressionFenetre progression(NomsRapportsPVE().at(rpPortfolio),
                                    QStringLiteral("Création du rapport en cours ..."), parent);
    TCompositeReport composite(NomsRapportsPVE().at(rpPortfolio));
    std::vector<std::unique_ptr<TRapport2>> rapports;
    const int dernier = int(eleves.size()) - 1;
    for (int i = 0; i <= dernier; ++i) {
        TEleve *eleve = eleves[i];
        // `dernier` is the last index, not the count. Four pupils give (0, 3) to (3, 3), and the
        // last call closes the progress window; a single pupil opens none.
        if (dernier > 0)
            progression(i, dernier, eleve->GetNomPrenom());
        const TPortfolioPVE p = PortfolioPVE(ecole, eleve, criteres, evaluations);
        // The portfolio is already computed; after this only the pupil's id is read.
        LibereElevePVE(eleve, eleveAffiche);
        auto rapport = TRapport2::CreateNumbered(QStringLiteral("Rapport1"), modele, i + 1);
        for (const auto &v : variables)
            rapport->SetVariable(v.first, v.second);
        PoseNoeudPVE(*rapport, nullptr, p.Eleve, QString::number(eleve->ELEVE_ID));
        // The charts are shared, so this pupil's pictures must be drawn before the next one's
        // values replace his.
        graphiques.Dessine(*rapport, p);
        composite.Add(&rapport->Report());
        rapports.push_back(std::move(rapport));
    }
    composite.ShowReport();
    return int(rapports.size());
}

} // namespace

// The preload comes before the choice of report, so each routine starts with its data requested.
// An unknown index prints nothing and returns 0.
int ImprimePVE(TEcole &ecole, int index, const QList<TEleve *> &eleves, int periodeIndex, QWidget *parent,
               TEleve *eleveAffiche)
{
    PrechargePVE(eleves, index, periodeIndex);
    switch (index) {
    case rpBulletinPVE:
        return ImprimeBulletinPVE(ecole, eleves, periodeIndex, eleveAffiche);
    case rpFinDeParcours:
        return ImprimeFinDeParcours(ecole, eleves, eleveAffiche);
    case rpPortfolio:
        return ImprimePortfolio(ecole, eleves, periodeIndex, eleveAffiche, parent);
    default:
        return 0;
    }
}

// Builds a bare chart with one group of three bars at zero. The caller owns the chart, which in
// turn owns the series and the axis added to it.
QChart *NouveauGraphiquePVE()
{
    auto *chart = new QChart;
    chart->legend()->hide();
    // Without animation, a picture taken right after a change shows the final bars and not an
    // intermediate state.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    auto *serie = new QBarSeries;
    const QStringList noms{QStringLiteral("Ecole"), QStringLiteral("Entreprise"), QStringLiteral("Elève")};
    for (int i = 0; i < 3; ++i) {
        // Names and colours share the index i, and ValeursGraphiquePVE relies on the same order.
        // Each set starts with one value, because replace(0, ...) later needs an entry to
        // overwrite.
        auto *barre = new QBarSet(noms[i]);
        barre->setColor(CouleursBarresPVE()[i]);
        barre->setBorderColor(CouleursBarresPVE()[i]);
        *barre << 0;
        serie->append(barre);
    }
    chart->addSeries(serie);
    auto *axe = new QValueAxis;
    // Eight ticks make seven steps, 3.5 / 7 = 0.5, so the labels read 0.0, 0.5 and so on up to
    // 3.5. Changing the range without the tick count would give uneven labels.
    axe->setRange(0, 3.5);
    axe->setTickCount(8);
    axe->setLabelFormat(QStringLiteral("%.1f"));
    QFont police = axe->labelsFont();
    police.setPixelSize(8);
    axe->setLabelsFont(police);
    axe->setTruncateLabels(false);
    chart->addAxis(axe, Qt::AlignLeft);
    // The axis must already belong to the chart when the series is attached to it.
    serie->attachAxis(axe);
    return chart;
}

void ValeursGraphiquePVE(QChart *chart, double ecole, double entreprise, double eleve)
{
    QBarSeries *serie = SerieGraphiquePVE(chart);
    // A chart that lacks the three bars is left unchanged, which also covers a null chart.
    if (!serie || serie->count() < 3)
        return;
    const double valeurs[3] = {ecole, entreprise, eleve};
    for (int i = 0; i < 3; ++i)
        serie->barSets().at(i)->replace(0, valeurs[i]);
}

QImage ImageGraphiquePVE(QChart *chart, QSize taille)
{
    QImage image(taille, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled first. A null chart then gives a plain
    // white picture.
    image.fill(Qt::white);
    if (!chart)
        return image;
    // A chart of no scene is drawn at the picture's size in a scene of its
    // own; one shown in a view keeps its size and is scaled.
    std::unique_ptr<QGraphicsScene> scene;
    if (!chart->scene()) {
        scene = std::make_unique<QGraphicsScene>();
        // Resized before it is drawn, so that bars and labels are laid out for the picture and not
        // scaled to it.
        chart->resize(taille);
        scene->addItem(chart);
    }
    {
        // The inner block ends the painter before the image is returned and before the chart
        // leaves its scene.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // By default render() keeps the proportions, so a chart shown in a view with another shape
        // leaves white space: 200 by 100 drawn into 100 by 100 covers only 100 by 50.
        chart->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(taille)), chart->sceneBoundingRect());
    }
    // addItem gave the chart to the temporary scene, and removeItem returns it to the caller.
    // Without this, the scene would delete the chart and leave the caller with a dangling pointer.
    if (scene)
        scene->removeItem(chart);
    return image;
}

} // namespace ImpressionPVE
