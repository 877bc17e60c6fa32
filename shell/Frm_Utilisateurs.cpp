/*
 * Lists the user accounts in a tree and lets an administrator create, change or delete one through
 * a panel of fields. Charge reads the users dataset into m_lignes, and Affiche copies one of those
 * rows into the panel and keeps its index in m_courant, -1 standing for a new user. Enregistre
 * compares the panel with that same row, then inserts or updates inside a transaction that begins
 * with a table lock. Saving and deleting share the rule that the last administrator stays, and
 * after the commit both log the change, reload the list and refresh the session when its own
 * account was touched.
 */
#include "shell/Frm_Utilisateurs.h"

#include "core/Class_LogTechnique.h"
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/MajConditionnee.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/UserCodes.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "core/base/ui/ModalRunner.h"
#include "platform/DbError.h"
#include "shell/ComptesUtilisateurs.h"
#include "shell/Frm_Login.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace comptes_fenetre {

// Bit numbers, not masks: they index cbDroits and ModulesDroits directly and give the shift in the
// rights mask. Bits 1 to 14 make fourteen boxes, worth 2 + 4 + ... + 16384 = 32766 together.
// DroitChange compares that sum with AllModuleRights(), so the range and that mask have to change
// together.
constexpr int kPremierBit = 1;
constexpr int kDernierBit = 14;

const QString kRefusOuverture =
    QStringLiteral("Seul un utilisateur qui a tous les modules et le droit de modification peut gérer les "
                   "utilisateurs.");

// Every bit of the mask must be present, and further bits do no harm. With a mask of 6 (bits 1 and
// 2), 7 passes while 4 fails. ConditionAdministrateur states the same rule in SQL for the stored
// rows, so a change to one belongs in the other.
bool EstAdministrateur(qint64 autorisation, bool modification)
{
    const qint64 tous = AllModuleRights();
    return modification && (autorisation & tous) == tous;
}

QString DernierAdministrateur(const QString &code)
{
    return QStringLiteral(
               "« %1 » est le dernier utilisateur qui a tous les modules et le droit de modification : "
               "sans lui, l'école ne pourrait plus gérer ses comptes ni ses paramètres. Donnez d'abord "
               "ces droits à un autre utilisateur.")
        .arg(code);
}

// Only an account somebody can log in to manages the others.
QString ConditionAdministrateur()
{
    // A single arg() fills both places marked %1. The flag is text and may be NULL or padded,
    // hence COALESCE and TRIM; a NULL AUTORISATION counts as no module at all.
    return QStringLiteral(
               "TRIM(COALESCE(FLG_MODIFICATION, '')) = '1' AND (COALESCE(AUTORISATION, 0) & %1) = %1 "
               "AND TRIM(COALESCE(MOTPASSE, '')) <> ''")
        .arg(AllModuleRights());
}

// Inside the writer's transaction, after the table's lock: the row as stored
// is an administrator and no other row is.
bool SeulAdministrateur(const QString &code)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT USER_CODE FROM UTILISATEUR WHERE ") + ConditionAdministrateur());
    q.Open();
    // Both results are needed: for an account that is no administrator lui stays false, so it can
    // be changed or deleted even when only one administrator is left. With administrators A and B
    // stored, asking for A gives lui true and autres 1, hence false.
    bool lui = false;
    int autres = 0;
    for (; !q.Eof(); q.Next()) {
        if (q.Fields(0).AsString() == code)
            lui = true;
        else
            ++autres;
    }
    return lui && autres == 0;
}

// Every writer of UTILISATEUR takes it before its checks, so that two
// workstations cannot each remove one of the last two administrators.
void VerrouilleUtilisateurs()
{
    TDatabase &db = *DataModule1->DBItm;
    // Both callers have started their transaction before this, and the answer of
    // SeulAdministrateur is only worth something while the lock is held, up to the commit or the
    // rollback.
    db.Execute(db.Dialect().LockTableSql(QStringLiteral("UTILISATEUR")));
}

// Asked again before each save and delete, because the session's rights can change while the
// window is open. Without an open session only ExigeDroit decides.
void ExigeGestion()
{
    ExigeDroit();
    if (CurrentUser.SessionOuverte && !PeutGererUtilisateurs(CurrentUser))
        throw EDroitRefuse();
}

// Called once the change is committed, so an Exception from the log must not reach the caller's
// handlers, which would announce an error for an account that was written. It goes to the
// exception log instead, with the text that was to be kept.
void Journal(const QString &texte)
{
    try {
        CreateGlobalLogTechnique().Write(0, 0, texte, GetComputerNameStr(), GetProgramVersion(),
                                         CurrentUser.NomUtilisateur, 0);
    } catch (const Exception &e) {
        try {
            WriteExceptionLog(QStringLiteral("Journal technique non écrit : ") + texte +
                              QStringLiteral(" : ") + e.Message());
        } catch (...) {
            // The account is written; a trace that cannot be kept costs its line.
        }
    }
}

// The text the user left: the one shown when untouched, trimmed otherwise.
QString Tape(const QString &affiche, const QLineEdit *edit)
{
    // Keeps a stored value with outer blanks from counting as a change: "Dupont " left alone comes
    // back as "Dupont ", while an edited "Dupond " becomes "Dupond".
    return edit->text() == affiche ? affiche : edit->text().trimmed();
}

// An integer flag: the stored value while the box says the same.
qint64 Drapeau(qint64 affiche, const QCheckBox *box)
{
    // A box shows only whether the value is 1, so a stored 2 appears unticked. Left alone it stays
    // 2; ticked it becomes 1, and a stored 1 that is unticked becomes 0.
    return box->isChecked() == (affiche == 1) ? affiche : (box->isChecked() ? 1 : 0);
}

// Pairs of code and short label for the sites in use. A NULL OBSOLETE counts as in use; rows with
// a blank code are left out, since an empty code means all sites in the list box.
QList<std::pair<QString, QString>> Sites()
{
    QList<std::pair<QString, QString>> sites;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT CODE_IMPLANTATION, LIBELLE_COURT FROM IMPLANTATION WHERE "
                       "COALESCE(OBSOLETE, '') <> '1' AND TRIM(COALESCE(CODE_IMPLANTATION, '')) <> '' "
                       "ORDER BY CODE_IMPLANTATION"));
    q.Open();
    for (; !q.Eof(); q.Next())
        sites.append({q.Fields(0).AsString(), q.Fields(1).AsString()});
    return sites;
}

} // namespace comptes_fenetre

// Judges the rights held in memory for the given user, whereas SeulAdministrateur judges the rows
// stored in the table.
bool PeutGererUtilisateurs(const TUser &user)
{
    return comptes_fenetre::EstAdministrateur(user.Autorisation, user.DroitModification);
}

void OuvreUtilisateurs(QWidget *parent)
{
    // Refused before the window exists, because its constructor already reads the sites and the
    // accounts.
    if (!PeutGererUtilisateurs(CurrentUser)) {
        ShowWarning(comptes_fenetre::kRefusOuverture);
        return;
    }
    TFrmUtilisateurs fenetre(parent);
    ShowModal(fenetre);
}

// The order at the end matters: the module boxes and the list of sites must be complete before
// Charge, which ends in Affiche and uses both.
TFrmUtilisateurs::TFrmUtilisateurs(QWidget *parent)
    : QDialog(parent), lvUtilisateurs(new QTreeWidget(this)), edtCode(new QLineEdit(this)),
      edtNom(new QLineEdit(this)), edtPrenom(new QLineEdit(this)), edtFonction(new QLineEdit(this)),
      edtMail(new QLineEdit(this)), edtTelephone(new QLineEdit(this)), edtNumCompte(new QLineEdit(this)),
      cmbImplantation(new QComboBox(this)), cbModification(new QCheckBox(this)),
      cbFinance(new QCheckBox(this)), cbOnlyBiblio(new QCheckBox(this)), cbOnlyPresence(new QCheckBox(this)),
      cbRemote(new QCheckBox(this)), cbTousModules(new QCheckBox(this)), edtMotPasse(new QLineEdit(this)),
      edtConfirmation(new QLineEdit(this)), lblMotPasse(new QLabel(this)), btnNouveau(new QPushButton(this)),
      btnEnregistrer(new QPushButton(this)), btnSupprimer(new QPushButton(this)),
      btnAnnuler(new QPushButton(this)), btnFermer(new QPushButton(this))
{
    setObjectName(QStringLiteral("FrmUtilisateurs"));
    setWindowTitle(QStringLiteral("Gestion des utilisateurs"));

    lvUtilisateurs->setObjectName(QStringLiteral("lvUtilisateurs"));
    lvUtilisateurs->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Nom et prénom"),
                                     QStringLiteral("Fonction"), QStringLiteral("Modules")});
    lvUtilisateurs->setRootIsDecorated(false);
    lvUtilisateurs->setAllColumnsShowFocus(true);
    lvUtilisateurs->setMinimumWidth(380);

    const struct
    {
        QLineEdit *edit;
        const char *nom;
        int largeur;
    } edits[] = {{edtCode, "edtCode", kLongueurCodeUtilisateur},
                 {edtNom, "edtNom", kLongueurNomUtilisateur},
                 {edtPrenom, "edtPrenom", kLongueurNomUtilisateur},
                 {edtFonction, "edtFonction", 40},
                 {edtMail, "edtMail", 250},
                 {edtTelephone, "edtTelephone", 30},
                 {edtNumCompte, "edtNumCompte", 16},
                 {edtMotPasse, "edtMotPasse", 128},
                 {edtConfirmation, "edtConfirmation", 128}};
    for (const auto &e : edits) {
        e.edit->setObjectName(QString::fromLatin1(e.nom));
        e.edit->setMaxLength(e.largeur);
    }
    edtMotPasse->setEchoMode(QLineEdit::Password);
    edtConfirmation->setEchoMode(QLineEdit::Password);
    cmbImplantation->setObjectName(QStringLiteral("cmbImplantation"));

    const struct
    {
        QCheckBox *box;
        const char *nom;
        const char *texte;
    } drapeaux[] = {{cbModification, "cbModification", "Droit de modification"},
                    {cbFinance, "cbFinance", "Droit sur les finances"},
                    {cbOnlyBiblio, "cbOnlyBiblio", "Uniquement la bibliothèque"},
                    {cbOnlyPresence, "cbOnlyPresence", "Uniquement les présences"},
                    {cbRemote, "cbRemote", "Accès à distance"}};
    for (const auto &d : drapeaux) {
        d.box->setObjectName(QString::fromLatin1(d.nom));
        // These labels hold accented letters and need fromUtf8; the object names are plain ASCII,
        // for which fromLatin1 is enough.
        d.box->setText(QString::fromUtf8(d.texte));
    }

    auto *gbModules = new QGroupBox(QStringLiteral("Modules"), this);
    auto *modules = new QGridLayout(gbModules);
    for (int bit = comptes_fenetre::kPremierBit; bit <= comptes_fenetre::kDernierBit; ++bit) {
        cbDroits[bit] = new QCheckBox(ModulesDroits[bit], gbModules);
        cbDroits[bit]->setObjectName(QStringLiteral("cbDroit%1").arg(bit));
        // Two boxes a row: bit 1 goes to row 0, column 0, bit 2 to row 0, column 1, and bit 14 to
        // row 6, column 1. The box for all modules then takes row 7 over both columns.
        modules->addWidget(cbDroits[bit], (bit - comptes_fenetre::kPremierBit) / 2,
                           (bit - comptes_fenetre::kPremierBit) % 2);
        connect(cbDroits[bit], &QCheckBox::toggled, this, &TFrmUtilisateurs::DroitChange);
    }
    cbTousModules->setParent(gbModules);
    cbTousModules->setObjectName(QStringLiteral("cbTousModules"));
    cbTousModules->setText(QStringLiteral("Tous les modules"));
    modules->addWidget(cbTousModules, (comptes_fenetre::kDernierBit - comptes_fenetre::kPremierBit) / 2 + 1,
                       0, 1, 2);
    // This must be clicked and not toggled: clicked comes from the user only, while DroitChange
    // sets this box by setChecked. With toggled, unticking one module would untick this box, which
    // would in turn clear all the other modules.
    connect(cbTousModules, &QCheckBox::clicked, this, &TFrmUtilisateurs::TousModulesClick);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Code :"), edtCode);
    form->addRow(QStringLiteral("Nom :"), edtNom);
    form->addRow(QStringLiteral("Prénom :"), edtPrenom);
    form->addRow(QStringLiteral("Fonction :"), edtFonction);
    form->addRow(QStringLiteral("Courriel :"), edtMail);
    form->addRow(QStringLiteral("Téléphone :"), edtTelephone);
    form->addRow(QStringLiteral("Numéro de compte :"), edtNumCompte);
    form->addRow(QStringLiteral("Implantation :"), cmbImplantation);
    auto *gbDroits = new QGroupBox(QStringLiteral("Droits"), this);
    auto *droits = new QGridLayout(gbDroits);
    droits->addWidget(cbModification, 0, 0);
    droits->addWidget(cbFinance, 0, 1);
    droits->addWidget(cbOnlyBiblio, 1, 0);
    droits->addWidget(cbOnlyPresence, 1, 1);
    droits->addWidget(cbRemote, 2, 0);
    for (QCheckBox *b : {cbModification, cbFinance, cbOnlyBiblio, cbOnlyPresence, cbRemote})
        b->setParent(gbDroits);

    auto *gbMotPasse = new QGroupBox(QStringLiteral("Mot de passe"), this);
    auto *motPasse = new QFormLayout(gbMotPasse);
    lblMotPasse->setParent(gbMotPasse);
    lblMotPasse->setObjectName(QStringLiteral("lblMotPasse"));
    lblMotPasse->setWordWrap(true);
    motPasse->addRow(lblMotPasse);
    motPasse->addRow(QStringLiteral("Mot de passe :"), edtMotPasse);
    motPasse->addRow(QStringLiteral("Confirmation :"), edtConfirmation);
    edtMotPasse->setParent(gbMotPasse);
    edtConfirmation->setParent(gbMotPasse);

    auto *panneau = new QWidget(this);
    auto *panneauLayout = new QVBoxLayout(panneau);
    panneauLayout->setContentsMargins(0, 0, 0, 0);
    panneauLayout->addLayout(form);
    panneauLayout->addWidget(gbDroits);
    panneauLayout->addWidget(gbModules);
    panneauLayout->addWidget(gbMotPasse);
    panneauLayout->addStretch(1);

    const struct
    {
        QPushButton *bouton;
        const char *nom;
        const char *texte;
    } boutons[] = {{btnNouveau, "btnNouveau", "&Nouveau"},
                   {btnEnregistrer, "btnEnregistrer", "&Enregistrer"},
                   {btnSupprimer, "btnSupprimer", "&Supprimer"},
                   {btnAnnuler, "btnAnnuler", "&Annuler"},
                   {btnFermer, "btnFermer", "&Fermer"}};
    auto *barre = new QHBoxLayout;
    for (const auto &b : boutons) {
        b.bouton->setObjectName(QString::fromLatin1(b.nom));
        b.bouton->setText(QString::fromUtf8(b.texte));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text
        // field would then press one of them.
        b.bouton->setAutoDefault(false);
        barre->addWidget(b.bouton);
        if (b.bouton == btnAnnuler)
            barre->addStretch(1);
    }

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(lvUtilisateurs);
    split->addWidget(panneau);
    split->setStretchFactor(0, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(barre);

    connect(btnNouveau, &QPushButton::clicked, this, &TFrmUtilisateurs::btnNouveauClick);
    connect(btnEnregistrer, &QPushButton::clicked, this, &TFrmUtilisateurs::btnEnregistrerClick);
    connect(btnSupprimer, &QPushButton::clicked, this, &TFrmUtilisateurs::btnSupprimerClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &TFrmUtilisateurs::btnAnnulerClick);
    connect(btnFermer, &QPushButton::clicked, this, &QDialog::accept);
    connect(lvUtilisateurs, &QTreeWidget::currentItemChanged, this, &TFrmUtilisateurs::SelectionChange);

    // The empty data is what findData meets for an account without a site, and what Enregistre
    // reads back as an empty CODE_IMPLANTATION.
    cmbImplantation->addItem(QStringLiteral("(toutes les implantations)"), QString());
    for (const auto &[code, libelle] : comptes_fenetre::Sites())
        cmbImplantation->addItem(libelle.trimmed().isEmpty() ? code : code + QStringLiteral(" - ") + libelle,
                                 code);

    Charge(QString());
    resize(860, 620);
}

// The code as it was read from the table, not what edtCode holds at the moment; empty while a new
// user is being entered.
QString TFrmUtilisateurs::CodeAffiche() const
{
    return m_courant >= 0 ? m_lignes[m_courant].Code : QString();
}

// Reads the table again and rebuilds the list, then selects the account with exactly this code. An
// empty code selects the first row; a code that is not found, or an empty table, leads to the form
// for a new user.
void TFrmUtilisateurs::Charge(const QString &codeASelectionner)
{
    QList<TLigne> lignes;
    TQuery &t = DataModule1->TblUtilisateur;
    // ChampsObligatoires puts this dataset in edit or insert mode, and an exception there can
    // leave it so; the pending record is dropped before the dataset is closed and read again.
    if (t.State() != TDataSetState::dsBrowse && t.Active())
        t.Cancel();
    t.Close();
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
        auto texte = [&t](const char *c) -> QString {
            return t.FieldByName(QString::fromLatin1(c)).AsString();
        };
        auto entier = [&t](const char *c) -> qint64 {
            return t.FieldByName(QString::fromLatin1(c)).AsLargeInt();
        };
        TLigne l;
        l.Code = texte("USER_CODE");
        l.Nom = texte("NOM");
        l.Prenom = texte("PRENOM");
        l.Fonction = texte("FONCTION");
        l.Mail = texte("MAIL");
        l.Telephone = texte("TELEPHONE");
        l.NumCompte = texte("NUM_COMPTE");
        l.Implantation = texte("CODE_IMPLANTATION");
        l.Modification = texte("FLG_MODIFICATION");
        l.Finance = entier("FLG_FINANCE");
        l.OnlyBiblio = entier("FLG_ONLY_BIBLIO");
        l.OnlyPresence = entier("FLG_ONLY_PRESENCE");
        l.Remote = entier("FLG_REMOTE");
        l.Autorisation = entier("AUTORISATION");
        l.MotPasse = texte("MOTPASSE");
        l.NomPrenom = texte("NOMPRENOM");
        l.ListeAutorisation = texte("LISTE_AUTORISATION");
        lignes.append(l);
    }
    // Replaced only when the whole table has been read: if the reading fails, m_lignes still
    // matches the tree and m_courant. From here until Affiche runs, m_courant is an index into the
    // former list.
    m_lignes = lignes;

    // Clearing and refilling the tree would otherwise call SelectionChange, and through it
    // Affiche, in the middle of the rebuild. The panel is filled once, by the explicit call at the
    // end.
    const QSignalBlocker bloque(lvUtilisateurs);
    lvUtilisateurs->clear();
    QTreeWidgetItem *choisi = nullptr;
    for (int i = 0; i < m_lignes.size(); ++i) {
        const TLigne &l = m_lignes[i];
        auto *item =
            new QTreeWidgetItem(lvUtilisateurs, {l.Code, l.NomPrenom, l.Fonction, l.ListeAutorisation});
        // The index into m_lignes travels with the item, so SelectionChange finds the row without
        // relying on the item's place in the tree.
        item->setData(0, Qt::UserRole, i);
        if (l.Code == codeASelectionner || (!choisi && codeASelectionner.isEmpty()))
            choisi = item;
    }
    for (int colonne = 0; colonne < lvUtilisateurs->columnCount(); ++colonne)
        lvUtilisateurs->resizeColumnToContents(colonne);
    if (choisi) {
        lvUtilisateurs->setCurrentItem(choisi);
        Affiche(choisi->data(0, Qt::UserRole).toInt());
    } else {
        btnNouveauClick();
    }
}

void TFrmUtilisateurs::SelectionChange()
{
    QTreeWidgetItem *item = lvUtilisateurs->currentItem();
    if (item)
        Affiche(item->data(0, Qt::UserRole).toInt());
}

// Fills the whole panel from one row of m_lignes, or from a blank row when ligne is negative. It
// also sets m_courant, which decides whether Enregistre inserts or updates and which values it
// takes as the ones read.
void TFrmUtilisateurs::Affiche(int ligne)
{
    m_courant = ligne;
    const TLigne vide;
    const TLigne &l = ligne >= 0 ? m_lignes[ligne] : vide;
    edtCode->setText(l.Code);
    edtNom->setText(l.Nom);
    edtPrenom->setText(l.Prenom);
    edtFonction->setText(l.Fonction);
    edtMail->setText(l.Mail);
    edtTelephone->setText(l.Telephone);
    edtNumCompte->setText(l.NumCompte);
    int site = cmbImplantation->findData(l.Implantation);
    if (site < 0) {
        // A site since retired still shows what the row holds.
        cmbImplantation->addItem(l.Implantation, l.Implantation);
        // The added entry stays for the life of the window, so the next account with the same site
        // finds it by findData and adds no second one.
        site = cmbImplantation->count() - 1;
    }
    cmbImplantation->setCurrentIndex(site);
    // The same test as in Enregistre. If the two differed, a box nobody touched would be saved as
    // a change.
    cbModification->setChecked(l.Modification.trimmed() == QLatin1String("1"));
    cbFinance->setChecked(l.Finance == 1);
    cbOnlyBiblio->setChecked(l.OnlyBiblio == 1);
    cbOnlyPresence->setChecked(l.OnlyPresence == 1);
    cbRemote->setChecked(l.Remote == 1);
    for (int bit = comptes_fenetre::kPremierBit; bit <= comptes_fenetre::kDernierBit; ++bit)
        cbDroits[bit]->setChecked((l.Autorisation >> bit) & 1);
    // setChecked emits toggled only when the state really changes, so a row with the same modules
    // as the one before would not bring DroitChange about by itself.
    DroitChange();
    // Enregistre takes two empty fields as keeping the password, so nothing typed for one account
    // may remain when another is shown.
    edtMotPasse->clear();
    edtConfirmation->clear();
    // The system's accounts keep their code; the session's own as well.
    const bool session = ligne >= 0 && CurrentUser.SessionOuverte && l.Code == CurrentUser.NomUtilisateur;
    edtCode->setEnabled(ligne < 0 || (!IsProtectedUser(l.Code) && !session));
    btnSupprimer->setEnabled(ligne >= 0);
    if (ligne < 0)
        lblMotPasse->setText(
            QStringLiteral("Le nouvel utilisateur a besoin d'un mot de passe, introduit deux fois."));
    else if (l.MotPasse.trimmed().isEmpty())
        lblMotPasse->setText(
            QStringLiteral("Cet utilisateur n'a pas de mot de passe : il ne peut pas se connecter."));
    else
        lblMotPasse->setText(QStringLiteral("Laissez vide pour garder le mot de passe actuel."));
}

// The mask of the ticked boxes only: with bits 1 and 3 ticked it gives 2 + 8 = 10. Rights that
// have no box are missing from it, so Enregistre joins it to the stored bits outside
// AllModuleRights() rather than storing it as it is.
int TFrmUtilisateurs::ModulesCoches() const
{
    int droits = 0;
    for (int bit = comptes_fenetre::kPremierBit; bit <= comptes_fenetre::kDernierBit; ++bit)
        if (cbDroits[bit]->isChecked())
            droits |= 1 << bit;
    return droits;
}

void TFrmUtilisateurs::TousModulesClick(bool coche)
{
    for (int bit = comptes_fenetre::kPremierBit; bit <= comptes_fenetre::kDernierBit; ++bit) {
        // With the signals on, DroitChange would run after each box and untick cbTousModules again
        // while some modules are still missing.
        const QSignalBlocker bloque(cbDroits[bit]);
        cbDroits[bit]->setChecked(coche);
    }
}

// cbTousModules carries no right of its own: it only mirrors the module boxes, and the boxes alone
// are read when saving.
void TFrmUtilisateurs::DroitChange()
{
    cbTousModules->setChecked(ModulesCoches() == AllModuleRights());
}

// Also where Charge ends when it has no row to select. The tree must lose its current item:
// otherwise a click on the row that was current would emit no currentItemChanged, and the panel
// would stay on the new user.
void TFrmUtilisateurs::btnNouveauClick()
{
    {
        const QSignalBlocker bloque(lvUtilisateurs);
        lvUtilisateurs->setCurrentItem(nullptr);
        lvUtilisateurs->clearSelection();
    }
    Affiche(-1);
    edtCode->setFocus();
}

// Goes back to the values last read into m_lignes, without reading the table again; for a new user
// it empties the panel.
void TFrmUtilisateurs::btnAnnulerClick()
{
    Affiche(m_courant);
}

// The data module's required-field check, on its users dataset filled with
// what the panel holds; nothing is posted.
bool TFrmUtilisateurs::ChampsObligatoires(bool nouveau, const QString &code, bool avecMotPasse)
{
    TQuery &t = DataModule1->TblUtilisateur;
    TField &champCode = t.FieldByName(QStringLiteral("USER_CODE"));
    if (nouveau) {
        // The protection of the system's accounts is set by an edit and
        // stays on the field until the next one.
        champCode.SetReadOnly(false);
        t.Append();
        champCode.SetAsString(code);
    } else {
        // A row that can't be found has nothing to check here. The save goes on, and the
        // conditional update has its own answer for a missing row.
        if (!t.Locate(QStringLiteral("USER_CODE"), m_lignes[m_courant].Code))
            return true;
        t.Edit();
        if (!champCode.ReadOnly())
            champCode.SetAsString(code);
    }
    t.FieldByName(QStringLiteral("NOM")).SetAsString(edtNom->text().trimmed());
    t.FieldByName(QStringLiteral("PRENOM")).SetAsString(edtPrenom->text().trimmed());
    // An edit keeps the stored password (none for the system's accounts): only
    // a new user must have one. The typed one never goes into the dataset.
    TField &motPasse = t.FieldByName(QStringLiteral("MOTPASSE"));
    // Any text that isn't empty will do, as the record is cancelled below. For a new user with
    // both password fields empty, nothing is set and the check has a missing password to report.
    if (!nouveau || avecMotPasse)
        motPasse.SetAsString(QStringLiteral("*"));
    // The callback receives the name of the field that is missing and moves the focus to its edit;
    // every name other than the three listed leads to the password.
    const bool rempli = DataModule1->CheckRequiredFields(t, [this](const QString &champ) {
        if (champ == QLatin1String("USER_CODE"))
            edtCode->setFocus();
        else if (champ == QLatin1String("NOM"))
            edtNom->setFocus();
        else if (champ == QLatin1String("PRENOM"))
            edtPrenom->setFocus();
        else
            edtMotPasse->setFocus();
    });
    // Takes the dataset out of edit or insert mode whatever the answer; the real write is done by
    // the SQL of Enregistre.
    t.Cancel();
    return rempli;
}

void TFrmUtilisateurs::btnEnregistrerClick()
{
    try {
        Enregistre();
    } catch (const EAbort &) {
    } catch (const EDatabaseError &e) {
        // A code that is already taken arrives here too, as the key violation thrown by
        // Enregistre, and so gets the same message as one raised by the database.
        if (!DataModule1->ShowDuplicateKeyError(e))
            ShowError(e.Message());
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    // Done after a success, a refusal or a reported error alike, so a second attempt needs the
    // password typed again.
    edtMotPasse->clear();
    edtConfirmation->clear();
}

// Returns false when a check refuses and the user has been told, true when the save went through,
// even if no column had to be written; errors leave as exceptions for btnEnregistrerClick. All
// checks that don't need the lock come before the transaction.
bool TFrmUtilisateurs::Enregistre()
{
    comptes_fenetre::ExigeGestion();
    const bool nouveau = m_courant < 0;
    const TLigne vide;
    // A copy and not a reference: Charge replaces m_lignes below, and the old rights are still
    // needed after it.
    const TLigne affiche = nouveau ? vide : m_lignes[m_courant];

    const bool codeChange = nouveau || edtCode->text() != affiche.Code;
    // A code left alone is kept exactly as stored and skips the rules for codes, so an old account
    // that breaks them can still be edited. A changed one is normalised first: " abc " becomes
    // "ABC".
    const QString code = codeChange ? edtCode->text().trimmed().toUpper() : affiche.Code;
    const QString motPasse = edtMotPasse->text();
    // One filled field is enough, so that a confirmation typed alone goes to PasswordRuleError
    // instead of passing for a password to keep.
    const bool avecMotPasse = !motPasse.isEmpty() || !edtConfirmation->text().isEmpty();

    if (!ChampsObligatoires(nouveau, code, avecMotPasse))
        return false;
    if (codeChange) {
        if (!nouveau && (IsProtectedUser(affiche.Code) ||
                         (CurrentUser.SessionOuverte && affiche.Code == CurrentUser.NomUtilisateur))) {
            ShowWarning(QStringLiteral("Le code de cet utilisateur ne peut pas être changé."));
            return false;
        }
        QString refus = UserCodeRuleError(code);
        if (refus.isEmpty() && ReservedUserCode(code))
            refus = QStringLiteral("Le code « %1 » est réservé aux comptes du système.").arg(code);
        if (!refus.isEmpty()) {
            ShowWarning(refus);
            edtCode->setFocus();
            return false;
        }
    }
    if (avecMotPasse) {
        const QString refus = PasswordRuleError(motPasse, edtConfirmation->text(), code);
        if (!refus.isEmpty()) {
            ShowWarning(refus);
            edtMotPasse->setFocus();
            return false;
        }
    }
    // Hashed before the transaction starts, so the other workstations don't wait on the table's
    // lock for it.
    const QString hash = avecMotPasse ? Secrets::HashPassword(motPasse) : QString();

    TLigne n = affiche;
    n.Code = code;
    n.Nom = comptes_fenetre::Tape(affiche.Nom, edtNom);
    n.Prenom = comptes_fenetre::Tape(affiche.Prenom, edtPrenom);
    n.Fonction = comptes_fenetre::Tape(affiche.Fonction, edtFonction);
    n.Mail = comptes_fenetre::Tape(affiche.Mail, edtMail);
    n.Telephone = comptes_fenetre::Tape(affiche.Telephone, edtTelephone);
    n.NumCompte = comptes_fenetre::Tape(affiche.NumCompte, edtNumCompte);
    n.Implantation = cmbImplantation->currentData().toString();
    const bool modification = cbModification->isChecked();
    // The text is rewritten only when the box says something else than the stored flag: an empty
    // flag shown unticked stays empty and doesn't become "0".
    if (modification != (affiche.Modification.trimmed() == QLatin1String("1")))
        n.Modification = modification ? QStringLiteral("1") : QStringLiteral("0");
    n.Finance = comptes_fenetre::Drapeau(affiche.Finance, cbFinance);
    n.OnlyBiblio = comptes_fenetre::Drapeau(affiche.OnlyBiblio, cbOnlyBiblio);
    n.OnlyPresence = comptes_fenetre::Drapeau(affiche.OnlyPresence, cbOnlyPresence);
    n.Remote = comptes_fenetre::Drapeau(affiche.Remote, cbRemote);
    // Bits the window does not offer stay as they are.
    n.Autorisation = (affiche.Autorisation & ~qint64(AllModuleRights())) | ModulesCoches();
    if (avecMotPasse)
        n.MotPasse = hash;
    // ConditionAdministrateur applied to the values about to be written, password included: an
    // account with all the rights but no password doesn't count as an administrator.
    const bool resteAdministrateur =
        comptes_fenetre::EstAdministrateur(n.Autorisation, modification) && !n.MotPasse.trimmed().isEmpty();

    // Each entry holds the column, its label, the value as read and the value wanted. The log's
    // list of fields and the conditional update both use it; the INSERT below names its columns
    // itself, so a new column has to be added there as well, and in Charge and Affiche.
    const QList<TColonneAffichee> colonnes = {
        {QStringLiteral("USER_CODE"), QStringLiteral("Code"), affiche.Code, n.Code},
        {QStringLiteral("NOM"), QStringLiteral("Nom"), affiche.Nom, n.Nom},
        {QStringLiteral("PRENOM"), QStringLiteral("Prénom"), affiche.Prenom, n.Prenom},
        {QStringLiteral("FONCTION"), QStringLiteral("Fonction"), affiche.Fonction, n.Fonction},
        {QStringLiteral("MAIL"), QStringLiteral("Courriel"), affiche.Mail, n.Mail},
        {QStringLiteral("TELEPHONE"), QStringLiteral("Téléphone"), affiche.Telephone, n.Telephone},
        {QStringLiteral("NUM_COMPTE"), QStringLiteral("Numéro de compte"), affiche.NumCompte, n.NumCompte},
        {QStringLiteral("CODE_IMPLANTATION"), QStringLiteral("Implantation"), affiche.Implantation,
         n.Implantation},
        {QStringLiteral("FLG_MODIFICATION"), QStringLiteral("Droit de modification"), affiche.Modification,
         modification, TComparaison::Drapeau},
        {QStringLiteral("FLG_FINANCE"), QStringLiteral("Droit sur les finances"), affiche.Finance, n.Finance},
        {QStringLiteral("FLG_ONLY_BIBLIO"), QStringLiteral("Uniquement la bibliothèque"), affiche.OnlyBiblio,
         n.OnlyBiblio},
        {QStringLiteral("FLG_ONLY_PRESENCE"), QStringLiteral("Uniquement les présences"),
         affiche.OnlyPresence, n.OnlyPresence},
        {QStringLiteral("FLG_REMOTE"), QStringLiteral("Accès à distance"), affiche.Remote, n.Remote},
        {QStringLiteral("AUTORISATION"), QStringLiteral("Modules"), affiche.Autorisation, n.Autorisation},
        {QStringLiteral("MOTPASSE"), QStringLiteral("Mot de passe"), affiche.MotPasse, n.MotPasse},
    };
    // What the log names: the columns changed, never the password's value.
    QStringList champs;
    for (const TColonneAffichee &c : colonnes) {
        if (c.colonne == QLatin1String("MOTPASSE"))
            continue;
        // The flag is compared by its meaning: an empty text and "0" are both unticked and make no
        // difference to log.
        const bool differe = c.comparaison == TComparaison::Drapeau
                                 ? (affiche.Modification.trimmed() == QLatin1String("1")) != modification
                                 : c.affiche != c.nouvelle;
        if (differe)
            champs << c.colonne;
    }

    TDatabase &db = *DataModule1->DBItm;
    // Stays false when the update reports anything but a written row; then nothing is logged and
    // the session's rights are not refreshed, but the list is still reloaded.
    bool ecrit = false;
    db.StartTransaction();
    try {
        comptes_fenetre::VerrouilleUtilisateurs();
        // Codes differing only in case would be one account at login.
        if (codeChange && UserCodeTaken(code, nouveau ? QString() : affiche.Code))
            throw EDatabaseError(DbErrorKind::KeyViolation, QStringLiteral("violation of primary key"));
        if (nouveau) {
            TQueryInternal q;
            q.SQL().Add(QStringLiteral(
                "INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, FONCTION, MAIL, TELEPHONE, NUM_COMPTE, "
                "CODE_IMPLANTATION, FLG_MODIFICATION, FLG_FINANCE, FLG_ONLY_BIBLIO, FLG_ONLY_PRESENCE, "
                "FLG_REMOTE, "
                "AUTORISATION, MOTPASSE)"));
            q.SQL().Add(
                QStringLiteral("VALUES (:sCode, :sNom, :sPrenom, :sFonction, :sMail, :sTelephone, :sCompte, "
                               ":sSite, :sModif, :iFinance, :iBiblio, :iPresence, :iRemote, :iAutorisation, "
                               ":sMotPasse)"));
            const std::pair<const char *, QString> textes[] = {
                {"sCode", n.Code},         {"sNom", n.Nom},           {"sPrenom", n.Prenom},
                {"sFonction", n.Fonction}, {"sMail", n.Mail},         {"sTelephone", n.Telephone},
                {"sCompte", n.NumCompte},  {"sSite", n.Implantation}, {"sMotPasse", n.MotPasse}};
            for (const auto &[param, valeur] : textes) {
                TParam &p = q.ParamByName(QString::fromLatin1(param));
                // An empty text is stored as NULL, not as an empty string.
                if (valeur.isEmpty())
                    p.Clear();
                else
                    p.SetAsString(valeur);
            }
            // Taken from the box and not from n.Modification, which is only set when the box
            // differs from the row shown; a new account thus gets an explicit "0" or "1".
            q.ParamByName(QStringLiteral("sModif"))
                .SetAsString(modification ? QStringLiteral("1") : QStringLiteral("0"));
            q.ParamByName(QStringLiteral("iFinance")).SetAsInteger(n.Finance);
            q.ParamByName(QStringLiteral("iBiblio")).SetAsInteger(n.OnlyBiblio);
            q.ParamByName(QStringLiteral("iPresence")).SetAsInteger(n.OnlyPresence);
            q.ParamByName(QStringLiteral("iRemote")).SetAsInteger(n.Remote);
            q.ParamByName(QStringLiteral("iAutorisation")).SetAsInteger(n.Autorisation);
            q.ExecSQL();
            ecrit = true;
        } else {
            // The table is queried only when the new values would not make an administrator. The
            // rollback comes before the message, so that the lock isn't held while the user reads
            // it.
            if (!resteAdministrateur && comptes_fenetre::SeulAdministrateur(affiche.Code)) {
                db.Rollback();
                ShowWarning(comptes_fenetre::DernierAdministrateur(affiche.Code));
                return false;
            }
            // The row is sought by the code as read, because n.Code may already be the new one.
            const TMajConditionnee r = MajConditionnee(
                QStringLiteral("UTILISATEUR"), {{QStringLiteral("USER_CODE"), affiche.Code}}, colonnes);
            if (r == TMajConditionnee::LigneAbsente)
                throw EDatabaseError(
                    DbErrorKind::RowChanged,
                    QStringLiteral("L'utilisateur « %1 » a été supprimé par un autre utilisateur.")
                        .arg(affiche.Code));
            ecrit = r == TMajConditionnee::Ecrite;
        }
        db.Commit();
    } catch (...) {
        // The failure may come from the commit itself, so the transaction is asked for before it
        // is rolled back. The exception then goes on to btnEnregistrerClick, which shows it.
        if (db.InTransaction())
            db.Rollback();
        throw;
    }

    if (ecrit) {
        QString texte;
        if (nouveau) {
            texte = QStringLiteral("Utilisateur %1 créé").arg(n.Code);
        } else {
            // For an account ABC with both kinds of change this gives "Utilisateur ABC modifié
            // (champs NOM, MAIL), mot de passe changé."; with the password alone, "Utilisateur ABC
            // : mot de passe changé." After a change of code the first form names the old code.
            QStringList parties;
            if (!champs.isEmpty())
                parties << QStringLiteral("Utilisateur %1 modifié (champs %2)")
                               .arg(affiche.Code, champs.join(QStringLiteral(", ")));
            if (avecMotPasse)
                parties << (champs.isEmpty()
                                ? QStringLiteral("Utilisateur %1 : mot de passe changé").arg(n.Code)
                                : QStringLiteral("mot de passe changé"));
            texte = parties.join(QStringLiteral(", "));
        }
        comptes_fenetre::Journal(texte + QLatin1Char('.'));
    }
    const bool soi = !nouveau && CurrentUser.SessionOuverte && affiche.Code == CurrentUser.NomUtilisateur;
    // Reloaded before the session's rights are looked at, since ApresEcritureDeSoi may close the
    // window. The new code is used to find the row again.
    Charge(n.Code);
    if (ecrit && soi)
        ApresEcritureDeSoi(affiche.Autorisation);
    return true;
}

// The session's rights follow its own row at once, for the writes; the main
// window's modules are those of the login until the next one.
void TFrmUtilisateurs::ApresEcritureDeSoi(qint64 autorisationAvant)
{
    // Kept before RefreshSessionRights, which can alter CurrentUser. The old module rights come in
    // as a parameter for the same comparison.
    const bool modificationAvant = CurrentUser.DroitModification;
    RefreshSessionRights();
    if (CurrentUser.Autorisation == autorisationAvant && CurrentUser.DroitModification == modificationAvant)
        return;
    ShowInfo(
        QStringLiteral("Vos droits ont changé : ils s'appliquent dès maintenant ; les modules de la fenêtre "
                       "principale suivront à votre prochaine connexion."));
    // A user who has just given up the right to manage accounts can't stay in the window.
    if (!PeutGererUtilisateurs(CurrentUser))
        reject();
}

void TFrmUtilisateurs::btnSupprimerClick()
{
    if (m_courant < 0)
        return;
    // A copy, because Charge replaces m_lignes while the code is still needed for the session
    // check and in the error handler.
    const TLigne affiche = m_lignes[m_courant];
    try {
        comptes_fenetre::ExigeGestion();
        TQuery &t = DataModule1->TblUtilisateur;
        // Charge leaves the dataset at its end. The check and Delete below work on the current
        // record, so it must first be moved to the account shown in the panel.
        if (!t.Locate(QStringLiteral("USER_CODE"), affiche.Code))
            throw EDatabaseError(
                DbErrorKind::RowChanged,
                QStringLiteral("L'utilisateur « %1 » a été supprimé par un autre utilisateur.")
                    .arg(affiche.Code));
        // The data module's protection of the system's accounts, before the
        // question that would be pointless for them.
        DataModule1->TblUtilisateurBeforeDelete(t);
        // Asked before the transaction, so that no lock waits for the user's answer.
        if (!ConfirmDeletion())
            return;
        TDatabase &db = *DataModule1->DBItm;
        db.StartTransaction();
        try {
            comptes_fenetre::VerrouilleUtilisateurs();
            // A deletion takes away every right, so unlike a save it needs no look at new values:
            // being the only administrator is enough to refuse.
            if (comptes_fenetre::SeulAdministrateur(affiche.Code)) {
                db.Rollback();
                ShowWarning(comptes_fenetre::DernierAdministrateur(affiche.Code));
                return;
            }
            // Conditioned on the row as read: another workstation's change refuses.
            t.Delete();
            db.Commit();
        } catch (...) {
            if (db.InTransaction())
                db.Rollback();
            throw;
        }
        comptes_fenetre::Journal(QStringLiteral("Utilisateur %1 supprimé.").arg(affiche.Code));
        Charge(QString());
        // The present rights are passed by value before the refresh, so ApresEcritureDeSoi can
        // tell whether losing the account changed them.
        if (CurrentUser.SessionOuverte && affiche.Code == CurrentUser.NomUtilisateur)
            ApresEcritureDeSoi(CurrentUser.Autorisation);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        ShowError(e.Message());
        // Shows the table as it now stands and returns to the same account; if it has gone
        // meanwhile, the panel turns to a new user.
        Charge(affiche.Code);
    }
}
