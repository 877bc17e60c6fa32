/*
 * Lends library copies to a pupil and takes them back, with one form class serving both modes. A
 * pupil is found by number or card, by name, or by a copy he holds, and is kept in m_eleve; each
 * scan of a copy then lends or returns it for that pupil, as m_sortie says. After each change the
 * loan rows are rebuilt from the pupil's own loan list, because the rows only point into it.
 * Initialise has to run before the first show, which fills the names from the school it was given.
 * Letting a pupil go also releases his loans, so the display is cleared or refilled around it.
 */
#include "library/ui/Frm_SortieLivre.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/SystemActions.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "library/Class_Bibliotheque.h"
#include "library/PretLivre.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Docking tags, one for each mode, since both modes dock the same form class.
constexpr int kSortieTagSortie = 1;
constexpr int kSortieTagEntree = 2;
// Both roles have the same value without clashing: this one is used on the rows of lstLivre, the
// other on the items of cmbListeEleve.
constexpr int kSortieRoleEmprunt = Qt::UserRole;
constexpr int kSortieRoleEleve = Qt::UserRole;

// Hands back the pointer it was given with its own type, so a widget can be built, named and
// assigned in one expression.
template <class W> W *SortieNomme(W *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

QLineEdit *SortieChamp(QWidget *parent, const char *nom, bool lectureSeule)
{
    auto *e = SortieNomme(new QLineEdit(parent), nom);
    e->setReadOnly(lectureSeule);
    return e;
}

// The mask takes digits only, six before the hyphen and three after: a scan of 000123001 reads
// back as 000123-001.
QLineEdit *SortieChampExemplaire(QWidget *parent, const char *nom)
{
    auto *e = SortieNomme(new QLineEdit(parent), nom);
    // A scanned bar code has no hyphen: the mask puts it back.
    e->setInputMask(QStringLiteral("999999-999"));
    return e;
}

// Changes the field's own palette copy, so the other colours stay as they are.
void SortieCouleurFond(QLineEdit *e, const QColor &c)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Base, c);
    e->setPalette(p);
}

// The template embedded in the program's resources; an empty array if the resource can't be
// opened.
QByteArray SortieModeleIntegre()
{
    QFile f(QStringLiteral(":/library/modeles/DocumentSortie.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Return and the keypad's Enter are two different key codes in Qt, and a scanner or a user may
// send either.
bool SortieEstEntree(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// An empty masked field still returns its hyphen as text, so a lone "-" counts as nothing typed.
// Without this an untouched field would be looked up as the copy number "-".
QString NumeroSaisi(const QLineEdit *edit)
{
    const QString t = edit->text().trimmed();
    return t == QLatin1String("-") ? QString() : t;
}

TFrmSortieLivre::TFrmSortieLivre(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmSortieLivre"));
    setWindowTitle(QStringLiteral("Sortie de livre"));
    // Lets the form itself take the focus, so that keys typed outside the fields come to
    // keyPressEvent and are heard.
    setFocusPolicy(Qt::StrongFocus);

    // --- tool bar
    btnNouvelEleve = SortieNomme(new QToolButton(this), "btnNouvelEleve");
    btnNouvelEleve->setText(QStringLiteral("Rechercher un nouvel élève (F12)"));
    btnNouvelEleve->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnCodeBarre = SortieNomme(new QToolButton(this), "btnCodeBarre");
    btnCodeBarre->setText(QStringLiteral("Mode Code à barre"));
    btnCodeBarre->setCheckable(true);
    btnCodeBarre->setChecked(true);
    btnRFID = SortieNomme(new QToolButton(this), "btnRFID");
    btnRFID->setText(QStringLiteral("Mode RFID"));
    btnRFID->setCheckable(true);
    auto *modes = new QButtonGroup(this);
    // One mode is in force at a time: checking one button unchecks the other, and the checked one
    // can't be unchecked alone.
    modes->setExclusive(true);
    modes->addButton(btnCodeBarre);
    modes->addButton(btnRFID);
    auto *barre = new QHBoxLayout;
    barre->addWidget(btnNouvelEleve);
    barre->addWidget(btnCodeBarre);
    barre->addWidget(btnRFID);
    barre->addStretch(1);

    // --- pupil by card
    grpCarte =
        SortieNomme(new QGroupBox(QStringLiteral("Recherche de l'élève par carte [F12]"), this), "grpCarte");
    edMatricule = SortieChamp(grpCarte, "edMatricule", false);
    cmbListeEleve = SortieNomme(new QComboBox(grpCarte), "cmbListeEleve");
    cmbListeEleve->setEditable(true);
    // A typed name must not become an item, as it would carry no pupil pointer.
    cmbListeEleve->setInsertPolicy(QComboBox::NoInsert);
    cmbListeEleve->setMinimumWidth(260);
    cmbListeEleve->completer()->setCompletionMode(QCompleter::InlineCompletion);
    cmbListeEleve->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    edClasse = SortieChamp(grpCarte, "edClasse", true);
    edTotLivre = SortieChamp(grpCarte, "edTotLivre", true);
    edOrdrePaiement = SortieChamp(grpCarte, "edOrdrePaiement", true);
    SortieCouleurFond(edOrdrePaiement, Qt::white);
    ImagePhoto = SortieNomme(new QLabel(grpCarte), "ImagePhoto");
    ImagePhoto->setFixedSize(110, 140);
    ImagePhoto->setFrameShape(QFrame::StyledPanel);
    ImagePhoto->setScaledContents(true);
    {
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Matricule:"), edMatricule);
        form->addRow(QStringLiteral("Nom et prénom:"), cmbListeEleve);
        form->addRow(QStringLiteral("Classe:"), edClasse);
        form->addRow(QStringLiteral("Livre(s) emprunté(s):"), edTotLivre);
        form->addRow(QStringLiteral("En ordre de paiement:"), edOrdrePaiement);
        auto *l = new QHBoxLayout(grpCarte);
        l->addLayout(form, 1);
        l->addWidget(ImagePhoto, 0, Qt::AlignTop);
    }

    // --- pupil by a copy he holds
    grpLivreEmprunte =
        SortieNomme(new QGroupBox(QStringLiteral("Recherche de l'élève par livre emprunté  [F11]"), this),
                    "grpLivreEmprunte");
    edEleveByLivre = SortieChampExemplaire(grpLivreEmprunte, "edEleveByLivre");
    {
        auto *form = new QFormLayout(grpLivreEmprunte);
        form->addRow(QStringLiteral("Identifiant:"), edEleveByLivre);
    }

    // --- the copy scanned
    grpLivre = SortieNomme(new QGroupBox(QStringLiteral("Indentification du livre"), this), "grpLivre");
    edIDLivre = SortieChampExemplaire(grpLivre, "edIDLivre");
    edTitreLivre = SortieChamp(grpLivre, "edTitreLivre", true);
    {
        auto *form = new QFormLayout(grpLivre);
        form->addRow(QStringLiteral("Identifiant:"), edIDLivre);
        form->addRow(QStringLiteral("Titre du livre:"), edTitreLivre);
    }

    // --- the pupil's loans
    pageLivres = SortieNomme(new QTabWidget(this), "pageLivres");
    // Built without a parent; addTab below gives it one, and with it an owner.
    lstLivre = SortieNomme(new QTreeWidget, "lstLivre");
    lstLivre->setColumnCount(3);
    lstLivre->setHeaderLabels(
        {QStringLiteral("Reference"), QStringLiteral("Titre"), QStringLiteral("Date de l'emprunt")});
    lstLivre->setColumnWidth(0, 110);
    lstLivre->setColumnWidth(1, 330);
    lstLivre->setRootIsDecorated(false);
    lstLivre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstLivre->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The context menu is made by Qt from the actions added to the list, so no menu has to be
    // built here.
    lstLivre->setContextMenuPolicy(Qt::ActionsContextMenu);
    mnuSupprimerEmprunt =
        SortieNomme(new QAction(QStringLiteral("&Supprimer l'emprunt"), lstLivre), "mnuSupprimerEmprunt");
    lstLivre->addAction(mnuSupprimerEmprunt);
    pageLivres->addTab(lstLivre, QStringLiteral("Liste des livres actuellement empruntés"));

    BitBtn1 = SortieNomme(
        new QPushButton(QStringLiteral("Impression du document de sortie de livre [F3]"), this), "BitBtn1");

    auto *gauche = new QVBoxLayout;
    gauche->addWidget(grpLivreEmprunte);
    gauche->addWidget(grpLivre);
    gauche->addStretch(1);
    auto *haut = new QHBoxLayout;
    haut->addWidget(grpCarte, 3);
    haut->addLayout(gauche, 2);
    auto *principal = new QVBoxLayout(this);
    principal->addLayout(barre);
    principal->addLayout(haut);
    principal->addWidget(pageLivres, 1);
    principal->addWidget(BitBtn1, 0, Qt::AlignRight);

    // Enter and the shared function keys are caught in eventFilter before these widgets act on
    // them.
    for (QWidget *w :
         std::initializer_list<QWidget *>{edMatricule, edIDLivre, edEleveByLivre, lstLivre, cmbListeEleve})
        w->installEventFilter(this);
    // An editable combo's keys reach its line edit first.
    cmbListeEleve->lineEdit()->installEventFilter(this);

    connect(btnNouvelEleve, &QToolButton::clicked, this, [this] { NouvelEleve(edMatricule); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmSortieLivre::ImprimeDocumentSortie);
    connect(mnuSupprimerEmprunt, &QAction::triggered, this, &TFrmSortieLivre::SupprimeEmprunt);
    // activated is sent for a user's choice only, so the setCurrentIndex calls in AfficheEleve and
    // ViderAffichage don't come back here.
    connect(cmbListeEleve, &QComboBox::activated, this, [this] { SelectionneEleveListe(); });
    // The completion moves the selection and clears the display; Enter or a
    // click then takes the pupil.
    // A completed name lets the shown pupil go; the name itself is left to
    // the completer, and Enter or a click then takes the item it names.
    connect(cmbListeEleve->completer(), qOverload<const QString &>(&QCompleter::highlighted), this,
            [this](const QString &) {
                if (!m_eleve)
                    return;
                // The pupil goes first, then the fields; false keeps the name, which the completer
                // is still writing.
                OubliEleve(true);
                ViderAffichage(false);
            });
}

// A pupil still held is called once more here to release his loans, so he has to exist at this
// point. After a normal close both calls find nothing left to do.
TFrmSortieLivre::~TFrmSortieLivre()
{
    OubliEleve(true);
    RemetCapsLock();
}

// Only stores the school and sets the mode; the list of names is filled by the first showEvent or
// by a change of year.
void TFrmSortieLivre::Initialise(TEcole *ecole, bool sortie)
{
    m_ecole = ecole;
    m_sortie = sortie;
    BitBtn1->setVisible(sortie);
    setWindowTitle(sortie ? QStringLiteral("Sortie de livre") : QStringLiteral("Entrée de livre"));
}

void TFrmSortieLivre::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The library object doubles as the mark of a first show: the reading mode and the names are
    // set once, and a later show keeps the user's choice of mode.
    if (!m_bibliotheque) {
        m_bibliotheque = std::make_unique<TBibliotheque>();
        btnRFID->setChecked(GlobalParams.RFID_REPAS);
        btnCodeBarre->setChecked(!GlobalParams.RFID_REPAS);
        RemplitListeEleves();
    }
    // The state is recorded once between opening and closing. If the form is hidden and shown
    // again, recording anew would take the Caps Lock this form switched on for the user's own.
    if (!m_capsLockPris) {
        m_capsLockAvant = IsCapsLockOn();
        m_capsLockPris = true;
        CapsLockOn();
    }
    edMatricule->setFocus();
}

// The form may be shown again after closing, so it is left empty, with the pupil released and the
// keyboard as it was found.
void TFrmSortieLivre::closeEvent(QCloseEvent *event)
{
    Reinitialise();
    RemetCapsLock();
    QWidget::closeEvent(event);
}

// The flag is dropped first, so a second call, from the destructor after closeEvent, does nothing.
// When no earlier state is held, the key is left alone.
void TFrmSortieLivre::RemetCapsLock()
{
    if (!m_capsLockPris)
        return;
    m_capsLockPris = false;
    if (m_capsLockAvant)
        SetCapsLock(*m_capsLockAvant);
}

// Each item carries a bare pointer to a pupil of m_ecole, which this form doesn't own. The list
// must therefore be rebuilt whenever the school changes, before a name can be chosen again.
void TFrmSortieLivre::RemplitListeEleves()
{
    cmbListeEleve->clear();
    if (!m_ecole)
        return;
    QList<QPair<QString, TEleve *>> eleves;
    for (int c = 0; c < m_ecole->NbClasses(); ++c) {
        const TClasse *classe = m_ecole->GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            eleves.append({e->GetNomPrenom(), e});
        }
    }
    // The comparison follows the user's locale, so accented names fall where a reader expects
    // them; pupils with equal names stay in class order.
    std::stable_sort(eleves.begin(), eleves.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    for (const auto &[nom, eleve] : eleves)
        cmbListeEleve->addItem(nom, QVariant::fromValue(static_cast<void *>(eleve)));
    // Adding the first item to an empty combo box selects it, so the selection is taken off again,
    // or the form would open on a pupil nobody chose.
    cmbListeEleve->setCurrentIndex(-1);
    cmbListeEleve->setEditText(QString());
}

// ---------------------------------------------------------------- keys

bool TFrmSortieLivre::TouchePartagee(int key)
{
    switch (key) {
    case Qt::Key_F12:
        NouvelEleve(edMatricule);
        return true;
    case Qt::Key_F11:
        NouvelEleve(edEleveByLivre);
        return true;
    case Qt::Key_Print:
        ImprimeDocumentSortie();
        return true;
    default:
        return false;
    }
}

bool TFrmSortieLivre::eventFilter(QObject *watched, QEvent *event)
{
    // Everything but key presses goes through untouched.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == cmbListeEleve || watched == cmbListeEleve->lineEdit()) {
        if (!SortieEstEntree(key))
            return QWidget::eventFilter(watched, event);
        // The match is on the whole text but ignores case, so "dupont marie" finds "DUPONT Marie".
        // When nothing matches, the current selection is what SelectionneEleveListe reads.
        const int at = cmbListeEleve->findText(cmbListeEleve->currentText(), Qt::MatchFixedString);
        if (at >= 0)
            cmbListeEleve->setCurrentIndex(at);
        SelectionneEleveListe();
        // Enter is kept from the combo box, which would otherwise act on it as well.
        return true;
    }
    if (TouchePartagee(key))
        return true;
    if (!SortieEstEntree(key))
        return QWidget::eventFilter(watched, event);
    // Enter means "search" or "scan" according to the field it was typed in; in the loan list it
    // has no such meaning and goes on to the list.
    if (watched == edMatricule)
        RechercheEleveParCode();
    else if (watched == edIDLivre)
        ScanneExemplaire();
    else if (watched == edEleveByLivre)
        RechercheEleveParLivre();
    else
        return QWidget::eventFilter(watched, event);
    return true;
}

void TFrmSortieLivre::keyPressEvent(QKeyEvent *event)
{
    // A scan that lands nowhere is heard.
    QApplication::beep();
    // Stops the key here instead of letting it go up to the parent widget.
    event->accept();
}

void TFrmSortieLivre::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    // F3 prints, while F11 and F12 take the same path as when a field of this form catches them.
    switch (static_cast<int>(event->type())) {
    case MSG_TOUCHE:
        if (m->WParam == Qt::Key_F3)
            ImprimeDocumentSortie();
        else if (m->WParam == Qt::Key_F11 || m->WParam == Qt::Key_F12)
            TouchePartagee(static_cast<int>(m->WParam));
        break;
    case MSG_ANNEE_CHANGEE:
        // The pupils of the year shown before are gone with it.
        OubliEleve(false);
        // The year's school is read again from the main window, and this has to come before the
        // names are refilled from it.
        if (auto *main = qobject_cast<TFrmMain *>(window()))
            m_ecole = main->Ecole();
        // Until the refill is done, the items of the combo box still point to pupils of the former
        // year.
        ViderAffichage();
        RemplitListeEleves();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- pupil

void TFrmSortieLivre::OubliEleve(bool liberer)
{
    if (m_eleve && liberer)
        m_eleve->ReleaseEmprunts();
    m_eleve = nullptr;
}

// Clears the display only and leaves m_eleve as it is, so callers let the pupil go first. With nom
// false the name being typed survives.
void TFrmSortieLivre::ViderAffichage(bool nom)
{
    edMatricule->clear();
    if (nom) {
        cmbListeEleve->setCurrentIndex(-1);
        cmbListeEleve->setEditText(QString());
    }
    edClasse->clear();
    edTotLivre->clear();
    edOrdrePaiement->clear();
    SortieCouleurFond(edOrdrePaiement, Qt::white);
    lstLivre->clear();
    edIDLivre->clear();
    edTitreLivre->clear();
    ImagePhoto->clear();
}

void TFrmSortieLivre::Reinitialise()
{
    OubliEleve(true);
    ViderAffichage();
    edMatricule->setFocus();
}

void TFrmSortieLivre::NouvelEleve(QWidget *focus)
{
    Reinitialise();
    // Comes after Reinitialise, which puts the focus on edMatricule.
    focus->setFocus();
}

void TFrmSortieLivre::RechercheEleveParCode()
{
    // Read before Reinitialise, which empties this field.
    const QString code = edMatricule->text().trimmed();
    Reinitialise();
    if (!m_ecole)
        return;
    // A code is taken for a card number only if the school's setting and the button both say so;
    // otherwise it is a pupil number.
    const bool carte = GlobalParams.RFID_REPAS && btnRFID->isChecked();
    // An empty code isn't looked up but ends in the same warning as an unknown one.
    TEleve *eleve = code.isEmpty() ? nullptr
                    : carte        ? m_ecole->GetEleveByCodeCarte(code)
                                   : m_ecole->GetEleveByMatricule(code);
    if (!eleve) {
        ShowWarning(carte ? QStringLiteral("La numéro de carte ") + code + QStringLiteral(" est inconnu")
                          : QStringLiteral("Le matricule ") + code + QStringLiteral(" est inconnu"));
        // Reinitialise cleared the code, so it is put back, and selected so that the next scan
        // replaces it.
        edMatricule->setText(code);
        edMatricule->setFocus();
        edMatricule->selectAll();
        return;
    }
    m_eleve = eleve;
    m_eleve->GetEtude();
    edIDLivre->clear();
    edTitreLivre->clear();
    AfficheEleve();
    edIDLivre->setFocus();
}

void TFrmSortieLivre::SelectionneEleveListe()
{
    // The index is -1 when no item is chosen, and no pupil follows from it.
    const int at = cmbListeEleve->currentIndex();
    auto *eleve = at >= 0
                      ? static_cast<TEleve *>(cmbListeEleve->itemData(at, kSortieRoleEleve).value<void *>())
                      : nullptr;
    // Choosing the shown pupil again keeps his loans loaded; with another one, or none, the former
    // pupil's are released.
    if (eleve != m_eleve)
        OubliEleve(true);
    if (!eleve)
        return;
    m_eleve = eleve;
    edIDLivre->clear();
    edTitreLivre->clear();
    AfficheEleve();
    edIDLivre->setFocus();
}

// Shows m_eleve whichever way he was found, so the three searches end in the same display. Does
// nothing without a pupil.
void TFrmSortieLivre::AfficheEleve()
{
    if (!m_eleve)
        return;
    QImage photo;
    if (m_eleve->GetPhoto(photo) && !photo.isNull())
        ImagePhoto->setPixmap(QPixmap::fromImage(photo));
    else
        ImagePhoto->clear();
    edMatricule->setText(m_eleve->GetMatricule());
    // Compared by pointer and not by name, so two pupils with the same name are told apart.
    for (int i = 0; i < cmbListeEleve->count(); ++i)
        if (cmbListeEleve->itemData(i, kSortieRoleEleve).value<void *>() == m_eleve)
            cmbListeEleve->setCurrentIndex(i);
    // Has to follow the loop, as setCurrentIndex writes the item's own text into the field.
    cmbListeEleve->setEditText(m_eleve->GetNomMajuscule() + QLatin1Char(' ') + m_eleve->PRENOM);
    edClasse->setText(m_eleve->Classe ? m_eleve->Classe->GetLibelle() : QString());
    ListeEmprunts();
    AfficheEtatPaiement();
}

void TFrmSortieLivre::AfficheEtatPaiement()
{
    if (!m_eleve)
        return;
    // The school works by one of two rules. With library fees on, the pupil's fee status counts
    // and the paid flag is passed as false; with fees off, the status is passed as 0 and only
    // IsBiblioPaye is asked.
    const bool fraisBiblio = GlobalParams.FRAIS_BIBL;
    const TEtatPaiementBiblio etat =
        EtatPaiementBiblio(fraisBiblio, fraisBiblio ? m_eleve->GetStatutFraisBiblio() : 0,
                           !fraisBiblio && m_eleve->IsBiblioPaye());
    edOrdrePaiement->setText(etat.Texte);
    SortieCouleurFond(edOrdrePaiement, etat.Couleur);
}

// Rebuilds the rows from the pupil's loans. Called after each loan, return or deletion, since the
// old rows may point to loans that have changed or gone.
void TFrmSortieLivre::ListeEmprunts()
{
    lstLivre->clear();
    if (!m_eleve || !m_bibliotheque)
        return;
    TEmprunts *emprunts = m_eleve->GetEmprunts();
    for (int i = 0; i < emprunts->Count(); ++i) {
        TEmprunt *emprunt = emprunts->GetItem(i);
        // An entry date means the copy has come back; only open loans are listed.
        if (!emprunt->DateEntree.IsZero())
            continue;
        TLivre *livre = m_bibliotheque->FindByNumeroSerie(emprunt->ExemplaireNum);
        // A loan may outlive its book in the catalogue. The librarian is told, and the other loans
        // are still listed.
        if (!livre) {
            ShowWarning(QStringLiteral("Le numéro d'exemplaire : ") + emprunt->ExemplaireNum +
                        QStringLiteral(" attribué à cet élève n'existe plus dans la bibliothèque."));
            continue;
        }
        if (!livre->FindExemplaire(emprunt->ExemplaireNum))
            continue;
        // Books marked NonRepris are left out when returning, but shown when lending.
        if (!m_sortie && livre->NonRepris)
            continue;
        auto *item = new QTreeWidgetItem(
            lstLivre, {emprunt->ExemplaireNum, livre->Titre, FormatDateShort2(emprunt->DateSortie)});
        // The row keeps the address of the loan itself for SupprimeEmprunt; it holds until the
        // pupil's loans are released.
        item->setData(0, kSortieRoleEmprunt, QVariant::fromValue(static_cast<void *>(emprunt)));
    }
    // Counted from the loans and not from the rows, so a loan skipped above doesn't lower the
    // figure by being skipped.
    edTotLivre->setText(QString::number(emprunts->CountEnCours()));
}

void TFrmSortieLivre::RechercheEleveParLivre()
{
    const QString numero = NumeroSaisi(edEleveByLivre);
    TLivre *livre = m_bibliotheque ? m_bibliotheque->FindByNumeroSerie(numero) : nullptr;
    if (!livre) {
        ShowWarning(QStringLiteral("Le numéro d'exemplaire introduit ne correspond à aucun livre."));
    } else {
        if (!livre->FindExemplaire(numero))
            ShowWarning(QStringLiteral("Le numéro d'exemplaire introduit est inconnu."));
        const int eleveId = m_bibliotheque->FindEmprunteur(numero);
        // -1 means that nobody holds the copy. The pupil shown stays, and the number is selected
        // for another try.
        if (eleveId == -1) {
            ShowWarning(QStringLiteral("Ce numéro d'exemplaire n'est pas attribué à un élève."));
            edEleveByLivre->setFocus();
            edEleveByLivre->selectAll();
            return;
        }
        // The former pupil is let go only now that a borrower is known.
        OubliEleve(true);
        ViderAffichage();
        // The borrower is looked for in the school shown; if he isn't found there, the form stays
        // empty.
        m_eleve = m_ecole ? m_ecole->GetEleveById(eleveId) : nullptr;
        if (m_eleve)
            AfficheEleve();
    }
    // Reached for an unknown book as well as after a pupil was found: the next thing expected is a
    // copy to lend or return.
    edEleveByLivre->clear();
    edIDLivre->clear();
    edIDLivre->setFocus();
}

// ---------------------------------------------------------------- copies

void TFrmSortieLivre::ScanneExemplaire()
{
    const QString numero = NumeroSaisi(edIDLivre);
    TLivre *livre = m_bibliotheque ? m_bibliotheque->FindByNumeroSerie(numero) : nullptr;
    if (!livre) {
        ShowWarning(QStringLiteral("Le numéro d'exemplaire introduit ne correspond à aucun livre."));
        edIDLivre->setFocus();
        edIDLivre->selectAll();
        return;
    }
    TExemplaire *exemplaire = livre->FindExemplaire(numero);
    if (!exemplaire) {
        ShowWarning(QStringLiteral("Le numéro d'exemplaire introduit est inconnu."));
        edIDLivre->setFocus();
        edIDLivre->selectAll();
        return;
    }
    // The title is shown even with no pupil chosen, so a scan can also serve just to identify a
    // book.
    edTitreLivre->setText(livre->Titre);
    if (!m_eleve || !m_ecole)
        return;
    if (m_sortie)
        PreteExemplaire(*livre, *exemplaire);
    else
        RendExemplaire(*livre, numero);
}

void TFrmSortieLivre::PreteExemplaire(TLivre &livre, TExemplaire &exemplaire)
{
    try {
        // The leading :: is needed: without it the name would mean this method, which hides the
        // free function.
        const TPretResultat r = ::PreteExemplaire(*m_ecole, livre, exemplaire, *m_eleve);
        ListeEmprunts();
        // Lending a book with Achat set may change what the pupil owes, so the payment field is
        // read again.
        if (livre.Achat)
            AfficheEtatPaiement();
        if (r.LigneCreee)
            ShowInfo(MessageNouveauFrais());
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    // Done after success and failure alike, so the next copy can be scanned at once.
    edIDLivre->clear();
    edTitreLivre->clear();
    edIDLivre->setFocus();
}

void TFrmSortieLivre::RendExemplaire(TLivre &livre, const QString &numero)
{
    // Declared outside the try because the billing outcome is read after it.
    TRetourResultat r;
    try {
        r = ::RetourneExemplaire(*m_ecole, livre, numero, *m_eleve);
    } catch (const Exception &e) {
        ShowWarning(e.Message());
        // This case is recognised by its text, so the exception must be raised with exactly what
        // MessageNonEmprunte returns. The number then stays selected for correction; after any
        // other error the fields are emptied.
        if (e.Message() == MessageNonEmprunte()) {
            edIDLivre->setFocus();
            edIDLivre->selectAll();
            return;
        }
        edTitreLivre->clear();
        edIDLivre->clear();
        edIDLivre->setFocus();
        return;
    }
    ListeEmprunts();
    // Effacee means that the fee was taken off, so the payment field is refreshed before the
    // message. Payee only warns, and any other outcome passes without a message.
    if (r.Facturation == TFacturationRetour::Effacee) {
        AfficheEtatPaiement();
        ShowInfo(MessageFraisEfface());
    } else if (r.Facturation == TFacturationRetour::Payee) {
        ShowWarning(MessageFacturationPayee());
    }
    edIDLivre->clear();
    edTitreLivre->clear();
    edIDLivre->setFocus();
}

void TFrmSortieLivre::SupprimeEmprunt()
{
    if (lstLivre->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem *item = lstLivre->currentItem();
    if (!item) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un emprunt dans la liste"));
        return;
    }
    if (!AskConfirmation(QStringLiteral("Confirmez-vous l'effacement de cet emprunt ?")) || !m_eleve)
        return;
    TEmprunts *emprunts = m_eleve->GetEmprunts();
    auto *emprunt = static_cast<TEmprunt *>(item->data(0, kSortieRoleEmprunt).value<void *>());
    // The pointer is only compared here, not followed, so a row whose loan is no longer in the
    // list is ignored. The position is kept for putting the loan back if saving fails.
    const qsizetype at = emprunts->Items.indexOf(emprunt);
    if (at < 0)
        return;
    // Delete only takes the loan out of the list; Save is what carries the deletion through, and
    // it may throw.
    emprunts->Delete(emprunt);
    try {
        emprunts->Save();
    } catch (const Exception &e) {
        // The row is still there: the loan goes back to the list.
        if (emprunts->Deleted.removeOne(emprunt)) {
            // For a loan at position 2 of 4, three remain after Delete and qMin(2, 3) puts it back
            // at 2. The bound keeps the position valid if the list got shorter.
            emprunts->Items.insert(qMin(at, emprunts->Items.size()), emprunt);
            // Without this the restored loan would keep the state Delete gave it.
            emprunt->State = osNoChange;
        }
        ShowWarning(e.Message());
    }
    // Needed in both outcomes: after a success the old row points to a loan that has left the
    // list.
    ListeEmprunts();
}

// ---------------------------------------------------------------- loan document

void TFrmSortieLivre::ImprimeDocumentSortie()
{
    if (!m_eleve || !m_ecole)
        return;
    TEmprunts *emprunts = m_eleve->GetEmprunts();
    if (emprunts->Count() == 0) {
        ShowWarning(QStringLiteral("Aucun emprunt n'a été enregistré pour cet élève."));
        return;
    }
    // Never shown: this tree only carries the report's data. It is declared before the report,
    // which is given its address, and so is destroyed after it.
    QTreeWidget arbre;
    const tAdresseEleve adresse = m_eleve->GetAdresse();
    // The pupil is the top row and his loans are its children; each field is passed as a
    // "name=value" text.
    QTreeWidgetItem *eleve = AddReportItem(
        &arbre, nullptr, m_eleve->GetNomMajuscule() + QLatin1Char(' ') + m_eleve->PRENOM,
        {QStringLiteral("NomEleve=") + m_eleve->GetNomMajuscule(),
         QStringLiteral("PrenomEleve=") + m_eleve->PRENOM,
         QStringLiteral("Classe=") + (m_eleve->Classe ? m_eleve->Classe->GetLibelle() : QString()),
         QStringLiteral("DateNaissance=") + FormatDateShort2(m_eleve->NAISSANCE_DATE),
         QStringLiteral("Adresse=") + adresse.ADRESSE + QStringLiteral(", ") + adresse.NUMERO,
         QStringLiteral("Localite=") + adresse.CODE_POSTAL + QLatin1Char(' ') + adresse.LOCALITE,
         QStringLiteral("DateJourLong=") + FormatDateLong(Clock::Today()),
         QStringLiteral("LocaliteEcole=") + GlobalParams.LOCA_ECOLE});
    for (int i = 0; i < emprunts->Count(); ++i) {
        const TEmprunt *emprunt = emprunts->GetItem(i);
        const TLivre *livre =
            m_bibliotheque ? m_bibliotheque->FindByNumeroSerie(emprunt->ExemplaireNum) : nullptr;
        // A loan whose book isn't found is still printed, with its number and an empty title.
        AddReportItem(&arbre, eleve, emprunt->ExemplaireNum,
                      {QStringLiteral("NumeroExemplaire=") + emprunt->ExemplaireNum,
                       QStringLiteral("TitreLivre=") + (livre ? livre->Titre : QString())});
    }
    TRapportListe rapport(QStringLiteral("Sortie Livre"),
                          SchoolOrBuiltInTemplate(QStringLiteral("DocumentSortie"), SortieModeleIntegre()),
                          &arbre);
    rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    // The school keeps only the first year: 2023 is printed as 2023-2024.
    rapport.SetVariable(QStringLiteral("AnneeScolaire"), QString::number(m_ecole->AnneeScolaire) +
                                                             QLatin1Char('-') +
                                                             QString::number(m_ecole->AnneeScolaire + 1));
    rapport.Print();
}

// ---------------------------------------------------------------- commands

void InstallSortieLivreCommands()
{
    const int module = int(ModulesDroits.indexOf(QStringLiteral("Prêt du livre")));
    for (const bool sortie : {true, false}) {
        TModuleCommand c;
        c.Module = module;
        c.ObjectName = sortie ? QStringLiteral("btnSortieLivre") : QStringLiteral("btnEntreeLivre");
        c.Caption = sortie ? QStringLiteral("Sortie Livre") : QStringLiteral("Entrée Livre");
        // sortie is captured by value, because the action runs long after this loop has ended.
        c.Action = [sortie](TFrmMain &main) {
            if (!main.DockModuleForm([](QWidget *parent) { return new TFrmSortieLivre(parent); },
                                     sortie ? kSortieTagSortie : kSortieTagEntree))
                return;
            auto *form = qobject_cast<TFrmSortieLivre *>(main.DockedForm());
            if (!form)
                return;
            // Comes before show, so that the first showEvent finds the school when it fills the
            // list of names.
            form->Initialise(main.Ecole(), sortie);
            form->show();
        };
        RegisterModuleCommand(std::move(c));
    }
}
