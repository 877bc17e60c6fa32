/*
 * Builds the window where library staff identify a copy, search the catalogue, and see the current
 * borrowers and the books on loan. Showing the window opens the collection and closing it drops
 * it, so most handlers first check that it is there. The borrower and loan lists are filled when
 * their page is first visited, and a top row gets its children when it is expanded. Those rows
 * keep raw pointers to pupils and books, so they are emptied before the collection goes or after
 * the school year changes. Printing turns ticked rows into a tree of named fields that a report
 * template reads.
 */
#include "library/ui/Frm_GestionLivre.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/SystemActions.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "library/Class_Bibliotheque.h"
#include "library/ui/Frm_Bibliotheque.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Role under which column 0 of a top row keeps the address of its pupil or book.
constexpr int kGlRoleObjet = Qt::UserRole + 1;
// The child a top row holds until it is expanded.
const QString kGlAttente = QStringLiteral(" ");

// Read-only unless told otherwise, since these fields mostly display results; the copy number and
// the two search criteria pass false.
QLineEdit *GlEdit(QWidget *parent, const char *nom, bool lectureSeule = true)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(nom));
    e->setReadOnly(lectureSeule);
    return e;
}

// Editing is off because the cells show data held elsewhere; check boxes still work, as they do
// not go through an editor.
QTreeWidget *GlGrille(QWidget *parent, const char *nom, const QStringList &colonnes)
{
    auto *g = new QTreeWidget(parent);
    g->setObjectName(QString::fromUtf8(nom));
    g->setHeaderLabels(colonnes);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setColumnWidth(0, 300);
    return g;
}

// The object is stored as a void pointer, so the reader must cast it back to the very type given
// here: TLivre in LstRegistre, TEleve in LstEmprunteur. The row does not own it.
QTreeWidgetItem *GlLigneCochable(QTreeWidget *grille, const QString &texte, void *objet)
{
    auto *item = new QTreeWidgetItem(grille, {texte});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Setting a state is what makes Qt draw the check box; the flag alone shows none.
    item->setCheckState(0, Qt::Unchecked);
    item->setData(0, kGlRoleObjet, QVariant::fromValue(objet));
    // This placeholder gives the row its expansion arrow. Without a child the row could not be
    // expanded, and Deplie would not be called to fetch the loans.
    new QTreeWidgetItem(item, {kGlAttente});
    return item;
}

// Tells a row still to be filled from one already filled. A filled row with one loan also has one
// child, hence the test on the text; a row without loans ends with no child and is not taken for a
// waiting one.
bool GlEnAttente(const QTreeWidgetItem *item)
{
    return item->childCount() == 1 && item->child(0)->text(0) == kGlAttente;
}

// A pupil without a class gives an empty text, so the callers need no test of their own.
QString GlClasse(const TEleve *eleve)
{
    return eleve->Classe ? eleve->Classe->GetLibelle() : QString();
}

// The school's own layout of that name when it stored one, else ours. The
// letters keep ours: their names are the desk's loan document's too.
QByteArray GlModele(const QString &nom, bool lettre = false)
{
    QByteArray integre;
    // For example "ListeEmprunteur" is read from ":/library/modeles/ListeEmprunteur.json", and the
    // letter "DocumentSortie2" from ":/library/modeles/lettres/DocumentSortie2.json".
    QFile f(lettre ? QStringLiteral(":/library/modeles/lettres/%1.json").arg(nom)
                   : QStringLiteral(":/library/modeles/%1.json").arg(nom));
    if (f.open(QIODevice::ReadOnly))
        integre = f.readAll();
    const QByteArray modele = lettre ? integre : SchoolOrBuiltInTemplate(nom, integre);
    // A resource that cannot be opened leaves the bytes empty and ends here too. The exception
    // stops the printing before a report is built; both callers catch it and show its message.
    if (modele.isEmpty())
        throw Exception(QStringLiteral("Le modèle d'impression « %1 » est introuvable : rien n'a été imprimé.").arg(nom));
    return modele;
}

} // namespace

// The report tree m_donnees has no parent widget to delete it, so a unique_ptr owns it. It serves
// as data for the reports and is placed in no layout.
TFrmGestionLivre::TFrmGestionLivre(QWidget *parent) : QWidget(parent), m_donnees(std::make_unique<QTreeWidget>())
{
    setObjectName(QStringLiteral("FrmGestionLivre"));
    setWindowTitle(QStringLiteral("Gestions des Livres"));
    pgGestion = new QTabWidget(this);
    pgGestion->setObjectName(QStringLiteral("pgGestion"));

    // Identify a copy.
    tabIdentifier = new QWidget;
    tabIdentifier->setObjectName(QStringLiteral("tabIdentifier"));
    edIDLivre = GlEdit(tabIdentifier, "edIDLivre", false);
    // Each # accepts a digit or a sign but does not require one, so Enter also works on a partly
    // filled number. The hyphen belongs to the mask and stays in text(): an empty field reads as
    // "-", not as an empty string.
    edIDLivre->setInputMask(QStringLiteral("######-###"));
    edTitreLivre = GlEdit(tabIdentifier, "edTitreLivre");
    edStatus = GlEdit(tabIdentifier, "edStatus");
    panEmprunteur = new QFrame(tabIdentifier);
    panEmprunteur->setObjectName(QStringLiteral("panEmprunteur"));
    panEmprunteur->setFrameShape(QFrame::StyledPanel);
    imgPhoto = new QLabel(panEmprunteur);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedSize(96, 120);
    // The photo is stretched to the fixed 96 by 120 label whatever its own size, without keeping
    // its proportions.
    imgPhoto->setScaledContents(true);
    edMatricule = GlEdit(panEmprunteur, "edMatricule");
    edNomEleve = GlEdit(panEmprunteur, "edNomEleve");
    edPrenomEleve = GlEdit(panEmprunteur, "edPrenomEleve");
    edClasse = GlEdit(panEmprunteur, "edClasse");
    edDateEmprunt = GlEdit(panEmprunteur, "edDateEmprunt");
    edTotLivre = GlEdit(panEmprunteur, "edTotLivre");
    auto *fiche = new QFormLayout;
    fiche->addRow(QStringLiteral("Matricule:"), edMatricule);
    fiche->addRow(QStringLiteral("Nom:"), edNomEleve);
    fiche->addRow(QStringLiteral("Prénom:"), edPrenomEleve);
    fiche->addRow(QStringLiteral("Classe:"), edClasse);
    fiche->addRow(QStringLiteral("Date de l'emprunt:"), edDateEmprunt);
    fiche->addRow(QStringLiteral("Livre(s) emprunté(s):"), edTotLivre);
    auto *panneau = new QHBoxLayout(panEmprunteur);
    panneau->addWidget(imgPhoto, 0, Qt::AlignTop);
    panneau->addLayout(fiche, 1);
    // Hidden explicitly so that it does not appear with its page; IdentifieExemplaire shows it
    // when the copy is on loan.
    panEmprunteur->hide();
    auto *ident = new QFormLayout;
    ident->addRow(QStringLiteral("Identifiant:"), edIDLivre);
    ident->addRow(QStringLiteral("Titre:"), edTitreLivre);
    ident->addRow(QStringLiteral("Statut du livre:"), edStatus);
    auto *pageIdent = new QVBoxLayout(tabIdentifier);
    pageIdent->addLayout(ident);
    pageIdent->addWidget(panEmprunteur);
    pageIdent->addStretch(1);
    connect(edIDLivre, &QLineEdit::returnPressed, this, [this] { IdentifieExemplaire(); });

    // Search.
    tabRechercher = new QWidget;
    tabRechercher->setObjectName(QStringLiteral("tabRechercher"));
    edRechercheTitre = GlEdit(tabRechercher, "edRechercheTitre", false);
    edRechercheAuteur = GlEdit(tabRechercher, "edRechercheAuteur", false);
    btnRecherche = new QPushButton(QStringLiteral("Lancer la recherche"), tabRechercher);
    btnRecherche->setObjectName(QStringLiteral("btnRecherche"));
    lstLivreTrouve = GlGrille(tabRechercher, "lstLivreTrouve",
                              {QStringLiteral("Titre du livre"), QStringLiteral("Nom de l'auteur"),
                               QStringLiteral("Ex. disponible"), QStringLiteral("Ex. en prêt")});
    // The results are a flat list without children, so the space for expansion arrows is removed.
    lstLivreTrouve->setRootIsDecorated(false);
    auto *criteres = new QFormLayout;
    criteres->addRow(QStringLiteral("Titre du livre :"), edRechercheTitre);
    criteres->addRow(QStringLiteral("Nom de l'auteur :"), edRechercheAuteur);
    auto *pageRecherche = new QVBoxLayout(tabRechercher);
    pageRecherche->addLayout(criteres);
    pageRecherche->addWidget(btnRecherche, 0, Qt::AlignLeft);
    pageRecherche->addWidget(lstLivreTrouve, 1);
    connect(edRechercheTitre, &QLineEdit::returnPressed, this, [this] { Recherche(); });
    connect(edRechercheAuteur, &QLineEdit::returnPressed, this, [this] { Recherche(); });
    connect(btnRecherche, &QPushButton::clicked, this, [this] { Recherche(); });

    // Borrowers.
    tabEmprunteurs = new QWidget;
    tabEmprunteurs->setObjectName(QStringLiteral("tabEmprunteurs"));
    LstEmprunteur = GlGrille(tabEmprunteurs, "LstEmprunteur",
                             {QStringLiteral("Nom de l'élève - Titre du livre"), QStringLiteral("Numéro de l'exemplaire"),
                              QStringLiteral("Date de sortie")});
    btnTousEleves = new QPushButton(QStringLiteral("Sélectionner tous les élèves"), tabEmprunteurs);
    btnTousEleves->setObjectName(QStringLiteral("btnTousEleves"));
    btnAucunEleve = new QPushButton(QStringLiteral("Désélectionner tous les élèves"), tabEmprunteurs);
    btnAucunEleve->setObjectName(QStringLiteral("btnAucunEleve"));
    auto *boutonsEleves = new QHBoxLayout;
    boutonsEleves->addWidget(btnTousEleves);
    boutonsEleves->addWidget(btnAucunEleve);
    boutonsEleves->addStretch(1);
    auto *pageEmprunteurs = new QVBoxLayout(tabEmprunteurs);
    pageEmprunteurs->addWidget(LstEmprunteur, 1);
    pageEmprunteurs->addLayout(boutonsEleves);
    connect(btnTousEleves, &QPushButton::clicked, this, [this] { CocheTout(LstEmprunteur, true); });
    connect(btnAucunEleve, &QPushButton::clicked, this, [this] { CocheTout(LstEmprunteur, false); });

    // Books on loan.
    tabRegistre = new QWidget;
    tabRegistre->setObjectName(QStringLiteral("tabRegistre"));
    LstRegistre = GlGrille(tabRegistre, "LstRegistre",
                           {QStringLiteral("Titre du livre - Nom de l'élève"), QStringLiteral("Numéro d'exemplaire"),
                            QStringLiteral("Classe"), QStringLiteral("Date de sortie")});
    btnNonRepris = new QToolButton(tabRegistre);
    btnNonRepris->setObjectName(QStringLiteral("btnNonRepris"));
    btnNonRepris->setText(QStringLiteral("Afficher les livres non repris"));
    btnNonRepris->setCheckable(true);
    btnTousLivres = new QPushButton(QStringLiteral("Sélectionner tous les livres"), tabRegistre);
    btnTousLivres->setObjectName(QStringLiteral("btnTousLivres"));
    btnAucunLivre = new QPushButton(QStringLiteral("Désélectionner tous les livres"), tabRegistre);
    btnAucunLivre->setObjectName(QStringLiteral("btnAucunLivre"));
    auto *boutonsLivres = new QHBoxLayout;
    boutonsLivres->addWidget(btnNonRepris);
    boutonsLivres->addWidget(btnTousLivres);
    boutonsLivres->addWidget(btnAucunLivre);
    boutonsLivres->addStretch(1);
    auto *pageRegistre = new QVBoxLayout(tabRegistre);
    pageRegistre->addWidget(LstRegistre, 1);
    pageRegistre->addLayout(boutonsLivres);
    // Switching the button rebuilds the list at once, even if it was already filled; ticks and
    // expanded rows are lost with the old rows.
    connect(btnNonRepris, &QToolButton::toggled, this, [this] { RemplitRegistre(); });
    connect(btnTousLivres, &QPushButton::clicked, this, [this] { CocheTout(LstRegistre, true); });
    connect(btnAucunLivre, &QPushButton::clicked, this, [this] { CocheTout(LstRegistre, false); });

    // One handler serves both lists; Deplie finds out from the row which of them it belongs to.
    for (QTreeWidget *g : {LstEmprunteur, LstRegistre})
        connect(g, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { Deplie(item); });

    // The pages were created without a parent; addTab hands them to the tab widget, which deletes
    // them.
    pgGestion->addTab(tabIdentifier, QStringLiteral("Identifier un livre"));
    pgGestion->addTab(tabRechercher, QStringLiteral("Rechercher un livre"));
    pgGestion->addTab(tabEmprunteurs, QStringLiteral("Liste des emprunteurs"));
    pgGestion->addTab(tabRegistre, QStringLiteral("Liste des livres en prêt"));
    // Connected after the tabs are added, because adding the first one already changes the current
    // page and would call PageChangee during construction.
    connect(pgGestion, &QTabWidget::currentChanged, this, [this](int index) { PageChangee(index); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgGestion);
}

// Covers a window destroyed without being closed. The grids still exist here, since Qt deletes the
// children after this body. After a normal close, Ferme finds nothing left to do.
TFrmGestionLivre::~TFrmGestionLivre()
{
    Ferme();
}

// Keeps the pointer without taking ownership, and does not rebuild rows already made from another
// school.
void TFrmGestionLivre::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

// A window can be shown again without having been closed, so an open collection is kept with its
// lists. If the last opening failed, this tries again.
void TFrmGestionLivre::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_bibliotheque)
        Ouvre();
}

void TFrmGestionLivre::closeEvent(QCloseEvent *event)
{
    Ferme();
    QWidget::closeEvent(event);
}

// When loading throws, m_bibliotheque stays null and the keyboard is left alone: the other methods
// then return early or skip the collection.
void TFrmGestionLivre::Ouvre()
{
    try {
        m_bibliotheque = std::make_unique<TBibliotheque>();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // Ferme emptied both lists, so they must count as unfilled or their pages would stay blank
    // after reopening.
    m_registreRempli = m_emprunteursRempli = false;
    pgGestion->setCurrentWidget(tabIdentifier);
    // Copy numbers are scanned or typed in capitals; the state found comes back on closing.
    m_capsLock = IsCapsLockOn();
    SetCapsLock(true);
    edIDLivre->setFocus();
}

void TFrmGestionLivre::Ferme()
{
    // The rows carry the books and pupils: they go before the collection.
    for (QTreeWidget *g : {lstLivreTrouve, LstEmprunteur, LstRegistre})
        g->clear();
    m_donnees->clear();
    m_bibliotheque.reset();
    // The saved state exists only between Ouvre and Ferme. Resetting it keeps a second call, from
    // the destructor after a close, from changing the user's Caps Lock again.
    if (m_capsLock) {
        SetCapsLock(*m_capsLock);
        m_capsLock.reset();
    }
}

// A school whose year is 2023 gives "2023-2024"; without a school the year comes from the global
// parameters.
QString TFrmGestionLivre::AnneeScolaire() const
{
    const int annee = m_ecole ? m_ecole->AnneeScolaire : GlobalParams.ANNEE;
    return QStringLiteral("%1-%2").arg(annee).arg(annee + 1);
}

// Fills a list at the first visit of its page and leaves it as it is afterwards, so ticks and
// expanded rows survive a change of tab.
void TFrmGestionLivre::PageChangee(int index)
{
    QWidget *page = pgGestion->widget(index);
    if (page == tabIdentifier) {
        edIDLivre->setFocus();
        edIDLivre->selectAll();
    } else if (page == tabRegistre && !m_registreRempli) {
        // Lets Qt draw the newly chosen page before the list is filled.
        QCoreApplication::processEvents();
        RemplitRegistre();
    } else if (page == tabEmprunteurs && !m_emprunteursRempli) {
        QCoreApplication::processEvents();
        RemplitEmprunteurs();
    }
}

// Looks first for the book the number belongs to, then for the copy in that book, then for the
// borrower. The old answer is wiped first, so an early return leaves no previous borrower on
// screen.
void TFrmGestionLivre::IdentifieExemplaire()
{
    panEmprunteur->hide();
    for (QLineEdit *e : {edTitreLivre, edNomEleve, edPrenomEleve, edTotLivre, edMatricule, edStatus})
        e->clear();
    // Run on each way out: the number is left selected, so the next scan or entry replaces it
    // without a click.
    const auto fin = [this] {
        edIDLivre->setFocus();
        edIDLivre->selectAll();
    };
    if (!m_bibliotheque)
        return fin();
    const QString numero = edIDLivre->text();
    try {
        TLivre *livre = m_bibliotheque->FindByNumeroSerie(numero);
        if (!livre) {
            ShowWarning(QStringLiteral("Le numéro d'exemplaire introduit ne correspond à aucun livre."));
            return fin();
        }
        // An unknown copy of a known book is only a warning: the title and the loan status are
        // still shown.
        if (!livre->FindExemplaire(numero))
            ShowWarning(QStringLiteral("Le numéro d'exemplaire introduit est inconnu."));
        edTitreLivre->setText(livre->Titre);
        const int eleveId = m_bibliotheque->FindEmprunteur(numero);
        // FindEmprunteur answers -1 when nobody has the copy; other values are taken as a pupil's
        // id.
        if (eleveId == -1) {
            edStatus->setText(QStringLiteral("Disponible"));
            return fin();
        }
        edStatus->setText(QStringLiteral("En cours d'emprunt"));
        panEmprunteur->show();
        TEleve *eleve = m_ecole ? m_ecole->GetEleveById(eleveId) : nullptr;
        if (eleve) {
            QImage photo;
            if (eleve->GetPhoto(photo) && !photo.isNull())
                imgPhoto->setPixmap(QPixmap::fromImage(photo));
            else
                imgPhoto->clear();
            edMatricule->setText(eleve->GetMatricule());
            edNomEleve->setText(eleve->GetNomMajuscule());
            edPrenomEleve->setText(eleve->PRENOM);
            edClasse->setText(GlClasse(eleve));
            TEmprunts *emprunts = eleve->GetEmprunts();
            if (TEmprunt *emprunt = emprunts->FindByExemplaire(numero))
                edDateEmprunt->setText(FormatDateShort(emprunt->DateSortie));
            // Counts the pupil's current loans, not just the copy identified. It has to be read
            // before ReleaseEmprunts below, after which the emprunts pointer must not be used.
            edTotLivre->setText(QString::number(emprunts->CountEnCours()));
            // Read again at the next identification: the desk may lend meanwhile.
            eleve->ReleaseEmprunts();
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    fin();
}

// Keeps the books that match both criteria, as part of the text and without regard to case. An
// empty criterion accepts everything: "atl" with no author finds "Petit Atlas" whoever wrote it.
void TFrmGestionLivre::Recherche()
{
    lstLivreTrouve->clear();
    if (!m_bibliotheque)
        return;
    const QString titre = edRechercheTitre->text().trimmed().toLower();
    const QString auteur = edRechercheAuteur->text().trimmed().toLower();
    // With two empty criteria every book would match, so the list is just left empty.
    if (titre.isEmpty() && auteur.isEmpty())
        return;
    try {
        for (int i = 0; i < m_bibliotheque->Count(); ++i) {
            TLivre *livre = m_bibliotheque->GetItem(i);
            const bool titreOk = titre.isEmpty() || livre->Titre.toLower().contains(titre);
            // A book without an author passes when no author is asked for, and fails as soon as
            // one is.
            const bool auteurOk =
                auteur.isEmpty() || (livre->Auteur && livre->Auteur->Nom.toLower().contains(auteur));
            if (!titreOk || !auteurOk)
                continue;
            int disponibles = 0, empruntes = 0;
            // Fills both counters by reference, and is called after the filter so that copies are
            // counted for matching books only.
            m_bibliotheque->CountDisponibles(livre, disponibles, empruntes);
            new QTreeWidgetItem(lstLivreTrouve, {livre->Titre, livre->Auteur ? livre->Auteur->Nom : QString(),
                                                 QString::number(disponibles), QString::number(empruntes)});
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Called at the first visit of the page, on a change of year and when the button is switched; the
// button's state goes to the collection as the choice of books to list.
void TFrmGestionLivre::RemplitRegistre()
{
    LstRegistre->clear();
    if (!m_bibliotheque)
        return;
    // Raised before the loading, so an error is shown once and not again at each visit of the
    // page. With no collection the return above leaves it down.
    m_registreRempli = true;
    try {
        QList<QPair<QString, TLivre *>> livres;
        m_bibliotheque->ListLivresEmpruntes(livres, btnNonRepris->isChecked());
        for (const auto &[titre, livre] : livres)
            GlLigneCochable(LstRegistre, titre, livre);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    LstRegistre->sortItems(0, Qt::AscendingOrder);
}

// Without a school the ids cannot be turned into pupils. That return comes before the flag is
// raised, so a later visit fills the list once SetEcole has supplied one.
void TFrmGestionLivre::RemplitEmprunteurs()
{
    LstEmprunteur->clear();
    if (!m_bibliotheque || !m_ecole)
        return;
    m_emprunteursRempli = true;
    try {
        QStringList ids;
        m_bibliotheque->ListEmprunteurs(ids);
        // An id the current school does not know gets no row, so the pointer stored in a row is
        // not null.
        for (const QString &id : ids)
            if (TEleve *eleve = m_ecole->GetEleveById(id.toInt()))
                GlLigneCochable(LstEmprunteur, eleve->GetNomPrenom(), eleve);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    LstEmprunteur->sortItems(0, Qt::AscendingOrder);
    if (LstEmprunteur->topLevelItemCount() > 0)
        LstEmprunteur->setCurrentItem(LstEmprunteur->topLevelItem(0));
}

// Replaces the placeholder of a top row by its loans, once. Called when the user expands a row and
// by ImprimeListeEmprunteurs for ticked rows that may never have been opened; on a filled row or a
// child it does nothing.
void TFrmGestionLivre::Deplie(QTreeWidgetItem *item)
{
    if (!item || item->parent() || !GlEnAttente(item))
        return;
    // takeChild detaches the placeholder from the tree, which leaves it to be deleted here.
    delete item->takeChild(0);
    try {
        if (item->treeWidget() == LstEmprunteur)
            DeplieEleve(item);
        else
            DeplieLivre(item);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmGestionLivre::DeplieEleve(QTreeWidgetItem *item)
{
    auto *eleve = static_cast<TEleve *>(item->data(0, kGlRoleObjet).value<void *>());
    if (!eleve || !m_bibliotheque)
        return;
    TEmprunts *emprunts = eleve->GetEmprunts();
    for (int i = 0; i < emprunts->Count(); ++i) {
        TEmprunt *emprunt = emprunts->GetItem(i);
        // A loan with a return date is over and is left out. This test and the one on the book
        // below are the same as in ImprimeLettres, so the row and the letter list loans by one
        // rule: change them together.
        if (!emprunt->DateEntree.IsZero())
            continue;
        TLivre *livre = m_bibliotheque->FindByNumeroSerie(emprunt->ExemplaireNum);
        if (!livre || livre->NonRepris)
            continue;
        new QTreeWidgetItem(item, {livre->Titre, emprunt->ExemplaireNum, FormatDateShort(emprunt->DateSortie)});
    }
    // The rows hold copies of the texts, so the loans can be released once the loop is done.
    eleve->ReleaseEmprunts();
}

void TFrmGestionLivre::DeplieLivre(QTreeWidgetItem *item)
{
    auto *livre = static_cast<TLivre *>(item->data(0, kGlRoleObjet).value<void *>());
    if (!livre || !m_bibliotheque)
        return;
    QStringList eleves, numeros;
    QList<TDateTime> dates;
    // The three lists run in parallel: index i is one loan in each. A pupil not found is skipped
    // without removing anything, which keeps the indexes aligned.
    m_bibliotheque->ListEmpruntsLivre(eleves, dates, numeros, livre);
    for (int i = 0; i < eleves.size(); ++i) {
        TEleve *eleve = m_ecole ? m_ecole->GetEleveById(eleves[i].toInt()) : nullptr;
        if (!eleve)
            continue;
        // ImprimeListeEmprunteurs reads these cells back by position: 0 name, 1 copy number, 2
        // class, 3 date. Changing the order here means changing it there.
        new QTreeWidgetItem(item, {eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM, numeros[i],
                                   GlClasse(eleve), FormatDateShort(dates[i])});
    }
}

// Touches the top rows only: the loans beneath them have no check box.
void TFrmGestionLivre::CocheTout(QTreeWidget *grille, bool coche)
{
    for (int i = 0; i < grille->topLevelItemCount(); ++i)
        grille->topLevelItem(i)->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
}

// The page in front decides what is printed: letters from the borrowers, a list from the books on
// loan. Other pages, or an empty list, print nothing.
void TFrmGestionLivre::Imprime()
{
    QWidget *page = pgGestion->currentWidget();
    if (page == tabEmprunteurs && LstEmprunteur->topLevelItemCount() > 0)
        ImprimeLettres();
    else if (page == tabRegistre && LstRegistre->topLevelItemCount() > 0)
        ImprimeListeEmprunteurs();
}

// Prints each ticked book with its borrowers, taking the texts from the grid itself, so the paper
// shows what the rows show.
void TFrmGestionLivre::ImprimeListeEmprunteurs()
{
    QList<QTreeWidgetItem *> coches;
    for (int i = 0; i < LstRegistre->topLevelItemCount(); ++i)
        if (LstRegistre->topLevelItem(i)->checkState(0) == Qt::Checked)
            coches << LstRegistre->topLevelItem(i);
    if (coches.isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez cocher un ou plusieurs livre dans la liste."));
        return;
    }
    // The tree is shared with ImprimeLettres, so what the previous printing left must go first.
    m_donnees->clear();
    for (QTreeWidgetItem *livre : coches) {
        // A ticked row that was never expanded still holds its placeholder, which would otherwise
        // be printed as a borrower.
        Deplie(livre);
        QTreeWidgetItem *noeud =
            AddReportItem(m_donnees.get(), nullptr, livre->text(0), {QStringLiteral("NomLivre=") + livre->text(0)});
        for (int i = 0; i < livre->childCount(); ++i) {
            const QTreeWidgetItem *e = livre->child(i);
            AddReportItem(m_donnees.get(), noeud, e->text(0),
                          {QStringLiteral("NomEleve=") + e->text(0), QStringLiteral("NumeroExemplaire=") + e->text(1),
                           QStringLiteral("Classe=") + e->text(2), QStringLiteral("DateSortie=") + e->text(3)});
        }
    }
    try {
        TRapport rapport(QStringLiteral("Liste des emprunteurs"), GlModele(QStringLiteral("ListeEmprunteur")),
                         m_donnees.get());
        rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
        rapport.SetVariable(QStringLiteral("AnneeScolaire"), AnneeScolaire());
        rapport.ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Prepares one letter node per ticked pupil, with a child for each missing book. The loans are
// read from the pupil and not from the rows, so nothing needs to be expanded first.
void TFrmGestionLivre::ImprimeLettres()
{
    QList<TEleve *> eleves;
    for (int i = 0; i < LstEmprunteur->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = LstEmprunteur->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            eleves << static_cast<TEleve *>(item->data(0, kGlRoleObjet).value<void *>());
    }
    if (eleves.isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez cocher un ou plusieurs élèves dans la liste."));
        return;
    }
    if (!m_bibliotheque)
        return;
    m_donnees->clear();
    const QString aujourdhui = FormatDateLong(Clock::Now());
    try {
        for (TEleve *eleve : eleves) {
            const tAdresseEleve adresse = eleve->GetAdresse();
            QTreeWidgetItem *noeud = AddReportItem(
                m_donnees.get(), nullptr, eleve->GetNomPrenom(),
                {QStringLiteral("NomEleve=") + eleve->GetNomMajuscule(), QStringLiteral("PrenomEleve=") + eleve->PRENOM,
                 QStringLiteral("Classe=") + GlClasse(eleve),
                 QStringLiteral("NomResponsable=") + adresse.NomDestinataire,
                 QStringLiteral("PrenomResponsable=") + adresse.PrenomDestinataire,
                 QStringLiteral("Adresse=") + adresse.ADRESSE + QStringLiteral(", ") + adresse.NUMERO,
                 QStringLiteral("Localite=") + adresse.CODE_POSTAL + QLatin1Char(' ') + adresse.LOCALITE,
                 QStringLiteral("DateJourLong=") + aujourdhui});
            // Summed as money: the total is exact to the cent.
            Currency total;
            TEmprunts *emprunts = eleve->GetEmprunts();
            for (int i = 0; i < emprunts->Count(); ++i) {
                TEmprunt *emprunt = emprunts->GetItem(i);
                if (!emprunt->DateEntree.IsZero())
                    continue;
                TLivre *livre = m_bibliotheque->FindByNumeroSerie(emprunt->ExemplaireNum);
                if (!livre || livre->NonRepris)
                    continue;
                total += livre->Prix;
                AddReportItem(m_donnees.get(), noeud, emprunt->ExemplaireNum,
                              {QStringLiteral("NumeroExemplaire=") + emprunt->ExemplaireNum,
                               QStringLiteral("TitreLivre=") + livre->Titre,
                               QStringLiteral("Prix=") + PrixLivreTexte(livre->Prix.ToDouble())});
            }
            // Written after the loop, when the sum is known: loans at 12,5 and 7,25 give "19,75".
            // A pupil with no loan kept still has a node, with a total of zero.
            SetReportItemField(noeud, QStringLiteral("PrixTotal"), PrixLivreTexte(total.ToDouble()));
            eleve->ReleaseEmprunts();
        }
        QString modele;
        // Values 2, 3 and 4 choose their own letter; anything else, 1 included, uses
        // "DocumentSortie".
        switch (GlobalParams.LETTRE_PDL) {
        case 2:
            modele = QStringLiteral("DocumentSortie2");
            break;
        case 3:
            modele = QStringLiteral("DocumentSortie3");
            break;
        case 4:
            modele = QStringLiteral("DocumentSortie4");
            break;
        default:
            modele = QStringLiteral("DocumentSortie");
        }
        TRapport rapport(QStringLiteral("Courrier livres manquants"), GlModele(modele, true), m_donnees.get());
        rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
        rapport.SetVariable(QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE);
        rapport.SetVariable(QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE);
        rapport.SetVariable(QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE);
        rapport.SetVariable(QStringLiteral("TelEcole"), GlobalParams.TEL_ECOLE);
        rapport.SetVariable(QStringLiteral("AnneeScolaire"), AnneeScolaire());
        rapport.ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Handles the messages sent by the shell and passes unknown events on to QWidget.
void TFrmGestionLivre::customEvent(QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case MSG_IMPRESSION:
        // A window that is not on screen ignores the print command.
        if (isVisible())
            Imprime();
        return;
    case MSG_CHOIX_IMPRESSION:
        return;
    case MSG_ANNEE_CHANGEE:
        // The pupils of the rows were the old year's.
        if (auto *main = qobject_cast<TFrmMain *>(window()))
            m_ecole = main->Ecole();
        // The search results stay, as they hold plain text and no pointer to a pupil.
        LstEmprunteur->clear();
        LstRegistre->clear();
        m_registreRempli = m_emprunteursRempli = false;
        // The tab itself has not changed, so Qt sends no signal and the call is made by hand. It
        // refills the page in front; the other list waits for its next visit.
        PageChangee(pgGestion->currentIndex());
        return;
    default:
        QWidget::customEvent(event);
    }
}
