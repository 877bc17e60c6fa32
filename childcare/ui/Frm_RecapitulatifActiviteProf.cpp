/*
 * Lets an organiser follow his own school activities: a list with the state of each request, a
 * summary of the selected one, and commands to add, change, delete and print. InitActivites sets
 * the year and the person, ChargerActivites rereads the activities and keeps those of that person,
 * and a change of current row leads to AfficherResume. Rows hold identifiers, and Selection finds
 * the object again on demand, because a reload releases the activities. A completed add, a change
 * and a delete are followed by such a reload.
 */
#include "childcare/ui/Frm_RecapitulatifActiviteProf.h"

#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "childcare/ui/Frm_ActivitePedagogique.h"
#include "childcare/ui/Frm_AssistantActivite.h"
#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/ui/PrintWindows.h"
#include "documents/ui/Wiz_Print.h"
#include "model/school/Class_User.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRecapTag = 0;
constexpr int kRecapRoleActivite = Qt::UserRole;
constexpr int kRecapRoleImage = Qt::UserRole + 1;
const QString kRecapChoisir = QStringLiteral("Veuillez sélectionner une activité dans la liste");

// Opens the assistant and waits for it to close. 0 means it was not accepted, otherwise the
// assistant's own activity identifier comes back; btnAjouterClick relies on that 0 to leave the
// list alone.
int RecapLanceParDefaut(TEcole *ecole, TActivite *activite, int professeurId, bool forceNouveau,
                        TQuioUser *utilisateur)
{
    TFrmAssistantActivite assistant;
    assistant.Initialise(ecole, activite, professeurId, forceNouveau, utilisateur, false);
    if (assistant.exec() != QDialog::Accepted)
        return 0;
    return assistant.ActiviteId();
}

// One launcher shared by all windows of this class, set to the default at the first call. It is
// returned by reference so that SetLanceAssistant can replace it.
TFrmRecapitulatifActiviteProf::TLanceAssistant &RecapLance()
{
    static TFrmRecapitulatifActiviteProf::TLanceAssistant lance = RecapLanceParDefaut;
    return lance;
}

// "Date de la demande", "Status" and the picture, each condition of the
// table overwriting what an earlier one wrote.
struct TEtatLigneRecap
{
    QString Demande;
    QString Statut;
    int Image = 0;
};

// Derives the row's state from the dates and the refusal flag. An activity requested, accepted and
// printed first becomes "Accepté" with picture 1, then "Imprimé" with 4, so the print test has to
// stay last. One requested and refused but not accepted gives "Refusé" with 2.
TEtatLigneRecap RecapEtat(const TActivite &a)
{
    const bool dd = !a.DATE_DEMANDE.IsZero();
    const bool da = !a.DATE_ACCEPTATION.IsZero();
    TEtatLigneRecap e;
    e.Demande = FormatDateShort(a.DATE_DEMANDE);
    if (!dd && !da)
        e = {QStringLiteral("En création"), QString(), 0};
    if (dd && !da && !a.FLG_REFUS)
        e = {e.Demande, QStringLiteral("En traitement"), 3};
    if (dd && da)
        e = {e.Demande, QStringLiteral("Accepté"), 1};
    if (dd && !da && a.FLG_REFUS)
        e = {e.Demande, QStringLiteral("Refusé"), 2};
    if (!a.IMPRESSION_DATE.IsZero() && da)
        e = {e.Demande, QStringLiteral("Imprimé"), 4};
    return e;
}

QIcon RecapIcone(const QStyle *style, int image)
{
    // The order follows the picture numbers of RecapEtat. The index must stay within 0 to 4, so a
    // new state there needs an entry here.
    static const QStyle::StandardPixmap images[] = {QStyle::SP_FileIcon, QStyle::SP_DialogApplyButton,
                                                    QStyle::SP_DialogCancelButton, QStyle::SP_BrowserReload,
                                                    QStyle::SP_DialogSaveButton};
    return style->standardIcon(images[image]);
}

} // namespace

// An empty function puts the default back, so RecapLance always holds something callable.
void TFrmRecapitulatifActiviteProf::SetLanceAssistant(TLanceAssistant lance)
{
    RecapLance() = lance ? std::move(lance) : TLanceAssistant(RecapLanceParDefaut);
}

TFrmRecapitulatifActiviteProf::TFrmRecapitulatifActiviteProf(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Suivi des activités scolaires"));
    auto *layout = new QVBoxLayout(this);
    auto *barre = new QHBoxLayout;
    btnAjouter = new QPushButton(QStringLiteral("Ajouter"), this);
    btnModifier = new QPushButton(QStringLiteral("Modifier"), this);
    btnSupprimer = new QPushButton(QStringLiteral("Supprimer"), this);
    btnRafraichir = new QPushButton(QStringLiteral("Rafraîchir"), this);
    for (QPushButton *b : {btnAjouter, btnModifier, btnSupprimer, btnRafraichir})
        barre->addWidget(b);
    barre->addStretch();
    layout->addLayout(barre);
    auto *corps = new QHBoxLayout;
    tvActivites = new QTreeWidget(this);
    tvActivites->setRootIsDecorated(false);
    tvActivites->setHeaderLabels(
        {QStringLiteral("Activité"), QStringLiteral("Date de la demande"), QStringLiteral("Status")});
    tvActivites->header()->resizeSection(0, 240);
    corps->addWidget(tvActivites, 2);
    reResume = new QTextEdit(this);
    reResume->setReadOnly(true);
    corps->addWidget(reResume, 3);
    layout->addLayout(corps, 1);

    connect(btnAjouter, &QPushButton::clicked, this, [this] { btnAjouterClick(); });
    connect(btnModifier, &QPushButton::clicked, this, [this] { btnModifierClick(); });
    connect(btnSupprimer, &QPushButton::clicked, this, [this] { btnSupprimerClick(); });
    connect(btnRafraichir, &QPushButton::clicked, this, [this] { ChargerActivites(); });
    connect(tvActivites, &QTreeWidget::currentItemChanged, this, [this] { AfficherResume(); });
    RegisterMessageReceiver(this);
}

TFrmRecapitulatifActiviteProf::~TFrmRecapitulatifActiviteProf() = default;

// Copies four fields of the user instead of keeping the pointer, since that object may not outlive
// the call: DockeRecapitulatifActiviteProf looks it up in a local list. A null user leaves the
// match to professeurId. Nothing is loaded here.
void TFrmRecapitulatifActiviteProf::InitActivites(TEcole *ecole, int professeurId,
                                                  const TQuioUser *utilisateur)
{
    m_ecole = ecole;
    m_professeurId = professeurId;
    m_utilisateur.reset();
    if (utilisateur) {
        m_utilisateur = std::make_unique<TQuioUser>();
        m_utilisateur->Id = utilisateur->Id;
        m_utilisateur->USER_CODE = utilisateur->USER_CODE;
        m_utilisateur->NOM = utilisateur->NOM;
        m_utilisateur->PRENOM = utilisateur->PRENOM;
    }
}

void TFrmRecapitulatifActiviteProf::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ChargerActivites();
}

void TFrmRecapitulatifActiviteProf::ChargerActivites()
{
    // The identifier is read before clear(), which loses the current row, and is used at the end
    // to select it again.
    const int avant = ActiviteSelectionnee();
    tvActivites->clear();
    reResume->clear();
    m_resume.clear();
    if (!m_ecole)
        return;
    try {
        // Releases the year's activities before asking for them again. A TActivite pointer taken
        // earlier must not be used after this, which is why callers carry identifiers across a
        // reload.
        m_ecole->ReleaseActivites();
        TAllActivite *activites = m_ecole->GetAllActivite();
        for (int i = 0; i < activites->Count(); ++i) {
            const TActivite *a = activites->GetItem(i);
            // An activity belongs to the person by user code or by teacher number. The test above
            // 0 matters: for a user who is no teacher m_professeurId is 0, and an activity whose
            // organiser number is 0 would otherwise match.
            const bool siens = (m_utilisateur && a->ORGANISATEUR_CODE == m_utilisateur->USER_CODE) ||
                               (a->ORGANISATEUR_ID > 0 && a->ORGANISATEUR_ID == m_professeurId);
            if (!siens)
                continue;
            const TEtatLigneRecap etat = RecapEtat(*a);
            auto *item = new QTreeWidgetItem(tvActivites, {a->NOM_ACTIVITE, etat.Demande, etat.Statut});
            item->setData(0, kRecapRoleActivite, a->Id);
            item->setData(0, kRecapRoleImage, etat.Image);
            item->setIcon(0, RecapIcone(style(), etat.Image));
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    if (avant > 0)
        SelectionneActivite(avant);
}

int TFrmRecapitulatifActiviteProf::ActiviteSelectionnee() const
{
    const QTreeWidgetItem *item = tvActivites->currentItem();
    return item ? item->data(0, kRecapRoleActivite).toInt() : 0;
}

bool TFrmRecapitulatifActiviteProf::SelectionneActivite(int activiteId)
{
    for (int i = 0; i < tvActivites->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tvActivites->topLevelItem(i);
        if (item->data(0, kRecapRoleActivite).toInt() == activiteId) {
            tvActivites->setCurrentItem(item);
            item->setExpanded(true);
            return true;
        }
    }
    return false;
}

int TFrmRecapitulatifActiviteProf::ImageDeLigne(int row) const
{
    const QTreeWidgetItem *item = tvActivites->topLevelItem(row);
    return item ? item->data(0, kRecapRoleImage).toInt() : -1;
}

// The pointer holds until the next reload, so it is asked for again at each use. Null comes back
// without a year or a current row.
TActivite *TFrmRecapitulatifActiviteProf::Selection() const
{
    const int id = ActiviteSelectionnee();
    return m_ecole && id > 0 ? m_ecole->GetAllActivite()->FindById(id) : nullptr;
}

void TFrmRecapitulatifActiviteProf::AfficherResume()
{
    m_resume.clear();
    const TActivite *a = Selection();
    if (a) {
        try {
            m_resume =
                ResumeSuiviActivite(*m_ecole, *a, *m_ecole->GetAllActiviteEleve(), m_utilisateur.get());
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    RendResume(m_resume, *reResume->document());
    reResume->moveCursor(QTextCursor::Start);
    reResume->ensureCursorVisible();
}

// The second selection is for a new activity, which the reload can't restore since it was not the
// current row before. The summary is drawn again at the end because the reload cleared it and a
// selection that changes nothing would not bring it back.
void TFrmRecapitulatifActiviteProf::ApresAssistant(int activiteId)
{
    ChargerActivites();
    if (activiteId > 0)
        SelectionneActivite(activiteId);
    AfficherResume();
}

void TFrmRecapitulatifActiviteProf::btnAjouterClick()
{
    if (!m_ecole)
        return;
    const int id = RecapLance()(m_ecole, nullptr, m_professeurId, true, m_utilisateur.get());
    if (id > 0)
        ApresAssistant(id);
}

void TFrmRecapitulatifActiviteProf::btnModifierClick()
{
    TActivite *a = Selection();
    if (!a) {
        ShowInfo(kRecapChoisir);
        return;
    }
    // A request that was sent and not refused is locked. Once refused it passes this test, and the
    // next one stops it only if it has an acceptance date, so a refused request can be changed.
    if (!a->DATE_DEMANDE.IsZero() && !a->FLG_REFUS) {
        ShowInfo(QStringLiteral("Vous ne pouvez plus modifier une demande en cours de validation."));
        return;
    }
    if (!a->DATE_ACCEPTATION.IsZero()) {
        ShowInfo(QStringLiteral("Vous ne pouvez plus modifier une demande validée."));
        return;
    }
    // Copied now because the reload in ApresAssistant releases the activities. The launcher's
    // result is not used: the list is reread whether the assistant was accepted or cancelled.
    const int id = a->Id;
    RecapLance()(m_ecole, a, m_professeurId, false, m_utilisateur.get());
    ApresAssistant(id);
}

void TFrmRecapitulatifActiviteProf::btnSupprimerClick()
{
    TActivite *a = Selection();
    if (!a) {
        ShowInfo(kRecapChoisir);
        return;
    }
    if (!a->DATE_DEMANDE.IsZero() && !a->FLG_REFUS) {
        ShowInfo(QStringLiteral("Vous ne pouvez plus supprimer une activité en cours de validation."));
        return;
    }
    if (AskWarning(QStringLiteral("Voulez-vous supprimer définitivement cette activité ?"))) {
        try {
            TAllActiviteEleve *eleves = m_ecole->GetAllActiviteEleve();
            TAllActivite *activites = m_ecole->GetAllActivite();
            // The pupils' rows and the outing go together or not at all.
            TSaveTransaction tx;
            // Both lists are tracked before the first change to either, and Commit comes after
            // both saves: an exception in between skips it.
            tx.Track(*eleves);
            tx.Track(*activites);
            eleves->SupprimeActivite(a->Id);
            eleves->Save();
            activites->Delete(a);
            activites->Save();
            tx.Commit();
        } catch (const EDroitRefuse &e) {
            ShowWarning(e.Message());
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    // Reached after a no, a refusal or a failure too, so that an abandoned delete does not leave
    // its changes in the list shown.
    ChargerActivites();
    AfficherResume();
}

void TFrmRecapitulatifActiviteProf::Imprime(int rapport)
{
    TActivite *a = Selection();
    if (!a) {
        ShowInfo(kRecapChoisir);
        return;
    }
    const int id = a->Id;
    static const QString refus[] = {
        QStringLiteral(
            "Vous ne pouvez imprimer une demande que lorsque celle-ci a été soumise à la direction et en "
            "attente d'acceptation."),
        QStringLiteral("Vous ne pouvez imprimer un avis aux parents que lorsque l'activité a été acceptée."),
        QStringLiteral(
            "Vous ne pouvez imprimer la liste des présences que lorsque l'activité a été acceptée.")};
    if (rapport < 0 || rapport > 2)
        return;
    // The request (0) can be printed while it is being handled, the notice to parents (1) and the
    // attendance list (2) once the activity is accepted. Report 1 on an activity not yet accepted
    // shows refus[1] and stops.
    const bool permis = rapport == 0 ? a->IsEnTraitement() : a->IsAcceptee();
    if (!permis) {
        ShowInfo(refus[rapport]);
        return;
    }
    {
        TFrmActivitePedagogique validation;
        validation.SetEcole(m_ecole);
        if (rapport == 0)
            validation.ImprimeDemande(a);
        else if (rapport == 1)
            validation.ImprimeAvisParents(a);
        else
            validation.ImprimeListePresences(a);
    }
    // The wizard stays open after a choice so that other windows can print
    // again; this one prints a single document and closes it.
    if (TWizPrint *assistant = WizPrint(); assistant && assistant->isVisible())
        assistant->reject();
    // The notice may have been marked sent: the row takes its new picture.
    const TActivite *apres = m_ecole->GetAllActivite()->FindById(id);
    // Updates the one row in place, without a reload, so the selection stays. The activity was
    // found again by its identifier; if that gave null the loop does not run.
    for (int i = 0; apres && i < tvActivites->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tvActivites->topLevelItem(i);
        if (item->data(0, kRecapRoleActivite).toInt() != id)
            continue;
        const TEtatLigneRecap etat = RecapEtat(*apres);
        item->setText(1, etat.Demande);
        item->setText(2, etat.Statut);
        item->setData(0, kRecapRoleImage, etat.Image);
        item->setIcon(0, RecapIcone(style(), etat.Image));
    }
    AfficherResume();
}

void TFrmRecapitulatifActiviteProf::OffreImpression()
{
    OffreImpressionsActivite(this, ActiviteSelectionnee());
}

void TFrmRecapitulatifActiviteProf::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_FENETRE_6060)) {
        ChargerActivites();
        AfficherResume();
        return;
    }
    // The new year replaces the old one while the teacher number and the copied user stay, so the
    // same person's activities are listed from the new year.
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        auto *main = qobject_cast<TFrmMain *>(window());
        m_ecole = main ? main->Ecole() : nullptr;
        ChargerActivites();
        return;
    }
    if (!isVisible() && event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION))
        return;
    if (RouteImpression(
            event, [this] { OffreImpression(); },
            [this](const TPrintChoiceMessage &choix) { Imprime(choix.ReportIndex); }))
        return;
    QWidget::customEvent(event);
}

void DockeRecapitulatifActiviteProf(TFrmMain &main)
{
    main.DockModuleForm([](QWidget *parent) { return new TFrmRecapitulatifActiviteProf(parent); }, kRecapTag);
    auto *form = qobject_cast<TFrmRecapitulatifActiviteProf *>(main.DockedForm());
    if (!form)
        return;
    // A teacher is matched by number and any other login by user code. The local users list ends
    // with its block, which suits InitActivites because it copies what it needs.
    if (main.ProfesseurId() > 0) {
        form->InitActivites(main.Ecole(), main.ProfesseurId(), nullptr);
    } else {
        TAllUsers users;
        form->InitActivites(main.Ecole(), 0, users.FindByCode(main.CodeUtilisateur()));
    }
    if (form->isVisible())
        form->ChargerActivites();
    form->show();
}

void InstallRecapitulatifActiviteProfCommand()
{
    // The same window is offered on two tabs, and a distinct ObjectName tells the two commands
    // apart. PRJ_ACTIVI is read when Visible is called, so a later change of the parameter is
    // followed.
    for (const int module : {int(ModulesDroits.indexOf(QStringLiteral("Activité"))), kModuleProfesseur}) {
        TModuleCommand c;
        c.Module = module;
        c.ObjectName = module == kModuleProfesseur ? QStringLiteral("btnRecapActiviteProf")
                                                   : QStringLiteral("btnRecapActivite");
        c.Caption = QStringLiteral("Récapitulatif des activités");
        c.Hint = QStringLiteral("Suivi des activités scolaires");
        c.Action = [](TFrmMain &main) { DockeRecapitulatifActiviteProf(main); };
        c.Visible = [](const TFrmMain &) { return GlobalParams.PRJ_ACTIVI; };
        RegisterModuleCommand(std::move(c));
    }
}
