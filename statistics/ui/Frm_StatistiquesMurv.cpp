/*
 * Computes five statistics on demand and shows each on its own page of a stacked widget. A
 * button's handler hands its page, rank and calculation to Affiche, which runs the calculation and
 * remembers whether it finished, so a later click just shows the page. The calculations fill grids
 * prepared from the parameters, where position i in the list of years is also position i in the
 * lists of labels and grids. They process pending events as they go, so m_enCours has to block a
 * second calculation, a change of parameters and the closing of the window until they return.
 */
#include "statistics/ui/Frm_StatistiquesMurv.h"

#include "core/Droits.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/Class_CadreWBE.h"
#include "organisation/ui/Frm_ComplementInformationGenerique.h"
#include "statistics/ui/VerificationStatistiques.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These ranks index m_calcule, so a new statistic needs a rank here and room in that array. The
// home page has nothing to compute.
enum MvRang { MvAccueil, MvDiagnostic, MvCESS, MvRedoublement, MvContrats, MvCQ };

const QString &MvEnCours()
{
    static const QString texte = QStringLiteral("Calcul en cours ...");
    return texte;
}

// Lets the labels and cells just written be painted during a long calculation. It also delivers
// clicks, show and close events, so whatever calls it must be ready for re-entry; m_enCours is the
// guard.
void MvMessages()
{
    QCoreApplication::processEvents();
}

QLabel *MvTitre(const QString &texte, QWidget *parent)
{
    auto *l = new QLabel(texte, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    l->setFont(f);
    l->setWordWrap(true);
    return l;
}

// Both headers are hidden, so headings are ordinary cells in the first rows and data rows start
// after them. With the vertical scroll bar off, a grid in a scrolling zone relies on MvAjuste to
// show all its rows.
QTableWidget *MvGrille(int lignes, int colonnes, const QString &nom, QWidget *parent)
{
    auto *g = new QTableWidget(lignes, colonnes, parent);
    g->setObjectName(nom);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setFocusPolicy(Qt::NoFocus);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setColumnWidth(0, 260);
    for (int c = 1; c < colonnes; ++c)
        g->setColumnWidth(c, 110);
    return g;
}

// Creates the item on first use and reuses it afterwards, so a cell can be rewritten as a
// calculation advances. Heading style is added but not removed: rewriting a heading without entete
// leaves it bold and grey. Ordinary cells are right-aligned except in column 0, which holds the
// names.
void MvCellule(QTableWidget *g, int ligne, int colonne, const QString &texte, bool entete = false)
{
    QTableWidgetItem *item = g->item(ligne, colonne);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        g->setItem(ligne, colonne, item);
    }
    item->setText(texte);
    if (entete) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        item->setBackground(QColor(0xE8, 0xE8, 0xE8));
        item->setTextAlignment(Qt::AlignCenter);
    } else if (colonne > 0) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

QString MvTexte(const QTableWidget *g, int ligne, int colonne)
{
    const QTableWidgetItem *item = g->item(ligne, colonne);
    return item ? item->text() : QString();
}

// The grid as tall as its rows: the next year's grid follows right below.
void MvAjuste(QTableWidget *g)
{
    // The frame counts twice, for top and bottom: three rows of 30 with a frame of 1 give 92. The
    // height is fixed, so this must be called again after rows are added or removed.
    int hauteur = 2 * g->frameWidth();
    for (int r = 0; r < g->rowCount(); ++r)
        hauteur += g->rowHeight(r);
    g->setFixedHeight(hauteur);
}

// Heading of the CESS and CQ grids: the first column over two rows, two
// groups of two columns.
void MvEnteteGroupes(QTableWidget *g, const QString &premiere, const QString &gauche, const QString &droite)
{
    MvCellule(g, 0, 0, premiere, true);
    g->setSpan(0, 0, 2, 1);
    MvCellule(g, 0, 1, QStringLiteral("6e année TQ"), true);
    g->setSpan(0, 1, 1, 2);
    MvCellule(g, 0, 3, QStringLiteral("7e année P"), true);
    g->setSpan(0, 3, 1, 2);
    // Columns 1 and 2 belong to the first group, 3 and 4 to the second; these are the starting
    // columns that CalculeCESS and CalculeCQ write to. The grid needs at least two rows and five
    // columns.
    for (int c : {1, 3}) {
        MvCellule(g, 1, c, gauche, true);
        MvCellule(g, 1, c + 1, droite, true);
    }
}

// Empties the layout, including the final stretch, whose item has no widget. The widgets are
// deleted at once, so the caller must also drop its lists of pointers to them.
void MvVide(QVBoxLayout *zone)
{
    while (QLayoutItem *item = zone->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// With a null zone the page gets its titles alone, and the caller adds a grid to the returned
// layout. Otherwise a scroll area fills the rest of the page and zone receives the layout of its
// content, where the grids of the years are stacked.
QVBoxLayout *MvPage(QWidget *page, const QStringList &titres, QVBoxLayout **zone)
{
    auto *l = new QVBoxLayout(page);
    for (const QString &t : titres)
        l->addWidget(MvTitre(t, page));
    if (!zone)
        return l;
    auto *defile = new QScrollArea(page);
    defile->setWidgetResizable(true);
    auto *contenu = new QWidget(defile);
    *zone = new QVBoxLayout(contenu);
    defile->setWidget(contenu);
    l->addWidget(defile, 1);
    return l;
}

} // namespace

TFrmStatistiquesMurv::TFrmStatistiquesMurv(QWidget *parent)
    : QWidget(parent), m_parametres(TParametresMurv::Defaut())
{
    setObjectName(QStringLiteral("FrmStatistiquesMurv"));
    setWindowTitle(QStringLiteral("Statistiques personnalisées"));
    auto *racine = new QHBoxLayout(this);

    auto *gauche = new QVBoxLayout;
    auto bouton = [&](const char *nom, const QString &texte) {
        auto *b = new QPushButton(texte, this);
        b->setObjectName(QLatin1String(nom));
        b->setMinimumHeight(44);
        gauche->addWidget(b);
        return b;
    };
    btnBilanDiagnostique = bouton("btnBilanDiagnostique", QStringLiteral("Bilan Diagnostique 1re commune"));
    btnCESS = bouton("btnCESS", QStringLiteral("Resultats de juin pour le CESS"));
    btnRedoublement = bouton("btnRedoublement", QStringLiteral("Taux de redoublement      (AOC)"));
    btnContrats = bouton("btnContrats", QStringLiteral("Statistique de contrats d'objectifs"));
    btnCQ = bouton("btnCQ", QStringLiteral("Resulats des  EI  pour  le  C.Q."));
    gauche->addStretch(1);
    racine->addLayout(gauche);

    pcStatistiques = new QStackedWidget(this);
    pcStatistiques->setObjectName(QStringLiteral("pcStatistiques"));
    racine->addWidget(pcStatistiques, 1);
    auto page = [this](const char *nom) {
        auto *p = new QWidget(pcStatistiques);
        p->setObjectName(QLatin1String(nom));
        pcStatistiques->addWidget(p);
        return p;
    };
    PageAccueil = page("PageAccueil");
    PageBilanDiagnostique = page("PageBilanDiagnostique");
    PageCESS = page("PageCESS");
    PageRedoublement = page("PageRedoublement");
    PageContrats = page("PageContrats");
    PageCQ = page("PageCQ");

    auto *accueil = new QVBoxLayout(PageAccueil);
    accueil->addWidget(
        new QLabel(QStringLiteral("Veuillez sélectionner une statistique dans la liste ci-contre."),
                   PageAccueil),
        0, Qt::AlignCenter);

    MvPage(PageBilanDiagnostique,
           {QStringLiteral("Résultats obtenus au bilan diagnostique à l'issue de la première année commune")},
           &m_zoneDiagnostic);
    MvPage(PageCESS, {QStringLiteral("Résultats obtenus aux examens du D3 (CESS)")}, &m_zoneCESS);
    QVBoxLayout *redoublement = MvPage(PageRedoublement, {QStringLiteral("Taux de redoublement")}, nullptr);
    grdRedoublement = MvGrille(1, 2, QStringLiteral("grdRedoublement"), PageRedoublement);
    MvCellule(grdRedoublement, 0, 0, QStringLiteral("Année scolaire"), true);
    MvCellule(grdRedoublement, 0, 1, QStringLiteral("Tot. AOC"), true);
    redoublement->addWidget(grdRedoublement, 1);
    QVBoxLayout *contrats = MvPage(PageContrats,
                                   {QStringLiteral("Statistiques des contrats d'objectifs"),
                                    QStringLiteral("Avant le 15 mai de l'année scolaire correspondante")},
                                   nullptr);
    grdContrats = MvGrille(1, 4, QStringLiteral("grdContrats"), PageContrats);
    // These are UTF-8 bytes, in which an accented letter takes two, so they go through fromUtf8; a
    // Latin-1 conversion would garble "Année".
    const char *colonnes[] = {"Année scolaire", "Total", "Mineurs", "Majeurs"};
    for (int c = 0; c < 4; ++c)
        MvCellule(grdContrats, 0, c, QString::fromUtf8(colonnes[c]), true);
    contrats->addWidget(grdContrats, 1);
    MvPage(PageCQ, {QStringLiteral("Résultats obtenus aux épreuves intégrées au D3 (pour le CQ)")},
           &m_zoneCQ);

    // Needs the three zones and the two fixed grids created above, since it empties the former and
    // resets the latter.
    ConstruitGrillesAnnees();

    connect(btnBilanDiagnostique, &QPushButton::clicked, this, [this] { btnBilanDiagnostiqueClick(); });
    connect(btnCESS, &QPushButton::clicked, this, [this] { btnCESSClick(); });
    connect(btnRedoublement, &QPushButton::clicked, this, [this] { btnRedoublementClick(); });
    connect(btnContrats, &QPushButton::clicked, this, [this] { btnContratsClick(); });
    connect(btnCQ, &QPushButton::clicked, this, [this] { btnCQClick(); });
    pcStatistiques->setCurrentWidget(PageAccueil);
}

TFrmStatistiquesMurv::~TFrmStatistiquesMurv() = default;

// Ignored while a calculation runs, because rebuilding would delete the grids it is writing to and
// change the years it is looping over. Otherwise all results are forgotten, since the new grids
// are empty, and the window returns to its home page.
void TFrmStatistiquesMurv::SetParametres(const TParametresMurv &parametres)
{
    if (m_enCours)
        return;
    m_parametres = parametres;
    for (bool &c : m_calcule)
        c = false;
    ConstruitGrillesAnnees();
    FormShow();
}

// Replaces the per-year labels and grids with a fresh set for the current parameters. The pointer
// lists are cleared right after the widgets are deleted and refilled in the order of Annees, which
// the calculations rely on when they index them. The two grids that are not per year keep just
// their heading row.
void TFrmStatistiquesMurv::ConstruitGrillesAnnees()
{
    MvVide(m_zoneDiagnostic);
    MvVide(m_zoneCESS);
    MvVide(m_zoneCQ);
    lblDiagnostic.clear();
    grdDiagnostic.clear();
    lblCESS.clear();
    grdCESS.clear();
    lblCQ.clear();
    grdCQ.clear();
    grdContrats->setRowCount(1);
    grdRedoublement->setRowCount(1);
    const int matieres = int(m_parametres.MatieresDiagnostic.size());
    for (int i = 0; i < m_parametres.Annees.size(); ++i) {
        const int annee = m_parametres.Annees[i];
        QWidget *parent = m_zoneDiagnostic->parentWidget();
        auto *l = new QLabel(LibelleAnneeMurv(annee, true), parent);
        // One row per subject is reserved now, so CalculeDiagnostic fills cells without inserting
        // rows. With three subjects the grid has kEntetesDiagnostic + 3 rows.
        auto *g =
            MvGrille(kEntetesDiagnostic + matieres, 5, QStringLiteral("grdDiagnostic%1").arg(i + 1), parent);
        const char *colonnes[] = {"Matières", "I", "F", "B", "TB"};
        for (int c = 0; c < 5; ++c)
            MvCellule(g, 0, c, QString::fromUtf8(colonnes[c]), true);
        MvAjuste(g);
        m_zoneDiagnostic->addWidget(l);
        m_zoneDiagnostic->addWidget(g);
        lblDiagnostic << l;
        grdDiagnostic << g;

        parent = m_zoneCESS->parentWidget();
        l = new QLabel(LibelleAnneeMurv(annee), parent);
        // The extra row is a blank line under the headings until the statistic is computed.
        g = MvGrille(kEntetesCESS + 1, 5, QStringLiteral("grdCESS%1").arg(i + 1), parent);
        MvEnteteGroupes(g, QStringLiteral("Matières"), QStringLiteral("< 50%"), QStringLiteral(">= 50%"));
        MvAjuste(g);
        m_zoneCESS->addWidget(l);
        m_zoneCESS->addWidget(g);
        lblCESS << l;
        grdCESS << g;

        parent = m_zoneCQ->parentWidget();
        l = new QLabel(LibelleAnneeMurv(annee), parent);
        g = MvGrille(kEntetesCQ, 6, QStringLiteral("grdCQ%1").arg(i + 1), parent);
        MvEnteteGroupes(g, QStringLiteral("Options"), QStringLiteral("Réussite CQ"),
                        QStringLiteral("% EI validée"));
        // The hidden column keeps the option code beside its label, where RemplitCQ writes it.
        g->setColumnHidden(kColonneCodeCQ, true);
        MvAjuste(g);
        m_zoneCQ->addWidget(l);
        m_zoneCQ->addWidget(g);
        lblCQ << l;
        grdCQ << g;
    }
    // The stretch takes up the spare height, so the grids stay packed at the top of their zone.
    for (QVBoxLayout *zone : {m_zoneDiagnostic, m_zoneCESS, m_zoneCQ})
        zone->addStretch(1);
}

void TFrmStatistiquesMurv::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored; the page being read is then kept.
    if (!event->spontaneous())
        FormShow();
}

void TFrmStatistiquesMurv::closeEvent(QCloseEvent *event)
{
    // The computation still holds the year objects and the grids.
    if (m_enCours) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Puts the subject names in the diagnostic grids before any calculation and goes back to the home
// page. Results already computed stay in their grids. During a calculation the page is left alone,
// as a show event can arrive through MvMessages.
void TFrmStatistiquesMurv::FormShow()
{
    for (QTableWidget *g : std::as_const(grdDiagnostic))
        for (int m = 0; m < m_parametres.MatieresDiagnostic.size(); ++m)
            MvCellule(g, kEntetesDiagnostic + m, 0, m_parametres.MatieresDiagnostic[m].Libelle);
    if (!m_enCours)
        pcStatistiques->setCurrentWidget(PageAccueil);
}

// Returns the window's own school when it is of the requested year, otherwise builds one and
// stores it in possede. The caller must keep possede alive as long as it uses the pointer. The
// calculations declare it inside their loop, so one year's object is freed before the next is
// built.
TEcole *TFrmStatistiquesMurv::AnneeCalcul(int annee, std::unique_ptr<TEcole> &possede) const
{
    if (m_ecole && m_ecole->AnneeScolaire == annee)
        return m_ecole;
    possede = std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(),
                                       std::nullopt, true);
    return possede.get();
}

// Shows the page and, unless its result is already there, runs calcul with the buttons disabled. A
// calculation returning false, or ending in one of the exceptions caught here, leaves the rank
// unmarked, so the next click starts it again.
void TFrmStatistiquesMurv::Affiche(QPushButton *bouton, QWidget *page, int rang,
                                   const std::function<bool()> &calcul)
{
    if (m_enCours)
        return;
    pcStatistiques->setCurrentWidget(page);
    if (m_calcule[rang])
        return;
    const QString legende = bouton->text();
    const QList<QPushButton *> boutons{btnBilanDiagnostique, btnCESS, btnRedoublement, btnContrats, btnCQ};
    // Must be set before the first MvMessages, since that call can already deliver an event that
    // leads back here.
    m_enCours = true;
    for (QPushButton *b : boutons)
        b->setEnabled(false);
    bouton->setText(MvEnCours());
    MvMessages();
    bool fini = false;
    QString erreur;
    try {
        fini = calcul();
    } catch (const Exception &e) {
        erreur = e.Message();
    } catch (const std::exception &e) {
        erreur = QString::fromUtf8(e.what());
    }
    // Reached after success, cancellation or a caught error alike, so the caption and the buttons
    // are restored before any error is shown.
    bouton->setText(legende);
    for (QPushButton *b : boutons)
        b->setEnabled(true);
    m_enCours = false;
    m_calcule[rang] = fini;
    if (!erreur.isEmpty())
        ShowError(QStringLiteral("Le calcul de la statistique a été interrompu par une erreur :\r\n") +
                  erreur);
}

void TFrmStatistiquesMurv::btnBilanDiagnostiqueClick()
{
    Affiche(btnBilanDiagnostique, PageBilanDiagnostique, MvDiagnostic,
            [this] { return CalculeDiagnostic(); });
}

void TFrmStatistiquesMurv::btnCESSClick()
{
    Affiche(btnCESS, PageCESS, MvCESS, [this] { return CalculeCESS(); });
}

void TFrmStatistiquesMurv::btnRedoublementClick()
{
    Affiche(btnRedoublement, PageRedoublement, MvRedoublement, [this] { return CalculeRedoublement(); });
}

void TFrmStatistiquesMurv::btnContratsClick()
{
    Affiche(btnContrats, PageContrats, MvContrats, [this] { return CalculeContrats(); });
}

void TFrmStatistiquesMurv::btnCQClick()
{
    Affiche(btnCQ, PageCQ, MvCQ, [this] { return CalculeCQ(); });
}

// Fills the rows reserved by ConstruitGrillesAnnees, one grid per year. The four shares go to
// columns 1 to 4 in heading order: for the third subject, partI lands in column 1 of row
// kEntetesDiagnostic + 2.
bool TFrmStatistiquesMurv::CalculeDiagnostic()
{
    for (int i = 0; i < m_parametres.Annees.size(); ++i) {
        std::unique_ptr<TEcole> possede;
        TEcole *ecole = AnneeCalcul(m_parametres.Annees[i], possede);
        QTableWidget *g = grdDiagnostic[i];
        for (int m = 0; m < m_parametres.MatieresDiagnostic.size(); ++m) {
            const TMatiereMurv &matiere = m_parametres.MatieresDiagnostic[m];
            double partI = 0, partF = 0, partB = 0, partTB = 0;
            ecole->GetDiagnosticRates(matiere.Id, partI, partF, partB, partTB);
            const int ligne = kEntetesDiagnostic + m;
            MvCellule(g, ligne, 0, matiere.Libelle);
            const double parts[] = {partI, partF, partB, partTB};
            for (int c = 0; c < 4; ++c)
                MvCellule(g, ligne, c + 1, TexteTauxMurv(parts[c]));
            MvMessages();
        }
    }
    return true;
}

// Builds each year's grid in two passes: the ClasseTQ subjects create the rows and fill columns 1
// and 2, then the ClasseP results are merged into columns 3 and 4. Failures go under "< 50%" and
// passes under ">= 50%".
bool TFrmStatistiquesMurv::CalculeCESS()
{
    for (int i = 0; i < m_parametres.Annees.size(); ++i) {
        const int annee = m_parametres.Annees[i];
        QLabel *l = lblCESS[i];
        QTableWidget *g = grdCESS[i];
        l->setText(LibelleAnneeMurv(annee) + QStringLiteral(" (calcul en cours...)"));
        // Drops the blank row, and any rows left by an interrupted run, so that a new run does not
        // add to them.
        g->setRowCount(kEntetesCESS);
        MvMessages();
        std::unique_ptr<TEcole> possede;
        TEcole *ecole = AnneeCalcul(annee, possede);
        QList<QPair<QString, TMatiere *>> matieres, reussites, echecs;
        ecole->GetSubjectPassRates(matieres, reussites, m_parametres.ClasseTQ, echecs);
        // Entry r describes grid row kEntetesCESS + r, so ids and the grid must grow together. An
        // entry without a subject object is recorded as -1.
        QList<int> ids; // the subject of each data row
        for (int k = 0; k < matieres.size(); ++k) {
            const int ligne = g->rowCount();
            g->insertRow(ligne);
            MvCellule(g, ligne, 0, matieres[k].first);
            // value(k) gives an empty text when the list is shorter than the subjects, where an
            // index would go out of bounds.
            MvCellule(g, ligne, 1, echecs.value(k).first);
            MvCellule(g, ligne, 2, reussites.value(k).first);
            ids << (matieres[k].second ? matieres[k].second->Id : -1);
        }
        ecole->GetSubjectPassRates(matieres, reussites, m_parametres.ClasseP, echecs);
        for (int k = 0; k < matieres.size(); ++k) {
            const int id = matieres[k].second ? matieres[k].second->Id : -1;
            int trouve = -1;
            // A known id is compared with ids; without one, the names are compared. If the first
            // pass gave ids 4 and 7 and the second gives 7 and 9, subject 7 is found at r = 1 and
            // reuses that row, while 9 gets a new row at r = 2 with columns 1 and 2 empty.
            for (int r = 0; r < ids.size() && trouve < 0; ++r)
                if (id >= 0 ? ids[r] == id : MvTexte(g, kEntetesCESS + r, 0) == matieres[k].first)
                    trouve = r;
            if (trouve < 0) {
                trouve = int(ids.size());
                ids << id;
                g->insertRow(g->rowCount());
                MvCellule(g, kEntetesCESS + trouve, 0, matieres[k].first);
            }
            MvCellule(g, kEntetesCESS + trouve, 3, echecs.value(k).first);
            MvCellule(g, kEntetesCESS + trouve, 4, reussites.value(k).first);
        }
        // With no subject in either class, one blank row is kept under the headings.
        if (g->rowCount() == kEntetesCESS)
            g->insertRow(kEntetesCESS);
        MvAjuste(g);
        l->setText(LibelleAnneeMurv(annee));
        MvMessages();
    }
    return true;
}

// Unlike the other statistics, this one takes its years from GetAocCounts on the window's school,
// not from the parameters. The grid is cut back to its heading first, and without a school it
// stays that way.
bool TFrmStatistiquesMurv::CalculeRedoublement()
{
    grdRedoublement->setRowCount(1);
    if (!m_ecole)
        return true;
    QStringList annees, nombres;
    m_ecole->GetAocCounts(annees, nombres);
    grdRedoublement->setRowCount(1 + int(annees.size()));
    for (int k = 0; k < annees.size(); ++k) {
        MvCellule(grdRedoublement, 1 + k, 0, annees[k]);
        MvCellule(grdRedoublement, 1 + k, 1, nombres.value(k));
    }
    return true;
}

// One row per configured year: the total is a count, while the two other columns are shares of it.
bool TFrmStatistiquesMurv::CalculeContrats()
{
    grdContrats->setRowCount(1 + int(m_parametres.Annees.size()));
    for (int i = 0; i < m_parametres.Annees.size(); ++i) {
        const int annee = m_parametres.Annees[i];
        const int ligne = 1 + i;
        MvCellule(grdContrats, ligne, 0, LibelleAnneeMurv(annee) + QStringLiteral(" (calcul en cours)"));
        MvMessages();
        std::unique_ptr<TEcole> possede;
        TEcole *ecole = AnneeCalcul(annee, possede);
        int mineurs = 0, majeurs = 0;
        const int total = ecole->GetFreePupilCounts(mineurs, majeurs);
        MvCellule(grdContrats, ligne, 0, LibelleAnneeMurv(annee));
        MvCellule(grdContrats, ligne, 1, QString::number(total));
        // No free pupil: no share to give.
        MvCellule(grdContrats, ligne, 2, total > 0 ? TexteTauxMurv(100.0 * mineurs / total) : QString());
        MvCellule(grdContrats, ligne, 3, total > 0 ? TexteTauxMurv(100.0 * majeurs / total) : QString());
        MvMessages();
    }
    return true;
}

// Returns false only when the code dialog does, which makes CalculeCQ stop. It returns true
// without asking when the user may not write or when no grid lacks a code.
bool TFrmStatistiquesMurv::DemandeCodesManquants(TEcole &ecole, const QString &classeCode)
{
    // The dialog writes the grid rows: without the right the codes stay as
    // they are and the rates are computed on them.
    if (!PeutEcrire({.Module = ModuleDroit::Etablissement}))
        return true;
    QStringList codes;
    ecole.GetGrillesSansOption(classeCode, codes);
    QList<TGrille *> grilles;
    // A code with no matching grid object is skipped, and a school without a grid list yields
    // nothing to ask for.
    for (const QString &code : std::as_const(codes))
        if (TGrille *g = ecole.Grilles ? ecole.Grilles->GetGrille(classeCode, code) : nullptr)
            grilles << g;
    if (grilles.isEmpty())
        return true;
    // Created the first time a dialog needs it, then reused for the other classes and years.
    if (!m_options)
        m_options = std::make_unique<TListeOption>();
    return DemandeCodesOptionsGrilles(this, ecole, grilles, m_options.get());
}

// Appends one row per option of the class. The returned rate goes to colonne and the average to
// the next column, so ClasseP with colonne 3 fills 3 and 4 and leaves 1 and 2 empty. Rows are not
// merged between classes as in CalculeCESS. The grid is resized after each row so that the new
// line shows while the rest is computed.
void TFrmStatistiquesMurv::RemplitCQ(TEcole &ecole, QTableWidget *grille, const QString &classeCode,
                                     int colonne)
{
    QStringList options, libelles;
    ecole.GetOptionsGrilles(classeCode, options, libelles);
    for (int k = 0; k < options.size(); ++k) {
        double moyenne = 0;
        const double taux = ecole.GetQualificationRates(classeCode, options[k], moyenne);
        const int ligne = grille->rowCount();
        grille->insertRow(ligne);
        MvCellule(grille, ligne, 0, libelles.value(k));
        MvCellule(grille, ligne, colonne, TexteTauxMurv(taux));
        MvCellule(grille, ligne, colonne + 1, TexteTauxMurv(moyenne));
        MvCellule(grille, ligne, kColonneCodeCQ, options[k]);
        MvAjuste(grille);
        MvMessages();
    }
}

bool TFrmStatistiquesMurv::CalculeCQ()
{
    // All years are emptied before the first is computed, so a run after a cancellation neither
    // duplicates rows nor shows old ones beside new ones.
    for (QTableWidget *g : std::as_const(grdCQ)) {
        g->setRowCount(kEntetesCQ);
        MvAjuste(g);
    }
    for (int i = 0; i < m_parametres.Annees.size(); ++i) {
        const int annee = m_parametres.Annees[i];
        QLabel *l = lblCQ[i];
        l->setText(LibelleAnneeMurv(annee) + QStringLiteral(" (calcul en cours...)"));
        MvMessages();
        std::unique_ptr<TEcole> possede;
        TEcole *ecole = AnneeCalcul(annee, possede);
        // The class codes are held by reference to m_parametres, which stays unchanged here
        // because SetParametres does nothing while m_enCours is set.
        const struct
        {
            const QString &classe;
            int colonne;
        } classes[] = {{m_parametres.ClasseTQ, 1}, {m_parametres.ClasseP, 3}};
        for (const auto &c : classes) {
            // Asked before the class is filled, so that codes entered in the dialog are there when
            // RemplitCQ reads the options. On refusal the label loses its progress text, the rows
            // already written stay visible, and false makes the next click restart from the first
            // year.
            if (!DemandeCodesManquants(*ecole, c.classe)) {
                l->setText(LibelleAnneeMurv(annee));
                return false;
            }
            RemplitCQ(*ecole, grdCQ[i], c.classe, c.colonne);
        }
        l->setText(LibelleAnneeMurv(annee));
        MvMessages();
    }
    return true;
}
