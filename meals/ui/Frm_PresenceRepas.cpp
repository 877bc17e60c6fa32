/*
 * Shows today's meal of each pupil under his photo and changes it by clicks. Init gives the wall
 * its year, the identity that clicks are booked under and the meal types; FormShow then starts the
 * clock and builds the photos. A click goes through ClicPresenceRepas, after which AfficheStatut
 * reads the frame's status again. The command registered at the end either docks this wall or
 * hands over to the hook set by SetPresenceRepasAppareils.
 */
#include "meals/ui/Frm_PresenceRepas.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "meals/Class_TypesRepas.h"
#include "meals/CompteRepas.h"
#include "meals/PresenceRepas.h"
#include "meals/ui/VersionRepas.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/CadrePhoto.h"
#include "shell/Frm_Main.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The main tree's teacher and group arrangements.
constexpr int kArbreProfesseursRepas = 4;
constexpr int kArbreGroupesRepas = 9;
constexpr int kTagPresenceRepas = 0;

TPresenceRepasAppareils &AppareilsPresenceRepas()
{
    // Built on the first call, so the hook can be set at any moment of start-up. Until then it is
    // an empty function, which tests false.
    static TPresenceRepasAppareils hook;
    return hook;
}

} // namespace

TFrmPresenceRepas::TFrmPresenceRepas(QWidget *parent) : TMurPhotos(parent)
{
    setObjectName(QStringLiteral("FrmPresenceRepas"));
    auto *entete = new QWidget(this);
    entete->setObjectName(QStringLiteral("pnlEntete"));
    auto *ligne = new QHBoxLayout(entete);
    ligne->addWidget(lblJourSem);
    ligne->addWidget(lblJour);
    ligne->addWidget(lblMois);
    ligne->addWidget(lblAnnee);
    ligne->addStretch(1);
    ligne->addWidget(Image3);
    ligne->addWidget(lblHeure);
    auto *principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->addWidget(entete);
    principal->addWidget(ScrollBox1, 1);
}

TFrmPresenceRepas::~TFrmPresenceRepas() = default;

void TFrmPresenceRepas::Init(int professeurId, const QString &nom, TEcole *ecole)
{
    m_ecole = ecole;
    m_professeurId = professeurId;
    m_professeur = nullptr;
    m_nom = nom;
    m_code = nom;
    // An identifier of 0 or below, a null year or a teacher not found leaves m_professeur null,
    // with name and code both equal to nom.
    if (professeurId > 0 && ecole)
        m_professeur = ecole->GetProfesseurs()->FindById(professeurId);
    if (m_professeur) {
        m_nom = m_professeur->GetFullName();
        m_code = m_professeur->CODE_LOGIN;
    }
    // Cleared first, so a second Init does not double the types and a null year leaves none. The
    // pointers come from the year's own list and have to be taken again when the year changes.
    m_types.clear();
    if (ecole) {
        TTypesRepas *types = ecole->GetTypesRepas();
        for (int i = 0; i < types->Count(); ++i)
            m_types << types->GetItem(i);
    }
}

void TFrmPresenceRepas::FormShow()
{
    OublieSelection();
    // The tick is run once by hand, since the timer would first fire only after a full interval.
    Timer1Timer();
    Timer1->start();
    AfficheDate();
    if (!ElevesAffiches().isEmpty())
        ConstruitPhotos();
}

void TFrmPresenceRepas::AfficheStatut(TCadrePhoto *cadre)
{
    if (!cadre || !m_ecole)
        return;
    // The frame's Data is cast without a test: it must already hold the pupil when this is called.
    const TStatutPresenceRepas statut =
        StatutPresenceRepas(*m_ecole, m_types, static_cast<TEleve *>(cadre->Data)->ELEVE_ID, Clock::Today());
    cadre->SetStatus(statut.Texte);
    cadre->SetStatusColor(statut.Couleur);
    cadre->SetStatusVisible(statut.Visible);
}

void TFrmPresenceRepas::PrepareCadre(TCadrePhoto *cadre, TEleve *)
{
    AfficheStatut(cadre);
}

void TFrmPresenceRepas::ClicCadre(TCadrePhoto *cadre, Qt::MouseButton bouton)
{
    if (!cadre || !m_ecole)
        return;
    try {
        // The left button is passed as true, any other as false. The next argument is true when no
        // teacher was found, which asks for the further check.
        const TClicPresenceRepas issue =
            ClicPresenceRepas(*m_ecole, *static_cast<TEleve *>(cadre->Data), m_types, Clock::Today(),
                              bouton == Qt::LeftButton, !m_professeur, m_code);
        // Only a refusal skips the redraw; every other outcome, an error included, reads the
        // status again below.
        if (issue == TClicPresenceRepas::Refuse)
            return;
    } catch (const Exception &e) {
        // The click is lost, the wall shows what is stored.
        ShowError(e.Message());
    }
    AfficheStatut(cadre);
}

bool TFrmPresenceRepas::ArbreDeGroupes() const
{
    return GlobalVar.ModeTriArbre == kArbreProfesseursRepas || GlobalVar.ModeTriArbre == kArbreGroupesRepas;
}

void TFrmPresenceRepas::AnneeChangee()
{
    TFrmMain *main = TFrmMain::Instance();
    // With a teacher, the login code is passed and not the full name: if the new year lacks that
    // teacher, Init falls back on this text for m_code, which must stay a code.
    Init(m_professeurId, m_professeur ? m_code : m_nom, main ? main->Ecole() : nullptr);
}

void SetPresenceRepasAppareils(TPresenceRepasAppareils hook)
{
    AppareilsPresenceRepas() = std::move(hook);
}

void InstallPresenceRepasCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    c.ObjectName = QStringLiteral("btnPresencesRepas2");
    c.Caption = QStringLiteral("Présences repas");
    c.Action = [](TFrmMain &main) {
        if (!VersionModuleRepasAcceptee())
            return;
        // With NEW_SCAN, or TABL_REPAS from 2 to 5, the wall is never docked: the hook answers,
        // and an empty hook or one returning false gives the warning. TABL_REPAS 1 or 6 without
        // NEW_SCAN goes on to the wall.
        if (GlobalParams.NEW_SCAN || (GlobalParams.TABL_REPAS >= 2 && GlobalParams.TABL_REPAS <= 5)) {
            if (!AppareilsPresenceRepas() || !AppareilsPresenceRepas()(main))
                ShowWarning(QStringLiteral("Ce module sera disponible avec le module des bornes de repas."));
            return;
        }
        // Docked already: the same wall is initialised again.
        const bool nouveau =
            main.DockModuleForm([](QWidget *parent) { return new TFrmPresenceRepas(parent); }, kTagPresenceRepas);
        auto *form = qobject_cast<TFrmPresenceRepas *>(main.DockedForm());
        if (!form)
            return;
        // Identifier 0 selects the user and not a teacher, so clicks carry the user's code.
        form->Init(0, main.CodeUtilisateur(), main.Ecole());
        if (nouveau)
            form->FormShow();
        form->show();
        main.ReplaySelection();
    };
    RegisterModuleCommand(std::move(c));
}
