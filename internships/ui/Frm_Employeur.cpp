/*
 * Edits the employers of a school: a tree selects one, tabs show its record, and a button writes
 * the changes back. Selecting a node copies the record into the widgets, and SaveEmployeur copies
 * the widgets back and saves the list in a transaction, while sector ticks are saved as they are
 * clicked. The widgets and the record are linked by two tables of member pointers, one for text
 * fields and one for opening hours. A new employer belongs to the form until it is saved, and the
 * selection stays on it meanwhile. While code fills the widgets, m_remplit makes the signal
 * handlers ignore the changes. SetEmployeurs has to be called before there is anything to edit.
 */
#include "internships/ui/Frm_Employeur.h"

#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "internships/Class_Stages.h"
#include "internships/ImportSysfal.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTagGestionEmployeurs = 0;
// The employer, contact and sector roles can share one number because each is used on a different
// widget. kRoleNouveauEmployeur needs its own number, since it sits on the same tree node as
// kRoleEmployeur.
constexpr int kRoleEmployeur = Qt::UserRole; // TEmployeur*, none for a locality
constexpr int kRoleNouveauEmployeur = Qt::UserRole + 1;
constexpr int kRoleContact = Qt::UserRole; // TResponsableEmployeur* of a grid row
constexpr int kRoleSecteur = Qt::UserRole; // TSecteurActivite*

const QString kNoeudNouvelEmployeur = QStringLiteral("< Nouvel Employeur>");

// Reads back an address stored by VariantDe. An item without data gives 0, hence null, which is
// how a locality node reports that it has no employer. The type is not checked, so T must match
// what was stored under that role, and the result owns nothing.
template <class T> T *PointeurDe(const QVariant &v)
{
    return reinterpret_cast<T *>(v.value<quintptr>());
}
// Stores the bare address as an integer, so findData can look an object up by identity. The
// variant does not keep the object alive: an item must be removed or refilled before its pointer
// is used after a deletion.
template <class T> QVariant VariantDe(T *p)
{
    return QVariant::fromValue(reinterpret_cast<quintptr>(p));
}

// An empty aide makes the button's own text serve as its tooltip.
QPushButton *BoutonEmployeur(const char *nom, const QString &texte, const QString &aide, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setObjectName(QString::fromLatin1(nom));
    b->setToolTip(aide.isEmpty() ? texte : aide);
    return b;
}

// A null colonne leaves the field unbound to a database column. The two number fields use this,
// one with a length limit of its own and the other read-only.
QLineEdit *EditEmployeur(const char *nom, const char *colonne, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nom));
    if (colonne)
        LieAColonne(e, QStringLiteral("EMPLOYEURS"), QString::fromLatin1(colonne));
    return e;
}

} // namespace

// Builds the widgets once, then the two member tables, and connects the signals last, so nothing
// done during construction reaches a handler. No employer is shown until SetEmployeurs supplies a
// list.
TFrmEmployeur::TFrmEmployeur(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmEmployeur"));
    setWindowTitle(QStringLiteral("Gestion des Employeurs"));
    RegisterMessageReceiver(this);

    auto *racine = new QVBoxLayout(this);
    auto *barre = new QHBoxLayout;
    racine->addLayout(barre);
    btnAjouter = BoutonEmployeur("btnAjouter", QStringLiteral("Ajouter un employeur"), QString(), this);
    btnSupprimer = BoutonEmployeur("btnSupprimer", QStringLiteral("Supprimer un employeur"), QString(), this);
    btnValider = BoutonEmployeur("btnValider", QStringLiteral("Valider"),
                                 QStringLiteral("Valider les changements"), this);
    btnImporter = BoutonEmployeur("btnImporter", QStringLiteral("Importer"),
                                  QStringLiteral("Importer des employeurs à partir de Sysfal"), this);
    for (QPushButton *b : {btnAjouter, btnSupprimer, btnValider, btnImporter})
        barre->addWidget(b);
    barre->addStretch(1);

    auto *corps = new QHBoxLayout;
    racine->addLayout(corps, 1);

    auto *gauche = new QVBoxLayout;
    corps->addLayout(gauche, 2);
    auto *tris = new QHBoxLayout;
    btnTriNom = BoutonEmployeur("btnTriNom", QStringLiteral("Trier par nom"), QString(), this);
    btnTriLocalite = BoutonEmployeur("btnTriLocalite", QStringLiteral("Trier par localité"), QString(), this);
    tris->addWidget(btnTriNom);
    tris->addWidget(btnTriLocalite);
    gauche->addLayout(tris);
    tvEmployeurs = new QTreeWidget(this);
    tvEmployeurs->setObjectName(QStringLiteral("tvEmployeurs"));
    tvEmployeurs->setHeaderHidden(true);
    gauche->addWidget(tvEmployeurs, 1);

    pnlEmployeur = new QWidget(this);
    pnlEmployeur->setObjectName(QStringLiteral("pnlEmployeur"));
    corps->addWidget(pnlEmployeur, 5);
    auto *droite = new QVBoxLayout(pnlEmployeur);
    droite->setContentsMargins(0, 0, 0, 0);
    edtNom = EditEmployeur("edtNom", "NOM", pnlEmployeur);
    droite->addWidget(edtNom);
    pcEmployeur = new QTabWidget(pnlEmployeur);
    pcEmployeur->setObjectName(QStringLiteral("pcEmployeur"));
    droite->addWidget(pcEmployeur, 1);

    // Adresse
    tsAdresse = new QWidget;
    tsAdresse->setObjectName(QStringLiteral("tsAdresse"));
    pcEmployeur->addTab(tsAdresse, QStringLiteral("Adresse"));
    auto *fa = new QFormLayout(tsAdresse);
    edtRue = EditEmployeur("edtRue", "RUE", tsAdresse);
    edtNumero = EditEmployeur("edtNumero", "NUMERO", tsAdresse);
    edtBoite = EditEmployeur("edtBoite", "BOITE", tsAdresse);
    edtCodePostal = EditEmployeur("edtCodePostal", "CODE_POSTAL", tsAdresse);
    edtLocalite = EditEmployeur("edtLocalite", "LOCALITE", tsAdresse);
    edtPays = EditEmployeur("edtPays", "PAYS", tsAdresse);
    edtTelephone = EditEmployeur("edtTelephone", "TELEPHONE", tsAdresse);
    edtGsm = EditEmployeur("edtGsm", "GSM", tsAdresse);
    edtFax = EditEmployeur("edtFax", "FAX", tsAdresse);
    edtMail = EditEmployeur("edtMail", "MAIL", tsAdresse);
    fa->addRow(QStringLiteral("Adresse:"), edtRue);
    fa->addRow(QStringLiteral("Numéro:"), edtNumero);
    fa->addRow(QStringLiteral("Boîte:"), edtBoite);
    fa->addRow(QStringLiteral("CP:"), edtCodePostal);
    fa->addRow(QStringLiteral("Localité:"), edtLocalite);
    fa->addRow(QStringLiteral("Pays:"), edtPays);
    fa->addRow(QStringLiteral("Tél.:"), edtTelephone);
    fa->addRow(QStringLiteral("Gsm:"), edtGsm);
    fa->addRow(QStringLiteral("Fax:"), edtFax);
    fa->addRow(QStringLiteral("Mail:"), edtMail);

    // Divers
    tsDivers = new QWidget;
    tsDivers->setObjectName(QStringLiteral("tsDivers"));
    pcEmployeur->addTab(tsDivers, QStringLiteral("Divers"));
    auto *fd = new QFormLayout(tsDivers);
    edtTva = EditEmployeur("edtTva", "TVA", tsDivers);
    edtCommission = EditEmployeur("edtCommission", "COMMISION_PARIT", tsDivers);
    edtCompteBancaire = EditEmployeur("edtCompteBancaire", "COMPTE_BANCAIRE", tsDivers);
    edtCodeNace = EditEmployeur("edtCodeNace", "CODE_NACE", tsDivers);
    edtOnss = EditEmployeur("edtOnss", "ONSS", tsDivers);
    edtNbSalaries = EditEmployeur("edtNbSalaries", nullptr, tsDivers);
    // Nine digits at most keep the number inside an int: 999999999 is below 2147483647. The
    // conversion in SaveEmployeur can therefore fail on stray characters but not on size.
    edtNbSalaries->setMaxLength(9);
    edtNbStagiaires = EditEmployeur("edtNbStagiaires", nullptr, tsDivers);
    edtNbStagiaires->setReadOnly(true);
    // Counted, never typed: the lock routines leave it read-only and grey.
    edtNbStagiaires->setProperty("tag", kTagLeaveAlone);
    SetControlColour(edtNbStagiaires, ButtonFaceColour());
    edtFormeJuridique = EditEmployeur("edtFormeJuridique", "RAISON_SOCIALE", tsDivers);
    edtAssurance = EditEmployeur("edtAssurance", "NOM_ASSURANCE", tsDivers);
    edtPolice = EditEmployeur("edtPolice", "NUM_POLICE", tsDivers);
    edtUniteEntreprise = EditEmployeur("edtUniteEntreprise", "NUM_UNIT_ENTREPRISE", tsDivers);
    cmbSiegeSocial = new QComboBox(tsDivers);
    cmbSiegeSocial->setObjectName(QStringLiteral("cmbSiegeSocial"));
    fd->addRow(QStringLiteral("N° BCE:"), edtTva);
    fd->addRow(QStringLiteral("N° Commission:"), edtCommission);
    fd->addRow(QStringLiteral("Compte Bancaire:"), edtCompteBancaire);
    fd->addRow(QStringLiteral("Code NACE:"), edtCodeNace);
    fd->addRow(QStringLiteral("N° O.N.S.S:"), edtOnss);
    fd->addRow(QStringLiteral("Nbr Salariés:"), edtNbSalaries);
    fd->addRow(QStringLiteral("Nbr Stagiaires:"), edtNbStagiaires);
    fd->addRow(QStringLiteral("Forme Juridique:"), edtFormeJuridique);
    fd->addRow(QStringLiteral("Compagnie d'assurance:"), edtAssurance);
    fd->addRow(QStringLiteral("N° de police assurance:"), edtPolice);
    fd->addRow(QStringLiteral("N° d'unité entreprise:"), edtUniteEntreprise);
    fd->addRow(QStringLiteral("Siège social:"), cmbSiegeSocial);

    // Contacts
    tsContacts = new QWidget;
    tsContacts->setObjectName(QStringLiteral("tsContacts"));
    pcEmployeur->addTab(tsContacts, QStringLiteral("Contacts"));
    auto *lc = new QVBoxLayout(tsContacts);
    sgContacts = new QTableWidget(0, 5, tsContacts);
    sgContacts->setObjectName(QStringLiteral("sgContacts"));
    sgContacts->setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Fonction"),
                                           QStringLiteral("Téléphone"), QStringLiteral("GSM"),
                                           QStringLiteral("Adresse de messagerie")});
    sgContacts->horizontalHeader()->setStretchLastSection(true);
    LieColonnesGrille(sgContacts, QStringLiteral("RESP_EMPLOYEURS"),
                      {QStringLiteral("NOM"), QStringLiteral("FONCTION"), QStringLiteral("TELEPHONE"),
                       QStringLiteral("GSM"), QStringLiteral("MAIL")});
    // The grid's key presses pass through eventFilter, which adds a row when Down is pressed on
    // the last one.
    sgContacts->installEventFilter(this);
    lc->addWidget(sgContacts);

    // Horaires
    tsHoraires = new QWidget;
    tsHoraires->setObjectName(QStringLiteral("tsHoraires"));
    pcEmployeur->addTab(tsHoraires, QStringLiteral("Horaires"));
    auto *lh = new QVBoxLayout(tsHoraires);
    sgHoraires = new QTableWidget(7, 3, tsHoraires);
    sgHoraires->setObjectName(QStringLiteral("sgHoraires"));
    // Every day's hours are as wide as Monday's.
    LieColonnesGrille(sgHoraires, QStringLiteral("EMPLOYEURS"),
                      {QString(), QStringLiteral("HOR_LUN_DEB"), QStringLiteral("HOR_LUN_FIN")});
    sgHoraires->setHorizontalHeaderLabels({QString(), QStringLiteral("Début"), QStringLiteral("Fin")});
    sgHoraires->verticalHeader()->hide();
    lh->addWidget(sgHoraires);
    // The order matters: entry i goes to row i / 2 and column 1 + i % 2. HOR_MER_FIN is entry 5,
    // so it lands in row 2 (Mercredi), column 2 (Fin). Loading and saving both use this rule, so a
    // change of order moves hours to another day.
    m_horaires = {&TEmployeur::HOR_LUN_DEB, &TEmployeur::HOR_LUN_FIN, &TEmployeur::HOR_MAR_DEB,
                  &TEmployeur::HOR_MAR_FIN, &TEmployeur::HOR_MER_DEB, &TEmployeur::HOR_MER_FIN,
                  &TEmployeur::HOR_JEU_DEB, &TEmployeur::HOR_JEU_FIN, &TEmployeur::HOR_VEN_DEB,
                  &TEmployeur::HOR_VEN_FIN, &TEmployeur::HOR_SAM_DEB, &TEmployeur::HOR_SAM_FIN,
                  &TEmployeur::HOR_DIM_DEB, &TEmployeur::HOR_DIM_FIN};

    // Secteur
    tsSecteur = new QWidget;
    tsSecteur->setObjectName(QStringLiteral("tsSecteur"));
    pcEmployeur->addTab(tsSecteur, QStringLiteral("Secteur"));
    auto *ls = new QVBoxLayout(tsSecteur);
    lblSecteur = new QLabel(
        QStringLiteral(
            "Les secteurs d'activités ne peuvent être attribués qu'après la sauvegarde de l'employeur."),
        tsSecteur);
    lblSecteur->setWordWrap(true);
    ls->addWidget(lblSecteur);
    tvSecteurs = new QTreeWidget(tsSecteur);
    tvSecteurs->setObjectName(QStringLiteral("tvSecteurs"));
    tvSecteurs->setHeaderHidden(true);
    tvSecteurs->setRootIsDecorated(false);
    ls->addWidget(tvSecteurs, 1);

    // Notes
    tsNotes = new QWidget;
    tsNotes->setObjectName(QStringLiteral("tsNotes"));
    pcEmployeur->addTab(tsNotes, QStringLiteral("Notes"));
    auto *ln = new QVBoxLayout(tsNotes);
    memNotes = new QPlainTextEdit(tsNotes);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    LieAColonne(memNotes, QStringLiteral("EMPLOYEURS"), QStringLiteral("NOTES"));
    ln->addWidget(memNotes);

    // One entry links an edit to its member, for loading, clearing and saving alike. The last
    // value marks the fields taken from the head office: they are overwritten and disabled when
    // one is chosen. The name, number of employees and notes are not in the table and are handled
    // separately.
    m_champs = {
        {edtRue, &TEmployeur::RUE, false},
        {edtNumero, &TEmployeur::NUMERO, false},
        {edtBoite, &TEmployeur::BOITE, false},
        {edtCodePostal, &TEmployeur::CODE_POSTAL, false},
        {edtLocalite, &TEmployeur::LOCALITE, false},
        {edtPays, &TEmployeur::PAYS, false},
        {edtTelephone, &TEmployeur::TELEPHONE, false},
        {edtGsm, &TEmployeur::GSM, false},
        {edtFax, &TEmployeur::FAX, false},
        {edtMail, &TEmployeur::MAIL, false},
        {edtTva, &TEmployeur::TVA, true},
        {edtCommission, &TEmployeur::COMMISION_PARIT, true},
        {edtCompteBancaire, &TEmployeur::COMPTE_BANCAIRE, true},
        {edtCodeNace, &TEmployeur::CODE_NACE, true},
        {edtOnss, &TEmployeur::ONSS, true},
        {edtFormeJuridique, &TEmployeur::RAISON_SOCIALE, true},
        {edtAssurance, &TEmployeur::NOM_ASSURANCE, true},
        {edtPolice, &TEmployeur::NUM_POLICE, true},
        {edtUniteEntreprise, &TEmployeur::NUM_UNIT_ENTREPRISE, true},
    };

    connect(btnAjouter, &QPushButton::clicked, this, [this] { AjouteEmployeur(); });
    connect(btnSupprimer, &QPushButton::clicked, this, [this] { SupprimeEmployeur(); });
    connect(btnValider, &QPushButton::clicked, this, [this] { SaveEmployeur(); });
    connect(btnImporter, &QPushButton::clicked, this, [this] { ImportSysfalFile(); });
    connect(btnTriNom, &QPushButton::clicked, this, [this] { TriParNom(); });
    connect(btnTriLocalite, &QPushButton::clicked, this, [this] { TriParLocalite(); });
    connect(tvEmployeurs, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *c, QTreeWidgetItem *p) { NoeudChange(c, p); });
    // Qt also emits itemChanged when code sets a check state, so SecteurChange relies on m_remplit
    // to tell a user's click from a refill.
    connect(tvSecteurs, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *n) { SecteurChange(n); });
    connect(cmbSiegeSocial, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_remplit)
            AppliqueSiegeSocial();
    });
}

TFrmEmployeur::~TFrmEmployeur() = default;

// Frees an unsaved new employer before taking the new list. Its tree node still holds the old
// address at that moment, but FormShow rebuilds the tree without reading it. The form keeps plain
// pointers, so both objects must outlive their use here.
void TFrmEmployeur::SetEmployeurs(TEcole *ecole, TEmployeurs *employeurs)
{
    m_ecole = ecole;
    m_employeurs = employeurs;
    m_nouveau.reset();
    FormShow();
}

// Head offices and sectors are filled before the tree, because selecting the tree's first node
// displays an employer, which looks up its head office in the combo and ticks its sectors. The
// view returns to the list by name and the address tab.
void TFrmEmployeur::FormShow()
{
    pcEmployeur->setCurrentWidget(tsAdresse);
    m_triLocalite = false;
    RemplitSiegesSociaux();
    RemplitSecteurs();
    RemplitArbre();
    ResetEtat();
    static const QStringList jours = {QStringLiteral("Lundi"),    QStringLiteral("Mardi"),
                                      QStringLiteral("Mercredi"), QStringLiteral("Jeudi"),
                                      QStringLiteral("Vendredi"), QStringLiteral("Samedi"),
                                      QStringLiteral("Dimanche")};
    for (int j = 0; j < jours.size(); ++j) {
        auto *jour = new QTableWidgetItem(jours[j]);
        // Without the editable flag the day name cannot be typed over. The display and clearing
        // code starts at column 1, so these cells are set only here.
        jour->setFlags(Qt::ItemIsEnabled);
        sgHoraires->setItem(j, 0, jour);
    }
    if (m_employeurs && m_employeurs->Count() > 0)
        edtNom->setFocus();
}

// Refills the combo and keeps the current choice if it still exists. Entry 0 is "Rien" with a null
// pointer, and AfficheEmployeur relies on that position: an index above 0 means a head office is
// chosen.
void TFrmEmployeur::RemplitSiegesSociaux()
{
    m_remplit = true;
    // This pointer serves only as a search key and is never dereferenced, because the employer may
    // just have been deleted. If it is gone, findData gives -1 and the choice falls back to
    // "Rien".
    const TEmployeur *choisi = PointeurDe<TEmployeur>(cmbSiegeSocial->currentData());
    cmbSiegeSocial->clear();
    cmbSiegeSocial->addItem(QStringLiteral("Rien"), VariantDe<TEmployeur>(nullptr));
    if (m_employeurs)
        for (TEmployeur *e : m_employeurs->GetSiegesSociaux())
            cmbSiegeSocial->addItem(e->NOM, VariantDe(e));
    const int at = choisi ? cmbSiegeSocial->findData(VariantDe(const_cast<TEmployeur *>(choisi))) : 0;
    cmbSiegeSocial->setCurrentIndex(at < 0 ? 0 : at);
    m_remplit = false;
}

// Lists the sectors unticked; AfficheEmployeur ticks those of the selected employer afterwards.
// Refilling this tree alone therefore loses the visible ticks until an employer is displayed
// again.
void TFrmEmployeur::RemplitSecteurs()
{
    m_remplit = true;
    tvSecteurs->clear();
    if (m_employeurs) {
        const TSecteursActivites *secteurs = m_employeurs->GetSecteursActivites();
        for (int i = 0; i < secteurs->Count(); ++i) {
            auto *n = new QTreeWidgetItem(tvSecteurs, {secteurs->GetItem(i)->LIBELLE});
            n->setData(0, kRoleSecteur, VariantDe(secteurs->GetItem(i)));
            n->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            n->setCheckState(0, Qt::Unchecked);
        }
    }
    m_remplit = false;
}

// Rebuilds the tree from the employer list, either flat or grouped by locality, then selects the
// first top-level node. Employers follow the list's own order in both views, as nothing is sorted
// here.
void TFrmEmployeur::RemplitArbre()
{
    m_remplit = true;
    tvEmployeurs->clear();
    if (m_employeurs) {
        if (!m_triLocalite) {
            for (int i = 0; i < m_employeurs->Count(); ++i) {
                TEmployeur *e = m_employeurs->GetItem(i);
                if (e->FLG_TEMPORAIRE)
                    continue;
                auto *n = new QTreeWidgetItem(tvEmployeurs, {e->NOM});
                n->setData(0, kRoleEmployeur, VariantDe(e));
            }
        } else {
            // One node per locality without regard to case or surrounding
            // blanks, so that no employer is left out of the tree.
            QStringList localites;
            m_employeurs->GetLocalites(localites);
            QHash<QString, QTreeWidgetItem *> noeuds;
            for (const QString &l : localites) {
                // The key joins spellings of one place: "Namur " and "NAMUR" both give "NAMUR".
                // The first spelling met, trimmed, becomes the label, and a blank locality gets a
                // label of its own.
                const QString cle = l.trimmed().toUpper();
                if (noeuds.contains(cle))
                    continue;
                noeuds.insert(cle, new QTreeWidgetItem(tvEmployeurs, {l.trimmed().isEmpty()
                                                                          ? QStringLiteral("(Sans localité)")
                                                                          : l.trimmed()}));
            }
            for (int i = 0; i < m_employeurs->Count(); ++i) {
                TEmployeur *e = m_employeurs->GetItem(i);
                QTreeWidgetItem *parent = noeuds.value(e->LOCALITE.trimmed().toUpper());
                // Covers an employer whose locality was not among those returned by GetLocalites.
                // The new node is also put in the hash, so the next employer of that place joins
                // it.
                if (!parent)
                    parent = noeuds[e->LOCALITE.trimmed().toUpper()] =
                        new QTreeWidgetItem(tvEmployeurs, {e->LOCALITE.trimmed()});
                auto *n = new QTreeWidgetItem(parent, {e->NOM});
                n->setData(0, kRoleEmployeur, VariantDe(e));
            }
            tvEmployeurs->expandAll();
        }
    }
    // The guard is lifted before the selection, because it is the currentItemChanged signal that
    // displays the first employer. In the locality view the first node is a place without an
    // employer, so the details come out empty.
    m_remplit = false;
    if (tvEmployeurs->topLevelItemCount() > 0)
        tvEmployeurs->setCurrentItem(tvEmployeurs->topLevelItem(0));
    else
        VideDetails();
}

void TFrmEmployeur::TriParNom()
{
    // Delivers waiting events first, so that a MSG_ANNULER already posted by Escape takes effect
    // before m_creation is read.
    QApplication::processEvents();
    // The rebuild deletes the new employer's node, so the creation has to be cancelled first.
    // Otherwise m_creation would stay set with no node left to save or cancel.
    if (m_creation)
        Annule();
    m_triLocalite = false;
    RemplitArbre();
}

void TFrmEmployeur::TriParLocalite()
{
    QApplication::processEvents();
    if (m_creation)
        Annule();
    m_triLocalite = true;
    RemplitArbre();
}

// Ends a creation and sets editing rights according to whether the list holds an employer. It
// neither frees m_nouveau nor removes its node: Annule does both, while a successful save has
// already handed the object to the list.
void TFrmEmployeur::ResetEtat()
{
    const bool aDesEmployeurs = m_employeurs && m_employeurs->Count() > 0;
    m_modification = aDesEmployeurs;
    m_creation = false;
    if (aDesEmployeurs)
        UnlockEditControls(pnlEmployeur);
    else
        LockEditControls(pnlEmployeur);
    sgContacts->setEditTriggers(aDesEmployeurs ? QAbstractItemView::AllEditTriggers
                                               : QAbstractItemView::NoEditTriggers);
    sgHoraires->setEditTriggers(aDesEmployeurs ? QAbstractItemView::AllEditTriggers
                                               : QAbstractItemView::NoEditTriggers);
    cmbSiegeSocial->setEnabled(aDesEmployeurs);
}

// Searching the top level is enough, since AjouteEmployeur puts the new node there even in the
// locality view. The mark is cleared after a save, so null means no unsaved employer is in the
// tree.
QTreeWidgetItem *TFrmEmployeur::NoeudNouveau() const
{
    for (int i = 0; i < tvEmployeurs->topLevelItemCount(); ++i)
        if (tvEmployeurs->topLevelItem(i)->data(0, kRoleNouveauEmployeur).toBool())
            return tvEmployeurs->topLevelItem(i);
    return nullptr;
}

// Null when nothing or a locality is selected. During a creation it returns the object still owned
// by m_nouveau, so callers must not assume that the employer is in the list.
TEmployeur *TFrmEmployeur::EmployeurSelectionne() const
{
    QTreeWidgetItem *n = tvEmployeurs->currentItem();
    return n ? PointeurDe<TEmployeur>(n->data(0, kRoleEmployeur)) : nullptr;
}

void TFrmEmployeur::NoeudChange(QTreeWidgetItem *courant, QTreeWidgetItem *precedent)
{
    if (m_remplit)
        return;
    // The new employer keeps the selection until it is saved or cancelled.
    if (m_creation && precedent && precedent != courant &&
        precedent->data(0, kRoleNouveauEmployeur).toBool()) {
        // Without the blocker, putting the selection back would call this handler again with the
        // new node as current. That would display the still empty record over the text already
        // typed.
        QSignalBlocker bloque(tvEmployeurs);
        tvEmployeurs->setCurrentItem(precedent);
        return;
    }
    SelectionneNoeud(courant);
}

// The fields are enabled again first because the employer shown before may have had a head office
// that disabled them. AfficheEmployeur then disables them once more if the new one has a head
// office too.
void TFrmEmployeur::SelectionneNoeud(QTreeWidgetItem *noeud)
{
    for (const TChamp &c : m_champs)
        if (c.Societe)
            c.Edit->setEnabled(true);
    edtNbSalaries->setEnabled(true);
    edtNbStagiaires->setEnabled(true);
    TEmployeur *e = noeud ? PointeurDe<TEmployeur>(noeud->data(0, kRoleEmployeur)) : nullptr;
    if (e)
        AfficheEmployeur(e);
    else
        VideDetails();
}

// Copies a record into the widgets, replacing any unsaved typing. m_remplit stays set throughout,
// so ticking sectors saves no links and setting the combo does not apply the head office early.
void TFrmEmployeur::AfficheEmployeur(TEmployeur *employeur)
{
    m_remplit = true;
    edtNom->setText(employeur->NOM);
    for (const TChamp &c : m_champs)
        c.Edit->setText(employeur->*c.Membre);
    edtNbSalaries->setText(QString::number(employeur->NOMBRE_SALARIE));
    edtNbStagiaires->setText(QString::number(employeur->GetNbStagiaires()));
    memNotes->setPlainText(employeur->NOTES);
    for (int i = 0; i < int(m_horaires.size()); ++i)
        sgHoraires->setItem(i / 2, 1 + i % 2, new QTableWidgetItem(employeur->*m_horaires[i]));

    sgContacts->setRowCount(0);
    if (!employeur->IsNew() || employeur->HasResponsables()) {
        TResponsablesEmployeurs *contacts = employeur->GetResponsables();
        for (int i = 0; i < contacts->Count(); ++i)
            AjouteLigneContact(contacts->GetItem(i));
    }
    // A blank row always follows the contacts, ready for a new one. Left without a name, it is
    // ignored when saving.
    AjouteLigneContact(nullptr);

    // An employer that belongs to no list is not asked for its sectors, and its boxes stay
    // unticked.
    const bool liens = employeur->Employeurs != nullptr;
    for (int i = 0; i < tvSecteurs->topLevelItemCount(); ++i) {
        QTreeWidgetItem *n = tvSecteurs->topLevelItem(i);
        const bool coche =
            liens && employeur->HasSecteur(PointeurDe<TSecteurActivite>(n->data(0, kRoleSecteur)));
        n->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
    }

    // PARENT_ID 0 means no head office. An id that is not found, or that belongs to an employer
    // missing from the combo (findData gives -1, raised to 0), also shows "Rien".
    int at = 0;
    if (employeur->PARENT_ID > 0 && m_employeurs)
        if (TEmployeur *siege = m_employeurs->FindById(employeur->PARENT_ID))
            at = std::max(0, cmbSiegeSocial->findData(VariantDe(siege)));
    cmbSiegeSocial->setCurrentIndex(at);
    m_remplit = false;
    // The combo's signal was ignored during the fill, so the head office is applied by hand. It
    // must be skipped at index 0, where AppliqueSiegeSocial would erase the employer's own company
    // fields just loaded.
    if (at > 0)
        AppliqueSiegeSocial();
}

// Copies the company fields of the chosen head office into the edits and disables them. Choosing
// "Rien" empties and enables them. Only the widgets change here, but SaveEmployeur reads disabled
// edits too, so the copied values are then stored in the employer itself.
void TFrmEmployeur::AppliqueSiegeSocial()
{
    const TEmployeur *siege = PointeurDe<TEmployeur>(cmbSiegeSocial->currentData());
    for (const TChamp &c : m_champs) {
        if (!c.Societe)
            continue;
        c.Edit->setText(siege ? siege->*c.Membre : QString());
        c.Edit->setEnabled(!siege);
    }
    edtNbSalaries->setText(siege ? QString::number(siege->NOMBRE_SALARIE) : QString());
    edtNbStagiaires->setText(siege ? QString::number(siege->GetNbStagiaires()) : QString());
    edtNbSalaries->setEnabled(!siege);
    edtNbStagiaires->setEnabled(!siege);
}

// Empties the details without changing which fields are enabled. The contact grid is left with no
// row at all, not even the blank one, so a caller that allows typing must add it. m_remplit is a
// plain flag, so it is false on return even if the caller had set it.
void TFrmEmployeur::VideDetails()
{
    m_remplit = true;
    edtNom->clear();
    for (const TChamp &c : m_champs)
        c.Edit->clear();
    edtNbSalaries->clear();
    edtNbStagiaires->clear();
    memNotes->clear();
    for (int r = 0; r < sgHoraires->rowCount(); ++r)
        for (int c = 1; c < sgHoraires->columnCount(); ++c)
            sgHoraires->setItem(r, c, new QTableWidgetItem());
    sgContacts->setRowCount(0);
    for (int i = 0; i < tvSecteurs->topLevelItemCount(); ++i)
        tvSecteurs->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    cmbSiegeSocial->setCurrentIndex(0);
    m_remplit = false;
}

// Appends one row, blank when contact is null. The parameter is untyped, so it must really point
// to a TResponsableEmployeur.
void TFrmEmployeur::AjouteLigneContact(void *contact)
{
    auto *r = static_cast<TResponsableEmployeur *>(contact);
    const int ligne = sgContacts->rowCount();
    sgContacts->insertRow(ligne);
    const QStringList valeurs = r ? QStringList{r->NOM, r->FONCTION, r->TELEPHONE, r->GSM, r->MAIL}
                                  : QStringList{QString(), QString(), QString(), QString(), QString()};
    for (int c = 0; c < valeurs.size(); ++c)
        sgContacts->setItem(ligne, c, new QTableWidgetItem(valeurs[c]));
    // Only the name cell carries the contact's address. Null there tells SaveEmployeur to create a
    // contact instead of changing one.
    sgContacts->item(ligne, 0)->setData(kRoleContact, VariantDe(r));
}

// Starts a creation; the employer list is untouched until SaveEmployeur. A second call is ignored
// while one is in progress, and the user's right to modify is checked before anything changes.
void TFrmEmployeur::AjouteEmployeur()
{
    if (m_creation || !m_employeurs)
        return;
    if (!CheckDroitModification(m_ecole, nullptr, m_ecole ? m_ecole->CodeUtilisateur : QString()))
        return;
    // Sectors can be given only after the save, as the label above the tree says. SaveEmployeur
    // and Annule show the tree again.
    tvSecteurs->setVisible(false);
    m_nouveau = std::make_unique<TEmployeur>();
    m_creation = true;
    // Selecting the node must not run NoeudChange, so the work it would have done follows by hand:
    // enabling the company fields and emptying the details.
    m_remplit = true;
    auto *n = new QTreeWidgetItem({kNoeudNouvelEmployeur});
    n->setData(0, kRoleEmployeur, VariantDe(m_nouveau.get()));
    n->setData(0, kRoleNouveauEmployeur, true);
    tvEmployeurs->addTopLevelItem(n);
    tvEmployeurs->setCurrentItem(n);
    tvEmployeurs->scrollToItem(n);
    m_remplit = false;
    for (const TChamp &c : m_champs)
        c.Edit->setEnabled(true);
    edtNbSalaries->setEnabled(true);
    VideDetails();
    // Has to come after VideDetails, which removes every contact row.
    AjouteLigneContact(nullptr);
    // Needed when this is the first employer, since ResetEtat locks the panel for an empty list.
    UnlockEditControls(pnlEmployeur);
    sgContacts->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sgHoraires->setEditTriggers(QAbstractItemView::AllEditTriggers);
    cmbSiegeSocial->setEnabled(true);
    pcEmployeur->setCurrentWidget(tsAdresse);
    edtNom->setFocus();
}

// Checks the input, copies the widgets into the selected employer, updates its contacts, then
// saves inside a transaction. The checks come first, so a refused name or number leaves the record
// as it was. A selected locality has no employer, and nothing happens.
void TFrmEmployeur::SaveEmployeur()
{
    if (!(m_modification || m_creation) || !m_employeurs)
        return;
    QTreeWidgetItem *noeud = tvEmployeurs->currentItem();
    TEmployeur *e = EmployeurSelectionne();
    if (!noeud || !e)
        return;
    if (edtNom->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("L'employeur doit obligatoirement être nommé"));
        return;
    }
    // Stays true for an empty field, which counts as 0 without a conversion. " 12 " gives 12,
    // while "12a" turns it false and stops the save.
    bool nombre = true;
    const QString salaries = edtNbSalaries->text().trimmed();
    const int nbSalaries = salaries.isEmpty() ? 0 : salaries.toInt(&nombre);
    if (!nombre) {
        ShowInfo(
            QStringLiteral("Le nombre de salariés doit être un nombre entier : rien n'a été enregistré."));
        return;
    }
    e->NOM = edtNom->text();
    for (const TChamp &c : m_champs)
        e->*c.Membre = c.Edit->text();
    e->NOMBRE_SALARIE = nbSalaries;
    e->NOTES = memNotes->toPlainText();
    for (int i = 0; i < int(m_horaires.size()); ++i) {
        const QTableWidgetItem *cellule = sgHoraires->item(i / 2, 1 + i % 2);
        e->*m_horaires[i] = cellule ? cellule->text() : QString();
    }
    const TEmployeur *siege = PointeurDe<TEmployeur>(cmbSiegeSocial->currentData());
    // Stores 0 for "Rien", the value that AfficheEmployeur reads as no head office.
    e->PARENT_ID = siege ? siege->Id : 0;

    for (int ligne = 0; ligne < sgContacts->rowCount(); ++ligne) {
        auto texte = [this, ligne](int c) {
            const QTableWidgetItem *i = sgContacts->item(ligne, c);
            return i ? i->text() : QString();
        };
        // Skips the blank entry row. A known contact whose name was erased is skipped as well: it
        // is neither deleted nor changed.
        if (texte(0).trimmed().isEmpty())
            continue;
        QTableWidgetItem *nom = sgContacts->item(ligne, 0);
        auto *r = PointeurDe<TResponsableEmployeur>(nom->data(kRoleContact));
        // Owns a newly created contact until Add takes it, while r points to whichever contact is
        // being filled. The fields are set before Add, so the list receives a complete contact.
        std::unique_ptr<TResponsableEmployeur> cree;
        if (!r) {
            cree = std::make_unique<TResponsableEmployeur>();
            r = cree.get();
        }
        r->NOM = texte(0);
        r->FONCTION = texte(1);
        r->TELEPHONE = texte(2);
        r->GSM = texte(3);
        r->MAIL = texte(4);
        TResponsablesEmployeurs *contacts = e->GetResponsables();
        if (cree) {
            // Remembering the stored contact in its row makes a second attempt after a failed save
            // modify it, where a null would add it twice.
            if (TResponsableEmployeur *garde = contacts->Add(std::move(cree)))
                nom->setData(kRoleContact, VariantDe(garde));
        } else {
            contacts->Modifie(r);
        }
    }

    // Must be worked out before the move below, which leaves m_nouveau null and would make the
    // comparison false.
    const bool nouveau = m_creation && m_nouveau.get() == e;
    try {
        // The sector links and the employer list are saved under one transaction. An exception
        // leaves the block before Commit, so neither part is committed alone.
        TSaveTransaction transaction;
        if (e->Employeurs)
            e->GetSecteurs()->Save();
        if (nouveau)
            m_employeurs->Add(std::move(m_nouveau));
        else
            m_employeurs->Modifie(e);
        m_employeurs->Save();
        transaction.Commit();
    } catch (const Exception &ex) {
        // Taken back, so that a cancel frees it and a new try adds it again.
        if (nouveau && e->IsNew()) {
            m_employeurs->Remove(e);
            // The form owns the object again, and m_creation is still true because ResetEtat was
            // not reached. The next "Valider" therefore treats it as a new employer once more.
            m_nouveau.reset(e);
        }
        ShowError(ex.Message());
        return;
    }
    // Runs before the display below, which looks for the employer's head office in this combo. The
    // refill also picks up a changed name or a new head office.
    RemplitSiegesSociaux();
    noeud->setText(0, e->NOM);
    // Turns the node into an ordinary one, so the selection may leave it and Annule no longer
    // deletes it. In the locality view it stays at the top level until the tree is next rebuilt.
    noeud->setData(0, kRoleNouveauEmployeur, false);
    ResetEtat();
    tvSecteurs->setVisible(true);
    AfficheEmployeur(e);
}

// Deletes the selected employer after a check of rights, a check for contracts and a confirmation.
// An employer still being created is only cancelled, without a question, as the list does not hold
// it yet.
void TFrmEmployeur::SupprimeEmployeur()
{
    if (!m_employeurs)
        return;
    if (!CheckDroitModification(m_ecole, nullptr, m_ecole ? m_ecole->CodeUtilisateur : QString()))
        return;
    QTreeWidgetItem *noeud = tvEmployeurs->currentItem();
    TEmployeur *e = EmployeurSelectionne();
    if (e && m_creation && e == m_nouveau.get()) {
        Annule();
        return;
    }
    if (tvEmployeurs->topLevelItemCount() > 0 && noeud && e) {
        // Both uses block the deletion: as the employer of an internship and as its place of work.
        if (m_employeurs->HasStages(e) || m_employeurs->HasStagesAsLieu(e)) {
            ShowInfo(QStringLiteral(
                "Cet employeur est lié à un ou plusieurs contrats. Il n'est donc pas possible de "
                "supprimer celui-ci."));
            RemplitSiegesSociaux();
            return;
        }
        if (!AskConfirmation(QStringLiteral("Confirmez vous la suppression de cet employeur ?"))) {
            RemplitSiegesSociaux();
            return;
        }
        try {
            m_employeurs->Delete(e);
            m_employeurs->Save();
        } catch (const Exception &ex) {
            ShowError(ex.Message());
            // After a failure the tree is rebuilt from the list, so that it shows what the list
            // now holds.
            RemplitArbre();
            RemplitSiegesSociaux();
            return;
        }
        // Deleting the current node makes Qt select another and signal it. The guard holds that
        // back until the combo has been refilled, and the last line then displays the newly
        // selected employer.
        m_remplit = true;
        delete noeud;
        m_remplit = false;
        VideDetails();
    }
    ResetEtat();
    RemplitSiegesSociaux();
    SelectionneNoeud(tvEmployeurs->currentItem());
}

// Cancels a creation, or drops the unsaved typing on an existing employer by displaying its record
// again. Sector ticks on a saved employer are not undone, since SecteurChange has already saved
// them.
void TFrmEmployeur::Annule()
{
    // Kept aside because ResetEtat sets m_creation to false.
    const bool creation = m_creation;
    ResetEtat();
    tvSecteurs->setVisible(true);
    if (creation) {
        if (QTreeWidgetItem *n = NoeudNouveau()) {
            m_remplit = true;
            // The node goes before the employer it points to, so no node is left with a freed
            // address. The guard keeps the change of selection from displaying anything halfway.
            delete n;
            m_remplit = false;
        }
        m_nouveau.reset();
        VideDetails();
    }
    SelectionneNoeud(tvEmployeurs->currentItem());
}

// Applies a user's tick or untick to the selected employer's links at once, without waiting for
// "Valider". It does nothing during a fill, on a locality, or for an employer that belongs to no
// list.
void TFrmEmployeur::SecteurChange(QTreeWidgetItem *noeud)
{
    if (m_remplit || !noeud)
        return;
    TEmployeur *e = EmployeurSelectionne();
    auto *secteur = PointeurDe<TSecteurActivite>(noeud->data(0, kRoleSecteur));
    if (!e || !secteur || !e->Employeurs)
        return;
    TSecteursActivitesEntreprise *liens = e->GetSecteurs();
    if (noeud->checkState(0) == Qt::Checked) {
        auto lien = std::make_unique<TSecteurActiviteEntreprise>();
        lien->Id = secteur->Id;
        lien->Secteur = secteur;
        liens->Add(std::move(lien));
    } else {
        liens->RemoveSecteur(secteur);
    }
    // For an employer not saved yet the link stays in memory, and SaveEmployeur saves it.
    if (e->IsNew())
        return;
    try {
        liens->Save();
    } catch (const Exception &ex) {
        ShowError(ex.Message());
    }
}

// Lets the user choose a file, imports it into the list and shows the summary. Cancelling the
// dialogue changes nothing, and an employer being created is dropped only once a file has been
// chosen.
void TFrmEmployeur::ImportSysfalFile()
{
    if (!m_employeurs)
        return;
    QFileDialog dialogue(this, QStringLiteral("Importer des employeurs à partir de Sysfal"));
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    dialogue.setAcceptMode(QFileDialog::AcceptOpen);
    dialogue.setFileMode(QFileDialog::ExistingFile);
    dialogue.setNameFilter(QStringLiteral("Fichier Sysfal (%1)").arg(NomFichierSysfal()));
    dialogue.selectFile(NomFichierSysfal());
    if (ShowModal(dialogue) != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return;
    if (m_creation)
        Annule();
    TImportSysfalResultat r;
    // Override cursors stack up, so each way out must restore this one exactly once. It is done
    // before any message, which would otherwise appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        r = ImportSysfalFichier(*m_employeurs, dialogue.selectedFiles().constFirst());
    } catch (const EDroitRefuse &e) {
        QApplication::restoreOverrideCursor();
        ShowWarning(e.Message());
        return;
    } catch (const Exception &e) {
        QApplication::restoreOverrideCursor();
        ShowError(e.Message() + QStringLiteral("\n\nAucun employeur n'a été importé."));
        RemplitArbre();
        return;
    }
    QApplication::restoreOverrideCursor();
    // The combo comes before the tree, whose rebuild displays the first employer and looks up its
    // head office.
    RemplitSiegesSociaux();
    RemplitArbre();
    ResetEtat();
    if (r.Ok())
        ShowInfo(r.Resume());
    else
        ShowWarning(r.Resume());
}

// Handles the program's own messages and passes other events to QWidget. The cast comes first
// because the type number alone does not prove that the event is a TWindowMessage.
void TFrmEmployeur::customEvent(QEvent *event)
{
    if (!dynamic_cast<TWindowMessage *>(event))
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ANNULER:
        Annule();
        return;
    case MSG_ANNEE_CHANGEE: {
        // The employers belonged to the year just released.
        auto *main = qobject_cast<TFrmMain *>(window());
        // The list is fetched again from the main window, and SetEmployeurs then replaces every
        // pointer the form held. Outside a main window, or when it has no school, the form is left
        // unchanged.
        if (main && main->Ecole())
            SetEmployeurs(main->Ecole(), main->Ecole()->GetEmployeurs());
        return;
    }
    default:
        break;
    }
    QWidget::customEvent(event);
}

void TFrmEmployeur::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Posting lets the key press finish before Annule deletes nodes and refills widgets. Qt
        // owns a posted event and deletes it.
        QCoreApplication::postEvent(this, new TWindowMessage(MSG_ANNULER));
        return;
    }
    QWidget::keyPressEvent(event);
}

// Adds a blank contact row when Down is pressed on the last row of an editable grid. It also works
// on an empty grid: the current row is -1, equal to 0 - 1, and the column -1 is raised to 0.
// Returning true keeps the grid from handling the key as well.
bool TFrmEmployeur::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sgContacts && event->type() == QEvent::KeyPress) {
        auto *touche = static_cast<QKeyEvent *>(event);
        if (touche->key() == Qt::Key_Down &&
            sgContacts->editTriggers() != QAbstractItemView::NoEditTriggers &&
            sgContacts->currentRow() == sgContacts->rowCount() - 1) {
            AjouteLigneContact(nullptr);
            sgContacts->setCurrentCell(sgContacts->rowCount() - 1, std::max(0, sgContacts->currentColumn()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Docks the employer form in the main window and gives it the current school's employers; without
// an open school it does nothing. The form is read back and cast because the docked one may be of
// another type, in which case it is left alone.
void DockeGestionEmployeurs(TFrmMain &main)
{
    if (!main.Ecole())
        return;
    main.DockModuleForm([](QWidget *parent) { return new TFrmEmployeur(parent); }, kTagGestionEmployeurs);
    auto *form = qobject_cast<TFrmEmployeur *>(main.DockedForm());
    if (!form)
        return;
    form->SetEmployeurs(main.Ecole(), main.Ecole()->GetEmployeurs());
    form->show();
}
