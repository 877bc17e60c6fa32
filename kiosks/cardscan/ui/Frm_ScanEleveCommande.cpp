// The card-scan kiosk's services on the meals already in the database: the
// reception of today's reserved meals (mode 2) and "Commande du jour", its
// list on screen and its print.

#include "kiosks/cardscan/ui/Frm_ScanEleve.h"

#include "core/base/TraceLogs.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "kiosks/ui/LecteurCarte.h"
#include "shell/ButtonEx.h"

#include <QLabel>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Button colours of these two screens: green validates the reception, brown cancels it, blue goes
// back from the day's list. btnImprimer is given none of them here and keeps what Bouton() set.
const QColor kCommandeVert(0, 181, 0);
const QColor kCommandeMarron(128, 0, 0);
const QColor kCommandeNavigation(10, 89, 195);
constexpr int kCommandeTagLabel = 10001;

// Sets the normal and the down colour to the same value, so the colour does not change between the
// two states.
void CommandeCouleur(TButtonEx *b, const QColor &couleur)
{
    b->SetCouleur(couleur);
    b->SetCouleurDown(couleur);
}

// The print of "Commande du jour": a title, the school, the year and the
// day, then one shaded line a meal ("Ombre…" views: odd lines light grey).
const char kCommandeModele[] = R"({
 "name": "Commande du jour",
 "title": "Commande du jour",
 "pages": [
  {
   "paper": "A4",
   "orientation": "portrait",
   "margins": 36,
   "bands": [
    {
     "type": "title",
     "name": "Titre",
     "height": 120,
     "views": [
      {"type": "memo", "name": "TitreDocument", "x": 0, "y": 0, "width": 684, "height": 26,
       "text": "Commande de sandwich", "align": "center",
       "font": {"family": "Tahoma", "size": 16, "bold": true}},
      {"type": "memo", "name": "NomEcole", "x": 0, "y": 34, "width": 684, "height": 18,
       "text": "[NomEcole]", "font": {"family": "Tahoma", "size": 11, "bold": true}},
      {"type": "memo", "name": "Annee", "x": 0, "y": 54, "width": 684, "height": 16,
       "text": "Année Scolaire [AnneeScolaire]", "font": {"family": "Tahoma", "size": 10}},
      {"type": "memo", "name": "Date", "x": 0, "y": 72, "width": 684, "height": 16,
       "text": "[DateDebut]", "font": {"family": "Tahoma", "size": 10}},
      {"type": "line", "name": "Trait", "x": 0, "y": 94, "width": 684, "height": 0, "lineWidth": 1},
      {"type": "memo", "name": "TitreRepas", "x": 0, "y": 100, "width": 520, "height": 16,
       "text": "Nom du sandwich", "font": {"family": "Tahoma", "size": 10, "bold": true}},
      {"type": "memo", "name": "TitreQuantite", "x": 520, "y": 100, "width": 164, "height": 16,
       "text": "Quantité", "align": "right", "font": {"family": "Tahoma", "size": 10, "bold": true}}
     ]
    },
    {
     "type": "masterData",
     "name": "MasterData1",
     "height": 20,
     "dataset": "MasterDataSet",
     "views": [
      {"type": "memo", "name": "OmbreRepas", "x": 0, "y": 0, "width": 520, "height": 20,
       "text": "[REPAS]", "valign": "center", "font": {"family": "Tahoma", "size": 10}},
      {"type": "memo", "name": "OmbreQuantite", "x": 520, "y": 0, "width": 164, "height": 20,
       "text": "[Quantite]", "align": "right", "valign": "center", "font": {"family": "Tahoma", "size": 10}}
     ]
    }
   ]
  }
 ]
})";

} // namespace

// The hidden tree is the one store behind both outputs: ShowCommandeDuJour draws its labels from
// it and BuildRapportCommandeDuJour prints from it. Each top-level item is a meal line, and its
// number of children is the quantity.
void TFrmScanEleve::BuildCommande()
{
    panCommande = AddScreen(9, "panCommande", QStringLiteral("Commande du jour"));
    tvCommande = new QTreeWidget(panCommande);
    tvCommande->setObjectName(QStringLiteral("tvCommande"));
    tvCommande->setColumnCount(4);
    tvCommande->setHeaderLabels({QStringLiteral("libelle"), QStringLiteral("type id"),
                                 QStringLiteral("supplement 1 id"), QStringLiteral("supplement 2 id")});
    tvCommande->hide();
    btnImprimer = Bouton(panCommande, QStringLiteral("Imprimer"), "btnImprimer");
    btnPrecedentCommandeJour = Bouton(panCommande, QStringLiteral("Précédent"), "btnPrecedentCommandeJour");
    CommandeCouleur(btnPrecedentCommandeJour, kCommandeNavigation);
    connect(btnImprimer, &TButtonEx::clicked, this, &TFrmScanEleve::PrintCommandeDuJour);
    connect(btnPrecedentCommandeJour, &TButtonEx::clicked, this, [this] { AnnulerRecherche(false); });
}

// The texts start empty; only their places are set here, in coordinates of the 700 x 420 box.
// PlaceCommande therefore has to move just the box when the window's size changes.
void TFrmScanEleve::BuildReception()
{
    panReceptionCommande = AddScreen(10, "panReceptionCommande", QString());
    QWidget *boite = AddBox(panReceptionCommande, "panBoiteReception", 700, 420);
    // PlaceCommande finds the box by this name, as no member keeps it. With another name the
    // lookup gives null and the box is silently left uncentred.
    boite->setObjectName(QStringLiteral("panBoiteReception"));
    imgPhotoReception = Texte(boite, QString(), "imgPhotoReception", 10);
    imgPhotoReception->setGeometry(30, 30, 145, 174);
    lblNomReception = Texte(boite, QString(), "lblNomReception", 20);
    lblPrenomReception = Texte(boite, QString(), "lblPrenomReception", 20);
    lblClasseReception = Texte(boite, QString(), "lblClasseReception", 18);
    lblNomReception->setGeometry(200, 40, 480, 34);
    lblPrenomReception->setGeometry(200, 80, 480, 34);
    lblClasseReception->setGeometry(200, 120, 480, 34);
    lblLibelleReceptionCommande = Texte(boite, QString(), "lblLibelleReceptionCommande", 18);
    lblLibelleReceptionCommande->setWordWrap(true);
    lblLibelleReceptionCommande->setGeometry(30, 215, 640, 70);
    btnValiderReceptionCommande = Bouton(boite, QStringLiteral("valider"), "btnValiderReceptionCommande");
    CommandeCouleur(btnValiderReceptionCommande, kCommandeVert);
    // Counted from the right edge of the 700 wide box: 460 here and 580 for Annuler, 120 pixels
    // apart. Both sums must follow the width passed to AddBox.
    btnValiderReceptionCommande->move(700 - 240, 300);
    btnAnnulerReception = Bouton(boite, QStringLiteral("Annuler"), "btnAnnulerReception");
    CommandeCouleur(btnAnnulerReception, kCommandeMarron);
    btnAnnulerReception->move(700 - 120, 300);

    connect(btnValiderReceptionCommande, &TButtonEx::clicked, this, [this] {
        // m_occupe is shared with btnCommandeDuJourClick, so a click that comes while either
        // handler holds it is dropped, not queued.
        TBusyGuard garde(m_occupe);
        if (!garde.Taken())
            return;
        // On failure the handler leaves before AnnulerRecherche, so it does not itself close the
        // box: the controller's message and the status are refreshed over it.
        if (!m_controleur->ValidateReception()) {
            MessageShown(m_controleur->Message());
            StatusChanged();
            return;
        }
        AnnulerRecherche(false);
    });
    connect(btnAnnulerReception, &TButtonEx::clicked, this, [this] {
        // The controller goes home first and the window follows, without ValidateReception being
        // called.
        m_controleur->ReturnHome();
        RetourAccueil();
    });
}

// Keeps the buttons at fixed distances from the panel's edges and centres the reception box. For
// 1280 x 1024, Imprimer goes to (1160, 904) and a 700 x 420 box to (290, 302).
void TFrmScanEleve::PlaceCommande(int w, int h)
{
    btnImprimer->move(w - 120, h - 120);
    btnPrecedentCommandeJour->move(50, h - 120);
    if (QWidget *boite = panReceptionCommande->findChild<QWidget *>(QStringLiteral("panBoiteReception")))
        boite->move((w - boite->width()) / 2, (h - boite->height()) / 2);
}

void TFrmScanEleve::btnCommandeDuJourClick()
{
    TBusyGuard garde(m_occupe);
    if (!garde.Taken())
        return;
    // The old list goes before the new one is asked for. If the controller then fails, the tree is
    // empty, so PrintCommandeDuJour has nothing old to print, and the screen is not switched.
    ClearCommandeDuJour();
    if (!m_controleur->BuildCommandeDuJour()) {
        // Offline, or the server lost while counting: the list needs it.
        MessageShown(m_controleur->Message());
        StatusChanged();
        return;
    }
    for (const TLigneCommandeJour &ligne : m_controleur->CommandeDuJour()) {
        // Giving the tree as parent adds the item to it and hands over ownership;
        // ClearCommandeDuJour frees it with tvCommande->clear().
        auto *noeud = new QTreeWidgetItem(tvCommande, {ligne.Texte, QString::number(ligne.TypeId),
                                                       QString::number(ligne.Supplement1),
                                                       QString::number(ligne.Supplement2)});
        // The quantity is stored as one child per unit: 3 gives three children, read back as "3x".
        // A quantity of 0 would still leave a line, shown as "0x".
        for (int i = 0; i < ligne.Quantite; ++i)
            new QTreeWidgetItem(noeud, {ligne.Texte});
    }
    ShowCommandeDuJour();
    ShowScreen(9);
}

void TFrmScanEleve::ClearCommandeDuJour()
{
    // qDeleteAll frees the labels but leaves their pointers in the list. Without the clear() after
    // it, CommandeLabels() would return dangling pointers and the next call would delete them
    // again.
    qDeleteAll(m_labelsCommande);
    m_labelsCommande.clear();
    tvCommande->clear();
}

// Turns the tree into labels on panCommande. It only adds labels, so ClearCommandeDuJour must have
// run before, or the new lines would be drawn over the old ones.
void TFrmScanEleve::ShowCommandeDuJour()
{
    auto label = [this](const QString &texte, int y) {
        QLabel *l = Texte(panCommande, texte, "lblLigneCommande", 12);
        QFont f(QStringLiteral("tahoma"));
        f.setPointSize(12);
        f.setBold(true);
        l->setFont(f);
        l->setProperty("Tag", kCommandeTagLabel);
        // The width is taken from the panel at this moment, with a floor of 400: a 1280 wide panel
        // gives 1080, a 500 wide one gives 400. PlaceCommande does not adjust it later.
        l->setGeometry(50, y, std::max(400, panCommande->width() - 200), 26);
        // Qt keeps a child hidden when it is added to a parent already visible, so it must be
        // shown explicitly.
        l->show();
        m_labelsCommande.append(l);
    };
    if (tvCommande->topLevelItemCount() == 0) {
        label(QStringLiteral("Aucune commande pour le moment"), 200);
        btnImprimer->setEnabled(false);
        return;
    }
    // The button outlives each list, so this undoes the disabling left by an earlier empty one.
    btnImprimer->setEnabled(true);
    for (int i = 0; i < tvCommande->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *noeud = tvCommande->topLevelItem(i);
        // Rows are 30 pixels apart from y = 150: the third line (i = 2) is at 210, with 4 pixels
        // between labels 26 high.
        label(QString::number(noeud->childCount()) + QStringLiteral("x ") + noeud->text(0), 150 + 30 * i);
    }
}

// Takes the lines from the tree, not from the controller, so the paper matches the list on screen;
// only the heading comes from the controller. The variable names must match the bracketed ones in
// kCommandeModele. The caller owns the report.
std::unique_ptr<TRapport2> TFrmScanEleve::BuildRapportCommandeDuJour()
{
    auto rapport =
        std::make_unique<TRapport2>(QStringLiteral("Commande du jour"), QByteArray(kCommandeModele));
    const TEnteteCommandeJour entete = m_controleur->EnteteCommandeDuJour();
    rapport->SetVariable(QStringLiteral("NomEcole"), entete.NomEcole);
    rapport->SetVariable(QStringLiteral("AnneeScolaire"), entete.AnneeScolaire);
    rapport->SetVariable(QStringLiteral("DateDebut"), entete.DateDebut);
    for (int i = 0; i < tvCommande->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *noeud = tvCommande->topLevelItem(i);
        TRapportNode *ligne = rapport->AddNode(nullptr, noeud->text(0));
        ligne->SetVariable(QStringLiteral("REPAS"), noeud->text(0));
        ligne->SetVariable(QStringLiteral("Quantite"),
                           QString::number(noeud->childCount()) + QStringLiteral("x"));
    }
    rapport->Report().SetTitle(QStringLiteral("Commande du jour"));
    return rapport;
}

void TFrmScanEleve::PrintCommandeDuJour()
{
    if (tvCommande->topLevelItemCount() == 0)
        return;
    // SetPrinterCheck can replace this function, but not with an empty one: calling an empty
    // std::function throws.
    if (!m_imprimantePresente()) {
        MessageShown(QStringLiteral("Aucune imprimante installée"));
        return;
    }
    std::unique_ptr<TRapport2> rapport = BuildRapportCommandeDuJour();
    if (!rapport->Print()) {
        const QString cause = rapport->Report().ErrorText();
        MessageShown(QStringLiteral("La commande du jour n'a pas été imprimée.") +
                     (cause.isEmpty() ? QString() : QStringLiteral(" ") + cause));
        return;
    }
    // The empty text replaces the message of an earlier failed attempt. NotePrinted is reached
    // only once Print() has returned true.
    MessageShown(QString());
    m_controleur->NotePrinted();
}
