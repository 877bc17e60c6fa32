/*
 * Shows the books in three lists by type and lets the user add, edit and delete them and their
 * copies. Showing the window loads a TBibliotheque; choosing a row copies its book into the
 * fields, and Valider checks the fields, writes them back, saves and refills the lists. Rows and
 * author entries hold bare pointers into that collection, so they must be cleared or refilled
 * before its objects go. Three members tie the methods together: m_courant is the book in the
 * fields, m_nouveau owns a new book until the collection takes it, and m_remplissage silences the
 * list and tab handlers while code changes them.
 */
#include "library/ui/Frm_Bibliotheque.h"

#include "core/ConstantLists.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "library/Class_Bibliotheque.h"
#include "library/ui/Frm_GestionLivre.h"
#include "library/ui/Wiz_Impression.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The same role carries a TLivre pointer in the three book lists and a TExemplaire pointer in the
// list of copies. The type is lost in the void pointer, so each reader must cast to what its own
// list stores.
constexpr int kBibRoleLivre = Qt::UserRole + 1;
constexpr int kBibTagListes = 1501;
constexpr int kBibTagGestion = 1502;

// For rows of the three book lists only. The book returned belongs to the collection, or is null
// when there is no item.
TLivre *BibLivre(const QTreeWidgetItem *item)
{
    return item ? static_cast<TLivre *>(item->data(0, kBibRoleLivre).value<void *>()) : nullptr;
}

// Expects at least two columns, as it sets the width of the first two. The list has no parent
// here; adding it to the tabs gives it one.
QTreeWidget *BibListe(const QStringList &colonnes)
{
    auto *l = new QTreeWidget;
    l->setColumnCount(int(colonnes.size()));
    l->setHeaderLabels(colonnes);
    l->setRootIsDecorated(false);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setColumnWidth(0, 90);
    l->setColumnWidth(1, 260);
    return l;
}

} // namespace

// The price as the books window and the letters show it: at most six
// significant digits, the decimal comma.
QString PrixLivreTexte(double prix)
{
    // The 'g' format drops trailing zeros: 12.5 becomes 12,5 and 12.0 becomes 12.
    QString s = QString::number(prix, 'g', 6);
    s.replace(QLatin1Char('.'), kDecimalSeparator);
    return s;
}

// Builds and connects the widgets but loads no book: that waits until the window is shown.
TFrmBibliotheque::TFrmBibliotheque(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBibliotheque"));
    setWindowTitle(QStringLiteral("Listes des livres"));
    // Held in a member, so that the function opening the labels can be replaced; customEvent
    // checks that it is set before calling it.
    OuvreEtiquettes = &OuvreImpressionEtiquettes;

    auto *barre = new QToolBar(this);
    auto bouton = [&](const char *nom, const QString &texte) {
        auto *b = new QToolButton(barre);
        b->setObjectName(QString::fromUtf8(nom));
        b->setText(texte);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        barre->addWidget(b);
        return b;
    };
    btnAjout = bouton("btnAjout", QStringLiteral("Ajout d'un livre"));
    btnSupprimer = bouton("btnSupprimer", QStringLiteral("Supression d'un livre"));
    btnSerie = bouton("btnSerie", QStringLiteral("Encodage en série"));
    // Has no click handler: Valider reads its checked state after a save to decide whether to
    // start another book.
    btnSerie->setCheckable(true);
    btnValider = bouton("btnValider", QStringLiteral("Valider"));
    connect(btnAjout, &QToolButton::clicked, this, [this] { NouveauLivre(); });
    connect(btnSupprimer, &QToolButton::clicked, this, [this] { SupprimerLivre(); });
    connect(btnValider, &QToolButton::clicked, this, [this] { Valider(); });

    pgLivres = new QTabWidget(this);
    pgLivres->setObjectName(QStringLiteral("pgLivres"));
    const QStringList colonnes{QStringLiteral("Reference"), QStringLiteral("Titre"), QStringLiteral("Auteur")};
    lstManuels = BibListe(colonnes);
    lstManuels->setObjectName(QStringLiteral("lstManuels"));
    lstBibliotheque = BibListe(colonnes);
    lstBibliotheque->setObjectName(QStringLiteral("lstBibliotheque"));
    // Has no author column, which is why RemplitListe leaves out the third cell for type 3.
    lstAutres = BibListe({QStringLiteral("Reference"), QStringLiteral("Libellé")});
    lstAutres->setObjectName(QStringLiteral("lstAutres"));
    // The order of the tabs is relied on elsewhere: tabs 0, 1 and 2 show types 1, 2 and 3, and
    // Ouvre, PageActivee and NouveauLivre use the bare index.
    pgLivres->addTab(lstManuels, QStringLiteral("Manuels scolaires"));
    pgLivres->addTab(lstBibliotheque, QStringLiteral("Livres de bibliothèque"));
    pgLivres->addTab(lstAutres, QStringLiteral("Autres"));
    for (QTreeWidget *l : {lstManuels, lstBibliotheque, lstAutres})
        connect(l, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *item) { LigneChoisie(item); });
    connect(pgLivres, &QTabWidget::currentChanged, this, [this](int index) { PageActivee(index); });

    grpDonnees = new QGroupBox(QStringLiteral("Données Générales"), this);
    grpDonnees->setObjectName(QStringLiteral("grpDonnees"));
    edTitre = new QLineEdit(grpDonnees);
    edTitre->setObjectName(QStringLiteral("edTitre"));
    LieAColonne(edTitre, QStringLiteral("BIBLIOTHEQUE"), QStringLiteral("TITRE"));
    edExemplaire = new QLineEdit(grpDonnees);
    edExemplaire->setObjectName(QStringLiteral("edExemplaire"));
    edNumeroIdentifiant = new QLineEdit(grpDonnees);
    edNumeroIdentifiant->setObjectName(QStringLiteral("edNumeroIdentifiant"));
    edNumeroIdentifiant->setReadOnly(true);
    // The tag keeps the group helpers away from this field: unlocking the group does not make it
    // editable, and VideGroupe has to clear it by hand.
    edNumeroIdentifiant->setProperty("tag", kTagLeaveAlone);
    cmbAuteur = new QComboBox(grpDonnees);
    cmbAuteur->setObjectName(QStringLiteral("cmbAuteur"));
    cmbAuteur->setEditable(true);
    // Qt must not add typed names by itself; a new author enters the list through
    // VerifieNouvelAuteur, after confirmation and with its object attached.
    cmbAuteur->setInsertPolicy(QComboBox::NoInsert);
    LieAColonne(cmbAuteur, QStringLiteral("AUTEURS"), QStringLiteral("NOM"));
    edPrix = new QLineEdit(grpDonnees);
    edPrix->setObjectName(QStringLiteral("edPrix"));
    // The three buttons exclude one another because they share the same parent, without a button
    // group.
    rbManuel = new QRadioButton(QStringLiteral("Manuel scolaire"), grpDonnees);
    rbManuel->setObjectName(QStringLiteral("rbManuel"));
    rbBibliotheque = new QRadioButton(QStringLiteral("Livre de bibliothèque"), grpDonnees);
    rbBibliotheque->setObjectName(QStringLiteral("rbBibliotheque"));
    rbAutre = new QRadioButton(QStringLiteral("Autre"), grpDonnees);
    rbAutre->setObjectName(QStringLiteral("rbAutre"));
    chkNonRepris = new QCheckBox(QStringLiteral("Livre non repris"), grpDonnees);
    chkNonRepris->setObjectName(QStringLiteral("chkNonRepris"));
    chkEnVente = new QCheckBox(QStringLiteral("Livre en vente"), grpDonnees);
    chkEnVente->setObjectName(QStringLiteral("chkEnVente"));
    // Stays editable while the group is locked and keeps its state for the
    // next book of a series.
    chkEnVente->setProperty("tag", kTagLeaveAlone);

    auto *form = new QFormLayout(grpDonnees);
    form->addRow(new QLabel(QStringLiteral("Titre:"), grpDonnees), edTitre);
    form->addRow(new QLabel(QStringLiteral("Nb. Exemplaire:"), grpDonnees), edExemplaire);
    form->addRow(new QLabel(QStringLiteral("Numéro Identifiant:"), grpDonnees), edNumeroIdentifiant);
    form->addRow(new QLabel(QStringLiteral("Nom Auteur:"), grpDonnees), cmbAuteur);
    auto *prix = new QHBoxLayout;
    prix->addWidget(edPrix);
    prix->addWidget(new QLabel(QStringLiteral("euros"), grpDonnees));
    form->addRow(new QLabel(QStringLiteral("Prix:"), grpDonnees), prix);
    auto *types = new QVBoxLayout;
    types->addWidget(rbManuel);
    types->addWidget(rbBibliotheque);
    types->addWidget(rbAutre);
    form->addRow(new QLabel(QStringLiteral("Type de livre:"), grpDonnees), types);
    form->addRow(chkNonRepris);
    auto *vente = new QHBoxLayout;
    vente->addWidget(chkEnVente);
    vente->addWidget(new QLabel(QStringLiteral("(génère une facture)"), grpDonnees));
    form->addRow(vente);

    lstExemplaire = new QTreeWidget(this);
    lstExemplaire->setObjectName(QStringLiteral("lstExemplaire"));
    lstExemplaire->setHeaderLabels({QStringLiteral("Identifiant")});
    lstExemplaire->setRootIsDecorated(false);
    lstExemplaire->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy Qt builds the right-click menu from the actions added to the list, so no
    // menu code is needed.
    lstExemplaire->setContextMenuPolicy(Qt::ActionsContextMenu);
    actSupprimerExemplaire = new QAction(QStringLiteral("Supprimer l'exemplaire"), lstExemplaire);
    actSupprimerExemplaire->setObjectName(QStringLiteral("actSupprimerExemplaire"));
    lstExemplaire->addAction(actSupprimerExemplaire);
    connect(actSupprimerExemplaire, &QAction::triggered, this, [this] { SupprimerExemplaire(); });

    for (QLineEdit *e : {edExemplaire, edNumeroIdentifiant, edPrix})
        e->installEventFilter(this);
    // Fires when the field loses focus as well as on Enter, so an unknown name is questioned as
    // soon as the user leaves it.
    connect(cmbAuteur->lineEdit(), &QLineEdit::editingFinished, this, [this] { VerifieNouvelAuteur(); });

    auto *droite = new QVBoxLayout;
    droite->addWidget(grpDonnees);
    droite->addWidget(lstExemplaire, 1);
    auto *corps = new QHBoxLayout;
    corps->addWidget(pgLivres, 3);
    corps->addLayout(droite, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(barre);
    layout->addLayout(corps, 1);
}

// The child widgets still exist in this body, so Ferme can empty the lists before the books are
// freed. It may already have run from closeEvent; running twice does no harm, as it only clears
// and resets.
TFrmBibliotheque::~TFrmBibliotheque()
{
    Ferme();
}

// The numbers are those of TTypeLivre cast to int; a value other than 1 or 2 falls to the third
// list.
QTreeWidget *TFrmBibliotheque::ListeDuType(int type) const
{
    switch (type) {
    case 1:
        return lstManuels;
    case 2:
        return lstBibliotheque;
    default:
        return lstAutres;
    }
}

void TFrmBibliotheque::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loads only when there is no collection: on the first show, after a close, or after a load
    // that failed. Hiding and showing the window keeps the books and any entry in progress.
    if (!m_bibliotheque)
        Ouvre();
}

void TFrmBibliotheque::closeEvent(QCloseEvent *event)
{
    Ferme();
    QWidget::closeEvent(event);
}

void TFrmBibliotheque::Ouvre()
{
    m_courant = nullptr;
    m_nouveau.reset();
    try {
        // If the constructor throws, the pointer stays null. The other methods test it before
        // using the collection, and the next show tries again.
        m_bibliotheque = std::make_unique<TBibliotheque>();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // The fields stay locked until a row is chosen or a new book is started, since m_courant is
    // null until then.
    VerrouilleGroupe(true);
    m_remplissage = true;
    pgLivres->setCurrentIndex(0);
    m_remplissage = false;
    // Authors come before the books, because showing a book looks up its author in this list.
    RemplitAuteurs();
    RemplitListes(nullptr);
    // With no schoolbook to show, the window opens on the library tab if that one has rows.
    if (lstManuels->topLevelItemCount() == 0 && lstBibliotheque->topLevelItemCount() > 0) {
        m_remplissage = true;
        pgLivres->setCurrentIndex(1);
        m_remplissage = false;
    }
}

void TFrmBibliotheque::Ferme()
{
    // The rows carry the books: they go before the collection.
    m_remplissage = true;
    for (QTreeWidget *l : {lstManuels, lstBibliotheque, lstAutres, lstExemplaire})
        l->clear();
    m_remplissage = false;
    m_courant = nullptr;
    m_nouveau.reset();
    m_bibliotheque.reset();
}

// Walks past the names that sort before or equal to the new one, ignoring case, and inserts there:
// with Adam and Colin present, bernard goes to index 1. The list must already be in this order.
// Returns the index so that the caller can select the entry.
int TFrmBibliotheque::AjouteAuteurTrie(const QString &nom, void *auteur)
{
    QCollator ordre(QLocale(QLocale::French, QLocale::Belgium));
    ordre.setCaseSensitivity(Qt::CaseInsensitive);
    int i = 0;
    while (i < cmbAuteur->count() && ordre.compare(cmbAuteur->itemText(i), nom) <= 0)
        ++i;
    cmbAuteur->insertItem(i, nom, QVariant::fromValue(auteur));
    return i;
}

void TFrmBibliotheque::RemplitAuteurs()
{
    cmbAuteur->clear();
    if (!m_bibliotheque)
        return;
    for (const auto &[nom, auteur] : m_bibliotheque->GetAuteurs()->FillStrings())
        AjouteAuteurTrie(nom, auteur);
    // Qt selects the first entry added to an empty combo box; this undoes it so that no author
    // seems chosen.
    cmbAuteur->setCurrentIndex(-1);
    cmbAuteur->clearEditText();
}

void TFrmBibliotheque::RemplitListes(TLivre *aMontrer)
{
    for (int type = 1; type <= 3; ++type)
        RemplitListe(type, aMontrer);
}

// Rebuilds one list from the collection, leaving out obsolete books. When `aMontrer` is in this
// list, its tab is brought forward and the book is loaded into the fields; null, or a book of
// another type, only refills the rows.
void TFrmBibliotheque::RemplitListe(int type, TLivre *aMontrer)
{
    QTreeWidget *liste = ListeDuType(type);
    m_remplissage = true;
    liste->clear();
    QTreeWidgetItem *montre = nullptr;
    if (m_bibliotheque) {
        for (int i = 0; i < m_bibliotheque->Count(); ++i) {
            TLivre *livre = m_bibliotheque->GetItem(i);
            if (int(livre->TypeLivre) != type || livre->Obsolete)
                continue;
            QStringList cellules{livre->GetNumeroReference(), livre->Titre};
            if (type != 3)
                cellules << (livre->Auteur ? livre->Auteur->Nom : QString());
            auto *item = new QTreeWidgetItem(cellules);
            item->setData(0, kBibRoleLivre, QVariant::fromValue(static_cast<void *>(livre)));
            liste->addTopLevelItem(item);
            // The item is remembered and not its row number, because a sorted list may move rows
            // as others are added.
            if (livre == aMontrer)
                montre = item;
        }
    }
    // Only the first fill sets the sort by title and makes the first row current; later fills keep
    // the column the user has chosen since. As the handlers are silenced here, that first row is
    // not loaded into the fields.
    bool &triee = m_listesTriees[type - 1];
    if (!triee) {
        triee = true;
        liste->setSortingEnabled(true);
        liste->sortByColumn(1, Qt::AscendingOrder);
        if (liste->topLevelItemCount() > 0)
            liste->setCurrentItem(liste->topLevelItem(0));
    }
    m_remplissage = false;
    // The tab and the row change under the guard, then the book is loaded by one direct call.
    // Without the guard the two handlers would load it as well.
    if (montre) {
        m_remplissage = true;
        pgLivres->setCurrentWidget(liste);
        liste->setCurrentItem(montre);
        m_remplissage = false;
        liste->scrollToItem(montre);
        SelectionneLivre(aMontrer);
    }
}

void TFrmBibliotheque::VerrouilleGroupe(bool verrou)
{
    SetControlsReadOnly(grpDonnees, verrou);
}

// Clears by hand what the group helper does not cover: the tagged reference field and the list of
// copies, which lies outside the group. The sale box is left as it is, for the next book of a
// series.
void TFrmBibliotheque::VideGroupe()
{
    ClearControls(grpDonnees);
    edNumeroIdentifiant->clear();
    cmbAuteur->setCurrentIndex(-1);
    cmbAuteur->clearEditText();
    lstExemplaire->clear();
}

void TFrmBibliotheque::PageActivee(int index)
{
    // Only the first two tabs load their current row when opened; on the third the fields keep the
    // previous book until a row is chosen.
    if (m_remplissage || index > 1)
        return;
    auto *liste = qobject_cast<QTreeWidget *>(pgLivres->widget(index));
    if (liste && liste->currentItem())
        SelectionneLivre(BibLivre(liste->currentItem()));
}

void TFrmBibliotheque::LigneChoisie(QTreeWidgetItem *item)
{
    // The item is null when a list loses its current row, in which case the book in the fields
    // stays.
    if (m_remplissage || !item)
        return;
    SelectionneLivre(BibLivre(item));
}

void TFrmBibliotheque::SelectionneLivre(TLivre *livre)
{
    if (!livre)
        return;
    // Choosing another book discards the one being entered, as m_nouveau owns it. Selecting the
    // same book again just rereads its values, as happens after a save.
    if (livre != m_courant) {
        m_nouveau.reset();
        m_courant = livre;
    }
    VerrouilleGroupe(false);
    edTitre->setText(livre->Titre);
    edNumeroIdentifiant->setText(livre->GetNumeroReference());
    edExemplaire->setText(QString::number(livre->CountExemplaires()));
    // Finds the author by the pointer stored with the entry, not by name, so two authors with the
    // same name stay distinct here.
    cmbAuteur->setCurrentIndex(livre->Auteur ? cmbAuteur->findData(QVariant::fromValue(static_cast<void *>(livre->Auteur)))
                                             : -1);
    if (!livre->Auteur)
        cmbAuteur->clearEditText();
    chkNonRepris->setChecked(livre->NonRepris);
    chkEnVente->setChecked(livre->Achat);
    edPrix->setText(PrixLivreTexte(livre->Prix.ToDouble()));
    switch (livre->TypeLivre) {
    case TTypeLivre::Manuel:
        rbManuel->setChecked(true);
        break;
    case TTypeLivre::Bibliotheque:
        rbBibliotheque->setChecked(true);
        break;
    default:
        rbAutre->setChecked(true);
    }
    ListeExemplaires();
}

// Shows the copies not marked obsolete, sorted by serial number compared as text. The rows point
// at the copies, so the list is filled again after each change to them.
void TFrmBibliotheque::ListeExemplaires()
{
    lstExemplaire->clear();
    if (!m_courant)
        return;
    QList<TExemplaire *> actifs;
    TExemplaires *exemplaires = m_courant->GetExemplaires();
    for (int i = 0; i < exemplaires->Count(); ++i)
        if (!exemplaires->GetItem(i)->Obsolete)
            actifs << exemplaires->GetItem(i);
    std::sort(actifs.begin(), actifs.end(),
              [](const TExemplaire *a, const TExemplaire *b) { return a->NumeroSerie < b->NumeroSerie; });
    for (TExemplaire *ex : actifs) {
        auto *item = new QTreeWidgetItem(lstExemplaire, {ex->NumeroSerie});
        item->setData(0, kBibRoleLivre, QVariant::fromValue(static_cast<void *>(ex)));
    }
}

void TFrmBibliotheque::NouveauLivre()
{
    if (!m_bibliotheque)
        return;
    VerrouilleGroupe(false);
    VideGroupe();
    switch (pgLivres->currentIndex()) {
    case 0:
        rbManuel->setChecked(true);
        break;
    case 1:
        rbBibliotheque->setChecked(true);
        break;
    default:
        rbAutre->setChecked(true);
    }
    // The new book belongs to the window and is unknown to the collection until Valider adds it.
    // Assigning here also frees a previous entry that was never saved; a saved one has already
    // been released and is not touched.
    m_nouveau = std::make_unique<TLivre>();
    m_courant = m_nouveau.get();
    edTitre->setFocus();
}

// Makes the count field a plain number: empty or unreadable text becomes 0. The book itself is not
// changed.
void TFrmBibliotheque::RecrireNombreExemplaires()
{
    int n = 0;
    if (!TryStrToInt(edExemplaire->text(), n))
        n = 0;
    edExemplaire->setText(QString::number(n));
}

// Brings the copies of the current book to the number typed, in memory only; the saving is left to
// Valider, which stops when this returns false.
bool TFrmBibliotheque::AppliqueNombreExemplaires()
{
    if (!m_courant)
        return false;
    try {
        edNumeroIdentifiant->setText(m_courant->GetNumeroReference());
        int total = 0;
        // A book may be saved before any copy is counted.
        const QString texte = edExemplaire->text().trimmed();
        if (!texte.isEmpty() && !TryStrToInt(texte, total)) {
            ShowMessage(QStringLiteral("Le nombre entré est incorrect"));
            return false;
        }
        // 999 is accepted and 1000 refused; the field then returns to the number of copies the
        // book really has.
        if (total >= 1000) {
            ShowWarning(QStringLiteral("Vous ne pouvez pas introduire un nombre d'exemplaire supérieur à 999."));
            edExemplaire->setText(QString::number(m_courant->CountExemplaires()));
            return false;
        }
        m_courant->SetNombreExemplaires(total);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    ListeExemplaires();
    return true;
}

// Does nothing for a blank name or one already listed, whatever its case. After a No the field is
// emptied, so the book is saved without an author. After a Yes the author is saved at once, apart
// from the book, and stays even if the book is never validated.
void TFrmBibliotheque::VerifieNouvelAuteur()
{
    if (!m_bibliotheque)
        return;
    const QString texte = cmbAuteur->currentText();
    if (texte.trimmed().isEmpty() || cmbAuteur->findText(texte, Qt::MatchFixedString) >= 0)
        return;
    if (!AskConfirmation(QStringLiteral("Voulez-vous ajouter ") + texte + QStringLiteral(" comme nouvel auteur ?"))) {
        cmbAuteur->setCurrentIndex(-1);
        cmbAuteur->clearEditText();
        return;
    }
    TAuteurs *auteurs = m_bibliotheque->GetAuteurs();
    auto *auteur = new TAuteur;
    auteur->Nom = texte;
    auteurs->Add(auteur);
    try {
        if (!auteurs->Save()) {
            // Takes the unsaved author out again, here and in the handler below, so that it does
            // not stay pending for the next save of the authors.
            auteurs->Delete(auteur);
            return;
        }
    } catch (const Exception &e) {
        auteurs->Delete(auteur);
        ShowError(e.Message());
        return;
    }
    cmbAuteur->setCurrentIndex(AjouteAuteurTrie(auteur->Nom, auteur));
}

bool TFrmBibliotheque::Valider()
{
    if (!m_courant || !m_bibliotheque)
        return false;
    // Refused input leaves the book as it was: checked before anything changes.
    if (edTitre->text().trimmed().isEmpty()) {
        ShowError(ENomObligatoire().Message());
        return false;
    }
    // An empty price field leaves the default amount; a text that is not an amount, or one below
    // zero, is refused before the book is touched.
    Currency prix;
    const QString textePrix = edPrix->text().trimmed();
    if (!textePrix.isEmpty()) {
        bool ok = false;
        prix = Currency::FromString(textePrix, &ok);
        if (!ok || prix < Currency()) {
            ShowError(QStringLiteral("Le prix « %1 » n'est pas un montant valide : indiquez un nombre d'euros, "
                                     "par exemple 12,50.")
                          .arg(textePrix));
            edPrix->setFocus();
            return false;
        }
    }
    // Must come before the author is looked up below: it may add the typed name to the list or
    // empty the field.
    VerifieNouvelAuteur();
    if (!AppliqueNombreExemplaires())
        return false;

    TLivre *livre = m_courant;
    livre->Titre = edTitre->text();
    // A book for sale is also marked as not taken back. The box is ticked before it is read two
    // lines further down, so the screen and the book agree.
    if (chkEnVente->isChecked())
        chkNonRepris->setChecked(true);
    livre->Achat = chkEnVente->isChecked();
    livre->NonRepris = chkNonRepris->isChecked();
    livre->Prix = prix;
    // Looked up by text, because a name typed by hand selects no entry; without a match the book
    // has no author.
    const int auteur = cmbAuteur->findText(cmbAuteur->currentText(), Qt::MatchFixedString);
    livre->Auteur = auteur >= 0 ? static_cast<TAuteur *>(cmbAuteur->itemData(auteur).value<void *>()) : nullptr;
    edNumeroIdentifiant->setText(livre->GetNumeroReference());
    livre->TypeLivre = rbBibliotheque->isChecked() ? TTypeLivre::Bibliotheque
                       : rbManuel->isChecked()     ? TTypeLivre::Manuel
                                                   : TTypeLivre::Autre;
    // A refused save of a new book gives it back to the window: it is not
    // left pending in the collection for another book's save.
    const auto reprend = [this, livre] {
        // Both conditions are needed. m_nouveau is empty only once the collection has taken the
        // book, and an Id of 0 or less means that it has no row yet. A book stored earlier stays
        // in the collection after a failed save.
        if (!m_nouveau && livre->Id <= 0) {
            m_bibliotheque->Remove(livre);
            m_nouveau.reset(livre);
        }
    };
    try {
        m_bibliotheque->Add(livre);
        // The collection owns it from now on.
        if (m_nouveau.get() == livre)
            m_nouveau.release();
        if (!m_bibliotheque->Save()) {
            reprend();
            return false;
        }
    } catch (const Exception &e) {
        reprend();
        ShowError(e.Message());
        return false;
    }
    // All three lists are refilled because the type may have changed. This also brings the tab of
    // the saved book forward, so in a series NouveauLivre starts the next one with the same type.
    RemplitListes(livre);
    if (btnSerie->isChecked())
        NouveauLivre();
    return true;
}

// A book never saved is simply dropped. A stored one loses its rows and the list of copies first,
// then is deleted and saved, so that no row points at freed memory.
void TFrmBibliotheque::SupprimerLivre()
{
    if (!m_courant || !m_bibliotheque)
        return;
    if (!AskConfirmation(
            QStringLiteral("Confirmez vous la suppression définitive de ce livre et de ses éventuels exemplaires ?")))
        return;
    TLivre *livre = m_courant;
    if (m_nouveau.get() == livre) {
        m_nouveau.reset();
    } else {
        try {
            // Its row goes first: a deleted book is freed by the save.
            m_remplissage = true;
            // Runs backwards, as taking a row out shifts those after it. The guard is on because
            // removing the current row would otherwise load its neighbour into the fields.
            for (QTreeWidget *l : {lstManuels, lstBibliotheque, lstAutres})
                for (int i = l->topLevelItemCount() - 1; i >= 0; --i)
                    if (BibLivre(l->topLevelItem(i)) == livre)
                        delete l->takeTopLevelItem(i);
            m_remplissage = false;
            m_courant = nullptr;
            lstExemplaire->clear();
            m_bibliotheque->DeleteLivre(livre);
            m_bibliotheque->Save();
        } catch (const Exception &e) {
            m_remplissage = false;
            ShowError(e.Message());
            // What the database holds now decides what is listed.
            m_bibliotheque->Refresh();
            RemplitAuteurs();
            RemplitListes(nullptr);
        }
    }
    // After a new book is dropped, m_courant still holds the address of the freed object; it is
    // cleared before anything else can use it.
    m_courant = nullptr;
    VideGroupe();
    VerrouilleGroupe(true);
}

// The copy is not erased but marked obsolete, which hides it from the list. If the save throws,
// the mark is taken back and the refill shows the copy again.
void TFrmBibliotheque::SupprimerExemplaire()
{
    QTreeWidgetItem *item = lstExemplaire->currentItem();
    if (!m_courant || !item) {
        ShowInfo(QStringLiteral("Veuillez sélectionner un exemplaire dans la liste."));
        return;
    }
    auto *exemplaire = static_cast<TExemplaire *>(item->data(0, kBibRoleLivre).value<void *>());
    if (!AskWarning(QStringLiteral("Confirmez-vous la suppression de l'exemplaire n°") + exemplaire->NumeroSerie +
                    QStringLiteral(" ?")))
        return;
    TExemplaires *exemplaires = m_courant->GetExemplaires();
    exemplaire->Obsolete = true;
    exemplaires->Add(exemplaire);
    // A book not saved yet saves its copies with itself.
    if (m_courant->Id > 0) {
        try {
            exemplaires->Save();
        } catch (const Exception &e) {
            exemplaire->Obsolete = false;
            ShowError(e.Message());
        }
    }
    ListeExemplaires();
}

void TFrmBibliotheque::customEvent(QEvent *event)
{
    if (static_cast<int>(event->type()) == MSG_IMPRESSION) {
        // A book still being entered is passed as null, since the collection given alongside does
        // not hold it yet. The labels open only from a visible window whose books are loaded.
        if (isVisible() && m_bibliotheque && OuvreEtiquettes)
            OuvreEtiquettes(this, m_nouveau ? nullptr : m_courant, m_bibliotheque.get());
        return;
    }
    // Swallowed without action, so that the message does not go on to the base class.
    if (static_cast<int>(event->type()) == MSG_CHOIX_IMPRESSION)
        return;
    QWidget::customEvent(event);
}

void TFrmBibliotheque::keyPressEvent(QKeyEvent *event)
{
    // Enter anywhere else saves, as the default button did.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Valider();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFrmBibliotheque::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // In the three filtered fields Enter applies the number of copies and stops there;
        // returning true keeps it from reaching keyPressEvent, which would save the book.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AppliqueNombreExemplaires();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && (watched == edExemplaire || watched == edPrix)) {
        // Leaving the count or the price field rewrites the count. The event is still passed on,
        // as the field needs it to finish losing focus.
        RecrireNombreExemplaires();
    }
    return QWidget::eventFilter(watched, event);
}

// Registers two commands under the same module, one for this window and one for TFrmGestionLivre.
// Each docks its form when run and does nothing more if the docking is refused.
void InstallBibliothequeCommands()
{
    const int module = int(ModulesDroits.indexOf(QStringLiteral("Prêt du livre")));
    TModuleCommand listes;
    listes.Module = module;
    listes.ObjectName = QStringLiteral("btnListesLivres");
    listes.Caption = QStringLiteral("Listes des livres");
    listes.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmBibliotheque(parent); }, kBibTagListes))
            return;
        // Showing the form is what loads the books, through showEvent.
        if (QWidget *form = main.DockedForm())
            form->show();
    };
    RegisterModuleCommand(std::move(listes));

    TModuleCommand gestion;
    gestion.Module = module;
    gestion.ObjectName = QStringLiteral("btnGestionLivres");
    gestion.Caption = QStringLiteral("Gestions des Livres");
    gestion.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmGestionLivre(parent); }, kBibTagGestion))
            return;
        // The cast gives null when the docked form is of another class, so the school is only
        // handed to the right window, and before it is shown.
        auto *form = qobject_cast<TFrmGestionLivre *>(main.DockedForm());
        if (!form)
            return;
        form->SetEcole(main.Ecole());
        form->show();
    };
    RegisterModuleCommand(std::move(gestion));
}
