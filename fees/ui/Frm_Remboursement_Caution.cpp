/*
 * Shows deposits with their pupils in two checkable trees, one for those not refunded and one for
 * those refunded, and records, deletes, exports or prints what is ticked. Charge fills a tab from
 * the school; each tree row then carries the positions of its deposit and pupil in the tab's list.
 * A click goes through CheckClick into the tab's TCochesCautions, and AfficheCoches writes the
 * resulting state back to the tree. The commands read that object and not the tree, so the two
 * must stay in step. Init has to come before the first load.
 */
#include "fees/ui/Frm_Remboursement_Caution.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/PopupButton97.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/RelectureCompteFrais.h"
#include "fees/ui/Frm_Ajout_Paiement_Eleve.h"
#include "fees/ui/ImpressionCompte.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

// The export's file: asked of the user unless a test answers.
std::function<QString(QWidget *)> &ChoixFichierExportCautions()
{
    // The static lives as long as the program and is returned by reference, so a function assigned
    // to the result replaces the file dialog for all later calls.
    static std::function<QString(QWidget *)> choix = [](QWidget *parent) {
        return QFileDialog::getSaveFileName(parent, QString(), QStringLiteral("Remboursement caution.csv"),
                                            QStringLiteral("Fichier CSV (*.csv)"));
    };
    return choix;
}

namespace {

// The name column takes the spare width; the others are fitted to their content by Charge once
// there are rows. The parent given here is temporary, as addTab moves the tree into the tab
// widget.
QTreeWidget *ArbreCautions(const char *nom, const QStringList &colonnes, QWidget *parent)
{
    auto *t = new QTreeWidget(parent);
    t->setObjectName(QLatin1String(nom));
    t->setHeaderLabels(colonnes);
    t->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    t->setRootIsDecorated(true);
    return t;
}

// Both roles hold positions in the tab's list, not database ids. A deposit row has -1 as its
// pupil, which is how CheckClick tells it from a pupil row. The positions are good only until the
// next Charge.
constexpr int kRoleCaution = Qt::UserRole;
constexpr int kRoleEleve = Qt::UserRole + 1;

} // namespace

TFrmRemboursementCaution::TFrmRemboursementCaution(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRemboursementCaution"));
    setWindowTitle(QStringLiteral("Gestion des remboursements de cautions"));
    auto *racine = new QVBoxLayout(this);
    auto *barre = new QHBoxLayout;
    PopupButton971 = new TPopupButton97(this);
    PopupButton971->setObjectName(QStringLiteral("PopupButton971"));
    PopupButton971->setText(QStringLiteral("Ajouter un remboursement"));
    PopupButton971->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PopupMenu1 = new QMenu(this);
    MenuItem4 = PopupMenu1->addAction(QStringLiteral("Supprimer un remboursement"));
    MenuItem4->setObjectName(QStringLiteral("MenuItem4"));
    PopupButton971->SetPopupMenu(PopupMenu1);
    btnExcel = new QPushButton(QStringLiteral("Enregistrer votre remboursement"), this);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    barre->addWidget(PopupButton971);
    barre->addWidget(btnExcel);
    barre->addStretch(1);
    racine->addLayout(barre);

    PageCaution = new QTabWidget(this);
    PageCaution->setObjectName(QStringLiteral("PageCaution"));
    tvCaution = ArbreCautions("tvCaution", {QStringLiteral("Nom"), QStringLiteral("Classe"), QStringLiteral("Montant payé")},
                              this);
    tvCautionRembourser = ArbreCautions("tvCautionRembourser",
                                        {QStringLiteral("Nom"), QStringLiteral("Classe"), QStringLiteral("Montant payé"),
                                         QStringLiteral("Remboursement caution"), QStringLiteral("Solde")},
                                        this);
    PageCaution->addTab(tvCaution, QStringLiteral("Affiche les cautions non remboursées"));
    PageCaution->addTab(tvCautionRembourser, QStringLiteral("Affiche les cautions remboursées"));
    racine->addWidget(PageCaution, 1);
    // Entry 0 goes with the first tab and entry 1 with the second. The trees must be set before a
    // load, since Charge clears the entry's tree straight away.
    m_onglets[0].arbre = tvCaution;
    m_onglets[1].arbre = tvCautionRembourser;

    // Connected after both addTab calls: adding the first tab makes it current and emits
    // currentChanged, which would otherwise start a load before Init has given the school.
    connect(PageCaution, &QTabWidget::currentChanged, this, &TFrmRemboursementCaution::PageCautionChange);
    connect(PopupButton971, &TPopupButton97::clicked, this, &TFrmRemboursementCaution::PopupButton971LeftClick);
    connect(PopupButton971, &TPopupButton97::RightPressed, this, &TFrmRemboursementCaution::PopupButton971RightClick);
    connect(MenuItem4, &QAction::triggered, this, &TFrmRemboursementCaution::MenuItem4Click);
    connect(btnExcel, &QPushButton::clicked, this, &TFrmRemboursementCaution::btnExcelClick);
    // itemChanged is emitted for changes made by code as well as by the user, which is why Charge
    // and AfficheCoches block the tree's signals while they write.
    connect(tvCaution, &QTreeWidget::itemChanged, this, &TFrmRemboursementCaution::tvCautionCheckClick);
    connect(tvCautionRembourser, &QTreeWidget::itemChanged, this,
            &TFrmRemboursementCaution::tvCautionRembourserCheckClick);
}

void TFrmRemboursementCaution::Init(TEcole *ecole)
{
    // Borrowed pointer, and no load here: the caller asks for the list once the school is set.
    m_ecole = ecole;
}

const QList<TCautionAffichee> &TFrmRemboursementCaution::Cautions(TOngletCautions onglet) const
{
    return Onglet(onglet).cautions;
}

const TCochesCautions &TFrmRemboursementCaution::Coches(TOngletCautions onglet) const
{
    return Onglet(onglet).coches;
}

void TFrmRemboursementCaution::LoadCautions()
{
    Charge(TOngletCautions::NonRemboursees);
}

void TFrmRemboursementCaution::LoadCautionsRembourser()
{
    Charge(TOngletCautions::Remboursees);
}

// Rebuilds one tab from nothing: tree, list and ticks are emptied together, then the list is
// loaded, the ticks are sized on it and the rows are created in the same order. Ticks made before
// the call are lost. With no school the tab is left empty.
void TFrmRemboursementCaution::Charge(TOngletCautions o)
{
    TOnglet &onglet = Onglet(o);
    // Setting flags, check states and data on rows already in the tree emits itemChanged.
    // Unblocked, CheckClick would run on rows whose positions are not stored yet.
    const QSignalBlocker bloque(onglet.arbre);
    onglet.arbre->clear();
    onglet.cautions.clear();
    onglet.coches = TCochesCautions();
    if (!m_ecole)
        return;
    {
        // The inner block closes the progress window as soon as the loading ends, before the rows
        // are built.
        TFrmInProgress progres(this);
        progres.SetTitle(QStringLiteral("Chargement des données en cours ..."));
        progres.show();
        onglet.cautions = ChargeCautions(*m_ecole, o,
                                         [&progres](const QString &caution, const QString &eleve, int position, int total) {
                                             progres.SetTexts(caution, eleve);
                                             progres.SetProgress(position, total);
                                         });
    }
    // Must follow the load, as the ticks are addressed by the positions of this very list.
    onglet.coches = TCochesCautions(onglet.cautions);
    for (int c = 0; c < onglet.cautions.size(); ++c) {
        const TCautionAffichee &caution = onglet.cautions[c];
        auto *noeud = new QTreeWidgetItem(onglet.arbre, {caution.Caution->LIBELLE});
        noeud->setFlags(noeud->flags() | Qt::ItemIsUserCheckable);
        noeud->setCheckState(0, Qt::Unchecked);
        // For the third pupil of the second deposit, the child row below gets 1 and 2; its parent
        // gets 1 and -1.
        noeud->setData(0, kRoleCaution, c);
        noeud->setData(0, kRoleEleve, -1);
        for (int e = 0; e < caution.Eleves.size(); ++e) {
            const TEleveCaution &eleve = caution.Eleves[e];
            QStringList colonnes{eleve.Nom, eleve.Classe, TexteMontantCaution(eleve.Paye)};
            // Only the tree of refunded deposits has five columns, so the refund and the balance
            // are added for it alone.
            if (o == TOngletCautions::Remboursees)
                colonnes << TexteMontantCaution(eleve.MontantRembourse) << TexteMontantCaution(eleve.Solde);
            auto *fils = new QTreeWidgetItem(noeud, colonnes);
            fils->setFlags(fils->flags() | Qt::ItemIsUserCheckable);
            fils->setCheckState(0, Qt::Unchecked);
            fils->setData(0, kRoleCaution, c);
            fils->setData(0, kRoleEleve, e);
        }
        noeud->setExpanded(true);
    }
    // Starts at 1 because column 0 stretches. It runs last, since the widths are measured on the
    // rows.
    for (int col = 1; col < onglet.arbre->columnCount(); ++col)
        onglet.arbre->resizeColumnToContents(col);
}

void TFrmRemboursementCaution::PageCautionChange(int index)
{
    // Each change of tab reads the list again, so a tab does not keep its ticks when the user
    // leaves it and comes back.
    Charge(index == 0 ? TOngletCautions::NonRemboursees : TOngletCautions::Remboursees);
}

// Copies the ticks onto the tree. Row numbers serve directly as positions because Charge adds the
// rows in list order and the trees are not sorted.
void TFrmRemboursementCaution::AfficheCoches(TOngletCautions o)
{
    TOnglet &onglet = Onglet(o);
    const QSignalBlocker bloque(onglet.arbre);
    for (int c = 0; c < onglet.arbre->topLevelItemCount(); ++c) {
        QTreeWidgetItem *noeud = onglet.arbre->topLevelItem(c);
        noeud->setCheckState(0, onglet.coches.CautionCochee(c) ? Qt::Checked : Qt::Unchecked);
        for (int e = 0; e < noeud->childCount(); ++e)
            noeud->child(e)->setCheckState(0, onglet.coches.EleveCoche(c, e) ? Qt::Checked : Qt::Unchecked);
    }
}

// Takes a changed row into the ticks, then redraws all the boxes, because one tick may alter
// others: the state of a deposit and that of its pupils are both asked again. The tree is never
// corrected directly here.
void TFrmRemboursementCaution::CheckClick(TOngletCautions o, QTreeWidgetItem *item)
{
    if (!item)
        return;
    TOnglet &onglet = Onglet(o);
    const int c = item->data(0, kRoleCaution).toInt();
    const int e = item->data(0, kRoleEleve).toInt();
    const bool coche = item->checkState(0) == Qt::Checked;
    if (e < 0) {
        // itemChanged does not say what changed. When the box already agrees with the stored tick
        // there is nothing to do, and the other ticks are left alone.
        if (coche == onglet.coches.CautionCochee(c))
            return;
        onglet.coches.CocheCaution(c, coche);
    } else {
        if (coche == onglet.coches.EleveCoche(c, e))
            return;
        onglet.coches.CocheEleve(c, e, coche);
    }
    AfficheCoches(o);
}

void TFrmRemboursementCaution::tvCautionCheckClick(QTreeWidgetItem *item)
{
    CheckClick(TOngletCautions::NonRemboursees, item);
}

void TFrmRemboursementCaution::tvCautionRembourserCheckClick(QTreeWidgetItem *item)
{
    CheckClick(TOngletCautions::Remboursees, item);
}

QList<int> TFrmRemboursementCaution::ElevesIdsCoches(TOngletCautions o) const
{
    const TOnglet &onglet = Onglet(o);
    // A negative position means that no deposit is selected, and the list returned is then empty.
    // Callers can therefore take a non-empty result as proof that the position is usable.
    const int c = onglet.coches.CautionSelectionnee();
    QList<int> ids;
    if (c < 0)
        return ids;
    for (int e : onglet.coches.ElevesCoches(c))
        ids << onglet.cautions[c].Eleves[e].Eleve->ELEVE_ID;
    return ids;
}

// Refunds the ticked pupils of one deposit with a single entry: rights, tab and amounts are
// checked, the payment dialog is prepared and shown, RefundDeposits writes, and a receipt is
// previewed if asked for. The ticks are cleared only after a successful write.
void TFrmRemboursementCaution::PopupButton971LeftClick()
{
    if (!CurrentUser.DroitModification) {
        ShowWarning(kRefusDroit);
        return;
    }
    // Refunds are added from the first tab only; on the other one the click does nothing.
    if (PageCaution->currentIndex() != 0 || !m_ecole)
        return;
    TOnglet &onglet = Onglet(TOngletCautions::NonRemboursees);
    const int c = onglet.coches.CautionSelectionnee();
    QList<Currency> payes;
    if (c >= 0)
        for (int e : onglet.coches.ElevesCoches(c))
            payes << onglet.cautions[c].Eleves[e].Paye;
    // With no deposit selected, payes is empty. That case has to be refused here, because the
    // first amount and position c are used below without another test.
    if (const QString refus = RefusRemboursementCautions(payes); !refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    const TFrais &caution = *onglet.cautions[c].Caution;

    TFrmAjoutPaiementEleve d(this);
    d.SetMode(3);
    d.SetAmounts(payes.first());
    d.setWindowTitle(QStringLiteral("Ajout d'un remboursement"));
    d.rbTropPercu->setEnabled(false);
    d.rbComplet->setEnabled(false);
    d.rbCaution->setEnabled(true);
    d.rbCaution->setChecked(true);
    // Two decimals with a comma, whatever the locale: 50 becomes "50.00", then "50,00".
    d.edMontant->setText(QString::number(caution.MONTANT.ToDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
    d.dtpDatePaiement->setDate(Clock::Today().ToDate());
    // The list is reduced to the ticked deposit and locked, so the refund cannot be moved to
    // another fee in the dialog.
    d.cmbTypeFrais->clear();
    d.cmbTypeFrais->addItem(caution.LIBELLE);
    d.cmbTypeFrais->setCurrentIndex(0);
    d.cmbTypeFrais->setEnabled(false);
    d.cmbTypePaiement->clear();
    // The chosen index is turned into a payment type by TypePaiementRemboursementCaution after the
    // dialog, so the order of these entries must match that function.
    d.cmbTypePaiement->addItems(TypesRemboursementCaution());
    d.cmbTypePaiement->setCurrentIndex(0);
    if (ShowModal(d) != QDialog::Accepted || !d.rbCaution->isChecked())
        return;

    // One amount, type, date and remark are read from the dialog and serve for all the ticked
    // pupils.
    TRemboursementCaution r{d.Montant(), TypePaiementRemboursementCaution(d.cmbTypePaiement->currentIndex()),
                            TDateTime::FromDate(d.dtpDatePaiement->date()), d.memoRemarque->toPlainText()};
    // The receipt needs the pupils themselves while RefundDeposits takes their ids; both lists
    // follow the order of ElevesCoches.
    QList<TEleve *> eleves;
    for (int e : onglet.coches.ElevesCoches(c))
        eleves << onglet.cautions[c].Eleves[e].Eleve;
    TPaiementEleve *dernier = nullptr;
    try {
        // Declared inside the try block so that a failure destroys the progress window before the
        // handler shows its message.
        TFrmInProgress progres(this);
        progres.SetTitle(QStringLiteral("Chargement des données en cours ..."));
        progres.show();
        dernier = RefundDeposits(*m_ecole, caution, ElevesIdsCoches(TOngletCautions::NonRemboursees), r,
                                 [&progres](const QString &libelle, const QString &eleve, int position, int total) {
                                     progres.SetTexts(libelle, eleve);
                                     progres.SetProgress(position, total);
                                 });
    } catch (const Exception &e) {
        // Another workstation wrote meanwhile: the tab shows what is stored.
        if (RefusParAutrePoste(e)) {
            ShowWarning(e.Message());
            // The accounts are read again before the tab, since Charge builds its list from the
            // school in memory. Charge also replaces the list that the positions refer to, hence
            // the return without touching the ticks.
            RelitComptesFrais(*m_ecole);
            Charge(TOngletCautions::NonRemboursees);
        } else {
            ShowError(e.Message());
        }
        return;
    }
    // Reached only when the write succeeded, so no receipt is shown for a refused refund.
    if (d.cbRecu->isChecked())
        ImprimeRecu(caution, eleves, dernier);
    onglet.coches.ToutDecocher();
    AfficheCoches(TOngletCautions::NonRemboursees);
}

void TFrmRemboursementCaution::PopupButton971RightClick()
{
    if (!CurrentUser.DroitModification) {
        ShowWarning(kRefusDroit);
        return;
    }
    // The left button adds a refund directly; the right one opens the menu, whose single entry
    // deletes.
    PopupButton971->OpenPopupMenu();
}

// Deletes the refunds of the ticked pupils for one deposit, on whichever tab is shown. Nothing is
// written before the user confirms, and the ticks are kept if he declines.
void TFrmRemboursementCaution::MenuItem4Click()
{
    if (!CurrentUser.DroitModification) {
        ShowWarning(kRefusDroit);
        return;
    }
    if (!m_ecole)
        return;
    const TOngletCautions o =
        PageCaution->currentIndex() == 0 ? TOngletCautions::NonRemboursees : TOngletCautions::Remboursees;
    TOnglet &onglet = Onglet(o);
    const QList<int> ids = ElevesIdsCoches(o);
    if (ids.isEmpty()) {
        ShowWarning(kCautionAucunASupprimer);
        return;
    }
    if (!ConfirmDeletion())
        return;
    // Cannot be negative here: the ids came from the same selection and were not empty.
    const int c = onglet.coches.CautionSelectionnee();
    try {
        TFrmInProgress progres(this);
        progres.show();
        SupprimeRemboursementsCaution(*m_ecole, onglet.cautions[c].Caution->Id, ids,
                                      [&progres](const QString &titre, const QString &eleve, int position, int total) {
                                          progres.SetTexts(titre, eleve);
                                          progres.SetProgress(position, total);
                                      });
    } catch (const Exception &e) {
        if (RefusParAutrePoste(e)) {
            ShowWarning(e.Message());
            RelitComptesFrais(*m_ecole);
            // The same tab is loaded again, with all its boxes unticked, so the user has to choose
            // again from the stored state.
            Charge(o);
        } else {
            ShowError(e.Message());
        }
        return;
    }
    onglet.coches.ToutDecocher();
    AfficheCoches(o);
}

void TFrmRemboursementCaution::btnExcelClick()
{
    const TOnglet &onglet = Onglet(TOngletCautions::NonRemboursees);
    const int c = onglet.coches.CautionSelectionnee();
    // The position is tested first, because the ticked pupils are asked for by deposit. A deposit
    // without a ticked pupil is refused before the file is asked for.
    if (c < 0 || onglet.coches.ElevesCoches(c).isEmpty()) {
        ShowWarning(kCautionAucunPourExport);
        return;
    }
    const QString fichier = ChoixFichierExportCautions()(this);
    // An empty name means that the user cancelled, so nothing is written and nothing is said.
    if (fichier.isEmpty())
        return;
    QList<TEleveCaution> eleves;
    // The rows are copied whole, as the export needs the names, classes and amounts and not just
    // the ids.
    for (int e : onglet.coches.ElevesCoches(c))
        eleves << onglet.cautions[c].Eleves[e];
    QString erreur;
    if (!EcritExportCautions(fichier, eleves, erreur))
        ShowError(erreur);
}

namespace {

// Docks the form and makes its first load. The right is checked at each click on the command, so
// it follows the user who is logged in at that moment.
void DockeRemboursementCaution(TFrmMain &main)
{
    if (!CurrentUser.CompteFraisUtilisateur) {
        ShowWarning(kRefusDroit);
        return;
    }
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmRemboursementCaution(parent); }, 0))
        return;
    // The docked form is asked of the main window and its type checked, as the factory's result is
    // not returned here.
    auto *form = qobject_cast<TFrmRemboursementCaution *>(main.DockedForm());
    if (!form)
        return;
    form->Init(main.Ecole());
    form->PageCaution->setCurrentIndex(0);
    form->show();
    // Called explicitly because selecting tab 0 emits no signal when it is already current. The
    // school is set before this, or the list would come out empty.
    form->LoadCautions();
}

} // namespace

void InstallRemboursementCautionCommand()
{
    TModuleCommand c;
    // The module is given by its position in the list of rights, so the text must match an entry
    // exactly; indexOf gives -1 when it does not.
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Frais Scolaire")));
    c.ObjectName = QStringLiteral("btnRemboursementCaution");
    c.Caption = QStringLiteral("Remboursement des cautions");
    c.Action = [](TFrmMain &main) { DockeRemboursementCaution(main); };
    RegisterModuleCommand(std::move(c));
}

namespace {

// Converts a node and then its children by recursion, so a tree of any depth keeps its shape and
// order. A node without children ends the descent.
TNoeudDocumentCompte NoeudDocumentCaution(const TNoeudCaution &noeud)
{
    TNoeudDocumentCompte n;
    n.Texte = noeud.Nom;
    for (const auto &[nom, valeur] : noeud.Valeurs)
        SetNodeValue(n, nom, valeur);
    for (const TNoeudCaution &enfant : noeud.Enfants)
        n.Enfants.push_back(NoeudDocumentCaution(enfant));
    return n;
}

} // namespace

// Turns the deposit data into the document that the account preview takes. The top nodes go into
// Eleves whatever they stand for, and the variables become values of one separate node. The list
// and the receipt both pass through here, with their own layout name.
TDocumentCompte DocumentCaution(const QString &nomRapport, const QString &modele,
                                const TDonneesRapportCaution &donnees)
{
    TDocumentCompte document;
    document.NomRapport = nomRapport;
    document.Modele = modele;
    for (const TNoeudCaution &noeud : donnees.Noeuds)
        document.Eleves.push_back(NoeudDocumentCaution(noeud));
    for (const auto &[nom, valeur] : donnees.Variables)
        SetNodeValue(document.Variables, nom, valeur);
    return document;
}

void TFrmRemboursementCaution::customEvent(QEvent *event)
{
    if (static_cast<int>(event->type()) != MSG_IMPRESSION) {
        QWidget::customEvent(event);
        return;
    }
    // Only a visible form answers the print event; a hidden one drops it without passing it on.
    if (isVisible())
        ImprimeListe();
}

void TFrmRemboursementCaution::ImprimeListe()
{
    if (!m_ecole)
        return;
    const TOngletCautions o =
        PageCaution->currentIndex() == 0 ? TOngletCautions::NonRemboursees : TOngletCautions::Remboursees;
    const TOnglet &onglet = Onglet(o);
    const int c = onglet.coches.CautionSelectionnee();
    // A selected deposit is enough here: unlike the export, the list does not test whether any
    // pupil is ticked.
    if (c < 0) {
        ShowWarning(kCautionAucunPourListe);
        return;
    }
    try {
        // Inside the try block with the preview, so a failure while gathering the data or showing
        // it ends in the same message.
        const TDonneesRapportCaution donnees =
            DonneesListeCautions(*m_ecole, o, onglet.cautions[c], onglet.coches.ElevesCoches(c));
        if (o == TOngletCautions::NonRemboursees)
            AfficheDocumentCompte(DocumentCaution(QStringLiteral("Liste des élèves à rembourser"),
                                                  QStringLiteral("ListeCautionsARembourser"), donnees));
        else
            AfficheDocumentCompte(DocumentCaution(QStringLiteral("Liste des élèves remboursés"),
                                                  QStringLiteral("ListeCautionsRemboursees"), donnees));
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// The account receipt's layout: the deposit receipt fills the same values.
void TFrmRemboursementCaution::ImprimeRecu(const TFrais &caution, const QList<TEleve *> &eleves,
                                           const TPaiementEleve *paiement)
{
    // Errors are reported here and not passed on: the refund is already stored by now, and the
    // caller still has to clear the ticks.
    try {
        AfficheDocumentCompte(DocumentCaution(
            QStringLiteral("Document de reçu"), QStringLiteral("DocRecu"),
            DonneesRecuCaution(*m_ecole, caution, eleves, paiement, CurrentUser.NomUtilisateur)));
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}
