/*
 * Lists the school's teachers on two tabs, without and with a user code, and exchanges account
 * data with a Windows directory agent for the checked rows. Rows carry the teacher's id, and each
 * operation finds the record again through it. Both batches follow one path: check the
 * preconditions, set the busy state, open a session, send the rows one by one, and write each
 * answer into the status column. An accepted creation moves its row from the first list to the
 * second. Printing builds one access letter per checked teacher of the second list. SetEcole must
 * come before FormShow, which fills the lists.
 */
#include "organisation/ui/Frm_Connecteur.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/TeacherUserCode.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Held in column 0 of each teacher row; ProfesseurIdDe reads it back, so sorting or removing rows
// never breaks the link to the teacher.
constexpr int kConnecteurRoleProfesseur = Qt::UserRole + 1;

// Sorted with the user's locale, as the lists always were.
class TConnecteurItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Both texts come from the view's current sort column; an item not yet in a tree falls back to
    // column 0. Accented names sort beside their plain letters, where a comparison by character
    // code would put "É" after "Z".
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return QString::localeAwareCompare(text(column), other.text(column)) < 0;
    }
};

// The number of headers sets the column count, and TraiteReponse takes the last column as the
// status, so a new column must go before it.
QTreeWidget *ConnecteurListe(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    list->setColumnWidth(0, 260);
    // Header sections are not clickable by default, and without this sectionClicked would never
    // reach the sorting slots.
    list->header()->setSectionsClickable(true);
    return list;
}

QPushButton *ConnecteurBouton(QWidget *parent, const char *name, const QString &caption,
                              const QString &hint = {})
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

void ConnecteurCoche(QTreeWidget *list, bool on)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// True at the first checked row; an empty list gives false, so a batch on it is refused like one
// with nothing checked.
bool ConnecteurACoche(const QTreeWidget *list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            return true;
    return false;
}

// Searches by id on each call rather than keeping positions, since sorting and deletions move the
// rows. Null when the teacher has no row in this list.
QTreeWidgetItem *ConnecteurItemDe(QTreeWidget *list, int professeurId)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (TFrmConnecteur::ProfesseurIdDe(list->topLevelItem(i)) == professeurId)
            return list->topLevelItem(i);
    return nullptr;
}

// A password this workstation cannot read counts as none: nothing to send
// or print, and the row says why.
QString ConnecteurMotDePasse(const TProfesseur &teacher, QString *erreur = nullptr)
{
    try {
        return MotDePasseProfesseurEnClair(teacher);
    } catch (const Secrets::ESecretError &e) {
        // The batches pass erreur to show the reason in the row; PrepareFiches leaves it out and
        // sees only the empty password.
        if (erreur)
            *erreur = e.Message();
        return {};
    }
}

// The sheet: one letter a teacher with the school's letterhead, the user
// code and password. The USB-key sheet adds how to start from the key; other
// values print nothing (templates of particular schools are not kept here).
QByteArray ConnecteurModele(int rdpDoc, const QString &titre)
{
    // 0 or 6, for instance, gives an empty template; 1 to 5 give the letter.
    if (rdpDoc < 1 || rdpDoc > 5)
        return {};
    // Only 2 selects the USB name and its extra paragraph; 1, 3, 4 and 5 share the plain sheet.
    const QString nom = rdpDoc == 2 ? QStringLiteral("DocumentConnexionUSB") : QStringLiteral("DocumentConnexion");
    TDocumentLayout d(nom, titre);
    TLetterhead entete;
    entete.Nom = QStringLiteral("[NomEcole]");
    entete.Adresse = QStringLiteral("[AdresseEcole]");
    entete.Localite = QStringLiteral("[CPEcole] [LocaliteEcole]");
    entete.Telephone = QStringLiteral("Tél. : [TelephoneEcole]");
    d.Letter(QStringLiteral("MasterDataSet"), entete);
    // The bracketed names must match those PrepareFiches supplies: the teacher's fields come from
    // the data tree rows, the school's from SetVariable.
    d.Paragraph(QStringLiteral("[PrenomProfesseur] [NomProfesseur]"), true);
    d.Paragraph(QStringLiteral("Voici les données qui vous permettent d'ouvrir une session sur le réseau "
                               "informatique de l'école durant l'année scolaire [AnneeScolaire] :"));
    d.Detail(QStringLiteral("Code utilisateur : [LoginProf]"));
    d.Detail(QStringLiteral("Mot de passe : [MotPasseProf]"));
    if (rdpDoc == 2)
        d.Paragraph(QStringLiteral("Insérez la clé USB et lancez la connexion qu'elle contient, puis entrez ce code "
                                   "utilisateur et ce mot de passe."));
    d.Paragraph(QStringLiteral("Ces données sont personnelles : conservez-les et ne les communiquez à personne."));
    d.DatePlace(QStringLiteral("[LocaliteEcole], le [DateJourLong]."));
    return SchoolOrBuiltInTemplate(nom, d.Json());
}

} // namespace

// Builds the widgets in code and connects them, leaving both lists empty until FormShow. Qt
// parents own the widgets, so nothing is deleted by hand.
TFrmConnecteur::TFrmConnecteur(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmConnecteur"));
    setWindowTitle(QStringLiteral("Connecteur Microsoft Windows Serveur"));
    auto *principal = new QVBoxLayout(this);
    auto *titre = new QLabel(windowTitle(), this);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    titre->setFont(f);
    principal->addWidget(titre);

    pageProfesseurs = new QTabWidget(this);
    pageProfesseurs->setObjectName(QStringLiteral("pageProfesseurs"));
    principal->addWidget(pageProfesseurs, 1);

    tsSansAcces = new QWidget(pageProfesseurs);
    tsSansAcces->setObjectName(QStringLiteral("tsSansAcces"));
    pageProfesseurs->addTab(tsSansAcces, QStringLiteral("Professeurs sans accès"));
    auto *l1 = new QVBoxLayout(tsSansAcces);
    lstProfSansAcces = ConnecteurListe(tsSansAcces, "lstProfSansAcces",
                                       {QStringLiteral("Nom du professeur"), QStringLiteral("Status")});
    l1->addWidget(lstProfSansAcces, 1);
    auto *b1 = new QHBoxLayout;
    btnSelectAll = ConnecteurBouton(tsSansAcces, "btnSelectAll", QStringLiteral("Tous"),
                                    QStringLiteral("Tous sélectionner"));
    btnSelectNone = ConnecteurBouton(tsSansAcces, "btnSelectNone", QStringLiteral("Aucun"),
                                     QStringLiteral("Ne rien sélectionner"));
    b1->addWidget(btnSelectAll);
    b1->addWidget(btnSelectNone);
    b1->addStretch(1);
    l1->addLayout(b1);

    tsAvecAcces = new QWidget(pageProfesseurs);
    tsAvecAcces->setObjectName(QStringLiteral("tsAvecAcces"));
    pageProfesseurs->addTab(tsAvecAcces, QStringLiteral("Professeurs avec accès"));
    auto *l2 = new QVBoxLayout(tsAvecAcces);
    lstProfAvecAccess = ConnecteurListe(
        tsAvecAcces, "lstProfAvecAccess",
        {QStringLiteral("Nom du professeur"), QStringLiteral("Code utilisateur"), QStringLiteral("Status")});
    l2->addWidget(lstProfAvecAccess, 1);
    auto *b2 = new QHBoxLayout;
    btnAllCheckAcces = ConnecteurBouton(tsAvecAcces, "btnAllCheckAcces", QStringLiteral("Tous"),
                                        QStringLiteral("Tous sélectionner"));
    btnAllUnCheckAcces = ConnecteurBouton(tsAvecAcces, "btnAllUnCheckAcces", QStringLiteral("Aucun"),
                                          QStringLiteral("Ne rien sélectionner"));
    b2->addWidget(btnAllCheckAcces);
    b2->addWidget(btnAllUnCheckAcces);
    b2->addStretch(1);
    l2->addLayout(b2);

    // This bar lies outside the tabs and serves both of them; pageProfesseursChange decides which
    // of its two buttons is active.
    auto *bas = new QHBoxLayout;
    btnCreerAccess = ConnecteurBouton(this, "btnCreerAccess", QStringLiteral("Créer un accès"));
    btnSynchoMotdePasse =
        ConnecteurBouton(this, "btnSynchoMotdePasse", QStringLiteral("Synchro mot de passe"),
                         QStringLiteral("Synchronise les mots de passe Windows avec ceux d'QUIO"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    bas->addWidget(lblStatus, 1);
    bas->addWidget(btnCreerAccess);
    bas->addWidget(btnSynchoMotdePasse);
    principal->addLayout(bas);

    // Never displayed: it only carries the letters' data to the report, one row a teacher. As a
    // child of the form it lives as long as the form does.
    m_donneesFiches = new QTreeWidget(this);
    m_donneesFiches->setObjectName(QStringLiteral("tvFiches"));
    m_donneesFiches->hide();

    connect(btnCreerAccess, &QPushButton::clicked, this, &TFrmConnecteur::btnCreerAccessClick);
    connect(btnSynchoMotdePasse, &QPushButton::clicked, this, &TFrmConnecteur::btnSynchoMotdePasseClick);
    connect(pageProfesseurs, &QTabWidget::currentChanged, this, &TFrmConnecteur::pageProfesseursChange);
    connect(btnSelectAll, &QPushButton::clicked, this, &TFrmConnecteur::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &TFrmConnecteur::btnSelectNoneClick);
    connect(btnAllCheckAcces, &QPushButton::clicked, this, &TFrmConnecteur::btnAllCheckAccesClick);
    connect(btnAllUnCheckAcces, &QPushButton::clicked, this, &TFrmConnecteur::btnAllUnCheckAccesClick);
    connect(lstProfSansAcces->header(), &QHeaderView::sectionClicked, this,
            &TFrmConnecteur::lstProfSansAccesColumnClick);
    connect(lstProfAvecAccess->header(), &QHeaderView::sectionClicked, this,
            &TFrmConnecteur::lstProfAvecAccessColumnClick);
    // The tabs were added before currentChanged was connected, so the buttons' first state has to
    // be set by hand: creation enabled, synchronisation disabled.
    pageProfesseursChange();
}

TFrmConnecteur::~TFrmConnecteur() = default;

// Only stores the pointer; the lists keep their old content until FormShow. With null, FormShow
// leaves them empty and PeutEchanger refuses the batches.
void TFrmConnecteur::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

// Settings placed in m_reglages win; otherwise the parameters are read again at each call. The
// batches therefore take one copy before their loop and use it for every row.
TAgentAnnuaireReglages TFrmConnecteur::Reglages() const
{
    return m_reglages ? *m_reglages : TAgentAnnuaireReglages::FromParametres();
}

// 0 stands for "no teacher": a null item gives it, and so does an item without the stored id.
int TFrmConnecteur::ProfesseurIdDe(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kConnecteurRoleProfesseur).toInt() : 0;
}

// Null without a school. The batches use the result unchecked because PeutEchanger has already
// refused that case; PrepareFiches tests it itself.
TProfesseurs *TFrmConnecteur::Professeurs() const
{
    return m_ecole ? m_ecole->GetProfesseurs() : nullptr;
}

// Reads CODE_LOGIN while building the row, so a new code must be assigned before the call.
// FormShow adds rows unchecked, a successful creation adds them checked.
QTreeWidgetItem *TFrmConnecteur::AjouteAvecAcces(TProfesseur *teacher, bool coche)
{
    auto *item = new TConnecteurItem(
        lstProfAvecAccess, QStringList{teacher->GetFullName().trimmed(), teacher->CODE_LOGIN, QString()});
    item->setData(0, kConnecteurRoleProfesseur, teacher->Id);
    item->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
    return item;
}

void TFrmConnecteur::FormShow()
{
    pageProfesseurs->setCurrentWidget(tsSansAcces);
    // Called directly because setCurrentWidget emits no signal when the first tab is already the
    // current one.
    pageProfesseursChange();
    lstProfSansAcces->clear();
    lstProfAvecAccess->clear();
    if (!m_ecole)
        return;
    // The order matters: the teachers are fetched only after the release, so this filling uses no
    // pointer obtained before it.
    m_ecole->ReleaseProfesseurs();
    TProfesseurs *profs = Professeurs();
    lstProfSansAcces->setUpdatesEnabled(false);
    lstProfAvecAccess->setUpdatesEnabled(false);
    for (int i = 0; i < profs->Count(); ++i) {
        TProfesseur *p = profs->GetItem(i);
        // An obsolete teacher appears on neither tab and so can be neither sent nor printed.
        if (p->OBSOLETE)
            continue;
        // The user code alone decides the tab: empty means no access yet, anything else means
        // access.
        if (p->CODE_LOGIN.isEmpty()) {
            // Compound or shared records ("Dupont / Durand", "Équipe-Math") get no account.
            if (p->NOM.contains(QLatin1Char('/')) || p->NOM.contains(QLatin1Char('-')))
                continue;
            auto *item =
                new TConnecteurItem(lstProfSansAcces, QStringList{p->GetFullName().trimmed(), QString()});
            item->setData(0, kConnecteurRoleProfesseur, p->Id);
            // The check box exists only once a state has been set; without this line the row would
            // have nothing to tick.
            item->setCheckState(0, Qt::Unchecked);
        } else {
            AjouteAvecAcces(p, false);
        }
    }
    lstProfSansAcces->setUpdatesEnabled(true);
    lstProfAvecAccess->setUpdatesEnabled(true);
}

// One action a tab: creation on the first, synchronisation on the other, and neither while an
// exchange runs. It depends only on the current tab and m_occupe, so it can be called again at
// will.
void TFrmConnecteur::pageProfesseursChange()
{
    const bool sans = pageProfesseurs->currentWidget() == tsSansAcces;
    btnCreerAccess->setEnabled(!m_occupe && sans);
    btnSynchoMotdePasse->setEnabled(!m_occupe && !sans);
}

// Qt stacks override cursors, so each call with true needs exactly one with false; a missing one
// leaves the wait cursor on the whole application. The flag is set before the buttons are
// refreshed because pageProfesseursChange reads it.
void TFrmConnecteur::SetOccupe(bool occupe)
{
    m_occupe = occupe;
    pageProfesseursChange();
    if (occupe)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFrmConnecteur::btnSelectAllClick()
{
    ConnecteurCoche(lstProfSansAcces, true);
}

void TFrmConnecteur::btnSelectNoneClick()
{
    ConnecteurCoche(lstProfSansAcces, false);
}

void TFrmConnecteur::btnAllCheckAccesClick()
{
    ConnecteurCoche(lstProfAvecAccess, true);
}

void TFrmConnecteur::btnAllUnCheckAccesClick()
{
    ConnecteurCoche(lstProfAvecAccess, false);
}

// The order is fixed: a second click on the same header sorts ascending again instead of
// reversing.
void TFrmConnecteur::lstProfSansAccesColumnClick(int column)
{
    lstProfSansAcces->sortItems(column, Qt::AscendingOrder);
}

void TFrmConnecteur::lstProfAvecAccessColumnClick(int column)
{
    lstProfAvecAccess->sortItems(column, Qt::AscendingOrder);
}

// Gate of both batches, to be passed before SetOccupe(true). The tests run from the general to the
// particular and stop at the first failure, so the user sees one message at a time; aucun is the
// text shown when no row of liste is checked.
bool TFrmConnecteur::PeutEchanger(QTreeWidget *liste, const QString &aucun)
{
    // Refused without a message: the batches process events between rows, so a request can arrive
    // while one is still running.
    if (m_occupe)
        return false;
    // A missing school gets the same message as another year. With ANNEE at 2024, a form showing
    // 2025 is refused even if rows are checked.
    if (!m_ecole || m_ecole->AnneeScolaire != GlobalParams.ANNEE) {
        ShowWarning(
            QStringLiteral("La création des accès n'est possible que pour l'année scolaire en cours.") +
            CRLF + QStringLiteral("Veuillez sélectionner l'année en cours."));
        return false;
    }
    if (Reglages().Hote.isEmpty()) {
        ShowWarning(QStringLiteral("L'adresse du serveur d'annuaire n'est pas définie dans QUIO."));
        return false;
    }
    if (!ConnecteurACoche(liste)) {
        ShowInfo(aucun);
        return false;
    }
    return true;
}

// Returns an accepted session, or null once the failure has been shown; callers then just skip
// their loop. The caller owns the session and closes it after the last row.
std::unique_ptr<TAgentSession> TFrmConnecteur::Connecte()
{
    lblStatus->setText(QStringLiteral("Connexion au serveur..."));
    auto session = std::make_unique<TAgentSession>(Reglages());
    const QString greeting = session->Connecte();
    if (!session->Accepte()) {
        // Closed before the message box, so the connection is not held open while the user reads
        // it.
        session->Ferme();
        lblStatus->clear();
        ShowError(QStringLiteral("Une erreur s'est produite lors de la connexion au serveur Windows.") +
                  CRLF + greeting);
        return nullptr;
    }
    return session;
}

// Writes the agent's answers into the rows of liste. Lines are matched by teacher id, not by
// position, and one whose teacher or row cannot be found is ignored. With creation true an
// accepted row also changes lists, so liste may lose rows during the call.
void TFrmConnecteur::TraiteReponse(QTreeWidget *liste, const QList<TAgentReponseLigne> &lignes, bool creation)
{
    TProfesseurs *profs = Professeurs();
    for (const TAgentReponseLigne &ligne : lignes) {
        TProfesseur *teacher = profs->FindById(ligne.ProfesseurId);
        QTreeWidgetItem *item = teacher ? ConnecteurItemDe(liste, teacher->Id) : nullptr;
        if (!item)
            continue;
        // The last column is index 1 in the list without access and 2 in the list with access.
        item->setText(liste->columnCount() - 1, ligne.Statut);
        // The comparison is exact; any other status stays visible in the row, which keeps its
        // place and its check mark for another try.
        if (creation && ligne.Statut == QLatin1String("OK")) {
            // The code is assigned before the new row is built, since AjouteAvecAcces displays it.
            // The row arrives checked so that printing straight after covers the new accounts.
            AssignTeacherUserCode(teacher, *profs);
            AjouteAvecAcces(teacher, true);
            // Deleting an item also takes it out of its tree and shifts the rows below it up by
            // one.
            delete item;
        }
    }
}

void TFrmConnecteur::btnCreerAccessClick()
{
    if (!PeutEchanger(lstProfSansAcces,
                      QStringLiteral("Veuillez sélectionner un ou plusieurs professeurs dans la liste.")))
        return;
    // Clears old marks and statuses so that, after the batch, the checked rows of the second tab
    // are exactly the accounts just created. This happens before connecting, so a failed
    // connection leaves them cleared too.
    for (int i = 0; i < lstProfAvecAccess->topLevelItemCount(); ++i) {
        lstProfAvecAccess->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        lstProfAvecAccess->topLevelItem(i)->setText(2, QString());
    }
    SetOccupe(true);
    try {
        if (auto session = Connecte()) {
            lblStatus->setText(QStringLiteral("Création des accès professeurs..."));
            const TAgentAnnuaireReglages reglages = Reglages();
            TProfesseurs *profs = Professeurs();
            // Runs backwards because TraiteReponse may delete the current row. If row 3 of 0 to 4
            // goes, row 4 becomes 3, already handled, and the loop continues with 2; a forward
            // loop would skip a teacher.
            for (int i = lstProfSansAcces->topLevelItemCount() - 1; i >= 0; --i) {
                QTreeWidgetItem *item = lstProfSansAcces->topLevelItem(i);
                if (!item || item->checkState(0) != Qt::Checked)
                    continue;
                TProfesseur *teacher = profs->FindById(ProfesseurIdDe(item));
                if (!teacher)
                    continue;
                // This code goes into the command, while AssignTeacherUserCode runs only after an
                // "OK", so a refused creation does not reach that assignment.
                const QString code = MakeUniqueTeacherUserCode(teacher, *profs);
                lblStatus->setText(QStringLiteral("Création du compte professeur : ") +
                                   teacher->GetFullName().trimmed());
                QString erreur;
                const QString motDePasse = ConnecteurMotDePasse(*teacher, &erreur);
                QString reponse;
                // Three outcomes: an unreadable password puts its reason in the row, a blank one
                // gets an answer made here, and only a usable one is sent to the server.
                if (!erreur.isEmpty()) {
                    item->setText(1, erreur);
                } else if (motDePasse.trimmed().isEmpty()) {
                    // Written in the form of an agent line, such as "12;Le mot de passe n'a pas
                    // été défini" for teacher 12, so TraiteReponse displays it like a server
                    // answer.
                    reponse =
                        QString::number(teacher->Id) + QStringLiteral(";Le mot de passe n'a pas été défini");
                } else {
                    const QString commande = AgentCommande(TAgentAction::Creation, reglages, teacher->Id,
                                                           code, motDePasse, erreur);
                    // An empty command means it could not be built; erreur then holds the reason
                    // and nothing is sent.
                    if (commande.isEmpty())
                        item->setText(1, erreur);
                    else
                        reponse = session->Envoie(commande);
                }
                TraiteReponse(lstProfSansAcces, AgentLignesReponse(reponse), true);
                // Lets the window repaint the status and the row between two teachers. User events
                // are handled here as well, which is why m_occupe must stay set for the whole
                // loop.
                QCoreApplication::processEvents();
            }
            lblStatus->clear();
            // New rows were appended in the reverse order of the first list, so the second is
            // sorted by name again.
            lstProfAvecAccess->sortItems(0, Qt::AscendingOrder);
            session->Ferme();
        }
    } catch (...) {
        // Busy state and cursor are restored before rethrowing, otherwise both buttons would stay
        // disabled; reporting the exception is left to the caller.
        lblStatus->clear();
        SetOccupe(false);
        throw;
    }
    SetOccupe(false);
}

// Sends the password of each checked teacher who already has a code. Unlike creation it removes no
// row, so it can run forwards, and the check marks stay as they were. Unchecked rows keep the
// status of an earlier run.
void TFrmConnecteur::btnSynchoMotdePasseClick()
{
    if (!PeutEchanger(
            lstProfAvecAccess,
            QStringLiteral("Veuillez sélectionner un ou plusieurs professeurs possédant déjà un accès.")))
        return;
    SetOccupe(true);
    try {
        if (auto session = Connecte()) {
            lblStatus->setText(QStringLiteral("Synchronisation des mots de passe professeurs..."));
            const TAgentAnnuaireReglages reglages = Reglages();
            TProfesseurs *profs = Professeurs();
            for (int i = 0; i < lstProfAvecAccess->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = lstProfAvecAccess->topLevelItem(i);
                if (item->checkState(0) != Qt::Checked)
                    continue;
                TProfesseur *teacher = profs->FindById(ProfesseurIdDe(item));
                if (!teacher)
                    continue;
                lblStatus->setText(QStringLiteral("Synchronisation du compte professeur : ") +
                                   teacher->GetFullName().trimmed());
                QString erreur;
                const QString motDePasse = ConnecteurMotDePasse(*teacher, &erreur);
                QList<TAgentReponseLigne> lignes;
                // Skipped when the password could not be read, so that reason stays in erreur and
                // nothing is sent for this teacher.
                if (erreur.isEmpty())
                    lignes = AgentSynchronise(*session, reglages, teacher->Id, teacher->CODE_LOGIN,
                                              motDePasse, erreur);
                // Written before the answers are handled: if the call returned both an error and a
                // line for this teacher, the line's status replaces the error.
                if (!erreur.isEmpty())
                    item->setText(2, erreur);
                TraiteReponse(lstProfAvecAccess, lignes, false);
                QCoreApplication::processEvents();
            }
            lblStatus->clear();
            session->Ferme();
        }
    } catch (...) {
        lblStatus->clear();
        SetOccupe(false);
        throw;
    }
    SetOccupe(false);
}

// Changes one teacher's password outside the batches. A null teacher means nothing to do and gives
// true; a running exchange gives false without contacting the server. When raison is given it is
// written on every path, and is empty for a null teacher.
bool TFrmConnecteur::ChangeMotDePasse(TProfesseur *teacher, QString *raison)
{
    QString r;
    bool ok = true;
    if (teacher && !m_occupe) {
        SetOccupe(true);
        // Without a school the year is passed as 0.
        ok = AgentChangeMotDePasse(*teacher, m_ecole ? m_ecole->AnneeScolaire : 0, Reglages(), r);
        SetOccupe(false);
    } else if (teacher) {
        ok = false;
        r = QStringLiteral("Un échange avec le serveur Windows est déjà en cours.");
    }
    if (raison)
        *raison = r;
    return ok;
}

// Builds the letters for the checked rows of the second tab without showing them. Null means
// nothing to display: no row checked, a single teacher without a password, or the user's refusal;
// the message has then already been shown.
std::unique_ptr<TRapportListe> TFrmConnecteur::PrepareFiches()
{
    TProfesseurs *profs = Professeurs();
    QList<TProfesseur *> coches;
    // Without a school profs is null, the loop does not run and the user gets the "select
    // teachers" message.
    for (int i = 0; profs && i < lstProfAvecAccess->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstProfAvecAccess->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            if (TProfesseur *p = profs->FindById(ProfesseurIdDe(item)))
                coches << p;
    }
    if (coches.isEmpty()) {
        ShowMessage(QStringLiteral(
            "Veuillez sélectionner un ou plusieurs professeurs ayant un accès dans la liste."));
        return nullptr;
    }
    // Each password is read once and kept beside its teacher, so the count below and the letters
    // rest on the same value.
    QList<QPair<TProfesseur *, QString>> avecMotDePasse;
    for (TProfesseur *p : coches) {
        const QString motDePasse = ConnecteurMotDePasse(*p);
        if (!motDePasse.trimmed().isEmpty())
            avecMotDePasse.append({p, motDePasse});
    }
    // Five checked and three with a password gives 2: the question uses the plural and two letters
    // are left out.
    const int sans = int(coches.size() - avecMotDePasse.size());
    // With a single teacher there are no others to print for, so a warning replaces the question.
    if (coches.size() == 1 && sans == 1) {
        ShowWarning(QStringLiteral("Ce compte professeur ne possède aucun mot de passe.") + CRLF +
                    QStringLiteral("Un mot de passe doit être défini afin d'avoir accès à la plateforme."));
        return nullptr;
    }
    if (sans >= 1) {
        const bool un = sans == 1;
        if (!AskWarning(QStringLiteral("Il y a ") + QString::number(sans) + QLatin1Char(' ') +
                        (un ? QStringLiteral("professeur") : QStringLiteral("professeurs")) +
                        QStringLiteral(" sans mot de passse.") + CRLF +
                        QStringLiteral("Aucun accès n'a été créé pour ") +
                        (un ? QStringLiteral("celui-ci") : QStringLiteral("ceux-ci")) +
                        QStringLiteral(" sur la plateforme.") + CRLF +
                        QStringLiteral("Donc, aucun document ne sera imprimé pour ") +
                        (un ? QStringLiteral("ce dernier") : QStringLiteral("ces derniers")) +
                        QLatin1Char('.') + CRLF +
                        QStringLiteral("Souhaitez-vous imprimer un document pour les autres professeurs ?")))
            return nullptr;
    }
    // The tree is reused from one printing to the next; without clearing, the previous letters
    // would come out again.
    m_donneesFiches->clear();
    const QString jour = FormatDateLong(Clock::Today());
    for (const auto &[p, motDePasse] : avecMotDePasse) {
        // The letter prints the user code, so an empty one is assigned before the row is built.
        if (p->CODE_LOGIN.isEmpty())
            AssignTeacherUserCode(p, *profs);
        AddReportItem(m_donneesFiches, nullptr, p->NOM + QLatin1Char(' ') + p->PRENOM,
                      {QStringLiteral("NomProfesseur=") + p->NOM,
                       QStringLiteral("PrenomProfesseur=") + p->PRENOM,
                       QStringLiteral("TitreProfesseur=") + QString::number(p->CODE_TITRE),
                       QStringLiteral("DateJourLong=") + jour, QStringLiteral("MotPasseProf=") + motDePasse,
                       QStringLiteral("LoginProf=") + p->CODE_LOGIN});
    }
    const QString titre = QStringLiteral("Document d'accès à la plateforme internet");
    auto rapport = std::make_unique<TRapportListe>(titre, ConnecteurModele(GlobalParams.RDP_DOC, titre),
                                                   m_donneesFiches);
    // These values are the same on every letter, so they are set once on the report rather than
    // repeated in each row.
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport->SetVariable(QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE);
    rapport->SetVariable(QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE);
    rapport->SetVariable(QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE);
    rapport->SetVariable(QStringLiteral("TelephoneEcole"), GlobalParams.TEL_ECOLE);
    rapport->SetVariable(QStringLiteral("AnneeScolaire"),
                         m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
    QImage logo;
    // The logo is optional: without a data module, or when no image loads, the letters are made
    // without it. The null test comes first because the call needs the module.
    if (DataModule1 && DataModule1->LoadSchoolImage(2, logo) && !logo.isNull())
        rapport->SetPicture(logo);
    return rapport;
}

// Handles the print request, which arrives as a custom event. On the first tab it is consumed
// without effect, since its teachers have no user code to print; other events go to the base
// class.
void TFrmConnecteur::customEvent(QEvent *event)
{
    if (int(event->type()) == MSG_IMPRESSION) {
        if (pageProfesseurs->currentWidget() == tsAvecAcces)
            if (auto rapport = PrepareFiches())
                rapport->ShowReport();
        return;
    }
    QWidget::customEvent(event);
}

// Adds the button's command to the "Etablissement" module. Nothing is created here: the form is
// made when the action runs and the main window docks it.
void RegisterConnecteurCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    command.ObjectName = QStringLiteral("btnServeurWindows");
    command.Caption = QStringLiteral("Serveur Windows");
    command.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmConnecteur(parent); }, 0))
            return;
        // The docked form is fetched again and its type checked, because DockedForm does not say
        // which form it holds.
        auto *form = qobject_cast<TFrmConnecteur *>(main.DockedForm());
        if (!form)
            return;
        // The school goes first: FormShow fills the lists from it and would leave them empty
        // otherwise.
        form->SetEcole(main.Ecole());
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
